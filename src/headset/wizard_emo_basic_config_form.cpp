/*
 * Builds and runs the headset set-up wizard, with its route of pages, side panels, gas pedal meter
 * and robot controls. The constructor makes the controls and then wires handlers to them; entering
 * the set resets its state, and leaving it saves pending profile changes and switches the headset
 * parts off. Each page change decides what is active: training frames, gyro frames, blink
 * animation and the Cognitiv actions sent to the publisher. Headset events arrive through two
 * components and the meter, light LEDs, play sounds and, while the global command mode permits it,
 * become robot calls through the host.
 */
#include "headset/wizard_emo_basic_config_form.h"

#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/system/shell_open.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/expressiv_sensitivity_sliders.h"
#include "headset/sound_fx.h"
#include "plat/debug_output.h"
#include "plat/thread.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/zmeter_vertical_frame.h"
#include "vcl/application.h"
#include "vcl/dialogs.h"
#include "vcl/status_bar.h"

namespace {

// The publisher calls in this form are made for this one engine, so profile, thresholds and
// actions belong to engine 0.
constexpr int32_t kEngine = 0;
// Opens a bracket that the messages built on it close themselves, as in
// "(TfrmWizardEmoBasicConfig.adjustRovioCommandMode) Invalid...".
constexpr const char* kWhere = "(TfrmWizardEmoBasicConfig.";
// Shared by the gas pedal meter and the gas pedal training frame as their hint. Both must name the
// same action, or the user would train one action while the meter watched another.
constexpr const char* kGasPedalAction = "COG_PUSH";
// The boosted nudge passes the smaller number, 9 against 10, so don't swap the two on the
// assumption that a larger value is faster.
constexpr int32_t kNudgeSpeedBoosted = 9;
constexpr int32_t kNudgeSpeed = 10;
constexpr UINT kBlinkStepMS = 250;
constexpr UINT kBlinkPauseMS = 1000;
constexpr UINT kCalibrateSettleMS = 1000;

// TColor holds blue in the high byte and red in the low one, so 0xFF0000 is blue, not red. Magenta
// reads the same in either order.
constexpr TColor kMagenta = TColor(0xFF00FF);
constexpr TColor kBlue = TColor(0xFF0000);

// One flag for the whole process, set by wizardSetEnter and cleared by wizardSetLeave, so that
// code without a pointer to the form can ask through isHeadsetWizardShowing.
bool headsetWizardShowing = false;

// Fetched again for each use instead of being kept in a member, so the form holds no reference to
// the publisher between calls.
IPtr<IEmoStatePublisher> publisher() { return getGlobalEmoStatePublisher(); }

// Timers start disabled, because their handlers are assigned later and each one is switched on by
// the page or event that needs it. The owner component frees them.
TTimer* newTimer(TComponent* owner, const std::string& name, UINT interval) {
  auto* timer = new TTimer(owner);
  timer->SetName(name);
  timer->SetEnabled(false);
  timer->SetInterval(interval);
  return timer;
}

TLabel* addLabel(TComponent* owner, TWinControl* parent, const std::string& name,
                 const std::string& caption, int left, int top, int width) {
  auto* label = newNamedChild<TLabel>(owner, parent, name);
  label->SetCaption(caption);
  label->SetBounds(left, top, width, 15);
  return label;
}

TButton* addButton(TComponent* owner, TWinControl* parent, const std::string& name,
                   const std::string& caption, int left, int top, int width) {
  auto* button = newNamedChild<TButton>(owner, parent, name);
  button->SetCaption(caption);
  button->SetBounds(left, top, width, 25);
  return button;
}

// An LED with its caption to the right.
TRoundLED* addLed(TComponent* owner, TWinControl* parent, const std::string& name,
                  const std::string& caption, TColor on, int left, int top, int captionWidth) {
  // The caption label takes its name from the LED's: the first three letters are replaced by
  // "lbl", so "ledBlink1" gives "lblBlink1". A name must therefore begin with a three-letter
  // prefix, and the result must not clash with another control of the same owner.
  auto* led = newNamedChild<TRoundLED>(owner, parent, name);
  led->SetBounds(left, top, 14, 14);
  led->setOnOffColors(on, TColor(0x303030));
  led->setLit(false);
  addLabel(owner, parent, "lbl" + name.substr(3), caption, left + 18, top, captionWidth);
  return led;
}

// The parameters run caption first, the reverse of the call inside, which takes the text first.
void warningBox(const std::string& caption, const std::string& text) {
  vcl::applicationMessageBox(text, caption, MB_OK | MB_ICONWARNING);
}

}  // namespace

TfrmWizardEmoBasicConfig::TfrmWizardEmoBasicConfig(TComponent* AOwner) : TShellForm(AOwner) {
  SetName("frmWizardEmoBasicConfig");
  SetCaption("Emotiv Configuration Wizard");
  SetBounds(0, 0, 770, 528);
  restorePositionAtStartUp_ = true;
  OutputDebugString("Main thread ID is :" + IntToStr(int64_t(GetCurrentThreadId())) + ".");
  // The order of these calls matters. makeComponents ties timers to the LEDs and images of the
  // side panel, and the wire methods dereference pages, frames and components made before them.
  // The page-change handler is bound in wirePages, after the timers exist, so a page change while
  // the pages are being added can't reach activePageChanged and its null timers.
  makeButtonBar();
  makeSidePanel();
  makeWizard();
  makeComponents();
  wirePages();
  wireHeadsetEvents();
  wireButtons();
}

TfrmWizardEmoBasicConfig::~TfrmWizardEmoBasicConfig() {
  // The listener given to the host captures this form, so it has to be taken back before the form
  // goes away; otherwise the next connection change would call into freed memory.
  if (host_) host_->setConnectionChangedListener(nullptr);
}

bool TfrmWizardEmoBasicConfig::isHeadsetWizardShowing() { return headsetWizardShowing; }

// Takes the listener back from the old host but gives none to the new one: runStartUp does that. A
// host set after start-up therefore gets no connection changes until the next start-up run. Null
// is accepted, and the host is not owned.
void TfrmWizardEmoBasicConfig::setHost(IEmoBasicConfigHost* host) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (host_) host_->setConnectionChangedListener(nullptr);
  host_ = host;
}

// ---- building ----

