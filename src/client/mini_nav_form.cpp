/*
 * Builds the driving window and joins its helpers: the command path, session, server list,
 * headset, audio settings and recording work on tabs made here and reach back through the face
 * methods the form implements. The constructor makes the controls first, then commands_, then the
 * helpers that send through it, and binds the handlers last. Button and switch events become
 * command names with parameters for commands_. Connect hands a server name to session_, either
 * straight from the list or, when the list is empty, through a wizard and the next refill of the
 * list. startUpForm begins a run, an ordinary close only hides the window, and shutDownOnce ends
 * the run.
 */
#include "client/mini_nav_form.h"

#include "client/dataset_manager_remlink.h"
#include "client/mini_nav_layout.h"
#include "foundation/records/identity_records.h"
#include "foundation/system/controls_windows.h"
#include "foundation/text/vocabulary.h"
#include "headset/frm_emotiv_user_profiles.h"
#include "plat/debug_output.h"
#include "plat/thread.h"
#include "robot/ccj_package_builder.h"
#include "robot/rovio_command_mode_frame.h"
#include "robot/rovio_video_preview_frame.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_vocabulary.h"
#include "transport/received_frame.h"
#include "vcl/dialogs.h"

namespace {

// Starts with a space because notBuiltYet appends it directly to the name of the feature.
constexpr const char* kNotBuiltYet = " is not built yet.";

}  // namespace

// One row drives both the making of a button (makeDriveControls) and its wiring
// (bindControlCommand). The fields are the component name, hint, command, the speed bar to read
// and the release command. A row with a release command works on press and release, a row without
// one works on click and so needs a command. The table is static and its texts are literals, so
// handlers may keep the pointers for the life of the program.
const std::vector<TMiniNavControlCommand>& miniNavControlCommands() {
  static const std::vector<TMiniNavControlCommand> table = {
      {"cmdUpButton", "Move Forward", "move_forward", TMiniNavSpeed::Driving, "clear"},
      {"cmdButtonDown", "Move Backward", "move_backward", TMiniNavSpeed::Driving, "clear"},
      {"cmdButtonLeft", "Move Left", "straight_left", TMiniNavSpeed::Driving, "clear"},
      {"cmdButtonRight", "Move Right", "straight_right", TMiniNavSpeed::Driving, "clear"},
      {"cmdArrowLeft", "Rotate Left", "rotate_left_by_speed", TMiniNavSpeed::Turning, "clear"},
      {"cmdArrowRight", "Rotate Right", "rotate_right_by_speed", TMiniNavSpeed::Turning, "clear"},
      {"cmdStop", "STOP", nullptr, TMiniNavSpeed::None, "clear"},
      {"cmdButtonStop", "STOP", nullptr, TMiniNavSpeed::None, "stop"},
      {"cmdButtonCameraDown", "Camera To Down Position", "camera_down", TMiniNavSpeed::None,
       nullptr},
      {"cmdButtonCameraMiddle", "Camera To Middle Position", "camera_middle", TMiniNavSpeed::None,
       nullptr},
      {"cmdButtonCameraUp", "Camera To Up Position", "camera_up", TMiniNavSpeed::None, nullptr},
      {"zledRotate_45_Left", "Rotate 45 \xB0 Left", "rotate_left_45_degrees", TMiniNavSpeed::None,
       nullptr},
      {"zledRotate_90_Left", "Rotate 90 \xB0 Left", "rotate_left_90_degrees", TMiniNavSpeed::None,
       nullptr},
      {"zledRotate_135_Left", "Rotate 135 \xB0 Left", "rotate_left_135_degrees",
       TMiniNavSpeed::None, nullptr},
      {"zledRotate_45_Right", "Rotate 45 \xB0 Right", "rotate_right_45_degrees",
       TMiniNavSpeed::None, nullptr},
      {"zledRotate_90_Right", "Rotate 90 \xB0 Right", "rotate_right_90_degrees",
       TMiniNavSpeed::None, nullptr},
      {"zledRotate_135_Right", "Rotate 135 \xB0 Right", "rotate_right_135_degrees",
       TMiniNavSpeed::None, nullptr},
      {"zledRotate_180", "Turn Around", "rotate_right_180_degrees", TMiniNavSpeed::None, nullptr},
      {"cmdButtonSaveHome", "Save Home Location", "Update_Home_Location", TMiniNavSpeed::None,
       nullptr},
      {"cmdCheckBattery", "Check Battery", "get_report", TMiniNavSpeed::None, nullptr},
  };
  return table;
}

