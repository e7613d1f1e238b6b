/*
 * Joins a Skype call to a robot from a form. A state machine of twelve steps asks Skype for its
 * devices, makes the robot's camera its video input, opens two local sound end points, has Skype
 * connect to each and starts video; a step that sends Skype a request waits until the matching
 * reply calls nextStep. Sound for Skype is then resampled and queued in the send end point, and
 * sound from Skype is resampled and given to the host. Robot commands that arrive over the call's
 * stream are checked, decoded and passed to the same host. The resamplers and the host pointer are
 * shared between threads under locks.
 */
#include "skype/manage_skype_call_to_robot_form.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/logs/component_log.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/exception_classes.h"
#include "foundation/records/identity_records.h"
#include "foundation/text/numbers_dates.h"
#include "foundation/text/pipe_cipher.h"
#include "plat/debug_output.h"
#include "requests/machine_building.h"
#include "rtl/sysutils.h"
#include "skype/frm_request_result_manager_for_skype.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_event_accessors.h"
#include "transport/pipe_message_kinds.h"
#include "transport/pipe_vocabulary.h"
#include "transport/pipes.h"
#include "transport/simple_results.h"
#include "transport/tiny_sockets.h"
#include "vcl/application.h"
#include "vcl/extctrls.h"

namespace {

const char* const kClass = "TfrmManageSkypeCallToRobot";

// Builds the prefix of the exception texts: where("runSetUp") gives
// "(TfrmManageSkypeCallToRobot.runSetUp) ", with a trailing space so that the message can follow
// directly.
std::string where(const std::string& method) {
  return std::string("(") + kClass + "." + method + ") ";
}

// The message ID of a remote client's progress message.
constexpr const char* PROGRESS_MESSAGE_ID = "PROGRESS_MESSAGE";

// "<prefix><name>", or "<prefix>(default)" for a device without a name.
std::string deviceLine(const std::string& prefix, const std::string& name) {
  return prefix + (name.empty() ? std::string("(default)") : name);
}

// The simple result that an end point's connection posts to the machine.
bool isSimpleResultFrom(const IPtr<IAssociativeArray>& result, const std::string& name) {
  Variant message;
  // The existence check comes first, so a result of another kind answers false instead of being
  // read for a variable it does not have.
  if (!result || !result->variableExists(SIMPLE_RESULT_USER_MESSAGE)) return false;
  result->getVariable(SIMPLE_RESULT_USER_MESSAGE, message);
  // The match is exact. A result posted for "IndySkypeReceive1" therefore cannot move on the step
  // that waits for "IndySkypeSend1".
  return VarToStr(message) == name;
}

// A device step (1 to 3): forgets the previous reply and asks; the reply of its kind is kept,
// logged as prefix + its name (or "(default)") and moves the machine on.
template <class TReply>
void bindDeviceStep(TVSI_StateMachineStep* step, IPtr<TReply>& kept,
                    std::function<void(std::string& sentText)> ask,
                    bool (*isReply)(const IPtr<ISkypeEvent>&, IPtr<TReply>&), std::string prefix,
                    std::function<void(const std::string&)> log) {
  TVSI_StateMachine* machine = step->stateMachine();
  // kept refers to a field of the form, so the reply lands there and the handlers must not run
  // once the form is gone. It is cleared before asking, so that a query without a reply leaves
  // null and not the device of an earlier run.
  step->OnExecute = [&kept, ask](TObject*) {
    kept = nullptr;
    std::string sent;
    ask(sent);
    // The empty result reports no outcome; the step ends when the reply handler below calls
    // nextStep.
    return IPtr<IStateMachineStepResult>();
  };
  step->OnProcessSkypeResults = [machine, &kept, isReply, prefix, log](
                                    TObject*, const IPtr<ISkypeEvent>& e, TStateMachineStepStatus&,
                                    IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {
    IPtr<TReply> reply;
    // Skype events of other kinds can arrive while the step waits. They are passed over and the
    // step goes on waiting.
    if (!isReply(e, reply)) return;
    // The reply is stored before nextStep, because a later step may depend on it: step 4 reads the
    // video device that step 3 kept.
    kept = reply;
    log(deviceLine(prefix, reply->getDeviceName()));
    machine->nextStep();
  };
}

// Keeps the last `limit` lines of a memo.
void trimLines(TMemo* memo, int32_t limit) {
  // Deleting from the top removes the oldest lines first: 5 lines with a limit of 3 take two
  // deletions. The limit must not be negative, since even an empty memo would still exceed it.
  TStrings* lines = memo->Lines();
  while (lines->Count() > limit) lines->Delete(0);
}

}  // namespace

TfrmManageSkypeCallToRobot::TfrmManageSkypeCallToRobot(TComponent* AOwner)
    : TShellForm(AOwner), cipher_(newPipeMessageCipher()) {
  restorePositionAtStartUp_ = true;
  SetName("frmManageSkypeCallToRobot");
  SetCaption("Manage Skype Call to Robot");
  // These calls depend on their order: the machine is placed on tabComponents, the handlers
  // dereference both the components and the steps, and the sound events are bound to the end
  // points that makeComponents creates.
  makeComponents();
  makeMachine();
  bindHandlers();
  bindSoundEndPoints();
  // Receives the texts that postMsgForDisplay posts, so that they are added to a memo in the
  // window's own thread.
  SetMessageHandler(WM_POST_MSG_FOR_DISPLAY, &TfrmManageSkypeCallToRobot::WMPostMsgForDisplay);
}

// The parts that need an order of release, the end points and the resamplers, are let go in
// DoDestroy and not here.
TfrmManageSkypeCallToRobot::~TfrmManageSkypeCallToRobot() = default;

// Components created with this form as owner are freed with it. The two sound end points are held
// by unique_ptr instead, so that DoDestroy can end them at a chosen moment.
void TfrmManageSkypeCallToRobot::makeComponents() {
  pagMain = addControl<TPageControl>(this, "pagMain");
  pagMain->SetAlign(alClient);
  const auto tab = [this](const std::string& name, const std::string& caption) {
    TTabSheet* sheet = newNamedChild<TTabSheet>(this, pagMain, name);
    sheet->SetPageControl(pagMain);
    sheet->SetCaption(caption);
    return sheet;
  };
  tabComponents = tab("tabComponents", "Components");
  tabInitialize = tab("tabInitialize", "Initialize");
  tabRecording = tab("tabRecording", "Recording");
  tabEvernote = tab("tabEvernote", "Evernote");
  tabChatLog = tab("tabChatLog", "Chat Log");
  tabCommandHistory = tab("tabCommandHistory", "Command History");
  tabSkype = tab("tabSkype", "Skype");
  tabStateMachineStatuses = tab("tabStateMachineStatuses", "State Machine Statuses");
  tabErrors = tab("tabErrors", "Errors");
  pagMain->SetActivePage(tabChatLog);

  const auto memo = [this](TTabSheet* parent, const std::string& name) {
    TMemo* m = addControl<TMemo>(parent, name);
    m->SetAlign(alClient);
    return m;
  };
  memoInitialize = memo(tabInitialize, "memoInitialize");
  memoRecording = memo(tabRecording, "memoRecording");
  memoChatLog = memo(tabChatLog, "memoChatLog");
  memoCommandHistory = memo(tabCommandHistory, "memoCommandHistory");
  memoErrors = memo(tabErrors, "memoErrors");
  memoStateMachineStatuses = memo(tabStateMachineStatuses, "memoStateMachineStatuses");

  cmdRecord = addControl<TButton>(tabInitialize, "cmdRecord");
  cmdRecord->SetCaption("RECORD");
  // RECORD is enabled when the form is shown or a call is in progress, and disabled again by its
  // own click and by the end of the call.
  cmdRecord->SetEnabled(false);
  cmdCancel_initialize = addControl<TButton>(tabInitialize, "cmdCancel_initialize");
  cmdCancel_initialize->SetCaption("CANCEL");
  chkLinkAudioToSkype = addControl<TCheckBox>(this, "chkLinkAudioToSkype");
  chkLinkAudioToSkype->SetCaption("Link audio to Skype?");
  // More than a display option: step 6 fails when this box is not checked.
  chkLinkAudioToSkype->SetChecked(true);
  chkLockRobot = addControl<TCheckBox>(this, "chkLockRobot");
  chkLockRobot->SetCaption("Lock Robot");
  chkLockRobot->SetChecked(true);

  segDroppedFrames_toskype = addControl<TSegmentDisplay>(tabSkype, "segDroppedFrames_toskype");
  segDroppedFrames_fromskype = addControl<TSegmentDisplay>(tabSkype, "segDroppedFrames_fromskype");
  segDroppedFrames_toskype->SetValue(0);
  segDroppedFrames_fromskype->SetValue(0);
  frameSocketStatus_toskype = new TframeSocketStatus(this);
  frameSocketStatus_toskype->SetName("frameSocketStatus_toskype");
  frameSocketStatus_toskype->SetParent(tabSkype);
  frameSocketStatus_fromskype = new TframeSocketStatus(this);
  frameSocketStatus_fromskype->SetName("frameSocketStatus_fromskype");
  frameSocketStatus_fromskype->SetParent(tabSkype);

  timOnceASecond = new TTimer(this);
  timOnceASecond->SetName("timOnceASecond");
  // Off until startUpForm enables it; closeForm turns it off again.
  timOnceASecond->SetEnabled(false);
  ShowErrorsComponent1 = addControl<TShowErrorsComponent>(this, "ShowErrorsComponent1");

  // The names of the end points are also keys. An end point's connection is reported by its name
  // and the waiting step compares that name, so the two must differ.
  IndySkypeSend1 = std::make_unique<TIndySkypeSend>("IndySkypeSend1");
  IndySkypeReceive1 = std::make_unique<TIndySkypeReceive>("IndySkypeReceive1");
  SkypeComponent1 = new TSkypeComponent(this);
  SkypeComponent1->SetName("SkypeComponent1");
  RRMEvents1 = new TRRMEvents(this);
  RRMEvents1->SetName("RRMEvents1");

  DXCaptureFilterComponent1 = new TDXCaptureFilterComponent(this);
  DXCaptureFilterComponent1->SetName("DXCaptureFilterComponent1");
  DXChainComp_mic2skype = new TDXChainComponent_wavaudio(this);
  DXChainComp_mic2skype->SetName("DXChainComp_mic2skype");
  DXChainComp_skype2spkr = new TDXChainComponent_wavaudio(this);
  DXChainComp_skype2spkr->SetName("DXChainComp_skype2spkr");

  // Comes after the controls exist, because it moves some of them to new parents and reads the
  // height of the status frames.
  layOut();

  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  mnuDebug = new TMenuItem(this);
  mnuDebug->SetName("mnuDebug");
  mnuDebug->SetCaption("Debug");
  MainMenu1->Items()->Add(mnuDebug);
  mnuShowDebugTabs = new TMenuItem(this);
  mnuShowDebugTabs->SetName("mnuShowDebugTabs");
  mnuShowDebugTabs->SetCaption("Show Debug Tabs");
  mnuDebug->Add(mnuShowDebugTabs);
}

void TfrmManageSkypeCallToRobot::layOut() {
  // Centred on the server's main form, at a size that shows its tabs; the two options on a
  // panel along the bottom, RECORD and CANCEL on a panel below the Initialize log.
  SetPosition(poMainFormCenter);
  SetClientWidth(720);
  SetClientHeight(440);
  TPanel* options = addControl<TPanel>(this, "pnlOptions");
  options->SetCaption("");
  options->SetHeight(29);
  options->SetAlign(alBottom);
  // The check boxes were created on the form itself. The parent is changed before the bounds are
  // set, because the coordinates are relative to the parent.
  chkLinkAudioToSkype->SetParent(options);
  chkLinkAudioToSkype->SetBounds(8, 6, 170, 17);
  chkLockRobot->SetParent(options);
  chkLockRobot->SetBounds(186, 6, 110, 17);
  TPanel* buttons = addControl<TPanel>(tabInitialize, "pnlInitializeButtons");
  buttons->SetCaption("");
  buttons->SetHeight(33);
  buttons->SetAlign(alBottom);
  cmdRecord->SetParent(buttons);
  cmdRecord->SetBounds(8, 4, 90, 25);
  cmdCancel_initialize->SetParent(buttons);
  cmdCancel_initialize->SetBounds(106, 4, 90, 25);
  // The Skype tab: each sound direction's counter beside its socket status.
  int top = 8;
  for (auto [counter, status] : {std::pair{segDroppedFrames_toskype, frameSocketStatus_toskype},
                                 std::pair{segDroppedFrames_fromskype, frameSocketStatus_fromskype}}) {
    counter->SetBounds(8, top, 110, 23);
    status->SetLeft(126);
    status->SetTop(top);
    // A row takes at least 31 pixels, the counter's 23 plus a gap of 8. A status frame 20 high
    // gives max(31, 28) = 31, so the next row starts at 39; one 40 high gives 48 and a start at
    // 56.
    top += std::max(31, status->Height() + 8);
  }
}

void TfrmManageSkypeCallToRobot::makeMachine() {
  statemRecordSkypeCall_ = newMachine(this, tabComponents, "statemRecordSkypeCall_",
                                      "Sets up everything required for recording a Skype call",
                                      RECORD_SKYPE_CALL_SECONDS);
  // The order of this list is the order of the run, and the handlers rely on it: the video device
  // is asked for before it is replaced, and each listen step precedes its connect step, which
  // passes on the port that the listen step stored.
  newSteps(
      this, statemRecordSkypeCall_,
      {
          {&stepConnectRovio_recskypecall_, "stepConnectRovio_recskypecall_", 0,
           "Connect to Rovio"},
          {&stepGetAudioIn_recskypecall_, "stepGetAudioIn_recskypecall_", 0,
           "Requests Skype's currently selected audio input device"},
          {&stepGetAudioOut_recskypecall_, "stepGetAudioOut_recskypecall_", 0,
           "Requests Skype's currently selected audio output device"},
          {&stepGetVideoIn_recskypecall_, "stepGetVideoIn_recskypecall_", 0,
           "Requests Skype's currently selected video input device"},
          {&stepSetVideoIn_recskypecall_, "stepSetVideoIn_recskypecall_", 0,
           "Tells Skype to user our DirectShow video filter"},
          {&stepStartDXChains_recskypecall_, "stepStartDXChains_recskypecall_", 0,
           "Initializing the DirectShow filter graphs that handle audio input and output"},
          {&stepListenForAudioInConnect_recskypecall_, "stepListenForAudioInConnect_recskypecall_",
           0, "Start listening for Skype to connect so we can send it audio"},
          {&stepConnectMicToSkype_recskypecall_, "stepConnectMicToSkype_recskypecall_", 0,
           "Telling Skype to connect to us to send us audio"},
          {&stepListenForAudioOutConnect_recskypecall_,
           "stepListenForAudioOutConnect_recskypecall_", 0,
           "Start listening for Skype to connect so we can receive audio from it"},
          {&stepConnectSkypeToSpkr_recskypecall_, "stepConnectSkypeToSpkr_recskypecall_", 0,
           "Telling Skype to connect to us in order to receive audio from Skype"},
          {&stepStartVideoTransmit_recskypecall_, "stepStartVideoTransmit_recskypecall_", 0,
           "Initiates video transmission to Skype"},
          {&stepSuccess_recskypecall_, "stepSuccess_recskypecall_", 0, "Recording begins now."},
      });
}

// --- handlers ---

void TfrmManageSkypeCallToRobot::bindHandlers() {
  cmdRecord->OnClick = [this](TObject* s) { cmdRecordClick(s); };
  cmdCancel_initialize->OnClick = [this](TObject*) { Hide(); };
  // The item's check mark is turned over first and then read back, so the mark and the visible
  // tabs agree.
  mnuShowDebugTabs->OnClick = [this](TObject*) {
    mnuShowDebugTabs->SetChecked(!mnuShowDebugTabs->Checked());
    showDebugTabs(mnuShowDebugTabs->Checked());
  };
  timOnceASecond->OnTimer = [this](TObject* s) { timOnceASecondTimer(s); };
  ShowErrorsComponent1->OnViewErrors = [this](TShowErrorsComponent*, bool&) {
    pagMain->SetActivePage(tabErrors);
  };

  SkypeComponent1->vsi_OnCallInProgress = [this](TSkypeComponent*, const IPtr<ISKD_CallStatus>&) {
    cmdRecord->SetEnabled(true);
    return true;
  };
  SkypeComponent1->vsi_OnCallIsFinished = [this](TSkypeComponent* s,
                                                 const IPtr<ISKD_CallStatus>& status) {
    return SkypeComponent1CallIsFinished(s, status);
  };
  SkypeComponent1->vsi_OnChatMsgBodyReceived = [this](TSkypeComponent* s,
                                                      const IPtr<ISKD_ChatMessageBody>& body) {
    return SkypeComponent1ChatMsgBodyReceived(s, body);
  };
  // These two events need no work from this form; the handlers only answer true.
  SkypeComponent1->vsi_OnIncomingCallIsReady =
      [](TSkypeComponent*, const IPtr<ISkypeIncomingCallIsReady>&) { return true; };
  SkypeComponent1->vsi_OnAP2APStreamIsReady =
      [](TSkypeComponent*, const IPtr<ISkypeCallEnvironmentIsReady>&) { return true; };

  RRMEvents1->OnRequestReceived = [this](const IPtr<INewPipeMessageFromDataLink>& message) {
    return processRemoteRequest(message);
  };
  RRMEvents1->OnClientMessageReceived = [this](const IPtr<INewPipeMessageFromDataLink>& message) {
    RRMEvents1ClientMessageReceived(message);
  };
  RRMEvents1->OnClientIsReady = [](const TApplicationIdentityRec&,
                                   const IPtr<INewPipeMessageFromDataLink>&) { return true; };

  TVSI_StateMachine* m = statemRecordSkypeCall_;
  // Fixes the call that the run works on. The later steps and the check in
  // SkypeComponent1CallIsFinished use this stored ID, so they keep to the same call even if
  // Skype's current call changes.
  m->vsi_OnInitialize = [this](TObject*) {
    callID_ = getGlobalSkypeCommManager()->getCurrentCall().callID;
  };
  m->vsi_OnBgException = [this](TObject*, const Exception& E, bool& bRaiseException) {
    // A step that raised or ran out of time ends the run as failed; nothing reaches the
    // message loop.
    bRaiseException = false;
    addInitializeLine("ERROR: " + E.Message);
    showError(E.Message);
    // A time-out is told apart by its exception class and marked in the error object, so a
    // receiver need not read the message text to recognise it.
    const bool isTimeOut = dynamic_cast<const ETimeOut*>(&E) != nullptr;
    statemRecordSkypeCall_->triggerFailureNotification(IPtr<IErrorObject>(
        new TErrorObject(E.Message, STATEM_ERROR, isTimeOut, true, E.ClassName(), nullptr)));
  };
  m->vsi_OnPreProcessFailure = [this](TObject*, const IPtr<IErrorObject>& error, bool& pass) {
    std::string text;
    // A failure without an error object still adds a line to the log, an empty one.
    if (error) error->getErrorMessage(text);
    addInitializeLine(text);
    pass = true;
  };
  m->vsi_OnPreProcessResults =
      [this](TObject*, const IPtr<IPostMessageUserData>& r) -> IPtr<IStateMachineStepResult> {
    IPtr<IErrorObject> error;
    // Only a result that is also an error object is logged and turned into a step result here.
    // Null is returned for the others, such as the simple result of a sound end point, which the
    // waiting step handles itself.
    if (!Supports(r, error)) return nullptr;
    std::string text;
    error->getErrorMessage(text);
    addInitializeLine(text);
    return statemRecordSkypeCall_->buildPreProcessResults_stepresult(error);
  };

  // 0: the robot connection is the main form's.
  stepConnectRovio_recskypecall_->OnExecute = [m](TObject*) {
    m->nextStep();
    return IPtr<IStateMachineStepResult>();
  };

  // 1 to 3: the devices Skype uses now; each reply is kept and logged.
  const auto log = [this](const std::string& line) { addInitializeLine(line); };
  // The three queries differ only in the call made and the type of reply. The two audio queries
  // pass the call ID and the video query passes the machine's request ID. Both are read inside the
  // lambdas, when the step runs, because callID_ is not set until a run starts.
  bindDeviceStep<ISKD_AudioIn>(
      stepGetAudioIn_recskypecall_, audioIn_,
      [this](std::string& sent) { getGlobalSkypeCommManager()->getAudioIn(callIDText(), sent); },
      &isSkypeAudioIn, "Using input audio device: ", log);
  bindDeviceStep<ISKD_AudioOut>(
      stepGetAudioOut_recskypecall_, audioOut_,
      [this](std::string& sent) { getGlobalSkypeCommManager()->getAudioOut(callIDText(), sent); },
      &isSkypeAudioOut, "Using output audio device: ", log);
  bindDeviceStep<ISKD_VideoIn>(
      stepGetVideoIn_recskypecall_, videoIn_,
      [m](std::string& sent) {
        getGlobalSkypeCommManager()->getVideoIn(m->getCurrentRequestID(), sent);
      },
      &isSkypeVideoIn, "Using input video device: ", log);

  // 4: the robot's camera becomes Skype's video input.
  stepSetVideoIn_recskypecall_->OnExecute = [this, m](TObject*) {
    // videoIn_ is also cleared by SkypeComponent1CallIsFinished, so a call that ends after step 3
    // can leave nothing here. Without the original device there would be nothing to restore later,
    // so the step raises before it changes Skype's setting.
    if (!videoIn_)
      throw Exception(where("stepSetVideoIn_recskypecall_Execute") +
                      "The originally selected Skype video device is unassigned.");
    // With the robot's device already selected there is no change to wait for, so the step moves
    // on by itself. videoIn_ then holds the robot's device, and the end of the call restores
    // nothing.
    if (videoIn_->getDeviceName() == ROBOT_VIDEO_DEVICE_NAME) {
      addInitializeLine(std::string("Skype is already using our input video device: ") +
                        ROBOT_VIDEO_DEVICE_NAME);
      m->nextStep();
      return IPtr<IStateMachineStepResult>();
    }
    std::string sent;
    getGlobalSkypeCommManager()->setVideoIn(ROBOT_VIDEO_DEVICE_NAME, m->getCurrentRequestID(),
                                            sent);
    return IPtr<IStateMachineStepResult>();
  };
  stepSetVideoIn_recskypecall_->OnProcessSkypeResults =
      [this, m](TObject*, const IPtr<ISkypeEvent>& e, TStateMachineStepStatus&,
                IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {
        IPtr<ISKD_VideoIn> reply;
        // Only a change of the video input ends the wait; the name in the reply is not compared
        // with the requested one.
        if (!isSkypeVideoInChanged(e, reply)) return;
        const std::string name = reply->getDeviceName();
        // An empty name is logged as an error, but the run still goes on to the next step.
        addInitializeLine("Skype is now using input video device: " +
                          (name.empty() ? std::string("(error, no name given)") : name));
        m->nextStep();
      };

  // 5: the chains are not used for Skype sessions.
  stepStartDXChains_recskypecall_->OnExecute = [this, m](TObject*) {
    addInitializeLine("DirectShow not in use for audio streams, skipping.");
    m->nextStep();
    return IPtr<IStateMachineStepResult>();
  };

  // 6 to 9: the two call-sound end points listen, and Skype is told to connect to each.
  bindSoundSteps(stepListenForAudioInConnect_recskypecall_, stepConnectMicToSkype_recskypecall_,
                 *IndySkypeSend1, toSkypePort_,
                 &ISkypeCommManager::connectSkypeToPort_outgoingaudio, [this] {
                   // Raised inside the listen step's try block, so an unchecked box ends as a
                   // logged error result of that step and no port is opened.
                   if (!chkLinkAudioToSkype->Checked())
                     throw Exception(where("stepListenForAudioInConnect_recskypecall_Execute") +
                                     "This code jumps to the wrong step.");
                 });
  // The direction from Skype has no precondition: the null function tests as false in the listen
  // step and is not called.
  bindSoundSteps(stepListenForAudioOutConnect_recskypecall_, stepConnectSkypeToSpkr_recskypecall_,
                 *IndySkypeReceive1, fromSkypePort_,
                 &ISkypeCommManager::connectSkypeToPort_incomingaudio, nullptr);

  // 10: Skype sends the robot's camera.
  stepStartVideoTransmit_recskypecall_->OnExecute = [this, m](TObject*) {
    const std::string stepName = stepStartVideoTransmit_recskypecall_->Name();
    const IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
    // If video already runs there is no start event to wait for, so the step moves on without
    // asking Skype.
    if (manager->isVideoCallInProgress()) {
      const std::string text = "Video transmission is already in progress.  Moving to next step...";
      addInitializeLine(text);
      postComponentDiagnosticMessage(text, stepName);
      m->nextStep();
      return IPtr<IStateMachineStepResult>();
    }
    const std::string text = "Asking Skype to begin video transmission, waiting for response.";
    addInitializeLine(text);
    postComponentDiagnosticMessage(text, stepName);
    std::string sent;
    // No outcome is known yet; the handler below ends the step when Skype reports that video has
    // started.
    manager->startSendingVideo(callID_, m->getCurrentRequestID(), sent);
    return IPtr<IStateMachineStepResult>();
  };
  stepStartVideoTransmit_recskypecall_->OnProcessSkypeResults =
      [this, m](TObject*, const IPtr<ISkypeEvent>& e, TStateMachineStepStatus&,
                IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {
        IPtr<ISKD_CallVideoStatus> status;
        // The call ID is part of the check, so video that starts in another call does not end this
        // step.
        if (!isSkypeVideoStatus_started(e, callID_, status)) return;
        addInitializeLine("Video transmission started.");
        m->nextStep();
      };

  // 11: the requester learns that the call is joined to the robot.
  stepSuccess_recskypecall_->OnExecute = [this](TObject*) {
    // Empties the chat log at the moment of joining, so that it holds the messages of the joined
    // call from here on.
    memoChatLog->Lines()->Clear();
    // requester_ is null when the run was started by the RECORD button; then there is nobody to
    // inform and the step still succeeds.
    if (requester_) requester_->sendSimpleResult(newSimpleResult_basic(SKYPE_CONNECTIONS_MADE));
    stepSuccess_recskypecall_->triggerSuccess(nullptr);
    return IPtr<IStateMachineStepResult>();
  };
}

void TfrmManageSkypeCallToRobot::bindSoundSteps(TVSI_StateMachineStep* listen,
                                                TVSI_StateMachineStep* connect,
                                                TIndySkype& endPoint, int32_t& port,
                                                TConnectSkypeToPort tellSkype,
                                                std::function<void()> precondition) {
  // Binds one pair of steps for one sound direction. endPoint and port are captured by reference
  // and must outlive the steps; port carries the number from the listen handler to the connect
  // handler. tellSkype is a pointer to a member function, so the same code serves outgoing and
  // incoming sound.
  TVSI_StateMachine* m = statemRecordSkypeCall_;
  listen->OnExecute = [this, m, listen, &endPoint, &port,
                       precondition](TObject*) -> IPtr<IStateMachineStepResult> {
    try {
      if (precondition) precondition();
      // Bound to port 0 of 127.0.0.1 and read back: no other program can take the port between.
      port = endPoint.ListenOnFreePort();
      // The port is stored before this call, because the step that follows sends it to Skype.
      m->nextStep();
      return nullptr;
    } catch (const Exception& E) {
      // Caught here, so a failed listen becomes this step's own result, of type GENERAL_ERROR and
      // not marked as a time-out, and does not pass through vsi_OnBgException.
      addInitializeLine("ERROR: " + E.Message);
      return listen->buildStepResult(IPtr<IErrorObject>(
          new TErrorObject(E.Message, GENERAL_ERROR, false, true, E.ClassName(), nullptr)));
    }
  };
  // port is captured by reference and read when the step runs. Captured by value, it would hold
  // the number from before the listen step.
  connect->OnExecute = [this, &port, tellSkype](TObject*) {
    std::string sent;
    (getGlobalSkypeCommManager().get()->*tellSkype)(callID_, callIDText(), port, sent);
    return IPtr<IStateMachineStepResult>();
  };
  // The end point's own simple result, posted when Skype connected to it, moves on.
  connect->OnProcessSimpleResults =
      [m, &endPoint](TObject*, const IPtr<IAssociativeArray>& result, TStateMachineStepStatus&,
                     IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {
        // Moves on only for this pair's own end point. If IndySkypeSend1 reports while the machine
        // waits for IndySkypeReceive1, the names differ and the step keeps waiting.
        if (isSimpleResultFrom(result, endPoint.name())) m->nextStep();
      };
}

void TfrmManageSkypeCallToRobot::bindSoundEndPoints() {
  IndySkypeSend1->OnConnected = [this](TIndySkype* s, TIdSimpleServer*) {
    announceConnected(*s, frameSocketStatus_toskype, true);
  };
  IndySkypeSend1->OnDisconnected = [this](TIndySkype* s, TIdSimpleServer*) {
    announceConnected(*s, frameSocketStatus_toskype, false);
  };
  IndySkypeReceive1->OnConnected = [this](TIndySkype* s, TIdSimpleServer*) {
    announceConnected(*s, frameSocketStatus_fromskype, true);
  };
  IndySkypeReceive1->OnDisconnected = [this](TIndySkype* s, TIdSimpleServer*) {
    announceConnected(*s, frameSocketStatus_fromskype, false);
  };
  // Runs in the end point's listen thread, so soundFromSkype must not touch controls and takes the
  // locks for what it shares with the main thread.
  IndySkypeReceive1->OnBgDataAvailable = [this](TIdSimpleServer*, const uint8_t* data, int count) {
    soundFromSkype(data, count);
  };
}

void TfrmManageSkypeCallToRobot::announceConnected(TIndySkype& endPoint, TframeSocketStatus* frame,
                                                   bool connected) {
  frame->setStatusText(connected ? "Connected" : "Disconnected");
  // Only a connection made during a run is reported, since otherwise no step waits for it. The
  // result carries the end point's name: when IndySkypeSend1 connects in step 7, the result
  // "IndySkypeSend1" passes isSimpleResultFrom and the machine goes to step 8. A disconnection
  // changes only the status text.
  if (connected && statemRecordSkypeCall_->isBusy())
    statemRecordSkypeCall_->getIntfRequestStep()->sendResult(
        IPtr<IPostMessageUserData>(newSimpleResult_basic(endPoint.name())));
}

// --- form life ---

void TfrmManageSkypeCallToRobot::DoShow() {
  TShellForm::DoShow();
  // Makes RECORD available each time the form is shown, without waiting for a call event.
  cmdRecord->SetEnabled(true);
}

void TfrmManageSkypeCallToRobot::startUpForm() {
  // The frame start-up message goes out after this, from the form pattern.
  pagMain->SetActivePage(tabInitialize);
  memoChatLog->Lines()->Clear();
  memoCommandHistory->Lines()->Clear();
  {
    // The resamplers exist from here until releaseSoundAndReplies; while one is null, sound in its
    // direction is dropped. Each direction has its own lock, so sending to Skype does not wait for
    // sound coming from it.
    std::lock_guard<std::mutex> guard(toSkypeLock_);
    resampleToSkype_ = std::make_unique<TAudioResample>(1, 16);
  }
  {
    std::lock_guard<std::mutex> guard(fromSkypeLock_);
    resampleFromSkype_ = std::make_unique<TAudioResample>(1, 16);
  }
  // Taken over once per start, so a later change of the component's rate has no effect until the
  // next start. soundFromSkype loads the value in the listen thread.
  speakerRate_ = DXCaptureFilterComponent1->vsi_WavFmt_SampleRate;
  SkypeComponent1->subscribeToSkypeCommManager();
  // Hands over the events after the logs, resamplers and Skype subscription are ready, because
  // requests can reach this form from then on. Nothing happens when no host for them has been set.
  if (vsi_HandOffRRMEvents) vsi_HandOffRRMEvents(RRMEvents1);
  timOnceASecond->SetEnabled(true);
}

void TfrmManageSkypeCallToRobot::closeForm(bool wasStarted) {
  // A form that was not started has no timer, chains or resamplers to stop.
  if (!wasStarted) return;
  timOnceASecond->SetEnabled(false);
  doStartStopDirectShowFilterChains(false);
  // The end points are not ended here. Sound that still arrives finds no resampler and is dropped
  // until startUpForm makes new ones.
  releaseSoundAndReplies();
}

void TfrmManageSkypeCallToRobot::DoDestroy() {
  TShellForm::DoDestroy();
  // Set before the end points go, so that soundFromSkype returns at once for blocks that still
  // arrive during the teardown.
  terminating_ = true;
  // The request result manager no longer hands requests to a form that goes.
  if (vsi_HandOffRRMEvents) vsi_HandOffRRMEvents(nullptr);
  // The end points' listen threads end before the resamplers they use go.
  {
    // sendAudioToSkype_direct holds the same lock while it uses the end point, so the end point
    // cannot be destroyed in the middle of a send; later calls find it null and return.
    std::lock_guard<std::mutex> guard(toSkypeLock_);
    IndySkypeSend1.reset();
  }
  // fromSkypeLock_ is deliberately not held here. The listen thread takes it in soundFromSkype, so
  // holding it while that thread is being ended could leave both waiting for each other.
  IndySkypeReceive1.reset();
  // May run a second time after closeForm; clearing pointers that are already null does nothing.
  releaseSoundAndReplies();
}

void TfrmManageSkypeCallToRobot::releaseSoundAndReplies() {
  audioIn_ = nullptr;
  audioOut_ = nullptr;
  videoIn_ = nullptr;
  {
    // Taken so that a block being resampled in another thread is finished before its resampler
    // goes.
    std::lock_guard<std::mutex> guard(toSkypeLock_);
    resampleToSkype_.reset();
  }
  std::lock_guard<std::mutex> guard(fromSkypeLock_);
  resampleFromSkype_.reset();
}

void TfrmManageSkypeCallToRobot::setRequestResultManagerHost(
    TfrmRequestResultManagerForSkype* host) {
  // Keeps the bare pointer, so host must not be null and must outlive this form: DoDestroy calls
  // it one last time with nullptr to withdraw the events.
  vsi_HandOffRRMEvents = [host](TRRMEvents* events) { host->setRRMEvents(events); };
}

void TfrmManageSkypeCallToRobot::setCallToRobotHost(std::shared_ptr<ICallToRobotHost> host) {
  // The host is replaced in the owner's thread only, but read from other threads too, hence the
  // lock below.
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  // Declared before the guard because locals are destroyed in reverse order: the lock is released
  // first, then the old host. A host whose destructor called callToRobotHost would otherwise wait
  // for a lock that its own thread holds.
  std::shared_ptr<ICallToRobotHost> previous;  // let go of after the lock
  std::lock_guard<std::mutex> guard(hostLock_);
  previous = std::move(host_);
  host_ = std::move(host);
}

std::shared_ptr<ICallToRobotHost> TfrmManageSkypeCallToRobot::callToRobotHost() const {
  std::lock_guard<std::mutex> guard(hostLock_);
  // The copy is made under the lock and shares ownership, so a caller can go on using the host
  // even if setCallToRobotHost replaces it meanwhile.
  return host_;
}

// --- operations ---

void TfrmManageSkypeCallToRobot::startRemlinkSession(
    const IPtr<ITinySocketEasyInterface>& requester) {
  if (!requester)
    throw Exception(where("startRemlinkSession") +
                    "The tiny easy socket interface object is unassigned.");
  // The counters start at zero for each session. This comes before the connection check, so a
  // session that is refused for want of a master connection has reset them too.
  droppedToSkype_ = 0;
  droppedFromSkype_ = 0;
  segDroppedFrames_toskype->SetValue(0);
  segDroppedFrames_fromskype->SetValue(0);
  // One copy of the pointer serves both checks, so the host cannot change between the test for
  // null and the question about its connection.
  const std::shared_ptr<ICallToRobotHost> host = callToRobotHost();
  if (!host || !host->hasMasterConnection())
    throw Exception(where("startRemlinkSession") + "The master connection is not assigned.");
  runSetUp(requester);
}

void TfrmManageSkypeCallToRobot::cmdRecordClick(TObject*) {
  // Disabled before the run starts, so a second click cannot start another one.
  cmdRecord->SetEnabled(false);
  cmdCancel_initialize->SetEnabled(false);
  memoChatLog->Lines()->Clear();
  // No requester: the progress of this run shows only on the form, and the last step sends no
  // result.
  runSetUp(nullptr);
}

void TfrmManageSkypeCallToRobot::runSetUp(const IPtr<ITinySocketEasyInterface>& requester) {
  // Stored before the machine starts, because the last step reads it. It replaces the requester of
  // the previous run, and null clears it.
  requester_ = requester;
  TExtendedResourceID local;
  getLocalExtendedResourceID(local);
  statemRecordSkypeCall_->executeSkype(local, false, 0);
}

void TfrmManageSkypeCallToRobot::sendAudioToSkype_direct(const void* buffer, int byteCount,
                                                         int inputSampleRate) {
  // Wrong arguments raise even when no call is connected, while a missing connection is a normal
  // state and returns quietly further down.
  if (!buffer)
    throw Exception(where("sendAudioToSkype_direct") + "The buffer parameter is unassigned.");
  if (byteCount < 1)
    throw Exception(where("sendAudioToSkype_direct") + "The buffer length is less than 1.");
  // Held to the end of the method, so neither the resampler nor the end point can be released
  // between the check and the Send. Send only appends to a queue and does not wait for Skype, so
  // the lock is not held for the length of a socket write.
  std::lock_guard<std::mutex> guard(toSkypeLock_);
  // Sound that arrives before Skype has connected, or after the teardown, is dropped without being
  // counted.
  if (!resampleToSkype_ || !IndySkypeSend1 || !IndySkypeSend1->isConnected()) return;
  std::vector<uint8_t> block;
  // Resampling comes before the look at the queue, so the resampler receives each block in turn,
  // including those that are then dropped. For example, 3200 bytes of 16-bit mono at 32000
  // samples/s last 50 ms and become about 1600 bytes at 16000, or five deliveries of 320 bytes.
  resampleToSkype_->resampleByteBuffer(buffer, byteCount, inputSampleRate,
                                       SKYPE_CALL_SOUND_SAMPLE_RATE, block);
  // At most one block waits for Skype: a newer one is dropped and counted while it waits.
  if (IndySkypeSend1->getBufferedByteCount() != 0) {
    // Counts blocks, not bytes. If 320 bytes of an earlier block are still queued when a 1600-byte
    // block arrives, the whole new block is dropped and the counter rises by 1. This keeps the
    // delay from growing when Skype reads slowly.
    ++droppedToSkype_;
    // Shown at once on the GUI thread, else by the next tick of the timer.
    if (GetCurrentThreadId() == MainThreadID()) showDroppedFrames();
    return;
  }
  // The queue is empty at this point, so a block fits as long as it is no larger than the queue:
  // with the default 64000 bytes, 2 seconds of sound. A larger one raises ESendBufferOverflow. A
  // very short input may give no output, and then there is nothing to send.
  if (!block.empty()) IndySkypeSend1->Send(block.data(), int(block.size()));
}

void TfrmManageSkypeCallToRobot::soundFromSkype(const uint8_t* data, int count) {
  // Checked before any lock is taken, so that the listen thread can finish quickly while the form
  // is being destroyed.
  if (terminating_.load() || !data || count < 1) return;
  std::vector<uint8_t> block;
  {
    // Covers only the resampling. It is released before the host is called, so a slow transmission
    // to the robot does not hold up startUpForm or releaseSoundAndReplies.
    std::lock_guard<std::mutex> guard(fromSkypeLock_);
    if (!resampleFromSkype_) return;
    resampleFromSkype_->resampleByteBuffer(data, count, SKYPE_CALL_SOUND_SAMPLE_RATE,
                                           speakerRate_.load(), block);
  }
  const std::shared_ptr<ICallToRobotHost> host = callToRobotHost();
  // The length passed on is in bytes although the pointer is to 16-bit samples: 320 samples are
  // announced as 640. The local host pointer keeps the host alive during the call even if it is
  // replaced meanwhile.
  if (host && host->isSoundOutToRobotActive() && !block.empty())
    host->transmitAudioToRobot(reinterpret_cast<const int16_t*>(block.data()), int(block.size()));
}

bool TfrmManageSkypeCallToRobot::isVideoCallInProgress() {
  return getGlobalSkypeCommManager()->isVideoCallInProgress();
}

void TfrmManageSkypeCallToRobot::showDebugTabs(bool show) {
  // The Initialize, Chat Log and Errors tabs are not in this list and stay as they are.
  for (TTabSheet* sheet : {tabComponents, tabRecording, tabEvernote, tabCommandHistory, tabSkype,
                           tabStateMachineStatuses})
    sheet->SetTabVisible(show);
  chkLinkAudioToSkype->SetVisible(show);
  chkLockRobot->SetVisible(show);
}

void TfrmManageSkypeCallToRobot::doStartStopDirectShowFilterChains(bool start) {
  // Only stopping is supported. The parameter remains for callers that pass false; true raises
  // before a component is touched.
  if (start)
    throw Exception(where("doStartStopDirectShowFilterChains") +
                    "This method should never have been called because DirectShow has been "
                    "disabled currently for Skype sessions.");
  // The capture component before its chains, as the chains require.
  const std::vector<std::pair<TComponent*, std::function<void()>>> components = {
      {DXCaptureFilterComponent1, [this] { DXCaptureFilterComponent1->setActive(false); }},
      {DXChainComp_mic2skype, [this] { DXChainComp_mic2skype->setActive(false); }},
      {DXChainComp_skype2spkr, [this] { DXChainComp_skype2spkr->setActive(false); }}};
  for (const auto& [component, stop] : components) {
    // The name is written before and after each stop. If one raises, the missing "succeeded" line
    // shows which, and the components after it are not reached.
    OutputDebugString("> " + component->Name());
    stop();
    OutputDebugString("> " + component->Name() + " succeeded");
  }
}

// --- Skype events ---

bool TfrmManageSkypeCallToRobot::SkypeComponent1CallIsFinished(
    TSkypeComponent*, const IPtr<ISKD_CallStatus>& status) {
  // Another call that ends (one that rang during the robot's call) leaves this call's sound and
  // video as they are.
  if (callID_ > 0 && status && status->getCallStatus().callID != callID_) return true;
  // Reached for the end of this run's call, and also when no run has set callID_ yet or the event
  // carries no status.
  doStartStopDirectShowFilterChains(false);
  cmdRecord->SetEnabled(false);
  IndySkypeSend1->disconnect();
  IndySkypeReceive1->disconnect();
  // Skype gets back the device it had before step 4. If that was "Webcam", Skype is set to
  // "Webcam"; if it was already the robot's device, no other choice is known and nothing is
  // changed.
  if (videoIn_ && videoIn_->getDeviceName() != ROBOT_VIDEO_DEVICE_NAME) {
    const std::string name = videoIn_->getDeviceName();
    addInitializeLine("Restoring Skype to its originally selected video filter: " + name);
    std::string sent;
    // Passes a fixed text where the steps pass the machine's request ID, because no step of a run
    // waits for this reply.
    getGlobalSkypeCommManager()->setVideoIn(
        name, "TfrmManageSkypeCallToRobot.SkypeComponent1vsi_OnCallIsFinished", sent);
  }
  // The device of this call is restored once.
  videoIn_ = nullptr;
  return true;
}

bool TfrmManageSkypeCallToRobot::SkypeComponent1ChatMsgBodyReceived(
    TSkypeComponent*, const IPtr<ISKD_ChatMessageBody>& body) {
  if (!body)
    throw Exception(where("SkypeComponent1vsi_OnChatMsgBodyReceived") +
                    "The chat message body interface object is unassigned.");
  const TSKDRec_ChatMessageBody rec = body->getChatMessageBody();
  const IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
  const TSkypeCall call = manager->getCurrentCall();
  // Handles are compared without regard to case.
  const bool fromUs = SameText(rec.fromHandle, manager->getCurrentUserHandle());
  // The test for an empty handle is needed: without a call the partner is empty, and a message
  // with an empty sender would otherwise count as the partner's.
  const bool fromPartner =
      !call.partnerHandle.empty() && SameText(rec.fromHandle, call.partnerHandle);
  // Messages from anyone but the two parties of the call are left out of the log, and the event is
  // still answered with true.
  if (!fromUs && !fromPartner) return true;
  std::string line = rec.fromHandle + ": " + rec.body;
  const std::shared_ptr<ICallToRobotHost> host = callToRobotHost();
  // Adds the position in the recording: started at 10:00:00, a message at 10:01:30 gets
  // "00:01:30". The difference is formatted as a time of day, so it starts again from zero after
  // 24 hours.
  if (host && host->isRecording())
    line +=
        " (Movie index: " + FormatDateTime("hh:nn:ss", Now() - host->recordingStartedAt()) + ")";
  memoChatLog->Lines()->Add(line);
  return true;
}

// --- remote requests ---

void TfrmManageSkypeCallToRobot::checkRemoteAccess(
    const IPtr<INewPipeMessageFromDataLink>& message) {
  // A command passes when two things hold: it came over an application stream of the current call,
  // and that call's partner is a telepresence user. Otherwise the method logs the reason and
  // raises; a normal return means permission.
  TExtendedResourceID sender;
  message->getExtendedResourceID(sender);
  const IPtr<ISkypeCommManager> manager = getGlobalSkypeCommManager();
  const TSkypeCall call = manager->getCurrentCall();
  // Starts as refused, so no call, a blank partner or an empty stream list all leave it false.
  bool onCallStream = false;
  if (call.callID > 0 && !Trim(call.partnerHandle).empty()) {
    std::vector<TSkypeApplicationStreamIDRec> streams;
    manager->getRequestResultManager()->getAppStreamIDsForPartnerHandle(call.partnerHandle,
                                                                        streams);
    // The sender is identified by the text form of its stream ID, compared without regard to case.
    for (const TSkypeApplicationStreamIDRec& stream : streams)
      if (SameText(skypeStreamIDToString(stream), sender.resourceID)) onCallStream = true;
  }
  // The user list is consulted only for a sender on the call's stream, with the partner's handle
  // in lower case. If frmD is null the answer is no.
  const bool isUser =
      onCallStream && frmD && frmD->isTelepresenceUser(LowerCase(call.partnerHandle));
  if (isUser) return;
  // The exception that goes back to the requester says only that access is denied; which condition
  // failed is written to the local logs.
  const std::string text = where("processRemoteRequest") + "Access denied.";
  const std::string logLine = "Refused a robot command package from stream " + sender.resourceID +
                              (onCallStream ? ": the call's partner is not a telepresence user."
                                            : ": the stream is not the current call's.");
  memoCommandHistory->Lines()->Add(logLine);
  postComponentErrorMessage(logLine, Name());
  throw Exception(text);
}

bool TfrmManageSkypeCallToRobot::processRemoteRequest(
    const IPtr<INewPipeMessageFromDataLink>& message) {
  // This check and the next stand outside the try block, because without a message and its memo
  // interface there is no way to return an error to the requester. They raise to the caller
  // instead.
  if (!message)
    throw Exception(where("processRemoteRequest") + "The pipe message object is unassignd.");
  const IPtr<ITinySocketMemoInterface> memo = message->getTinySocketMemoInterface();
  if (!memo)
    throw Exception(where("processRemoteRequest") +
                    "The return to sender memo-interface object is unassigned.");
  const IPtr<IPipeMessageHeaderHelper> header = message->getHeaderFields();
  // False tells the caller that the message is not a command package and was not handled here.
  if (!header || header->getPipeRequestType() != PIPE_REQUEST_TYPE_CCJ_PACKAGE) return false;
  try {
    // Comes before decoding, so a refused package is neither decoded nor listed as a received
    // command nor passed to the host.
    checkRemoteAccess(message);
    IPtr<IPipeMessageHeaderHelper> decodedHeader;
    IPtr<ICustomCommandPackage> package;
    decodeCCJPackage(cipher_.get(), message, decodedHeader, package);
    memoCommandHistory->Lines()->Add(
        Format("[%s] - Received robot command: %s",
               {formatTimeOfDay(true, Now()), package->getCmdPkgCommandName()}));
    // The ID ties later replies to the request, so the package is not handed on without one.
    const std::string requestID = header->getPipeRequestID();
    if (requestID.empty())
      throw Exception(where("processRemoteRequest") +
                      "The new pipe message has an empty request step ID.");
    const std::shared_ptr<ICallToRobotHost> host = callToRobotHost();
    if (!host) throw Exception(where("processRemoteRequest") + "The main form is not assigned.");
    // The host gets its own reply interface, built from the memo and the request ID, so it answers
    // the requester directly and nothing is returned through this method.
    host->processCCJPackage(package, newTinySocketEasyInterface(memo, requestID), decodedHeader);
  } catch (const Exception& E) {
    // A refusal, a decoding error, a missing ID or host and a failure in the host all end here and
    // go back as an error reply; they do not reach the message loop.
    returnErrorToRequester("TfrmManageSkypeCallToRobot.processRemoteRequest", memo, E.ClassName(),
                           true, false, RUNTIME_EXCEPTION_ERROR, E.Message, header);
  }
  // Also true after a failure, since the request was recognised and its requester has been sent
  // the error.
  return true;
}

void TfrmManageSkypeCallToRobot::returnErrorToRequester(
    const std::string& origin, const IPtr<ITinySocketMemoInterface>& memo,
    const std::string& exceptionClassName, bool isException, bool isTimeOut,
    const std::string& errorType, const std::string& message,
    const IPtr<IPipeMessageHeaderHelper>& originalHeader, const std::string& richErrorDocument) {
  // The reply is encoded from the original header, so without it the error could not be matched to
  // its request. The checks here raise to the caller, as no reply can be built.
  if (!originalHeader)
    throw Exception(where("returnErrorToRequester") +
                    "The original header fields array is unassigned.");
  if (!memo) throw Exception("(" + origin + ") The socket memo interface object is unassigned.");
  if (Trim(message).empty()) throw Exception("(" + origin + ") The error message is blank.");
  // A blank type is replaced, so the receiver gets a type in each error; a blank message, in
  // contrast, is refused above.
  const std::string type = Trim(errorType).empty() ? std::string(GENERAL_ERROR) : errorType;
  IPtr<TPipeMessageErrorObject> error(new TPipeMessageErrorObject(message, type, false));
  // The class name and the two flags travel as extra variables, so that the remote side can tell
  // an exception or a time-out from other errors.
  error->addOrReplaceVariable(EO_EXCEPTION_CLASS_NAME, Variant(exceptionClassName));
  error->addOrReplaceVariable(EO_IS_EXCEPTION, Variant(isException));
  error->addOrReplaceVariable(EO_IS_TIMEOUT, Variant(isTimeOut));
  if (!richErrorDocument.empty())
    error->setRichErrorDocument(richErrorDocument, RTF_ERROR_DOCUMENT);
  // The error goes out in its encoded form together with the plain message text.
  memo->sendError(
      encodePipeMessage_error(cipher_.get(), IPtr<IPipeMessageErrorObject>(error), originalHeader),
      message, false);
}

void TfrmManageSkypeCallToRobot::RRMEvents1ClientMessageReceived(
    const IPtr<INewPipeMessageFromDataLink>& message) {
  // Progress messages are only informative, so an empty or unrelated one is ignored without an
  // exception, unlike in processRemoteRequest.
  if (!message) return;
  const IPtr<IPipeMessageHeaderHelper> header = message->getHeaderFields();
  if (!header || header->getPipeMessageID() != PROGRESS_MESSAGE_ID) return;
  memoCommandHistory->Lines()->Add(">PROGRESS MESSAGE from remote client: " +
                                   decipherPipeText(cipher_.get(), message->getBody()));
}

// --- logs ---

std::string TfrmManageSkypeCallToRobot::callIDText() const { return IntToStr(callID_); }

void TfrmManageSkypeCallToRobot::addInitializeLine(const std::string& text) {
  memoInitialize->Lines()->Add(text);
}

void TfrmManageSkypeCallToRobot::postMsgForDisplay(const std::string& text) {
  // Posting returns without waiting for the text to be shown. The object travels with the window
  // message and is taken over in WMPostMsgForDisplay.
  PostMessageWithUserDataIntf(Handle(), WM_POST_MSG_FOR_DISPLAY, 3,
                              IPtr<IPostMessageUserData>(new TPostMessageUserData(text)));
}

void TfrmManageSkypeCallToRobot::WMPostMsgForDisplay(TMessage& message) {
  // Takes the object back from the message; if none came with it, the given text is used for the
  // error.
  const IPtr<IPostMessageUserData> text =
      takePostedObject(message, WM_POST_MSG_FOR_DISPLAY,
                       where("WMPostMsgForDisplay") + "The interface object was unassigned.");
  // The page that is active when the message arrives decides where the text goes, not the one at
  // the time of posting. On a page other than these two the text is not kept.
  if (pagMain->ActivePage() == tabInitialize)
    memoInitialize->Lines()->Add(text->getName());
  else if (pagMain->ActivePage() == tabRecording)
    memoRecording->Lines()->Add(text->getName());
}

void TfrmManageSkypeCallToRobot::showError(const std::string& text) {
  memoErrors->Lines()->Add(text);
  // Runs after the new line is added, so the newest error stays and the oldest ones go.
  trimLines(memoErrors, CALL_TO_ROBOT_ERROR_LINES);
  ShowErrorsComponent1->setActive(true);
}

void TfrmManageSkypeCallToRobot::showDroppedFrames() {
  // Sets controls, so it belongs in the GUI thread; sendAudioToSkype_direct checks its thread
  // before it calls this. The counters themselves may be raised from other threads.
  segDroppedFrames_toskype->SetValue(droppedToSkype_.load());
  segDroppedFrames_fromskype->SetValue(droppedFromSkype_.load());
}

void TfrmManageSkypeCallToRobot::timOnceASecondTimer(TObject*) {
  // Picks up the application's shutdown within a second, after which soundFromSkype ignores
  // further blocks.
  terminating_ = Application->Terminated();
  // Brings in the drops that other threads counted since the last tick, as those threads do not
  // update the display themselves.
  showDroppedFrames();
  // The socket servers whose clients these frames would show are never started in this build.
  frameSocketStatus_toskype->clearStatistics();
  frameSocketStatus_fromskype->clearStatistics();
}
