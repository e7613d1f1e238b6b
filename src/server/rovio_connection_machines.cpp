// The server's four Rovio connection machines (connect, disconnect, reconnect the sound,
// assemble a full report) as designed, and the server core's side of them: their handlers, the
// operations that start them, the master connection, the command link and the disconnect
// request step of a call's end. GUI thread only; every step answers through its machine's
// request step, never by waiting.
#include "server/rovio_connection_machines.h"

#include <memory>

#include "foundation/logs/component_log.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/exception_classes.h"
#include "foundation/records/identity_records.h"
#include "foundation/settings/app_settings.h"
#include "plat/debug_output.h"
#include "requests/machine_building.h"
#include "requests/request_result_manager.h"
#include "requests/request_step_component.h"
#include "requests/vsi_state_machine.h"
#include "robot/bg_rovio_send_commands_indy.h"
#include "robot/ccj_http.h"
#include "robot/ccj_package_builder.h"
#include "robot/rovio_report_fields.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "server/hubrion_server_core.h"
#include "server/rovio_stream_operations.h"
#include "server/server_sound_processing.h"
#include "transport/pipe_message_header.h"
#include "transport/rovio_records.h"
#include "transport/simple_results.h"
#include "transport/tiny_sockets.h"
#include "vcl/timer.h"

namespace {

// The time limits are in seconds and go to newMachine; the audio delay further down is in
// milliseconds and goes to the stream operations.
constexpr int32_t kConnectTimeOutSeconds = 30;
constexpr int32_t kDisconnectTimeOutSeconds = 10;
// A hung restart must not keep the machine, and so every other command, busy for ever.
constexpr int32_t kReconnectAudioTimeOutSeconds = 15;
constexpr int32_t kFullReportTimeOutSeconds = 30;
// Handed to both restartAudioIn and restartAudioOut, so the two sound directions are restarted
// with the same delay.
constexpr int32_t kAudioReconnectDelayMs = 500;
// The settings' key of the pause between a held command's repeats, in milliseconds.
constexpr const char* INI_KEY_ROVIO_REPEAT_INTERVAL_MS = "ROVIO_REPEAT_INTERVAL_MS";

// Builds the prefix of the exception texts: "connectRovio" gives "(TfrmMainHubrion.connectRovio)
// ", with the blank that separates it from the message.
std::string mainFormAt(const std::string& method) { return "(TfrmMainHubrion." + method + ") "; }

// The Rovio's code of a picture size.
int32_t rovioResolutionCode(const TVideoFormat& format) {
  struct Size {
    int32_t width, height, code;
  };
  // Width and height must both match exactly: 320 x 240 gives 1, while 320 x 200 matches no entry
  // and falls through to the exception.
  for (const Size& s : {Size{176, 144, 0}, Size{320, 240, 1}, Size{352, 240, 2}, Size{640, 480, 3}})
    if (s.width == format.width && s.height == format.height) return s.code;
  // This is raised while the resolution step executes, not when the handlers are bound, so an
  // unsupported size in the settings ends a connect run at that step instead of stopping the
  // server's start.
  throw Exception(
      mainFormAt("stepSetVideoResolution_conn2rovio_Execute") +
      Format("The Rovio has no video resolution of %d x %d.", {format.width, format.height}));
}

}  // namespace

// --- the components ---