void TfrmWizardEmoBasicConfig::makeButtonBar() {
  pnlButtons = addControl<TPanel>(this, "pnlButtons");
  pnlButtons->SetAlign(alBottom);
  pnlButtons->SetHeight(64);
  pnlButtons->SetCaption("");
  grpCurrentProfile = addControl<TGroupBox>(pnlButtons, "grpCurrentProfile");
  grpCurrentProfile->SetCaption("Current Profile");
  grpCurrentProfile->SetBounds(4, 2, 130, 58);
  lblCurrentProfileName =
      addLabel(this, grpCurrentProfile, "lblCurrentProfileName", "(none)", 8, 26, 114);
  // With automatic sizing off, a long profile name is cut at 114 px instead of growing past the
  // 130 px group box.
  lblCurrentProfileName->SetAutoSize(false);
  lblCurrentProfileName->SetWidth(114);
  cmdCalibrateGyro = addButton(this, pnlButtons, "cmdCalibrateGyro", "Calibrate Gyro", 140, 5, 100);
  cmdConnectToRovio =
      addButton(this, pnlButtons, "cmdConnectToRovio", "Connect To Rovio", 244, 5, 115);
  cmdDebugReportTool =
      addButton(this, pnlButtons, "cmdDebugReportTool", "Debug Report Tool", 363, 5, 120);
  cmdTechSupport = addButton(this, pnlButtons, "cmdTechSupport", "Tech Support Forum", 487, 5, 130);
  frameRovioCommandMode1 = addControl<TframeRovioCommandMode>(pnlButtons, "frameRovioCommandMode1");
  frameRovioCommandMode1->SetLeft(140);
  frameRovioCommandMode1->SetTop(35);
  // The debug controls (the server hides them when the wizard is entered).
  cmdForceGasPedal = addButton(this, pnlButtons, "cmdForceGasPedal", "Force Gas Pedal", 318, 34, 110);
  cmdRaiseMainFrmExcept =
      addButton(this, pnlButtons, "cmdRaiseMainFrmExcept", "Raise MainFrm Except", 432, 34, 140);
  grpBlinkAnimationTiming = addControl<TGroupBox>(pnlButtons, "grpBlinkAnimationTiming");
  grpBlinkAnimationTiming->SetCaption("Blink Animation Timing");
  grpBlinkAnimationTiming->SetBounds(622, 2, 140, 58);
  txtBlinkOpenMS = addControl<TEdit>(grpBlinkAnimationTiming, "txtBlinkOpenMS");
  txtBlinkOpenMS->SetBounds(6, 22, 36, 21);
  txtBlinkClosedMS = addControl<TEdit>(grpBlinkAnimationTiming, "txtBlinkClosedMS");
  txtBlinkClosedMS->SetBounds(46, 22, 36, 21);
  cmdSetBlinkTiming = addButton(this, grpBlinkAnimationTiming, "cmdSetBlinkTiming", "Set", 88, 20, 46);
  cmdNextExpressivImage =
      addButton(this, pnlButtons, "cmdNextExpressivImage", "Next Expressiv Image", 622, 34, 140);
  // Hidden because it occupies the same place at the right of the bar as the blink timing group.
  cmdNextExpressivImage->SetVisible(false);
}

void TfrmWizardEmoBasicConfig::makeSidePanel() {
  pnlSidePanel = addControl<TPanel>(this, "pnlSidePanel");
  pnlSidePanel->SetAlign(alLeft);
  pnlSidePanel->SetWidth(150);
  pnlSidePanel->SetCaption("");
  pnlSidePanel->SetBevelOuter(bvNone);
  grpHeadsetStatus = addControl<TGroupBox>(pnlSidePanel, "grpHeadsetStatus");
  grpHeadsetStatus->SetCaption(" EPOC Headset Status");
  grpHeadsetStatus->SetBounds(2, 2, 146, 260);
  frameEmotivSensorMap2_1 =
      addControl<TframeEmotivSensorMap2_>(grpHeadsetStatus, "frameEmotivSensorMap2_1");
  frameEmotivSensorMap2_1->SetLeft(6);
  frameEmotivSensorMap2_1->SetTop(20);

  grpEvents = addControl<TGroupBox>(pnlSidePanel, "grpEvents");
  grpEvents->SetCaption("Events");
  grpEvents->SetBounds(2, 264, 146, 66);
  ledHeadshakeNO = addLed(this, grpEvents, "ledHeadshakeNO", "NO", clRed, 8, 20, 40);
  ledHeadshakeYES = addLed(this, grpEvents, "ledHeadshakeYES", "YES", clLime, 76, 20, 40);
  ledTripleBlink = addLed(this, grpEvents, "ledTripleBlink", "BLINKING", kBlue, 8, 44, 80);

  grpBlinkTiming = addControl<TGroupBox>(pnlSidePanel, "grpBlinkTiming");
  grpBlinkTiming->SetCaption("Blink Timing");
  grpBlinkTiming->SetBounds(2, 332, 146, 44);
  ledBlink1 = addLed(this, grpBlinkTiming, "ledBlink1", "1", kMagenta, 8, 20, 20);
  ledBlink2 = addLed(this, grpBlinkTiming, "ledBlink2", "2", kMagenta, 54, 20, 20);
  ledBlink3 = addLed(this, grpBlinkTiming, "ledBlink3", "3", kMagenta, 100, 20, 20);
  // The tags are the positions that blinkTimingTick compares with its running index, so they must
  // stay 0, 1 and 2 in the order the lights should run.
  ledBlink1->Tag = 0;
  ledBlink2->Tag = 1;
  ledBlink3->Tag = 2;

  // The right column: the gas pedal meter above the help and the avatar.
  pnlRightPanel = addControl<TPanel>(this, "pnlRightPanel");
  pnlRightPanel->SetAlign(alRight);
  pnlRightPanel->SetWidth(130);
  pnlRightPanel->SetCaption("");
  pnlRightPanel->SetBevelOuter(bvNone);
  frameEmoCogActWithThresh_gaspedal_1_ = addControl<TframeEmoCogActWithThreshNoRetrigger>(
      pnlRightPanel, "frameEmoCogActWithThresh_gaspedal_1_");
  TframeEmoCogActWithThreshNoRetrigger* gas = frameEmoCogActWithThresh_gaspedal_1_;
  gas->SetAlign(alTop);
  gas->SetHeight(204);
  gas->SetHint(kGasPedalAction);
  // The settings are tied together: a moving average over 2000 ms sampled every 100 ms spans 20
  // samples, so a change to either interval alters how smoothly and how late the pedal reacts.
  // Retriggering is held off for 1000 ms.
  gas->FrameEmoCognitivWithThreshold_events1->setRetriggerPreventionMS(1000);
  gas->FrameEmoCognitivWithThreshold_events1->setExpMovAvgPeriodIntervalMS(2000);
  gas->FrameEmoCognitivWithThreshold_events1->setExpMovAvgSamplingIntervalMS(100);
  gas->frameZMeterVerticalWithTrackbar_cogact->setTitle("     Gas");
  pagHelpOrBlueGuy_ = addControl<TPageControl>(pnlRightPanel, "pagHelpOrBlueGuy_");
  pagHelpOrBlueGuy_->SetAlign(alClient);
  tabHelp = addControl<TTabSheet>(pagHelpOrBlueGuy_, "tabHelp");
  tabHelp->SetPageControl(pagHelpOrBlueGuy_);
  tabHelp->SetCaption("Help");
  frameHelpInstructions1 = addControl<TframeHelpInstructionsLite>(tabHelp, "frameHelpInstructions1");
  frameHelpInstructions1->SetAlign(alClient);
  frameHelpInstructions1->memoInstructions->SetHint("emotiv-basic-configuration-wizard.rtf");
  tabBlueGuy = addControl<TTabSheet>(pagHelpOrBlueGuy_, "tabBlueGuy");
  tabBlueGuy->SetPageControl(pagHelpOrBlueGuy_);
  tabBlueGuy->SetCaption("Blue Guy");
  imgEyesOpen = addControl<TImage>(tabBlueGuy, "imgEyesOpen");
  imgEyesOpen->SetBounds(4, 4, 56, 56);
  imgEyesClosed = addControl<TImage>(tabBlueGuy, "imgEyesClosed");
  imgEyesClosed->SetBounds(64, 4, 56, 56);
  imgAnimated = addControl<TImage>(tabBlueGuy, "imgAnimated");
  imgAnimated->SetBounds(4, 64, 116, 116);
  pagHelpOrBlueGuy_->SetActivePage(tabHelp);
}

