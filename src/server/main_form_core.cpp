// The main form's side of its server core: the components the core drives made with the form
// (the Remote Requests Log, the connection LED and countdown, the four machines), the face the
// core reaches the form through, and the form's designed methods of the remote command
// dispatch, the connection machines, the streams and the call events, each handed to the core.
// GUI thread only.
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "requests/request_result_manager.h"
#include "requests/request_step_component.h"
#include "robot/bg_rovio_send_commands_indy.h"
#include "robot/client_thread_roviosendcmd.h"
#include "robot/robosapien_commands.h"
#include "robot/rovio_send_commands_frame.h"
#include "rtl/sysutils.h"
#include "server/call_to_robot_host_adapter.h"
#include "server/hubrion_server_core.h"
#include "server/main_hubrion_form.h"
#include "server/server_local_chains.h"
#include "shellkit/image_list.h"
#include "shellkit/segment_display.h"
#include "skype/manage_skype_call_to_robot_form.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_component.h"
#include "vcl/extctrls.h"
#include "vcl/memo.h"
#include "vcl/menus.h"
#include "vcl/named_child.h"
#include "vcl/tab_controls.h"

// --- the components ---

void TfrmMainHubrion::makeConnectionMachines() {
  memoLog_cmdrequests_ = newNamedChild<TMemo>(this, this, "memoLog_cmdrequests_");
  ledConnectedToRovio = newNamedChild<TImage>(this, this, "ledConnectedToRovio");
  imglstConnectedLED = new TImageList(this);
  imglstConnectedLED->SetName("imglstConnectedLED");
  // The size is set before any picture is added, so that it holds for both of them.
  imglstConnectedLED->SetSize(13, 13);
  // The order of the two pictures matters: the dark green one gets index 0 and means unlit, the
  // bright green one gets index 1 and means lit. showConnectedLED picks them by these indexes.
  addSolidPicture(*imglstConnectedLED, RGB(0, 64, 0));
  addSolidPicture(*imglstConnectedLED, RGB(0, 255, 0));
  // Starts unlit, in step with the core, whose own LED flag starts false.
  showImageListPicture(*imglstConnectedLED, 0, *ledConnectedToRovio);
  segRovioConnectionCountdown =
      newNamedChild<TSegmentDisplay>(this, this, "segRovioConnectionCountdown");
  makeRovioConnectionMachines(this, this, *this);
}

// --- the face ---

std::string TfrmMainHubrion::componentName() const { return Name(); }

std::string TfrmMainHubrion::componentClassName() const { return ClassName(); }

IPtr<IRobosapienCommands> TfrmMainHubrion::robotCommands() { return getGlobalRobosapienCommands(); }

// Reads the data module at each call, so the row follows the current device alias. The data module
// must exist by then; the form can be made before it.
void TfrmMainHubrion::getDeviceConfig(TDeviceConfiguration_remote& config) {
  frmD->getDeviceConfig(currentDeviceAlias, config);
}

void TfrmMainHubrion::addLogLine(const std::string& text) { memoLog->Lines()->Add(text); }

void TfrmMainHubrion::addErrorsLine(const std::string& text) { memoErrors->Lines()->Add(text); }

void TfrmMainHubrion::addRemoteRequestLine(const std::string& line) {
  memoLog_cmdrequests_->Lines()->Add(line);
}

void TfrmMainHubrion::showStatusText(const std::string& text) { setStatusText(text, clBlack); }

bool TfrmMainHubrion::isRobotDisabledChecked() const { return mnuDisableRobot1->Checked(); }

bool TfrmMainHubrion::isAuxiliaryControlsDisabledChecked() const {
  return mnuDisableAuxiliaryControls1->Checked();
}

// Changes the menu check for this run only. A choice that must outlast the program goes through
// setDisableAuxiliaryControls, which also writes it to the settings.
void TfrmMainHubrion::setAuxiliaryControlsDisabledChecked(bool checked) {
  mnuDisableAuxiliaryControls1->SetChecked(checked);
}

void TfrmMainHubrion::showConnectedLED(bool lit) {
  // Only the picture changes here; the lit state itself is kept by the core, which
  // isConnectedLEDLit asks.
  showImageListPicture(*imglstConnectedLED, lit ? 1 : 0, *ledConnectedToRovio);
}

void TfrmMainHubrion::showConnectionCountdown(int32_t remainingSeconds) {
  segRovioConnectionCountdown->SetValue(remainingSeconds);
}

