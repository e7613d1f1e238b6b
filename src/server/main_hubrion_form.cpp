/*
 * Builds the server's main window, brings the server up in numbered steps and takes it down again.
 * Control passes through posted messages: DoShow posts the one that leads to runStartUp, which
 * starts the barrier near its end, and the barrier's completion posts another for the first-run
 * wizards. Construction order matters, since later parts are given references to earlier ones.
 * Closing, destroying and the destructor all end in doFormShutdown, where FShutDownDone lets the
 * first call through. FStartUpDone and FShutDownDone are the state that ties these paths together.
 */
#include "server/main_hubrion_form.h"

#include <memory>

#include "crossthread/global_initialization_component.h"
#include "foundation/csv/global_dataset_manager.h"
#include "headset/emo_state_publisher.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/object_registry.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/extra_template_variables.h"
#include "foundation/records/name_value_pairs.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/vocabulary.h"
#include "plat/debug_output.h"
#include "plat/ini_file.h"
#include "plat/system_info.h"
#include "requests/request_result_manager.h"
#include "robot/aux_command_details.h"
#include "robot/robosapien_commands.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_data_path.h"
#include "robot/robot_list.h"
#include "robot/rovio_send_commands_frame.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "server/call_to_robot_host_adapter.h"
#include "server/hubrion_server_core.h"
#include "server/main_form_layout.h"
#include "server/rovio_streams.h"
#include "server/server_local_chains.h"
#include "server/server_miscellany.h"
#include "server/server_sound_controls.h"
#include "server/server_sound_processing.h"
#include "shellkit/shell_form.h"
#include "shellkit/wizard_assistant.h"
#include "skype/manage_skype_call_to_robot_form.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_component.h"
#include "transport/message_accumulator.h"
#include "transport/receive_buffer.h"
#include "transport/tiny_sockets.h"
#include "vcl/application.h"
#include "vcl/dialogs.h"
#include "vcl/memo.h"
#include "vcl/menus.h"
#include "vcl/named_child.h"
#include "vcl/status_bar.h"
#include "vcl/tab_controls.h"
#include "vcl/timer.h"

namespace {

constexpr const char* kStartUp = "(TfrmMainHubrion.WMAppStartup) ";
// Shared by two methods: the completion handler traces steps 1 and 2, and WMRunFirstRunWizards
// goes on with 3 and 4.
constexpr const char* kBarrier = "(TfrmMainHubrion.OnGlobalInitComplete) ";
constexpr const char* kShutDown = "(TfrmMainHubrion.doFormShutdown) ";
constexpr int32_t kVideoAccumulatorCapacity = 1000000;
constexpr int32_t kRtspReceiveBufferCapacity = 1720;
constexpr int32_t kBarrierTimeOutSeconds = 10;

}  // namespace

std::string welcomePageUrl(const std::string& site, const std::string& userSignature,
                           const std::string& version, const std::string& programName) {
  // The fifth argument, the page path, selects the other overload, so this is not a recursion.
  return welcomePageUrl(site, HUBRION_WELCOME_PAGE_PATH, userSignature, version, programName);
}