void TfrmWizardEmoBasicConfig::makeWizard() {
  wizBasicConfiguration_ = newWizard(this, this, "wizBasicConfiguration_", &routeMap);
  TJvWizardExtended* w = wizBasicConfiguration_;
  // Page changes are left to the user and to the vsi_OnValidate handlers set in wirePages, which
  // return false to keep the user on a page.
  w->vsi_AutoSwitchPageOnSuccess = false;
  w->vsi_AlwaysRequireSuccessBeforePageChange = false;
  w->vsi_AutomaticMode = false;
  wizPageWelcome_ = addWelcomePage(
      w, "wizPageWelcome_", "Emotiv Configuration Wizard",
      "This wizard will help you set up your EPOC headset for use with your Rovio robot");
  wizpagePreCheck_ = addPlainPage(w, "wizpagePreCheck_", "EPOC Dongle and Headset Pre-Check",
                                  "Make sure the EPOC USB dongle is plugged and the headset is "
                                  "turned on");
  wizPageUserName_ =
      addPlainPage(w, "wizPageUserName_", "Emotiv User Profile Name",
                   "Select the Emotiv User Profile to work with or create a new one");
  frameEmoLoadUser1 = addControl<TframeEmoLoadUser>(wizPageUserName_, "frameEmoLoadUser1");
  frameEmoLoadUser1->SetBounds(12, 70, 260, 220);
  cmdNewUser = addButton(this, wizPageUserName_, "cmdNewUser", "New User", 290, 80, 100);
  cmdLoadUser = addButton(this, wizPageUserName_, "cmdLoadUser", "Load User", 290, 112, 100);
  wizPageHeadsetStatus = addPlainPage(
      w, "wizPageHeadsetStatus", "EPOC Headset Status",
      "Verify that the EPOC headset is working properly and that the EEG sensors are reporting "
      "properly");
  auto* status = addLabel(this, wizPageHeadsetStatus, "lblHeadsetStatusHelp",
                          "Every sensor on the map should be green: black has no signal, red "
                          "very bad, orange poor, yellow fair contact.",
                          12, 78, 320);  // below the page's header (70 px)
  status->SetAutoSize(false);
  status->SetWordWrap(true);
  status->SetHeight(60);
  wizpageTestEvents_ =
      addPlainPage(w, "wizpageTestEvents_", "Headshake and Blink Events",
                   "Test the headset's ability to detect YES and NO headshakes and Blinking");
  wizpageBlinkChangeModes_ = addPlainPage(
      w, "wizpageBlinkChangeModes_", "Slow Blink (Mode Change)",
      "Learn how to change Rovio's operation mode by blinking slowly and repetitively");
  wizpageCalibrate_ = addPlainPage(
      w, "wizpageCalibrate_", "Calibrate",
      "This step show you how to adjust the sensitivity parameters to match your head movements");
  frameEmoGyroLeftRightTurn_calibrate_ = addControl<TframeEmoGyroLeftRightTurn>(
      wizpageCalibrate_, "frameEmoGyroLeftRightTurn_calibrate_");
  frameEmoGyroLeftRightTurn_calibrate_->SetBounds(12, 70, 300, 260);
  wizPageTagCloudViewer_gyro_ = addPlainPage(w, "wizPageTagCloudViewer_gyro_", "Tag Cloud Viewer",
                                             "Learn how to use the Tag Cloud Viewer with the Gyro");
  wizPageTrainNeutral_ = addPlainPage(
      w, "wizPageTrainNeutral_", "Train Neutral",
      "Teach the EPOC headset to detect your neutral or \"calm\" mental state");
  frameEmoTrainNeutral_ =
      addControl<TframeEmoTrainButtonWithStatus>(wizPageTrainNeutral_, "frameEmoTrainNeutral_");
  frameEmoTrainNeutral_->SetHint("COG_NEUTRAL");
  frameEmoTrainNeutral_->SetBounds(12, 70, 300, 120);
  wizPageTrainGasPedal_ =
      addPlainPage(w, "wizPageTrainGasPedal_", "The Gas Pedal",
                   "Teach the EPOC headset to know when you want the robot to move");
  frameEmoTrainGasPedal_ =
      addControl<TframeEmoTrainButtonWithStatus>(wizPageTrainGasPedal_, "frameEmoTrainGasPedal_");
  frameEmoTrainGasPedal_->SetHint(kGasPedalAction);
  frameEmoTrainGasPedal_->SetBounds(12, 70, 300, 120);
  wizpageConnectToRovio_ = addPlainPage(w, "wizpageConnectToRovio_", "Connect To Rovio",
                                        "This step will help you connect to the Rovio robot");
  wizpageStopAndGo_ =
      addPlainPage(w, "wizpageStopAndGo_", "Stop and Go",
                   "This step will show you how to move the robot forward and stop it");
  wizpageDrivingPractice_ =
      addPlainPage(w, "wizpageDrivingPractice_", "Driving Practice",
                   "In this step you practice driving the robot with the EPOC headset");
  frameEmoGyroLeftRightTurn_live_ = addControl<TframeEmoGyroLeftRightTurn>(
      wizpageDrivingPractice_, "frameEmoGyroLeftRightTurn_live_");
  frameEmoGyroLeftRightTurn_live_->SetBounds(12, 70, 300, 260);
  wizPageHorizontalMenus_ = addPlainPage(
      w, "wizPageHorizontalMenus_", "Gyroscope Menus",
      "Learn how to use the menus in Vistrel that take advantage of the EPOC's Gyroscope");
  wizPageExpressivTest_ = addPlainPage(
      w, "wizPageExpressivTest_", "Facial Expression Test",
      "Make sure that the system can successfully detect your smile and your laugh");
  // Makes one threshold slider. The hint carries the algorithm's name, which trackBarChanged reads
  // back to know what to set, so it is data and not just help text. The start position of 500 is
  // set before OnChange is bound, so it is not taken for a change by the user.
  const auto slider = [this](const std::string& name, const char* algorithm, int top) {
    auto* t = addControl<TJvTrackBarExtended>(wizPageExpressivTest_, name);
    t->SetHint(algorithm);
    t->SetMin(0);
    t->SetMax(1000);
    t->SetPosition(500);
    t->SetBounds(12, top, 300, 30);
    t->OnChange = [this](TObject* sender) { trackBarChanged(sender); };
    return t;
  };
  trkSmile = slider("trkSmile", "EXP_SMILE", 70);
  trkLaugh = slider("trkLaugh", "EXP_LAUGH", 104);
  trkEyebrow = slider("trkEyebrow", "EXP_EYEBROW", 138);
  trkFurrow = slider("trkFurrow", "EXP_FURROW", 172);
  trkClench = slider("trkClench", "EXP_CLENCH", 206);
  wizpageSuccess_ = addWelcomePage(
      w, "wizpageSuccess_", "SUCCESS!",
      "Congratulations, you have successfully completed the Basic Configuration wizard training");
  cmdTrainingVideo = addButton(this, wizpageSuccess_, "cmdTrainingVideo", "TRAINING VIDEO", 20, 90, 140);
  // Sixteen pages: rows of 23 px keep the last one ("SUCCESS!") above the map's bottom.
  if (routeMap) routeMap->SetItemHeight(23);
  for (TJvWizardInteriorPage* page :
       {wizpagePreCheck_, wizPageUserName_, wizPageHeadsetStatus,
        wizpageTestEvents_, wizpageBlinkChangeModes_, wizpageCalibrate_,
        wizPageTagCloudViewer_gyro_, wizPageTrainNeutral_, wizPageTrainGasPedal_,
        wizpageConnectToRovio_, wizpageStopAndGo_, wizpageDrivingPractice_,
        wizPageHorizontalMenus_, wizPageExpressivTest_}) {
    page->vsi_AutoStart = false;
    page->vsi_JumpToNextPageOnSuccess = false;
  }
  // The pages that drive the robot are built but left out of the route.
  for (TJvWizardInteriorPage* page :
       {wizPageTagCloudViewer_gyro_, wizpageConnectToRovio_,
        wizpageStopAndGo_, wizpageDrivingPractice_, wizPageHorizontalMenus_, wizPageExpressivTest_})
    page->SetEnabled(false);
}