void TfrmMainHubrion::queueRobotCommand(const IPtr<ICustomCommandJob>& job, int32_t priority) {
  frameRovioSendCommands1->doAddCCJ(job, priority);
}

void TfrmMainHubrion::clearRobotCommandQueue() { frameRovioSendCommands1->clearCommands(); }

void TfrmMainHubrion::openSendCommands(const IPtr<ITinySocketEasyInterface>& requester,
                                       const TDeviceConfiguration_remote& config,
                                       int32_t repeatIntervalMs) {
  // The interval is set before the link is started, so that the link has the new value from its
  // first command on.
  frameRovioSendCommands1->BgRovioSendCommands_indy1->setRepeatIntervalMs(repeatIntervalMs);
  // The device table holds the port as a number but the frame takes text, so 80 is passed as "80".
  frameRovioSendCommands1->startSendCommands(requester, config.ipAddress, IntToStr(config.port),
                                             "TCP", config.userName, config.password);
}

void TfrmMainHubrion::closeSendCommands(const IPtr<ITinySocketEasyInterface>& requester) {
  // The ordinary stop comes first, with the requester to answer; the connection is cut only after
  // it.
  frameRovioSendCommands1->stopSendCommands(requester);
  // The command link really closes; the next command opens a new one.
  if (TClientThread_roviosendcmd_* sender =
          frameRovioSendCommands1->BgRovioSendCommands_indy1->thread())
    sender->abortConnection();
}

IPtr<IManageRequestSteps> TfrmMainHubrion::requestStepManager() {
  // The cast selects the manager's IManageRequestSteps side, the interface through which the
  // machines use it.
  return IPtr<IManageRequestSteps>(
      static_cast<IManageRequestSteps*>(frameRequestResultManager_sendrobotcmds));
}

bool TfrmMainHubrion::showCallManager() {
  TfrmManageSkypeCallToRobot* callManager = callManagerForm();
  // The call manager form may not have been made yet. That is an ordinary case, told to the core
  // by False and not by an error.
  if (!callManager) return false;
  callManager->Show();
  return true;
}

bool TfrmMainHubrion::startRemlinkSession(const IPtr<ITinySocketEasyInterface>& requester) {
  TfrmManageSkypeCallToRobot* calls = findProgramForm<TfrmManageSkypeCallToRobot>();
  const IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
  // The tests run from left to right, so the manager is asked about a call only when there is one.
  // On False the requester has been handed to nobody and has had no answer from here, so the
  // caller must deal with it.
  if (!calls || !manager || !manager->isCallInProgress()) return false;
  calls->startRemlinkSession(requester);
  return true;
}

void TfrmMainHubrion::selectVideoStreamTab() { pagMain->SetActivePage(tabRovioVideoStream); }

void TfrmMainHubrion::startLocalChains() { localChains().startDirectShowChains(); }

void TfrmMainHubrion::stopLocalChains() { localChains().stopDirectShowChains(); }

// Runs on the robot microphone's thread, unlike the rest of the form's methods here. It must
// therefore touch no control, and just passes the samples on to the local chains with their length
// in bytes, not in samples: 320 bytes are 160 samples of 16 bits.
bool TfrmMainHubrion::playRovioAudioInLocally(const std::string& senderName, const int16_t* samples,
                                              int byteCount) {
  return localChains().addRovioAudioIn(senderName, samples, byteCount);
}

// --- the menu checks ---

bool TfrmMainHubrion::isRobotDisabled() const { return isRobotDisabledChecked(); }

bool TfrmMainHubrion::areAuxiliaryControlsDisabled() const {
  // Goes through the face's method, so the form and the core cannot get different answers about
  // the same menu check.
  return isAuxiliaryControlsDisabledChecked();
}

void TfrmMainHubrion::setDisableAuxiliaryControls(bool checked) {
  // The check is set before the value is stored, so the core refuses or allows auxiliary commands
  // by the new choice even if the write fails.
  mnuDisableAuxiliaryControls1->SetChecked(checked);
  quickSaveIniVar_boolean(HUBRION_MAIN_FORM_SECTION, INI_KEY_DISABLE_ROVIO_AUX_CONTROLS, checked);
}

// --- remote command dispatch ---