// The form passes itself to each helper as that helper's face, so a helper may call back into the
// form. A face method that uses a control or another helper works only once that member exists,
// which is why the order of creation below matters.
TfrmMiniNav::TfrmMiniNav(TComponent* AOwner)
    : TShellForm(AOwner), stream_(newSkypeMainStream(ports_)) {
  restorePositionAtStartUp_ = true;
  startUpOnActivate_ = true;
  SetName("frmMiniNav");
  SetCaption(MINI_NAV_CAPTION);
  SetWidth(MINI_NAV_DEFAULT_WIDTH);
  OutputDebugString("Main thread ID is :" + IntToStr(int64_t(GetCurrentThreadId())) + ".");
  newLocalExtendedResourceID(ownResourceID_);
  makeComponents();
  layOutMiniNav(*this);
  // The command path keeps the memos, the indicator and the status bar as plain pointers, so
  // makeComponents has to run before this. It also comes before the session, the headset, the
  // audio settings and the recording, which are all handed *commands_.
  commands_ = std::make_unique<TMiniNavCommandPath>(this, static_cast<TMiniNavCommandFace&>(*this),
                                                    ports_, memoRobotCommandsLog, memoErrors,
                                                    ShowErrorsComponent1, StatusBar1);
  session_ = std::make_unique<TMiniNavSession>(
      this, tabComponents, static_cast<TMiniNavSessionFace&>(*this), ports_, *commands_);
  serverList_ = std::make_unique<TMiniNavServerList>(
      this, tabComponents, static_cast<TMiniNavServerListFace&>(*this), ports_);
  headset_ = std::make_unique<TMiniNavHeadset>(
      this, tabEmotiv, static_cast<TMiniNavHeadsetFace&>(*this), ports_, *commands_);
  layOutMiniNavHeadsetTab(*this);
  audioSettings_ = std::make_unique<TMiniNavAudioSettings>(
      this, tabNavigate, static_cast<TMiniNavCommandFace&>(*this), *commands_);
  recording_ = std::make_unique<TMiniNavRecording>(
      this, tabNavigate, static_cast<TMiniNavRecordingFace&>(*this), *commands_);
  layOutMiniNavRecordingAndSound(*this);
  // The session does not know the headset; these two hooks carry its mode changes and the
  // completed connection over to it. They read headset_ when they are called, so they must not
  // fire after it is gone.
  session_->commandModeAdjusted = [this](uint8_t previous, uint8_t mode) {
    headset_->commandModeAdjusted(previous, mode);
  };
  session_->connectionCompleted = [this] { headset_->setCognitivSensitivities(); };
  // Needs all the helpers: the handlers bound here include one on the session's SkypeComponent1.
  bindHandlers();
  bindServerList();
  SetMessageHandler(WM_MININAV_SHOW_PAGES, &TfrmMiniNav::WMShowPages);
  SetMessageHandler(WM_EVERNOTE_NOTE_DETAILS_DONE, &TfrmMiniNav::WMNoteDetailsClosed);
}

// Gives the server list its source of names and lets it report into serverInfo_, so that it needs
// to know neither the data module nor the form's record of the servers.
void TfrmMiniNav::bindServerList() {
  // The datasets open with the logic form's start-up; before that there are no names to read.
  serverList_->readServerNames = [] {
    return frmD_remlink && frmD_remlink->isInitialized() ? frmD_remlink->getRemoteServerNames()
                                                         : std::vector<std::string>{};
  };
  serverList_->serverInfo.clear = [this] { serverInfo_.clearServers(); };
  serverList_->serverInfo.add = [this](const std::string& name) { serverInfo_.add(name); };
  serverList_->serverInfo.setOnlineStatus = [this](const std::string& name,
                                                   const std::string& status) {
    // A word the link does not know is kept as unknown (0).
    uint8_t code = 0;
    try {
      code = uint8_t(stringToSkypeUserOnlineStatus(status));
    } catch (const Exception&) {
    }
    serverInfo_.setOnlineStatus(name, code);
  };
}

// Copies into the existing ports_ object instead of replacing it. The command path holds a
// reference to that object and so sees the new ports without being made again. startUpForm tests
// the ports once, for the call status monitor and the Skype subscription, so ports set after it do
// not bring those about.
void TfrmMiniNav::setPorts(const TMiniNavPorts& ports) { ports_ = ports; }

TfrmMiniNav::~TfrmMiniNav() {
  // The owned components went first (the start-up wait with its component), so nothing holds
  // the local manager any more.
  if (frameRRMForLocalMode) frameRRMForLocalMode->Free();
}