void TfrmWizardEmoBasicConfig::makeComponents() {
  // Two components listen to the same headset. This one serves the wizard's own display and starts
  // when the pre-check page is validated; the second one stops the robot on a NO and is switched
  // on and off by page in activePageChanged.
  emoComponent_basicconf = createDynamicExpressivComponent(this, "emoComponent_basicconf");
  emoComponent_basicconf->SetParent(this);
  emoComponent_driverobot_ = createDynamicExpressivComponent(this, "emoComponent_driverobot_");
  emoComponent_driverobot_->SetParent(this);
  timTripleBlinkLEDs = newTimer(this, "timTripleBlinkLEDs", 350);
  timBlink_close_ = newTimer(this, "timBlink_close_", 300);
  timBlink_open_ = newTimer(this, "timBlink_open_", 150);
  timUpdateEventLEDs = newTimer(this, "timUpdateEventLEDs", 100);
  timLedHeadshakeNO_ = newTimer(this, "timLedHeadshakeNO_", EMO_WIZARD_EVENT_LED_MS);
  timLedHeadshakeYES_ = newTimer(this, "timLedHeadshakeYES_", EMO_WIZARD_EVENT_LED_MS);
  timLedTripleBlink_ = newTimer(this, "timLedTripleBlink_", EMO_WIZARD_EVENT_LED_MS);
  // Makes a timer one-shot: its first tick stops it and puts the LED out. Both pointers are
  // captured by value because the handler outlives this call, and the form owns the objects behind
  // them.
  const auto offAfter = [](TTimer* timer, TRoundLED* led) {
    timer->OnTimer = [timer, led](TObject*) {
      timer->SetEnabled(false);
      led->setLit(false);
    };
  };
  offAfter(timLedHeadshakeNO_, ledHeadshakeNO);
  offAfter(timLedHeadshakeYES_, ledHeadshakeYES);
  offAfter(timLedTripleBlink_, ledTripleBlink);
  timTripleBlinkLEDs->OnTimer = [this](TObject*) { blinkTimingTick(); };
  // The calibration's one-second pause, then the live cursor starts from the centre.
  timCalibrateGyro_ = newTimer(this, "timCalibrateGyro_", kCalibrateSettleMS);
  timCalibrateGyro_->OnTimer = [this](TObject*) {
    timCalibrateGyro_->SetEnabled(false);
    frameEmoGyroLeftRightTurn_live_->resetVirtualCursor();
    setStatusText("The Gyro has been calibrated.");
  };
  // The two blink timers hand over to each other, so just one of them runs at a time. With the
  // intervals set above, the eyes stay closed for 300 ms while this one runs, then open for 150 ms
  // while the other runs, a cycle of 450 ms. Stopping the animation means disabling both, since
  // either may be the one that is due.
  timBlink_close_->OnTimer = [this](TObject*) {
    timBlink_close_->SetEnabled(false);
    imgEyesOpen->SetVisible(true);
    imgEyesClosed->SetVisible(false);
    timBlink_open_->SetEnabled(true);
  };
  timBlink_open_->OnTimer = [this](TObject*) {
    timBlink_open_->SetEnabled(false);
    imgEyesOpen->SetVisible(false);
    imgEyesClosed->SetVisible(true);
    timBlink_close_->SetEnabled(true);
  };
}

// ---- the set and the form ----

void TfrmWizardEmoBasicConfig::wizardSetEnter() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The form's own showing posts the start-up; a later entry runs it when it has not run.
  if (started() && !startUpDone_) runStartUp();
  for (TControl* c : std::initializer_list<TControl*>{cmdForceGasPedal, cmdRaiseMainFrmExcept,
                                                      grpBlinkAnimationTiming})
    c->SetVisible(vsi_ShowDebugControls);
  // The boxes show the intervals now in force, so pressing Set without editing them changes
  // nothing.
  txtBlinkOpenMS->SetText(IntToStr(int64_t(timBlink_close_->Interval())));
  txtBlinkClosedMS->SetText(IntToStr(int64_t(timBlink_open_->Interval())));
  headsetWizardShowing = true;
  // A slider change counts from this entry on; an older mark must not cause a profile save when
  // the set is left.
  expressivThresholdsChanged_ = false;
  showBlueGirlImage(EMO_AVATAR_NEUTRAL);
  // Re-arms the two guards, so that wizardSetLeave and closeForm each do their work once more
  // after this entry.
  stopped_ = false;
  leaveRan_ = false;
}

void TfrmWizardEmoBasicConfig::startUpForm() {
  wizBasicConfiguration_->SetActivePageIndex(0);
  runStartUp();
}

// Runs once per entry: the flag is set here and cleared on leaving. It also opens the gate in
// trackBarChanged, so slider changes before this point don't reach the engine.
void TfrmWizardEmoBasicConfig::runStartUp() {
  startUpDone_ = true;
  leaveRan_ = false;
  if (host_) host_->setConnectionChangedListener([this] { adjustRovioCommandMode(); });
  const std::string current = publisher()->getCurrentUserProfile(kEngine);
  // A profile that is already loaded wins over the remembered one. Loading the last one here would
  // replace the user the engine is working with.
  if (!current.empty()) {
    refreshProfileLabel();
    return;
  }
  const std::string last =
      Trim(quickLoadIniVar(EMO_WIZARD_PROFILES_SECTION, EMO_WIZARD_PROFILE_LAST_KEY, ""));
  // With no remembered name nothing is loaded, and the user name page then refuses to let the user
  // pass until a profile is there.
  if (!last.empty()) publisher()->loadUserProfile(last, kEngine);
}