TfrmMainHubrion::TfrmMainHubrion(TComponent* AOwner) : TForm(AOwner) {
  SetName("frmMainHubrion");
  StatusBar1 = newNamedChild<TStatusBar>(this, this, "StatusBar1");
  StatusBar1->SetSimplePanel(true);
  timOnceASecond = new TTimer(this);
  timOnceASecond->SetName("timOnceASecond");
  // The timers are made switched off, because the server is not up yet. runStartUp turns this one
  // on at step 20, and the barrier's completion turns on timCpuUsage.
  timOnceASecond->SetEnabled(false);
  timOnceASecond->SetInterval(1000);
  timFullReportRepeat_ = new TTimer(this);
  timFullReportRepeat_->SetName("timFullReportRepeat_");
  timFullReportRepeat_->SetEnabled(false);
  timFullReportRepeat_->SetInterval(ROVIO_REPORT_INTERVAL_MS);
  timCpuUsage = new TTimer(this);
  timCpuUsage->SetName("timCpuUsage");
  timCpuUsage->SetEnabled(false);
  timCpuUsage->SetInterval(5000);
  GlobalInitializationComponent1 = new TGlobalInitializationComponent(this);
  GlobalInitializationComponent1->SetName("GlobalInitializationComponent1");
  GlobalInitializationComponent1->vsi_TimeOutSeconds = kBarrierTimeOutSeconds;
  GlobalInitializationComponent1->vsi_OnGlobalInitComplete = [this](TObject* Sender) {
    GlobalInitializationComponent1vsi_OnGlobalInitComplete(Sender);
  };
  SkypeComponent1 = new TSkypeComponent(this);
  SkypeComponent1->SetName("SkypeComponent1");
  // The Rovio command frame's result manager asks for its Skype connections as it is made: the
  // program's main has handed the link's services down before it made this form.
  frameRovioSendCommands1 =
      newNamedChild<TframeRovioSendCommands>(this, this, "frameRovioSendCommands1");
  // A second pointer to the manager inside the frame, not a manager of its own; step 21 hands it
  // to the barrier.
  frameRequestResultManager_sendrobotcmds = frameRovioSendCommands1->frameRequestResultManager1;
  makeMenusTabsAndLogs();
  makeRecordingControls();
  bindSkypeCallEvents();
  // Both handlers are in place before the first show can post the start-up message.
  SetMessageHandler(WM_APP_STARTUP, &TfrmMainHubrion::WMAppStartup);
  SetMessageHandler(WM_GLOBAL_INITIALIZATION_COMPLETE, &TfrmMainHubrion::WMRunFirstRunWizards);
  makeConnectionMachines();
  makeSoundProcessing();
  // Dereferences soundProcessing_, so makeSoundProcessing must have run. The cast has to be
  // written here because THubrionServerFace is a private base: the conversion is allowed inside
  // this class but not inside make_unique. The public bases convert without it.
  core_ = std::make_unique<THubrionServerCore>(static_cast<THubrionServerFace&>(*this), ports_,
                                               *this, *this, *soundProcessing_);
  makeStreams();
  layOutMainHubrion(*this);
}

// Covers a form that is freed without having been closed; after an earlier shut-down the call
// returns at once.
TfrmMainHubrion::~TfrmMainHubrion() { doFormShutdown(); }

// Assigns into the object the core was made with, so the core sees the filled ports without being
// told.
void TfrmMainHubrion::setPorts(const THubrionServerPorts& ports) { ports_ = ports; }

void TfrmMainHubrion::traceStep(const std::string& line) {
  trace_.push_back(line);
  OutputDebugString(line);
}

void TfrmMainHubrion::setStatusText(const std::string& text, TColor color) {
  if (StatusBar1->Font().Color() != color) StatusBar1->Font().SetColor(color);
  StatusBar1->SetSimpleText(text);
}

void TfrmMainHubrion::DoShow() {
  TForm::DoShow();
  if (FStartUpDone) return;
  ++startUpMessagesPosted_;
  // Posted and not called, so start-up runs from the message loop once the show is over. Two shows
  // before the loop gets to run post two messages: startUpMessagesPosted_ is then 2, and
  // WMAppStartup drops the second.
  PostMessage(Handle(), WM_APP_STARTUP, 0, 0);
}

void TfrmMainHubrion::WMAppStartup(TMessage&) {
  // A second message already queued before the first ran finds the form started.
  if (FStartUpDone) return;
  runStartUp();
}