// Makes the controls, most of them under the names of their members, and leaves their placing to
// the layout functions. Names matter beyond display: button() finds the table's buttons by them.
void TfrmMiniNav::makeComponents() {
  pagMain = addControl<TPageControl>(this, "pagMain");
  pagMain->SetAlign(alClient);
  // The pages stay hidden until WMShowPages or startVideoPreview shows them.
  pagMain->SetVisible(false);
  const auto tab = [this](TPageControl* pages, const std::string& name,
                          const std::string& caption) {
    // The form owns the sheet while pages is its parent. Tabs appear in the order of the calls
    // below.
    TTabSheet* sheet = newNamedChild<TTabSheet>(this, pages, name);
    sheet->SetPageControl(pages);
    sheet->SetCaption(caption);
    return sheet;
  };
  tabConnect = tab(pagMain, "tabConnect", "CONNECT!");
  tabNavigate = tab(pagMain, "tabNavigate", "Navigate");
  tabEmotiv = tab(pagMain, "tabEmotiv", "Emotiv EPOC");
  tabErrors = tab(pagMain, "tabErrors", "Errors");
  tabComponents = tab(pagMain, "tabComponents", "Components");
  tabRobotCommands = tab(pagMain, "tabRobotCommands", "Robot Commands");
  tabRRMForLocalMode = tab(pagMain, "tabRRMForLocalMode", "RRM for Local Mode");
  tabStateMachineStatuses = tab(pagMain, "tabStateMachineStatuses", "State Machine Statuses");
  pagInfo_ = addControl<TPageControl>(this, "pagInfo_");
  tabHelp = tab(pagInfo_, "tabHelp", "Help");
  tabSessionLog = tab(pagInfo_, "tabSessionLog", "Session Log");

  const auto memo = [this](TTabSheet* parent, const std::string& name) {
    TMemo* m = addControl<TMemo>(parent, name);
    m->SetAlign(alClient);
    return m;
  };
  memoRobotCommandsLog = memo(tabRobotCommands, "memoRobotCommandsLog");
  memoSessionLog = memo(tabSessionLog, "memoSessionLog");
  memoErrors = memo(tabErrors, "memoErrors");
  const auto button = [this](TWinControl* parent, const std::string& name,
                             const std::string& caption) {
    TButton* b = addControl<TButton>(parent, name);
    b->SetCaption(caption);
    return b;
  };
  cmdClearErrors = button(tabErrors, "cmdClearErrors", "Clear");
  cmdClearRobotCommands = button(tabRobotCommands, "cmdClearRobotCommands", "Clear");
  chkSuppressRobotCmds = addControl<TCheckBox>(tabComponents, "chkSuppressRobotCmds");
  chkSuppressRobotCmds->SetCaption("Suppress Robot Cmds");
  ShowErrorsComponent1 = addControl<TShowErrorsComponent>(this, "ShowErrorsComponent1");
  // Owned by the form object itself, not as a component: the machines, steps and the barrier
  // that hold it go first.
  frameRRMForLocalMode = new TframeRequestResultManager(nullptr, "frameRRMForLocalMode");

  StatusBar1->SetVisible(false);
  // The order fixes the panel numbers used elsewhere: 0 is written by setErrorsPerMinuteText and 2
  // by setCallStatusText. The command path requires all four panels, so the empty one has to stay.
  for (const char* text : {" Errors Per Minute:", " Average Response Time:", " Offline", ""})
    StatusBar1->Panels()->Add()->SetText(text);

  lstServerNames = addControl<TListBox>(tabConnect, "lstServerNames");
  // Connect, Add and Hang up share this panel, so setCallControlsEnabled can block all three at
  // once without touching the enabled state each button has of its own. The list of servers lies
  // outside the panel and stays usable meanwhile.
  pnlCallControls = addControl<TPanel>(tabConnect, "pnlCallControls");
  cmdConnect = button(pnlCallControls, "cmdConnect", "Connect!");
  cmdConnect->SetHint("Start a remote session");
  cmdAdd = button(pnlCallControls, "cmdAdd", "Add");
  cmdAdd->SetHint("Add a new remote server");
  cmdHangUp = button(pnlCallControls, "cmdHangUp", "Hang up");
  cmdHangUp->SetHint("Hangs up the call");
  // The same starting state that showConnectButton sets: Connect is offered and Hang up is neither
  // visible nor enabled.
  cmdHangUp->SetVisible(false);
  cmdHangUp->SetEnabled(false);

  makeDriveControls();

  // Works as a one-shot: it starts disabled, and its handler disables it again before refreshing
  // the server list.
  timInitialize = new TTimer(this);
  timInitialize->SetName("timInitialize");
  timInitialize->SetEnabled(false);
  GlobalInitializationComponent1 = new TGlobalInitializationComponent(this);
  GlobalInitializationComponent1->SetName("GlobalInitializationComponent1");
  GlobalInitializationComponent1->vsi_TimeOutSeconds = 5;
  RRMEvents1 = new TRRMEvents(this);
  RRMEvents1->SetName("RRMEvents1");

  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  TMenuItem* debug = new TMenuItem(this);
  debug->SetName("mnuDebug");
  debug->SetCaption("Debug");
  MainMenu1->Items()->Add(debug);
  mnuShowDebugTabs = new TMenuItem(this);
  mnuShowDebugTabs->SetName("mnuShowDebugTabs");
  mnuShowDebugTabs->SetCaption("Show Debug Tabs");
  debug->Add(mnuShowDebugTabs);
  mnuDisableCognitivTriggering = new TMenuItem(this);
  mnuDisableCognitivTriggering->SetName("mnuDisableCognitivTriggering");
  mnuDisableCognitivTriggering->SetCaption("Disable Cognitiv Triggering");
  debug->Add(mnuDisableCognitivTriggering);
}