// Can be reached both from the wizard set and from closeForm, so the second call of the pair
// returns at once. The flag is raised before the work starts, which also covers a call that comes
// in while the steps below are running.
void TfrmWizardEmoBasicConfig::wizardSetLeave() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (leaveRan_) return;
  leaveRan_ = true;
  // One profile update serves a changed threshold and a training page's save still due.
  if (expressivThresholdsChanged_) profileUpdateAfterPageChange_ = true;
  expressivThresholdsChanged_ = false;
  // Comes before the empty action set is sent further down, so that the save is requested while
  // the wizard's Cognitiv settings are still the ones in use.
  updateProfileIfWanted();
  deactivateAllTrainingFrames(this);
  frameEmoCogActWithThresh_gaspedal_1_->setActive(false);
  for (TRoundLED* led : {ledBlink1, ledBlink2, ledBlink3}) led->setLit(false);
  for (TTimer* t : {timTripleBlinkLEDs, timBlink_close_, timBlink_open_, timUpdateEventLEDs})
    t->SetEnabled(false);
  publisher()->activateCognitivActions({}, kEngine);
  frameEmoGyroLeftRightTurn_live_->setActive(false);
  emoComponent_basicconf->setActive(false);
  // The next wizardSetEnter sees this and runs the start-up again, which gives the host its
  // listener back and checks the profile anew.
  startUpDone_ = false;
  headsetWizardShowing = false;
}

// Goes through wizardSetLeave first, which does nothing if the set was already left; the sound and
// the video preview are stopped in either case. A repeated close does nothing until wizardSetEnter
// clears the guard. The argument is ignored.
void TfrmWizardEmoBasicConfig::closeForm(bool) {
  if (!stopped_) {
    wizardSetLeave();
    gasPedalEngaged_ = false;
    stopSoundFX();
    if (host_) host_->stopVideoPreview();
    startUpDone_ = false;
    stopped_ = true;
  }
}

// ---- pages ----

bool TfrmWizardEmoBasicConfig::isActivePage(TJvWizardCustomPage* page) const {
  return wizBasicConfiguration_->ActivePage() == page;
}

// The position test needs an active page, so its absence is checked first and counts as not
// reached. Pages that are disabled on the route still serve as marks here, which is one reason not
// to remove them or to change the page order lightly.
bool TfrmWizardEmoBasicConfig::isOnOrAfter(TJvWizardCustomPage* page) const {
  return wizBasicConfiguration_->ActivePage() &&
         wizBasicConfiguration_->isPageEqualOrForwardTo(page);
}

void TfrmWizardEmoBasicConfig::wirePages() {
  TJvWizardExtended* w = wizBasicConfiguration_;
  w->OnActivePageChanged = [this](TObject*) { activePageChanged(); };
  using enum TJvWizardButtonKind;
  w->ButtonStart()->SetCaption("To &Start Page");
  w->ButtonLast()->SetCaption("To &Last Page");
  w->ButtonBack()->SetCaption("< &Back");
  w->ButtonNext()->SetCaption("&Next >");
  w->ButtonFinish()->SetCaption("&Finish");
  w->ButtonCancel()->SetCaption("Cancel");
  w->ButtonRetry()->SetCaption("&Retry");
  w->ButtonFinish()->SetModalResult(mrOk);
  w->ButtonCancel()->SetModalResult(mrCancel);

  // The global headset objects must exist before the component is activated, because activation
  // binds it to the global publisher. From here on headshakes, blinks and face changes reach the
  // form.
  wizpagePreCheck_->vsi_OnValidate = [this](TObject*, TJvWizardCustomPage*) {
    initializeGlobalEmotivObjects();
    emoComponent_basicconf->setActive(true);
    return true;
  };
  wizPageUserName_->OnPage = [this](TObject*) {
    frameEmoLoadUser1->forgetLastChoice();
    frameEmoLoadUser1->refreshProfileList();
    refreshProfileLabel();
  };
  // The profile list is read again just before it is counted, so the advice fits the present
  // state: choose one if the list has entries, create one if it is empty. Either way the user
  // stays on the page.
  wizPageUserName_->vsi_OnValidate = [this](TObject*, TJvWizardCustomPage*) {
    if (!publisher()->getCurrentUserProfile(kEngine).empty()) return true;
    frameEmoLoadUser1->refreshProfileList();
    if (frameEmoLoadUser1->getProfileCount() > 0)
      warningBox("Emotiv User Profile Needed",
                 "Please select an existing Emotiv user profile or create a new one now.");
    else
      warningBox("New User Profile Required", "Please create a new Emotiv user profile now.");
    return false;
  };
  wizPageHeadsetStatus->vsi_OnValidate = [this](TObject*, TJvWizardCustomPage*) {
    // This check advises and never blocks: the page is passed even when the warning was shown. An
    // empty sensor map starts as not good, since the loop would otherwise find no bad sensor and
    // report full contact. One location drawn as anything but good is enough for the warning.
    const TDynamicEEGContactQuality q = frameEmotivSensorMap2_1->getContactQualities();
    const TDynamicSensorMapLocationArray& map = frameEmotivSensorMap2_1->frameEmotivSensorMap1->locations();
    bool allGood = !map.empty();
    for (const TSensorMapLocation& location : map)
      if (sensorMapDrawnQuality(location, q) != EEG_CQ_GOOD) allGood = false;
    if (!allGood)
      warningBox("",
                 "Some of the EEG sensors are not making good contact.  You might want to go back "
                 "and correct this problem.");
    return true;
  };
  // Gives both training pages the same rule: at least one completed training before going on. The
  // inner handler outlives this call, so it copies the frame and text pointers; the texts must be
  // literals or otherwise last as long as the page.
  const auto trainingPage = [this](TJvWizardInteriorPage* page, TframeEmoTrainButtonWithStatus* f,
                                   const char* caption, const char* text) {
    page->vsi_OnValidate = [this, f, caption, text](TObject*, TJvWizardCustomPage*) {
      if (f->isTrained()) {
        // Saved once the page change has sent its Cognitiv settings: the publisher refuses
        // those while a profile call is pending, and the saved profile then holds them.
        profileUpdateAfterPageChange_ = true;
        return true;
      }
      warningBox(caption, text);
      return false;
    };
  };
  trainingPage(wizPageTrainNeutral_, frameEmoTrainNeutral_, "Neutral Training Required",
               "Please do at least one or more Neutral training sessions.");
  trainingPage(wizPageTrainGasPedal_, frameEmoTrainGasPedal_, "Gas Pedal Training Required",
               "Please do at least one or more Gas Pedal training sessions.");
  wizpageConnectToRovio_->vsi_OnValidate = [this](TObject*, TJvWizardCustomPage*) {
    if (connected()) return true;
    warningBox("Rovio Not Connected",
               "Rovio is not connected.  Please launch the Mini-Navigator and connect.\r\nIf you "
               "are having trouble connecting, please Cancel this wizard and\r\nre-run the Rovio "
               "configuration wizard, and then return here.");
    return false;
  };
  wizPageTrainGasPedal_->OnPage = [this](TObject*) {
    TframeEmoCogActWithThreshNoRetrigger* gas = frameEmoCogActWithThresh_gaspedal_1_;
    gas->SetHeight(gas->Height() - 1);
    // The meter is started when its page is first shown and is not stopped by moving on, since the
    // driving page needs it too. wizardSetLeave switches it off.
    gas->setActive(true);
  };
  wizPageExpressivTest_->OnPage = [this](TObject*) {
    updateExpressivSensitivitySliders(wizPageExpressivTest_,
                                      publisher()->getExpressivThresholds(kEngine));
  };
}