void TfrmMainHubrion::runStartUp() {
  const std::string s = kStartUp;
  FCpuUsage = [] { return plat::systemInfo().systemCpuUsage(); };
  traceStep(s + "1. CPU-usage meter made.");

  {
    TIniFile ini(getSettingsIniFileName());
    restoreFormPosition(this, &ini, false);
  }
  traceStep(s + "2. Form position restored.");

  SetCaption(HUBRION_CAPTION_PREFIX + getFileVersionString(""));
  traceStep(s + "3. Caption: " + Caption());

  mnuShowEmotivExpressivLab1->SetVisible(true);
  mnuEmotivConfigWizardBasic1->SetVisible(true);
  mnuEmotivConfigWizardAdvanced1->SetVisible(true);
  traceStep(s + "4. Headset menu items shown.");

  showDebugTabs(true);
  TfrmManageSkypeCallToRobot* callManager = callManagerForm();
  if (callManager) callManager->showDebugTabs(false);
  traceStep(s + "5. Debug tabs shown; the Skype call manager's debug tabs " +
            (callManager ? "hidden" : "not hidden (no call manager form)") +
            "; the Vova Zurizovez is not built yet.");

  pagMain->SetActivePage(tabWelcome);
  // Drops what the two boxes gathered while the form was being made; lines added from here on
  // stay.
  memoLog->Clear();
  memoErrors->Clear();
  traceStep(s + "6. First page selected; Log and Errors cleared.");

  // The object is held twice: by the interface reference that others use, and by this plain
  // pointer, which doFormShutdown needs in order to call Free.
  fakeTinySocket_ = new TTinySocketFake();
  FFakeTinySocket = IPtr<ITinySocketInterface>(fakeTinySocket_);
  ensureUserSignature();
  traceStep(s + "7. Fake tiny socket made; user signature ensured.");

  // Set before the remaining steps, so a second start-up message handled during one of them, for
  // example while the error box of failStartUp is open, is dropped. True therefore does not mean
  // that start-up succeeded.
  FStartUpDone = true;
  FAP2APStreamReady = false;
  FShutDownDone = false;
  traceStep(s + "8. Start-up marked done.");

  mnuDisableAuxiliaryControls1->SetChecked(quickLoadIniVar_boolean(
      HUBRION_MAIN_FORM_SECTION, INI_KEY_DISABLE_ROVIO_AUX_CONTROLS, false));
  traceStep(s + "9. Disable Auxiliary Controls: " +
            std::string(areAuxiliaryControlsDisabled() ? "True" : "False"));

  postFrameStartUpMessage(this);
  initializeAllWizards();
  traceStep(s + "10. Frame start-up messages posted; every wizard given its assistant.");

  frameRovioSendCommands1->OnJobFinished = [this](const IPtr<ICustomCommandJob_http>& job) {
    // A nil job is only logged, because the line after this block reads the job's key fields.
    if (!job) {
      memoLog->Lines()->Add("Receive an UNASSIGNED CCJ in our command finished event handler.");
      return;
    }
    memoLog->Lines()->Add("Sending command finished notification for command: " +
                          job->getCustomCommandJobKeyFields().commandName);
  };
  traceStep(s + "11. Command-finished handler installed.");

  FAudioPauseMs = 500;
  FLastAudioResumeTime = Now();
  FLastTalkEndTime = Now();
  FMicVolumeMultiplier = 1.0L;
  FAutoMuteVolumeMultiplier = 0.1L;
  FSpeakerVolumeMultiplier = 1.0L;
  // Uses the moment already stored in FLastAudioResumeTime and not a new Now(), so the form and
  // the processing start from the same time.
  soundProcessing().resetAudioTimes(FLastAudioResumeTime);
  // The fields set above are only the form's copies; this hands them to the sound processing and
  // the streams' host.
  syncStreamsHost();
  traceStep(s + "12. Audio values set.");

  getGlobalSkypeCommManager()->setDefaultCallSetupEnabled(true);
  traceStep(s + "13. Default call set-up on.");

  // Owned through a plain pointer until doFormShutdown deletes it. The receive buffer below is
  // reference counted and is only let go there.
  FVideoAccumulator = new TMessageAccumulator("\r\n\r\n", kVideoAccumulatorCapacity);
  FRtspReceiveBuffer = IPtr<TReceiveBufferForClientSocket>(
      new TReceiveBufferForClientSocket(kRtspReceiveBufferCapacity));
  traceStep(s + "14. Stream buffers made.");

  SkypeComponent1->subscribeToSkypeCommManager();
  ensureUserSignature();
  traceStep(s + "15. Skype component subscribed.");

  // Without a CURRENT_ROBOT key the name is GLOBAL_DATASET_ROBOT_NAME, the one name for which step
  // 19 looks at the device table.
  currentRobotName_ =
      quickLoadIniVar(INI_SECTION_MAIN_CONFIGURATION, "CURRENT_ROBOT", GLOBAL_DATASET_ROBOT_NAME);
  traceStep(s + "16. Current robot: " + currentRobotName_);

  loadGlobalRobotList();
  getGlobalRobotList()->getRobotByName(currentRobotName_);
  traceStep(s + "17. Robot list loaded.");

  // Has to come before step 19, which counts the device table's rows. The command tables below
  // also need the robot name from step 16, since the path of their file is built from it.
  frmD->initializeDatasets();
  initializeAuxCommandDetailsRepository();
  initializeGlobalRobosapienCommands(
      currentRobotName_,
      robotDataPath(currentRobotName_) + robotNameToCodesFilename(currentRobotName_));
  traceStep(s + "18. Data store opened; command tables made.");

  // The row count decides. No rows leave currentDeviceAlias as it was, one row supplies the alias,
  // and two or more end start-up here, before the timer, the barrier and the video format. For
  // another robot name the table is not consulted.
  if (currentRobotName_ == GLOBAL_DATASET_ROBOT_NAME &&
      frmD->jvdsetDeviceConfig->RecordCount() > 0) {
    if (frmD->jvdsetDeviceConfig->RecordCount() > 1) {
      // Joins the aliases for the message, with a separator before each one but the first: rows A
      // and B give "A, B".
      std::string rows;
      TJvCsvDataSetExtended* table = frmD->jvdsetDeviceConfig;
      for (table->First(); !table->Eof(); table->Next())
        rows += (rows.empty() ? "" : ", ") + table->FieldByName(CSV_KEY_DEVICE_ALIAS)->AsString();
      failStartUp(std::string(MORE_THAN_ONE_DEVICE_MESSAGE) + "  Table: " + table->FileName() +
                  "  Rows: " + rows);
      // Terminate only asks the application to end and then returns, so the remaining steps have
      // to be skipped here.
      return;
    }
    takeDeviceAlias();
  }
  traceStep(s + "19. Device alias: " + currentDeviceAlias);

  // Turned on late, so that no tick comes before the tables, the robot name and the alias are in
  // place.
  timOnceASecond->SetEnabled(true);
  traceStep(s + "20. Once-a-second timer on.");

  GlobalInitializationComponent1->waitForGlobalInitialization(
      frameRequestResultManager_sendrobotcmds);
  traceStep(s + "21. Start-up barrier started.");

  FVideoFormat = TVideoFormat{320, 240, 15};
  traceStep(s + "22. Video format 320 x 240 at 15.");
}