void makeRovioConnectionMachines(TComponent* owner, TWinControl* parent,
                                 TRovioConnectionMachines& m) {
  // This local name hides the free function newMachine, which is why the call inside is written
  // with a leading "::". Without it the name would mean the lambda itself.
  const auto newMachine = [owner, parent](const char* name, const char* description,
                                          int32_t timeOutSeconds, bool trace, bool traceFiltered) {
    TVSI_StateMachine* machine =
        ::newMachine(owner, parent, name, description, timeOutSeconds, trace);
    machine->vsi_TraceFiltered = traceFiltered;
    return machine;
  };
  // The machine objects and their steps are only created here; what they do is set later by
  // bindConnectionMachineHandlers, so no run may start between the two.
  m.statemConnectToRovio_ =
      newMachine("statemConnectToRovio_", "This state machine handles connections to Rovio",
                 kConnectTimeOutSeconds, true, false);
  // The list follows the order in which the work has to happen: an old connection is ended first,
  // the command link is opened before the robot commands that need it, and the streams start after
  // the picture has been set up. A new step belongs after the steps whose results it uses.
  newSteps(owner, m.statemConnectToRovio_,
           {{&m.stepSessionRecording_conn2rovio_, "stepSessionRecording_conn2rovio_", 0,
             "If session recording is on, starts the recording operation"},
            {&m.stepAlreadyConnectedCheck_, "stepAlreadyConnectedCheck_", 0,
             "Checks to see if Rovio is currently connected.  If so, it is disconnected."},
            {&m.stepStartSendCommands_conn2rovio_, "stepStartSendCommands_conn2rovio_", 0,
             "Opens the connection to Rovio for sending robot commands"},
            {&m.stepDisableObstacleDetect_conn2rovio_, "stepDisableObstacleDetect_conn2rovio_", 0,
             "Disables infrared based obstacle detection"},
            {&m.stepSetMicVolumeToMax_conn2rovio_, "stepSetMicVolumeToMax_conn2rovio_", 0,
             "Sets Rovio's microphone volume to max because we manage it ourselves"},
            {&m.stepSetSpeakerVolumeToMax_conn2rovio_, "stepSetSpeakerVolumeToMax_conn2rovio_", 0,
             "Sets Rovio's speaker volume to max because we manage it ourselves"},
            {&m.stepSetVideoResolution_conn2rovio_, "stepSetVideoResolution_conn2rovio_", 0,
             "Set the video resolutioin (width and height)"},
            {&m.stepSetVideoFrameRate_conn2rovio_, "stepSetVideoFrameRate_conn2rovio_", 0,
             "Set the video frame rate (frames per second)"},
            {&m.stepSetVideoCompressionRatio_conn2rovio_,
             "stepSetVideoCompressionRatio_conn2rovio_", 0, "Set the video compression ratio"},
            {&m.stepSetVideoBrightnessToMax_conn2rovio_, "stepSetVideoBrightnessToMax_conn2rovio_",
             0, "Sets Rovio's video stream brightness to the max"},
            {&m.stepStartVideo_conn2rovio_, "stepStartVideo_conn2rovio_", 0,
             "Request the JPEG video stream from Rovio"},
            {&m.stepStartAudioIn_conn2rovio_, "stepStartAudioIn_conn2rovio_", 0,
             "Request Rovio's microphone audio stream"},
            {&m.stepStartAudioOut_conn2rovio_, "stepStartAudioOut_conn2rovio_", 0,
             "Initiate the sending of audio to Rovio's speaker"},
            {&m.stepConnectToSkype_conn2rovio_, "stepConnectToSkype_conn2rovio_", 0,
             "Connects to Rovio to Skype if we are in a Remlink session"},
            {&m.stepSuccess_conn2rovio_, "stepSuccess_conn2rovio_", 0,
             "The connection to Rovio has been established in LOCAL MODE"}});

  m.statemDisconnectFromRovio_ =
      newMachine("statemDisconnectFromRovio_", "Breaks all connections with Rovio",
                 kDisconnectTimeOutSeconds, true, true);
  // Recording stops before the streams that feed it, and the command link closes after the
  // streams. The success step comes last because it marks the robot as disconnected and releases
  // the master connection.
  newSteps(owner, m.statemDisconnectFromRovio_,
           {{&m.stepStopSessionRecording_disconnrovio_, "stepStopSessionRecording_disconnrovio_", 0,
             "If session recording is in progress, halt it now"},
            {&m.stepStopUpdates_disconnrovio_, "stepStopUpdates_disconnrovio_", 5,
             "Shuts down any periodic status updates from being sent to the client"},
            {&m.stepStopVideo_disconnrovio_, "stepStopVideo_disconnrovio_", 5,
             "Stops Rovio's video stream"},
            {&m.stepStopAudioIn_disconnrovio_, "stepStopAudioIn_disconnrovio_", 0,
             "Stops the microphone audio stream coming in from Rovio"},
            {&m.stepStopAudioOut_disconnrovio_, "stepStopAudioOut_disconnrovio_", 0,
             "Stop transmitting audio to Rovio's speaker"},
            {&m.stepStopSendCommands_disconnrovio_, "stepStopSendCommands_disconnrovio_", 0,
             "Closes the connection to Rovio for sending commands."},
            {&m.stepSuccess_disconnrovio_, "stepSuccess_disconnrovio_", 0,
             "Disconnect from Rovio succeeded"}});

  m.statemReconnectAudio_ = newMachine("statemReconnectAudio_",
                                       "Disconnects and reconnects the Audio In and Audio Out "
                                       "channels after Rovio has stopped moving",
                                       kReconnectAudioTimeOutSeconds, true, true);
  newSteps(owner, m.statemReconnectAudio_,
           {{&m.stepReconnectAudioIn_reconnaud_, "stepReconnectAudioIn_reconnaud_", 0,
             "Reconnect the audio input from Rovio"},
            {&m.stepReconnectAudioOut_reconnaud_, "stepReconnectAudioOut_reconnaud_", 0,
             "Reconnect the audio output to Rovio"},
            {&m.stepSuccess_reconnaud_, "stepSuccess_reconnaud_", 0,
             "The reconnection attempt was successful"}});

  // The request and check steps of this machine form a loop: an incomplete report sends the run
  // back to the request step, and the time limit of the whole run bounds the repeats.
  m.statemFullRovioReport_ = newMachine("statemFullRovioReport_",
                                        "Loops the Rovio Report request until a full report is "
                                        "retrieved.  Sends that report to the master connection.",
                                        kFullReportTimeOutSeconds, false, false);
  newSteps(
      owner, m.statemFullRovioReport_,
      {{&m.stepCheckSendCmdsConnect_fullrovreport_, "stepCheckSendCmdsConnect_fullrovreport_", 0,
        "Make sure we have an active connection to Rovio for sending commands.  If not, open "
        "one."},
       {&m.stepRequestRovioReport_fullrovreport_, "stepRequestRovioReport_fullrovreport_", 0,
        "Requests a status report from Rovio"},
       {&m.stepCheckForFullReport_fullrovreport_, "stepCheckForFullReport_fullrovreport_", 0,
        "Checks to see if the Rovio Report received is a full or partial report."},
       {&m.stepSuccess_fullrovreport_, "stepSuccess_fullrovreport_", 0,
        "Full Rovio Report received."}});

  // This is not a step of one of the machines above. It lets another sequence, the end of a call,
  // run the disconnect machine as one request step and learn of its result.
  m.RQS_DisconnectRovio_ = new TRequestStepComponent(owner);
  m.RQS_DisconnectRovio_->SetName("RQS_DisconnectRovio_");
  m.RQS_DisconnectRovio_->vsi_Description =
      "Starts the state machine that disconnects Rovio and waits for confirmation";
  m.RQS_DisconnectRovio_->vsi_TimeOutSecs = 5;
}

// Ends the machines' work first and only then drops the requesters. The outcome handlers hold the
// addresses of these requester fields and test them for null, so a late outcome finds nobody to
// answer instead of an outdated requester. The four machines must exist; only the request step
// component is tested.
void THubrionServerCore::shutDownConnectionMachines() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (m_.RQS_DisconnectRovio_) m_.RQS_DisconnectRovio_->cleanUp();
  for (TVSI_StateMachine* machine : {m_.statemConnectToRovio_, m_.statemDisconnectFromRovio_,
                                     m_.statemReconnectAudio_, m_.statemFullRovioReport_})
    machine->cleanUp();
  FConnectReturnToSender = FDisconnectReturnToSender = FReconnectReturnToSender = nullptr;
  undoRequester_ = nullptr;
  state_.FMergedRovioReport = nullptr;
}

// --- helpers of the steps ---

IPtr<ITinySocketEasyInterface> THubrionServerCore::stepInterface(TVSI_StateMachine* machine) {
  // The request step belongs to the machine's current run, so this is meant to be called from a
  // step that is executing. The interface it gives leads an operation's answer back to the active
  // step.
  const IPtr<IRQS2_StateMachine> step = machine->getIntfRequestStep();
  if (!step)
    throw Exception(mainFormAt("stepInterface") +
                    "The state machine has no request step: " + machine->Name());
  return IPtr<ITinySocketEasyInterface>(step->getEasyTinySocketInterface());
}

// Starts a run and leaves the outcome to the machine's handlers. Callers that have a requester
// store it in its field beforehand, so that a step or failure that answers during the start
// already finds it.
void THubrionServerCore::runMachine(TVSI_StateMachine* machine) {
  // The run belongs to this program as a whole (the engine refuses an empty identity).
  TExtendedResourceID local;
  getLocalExtendedResourceID(local);
  machine->executeRegular(face_.requestStepManager(), local, false);
}

