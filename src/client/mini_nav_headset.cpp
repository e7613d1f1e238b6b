/*
 * Turns headset events into robot commands and into LED, label and sound feedback. The constructor
 * builds the controls and timers and then binds their handlers; from there each event runs a
 * method that checks connection, command mode and pedal state before a call_ method hands a
 * command to the command path. The handlers share gasPedalPressed_, which decides whether the
 * pedal or a head turn controls the robot, and headMoving_, which mutes the blink detector. These
 * flags have no lock and rely on the owner thread check. Pauses are timers that get restarted, so
 * work begun in one method may finish in a tick handler bound in bindEvents.
 */
#include "client/mini_nav_headset.h"

#include "foundation/settings/app_settings.h"
#include "foundation/system/shell_open.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/sound_fx.h"
#include "plat/paths.h"
#include "robot/ccj_package_builder.h"
#include "robot/rovio_command_mode_frame.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/zmeter_vertical_frame.h"
#include "vcl/named_child.h"

namespace {

constexpr int32_t kEngine = 0;
constexpr int32_t kSpeedMin = 1;
constexpr int32_t kSpeedMax = 10;
constexpr const char* kCalibrateCaption = "Calibrate EPOC Gyro";
constexpr const char* kCalibrateText =
    "After pressing OK, please keep your head level, straight forward, and motionless for 1 "
    "second\r\nas the EPOC Gyro is calibrated.";

// The profile file's name without folder and without anything from its first ".".
std::string profileNameOf(const std::string& fileName) {
  std::string name = ExtractFileName(fileName);
  const size_t dot = name.find('.');
  // For example "C:\p\anna.v2.emu" becomes "anna.v2.emu" and then "anna". A name that starts with
  // a dot becomes empty, which showCurrentProfileName treats as no profile.
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

// A TTimer repeats for as long as it is enabled, so the single shot depends on each OnTimer
// handler disabling its timer first. It is created disabled and needs SetEnabled(true) to run.
TTimer* oneShotTimer(TComponent* owner, const std::string& name, UINT interval) {
  TTimer* timer = new TTimer(owner);
  timer->SetName(name);
  timer->SetEnabled(false);
  timer->SetInterval(interval);
  return timer;
}

}  // namespace

TMiniNavHeadset::TMiniNavHeadset(TComponent* owner, TWinControl* parent, TMiniNavHeadsetFace& face,
                                 const TMiniNavPorts& ports, TMiniNavCommandPath& commands)
    : face_(face), ports_(ports), commands_(commands) {
  // Must come before bindEvents, which dereferences the controls and timers created here.
  makeComponents(owner, parent);
  bindEvents();
}

TMiniNavHeadset::~TMiniNavHeadset() = default;

void TMiniNavHeadset::makeComponents(TComponent* owner, TWinControl* parent) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Engine and user -1, the default inactivity periods, no shared retrigger filters.
  emoComponent_basicconf = createDynamicExpressivComponent(owner, "emoComponent_basicconf");
  emoComponent_basicconf->SetParent(parent);
  frameEmoGyroLeftRightTurn_live_ =
      newNamedChild<TframeEmoGyroLeftRightTurn>(owner, parent, "frameEmoGyroLeftRightTurn_live_");

  frameEmoCogActWithThresh_gaspedal_1_ = newNamedChild<TframeEmoCogActWithThreshNoRetrigger>(
      owner, parent, "frameEmoCogActWithThresh_gaspedal_1_");
  TframeEmoCogActWithThreshNoRetrigger* gas = frameEmoCogActWithThresh_gaspedal_1_;
  gas->SetHint(HEADSET_GAS_PEDAL_ACTION);
  gas->FrameEmoCognitivWithThreshold_events1->setRetriggerPreventionMS(
      HEADSET_GAS_PEDAL_RETRIGGER_MS);
  gas->FrameEmoCognitivWithThreshold_events1->setExpMovAvgPeriodIntervalMS(
      HEADSET_GAS_PEDAL_AVERAGE_MS);
  gas->FrameEmoCognitivWithThreshold_events1->setExpMovAvgSamplingIntervalMS(
      HEADSET_GAS_PEDAL_SAMPLING_MS);
  gas->frameZMeterVerticalWithTrackbar_cogact->setTitle("     Gas");