void TfrmMiniNav::makeDriveControls() {
  // The i-th pointer here receives the button of the i-th table row, so both lists must have the
  // same order and length. With a row inserted in the table only, later members would point to the
  // wrong buttons and the last write would run past this array.
  TButton** buttons[] = {&cmdUpButton,
                         &cmdButtonDown,
                         &cmdButtonLeft,
                         &cmdButtonRight,
                         &cmdArrowLeft,
                         &cmdArrowRight,
                         &cmdStop,
                         &cmdButtonStop,
                         &cmdButtonCameraDown,
                         &cmdButtonCameraMiddle,
                         &cmdButtonCameraUp,
                         &zledRotate_45_Left,
                         &zledRotate_90_Left,
                         &zledRotate_135_Left,
                         &zledRotate_45_Right,
                         &zledRotate_90_Right,
                         &zledRotate_135_Right,
                         &zledRotate_180,
                         &cmdButtonSaveHome,
                         &cmdCheckBattery};
  const std::vector<TMiniNavControlCommand>& table = miniNavControlCommands();
  for (size_t i = 0; i < table.size(); ++i) {
    const TMiniNavControlCommand& row = table[i];
    // Two buttons live apart from the rest: cmdStop on the headset tab, and cmdCheckBattery on the
    // Components tab, which shows only with the debug tabs.
    TWinControl* parent = std::string(row.control) == "cmdStop"           ? tabEmotiv
                          : std::string(row.control) == "cmdCheckBattery" ? tabComponents
                                                                          : tabNavigate;
    TButton* b = addControl<TButton>(parent, row.control);
    b->SetHint(row.hint);
    *buttons[i] = b;
  }
  cmdButtonSaveHome->SetVisible(false);
  cmdButtonHome = addControl<TButton>(tabNavigate, "cmdButtonHome");
  cmdButtonHome->SetHint("Go Home And Dock");
  cmdButtonTakeAPicture = addControl<TButton>(tabNavigate, "cmdButtonTakeAPicture");
  cmdButtonTakeAPicture->SetHint("Take A Picture");
  const auto checkBox = [this](const std::string& name, const std::string& caption) {
    TCheckBox* box = addControl<TCheckBox>(tabNavigate, name);
    box->SetCaption(caption);
    return box;
  };
  switchHeadlight = checkBox("switchHeadlight", "Headlight");
  switchInfraredDetector = checkBox("switchInfraredDetector", "Infrared Detector (Obstacles)");
  // Both bars run from 1 to 10. The position is read at each press through speedOf, so moving a
  // bar affects the next press and not a movement already under way.
  const auto speedBar = [this](const std::string& name, int position) {
    TTrackBar* bar = addControl<TTrackBar>(tabNavigate, name);
    bar->SetMin(1);
    bar->SetMax(10);
    bar->SetPosition(position);
    return bar;
  };
  trkbarFastDrivingSpeed = speedBar("trkbarFastDrivingSpeed", 5);
  trkbarFastTurningSpeed = speedBar("trkbarFastTurningSpeed", 3);

  peakBattery = addControl<TPeakMeter>(tabNavigate, "peakBattery");
  // The ranges have to fit the raw battery and wifi values that showRovioStatus passes on
  // unscaled.
  peakBattery->SetRange(0, 255);
  peakWiFi = addControl<TPeakMeter>(tabNavigate, "peakWiFi");
  peakWiFi->SetRange(0, 15);
  // These three are displays made as check boxes. No click handler is bound to them here, so
  // showRovioStatus can change them without sending a command, unlike the two switches above.
  ledDocked = checkBox("ledDocked", "Docked");
  ledIR = checkBox("ledIR", "IR");
  ledObstacle = checkBox("ledObstacle", "Obstacle");
  pnlChargingStatus = addControl<TPanel>(tabNavigate, "pnlChargingStatus");
  lblLastUpdate = addControl<TLabel>(tabNavigate, "lblLastUpdate");

  // On the tab that the connection opens, where the user watches while driving hands-free.
  frameRovioVideoPreview1 = addControl<TframeRovioVideoPreview>(tabEmotiv, "frameRovioVideoPreview1");
  frameRovioCommandMode1 = addControl<TframeRovioCommandMode>(tabEmotiv, "frameRovioCommandMode1");
}

// Gives null both for an unknown name and for a component that is not a button. FindComponent
// searches only the components the form owns.
TButton* TfrmMiniNav::button(const std::string& name) const {
  return dynamic_cast<TButton*>(FindComponent(name));
}

// Turning reads the turning bar and every other value the driving bar, so a caller has to sort out
// None before calling. What is sent is the result of invertTrackbarPosition, not the position
// shown on the bar.
int TfrmMiniNav::speedOf(TMiniNavSpeed speed) const {
  return invertTrackbarPosition(speed == TMiniNavSpeed::Turning ? trkbarFastTurningSpeed
                                                                : trkbarFastDrivingSpeed);
}