// A missing requester is accepted and simply gets no answer, so a success step can call this
// without a test of its own.
void THubrionServerCore::answerSimple(const IPtr<ITinySocketEasyInterface>& returnToSender,
                                      const std::string& text) {
  if (returnToSender) returnToSender->sendSimpleResult(newSimpleResult_basic(text));
}

// The message goes two ways: to the form's own error display and, under the form's component name,
// to the component error messages.
void THubrionServerCore::reportMachineError(const std::string& message) {
  face_.reportError(message, "Exception");
  postComponentErrorMessage(message, face_.componentName());
}

// Turns a missing streams object into an exception that names the calling step. It is asked at
// each use, so the streams may be made after the handlers have been bound.
IRovioStreamOperations& THubrionServerCore::streams(const std::string& where) {
  if (!state_.FStreams)
    throw Exception(mainFormAt(where) + "The robot's streams have not been made.");
  return *state_.FStreams;
}

// The state is kept here as well as shown, so that isConnectedLEDLit can answer without asking the
// form.
void THubrionServerCore::setConnectedLED(bool lit) {
  connectedLEDLit_ = lit;
  face_.showConnectedLED(lit);
}

// Sets the handlers for the ways a run can end. They are bound once but serve many runs, so
// returnToSender is the address of the requester field and is read at the moment of the outcome; a
// copy would stay at the value it had when bound. A null address means that the machine has no
// requester to tell.
void THubrionServerCore::bindMachineOutcome(TVSI_StateMachine* machine,
                                            IPtr<ITinySocketEasyInterface>* returnToSender,
                                            std::function<void()> afterRun) {
  // A step's exception ends the run; its requester hears of it, the Errors tab shows it.
  machine->vsi_OnBgException = [this, machine, returnToSender](TObject*, const Exception& E,
                                                               bool& bRaiseException) {
    // The exception is dealt with completely in this handler, so it must not be raised again
    // behind it.
    bRaiseException = false;
    // The error the exception carries (a time-out's keeps its flag), else one made of it.
    IPtr<IErrorObject> errorObject;
    if (const auto* withError = dynamic_cast<const EHasErrorObject*>(&E))
      errorObject = withError->getErrorObject();
    if (!errorObject) exceptionToErrorObject(E, GENERAL_ERROR, errorObject);
    machine->returnErrorToRequesterAndFinish(
        E, [this](const std::string& message, const std::string&) { reportMachineError(message); });
    if (returnToSender && *returnToSender)
      (*returnToSender)->sendErrorToRemoteClient(errorObject, false);
  };
  // An error a step's requester was sent (a stream or the command frame refused) ends the run
  // the same way.
  machine->vsi_OnPreProcessFailure = [this, machine, returnToSender](
                                         TObject*, const IPtr<IErrorObject>& errorObject,
                                         bool& bPassErrorOnToActiveStep) {
    // The active step does not get to see the error, because the run is ended a few lines below
    // and the step has nothing left to decide.
    bPassErrorOnToActiveStep = false;
    std::string message;
    if (errorObject) errorObject->getErrorMessage(message);
    reportMachineError(message);
    if (returnToSender && *returnToSender && errorObject)
      (*returnToSender)->sendErrorToRemoteClient(errorObject, false);
    // The run is ended by the success path although an error was reported. How a run ended
    // therefore does not tell whether it did its work; the connect machine keeps connectSucceeded_
    // for that question.
    machine->triggerSuccess(nullptr);
  };
  // A run that failed without an exception (its time-out, a failed step result).
  machine->vsi_OnCompleted = [this, returnToSender, afterRun](
                                 TObject*, bool bErrorOccurred, TStateMachineStepStatus,
                                 const IPtr<IPostMessageUserData>&,
                                 const IPtr<IErrorObject>& errorObject) {
    // Only an error that comes with an error object can be reported, as both the message and the
    // requester's answer are taken from it.
    if (bErrorOccurred && errorObject) {
      std::string message;
      errorObject->getErrorMessage(message);
      reportMachineError(message);
      if (returnToSender && *returnToSender)
        (*returnToSender)->sendErrorToRemoteClient(errorObject, false);
    }
    // Runs after a good run as well as after a failed one, so the callback must find out for
    // itself which it was, as the connect machine's does.
    if (afterRun) afterRun();
  };
}

// A step that calls a main-form operation with the step's interface; the answer decides.
void THubrionServerCore::bindOperationStep(
    TVSI_StateMachineStep* step,
    std::function<void(const IPtr<ITinySocketEasyInterface>&)> operation) {
  // Returning null leaves the step open: the operation has only been started, and its answer
  // reaches the handler below through the interface passed to it. An operation that neither
  // answers nor moves the machine on holds the run until its time limit.
  step->OnExecute = [this, step, operation](TObject*) -> IPtr<IStateMachineStepResult> {
    operation(stepInterface(step->stateMachine()));
    return nullptr;
  };
  step->OnProcessSimpleResults = [this, step](TObject*, const IPtr<IAssociativeArray>& result,
                                              TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
                                              IPtr<IErrorObject>&) {
    // The flag is needed by the call but not read afterwards, since checkSimpleResult itself acts
    // on the machine. The already-connected step of the connect machine does read it.
    bool errorOccurred = false;
    step->stateMachine()->checkSimpleResult(
        result, errorOccurred,
        [this](const std::string& message, const std::string&) { reportMachineError(message); });
  };
}

// A step that sends one robot command; its job comes back whole and decides.
void THubrionServerCore::bindRobotCommandStep(
    TVSI_StateMachineStep* step, const std::string& command,
    std::function<std::vector<std::string>()> parameters) {
  // The parameters are a function called at each execution, not a list fixed at binding, so a run
  // uses the video format that is set when the step is reached.
  step->OnExecute = [this, step, command, parameters](TObject*) -> IPtr<IStateMachineStepResult> {
    sendRobotCommandToRovio_direct(command, stepInterface(step->stateMachine()), parameters());
    return nullptr;
  };
  // Step names end in an underscore, so the parts join without one:
  // "TfrmMainHubrion.stepSetMicVolumeToMax_conn2rovio_ProcessResults". The label is built once and
  // copied into the handler.
  const std::string label = "TfrmMainHubrion." + step->Name() + "ProcessResults";
  step->OnProcessResults = [step, label](TObject*, const IPtr<IPostMessageUserData>& intf,
                                         TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
                                         IPtr<IErrorObject>&) {
    step->stateMachine()->checkCustomCommandJobResult(label, intf);
  };
}