  // Each event's LED says what it shows, as the set-up wizard's do.
  const auto led = [&](const std::string& name, const std::string& caption) {
    TCheckBox* box = newNamedChild<TCheckBox>(owner, parent, name);
    box->SetCaption(caption);
    // Disabled so the user can't toggle it; the code still changes it through SetChecked.
    box->SetEnabled(false);
    return box;
  };
  ledHeadshakeNO = led("ledHeadshakeNO", "NO");
  ledHeadshakeYES = led("ledHeadshakeYES", "YES");
  ledTripleBlink = led("ledTripleBlink", "BLINKING");
  ledHeadMotion = led("ledHeadMotion", "HEAD MOTION");
  lblCurrentProfile = newNamedChild<TLabel>(owner, parent, "lblCurrentProfile");
  lblCurrentProfile->SetCaption("(none)");
  const auto button = [&](const std::string& name, const std::string& caption) {
    TButton* b = newNamedChild<TButton>(owner, parent, name);
    b->SetCaption(caption);
    return b;
  };
  cmdCalibrateGyro = button("cmdCalibrateGyro", " Calibrate     Gyro");
  cmdHelp = button("cmdHelp", "HELP");
  cmdUserProfile = button("cmdUserProfile", "User Profile");

  timLedNO_ = oneShotTimer(owner, "timLedHeadshakeNO", HEADSET_LED_MS);
  timLedYES_ = oneShotTimer(owner, "timLedHeadshakeYES", HEADSET_LED_MS);
  timLedTripleBlink_ = oneShotTimer(owner, "timLedTripleBlink", HEADSET_LED_MS);
  timSensitivities_ = oneShotTimer(owner, "timCognitivSensitivities", HEADSET_SETTLE_MS);
  timCalibrate_ = oneShotTimer(owner, "timCalibrateGyro", HEADSET_SETTLE_MS);
}