// Wires one table row in one of two ways. For example, cmdUpButton sends move_forward with the
// driving speed on press and clear on release, while cmdButtonCameraUp sends camera_up once on
// click. A row whose button is not found is passed over.
void TfrmMiniNav::bindControlCommand(const TMiniNavControlCommand& row) {
  TButton* b = button(row.control);
  if (!b) return;
  if (row.releaseCommand) {
    // A drive or STOP button: the press sends (with its speed) and holds; the release clears.
    if (row.command) {
      // Copied into locals so that the handlers capture plain values and do not depend on the row
      // reference after this call.
      const char* command = row.command;
      const TMiniNavSpeed speed = row.speed;
      // Rows without a command, the two STOP buttons, never get this handler: pressing them sends
      // nothing and does not mark a button as held. Their command goes out on release.
      b->OnMouseDown = [this, command, speed](TObject*, TMouseButton, TShiftState, int, int) {
        driveButtonHeld_ = true;
        if (speed == TMiniNavSpeed::None)
          commands_->sendCommand(command, std::vector<std::string>{});
        else
          commands_->sendCommand(command,
                                 std::vector<std::string>{buildSpeedDynamicParm(speedOf(speed))});
      };
    }
    // For the drive buttons this is clear, the one command the busy rule lets through. A short
    // press is often released before the movement command has been answered, and any other command
    // would be dropped then, leaving the release without effect.
    const char* release = row.releaseCommand;
    b->OnMouseUp = [this, release](TObject* Sender, TMouseButton, TShiftState, int, int) {
      driveReleased(Sender, release);
    };
    return;
  }
  // A click control: the camera buttons among them, which hold nothing.
  const char* command = row.command;
  b->OnClick = [this, command](TObject*) {
    commands_->sendCommand(command, std::vector<std::string>{});
  };
}

// Common end of a press for drive and STOP buttons. A sender that is not a button raises before
// the held flag or the robot is touched.
void TfrmMiniNav::driveReleased(TObject* Sender, const char* releaseCommand) {
  if (!dynamic_cast<TButton*>(Sender))
    throw Exception("(TfrmMiniNav.cmdButtonStopMouseUp) The sender is not a button.");
  // Cleared before sending, so the button does not count as held if sendCommand raises.
  driveButtonHeld_ = false;
  commands_->sendCommand(releaseCommand, std::vector<std::string>{});
}

void TfrmMiniNav::bindHandlers() {
  for (const TMiniNavControlCommand& row : miniNavControlCommands()) bindControlCommand(row);
  // The box has already changed when OnClick runs, so its new state picks the command: a click
  // that checks it sends headlight_on, the next one headlight_off.
  switchHeadlight->OnClick = [this](TObject*) {
    commands_->sendCommand(switchHeadlight->Checked() ? "headlight_on" : "headlight_off",
                           std::vector<std::string>{});
  };
  switchInfraredDetector->OnClick = [this](TObject*) {
    commands_->sendCommand(switchInfraredDetector->Checked() ? "infrared_on" : "infrared_off",
                           std::vector<std::string>{});
  };
  cmdButtonHome->OnClick = [this](TObject*) { notBuiltYet("Go Home And Dock"); };
  cmdButtonTakeAPicture->OnClick = [this](TObject*) {
    MessageBox(Handle(), "Picture taking has not been implemented yet.", "",
               MB_OK | MB_ICONWARNING);
  };
  cmdClearErrors->OnClick = [this](TObject*) { memoErrors->Lines()->Clear(); };
  cmdClearRobotCommands->OnClick = [this](TObject*) { memoRobotCommandsLog->Lines()->Clear(); };
  // Viewing the errors from the indicator leads to the Errors tab, where showError of the command
  // path has put the entries.
  ShowErrorsComponent1->OnViewErrors = [this](TShowErrorsComponent*, bool&) {
    pagMain->SetActivePage(tabErrors);
  };
  mnuShowDebugTabs->OnClick = [this](TObject*) {
    mnuShowDebugTabs->SetChecked(!mnuShowDebugTabs->Checked());
    showDebugTabs(mnuShowDebugTabs->Checked());
  };
  mnuDisableCognitivTriggering->OnClick = [this](TObject*) {
    mnuDisableCognitivTriggering->SetChecked(!mnuDisableCognitivTriggering->Checked());
  };
  pagMain->OnChange = [this](TObject*) { pageChanged(); };
  cmdConnect->OnClick = [this](TObject*) { cmdConnectClick(); };
  cmdAdd->OnClick = [this](TObject*) { cmdAddClick(); };
  cmdHangUp->OnClick = [this](TObject*) { cmdHangUpClick(); };
  timInitialize->OnTimer = [this](TObject*) {
    timInitialize->SetEnabled(false);
    serverList_->refreshServerList();
  };

  RRMEvents1->OnClientIsReady = [](const TApplicationIdentityRec&,
                                   const IPtr<INewPipeMessageFromDataLink>&) { return true; };
  RRMEvents1->OnRequestReceived = [](const IPtr<INewPipeMessageFromDataLink>&) { return false; };
  // Only progress messages are taken; a null message or another ID is ignored. The body arrives
  // enciphered and is decoded with the cipher of the command path, so both have to use the same
  // one.
  RRMEvents1->OnClientMessageReceived = [this](const IPtr<INewPipeMessageFromDataLink>& message) {
    if (!message || message->getHeaderFields()->getPipeMessageID() != "PROGRESS_MESSAGE") return;
    commands_->addServerProgressLine(commands_->cipher()->DecodeString(message->getBody()));
  };

  // The list is refreshed here only if the Skype link already has its API window; otherwise the
  // attach handler below does it later. The flag is set before the headset starts because DoShow
  // uses it to tell a later show from one that comes before initialization is complete, when this
  // handler is still to start the headset.
  GlobalInitializationComponent1->vsi_OnGlobalInitComplete = [this](TObject*) {
    const IPtr<ISkypeCommManager> manager = ports_.skypeCommManager();
    if (manager && manager->hasSkypeAPIWindow()) serverList_->refreshServerList();
    globalInitComplete_ = true;
    headset_->activateHeadset();
  };
  session_->SkypeComponent1->vsi_OnSkypeAPIAttachSuccess = [this](TSkypeComponent*) {
    serverList_->refreshServerList();
  };
}