// --- the handlers ---

void THubrionServerCore::bindConnectionMachineHandlers() {
  // Makes a handler for a step with no work of its own: it moves the machine on at once. The
  // machine pointer is captured by value because the handler outlives this function.
  const auto next = [](TVSI_StateMachine* machine) {
    return [machine](TObject*) -> IPtr<IStateMachineStepResult> {
      machine->nextStep();
      return nullptr;
    };
  };

  // The connect machine.
  TVSI_StateMachine* connect = m_.statemConnectToRovio_;
  // Runs at the start of a run. The success flag is cleared here so that the completion handler
  // judges this run and not an earlier successful one.
  connect->vsi_OnInitialize = [this](TObject*) {
    connectSucceeded_ = false;
    // The set-up commands (infrared_off among them) must not be refused.
    state_.FSavedAuxControlsDisabled = face_.isAuxiliaryControlsDisabledChecked();
    face_.setAuxiliaryControlsDisabledChecked(false);
  };
  // Puts the user's choice back at the end of a run; the value was saved by the initialize handler
  // above, so the two must stay a pair.
  connect->vsi_OnFinalization = [this](TObject*) {
    face_.setAuxiliaryControlsDisabledChecked(state_.FSavedAuxControlsDisabled);
    face_.addLogLine("Rovio connection finalized.");
  };
  connect->vsi_OnVanityTimer = [this](TObject*, bool, int32_t remainingSeconds) {
    face_.showConnectionCountdown(remainingSeconds);
  };
  // The run's ticks (and so the countdown) reach a machine whose step takes them.
  for (int32_t i = 0; i < connect->getStepCount(); ++i)
    connect->getStep(i)->OnTimer = [](TObject*) { return IPtr<IStateMachineStepResult>(); };
  connect->vsi_OnPreProcessResults =
      [this, connect](TObject*,
                      const IPtr<IPostMessageUserData>& intf) -> IPtr<IStateMachineStepResult> {
    std::string className;
    // Every result other than a dropped microphone connection returns null here and takes its
    // normal way to the active step.
    if (!isErrorObjectOfExceptionClass(intf, "EConnectionDropped_audio", className)) return nullptr;
    IPtr<IErrorObject> errorObject;
    supportsErrorObject(intf, errorObject);
    std::string message;
    errorObject->getErrorMessage(message);
    reportMachineError(message);
    // The dropped connection has been reported, and discarding the result keeps it from being
    // taken for the answer of whatever step happens to be active.
    return connect->buildPreProcessResults_stepresult(STEP_STATUS_DISCARD_RESULT);
  };
  // Completion also covers runs ended by an error through triggerSuccess, so the callback asks
  // connectSucceeded_, which only the machine's success step sets.
  bindMachineOutcome(connect, &FConnectReturnToSender, [this] {
    if (!connectSucceeded_) undoFailedConnect();
  });
  {
    // A dropped microphone connection does not end the connect run.
    auto endRun = connect->vsi_OnPreProcessFailure;
    // Replaces the handler that bindMachineOutcome has just set and keeps a copy of it for the
    // other errors. The order matters: called later, bindMachineOutcome would overwrite this
    // exception for the microphone.
    connect->vsi_OnPreProcessFailure = [this, endRun](TObject* s,
                                                      const IPtr<IErrorObject>& errorObject,
                                                      bool& bPassErrorOnToActiveStep) {
      std::string className;
      if (isErrorObjectOfExceptionClass(errorObject.get(), "EConnectionDropped_audio", className)) {
        std::string message;
        errorObject->getErrorMessage(message);
        reportMachineError(message);
        bPassErrorOnToActiveStep = false;
        return;
      }
      endRun(s, errorObject, bPassErrorOnToActiveStep);
    };
  }

  m_.stepSessionRecording_conn2rovio_->OnExecute = next(connect);
  m_.stepAlreadyConnectedCheck_->OnExecute = [this,
                                              connect](TObject*) -> IPtr<IStateMachineStepResult> {
    // An existing connection is ended by a complete run of the disconnect machine, nested in this
    // step. That run's success answer comes back as a simple result to the handler below, which
    // lets the connect run go on. Without a connection no answer will come, so the step moves on
    // itself.
    if (state_.FRovioConnected)
      disconnectRovio(stepInterface(connect));
    else
      connect->nextStep();
    return nullptr;
  };
  m_.stepAlreadyConnectedCheck_->OnProcessSimpleResults =
      [this, connect](TObject*, const IPtr<IAssociativeArray>& result, TStateMachineStepStatus&,
                      IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {
        bool errorOccurred = false;
        connect->checkSimpleResult(result, errorOccurred,
                                   [this](const std::string& message, const std::string&) {
                                     reportMachineError(message);
                                   });
        // The inner disconnect released the master connection: this run's requester is it.
        if (!errorOccurred && FConnectReturnToSender) setMasterConnection(FConnectReturnToSender);
      };
  bindOperationStep(m_.stepStartSendCommands_conn2rovio_,
                    [this](const IPtr<ITinySocketEasyInterface>& requester) {
                      OutputDebugString(
                          "(TfrmMainHubrion.stepStartSendCommands_conn2rovio_Execute) Starting "
                          "SEND-COMMANDS streaming.");
                      startSendCommands(requester);
                    });
  {
    // The acknowledgement is written to the debug output before it is checked.
    auto check = m_.stepStartSendCommands_conn2rovio_->OnProcessSimpleResults;
    // The copied check must still be called at the end, because it is what moves the machine on
    // after the acknowledgement.
    m_.stepStartSendCommands_conn2rovio_->OnProcessSimpleResults =
        [check](TObject* s, const IPtr<IAssociativeArray>& r, TStateMachineStepStatus& status,
                IPtr<IPostMessageUserData>& extra, IPtr<IErrorObject>& error) {
          OutputDebugString(
              "(TfrmMainHubrion.stepStartSendCommands_conn2rovio_OnProcessSimpleResults) "
              "RECEIVED send-commands ACKNOWLEDGEMENT.");
          check(s, r, status, extra, error);
        };
  }
  // A step that starts, stops or restarts one of the robot's streams.
  using Requester = IPtr<ITinySocketEasyInterface>;
  // The streams object is looked up when the step executes. If it is missing, the exception names
  // the step, for example "stepStartVideo_conn2rovio_Execute", made from the step's name and
  // "Execute".
  const auto streamStep = [this](
                              TVSI_StateMachineStep* step,
                              std::function<void(IRovioStreamOperations&, const Requester&)> op) {
    bindOperationStep(step, [this, step, op](const Requester& requester) {
      op(streams(step->Name() + "Execute"), requester);
    });
  };
  // Wraps a constant parameter list as a function, the form bindRobotCommandStep expects; commands
  // that depend on the current video format pass their own function instead.
  const auto fixed = [](std::vector<std::string> parameters) {
    return [parameters] { return parameters; };
  };
  bindRobotCommandStep(m_.stepDisableObstacleDetect_conn2rovio_, "infrared_off", fixed({}));
  bindRobotCommandStep(m_.stepSetMicVolumeToMax_conn2rovio_, "change_microphone_volume",
                       fixed({"MicVolume=31"}));
  bindRobotCommandStep(m_.stepSetSpeakerVolumeToMax_conn2rovio_, "change_speaker_volume",
                       fixed({"SpeakerVolume=31"}));
  // Worked out when the step runs: a format of 640 x 480 sends "ResType=3". A size missing from
  // the table raises an exception, and no command is sent.
  bindRobotCommandStep(m_.stepSetVideoResolution_conn2rovio_, "change_video_resolution", [this] {
    return std::vector<std::string>{"ResType=" +
                                    IntToStr(rovioResolutionCode(state_.FVideoFormat))};
  });
  bindRobotCommandStep(m_.stepSetVideoFrameRate_conn2rovio_, "change_video_frame_rate", [this] {
    return std::vector<std::string>{"Framerate=" + IntToStr(state_.FVideoFormat.frameRate)};
  });
  bindRobotCommandStep(m_.stepSetVideoCompressionRatio_conn2rovio_, "change_video_compression",
                       fixed({"Ratio=2"}));
  bindRobotCommandStep(m_.stepSetVideoBrightnessToMax_conn2rovio_, "change_video_brightness",
                       fixed({"Brightness=6"}));
  streamStep(m_.stepStartVideo_conn2rovio_,
             [](IRovioStreamOperations& s, const Requester& r) { s.startVideo(r); });
  streamStep(m_.stepStartAudioIn_conn2rovio_,
             [](IRovioStreamOperations& s, const Requester& r) { s.startAudioIn(r, true); });
  streamStep(m_.stepStartAudioOut_conn2rovio_,
             [](IRovioStreamOperations& s, const Requester& r) { s.startAudioOut(r, true); });
  // A false from startRemlinkSession means that no session was started and no answer will follow,
  // so the step moves on by itself. After a true the step waits for the answer sent to the
  // requester.
  bindOperationStep(m_.stepConnectToSkype_conn2rovio_,
                    [this, connect](const IPtr<ITinySocketEasyInterface>& requester) {
                      if (!face_.startRemlinkSession(requester)) connect->nextStep();
                    });
  m_.stepSuccess_conn2rovio_->OnExecute = [this](TObject* s) {
    return stepSuccess_conn2rovio_Execute(s);
  };
  // The success step has sent nothing that could be answered, so a result arriving here is only
  // noted in the debug output and does not change the finished connection.
  m_.stepSuccess_conn2rovio_->OnProcessSimpleResults =
      [](TObject*, const IPtr<IAssociativeArray>&, TStateMachineStepStatus&,
         IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {
        OutputDebugString(
            "(TfrmMainHubrion.stepSuccess_conn2rovio_ProcessSimpleResults) received unexpected "
            "result after state machine succeeded.");
      };

  // The disconnect machine.
  TVSI_StateMachine* disconnect = m_.statemDisconnectFromRovio_;
  // The handler is given only the step being left; the new one is read from the machine. Either
  // may be null, at the start or end of a run, and is then written as "(none)".
  disconnect->vsi_OnActiveStepChanged = [disconnect](TObject*, TVSI_StateMachineStep* from) {
    TVSI_StateMachineStep* to = disconnect->activeStep();
    OutputDebugString(
        Format("DISCONNECT ROVIO>>> Changed from step(%s) to step(%s). "
               "DXChainComponent_mic2Rovspkr_.vsi_OnSampleGrabberBuffer is assigned: %s.",
               {from ? from->Name() : std::string("(none)"),
                to ? to->Name() : std::string("(none)"), std::string("false")}));
  };
  // No callback is needed after the run: a successful disconnect does its clearing up in its
  // success step, and a failed one leaves FRovioConnected as it was.
  bindMachineOutcome(disconnect, &FDisconnectReturnToSender);
  m_.stepStopSessionRecording_disconnrovio_->OnExecute =
      [this, disconnect](TObject*) -> IPtr<IStateMachineStepResult> {
    // The writers close with the streams; their file names stay for the movie.
    stopVideoRecording();
    stopAudioInRecording();
    stopAudioOutRecording();
    disconnect->nextStep();
    return nullptr;
  };
  m_.stepStopUpdates_disconnrovio_->OnExecute =
      [this, disconnect](TObject*) -> IPtr<IStateMachineStepResult> {
    // Cleared before the streams and the command link are closed, so that periodic updates are no
    // longer wanted while the connection is being taken apart.
    state_.FSendUpdates = false;
    disconnect->nextStep();
    return nullptr;
  };
  streamStep(m_.stepStopVideo_disconnrovio_,
             [](IRovioStreamOperations& s, const Requester& r) { s.stopVideo(r); });
  streamStep(m_.stepStopAudioIn_disconnrovio_,
             [](IRovioStreamOperations& s, const Requester& r) { s.stopAudioIn(r, true); });
  streamStep(m_.stepStopAudioOut_disconnrovio_,
             [](IRovioStreamOperations& s, const Requester& r) { s.stopAudioOut(r, true); });
  bindOperationStep(
      m_.stepStopSendCommands_disconnrovio_,
      [this](const IPtr<ITinySocketEasyInterface>& requester) { stopSendCommands(requester); });
  // Unlike the steps before it, this one waits for no answer: the method answers the requester and
  // ends the run itself.
  m_.stepSuccess_disconnrovio_->OnExecute = [this](TObject* s) {
    return stepSuccess_disconnrovio_Execute(s);
  };

  // The reconnect machine.
  TVSI_StateMachine* reconnect = m_.statemReconnectAudio_;
  // No sound goes to the robot while its sound connections are being made again.
  bindMachineOutcome(reconnect, &FReconnectReturnToSender,
                     [this] { soundProcessing_.setReconnectAudioBusy(false); });
  streamStep(m_.stepReconnectAudioIn_reconnaud_, [](IRovioStreamOperations& s, const Requester& r) {
    s.restartAudioIn(r, kAudioReconnectDelayMs);
  });
  streamStep(m_.stepReconnectAudioOut_reconnaud_,
             [](IRovioStreamOperations& s, const Requester& r) {
               s.restartAudioOut(r, kAudioReconnectDelayMs);
             });
  // The requester is answered before the run is ended. Ending it leads to the completion callback
  // above, which lets sound go to the robot again.
  m_.stepSuccess_reconnaud_->OnExecute = [this](TObject*) -> IPtr<IStateMachineStepResult> {
    answerSimple(FReconnectReturnToSender,
                 "Rovio's audio channesl have successfully been reconnect.");
    m_.stepSuccess_reconnaud_->triggerSuccess(nullptr);
    return nullptr;
  };

  // The full-report machine.
  TVSI_StateMachine* report = m_.statemFullRovioReport_;
  // Each run collects its report from nothing, so fields of an earlier run cannot make a new
  // report look complete. A repeat timer left running by an earlier run is stopped for the same
  // reason: it must not act on this one.
  report->vsi_OnInitialize = [this](TObject*) {
    state_.FMergedRovioReport = nullptr;
    m_.timFullReportRepeat_->SetEnabled(false);
  };
  report->vsi_OnPreProcessResults =
      [report](TObject*, const IPtr<IPostMessageUserData>& intf) -> IPtr<IStateMachineStepResult> {
    IPtr<IErrorObject> errorObject;
    if (!supportsErrorObject(intf, errorObject)) return nullptr;
    std::string type;
    errorObject->getErrorType(type);
    // Only a busy refusal is treated specially; other errors return null and go on to the step,
    // which raises them as exceptions.
    if (type != BUSY_ERROR) return nullptr;
    return report->buildPreProcessResults_stepresult(STEP_STATUS_SUCCEEDED);
  };
  // There is no requester to tell: startFullRovioReport has already answered when the run begins,
  // so an error of this machine is only reported locally.
  bindMachineOutcome(report, nullptr);
  {
    // A busy refusal of the report request ends the report quietly.
    auto endRun = report->vsi_OnPreProcessFailure;
    // Wraps the handler set by bindMachineOutcome, so it has to be installed after it. Errors that
    // are not a busy refusal are passed to the wrapped handler, which reports them and ends the
    // run.
    report->vsi_OnPreProcessFailure = [report, endRun](TObject* s,
                                                       const IPtr<IErrorObject>& errorObject,
                                                       bool& bPassErrorOnToActiveStep) {
      std::string type;
      if (errorObject) errorObject->getErrorType(type);
      if (type != BUSY_ERROR) return endRun(s, errorObject, bPassErrorOnToActiveStep);
      bPassErrorOnToActiveStep = false;
      report->triggerSuccess(nullptr);
    };
  }
  m_.stepCheckSendCmdsConnect_fullrovreport_->OnExecute = next(report);
  // The step moves on at once and asks for nothing, so a result here means that the machine's
  // wiring has been changed wrongly. The exception makes that visible.
  m_.stepCheckSendCmdsConnect_fullrovreport_->OnProcessSimpleResults =
      [](TObject*, const IPtr<IAssociativeArray>&, TStateMachineStepStatus&,
         IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {
        throw Exception(
            "(TfrmMainHubrion.stepCheckSendCmdsConnect_fullrovreport_ProcessSimpleResults) This "
            "step should not receive any results.");
      };
  // Sends the robot a report request that carries both the step's interface and header fields made
  // from the machine's request step. The step stays open until the finished job reaches its result
  // handler.
  m_.stepRequestRovioReport_fullrovreport_->OnExecute =
      [this, report](TObject*) -> IPtr<IStateMachineStepResult> {
    const IPtr<ICustomCommandPackage> package =
        ports_.packageBuilder->buildCCJPackageNoParms("get_report");
    processCCJPackage(package, stepInterface(report),
                      newHeaderFieldsArray_localrqs(report->getIntfRequestStep()));
    return nullptr;
  };
  m_.stepRequestRovioReport_fullrovreport_->OnProcessResults =
      [this](TObject* s, const IPtr<IPostMessageUserData>& intf, TStateMachineStepStatus&,
             IPtr<IPostMessageUserData>&,
             IPtr<IErrorObject>&) { stepRequestRovioReport_fullrovreport_ProcessResults(s, intf); };
  // Progress messages only go to the log; they neither finish the request step nor change its
  // status.
  m_.stepRequestRovioReport_fullrovreport_->OnProgOrNotifyMsg =
      [this](TObject*, const IPtr<IProgressOrNotificationMessage>& message,
             TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
             IPtr<IErrorObject>&) { face_.addLogLine(message->getUserMessage()); };
  // Switched off first, so one enabling gives one repeat. The run may have ended or moved on while
  // the timer was waiting, so the jump back to the request step is made only if the machine is
  // still busy in the check step.
  m_.timFullReportRepeat_->OnTimer = [this](TObject*) {
    m_.timFullReportRepeat_->SetEnabled(false);
    if (m_.statemFullRovioReport_->isBusy() &&
        m_.statemFullRovioReport_->activeStep() == m_.stepCheckForFullReport_fullrovreport_)
      m_.statemFullRovioReport_->setActiveStep(m_.stepRequestRovioReport_fullrovreport_);
  };
  m_.stepCheckForFullReport_fullrovreport_->OnExecute = [this](TObject* s) {
    return stepCheckForFullReport_fullrovreport_Execute(s);
  };
  m_.stepSuccess_fullrovreport_->OnExecute = [this](TObject* s) {
    return stepSuccess_fullrovreport_Execute(s);
  };

  // The disconnect of a call's end.
  m_.RQS_DisconnectRovio_->vsi_OnExecuteStep = [this](const IPtr<IPostMessageUserData>&) {
    disconnectRovio(IPtr<ITinySocketEasyInterface>(
        m_.RQS_DisconnectRovio_->getCurrentRequestStep()->getEasyTinySocketInterface()));
  };
  // An error finishes the step just as success does, so that a failed disconnect does not hold up
  // the end of the call; it is shown among the errors. Anything that is neither an error nor a
  // simple result leaves the step waiting.
  m_.RQS_DisconnectRovio_->vsi_OnProcessResults = [this](const IPtr<IPostMessageUserData>& intf,
                                                         bool& bRequestStepIsFinished) {
    IPtr<IErrorObject> errorObject;
    if (supportsErrorObject(intf, errorObject)) {
      std::string message;
      errorObject->getErrorMessage(message);
      face_.addErrorsLine(message);
      bRequestStepIsFinished = true;
    } else if (Supports<ISimpleResult>(intf.get())) {
      bRequestStepIsFinished = true;
    }
  };
}

// Last step of a connect run. It checks what it needs before changing any state, then records the
// connection, answers the requester, lights the LED and ends the run. A failed check raises an
// exception while connectSucceeded_ is still false, so the completion handler undoes the
// connection.
IPtr<IStateMachineStepResult> THubrionServerCore::stepSuccess_conn2rovio_Execute(TObject* Sender) {
  const std::string where = mainFormAt("stepSuccess_conn2rovio_Execute");
  auto* step = dynamic_cast<TVSI_StateMachineStep*>(Sender);
  if (!step) throw Exception(where + "The Sender is not assigned.");
  if (!step->stateMachine()) throw Exception(where + "The Sender.stateMachine is not assigned.");
  if (!FConnectReturnToSender)
    throw Exception(where + "The Sender.stateMachine.intfReturnToSender is not assigned.");
  state_.FRovioConnected = true;
  // Must be set before triggerSuccess below: the completion handler reads it and would otherwise
  // disconnect the robot that has just been connected.
  connectSucceeded_ = true;
  logRemoteRequest("Notifying return-to-sender that the Rovio connection command was successful.");
  answerSimple(FConnectReturnToSender,
               "The connection to Rovio has been successfully established.");
  setConnectedLED(true);
  step->stateMachine()->triggerSuccess(nullptr);
  return nullptr;
}

// Last step of a disconnect run, whoever asked for it: a client, a connect run that found an old
// connection, the end of a call or the undoing of a failed connect. The requester is answered
// before the master connection is released.
IPtr<IStateMachineStepResult> THubrionServerCore::stepSuccess_disconnrovio_Execute(TObject*) {
  state_.FRovioConnected = false;
  setConnectedLED(false);
  logRemoteRequest(
      "Notifying return-to-sender that the Rovio *disconnection* command was successful.");
  answerSimple(FDisconnectReturnToSender, "The connection to Rovio has successfully been ended.");
  // Released even when this disconnect is part of a new connect run; that run sets its own
  // requester as master again when it receives the answer.
  clearMasterConnection();
  m_.statemDisconnectFromRovio_->triggerSuccess(nullptr);
  return nullptr;
}

void THubrionServerCore::stepRequestRovioReport_fullrovreport_ProcessResults(
    TObject*, const IPtr<IPostMessageUserData>& intf) {
  IPtr<IErrorObject> errorObject;
  // Raising the error hands it to the machine's exception handler, which reports it and ends the
  // run.
  if (supportsErrorObject(intf, errorObject)) raiseErrorObjectAsException(errorObject);
  IPtr<ICustomCommandJob_http> job;
  // A result that is not a finished command job is ignored, and the step goes on waiting for the
  // job.
  if (!Supports(intf, job)) return;
  if (job->getResponseErrorOccurred())
    throw Exception(mainFormAt("stepRequestRovioReport_fullrovreport_ProcessResults") +
                    job->getResponseErrorMessage());
  IPtr<IRovioReport> report(new TRovioReport(job->getResponseDocument()));
  // The first report of a run is kept whole and later ones are merged into it. If the first gives
  // a and b, and the second gives a new b and c, the merged report holds the old a, the new b and
  // c.
  if (!state_.FMergedRovioReport) {
    state_.FMergedRovioReport = report;
  } else {
    // Field by field; a field the new report lacks keeps the value an earlier one gave it.
    TDynamicNameVariantPairArray pairs;
    report->getNameVariantPairsCopy(pairs);
    for (const TNameVariantPair& pair : pairs)
      if (!isSelfClassNameField(pair.name) && !VarIsNull(pair.value) && !VarIsEmpty(pair.value))
        state_.FMergedRovioReport->addOrReplaceVariable(pair.name, pair.value);
  }
  // Moves to the check step, which looks at the merged report and not only at the latest answer,
  // so several partial reports can add up to a full one.
  m_.statemFullRovioReport_->nextStep();
}

// Decides between finishing and asking again. When fields are lacking it only starts the repeat
// timer and returns, so this step stays active during the pause, which is exactly what the timer's
// handler tests before it goes back to the request step.
IPtr<IStateMachineStepResult> THubrionServerCore::stepCheckForFullReport_fullrovreport_Execute(
    TObject*) {
  if (!state_.FMergedRovioReport)
    throw Exception(mainFormAt("stepCheckForFullReport_fullrovreport_Execute") +
                    "The merged Rovio Report interface object is unassigned.");
  // Complete with the fields the robot's firmware gives; else asked again after an interval.
  if (rovioReportHasItsFirmwaresFields(*state_.FMergedRovioReport))
    m_.statemFullRovioReport_->nextStep();
  else
    m_.timFullReportRepeat_->SetEnabled(true);
  return nullptr;
}

// Sends the merged report to the master connection, not to the client that asked for it. A report
// run therefore needs a master connection at its end; if it has been released meanwhile, the run
// fails with an exception.
IPtr<IStateMachineStepResult> THubrionServerCore::stepSuccess_fullrovreport_Execute(TObject*) {
  const std::string where = mainFormAt("stepSuccess_fullrovreport_Execute");
  if (!state_.FMergedRovioReport)
    throw Exception(where + "The merged Rovio Report interface object is unassigned.");
  if (!state_.FMasterConnection) throw Exception(where + "The master connection is unassigned.");
  state_.FMasterConnection->sendBroadcastResult(state_.FMergedRovioReport);
  // This machine ends by returning a step result, where the success steps of the other three call
  // triggerSuccess and return null.
  return m_.stepSuccess_fullrovreport_->buildStepResult(IPtr<IPostMessageUserData>());
}

// A connect run that did not succeed leaves no stream or command link open.
void THubrionServerCore::undoFailedConnect() {
  // A disconnect already under way will close the same streams and link. Starting another would
  // also replace the requester that is waiting for the first one's answer.
  if (m_.statemDisconnectFromRovio_->isBusy()) return;
  face_.addLogLine("The Rovio connection failed: disconnecting.");
  // The undo needs a requester of its own, because disconnectRovio refuses a null one and the
  // client has already been told of the failure. Its callbacks write the outcome to the form's log
  // and errors and send nothing to the client.
  IPtr<ITinySocketEasyInterface_direct> intf;
  newTinySocketEasyInterface_direct(
      "Undoes a failed Rovio connection", face_.componentClassName(), intf,
      [](std::string& id) { id = "UNDO_FAILED_CONNECT"; },
      [this](const IPtr<IErrorObject>& errorObject, bool) {
        std::string message;
        errorObject->getErrorMessage(message);
        face_.addErrorsLine(message);
      },
      [this](const std::string& message) { face_.addLogLine(message); },
      [this](const IPtr<IAssociativeArray>&) {
        face_.addLogLine("The failed Rovio connection has been undone.");
      },
      [](const IPtr<ICustomCommandJob>&) {});
  // Keeps a reference to the requester beyond this function, as the disconnect answers later. It
  // is replaced by the next undo and dropped at shutdown.
  undoRequester_ = intf;
  disconnectRovio(IPtr<ITinySocketEasyInterface>(intf));
}

// --- the operations ---

void THubrionServerCore::connectRovio(const IPtr<ITinySocketEasyInterface>& requester) {
  // Starts a connect run and returns without waiting for its result. The requester takes two
  // parts: it becomes the master connection and it receives the run's success or error. Both are
  // set before the run starts, since the steps rely on them.
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!requester)
    throw Exception(mainFormAt("connectRovio") + "The tiny easy socket interface is unassigned.");
  setMasterConnection(requester);
  FConnectReturnToSender = requester;
  runMachine(m_.statemConnectToRovio_);
}

// Starts a disconnect run for a client or for one of this class's own steps. The one requester
// field holds whoever asked last, and the success step and the outcome handlers answer through it.
void THubrionServerCore::disconnectRovio(const IPtr<ITinySocketEasyInterface>& requester) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!requester)
    throw Exception(mainFormAt("disconnectRovio") +
                    "The tiny easy socket interface is unassigned.");
  FDisconnectReturnToSender = requester;
  runMachine(m_.statemDisconnectFromRovio_);
}