void TfrmWizardEmoBasicConfig::activePageChanged() {
  stopSoundFX();
  const bool eventsPage = isActivePage(wizpageTestEvents_);
  // Acts just when the state changes, so moving between two other pages doesn't touch the lights.
  // On leaving the events page the LEDs are cleared here, because the stopped timer would leave
  // the last one lit.
  if (eventsPage != timTripleBlinkLEDs->Enabled()) {
    timTripleBlinkLEDs->SetEnabled(eventsPage);
    if (!eventsPage)
      for (TRoundLED* led : {ledBlink1, ledBlink2, ledBlink3}) led->setLit(false);
  }
  // The frames are switched off across the form first, and the one on the new page, if it has one,
  // is switched on further down. In the reverse order the new page's frame would be turned off
  // again.
  deactivateAllTrainingFrames(this);
  if (isActivePage(wizpageBlinkChangeModes_)) {
    frameRovioCommandMode1->setCommandMode(ROVIO_COMMAND_MODE_WEBCAM);
    // Starts the animation from the closed eyes, the state in which timBlink_close_ is the timer
    // that has to run.
    imgEyesOpen->SetVisible(false);
    imgEyesClosed->SetVisible(true);
    timBlink_close_->SetEnabled(true);
    pagHelpOrBlueGuy_->SetActivePage(tabBlueGuy);
  } else {
    pagHelpOrBlueGuy_->SetActivePage(tabHelp);
    timBlink_close_->SetEnabled(false);
    timBlink_open_->SetEnabled(false);
  }
  frameEmoGyroLeftRightTurn_calibrate_->setActive(isOnOrAfter(wizpageCalibrate_));
  // The action set follows the position on the route. On the neutral training page, for example,
  // an empty set is sent, so no trained action can fire; from the gas pedal page onwards the
  // trained actions are activated and given the wizard's level and sensitivities. Pages before the
  // pre-check send nothing.
  if (isOnOrAfter(wizPageTrainGasPedal_)) {
    publisher()->activateAllTrainedCognitivActions(kEngine);
    TCognitivActionSensitivities s;
    s.activationLevel = EMO_WIZARD_ACTIVATION_LEVEL;
    s.action1Sensitivity = s.action2Sensitivity = s.action3Sensitivity = s.action4Sensitivity =
        EMO_WIZARD_SENSITIVITY;
    publisher()->setCognitivActionSensitivities(s, kEngine);
  } else if (isOnOrAfter(wizpagePreCheck_)) {
    publisher()->activateCognitivActions({}, kEngine);
  }
  emoComponent_driverobot_->setActive(isOnOrAfter(wizpageConnectToRovio_));
  if (auto* page = dynamic_cast<TWinControl*>(wizBasicConfiguration_->ActivePage()))
    if (TframeEmoTrainButtonWithStatus* f = findEmoTraininggButtonWithStatusFrame(page))
      f->setActive(true);
  cmdCalibrateGyro->SetEnabled(wizBasicConfiguration_->ActivePage() &&
                               wizBasicConfiguration_->isActivePageForwardTo(wizPageUserName_));
  frameEmoGyroLeftRightTurn_live_->setActive(isOnOrAfter(wizpageDrivingPractice_));
  updateProfileIfWanted();
}

// The flag is cleared before the call, so one request leads to one save even if the publisher's
// call raises or leads back here.
void TfrmWizardEmoBasicConfig::updateProfileIfWanted() {
  if (!profileUpdateAfterPageChange_) return;
  profileUpdateAfterPageChange_ = false;
  publisher()->updateUserProfile(kEngine);
}

void TfrmWizardEmoBasicConfig::refreshProfileLabel() {
  const std::string current = publisher()->getCurrentUserProfile(kEngine);
  // The profile may be given as a path, so just the bare file name is shown: a value such as
  // "folder\pilot.ext" appears as "pilot".
  lblCurrentProfileName->SetCaption(current.empty() ? "(none)" : extractFileNameWithoutExt(current));
}

// ---- headset events ----

void TfrmWizardEmoBasicConfig::wireHeadsetEvents() {
  TVSI_EmoExpressivComponent* c = emoComponent_basicconf;
  c->vsi_OnHeadshakeNO = [this](TVSI_EmotivComponent*) { headshakeNO(); };
  c->vsi_OnHeadshakeYES = [this](TVSI_EmotivComponent*) { headshakeYES(); };
  c->vsi_OnTripleBlink = [this](TVSI_EmotivComponent*, const IPtr<IEmoStateLine>&) {
    tripleBlink();
  };
  // Runs for each EmoState line of the headset, so it must stay quick. The line's allow flag is
  // left as it came.
  c->vsi_OnEmoStateLineProc = [this](TVSI_EmotivComponent*, const IPtr<IEmoStateLine>& line,
                                     bool&) {
    TEmoStateFields fields;
    line->getEmoStateFields(fields);
    showBlueGirlImage(avatarForFace(fields));
  };
  c->vsi_OnEmoProfileChangedEvent = [this](TVSI_EmotivComponent*,
                                           const IPtr<IEmoProfileChangedLine>&,
                                           const std::string&, const std::string&) {
    refreshProfileLabel();
  };
  // A NO headshake is handled twice while both components are active: the other component lights
  // the LED and plays the sound, and this one stops the robot, whether or not command mode is on.
  emoComponent_driverobot_->vsi_OnHeadshakeNO = [this](TVSI_EmotivComponent*) {
    if (connected()) host_->call_stop();
  };
  TFrameEmoCognitivWithThreshold_events* gas =
      frameEmoCogActWithThresh_gaspedal_1_->FrameEmoCognitivWithThreshold_events1;
  gas->onCogActThreshExceeded = [this](TframeEmoCogActWithThreshNoRetrigger*, int32_t, int32_t) {
    gasPedalExceeded();
  };
  gas->onCogActDropBelowThresh = [this](TframeEmoCogActWithThreshNoRetrigger*, int32_t, int32_t) {
    gasPedalDropped();
  };
  TFrameEmoGyroLeftRightTurn_events* live = frameEmoGyroLeftRightTurn_live_->events;
  // The frame's own handling of each event runs first (it is bound already); ours follows.
  const TOnGyroNudgeTurn_begin ownBegin = live->OnGyroNudgeTurn_begin;
  const TOnGyroNudgeTurn_end ownEnd = live->OnGyroNudgeTurn_end;
  const TOnGyroTurnDirChanged ownDir = live->OnGyroTurnDirChanged;
  live->OnGyroNudgeTurn_begin = [this, ownBegin](TObject* s, int32_t dir, int32_t speed) {
    if (ownBegin) ownBegin(s, dir, speed);
    nudgeTurnBegin(dir);
  };
  live->OnGyroNudgeTurn_end = [this, ownEnd](TObject* s, int32_t dir) {
    if (ownEnd) ownEnd(s, dir);
    nudgeTurnEnd();
  };
  live->OnGyroTurnDirChanged = [this, ownDir](TObject* s, int32_t dir) {
    if (ownDir) ownDir(s, dir);
    turnDirChanged(dir);
  };
}

// Switching the timer off and on starts its interval afresh, so a second event while the LED is
// lit keeps it lit for a full period from that event.
void TfrmWizardEmoBasicConfig::lightFor(TRoundLED* led, TTimer* timer) {
  led->setLit(true);
  timer->SetEnabled(false);
  timer->SetEnabled(true);
}