void TMiniNavHeadset::bindEvents() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TFrameEmoCognitivWithThreshold_events* gas =
      frameEmoCogActWithThresh_gaspedal_1_->FrameEmoCognitivWithThreshold_events1;
  // The handlers drop the arguments they don't need and forward to named methods, so the same
  // reactions can also be called directly.
  gas->onCogActThreshExceeded = [this](TframeEmoCogActWithThreshNoRetrigger*, int32_t, int32_t) {
    gasPedalPressed();
  };
  gas->onCogActDropBelowThresh = [this](TframeEmoCogActWithThreshNoRetrigger*, int32_t, int32_t) {
    gasPedalReleased();
  };

  TVSI_EmoExpressivComponent* c = emoComponent_basicconf;
  c->vsi_OnEmoGyroLineProc = [this](TVSI_EmotivComponent*, const IPtr<IEmoGyroLine>& line, bool&) {
    gyroLine(line);
  };
  c->vsi_OnEmoGyroInactivityProc = [this](TVSI_EmotivComponent*, double) { gyroInactivity(); };
  c->vsi_OnTripleBlink = [this](TVSI_EmotivComponent*, const IPtr<IEmoStateLine>&) {
    tripleBlink();
  };
  c->vsi_OnHeadshakeNO = [this](TVSI_EmotivComponent*) { headshakeNo(); };
  c->vsi_OnHeadshakeYES = [this](TVSI_EmotivComponent*) { headshakeYes(); };
  c->vsi_OnEmoProfileChangedEvent = [this](TVSI_EmotivComponent*,
                                           const IPtr<IEmoProfileChangedLine>&, const std::string&,
                                           const std::string&) { showCurrentProfileName(); };

  // The timer and LED are captured by value because the stored handler runs long after this
  // lambda's parameters are gone.
  const auto darkAfter = [](TTimer* timer, TCheckBox* led) {
    timer->OnTimer = [timer, led](TObject*) {
      timer->SetEnabled(false);
      led->SetChecked(false);
    };
  };
  darkAfter(timLedNO_, ledHeadshakeNO);
  darkAfter(timLedYES_, ledHeadshakeYES);
  darkAfter(timLedTripleBlink_, ledTripleBlink);

  timSensitivities_->OnTimer = [this](TObject*) {
    timSensitivities_->SetEnabled(false);
    // Fetched at the tick, not when the pause began. The values come from pendingSensitivities_,
    // which setCognitivSensitivities filled before starting the timer.
    const IPtr<IEmoStatePublisher> publisher = ports_.headset.publisher();
    publisher->setCognitivActionSensitivities(pendingSensitivities_, kEngine);
    // The engine detects only its active actions, and connecting cleared them: the gas pedal's
    // action is made active again when the user's profile has it trained, or the pedal could
    // never be pressed.
    publisher->activateCognitivActionsIfTrained(
        TDynamicCognitivActionArray{frameEmoCogActWithThresh_gaspedal_1_->action()}, kEngine);
  };
  timCalibrate_->OnTimer = [this](TObject*) {
    timCalibrate_->SetEnabled(false);
    // Done only after the pause that follows the calibration request, so the turns are recentred
    // on the calibrated gyro and not on the earlier readings.
    frameEmoGyroLeftRightTurn_live_->resetVirtualCursor();
    face_.showStatusText("The Gyro has been calibrated.");
  };

  TFrameEmoGyroLeftRightTurn_events* turns = frameEmoGyroLeftRightTurn_live_->events;
  turns->OnGyroTurnDirChanged = [this](TObject*, int32_t direction) {
    turnDirectionChanged(direction);
  };
  turns->OnGyroNudgeTurn_begin = [this](TObject*, int32_t direction, int32_t) {
    nudgeTurnBegin(direction);
  };
  turns->OnGyroNudgeTurn_end = [this](TObject*, int32_t) { nudgeTurnEnd(); };

  cmdCalibrateGyro->OnClick = [this](TObject*) { calibrateGyro(); };
  cmdHelp->OnClick = [this](TObject*) { openHelp(); };
  cmdUserProfile->OnClick = [this](TObject*) { face_.showUserProfiles(); };
}

// --- the drive operations ---

void TMiniNavHeadset::sendPlain(const char* command) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  commands_.sendCommand(command, std::vector<std::string>{});
}

void TMiniNavHeadset::sendWithSpeed(const char* command, int32_t speed) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The speed travels as the command's only parameter. No range is checked here; only the nudge
  // methods check theirs before calling.
  commands_.sendCommand(command, std::vector<std::string>{buildSpeedDynamicParm(speed)});
}

void TMiniNavHeadset::call_move_forward() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  sendWithSpeed("move_forward", face_.drivingSpeed());
}
void TMiniNavHeadset::call_move_backward() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  sendWithSpeed("move_backward", face_.drivingSpeed());
}
void TMiniNavHeadset::call_rotate_left() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  sendWithSpeed("rotate_left_by_speed", face_.turningSpeed());
}
void TMiniNavHeadset::call_rotate_right() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  sendWithSpeed("rotate_right_by_speed", face_.turningSpeed());
}

void TMiniNavHeadset::call_nudge_turn_left(int32_t speed) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Both ends are allowed: 1 and 10 pass, 0 and 11 throw before anything is sent. The two nudge
  // constants, 9 and 10, lie inside the range.
  if (speed < kSpeedMin || speed > kSpeedMax)
    throw Exception("(TfrmMiniNav.call_nudge_turn_left) Invalid speed: " + IntToStr(speed));
  sendWithSpeed("rotate_left_by_speed", speed);
}

void TMiniNavHeadset::call_nudge_turn_right(int32_t speed) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (speed < kSpeedMin || speed > kSpeedMax)
    throw Exception("(TfrmMiniNav.call_nudge_turn_right) Invalid speed: " + IntToStr(speed));
  sendWithSpeed("rotate_right_by_speed", speed);
}