void THubrionServerCore::reconnectRovioAudio(const IPtr<ITinySocketEasyInterface>& requester) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!requester)
    throw Exception(mainFormAt("reconnectRovioAudio") +
                    "The tiny easy socket interface is unassigned.");
  FReconnectReturnToSender = requester;
  runMachine(m_.statemReconnectAudio_);
  // Read from the machine after the start instead of being set to true: if the run has already
  // ended inside runMachine, its completion callback has cleared the flag, and setting it again
  // would keep sound from the robot with no run left to clear it.
  soundProcessing_.setReconnectAudioBusy(m_.statemReconnectAudio_->isBusy());
}

// The requester must not be null. It gets one immediate answer, either that the request is ignored
// because the robot is moving or that it is in process; the report itself goes to the master
// connection later.
void THubrionServerCore::startFullRovioReport(const IPtr<ITinySocketEasyInterface>& requester) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (state_.FIsRobotMoving) {
    requester->sendSimpleResult(newSimpleResult_basic(
        "Full Rovio Report request received IGNORED due to the robot being in motion."));
    return;
  }
  logRemoteRequest(
      "Notifying return-to-sender that full Rovio Report request was received and is "
      "in-process.");
  requester->sendSimpleResult(
      newSimpleResult_basic("Full Rovio Report request received and is in-process."));
  // A request made during a run starts no second one. Its sender is answered as usual, and the
  // report already being collected serves both.
  if (!m_.statemFullRovioReport_->isBusy()) runMachine(m_.statemFullRovioReport_);
}