// --- life cycle ---

void TfrmMiniNav::startUpForm() {
  // Gives the window a taskbar button of its own.
  SetExStyle(ExStyle() | WS_EX_APPWINDOW);
  showDebugTabs(false);
  memoErrors->Lines()->Clear();
  memoRobotCommandsLog->Lines()->Clear();
  memoSessionLog->Lines()->Clear();
  // Arms shutDownOnce again, so a form started anew after a shut-down is also shut down properly.
  shutDown_ = false;
  TExtendedResourceID monitorID;
  newLocalExtendedResourceID(monitorID);
  // The monitor runs through the Skype request result manager, so without one it is not started
  // and start-up goes on.
  if (ports_.skypeRequestResultManager()) session_->startCallStatusMonitor(monitorID);
  if (vsi_HandOffRRMEvents) vsi_HandOffRRMEvents(RRMEvents1);
  commands_->openResponseTimesLog();
  // A flag left from an earlier run would make every command except clear be dropped.
  commands_->clearCommandBusy();
  audioSettings_->loadSettings();
  pagMain->SetActivePage(tabConnect);
  if (ports_.skypeCommManager()) session_->SkypeComponent1->subscribeToSkypeCommManager();
  // Completion arrives through vsi_OnGlobalInitComplete, which starts the headset. The manager
  // passed here must outlive the wait, which is why the form frees it only in its destructor.
  GlobalInitializationComponent1->waitForGlobalInitialization(frameRRMForLocalMode);
  tabNavigate->SetTabVisible(false);
}

// While the program runs, closing ends the call and the headset but keeps the form: caNone stops
// the default close action and Hide takes the window away, so DoShow can bring it back. Only when
// the program is shutting down does the close go through to the base class and shutDownOnce.
void TfrmMiniNav::DoClose(TCloseAction& Action) {
  if (!programShuttingDown_) {
    headset_->deactivateHeadset();
    cmdHangUpClick();
    Action = caNone;
    Hide();
    return;
  }
  TShellForm::DoClose(Action);
  shutDownOnce();
}

void TfrmMiniNav::DoDestroy() {
  shutDownOnce();
  TShellForm::DoDestroy();
}

void TfrmMiniNav::closeForm(bool) { shutDownOnce(); }

void TfrmMiniNav::DoShow() {
  TShellForm::DoShow();
  // A later show of the form (closing only hid it): the headset comes back on.
  if (globalInitComplete_ && !shutDown_ && !headset_->isHeadsetActive())
    headset_->activateHeadset();
}

// DoClose, DoDestroy and closeForm can all arrive here in one shut-down; the first does the work.
// The flag is set before the work, so a call that comes back in during it returns at once. The
// session and the headset stop before the log closes because both were handed the command path
// that writes it.
void TfrmMiniNav::shutDownOnce() {
  if (shutDown_) return;
  shutDown_ = true;
  session_->stop();
  headset_->deactivateHeadset();
  commands_->closeResponseTimesLog();
}

// --- tabs ---

void TfrmMiniNav::showDrivingTabs() {
  tabNavigate->SetTabVisible(true);
  tabEmotiv->SetTabVisible(true);
  pagMain->SetActivePage(tabEmotiv);
  // Posted, not called, so the pages become visible only after the current handler has returned to
  // the message loop.
  PostMessage(Handle(), WM_MININAV_SHOW_PAGES, 0, 0);
}

void TfrmMiniNav::showConnectTab() { pagMain->SetActivePage(tabConnect); }

void TfrmMiniNav::showDebugTabs(bool visible) {
  for (TTabSheet* sheet :
       {tabComponents, tabRobotCommands, tabRRMForLocalMode, tabStateMachineStatuses})
    sheet->SetTabVisible(visible);
  chkSuppressRobotCmds->SetVisible(visible);
}