void TfrmMainHubrion::processCCJPackage(const IPtr<ICustomCommandPackage>& package,
                                        const IPtr<ITinySocketEasyInterface>& requester,
                                        const IPtr<IPipeMessageHeaderHelper>& returnHeaderFields) {
  // Like the other plain forwards below, this uses core_ without a test, so it may be called only
  // while the core exists. Refusals, logging and replies are the core's work; adding any here
  // would miss the commands that reach the core directly.
  core_->processCCJPackage(package, requester, returnHeaderFields);
}

void TfrmMainHubrion::sendRobotCommandToRovio_direct(
    const std::string& robotCommandName, const IPtr<ITinySocketEasyInterface>& requester,
    const std::vector<std::string>& parameters) {
  core_->sendRobotCommandToRovio_direct(robotCommandName, requester, parameters);
}

void TfrmMainHubrion::processSimpleCommand(const IPtr<ICustomCommandPackage>& package,
                                           const IPtr<ITinySocketEasyInterface>& requester) {
  core_->processSimpleCommand(package, requester);
}

void TfrmMainHubrion::dispatchSimpleCommand(const IPtr<ICustomCommandPackage>& package,
                                            const IPtr<ITinySocketEasyInterface>& requester,
                                            bool notify) {
  core_->dispatchSimpleCommand(package, requester, notify);
}

void TfrmMainHubrion::doBulkSettingsUpdate(const IPtr<ICustomCommandPackage>& package,
                                           const IPtr<ITinySocketEasyInterface>& requester) {
  core_->doBulkSettingsUpdate(package, requester);
}

void TfrmMainHubrion::sendCommandToRobot(const IPtr<ICustomCommandJob>& job) {
  core_->sendCommandToRobot(job);
}

void TfrmMainHubrion::clearRobotCommands() { core_->clearRobotCommands(); }

void TfrmMainHubrion::buildStateMachineErrMsg(const std::string& commandName,
                                              TVSI_StateMachine* stateMachine,
                                              IPtr<IErrorObject>& errorObject) {
  core_->buildStateMachineErrMsg(commandName, stateMachine, errorObject);
}

bool TfrmMainHubrion::isMotionCommand(const std::string& name) {
  // Static, as is the core's method, so a command name can be looked up without a form or a core.
  return THubrionServerCore::isMotionCommand(name);
}

bool TfrmMainHubrion::isAuxiliaryCommand(const std::string& name) {
  return THubrionServerCore::isAuxiliaryCommand(name);
}

void TfrmMainHubrion::logRemoteRequest(const std::string& text) { core_->logRemoteRequest(text); }

// --- the Rovio connection machines ---

void TfrmMainHubrion::connectRovio(const IPtr<ITinySocketEasyInterface>& requester) {
  core_->connectRovio(requester);
}

void TfrmMainHubrion::disconnectRovio(const IPtr<ITinySocketEasyInterface>& requester) {
  core_->disconnectRovio(requester);
}

void TfrmMainHubrion::reconnectRovioAudio(const IPtr<ITinySocketEasyInterface>& requester) {
  core_->reconnectRovioAudio(requester);
}

void TfrmMainHubrion::startFullRovioReport(const IPtr<ITinySocketEasyInterface>& requester) {
  core_->startFullRovioReport(requester);
}

void TfrmMainHubrion::setMasterConnection(const IPtr<ITinySocketEasyInterface>& requester) {
  core_->setMasterConnection(requester);
}

void TfrmMainHubrion::clearMasterConnection() { core_->clearMasterConnection(); }

void TfrmMainHubrion::startSendCommands(const IPtr<ITinySocketEasyInterface>& requester) {
  core_->startSendCommands(requester);
}

void TfrmMainHubrion::stopSendCommands(const IPtr<ITinySocketEasyInterface>& requester) {
  core_->stopSendCommands(requester);
}

// Asks the core and not the image, because the image only shows the state and cannot be read back
// as lit or unlit.
bool TfrmMainHubrion::isConnectedLEDLit() const { return core_->isConnectedLEDLit(); }

// --- the robot's streams ---

void TfrmMainHubrion::makeStreams() {
  // The form's name becomes the log name of the streams' host. The streams are made before the
  // adapter, so the call-to-robot form cannot get a host while there are no streams.
  core_->makeStreams(Name());
  callToRobotHost_ = std::make_shared<TMainFormCallToRobotHost>(this);
}

std::shared_ptr<ICallToRobotHost> TfrmMainHubrion::getCallToRobotHost() const {
  // Nil before makeStreams and again after freeStreams, so callers must test it. Each caller gets
  // a shared reference that can outlive the form's own.
  return callToRobotHost_;
}