void TMiniNavHeadset::call_camera_down() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  sendPlain("camera_down");
}
void TMiniNavHeadset::call_camera_middle() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  sendPlain("camera_middle");
}
void TMiniNavHeadset::call_camera_up() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  sendPlain("camera_up");
}
void TMiniNavHeadset::call_stop() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  commands_.sendStopCommand();
}
void TMiniNavHeadset::call_clear() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  commands_.sendClearCommand();
}

// --- the modes ---

bool TMiniNavHeadset::isHeadsetDrivingAllowed() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return face_.isRovioConnected() &&
         ports_.commandMode.get() == ROVIO_COMMAND_MODE_COMMAND;
}

void TMiniNavHeadset::headsetStop() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // `clear`, not `stop`: the stop would be dropped by the busy rule while the drive command it
  // ends is still unanswered, and the robot would go on; `clear` always goes out and replaces
  // the repeating command.
  if (face_.isRovioConnected()) call_clear();
}

void TMiniNavHeadset::commandModeAdjusted(uint8_t previousMode, uint8_t mode) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Only headset driving in COMMAND MODE can have set the robot going: it is stopped on leaving
  // that mode, not on the changes that cannot follow headset driving (the connection made).
  if (previousMode == ROVIO_COMMAND_MODE_COMMAND && mode != ROVIO_COMMAND_MODE_COMMAND)
    headsetStop();
  // Runs on every call, whatever the two modes are: a direction of left, right or camera falls
  // back to forward, while backward survives the mode change.
  if (frameEmoGyroLeftRightTurn_live_->getTurnDirection() != tdirBackward)
    frameEmoGyroLeftRightTurn_live_->setTurnDirection(tdirForward);
}

// --- the headset ---

void TMiniNavHeadset::activateHeadset() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The headset objects are started before the publisher is asked for a profile or told to load
  // one.
  ports_.headset.start();
  emoComponent_basicconf->setActive(true);
  const IPtr<IEmoStatePublisher> publisher = ports_.headset.publisher();
  if (!publisher->getCurrentUserProfile(kEngine).empty()) {
    showCurrentProfileName();
  } else {
    // Reached only when the engine has no profile yet. The stored name is the shortened one
    // written by showCurrentProfileName. The label is not set here; the profile-changed handler
    // does that once the load is reported.
    const std::string last = quickLoadIniVar(HEADSET_PROFILES_SECTION, HEADSET_PROFILE_LAST_KEY);
    if (!last.empty()) publisher->loadUserProfile(last, kEngine);
  }
  frameEmoGyroLeftRightTurn_live_->setActive(true);
  frameEmoCogActWithThresh_gaspedal_1_->setActive(true);
  active_ = true;
}

void TMiniNavHeadset::deactivateHeadset() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Placed before the active_ test, so the preview is stopped even when the headset was never
  // activated. The rest runs once per activation.
  face_.stopVideoPreview();
  if (!active_) return;
  active_ = false;
  // A tick still pending would apply the sensitivities and could make the gas pedal's action
  // active again after it is cleared below. The calibration tick would likewise touch the turns
  // frame and the status text.
  timSensitivities_->SetEnabled(false);
  timCalibrate_->SetEnabled(false);
  ports_.headset.publisher()->activateCognitivActions(TDynamicCognitivActionArray{}, kEngine);
  frameEmoGyroLeftRightTurn_live_->setActive(false);
  frameEmoCogActWithThresh_gaspedal_1_->setActive(false);
  emoComponent_basicconf->setActive(false);
  // Cleared so the next activation doesn't start with a pedal that counts as held, which would
  // block nudges, or with a head that counts as moving, which would block the triple blink.
  gasPedalPressed_ = false;
  headMoving_ = false;
  ledHeadMotion->SetChecked(false);
}