// Makes the requester the receiver of broadcast results. Change FMasterConnection through this
// method and clearMasterConnection, because both pass the change on with syncStreamsHost.
void THubrionServerCore::setMasterConnection(const IPtr<ITinySocketEasyInterface>& requester) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!requester)
    throw Exception(mainFormAt("setMasterConnection") +
                    "The tiny easy socket interface object is unassigned.");
  state_.FMasterConnection = requester;
  syncStreamsHost();
}

// The counterpart of setMasterConnection, which refuses null; releasing the connection is possible
// only here. It may be called when none is set.
void THubrionServerCore::clearMasterConnection() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  state_.FMasterConnection = nullptr;
  syncStreamsHost();
}

// Opens the command link with the device settings read at this moment, so a changed configuration
// takes effect at the next connect. The requester is handed on to receive the acknowledgement that
// the connect machine's step waits for.
void THubrionServerCore::startSendCommands(const IPtr<ITinySocketEasyInterface>& requester) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!requester)
    throw Exception(mainFormAt("startSendCommands") +
                    "The easy tiny socket memo interface is unassigned.");
  TDeviceConfiguration_remote config;
  face_.getDeviceConfig(config);
  // The robot's settings may pace a held command's repeats otherwise (0: back to back).
  const int repeatIntervalMs =
      quickLoadIniVar_integer(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_ROVIO_REPEAT_INTERVAL_MS,
                              ROVIO_SEND_REPEAT_INTERVAL_MS);
  // A negative setting falls back to the default interval, while 0 is a permitted value: 250 stays
  // 250, 0 stays 0 and -1 becomes ROVIO_SEND_REPEAT_INTERVAL_MS.
  face_.openSendCommands(requester, config,
                         repeatIntervalMs >= 0 ? repeatIntervalMs : ROVIO_SEND_REPEAT_INTERVAL_MS);
}

// Only asks for the link to be closed. The requester is passed along because the disconnect
// machine's step stays open until it is answered.
void THubrionServerCore::stopSendCommands(const IPtr<ITinySocketEasyInterface>& requester) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!requester)
    throw Exception(mainFormAt("stopSendCommands") +
                    "The easy tiny socket memo interface is unassigned.");
  face_.closeSendCommands(requester);
}

// Gives the state last set by the success step of a connect or disconnect run, so it does not
// change during a run or when a connect attempt fails.
bool THubrionServerCore::isConnectedLEDLit() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  return connectedLEDLit_;
}