void TfrmMainHubrion::freeStreams() {
  // Once the adapter is gone this part is skipped, so freeStreams may be called again.
  if (callToRobotHost_) {
    // The call-to-robot form stops asking before the host goes.
    if (TfrmManageSkypeCallToRobot* calls = callManagerForm()) calls->setCallToRobotHost(nullptr);
    // reset gives up only the form's own reference, and a copy from getCallToRobotHost may keep
    // the adapter alive. It is detached first so that such a copy does not go on working with a
    // form that is closing.
    callToRobotHost_->detach();
    callToRobotHost_.reset();
  }
  // The core may be missing, since the form can be taken down without one. The adapter goes before
  // the streams, the reverse of the order in makeStreams.
  if (core_) core_->freeStreams();
}

void TfrmMainHubrion::setStreamOperations(IRovioStreamOperations* streams) {
  core_->setStreamOperations(streams);
}

void TfrmMainHubrion::syncStreamsHost() {
  // The core hands the sound processing the gains from its making on.
  if (core_) core_->syncStreamsHost();
}

// --- Skype call events ---

void TfrmMainHubrion::bindSkypeCallEvents() {
  // Each event to its handler of this form.
  const auto to = [this](auto handler) {
    // The detail is a generic parameter because the events carry different interfaces: a call
    // status, an incoming call or a call environment. One helper thus fits all five handlers. The
    // function keeps a plain pointer to the form, so the component must not raise an event after
    // the form has gone.
    return [this, handler](TSkypeComponent* sender, const auto& detail) {
      return (this->*handler)(sender, detail);
    };
  };
  SkypeComponent1->vsi_OnCallIsRinging = to(&TfrmMainHubrion::SkypeComponent1vsi_OnCallIsRinging);
  SkypeComponent1->vsi_OnIncomingCallIsReady =
      to(&TfrmMainHubrion::SkypeComponent1vsi_OnIncomingCallIsReady);
  SkypeComponent1->vsi_OnCallInProgress = to(&TfrmMainHubrion::SkypeComponent1vsi_OnCallInProgress);
  SkypeComponent1->vsi_OnAP2APStreamIsReady =
      to(&TfrmMainHubrion::SkypeComponent1vsi_OnAP2APStreamIsReady);
  SkypeComponent1->vsi_OnCallIsFinished = to(&TfrmMainHubrion::SkypeComponent1vsi_OnCallIsFinished);
}

bool TfrmMainHubrion::SkypeComponent1vsi_OnCallIsRinging(TSkypeComponent*,
                                                         const IPtr<ISKD_CallStatus>&) {
  // Ringing needs no action: whether to answer is decided later, when the incoming call is ready
  // and its detail can be checked.
  return true;
}

bool TfrmMainHubrion::SkypeComponent1vsi_OnIncomingCallIsReady(
    TSkypeComponent*, const IPtr<ISkypeIncomingCallIsReady>& intf) {
  // True is returned for a call the core leaves ringing as well, so the result does not tell
  // whether the call was answered. With a nil detail the core raises and no result is returned.
  core_->answerIncomingCall(intf);
  return true;
}

bool TfrmMainHubrion::SkypeComponent1vsi_OnCallInProgress(TSkypeComponent*,
                                                          const IPtr<ISKD_CallStatus>&) {
  core_->callInProgress();
  return true;
}

bool TfrmMainHubrion::SkypeComponent1vsi_OnAP2APStreamIsReady(
    TSkypeComponent*, const IPtr<ISkypeCallEnvironmentIsReady>&) {
  // The call environment in the event is not passed on; the core learns only that the stream is
  // ready.
  core_->ap2apStreamIsReady();
  return true;
}

bool TfrmMainHubrion::SkypeComponent1vsi_OnCallIsFinished(TSkypeComponent*,
                                                          const IPtr<ISKD_CallStatus>&) {
  // The core does the clean-up of the call here, which includes stopping a running recording and
  // disconnecting the robot, so this event must reach it even when the call ended by itself.
  core_->callIsFinished();
  return true;
}

void TfrmMainHubrion::sendPlainTextErrorToCaller(const std::string& text) {
  // The core raises here and sends nothing, so a caller must expect an exception; the same holds
  // for the rich document below.
  core_->sendPlainTextErrorToCaller(text);
}

void TfrmMainHubrion::sendRichErrorDocumentToCaller(const std::string& text,
                                                    const std::string& document) {
  core_->sendRichErrorDocumentToCaller(text, document);
}