void TMiniNavHeadset::showCurrentProfileName() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const std::string name =
      profileNameOf(ports_.headset.publisher()->getCurrentUserProfile(kEngine));
  if (name.empty()) {
    lblCurrentProfile->SetCaption("(none)");
    // Returning before the save keeps the last remembered profile in the settings while none is
    // loaded, so a later activation can still load it.
    return;
  }
  lblCurrentProfile->SetCaption(name);
  quickSaveIniVar(HEADSET_PROFILES_SECTION, HEADSET_PROFILE_LAST_KEY, name);
}

void TMiniNavHeadset::setCognitivSensitivities() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  ports_.headset.publisher()->activateCognitivActions(TDynamicCognitivActionArray{}, kEngine);
  // Filled with defaults first, then the two fields that differ are overwritten. It is a member
  // because the timer handler reads it after this method has returned.
  initCognitivActionSensitivities(pendingSensitivities_);
  pendingSensitivities_.activationLevel = 3;
  pendingSensitivities_.action1Sensitivity = 6;
  // The engine takes the change only once it has settled: applied on the timer, not waited for.
  timSensitivities_->SetEnabled(false);
  // Switching off and on restarts the full pause. Calls at 0 ms and 600 ms lead to one application
  // at about 1600 ms, using the values of the second call.
  timSensitivities_->SetEnabled(true);
}

void TMiniNavHeadset::calibrateGyro() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The box goes first because its text asks the user to hold still from the moment OK is pressed.
  face_.showWarningBox(kCalibrateCaption, kCalibrateText);
  ports_.headset.publisher()->calibrateGyro(kEngine);
  timCalibrate_->SetEnabled(false);
  timCalibrate_->SetEnabled(true);
}

void TMiniNavHeadset::openHelp() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The quotes keep a path with spaces together as one argument. The folder and file name are
  // joined directly, so the folder must already end with a separator.
  shellOpenWithParameters("wordpad", "\"" + getAppDataSubFolder("help") + HEADSET_HELP_FILE + "\"");
}

// --- the events ---

void TMiniNavHeadset::gasPedalPressed() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (face_.isCognitivTriggeringDisabled()) return;
  if (!face_.isRovioConnected()) {
    playSoundFX(SOUND_GAS_PEDAL_TRAINING, true);
    return;
  }
  // Set before the mode test, so a pedal pressed in WEBCAM mode counts as held although nothing is
  // sent. If a blink then switches to COMMAND MODE, nudges stay blocked and no drive starts until
  // the pedal is released and pressed again.
  gasPedalPressed_ = true;
  if (!isHeadsetDrivingAllowed()) return;
  switch (frameEmoGyroLeftRightTurn_live_->getTurnDirection()) {
    case tdirForward: call_move_forward(); break;
    case tdirBackward: call_move_backward(); break;
    case tdirLeft: call_rotate_left(); break;
    case tdirRight: call_rotate_right(); break;
    case tdirCameraUp: call_camera_up(); break;
    case tdirCameraDown: call_camera_down(); break;
    default: break;
  }
}

void TMiniNavHeadset::gasPedalReleased() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Neither the disable switch nor the mode is tested here, so a pedal held while triggering gets
  // disabled still ends its drive. The sound is stopped every time because a press without a
  // connection may have started the training sound.
  gasPedalPressed_ = false;
  headsetStop();
  stopSoundFX();
}

void TMiniNavHeadset::nudgeTurnBegin(int32_t direction) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // A held pedal takes precedence over nudges. This gate also comes before the direction test, so
  // an unexpected direction throws only when a nudge would really be sent.
  if (!isHeadsetDrivingAllowed() || gasPedalPressed_) return;
  const int32_t speed = frameEmoGyroLeftRightTurn_live_->isSpeedBoostOn()
                            ? HEADSET_NUDGE_SPEED_BOOSTED
                            : HEADSET_NUDGE_SPEED;
  if (direction == tdirLeft)
    call_nudge_turn_left(speed);
  else if (direction == tdirRight)
    call_nudge_turn_right(speed);
  else
    throw Exception(
        "(TfrmMiniNav.frameEmoGyroLeftRightTurn1FrameEmoGyroLeftRightTurn_events1GyroNudgeTurn_"
        "begin) Invalid turn direction.");
}