void TfrmWizardEmoBasicConfig::headshakeNO() {
  lightFor(ledHeadshakeNO, timLedHeadshakeNO_);
  frameEmoCogActWithThresh_gaspedal_1_->resetSimulatedCogActValue();
  playSoundFX("headshake_no_1", false);
}

void TfrmWizardEmoBasicConfig::headshakeYES() {
  lightFor(ledHeadshakeYES, timLedHeadshakeYES_);
  playSoundFX("headshake_yes_1", false);
}

// A triple blink means different things by page. On the mode-change and calibration pages it is
// practice: it toggles the mode of the frame on the button bar and leaves the robot alone. From
// the connect page onwards it switches the global mode. Elsewhere it just lights the LED and plays
// the disconnected sound.
void TfrmWizardEmoBasicConfig::tripleBlink() {
  lightFor(ledTripleBlink, timLedTripleBlink_);
  if (isActivePage(wizpageBlinkChangeModes_) || isActivePage(wizpageCalibrate_)) {
    if (frameRovioCommandMode1->commandMode() == ROVIO_COMMAND_MODE_COMMAND) {
      frameRovioCommandMode1->setCommandMode(ROVIO_COMMAND_MODE_WEBCAM);
      playSoundFX("blinking_off_1", false);
    } else {
      frameRovioCommandMode1->setCommandMode(ROVIO_COMMAND_MODE_COMMAND);
      playSoundFX("blinking_on_1", false);
    }
    return;
  }
  if (isOnOrAfter(wizpageConnectToRovio_)) {
    // The switch is made before the mode is read, so the sound announces the new mode and not the
    // one that was left.
    adjustRovioCommandMode();
    const uint8_t mode = TframeRovioCommandMode::getGlobalCommandMode();
    switch (mode) {
      case ROVIO_COMMAND_MODE_DISCONNECTED:
        playSoundFX("blinking_disconnected_1", false);
        break;
      case ROVIO_COMMAND_MODE_WEBCAM:
        playSoundFX("blinking_off_1", false);
        break;
      case ROVIO_COMMAND_MODE_COMMAND:
        playSoundFX("blinking_on_1", false);
        break;
      default:
        throw Exception(std::string(kWhere) +
                        "emoComponent_basicconfvsi_OnTripleBlink) Invalid command mode");
    }
    // Outside command mode the pedal must not count as pressed, or it would hold back nudge turns
    // once command mode returns.
    if (mode != ROVIO_COMMAND_MODE_COMMAND) gasPedalEngaged_ = false;
    return;
  }
  playSoundFX("blinking_disconnected_1", false);
}

// Each call while connected flips the mode, so it must run once per blink or connection change.
// Command mode becomes webcam mode; webcam and disconnected both become command mode. A fresh
// connection therefore starts in command mode, and the next triple blink takes it to webcam mode.
// Without a connection the mode is set to disconnected, whatever it was before.
void TfrmWizardEmoBasicConfig::adjustRovioCommandMode() {
  if (!connected()) {
    TframeRovioCommandMode::setGlobalCommandMode(ROVIO_COMMAND_MODE_DISCONNECTED);
    return;
  }
  const uint8_t mode = TframeRovioCommandMode::getGlobalCommandMode();
  if (mode > ROVIO_COMMAND_MODE_COMMAND)
    throw Exception(std::string(kWhere) + "adjustRovioCommandMode) Invalid Rovio command mode.");
  const uint8_t next =
      mode == ROVIO_COMMAND_MODE_COMMAND ? ROVIO_COMMAND_MODE_WEBCAM : ROVIO_COMMAND_MODE_COMMAND;
  TframeRovioCommandMode::setGlobalCommandMode(next);
  // The new mode is stored before the robot is stopped, so a handler that asks
  // isHeadsetDrivingAllowed during the stop already gets false.
  if (next != ROVIO_COMMAND_MODE_COMMAND) stopRobot();
}

void TfrmWizardEmoBasicConfig::stopRobot() {
  // The connection test comes before each use of the host for driving, so connected() has to be
  // false when there is no host.
  if (connected()) host_->call_stop();
}

bool TfrmWizardEmoBasicConfig::isHeadsetDrivingAllowed() const {
  return connected() &&
         TframeRovioCommandMode::getGlobalCommandMode() == ROVIO_COMMAND_MODE_COMMAND;
}

// Shows the rhythm to blink in. The LEDs light in turn at 0, 250 and 500 ms; the tick at 750 ms
// changes no light but sets the 1000 ms pause, and the round starts again at 1750 ms. The third
// LED stays lit during the pause. The timer's original interval counts just for the very first
// tick.
void TfrmWizardEmoBasicConfig::blinkTimingTick() {
  if (blinkLedIndex_ < 3) {
    timTripleBlinkLEDs->SetInterval(kBlinkStepMS);
    for (TRoundLED* led : {ledBlink1, ledBlink2, ledBlink3})
      led->setLit(led->Tag == blinkLedIndex_);
    ++blinkLedIndex_;
  } else {
    timTripleBlinkLEDs->SetInterval(kBlinkPauseMS);
    blinkLedIndex_ = 0;
  }
}

// The order is the priority when several values are above zero, and their size plays no part: a
// laugh of 0.1 with a smile of 0.9 gives the laughing picture. With nothing above zero the face is
// neutral.
int32_t TfrmWizardEmoBasicConfig::avatarForFace(const TEmoStateFields& f) {
  if (f.laugh > 0) return EMO_AVATAR_LAUGH;
  if (f.smile > 0) return EMO_AVATAR_SMILE;
  if (f.furrow > 0) return EMO_AVATAR_FURROW_BROW;
  if (f.eyebrow > 0) return EMO_AVATAR_RAISE_BROW;
  if (f.clench > 0) return EMO_AVATAR_CLENCH;
  return EMO_AVATAR_NEUTRAL;
}

void TfrmWizardEmoBasicConfig::showBlueGirlImage(int32_t image) {
  // Checked before anything is stored, so a bad number leaves the previous image in place. The
  // test relies on neutral being the lowest and the furrowed brow the highest of the image
  // constants.
  if (image < EMO_AVATAR_NEUTRAL || image > EMO_AVATAR_FURROW_BROW)
    throw Exception("(TfrmWizardBasicConfig.showBlueGirlImage) Invalid expressiv image type.");
  avatarImage_ = image;
  imgAnimated->Tag = image;
}

// ---- the gas pedal and the live head turns ----

void TfrmWizardEmoBasicConfig::gasPedalExceeded() {
  ++exceededCount_;
  if (isActivePage(wizpageDrivingPractice_) && connected()) {
    // The pedal is marked as pressed even when the mode forbids driving. The direction is read
    // once, at this moment; a later head turn doesn't steer the robot but stops it, through
    // turnDirChanged.
    gasPedalEngaged_ = true;
    if (isHeadsetDrivingAllowed()) {
      switch (frameEmoGyroLeftRightTurn_live_->getTurnDirection()) {
        case tdirForward:
          host_->call_move_forward();
          break;
        case tdirLeft:
          host_->call_rotate_left();
          break;
        case tdirRight:
          host_->call_rotate_right();
          break;
        case tdirCameraUp:
          host_->call_camera_up();
          break;
        case tdirCameraDown:
          host_->call_camera_down();
          break;
        default:
          break;
      }
    }
  } else {
    // Away from the driving page, or without a connection, the pedal is just practice: it is
    // heard, and gasPedalDropped or a page change ends the sound.
    playSoundFX("gas_pedal_training_1", true);
  }
  showTriggerCounts();
}