// The new page is already active when this runs, so a refused change has to be undone by going
// back to the Connect tab. Navigate and Emotiv EPOC need an established session; the other tabs
// are open at any time.
void TfrmMiniNav::pageChanged() {
  TTabSheet* page = pagMain->ActivePage();
  if ((page == tabNavigate || page == tabEmotiv) && !isRovioConnected()) {
    MessageBox(Handle(), MINI_NAV_NOT_CONNECTED_TEXT, MINI_NAV_NOT_CONNECTED_CAPTION,
               MB_OK | MB_ICONWARNING);
    pagMain->SetActivePage(tabConnect);
    return;
  }
  PostMessage(Handle(), WM_MININAV_SHOW_PAGES, 0, 0);
}

void TfrmMiniNav::WMShowPages(TMessage&) {
  pagMain->SetVisible(true);
  Repaint();
}

void TfrmMiniNav::WMNoteDetailsClosed(TMessage& message) {
  // Only a WParam of 1 is passed on as true; every other value counts as false.
  recording_->noteDetailsClosed(message.WParam == 1);
}

void TfrmMiniNav::notBuiltYet(const std::string& what) {
  // For example, "Go Home And Dock" gives the line "Go Home And Dock is not built yet." in the
  // Session Log, which keeps its last 20 lines.
  addToMemoLog(memoSessionLog, what + kNotBuiltYet, MINI_NAV_MEMO_LINES);
}

// --- the call controls ---

int TfrmMiniNav::runSelectRemoteServerWizard(bool callTheNewServer) {
  // Starts as cancelled, so a missing wizard has the same outcome as a user who backs out: no
  // server is called, but the list is still refreshed.
  int result = mrCancel;
  if (vsi_RunSelectRemoteServerWizard)
    result = vsi_RunSelectRemoteServerWizard();
  else
    notBuiltYet("The select-remote-server wizard");
  // A name left over from an earlier run must not be called by this refresh. The new name is
  // stored before refreshServerList because fillServerList uses it up when the refill comes.
  serverToCallAfterRefresh_.clear();
  if (callTheNewServer && result != mrCancel && vsi_SelectedRemoteServerName)
    serverToCallAfterRefresh_ = Trim(vsi_SelectedRemoteServerName());
  serverList_->refreshServerList();
  return result;
}

// The log, note meter, status light and statistics are reset before the checks, so they start
// afresh even if the click ends in the wizard or in the warning. The headset tab is hidden until
// showDrivingTabs opens it again.
void TfrmMiniNav::cmdConnectClick() {
  memoSessionLog->Lines()->Clear();
  recording_->resetNoteSizeMeter();
  tabEmotiv->SetTabVisible(false);
  pagInfo_->SetActivePage(tabSessionLog);
  session_->frameCallSkypeUser1->resetStatusLED();
  commands_->resetSessionStatistics();
  if (lstServerNames->Items()->Count() == 0) {
    // The list is refilled only when the status batch of the new server has finished: the call
    // waits for it (fillServerList).
    runSelectRemoteServerWizard(true);
    return;
  }
  // The list has entries but none is selected; Strings must not be asked for index -1.
  if (lstServerNames->ItemIndex() < 0) {
    showWarning("Please select a remote server name to connect to or add a new one.");
    return;
  }
  session_->placeCall(lstServerNames->Items()->Strings(lstServerNames->ItemIndex()));
}

void TfrmMiniNav::cmdAddClick() {
  session_->frameCallSkypeUser1->resetStatusLED();
  runSelectRemoteServerWizard();
}

void TfrmMiniNav::cmdHangUpClick() { session_->hangUp(); }

// --- TMiniNavCommandFace ---

bool TfrmMiniNav::isStreamReady(std::string& reason) { return stream_->isReady(reason); }

void TfrmMiniNav::getStreamResourceID(TExtendedResourceID& resourceID) {
  stream_->getResourceID(resourceID);
}

void TfrmMiniNav::writeToStream(const std::string& pipeMessage) { stream_->write(pipeMessage); }

IPtr<IManageRequestSteps> TfrmMiniNav::getRequestResultManager() {
  // A manager set in commandManager_ takes precedence; the one of the Skype link is asked for only
  // without it.
  return commandManager_ ? commandManager_
                         : requireSkypeRequestResultManager(ports_, "getRequestResultManager");
}

void TfrmMiniNav::showWarning(const std::string& text) {
  MessageBox(Handle(), text, "", MB_OK | MB_ICONWARNING);
}

void TfrmMiniNav::showRovioConnectFailure(const std::string& text) {
  MessageBox(Handle(), text, MINI_NAV_ROVIO_CONNECT_FAILED_CAPTION, MB_OK | MB_ICONERROR);
}

std::string TfrmMiniNav::currentSkypeUserName() {
  const IPtr<ISkypeCommManager> manager = ports_.skypeCommManager();
  // Without a Skype link the name is empty, so callers must be ready for an empty text.
  return manager ? manager->getCurrentUserHandle() : std::string();
}