void TMiniNavHeadset::nudgeTurnEnd() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // If the pedal was pressed during the nudge, a clear here would cancel the pedal's own drive
  // command, so ending the robot's motion is left to the release.
  if (isHeadsetDrivingAllowed() && !gasPedalPressed_) call_clear();
}

void TMiniNavHeadset::turnDirectionChanged(int32_t direction) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!isHeadsetDrivingAllowed()) return;
  if (gasPedalPressed_) {
    // Drops the averaged push built up for the old direction, so it doesn't carry over into the
    // new one. The running command is then cleared, and gasPedalPressed_ stays set until the
    // release event.
    frameEmoCogActWithThresh_gaspedal_1_->resetCogActMovingAverage();
    headsetStop();
    return;
  }
  // Without the pedal, looking up raises the camera only to the middle; the full camera_up is sent
  // by gasPedalPressed. Looking down goes all the way at once. Other directions send nothing until
  // the pedal or a nudge acts.
  if (direction == tdirCameraUp)
    call_camera_middle();
  else if (direction == tdirCameraDown)
    call_camera_down();
}

void TMiniNavHeadset::lightFor2Seconds(TCheckBox* led, TTimer* timer) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  led->SetChecked(true);
  // A repeated event extends the light: events at 0 ms and 1500 ms leave the LED on until about
  // 3500 ms.
  timer->SetEnabled(false);
  timer->SetEnabled(true);
}

void TMiniNavHeadset::tripleBlink() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Blinks reported while the head moves are ignored, so they can't switch the command mode.
  if (headMoving_) return;
  lightFor2Seconds(ledTripleBlink, timLedTripleBlink_);
  face_.adjustRovioCommandMode();
  // Read after the adjustment, so the sound announces the mode just entered: a switch from WEBCAM
  // to COMMAND MODE plays SOUND_BLINKING_ON.
  const uint8_t mode = ports_.commandMode.get();
  switch (mode) {
    case ROVIO_COMMAND_MODE_DISCONNECTED: playSoundFX(SOUND_BLINKING_DISCONNECTED, false); break;
    case ROVIO_COMMAND_MODE_WEBCAM: playSoundFX(SOUND_BLINKING_OFF, false); break;
    case ROVIO_COMMAND_MODE_COMMAND: playSoundFX(SOUND_BLINKING_ON, false); break;
    default:
      throw Exception("(TfrmMiniNav.emoComponent_basicconfvsi_OnTripleBlink) Invalid command mode");
  }
  // Outside COMMAND MODE no pedal drive can be running, so the pedal no longer counts as held and
  // must be pressed anew.
  if (mode != ROVIO_COMMAND_MODE_COMMAND) gasPedalPressed_ = false;
}

void TMiniNavHeadset::headshakeNo() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  lightFor2Seconds(ledHeadshakeNO, timLedNO_);
  frameEmoCogActWithThresh_gaspedal_1_->resetSimulatedCogActValue();
  playSoundFX(SOUND_HEADSHAKE_NO, false);
}

void TMiniNavHeadset::headshakeYes() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  lightFor2Seconds(ledHeadshakeYES, timLedYES_);
  playSoundFX(SOUND_HEADSHAKE_YES, false);
}

void TMiniNavHeadset::gyroLine(const IPtr<IEmoGyroLine>& line) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The component's gyro-active state: a significant move starts it, its inactivity ends it.
  if (isGyroMoveSignificant(line)) headMoving_ = true;
  // The state latches: a small move after a significant one keeps the LED lit, and only
  // gyroInactivity or deactivateHeadset ends it.
  if (headMoving_) ledHeadMotion->SetChecked(true);
}

void TMiniNavHeadset::gyroInactivity() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  headMoving_ = false;
  ledHeadMotion->SetChecked(false);
  // Starts blink detection afresh now that the head is still, so blinks gathered during the
  // movement don't count towards a triple blink.
  emoComponent_basicconf->resetTripleBlinkDetector();
}