void TfrmMainHubrion::takeDeviceAlias() {
  TJvCsvDataSetExtended* table = frmD->jvdsetDeviceConfig;
  // The caller has checked that there is at least one row. First puts the cursor on it, wherever
  // earlier reading left it.
  table->First();
  currentDeviceAlias = table->FieldByName(CSV_KEY_DEVICE_ALIAS)->AsString();
  putInFrontOfGlobalExtraTemplateVariables(
      {{TEMPLATE_LABEL_CURRENT_ROBOT_ALIAS, currentDeviceAlias}});
}

void TfrmMainHubrion::failStartUp(const std::string& message) {
  // The trace and the Errors box get the message before the message box opens, since that call
  // waits for the user. The exit code is likewise set before Terminate, so the program ends with
  // 1.
  traceStep(std::string(kStartUp) + "Start-up failed: " + message);
  memoErrors->Lines()->Add(message);
  vcl::applicationMessageBox(message, "Hubrion", MB_OK | MB_ICONERROR);
  Application->SetExitCode(1);
  Application->Terminate();
}

void TfrmMainHubrion::GlobalInitializationComponent1vsi_OnGlobalInitComplete(TObject*) {
  const std::string s = kBarrier;
  timCpuUsage->SetEnabled(true);
  traceStep(s + "1. CPU log timer on.");
  traceStep(s + "2. The Skype authorization restart check is not built yet: no restart.");
  // Posted to the form itself: the wizards' modal loops then run from the message loop, not
  // inside the barrier's own step.
  PostMessage(Handle(), WM_GLOBAL_INITIALIZATION_COMPLETE, 0, 0);
}