void TfrmWizardEmoBasicConfig::gasPedalDropped() {
  ++droppedCount_;
  gasPedalEngaged_ = false;
  // The robot is stopped here on the driving page alone, the one page where the pedal can have set
  // it moving.
  if (isActivePage(wizpageDrivingPractice_)) stopRobot();
  stopSoundFX();
  showTriggerCounts();
}

void TfrmWizardEmoBasicConfig::showTriggerCounts() {
  setStatusText(Format("Trigger On/Off counts: %d, %d", {exceededCount_, droppedCount_}));
}

void TfrmWizardEmoBasicConfig::nudgeTurnBegin(int32_t direction) {
  // While the pedal is pressed, the direction belongs to the drive command, so nudges are ignored.
  // These guards come first, so an invalid direction raises just when driving is permitted.
  if (!isHeadsetDrivingAllowed() || gasPedalEngaged_) return;
  const int32_t speed =
      frameEmoGyroLeftRightTurn_live_->isSpeedBoostOn() ? kNudgeSpeedBoosted : kNudgeSpeed;
  if (direction == tdirLeft)
    host_->call_nudge_turn_left(speed);
  else if (direction == tdirRight)
    host_->call_nudge_turn_right(speed);
  else
    throw Exception(std::string(kWhere) +
                    "frameEmoGyroLeftRightTurn_live_FrameEmoGyroLeftRightTurn_events1GyroNudgeTurn_"
                    "begin) Invalid turn direction.");
}

void TfrmWizardEmoBasicConfig::nudgeTurnEnd() {
  // Asks for a connection but not for command mode, so a nudge that began in command mode is still
  // cleared if the mode changed in the meantime. With the pedal pressed nothing is sent, as that
  // would disturb the drive command.
  if (connected() && !gasPedalEngaged_) host_->call_clear();
}

void TfrmWizardEmoBasicConfig::turnDirChanged(int32_t direction) {
  if (!isHeadsetDrivingAllowed()) return;
  // Turning the head with the pedal down stops the robot instead of steering it. The pedal stays
  // marked as pressed, so the robot stands until the threshold is reported as exceeded again,
  // which then picks the new direction.
  if (gasPedalEngaged_) {
    stopRobot();
    return;
  }
  if (direction == tdirCameraUp)
    host_->call_camera_middle();
  else if (direction == tdirCameraDown)
    host_->call_camera_down();
}

void TfrmWizardEmoBasicConfig::trackBarChanged(TObject* Sender) {
  auto* slider = dynamic_cast<TJvTrackBarExtended*>(Sender);
  if (!slider)
    throw Exception(
        "(TfrmWizardBasicConfig.trkbarSensitivityChange) Sender is not a TJvTrackBarExtended "
        "object.");
  // A position set while the form is still being built or after it was left is not a choice of the
  // user and must not reach the engine.
  if (!startUpDone_) return;
  publisher()->setExpressivThreshold(stringEnumToExpressivAlgo(Trim(slider->Hint())),
                                     slider->Position(), kEngine, false);
  // The threshold takes effect at once, but the profile is saved just once, when the set is left,
  // so dragging a slider doesn't cause a save for each step.
  expressivThresholdsChanged_ = true;
}

// ---- buttons ----

void TfrmWizardEmoBasicConfig::calibrateGyro() {
  warningBox("Calibrate EPOC Gyro",
             "After pressing OK, please keep your head level, straight forward, and motionless "
             "for 1 second\r\nas the EPOC Gyro is calibrated.");
  // Sent after the message box has returned, so the user has been told to hold still. The timer is
  // then restarted, and when its second is over the live cursor is centred and the status line
  // reports the result; a second calibration within that time starts the wait again.
  publisher()->calibrateGyro(kEngine);
  timCalibrateGyro_->SetEnabled(false);
  timCalibrateGyro_->SetEnabled(true);
}

void TfrmWizardEmoBasicConfig::wireButtons() {
  cmdNewUser->OnClick = [this](TObject* s) {
    // The label is refreshed straight after creating a user. Loading one has no such call, and its
    // label follows from the profile-changed event.
    frameEmoLoadUser1->cmdNewUserProfileClick(s);
    refreshProfileLabel();
  };
  cmdLoadUser->OnClick = [this](TObject* s) { frameEmoLoadUser1->cmdLoadUserProfileClick(s); };
  cmdCalibrateGyro->OnClick = [this](TObject*) { calibrateGyro(); };
  cmdConnectToRovio->OnClick = [this](TObject*) {
    if (host_) host_->showMiniNavigatorModal();
  };
  cmdDebugReportTool->OnClick = [this](TObject*) {
    if (host_) host_->runDebugReport();
  };
  cmdTechSupport->OnClick = [this](TObject*) {
    if (host_) host_->showTechSupport();
  };
  cmdRaiseMainFrmExcept->OnClick = [this](TObject*) {
    if (host_) host_->raiseTestException();
  };
  cmdForceGasPedal->OnClick = [this](TObject*) {
    // The real actions are switched off before the full value of 1.0 is put into the meter. They
    // stay off until a page change sends the set for that page again.
    publisher()->activateCognitivActions({}, kEngine);
    frameEmoCogActWithThresh_gaspedal_1_->setCogActValue(1.0);
  };
  cmdSetBlinkTiming->OnClick = [this](TObject*) {
    // StrToInt raises on text that isn't a whole number, and it does so before the timer in
    // question is changed. Spaces around the number are accepted.
    timBlink_close_->SetInterval(UINT(StrToInt(Trim(txtBlinkOpenMS->GetText()))));
    timBlink_open_->SetInterval(UINT(StrToInt(Trim(txtBlinkClosedMS->GetText()))));
  };
  cmdNextExpressivImage->OnClick = [this](TObject*) {
    switch (avatarImage_) {
      case EMO_AVATAR_NEUTRAL:
      case EMO_AVATAR_SMILE:
        showBlueGirlImage(avatarImage_ + 1);
        break;
      case EMO_AVATAR_LAUGH:
        showBlueGirlImage(EMO_AVATAR_NEUTRAL);
        break;
      case EMO_AVATAR_RAISE_BROW:
      case EMO_AVATAR_FURROW_BROW:
        break;
      default:
        throw Exception(
            "(TfrmWizardBasicConfig.cmdNextExpressivImageClick) Invalid expressiv image type.");
    }
  };
  cmdTrainingVideo->OnClick = [](TObject*) {
    const std::string address =
        quickLoadIniVar(EMO_WIZARD_TRAINING_VIDEO_SECTION, EMO_WIZARD_TRAINING_VIDEO_KEY, "");
    // The address is read from the settings at each click, so a change there works without
    // reopening the wizard. When it is missing or blank the button does nothing.
    if (!Trim(address).empty()) shellOpenDocument(Trim(address));
  };
}