void TfrmMiniNav::addSessionLogLine(const std::string& text) {
  addToMemoLog(memoSessionLog, text, MINI_NAV_MEMO_LINES);
}

// --- TMiniNavSessionFace ---

IPtr<IManageRequestSteps> TfrmMiniNav::getOwnRequestResultManager() {
  // The frame stays the form's to free; whoever holds this interface has to let go before the
  // form's destructor runs.
  return IPtr<IManageRequestSteps>(static_cast<IManageRequestSteps*>(frameRRMForLocalMode));
}

// This and showHangUpButton are opposites and each sets all four properties, so exactly one of the
// two buttons can be used, whichever state came before.
void TfrmMiniNav::showConnectButton() {
  cmdConnect->SetVisible(true);
  cmdConnect->SetEnabled(true);
  cmdHangUp->SetVisible(false);
  cmdHangUp->SetEnabled(false);
}

void TfrmMiniNav::showHangUpButton() {
  cmdHangUp->SetVisible(true);
  cmdHangUp->SetEnabled(true);
  cmdConnect->SetVisible(false);
  cmdConnect->SetEnabled(false);
}

void TfrmMiniNav::setCallStatusText(const std::string& text) {
  StatusBar1->Panels()->Items(2)->SetText(text);
}

void TfrmMiniNav::setErrorsPerMinuteText(const std::string& text) {
  StatusBar1->Panels()->Items(0)->SetText(text);
}

void TfrmMiniNav::showRovioStatus(const TMiniNavRovioStatus& status) {
  peakBattery->SetPosition(status.battery);
  peakWiFi->SetPosition(status.wifi);
  ledDocked->SetChecked(status.docked);
  ledIR->SetChecked(status.irActive);
  obstacleBlinking_ = status.obstacle;
  ledObstacle->SetChecked(status.obstacle);
  pnlChargingStatus->SetCaption(status.chargingText);
  // Shows the time carried by the report, not the time of drawing. In this format nn stands for
  // minutes: a report from five past two and nine seconds in the afternoon reads "Last update:
  // 14:05:09".
  lblLastUpdate->SetCaption("Last update: " + FormatDateTime("hh:nn:ss", status.when));
}

void TfrmMiniNav::startVideoPreview() {
  // The connection has just shown the driving tabs; the pages show now, not at the posted
  // WM_MININAV_SHOW_PAGES, so that the preview finds its window visible.
  pagMain->SetVisible(true);
  frameRovioVideoPreview1->startPreview();
}

void TfrmMiniNav::stopVideoPreview() { frameRovioVideoPreview1->stopPreview(); }

// --- TMiniNavHeadsetFace ---

void TfrmMiniNav::showWarningBox(const std::string& caption, const std::string& text) {
  MessageBox(Handle(), text, caption, MB_OK | MB_ICONWARNING);
}

void TfrmMiniNav::showUserProfiles() {
  if (frmEmotivUserProfiles)
    showEmotivUserProfiles();
  else
    notBuiltYet("The user profiles form");
}

// --- TMiniNavServerListFace ---

void TfrmMiniNav::setCallControlsEnabled(bool enabled) { pnlCallControls->SetEnabled(enabled); }

// Replaces the names, restores the selection and places a call that waited for this refill. With
// Bravo selected and new names Alpha, Charlie, Bravo, the search ends with found = 2 and Bravo
// stays selected at its new place. A waiting server takes precedence over the old selection.
void TfrmMiniNav::fillServerList(const std::vector<std::string>& names) {
  // A refill keeps the server selected (a batch may end more than once).
  const int selected = lstServerNames->ItemIndex();
  const std::string kept = selected >= 0 ? lstServerNames->Items()->Strings(selected) : "";
  lstServerNames->Items()->Clear();
  for (const std::string& name : names) lstServerNames->Items()->Add(name);
  // Taken out and emptied before the call is placed, so a second end of the same batch cannot call
  // again. The explicit clear is needed because a moved-from string has no guaranteed content. A
  // waiting name that is not among the new ones is given up without a call.
  const std::string server = std::move(serverToCallAfterRefresh_);
  serverToCallAfterRefresh_.clear();
  const std::string wanted = server.empty() ? kept : server;
  int found = -1;
  // Compares without regard to case and stops at the first match. With nothing wanted the loop
  // does not run, and found stays -1, which means no selection.
  for (int i = 0; !wanted.empty() && found < 0 && i < lstServerNames->Items()->Count(); ++i)
    if (AnsiSameText(lstServerNames->Items()->Strings(i), wanted)) found = i;
  lstServerNames->SetItemIndex(found);
  lstServerNames->Repaint();
  // Comes last, when the list and its selection are complete. It passes the name as the list
  // spells it, which may differ in case from the wizard's.
  if (!server.empty() && found >= 0) session_->placeCall(lstServerNames->Items()->Strings(found));
}