void TfrmMainHubrion::WMRunFirstRunWizards(TMessage&) {
  // The message was posted, so the form may have shut down or the program begun to close before it
  // arrives; in both cases no wizard may open.
  if (firstRunWizardsRun_ || FShutDownDone || applicationClosing.load()) return;
  // Set before the chain runs: the wizards' modal loops deliver messages too, and a second
  // completion message would otherwise start the chain again inside the first.
  firstRunWizardsRun_ = true;
  const std::string s = kBarrier;
  if (firstRunWizards_.empty()) {
    traceStep(s + "3. No first-run wizards were handed in: none shown.");
  } else {
    // Each wizard's line as the chain goes (a wizard still showing when the program closes
    // ends as cancelled); a wizard's failure reaches the application's handler.
    runFirstRunWizardChain(firstRunWizards_,
                           [this, &s](const std::string& line) { traceStep(s + "3. " + line); });
  }
  const std::string site = quickLoadIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_MAKER_WEB_SITE);
  if (site.empty()) {
    traceStep(s + "4. The maker's web site is not set: no welcome page fetched.");
  } else {
    traceStep(s + "4. The welcome page browser is not built yet: not loaded " +
              welcomePageUrl(site, gUserSignature, getFileVersionString(""),
                             getApplicationName()));
  }
}

void TfrmMainHubrion::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // The base method can change Action. With caNone the form stays open, so the server must keep
  // running.
  if (Action != caNone) doFormShutdown();
}

void TfrmMainHubrion::DoDestroy() {
  // Runs before the base method, while the form's components still exist for the steps to use.
  doFormShutdown();
  TForm::DoDestroy();
}

void TfrmMainHubrion::doFormShutdown() {
  if (FShutDownDone) return;
  // Set before any work is done, so a call that comes in while the steps below are still running
  // returns at once.
  FShutDownDone = true;
  // From here on the exception handler ignores every exception.
  applicationClosing.store(true);
  traceStep(std::string(kShutDown) + "Shutting down.");
  // A step that throws skips the lettered steps after it, but not the releases below the catch. If
  // saving the form position (c) fails, d to g are left out, and the streams and buffers are still
  // freed.
  try {
    runShutDownSteps();
  } catch (const std::exception& e) {
    traceStep(std::string(kShutDown) + "Shut-down step failed: " + e.what());
  }
  // The streams go first, while the core, the sound processing and the master connection they draw
  // on still exist.
  freeStreams();
  core_->shutDownConnectionMachines();
  FMasterConnection = nullptr;
  // The fake keeps itself alive until its owner gives that reference up; references handed out
  // meanwhile keep it until they go.
  FFakeTinySocket = nullptr;
  if (fakeTinySocket_) fakeTinySocket_->Free();
  fakeTinySocket_ = nullptr;
  delete FVideoAccumulator;
  FVideoAccumulator = nullptr;
  FRtspReceiveBuffer = nullptr;
  FStartUpDone = false;
}

void TfrmMainHubrion::runShutDownSteps() {
  const std::string s = kShutDown;
  TIniFile ini(getSettingsIniFileName());
  // The timers stop first, so no tick runs against parts that the later steps take down.
  timCpuUsage->SetEnabled(false);
  timOnceASecond->SetEnabled(false);
  traceStep(s + "a. Timers off; the application is closing.");
  localChains().stopDirectShowChainsAtShutDown();
  traceStep(s + "b. Local sound chains stopped.");
  // Needs the window as the user left it, so it is done while the form still exists.
  saveFormPosition(this, &ini);
  traceStep(s + "c. Form position saved.");
  // 0 is the value of clBlack, so the red of an earlier error text does not stay behind.
  setStatusText("", 0);
  traceStep(s + "d. Status text cleared.");
  cleanUpApplication();
  traceStep(s + "e. Shut-down notifications sent.");
  traceStep(s + "f. The Vova Zurizovez is not built on the server; the headset configuration "
                "wizard closes with the program's forms.");
  shutDownGlobalEmoStatePublisher();
  traceStep(s + "g. The headset publisher's worker threads stopped.");
}
