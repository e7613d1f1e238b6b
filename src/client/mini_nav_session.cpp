/*
 * Runs a driving session from the call to the robot's reports. placeCall starts a state machine
 * that hangs up active calls and dials; once the AP2AP stream is ready, a second machine connects
 * to the Rovio, opens the video window, asks for the compression ratio and stays in its last step
 * to take status reports. A separate monitor step follows the call's status and clears connected_
 * when the call ends. Reports are merged into lastRovioReport_ before they are shown, and a
 * one-second timer asks for a new one when the last has grown old.
 */
#include "client/mini_nav_session.h"

#include <cmath>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/exception_classes.h"
#include "foundation/text/numbers_dates.h"
#include "requests/machine_building.h"
#include "robot/rovio_command_mode_frame.h"
#include "robot/rovio_report_fields.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_parser_interfaces.h"
#include "skype/skype_vocabulary.h"
#include "transport/simple_results.h"

namespace {

std::string where(const char* handler) { return std::string("(TfrmMiniNav.") + handler + ") "; }

// A call status that ends the call.
bool isCallEndStatus(const std::string& status) {
  for (const char* end :
       {SKYPE_CALL_STATUS_FINISHED, SKYPE_CALL_STATUS_MISSED, SKYPE_CALL_STATUS_FAILED,
        SKYPE_CALL_STATUS_REFUSED, SKYPE_CALL_STATUS_BUSY, SKYPE_CALL_STATUS_CANCELLED})
    if (status == end) return true;
  return false;
}

// Null and Empty are two different variant states; a field in either one counts as not reported.
bool isNull(const Variant& value) { return VarIsNull(value) || VarIsEmpty(value); }

}  // namespace

// --- the report helpers ---

IPtr<IRovioReport> mergeRovioReport(const IPtr<IRovioReport>& last,
                                    const IPtr<IRovioReport>& report) {
  // The first report is kept itself, not as a copy, so later merges change that very object.
  if (!last) return report;
  TDynamicNameVariantPairArray pairs;
  report->getNameVariantPairsCopy(pairs);
  // Only fields that carry a value are written over. If the last report has battery 110 and
  // wifi_ss 200 and the new one brings battery 108 alone, the result is 108 and 200. The class
  // name entry is skipped, so the merged report keeps the one it has.
  for (const TNameVariantPair& pair : pairs)
    if (pair.name != AA_SELF_CLASS_NAME && !isNull(pair.value))
      last->addOrReplaceVariable(pair.name, pair.value);
  return last;
}

bool isRovioReportComplete(const IPtr<IRovioReport>& report) {
  return report && rovioReportHasItsFirmwaresFields(*report);
}

bool isRovioStatusStale(bool connected, bool driveButtonHeld, TDateTime lastUpdate, TDateTime now) {
  // A time of 0 means that there is no report to grow old, so it does not count as stale. Nor does
  // a report go stale while a drive button is held.
  if (!connected || driveButtonHeld || lastUpdate == 0) return false;
  // Rounded to whole seconds before the comparison: 2499 ms count as 2 s, 2500 ms as 3 s. The age
  // must be above the limit, not equal to it.
  const double seconds = std::round(double(diffMilliseconds(lastUpdate, now)) / 1000.0);
  return seconds > MINI_NAV_STALE_STATUS_SECONDS;
}

// --- the session ---

TMiniNavSession::TMiniNavSession(TComponent* owner, TWinControl* parent, TMiniNavSessionFace& face,
                                 const TMiniNavPorts& ports, TMiniNavCommandPath& commands)
    : face_(face), ports_(ports), commands_(commands) {
  // Has to come first: the bind methods below put their handlers on the machines, steps and Skype
  // component made here.
  makeComponents(owner, parent);
  bindMakeCall();
  bindConnectToRovio();
  bindSkypeComponent();
  // Both times start at the same moment, so the span that the error rate is divided by is zero and
  // no rate is shown yet.
  callStartTime_ = callLastStatusTime_ = Now();
}

void TMiniNavSession::makeComponents(TComponent* owner, TWinControl* parent) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The session's machines trace nothing.
  const auto machine = [&](const char* name, const char* description, int32_t seconds,
                           std::initializer_list<TStepDesign> steps) {
    TVSI_StateMachine* m = newMachine(owner, parent, name, description, seconds, false);
    newSteps(owner, m, steps);
    return m;
  };
  statemMakeSkypeCall_ = machine(
      "statemMakeSkypeCall_",
      "Places a Skype call but not before checking for any active calls and hanging them up if "
      "there are any",
      5,
      {{&stepActiveCallsCheck_makeskypecall_, "stepActiveCallsCheck_makeskypecall_", 0,
        "Checking for active calls"},
       {&stepHangUpActiveCalls_makeskypecall_, "stepHangUpActiveCalls_makeskypecall_", 0,
        "Hanging up active calls"},
       {&stepMakeCall_makeskypecall_, "stepMakeCall_makeskypecall_", 0, "Calling the server"},
       {&stepSuccess_makeskypecall_, "stepSuccess_makeskypecall_", 0, "Call placed"}});
  // The steps run in this order. The first four lead on to the next, while the last one never
  // calls nextStep and stays active to take the reports.
  statemConnectToRovio_mininav_ =
      machine("statemConnectToRovio_mininav_", "Connects to Rovio", 0,
              {{&stepConnect_conn2rovio_, "stepConnect_conn2rovio_", 40, "Connecting to the Rovio"},
               {&stepUpdateRovioSettings_conn2rovio_, "stepUpdateRovioSettings_conn2rovio_", 15,
                "Updating the Rovio's settings"},
               {&stepShowVideoWindow_conn2rovio_, "stepShowVideoWindow_conn2rovio_", 0,
                "Opening the video window"},
               {&stepRequestCompRatio_conn2rovio_, "stepRequestCompRatio_conn2rovio_", 0,
                "Requesting the movie compression ratio"},
               {&stepProcessUpdates_conn2rovio_, "stepProcessUpdates_conn2rovio_", 0,
                "Processing Rovio status reports"}});

  rqsMonitorCallStatus = new TRequestStepComponent(owner);
  rqsMonitorCallStatus->SetName("rqsMonitorCallStatus");
  rqsMonitorCallStatus->vsi_Description =
      "Monitor the call status for changes so the form is updated properly";
  SkypeComponent1 = new TSkypeComponent(owner);
  SkypeComponent1->SetName("SkypeComponent1");
  frameCallSkypeUser1 = new TframeCallSkypeUser(owner);
  frameCallSkypeUser1->SetName("frameCallSkypeUser1");
  frameCallSkypeUser1->SetParent(parent);
  frameSkypeHangUpCalls1 = new TframeSkypeHangUpCalls(owner);
  frameSkypeHangUpCalls1->SetName("frameSkypeHangUpCalls1");
  frameSkypeHangUpCalls1->SetParent(parent);
  timOnceASecond = new TTimer(owner);
  timOnceASecond->SetName("timOnceASecond");
  timOnceASecond->SetInterval(1000);
  // Made switched off: the connect run's last step turns it on and callFinished turns it off.
  timOnceASecond->SetEnabled(false);
  timOnceASecond->OnTimer = [this](TObject*) { onceASecond(); };
}

// Gives both machines the same reporting: the active step's description goes to the session log,
// exceptions and failures to the error display. The handlers keep the activeStepHandler pointer
// for later, so it must outlive them; both callers pass a string literal.
void TMiniNavSession::bindMachineReports(TVSI_StateMachine* machine,
                                         const char* activeStepHandler) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  machine->vsi_OnActiveStepChanged = [this, machine, activeStepHandler](TObject*,
                                                                        TVSI_StateMachineStep*) {
    if (TVSI_StateMachineStep* step = machine->activeStep())
      face_.addSessionLogLine(step->getDescription());
    else
      face_.addSessionLogLine(where(activeStepHandler) +
                              "The state machine's active step is unassigned: " + machine->Name());
  };
  machine->vsi_OnBgException = [this, machine](TObject*, const Exception& E, bool& raise) {
    raise = false;
    commands_.showError(E.Message, E.ClassName());
    // A time-out is told from other exceptions by its type, and the mark travels in the error
    // object that then fails the run.
    const bool isTimeOut = dynamic_cast<const ETimeOut*>(&E) != nullptr;
    machine->triggerFailureNotification(IPtr<IErrorObject>(
        new TErrorObject(E.Message, STATEM_ERROR, isTimeOut, true, E.ClassName(), nullptr)));
  };
  machine->vsi_OnPreProcessFailure = [this](TObject*, const IPtr<IErrorObject>& error, bool& pass) {
    // Both texts stay empty when the failure comes without an error object; it is still reported.
    std::string message, className;
    if (error) {
      error->getErrorMessage(message);
      error->getExceptionClassName(className);
    }
    commands_.showError(message, className);
    pass = true;
  };
}

// Returns true when the result holds no error; an error is shown through the callback. What
// becomes of the run is left to the machine's own check: the steps that call this do not call
// nextStep after it.
bool TMiniNavSession::checkResult(TVSI_StateMachine* machine,
                                  const IPtr<IAssociativeArray>& result) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  bool errorOccurred = false;
  machine->checkSimpleResult(result, errorOccurred,
                             [this](const std::string& message, const std::string& className) {
                               commands_.showError(message, className);
                             });
  return !errorOccurred;
}

// --- the call ---

void TMiniNavSession::bindMakeCall() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TVSI_StateMachine* m = statemMakeSkypeCall_;
  bindMachineReports(m, "statemMakeSkypeCall_vsi_OnActiveStepChanged");
  stepActiveCallsCheck_makeskypecall_->OnExecute = [this, m](TObject*) {
    // IDs left from an earlier run must not reach the hang-up step, which acts on whatever this
    // list holds.
    activeCallIDs_.clear();
    std::string sent;
    requireSkypeCommManager(ports_, "stepActiveCallsCheck_makeskypecall_Execute")
        ->getActiveCallsList(m->getCurrentRequestID(), sent);
    return IPtr<IStateMachineStepResult>();
  };
  stepActiveCallsCheck_makeskypecall_->OnProcessSkypeResults =
      [this, m](TObject*, const IPtr<ISkypeEvent>& event, TStateMachineStepStatus&,
                IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {
        IPtr<ISKD_ActiveCallsListUpdate> calls;
        // Events with other data are ignored and the step goes on waiting. An empty list of calls
        // is an answer too and moves the run on.
        if (!event || !Supports(event->getSkypeData(), calls)) return;
        const TDynamicIntegerArray ids = calls->getCallIDs();
        activeCallIDs_.assign(ids.begin(), ids.end());
        m->nextStep();
      };
  stepHangUpActiveCalls_makeskypecall_->OnExecute = [this, m](TObject*) {
    // With nothing to hang up no request is sent, so no answer would come to move the run on; the
    // step has to do it itself.
    if (activeCallIDs_.empty()) {
      m->nextStep();
      return IPtr<IStateMachineStepResult>();
    }
    // The run's own socket interface goes along as the requester, and the answer is taken by this
    // step's OnProcessSimpleResults. It stays nil if the machine has no run to give one.
    IPtr<ITinySocketEasyInterface> requester;
    if (IPtr<IRQS2_StateMachine> run = m->getIntfRequestStep())
      requester = run->getEasyTinySocketInterface();
    frameSkypeHangUpCalls1->hangUpCalls(activeCallIDs_, requester);
    return IPtr<IStateMachineStepResult>();
  };
  stepHangUpActiveCalls_makeskypecall_->OnProcessSimpleResults =
      [this, m](TObject*, const IPtr<IAssociativeArray>& result, TStateMachineStepStatus&,
                IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) { checkResult(m, result); };
  stepMakeCall_makeskypecall_->OnExecute = [this, m](TObject*) {
    // placeCall already refuses an empty name; this check covers a run started in some other way.
    if (currentServerName_.empty())
      throw Exception(where("stepMakeCall_makeskypecall_Execute") +
                      "The name for the remote server to call is empty.");
    frameCallSkypeUser1->callSkypeUser(currentServerName_);
    // The step does not wait for the call to be answered. What becomes of the call is reported
    // through rqsMonitorCallStatus and SkypeComponent1.
    m->nextStep();
    return IPtr<IStateMachineStepResult>();
  };
  stepSuccess_makeskypecall_->OnExecute = [m](TObject*) {
    m->triggerSuccess(nullptr);
    return IPtr<IStateMachineStepResult>();
  };
}

void TMiniNavSession::placeCall(const std::string& serverName) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Trimmed first, so a name of blanks is refused as empty, and before any of the session's state
  // has changed.
  const std::string name = Trim(serverName);
  if (name.empty()) throw Exception(where("cmdConnectClick") + "The remote server name is empty.");
  currentServerName_ = name;
  // The call before this one may still report its end (Hang up does not wait for it): that end
  // is the old call's, not this one's.
  replacedCallID_ = frameCallSkypeUser1->monitoredCallID();
  statemMakeSkypeCall_->executeSkype(face_.getOwnResourceID(), true, 0);
  // The button changes at once, not when the call is answered, so a call that is still being
  // placed can be hung up.
  face_.showHangUpButton();
}

void TMiniNavSession::startCallStatusMonitor(const TExtendedResourceID& resourceID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The monitor sends nothing of its own: its step is empty and it only listens for call events.
  rqsMonitorCallStatus->vsi_OnExecuteStep = [](const IPtr<IPostMessageUserData>&) {};
  rqsMonitorCallStatus->vsi_OnProcessSkypeResults = [this](const IPtr<ISkypeEvent>& event,
                                                           bool& finished) {
    // Stays false for every event, so the end of one call does not finish the monitor and it can
    // follow the next.
    finished = false;
    IPtr<ISKD_CallStatus> status;
    if (event && Supports(event->getSkypeData(), status))
      callStatusChanged(status->getCallStatus());
  };
  rqsMonitorCallStatus->vsi_OnTimerExtended = [this](const IPtr<IRequestStep>&, int32_t, int32_t,
                                                     IPtr<IPostMessageUserData>&,
                                                     TRR_NotificationType& notification) {
    notification = rrDoNothing;
    std::string reason;
    const IPtr<ISkypeCommManager> manager = ports_.skypeCommManager();
    if (!manager || !manager->isMainAP2APStreamReady(reason)) return;
    // The rate is taken over the span between the two call times, in whole seconds: 3 errors in 90
    // s give 3 * 60 / 90 = 2 per minute. A span under one second counts as 0 and is skipped, which
    // also keeps the division below from dividing by zero.
    const int64_t seconds = diffMilliseconds(callStartTime_, callLastStatusTime_) / 1000;
    if (seconds > 0)
      face_.setErrorsPerMinuteText(
          " Avg Errors Per Minute: " +
          FormatFloat("##.#", double(commands_.getErrorCount()) * 60.0 / double(seconds)));
  };
  rqsMonitorCallStatus->executeSkype(resourceID, false);
}

void TMiniNavSession::callStatusChanged(const TSKDRec_CallStatus& status) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Statuses of calls other than the monitored one change nothing on the screen.
  if (status.callID != frameCallSkypeUser1->monitoredCallID()) return;
  if (status.status == SKYPE_CALL_STATUS_INPROGRESS) {
    face_.setCallStatusText(" ONLINE");
    // Setting both times starts the span for the error rate afresh when the call goes online.
    callStartTime_ = callLastStatusTime_ = Now();
  } else if (isCallEndStatus(status.status)) {
    // placeCall stores the ID monitored until then as the replaced one. If call 7 reports its end
    // while its successor is still being placed, 7 is still the monitored ID and gets this far;
    // showing the connect button would then take away the hang-up button that placeCall has just
    // put up.
    if (status.callID != replacedCallID_) face_.showConnectButton();
    face_.setCallStatusText(" Offline");
    setRovioConnected(false);
    callLastStatusTime_ = Now();
  }
}

void TMiniNavSession::hangUp() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  face_.addSessionLogLine("Disconnecting from Rovio.");
  // A run that is still connecting or taking reports is ended as a success, so its vsi_OnCompleted
  // returns early and does not end the call a second time through connectFailed.
  if (statemConnectToRovio_mininav_->isBusy())
    statemConnectToRovio_mininav_->triggerSuccess(nullptr);
  endCall();
}

void TMiniNavSession::connectFailed(const std::string& reason) {
  const std::string text = MINI_NAV_ROVIO_CONNECT_FAILED + reason;
  face_.addSessionLogLine(text);
  // The call is ended and the connect button brought back before the failure is shown, so neither
  // has to wait for that display.
  endCall();
  face_.showRovioConnectFailure(text);
}

// The common end of hangUp and connectFailed. It asks Skype to end the call but does not wait for
// it: the connected state and the timer are switched off later, by callStatusChanged and
// callFinished. Without a Skype link there is no call to end, yet the controls are still reset.
void TMiniNavSession::endCall() {
  if (const IPtr<ISkypeCommManager> manager = ports_.skypeCommManager()) {
    std::string sent;
    manager->cmdEndCall("TfrmMiniNav.cmdHangUpClick", frameCallSkypeUser1->monitoredCallID(),
                        createGUID(), sent);
  }
  // A command whose answer is still awaited must not keep the command path busy into the next
  // call.
  commands_.clearCommandBusy();
  face_.showConnectButton();
  face_.stopVideoPreview();
}

void TMiniNavSession::callFinished() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  timOnceASecond->SetEnabled(false);
  face_.stopVideoPreview();
  // Zero is the value that isRovioStatusStale reads as no report, so the old time cannot make the
  // next session's status look stale from the start.
  commands_.setLastRovioUpdateTime(0);
  face_.showConnectTab();
  face_.addSessionLogLine("Skype video call has ended.");
  face_.resetRecordingControls();
}

void TMiniNavSession::bindSkypeComponent() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The robot connection starts from here and not from the call machine, which ends as soon as it
  // has dialled, before the stream is known to be ready.
  SkypeComponent1->vsi_OnAP2APStreamIsReady = [this](TSkypeComponent*,
                                                     const IPtr<ISkypeCallEnvironmentIsReady>&) {
    startConnectToRovio();
    return true;
  };
  // The end is passed over in one case only: the call is the replaced one and another is monitored
  // by now. With 7 replaced and 9 monitored, the end of 7 is ignored and the end of 9 is acted on.
  // An event without a status counts as an end.
  SkypeComponent1->vsi_OnCallIsFinished = [this](TSkypeComponent*,
                                                 const IPtr<ISKD_CallStatus>& status) {
    // The end of the call a new Connect! replaced switches nothing of the new one off.
    if (!status || status->getCallStatus().callID != replacedCallID_ ||
        status->getCallStatus().callID == frameCallSkypeUser1->monitoredCallID())
      callFinished();
    return true;
  };
}

void TMiniNavSession::setRovioConnected(bool value) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const bool changed = connected_ != value;
  connected_ = value;
  // Repeating the same value must do nothing: adjustRovioCommandMode toggles while connected, so a
  // second call with true would switch the mode over.
  if (!changed) return;
  adjustRovioCommandMode();
  if (connectionChangeListener) connectionChangeListener(value);
}

void TMiniNavSession::adjustRovioCommandMode() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // While connected, each call switches between webcam and command mode, and the disconnected mode
  // leads to webcam. So connecting gives webcam, the next call command, and the one after it
  // webcam again. Without a connection the result is the disconnected mode, whatever was set
  // before.
  const uint8_t previous = ports_.commandMode.get();
  uint8_t mode = previous;
  if (connected_) {
    if (mode > ROVIO_COMMAND_MODE_COMMAND)
      throw Exception("(TfrmMiniNav.adjustRovioCommandMode) Invalid Rovio command mode.");
    mode = mode == ROVIO_COMMAND_MODE_WEBCAM ? ROVIO_COMMAND_MODE_COMMAND : ROVIO_COMMAND_MODE_WEBCAM;
  } else {
    mode = ROVIO_COMMAND_MODE_DISCONNECTED;
  }
  // Stored before the callback runs, so a listener that reads the port finds the new mode; the
  // previous one is passed along, as it can no longer be read there.
  ports_.commandMode.set(mode);
  if (commandModeAdjusted) commandModeAdjusted(previous, mode);
}

// --- the connection to the Rovio ---

void TMiniNavSession::startConnectToRovio() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // This run works on the server's results, so it goes through the form's own request result
  // manager. The call machine works on Skype events and is started with executeSkype instead.
  statemConnectToRovio_mininav_->executeRegular(face_.getOwnRequestResultManager(),
                                                face_.getOwnResourceID(), true);
}

void TMiniNavSession::bindConnectToRovio() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TVSI_StateMachine* m = statemConnectToRovio_mininav_;
  bindMachineReports(m, "statemConnectToRovio_mininav_vsi_OnActiveStepChanged");
  // A run that ends in an error before the connection was made: the server's answer (its
  // robot unreachable) or the step's time-out. Hang up ends a run with success.
  m->vsi_OnCompleted = [this](TObject*, bool errorOccurred, TStateMachineStepStatus,
                              const IPtr<IPostMessageUserData>&, const IPtr<IErrorObject>& error) {
    // Once connected_ is set, a failing run is no longer a failed connection, and the call is left
    // up.
    if (!errorOccurred || connected_) return;
    // The reason is the error's first line (the engine adds the step's details below it,
    // which the Errors tab shows).
    std::string reason;
    if (error) error->getErrorMessage(reason);
    // An error text of "No answer", a line break and further details gives the reason "No answer".
    // Without a line break the whole text is kept, and without an error object the reason is
    // empty.
    connectFailed(reason.substr(0, reason.find_first_of("\r\n")));
  };

  stepConnect_conn2rovio_->OnExecute = [this, m](TObject*) {
    face_.addSessionLogLine("(CONNECTING TO ROVIO) : CONNECT_ROVIO");
    commands_.sendCommandFromStateMachine(m, "CONNECT_ROVIO", std::vector<std::string>{});
    // The run waits here for the server's answer, which OnProcessSimpleResults takes.
    return IPtr<IStateMachineStepResult>();
  };
  // The server's error (its robot not reached) fails the run: the failure shows it, once.
  stepConnect_conn2rovio_->OnProcessSimpleResults =
      [this, m](TObject*, const IPtr<IAssociativeArray>& result, TStateMachineStepStatus&,
                IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {
        IPtr<IErrorObject> error;
        if (supportsErrorObject(result, error))
          m->triggerFailureNotification(error);
        else
          checkResult(m, result);
      };

  // The bulk settings update belongs to the settings controls, which are not built yet.
  stepUpdateRovioSettings_conn2rovio_->OnExecute = [this, m](TObject*) {
    face_.addSessionLogLine("Updating Rovio's settings");
    commands_.addRobotCommandLine("The Rovio settings update is not built yet.");
    m->nextStep();
    return IPtr<IStateMachineStepResult>();
  };

  stepShowVideoWindow_conn2rovio_->OnExecute = [this, m](TObject*) {
    face_.addSessionLogLine("Opening Skype's instant message window to show video.");
    // Without a Skype link the window is left out and the run goes on, unlike the call machine's
    // steps, where requireSkypeCommManager raises.
    if (const IPtr<ISkypeCommManager> manager = ports_.skypeCommManager()) {
      std::string sent;
      manager->openInstantMessageWindow_default_caller(m->getCurrentRequestID(), sent);
    }
    m->nextStep();
    return IPtr<IStateMachineStepResult>();
  };

  stepRequestCompRatio_conn2rovio_->OnExecute = [this, m](TObject*) {
    commands_.sendCommandFromStateMachine(m, "REQUEST_COMPRESS_RATIO_MB_PER_SEC",
                                          std::vector<std::string>{});
    return IPtr<IStateMachineStepResult>();
  };
  stepRequestCompRatio_conn2rovio_->OnProcessSimpleResults =
      [this, m](TObject*, const IPtr<IAssociativeArray>& result, TStateMachineStepStatus&,
                IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {
        const std::string expected = "REQUEST_COMPRESS_RATIO_MB_PER_SEC";
        std::string error;
        if (!result) {
          error = "Simple result is unassigned.";
        } else {
          // The answer comes as one text in the result's name and is split at its first colon:
          // "REQUEST_COMPRESS_RATIO_MB_PER_SEC: 0.5" gives the command name and the value 0.5.
          // Without a colon the whole text is taken as the name and the value is empty, which is
          // then refused as not a number.
          const std::string text = result->getName();
          const size_t colon = text.find(':');
          const std::string name = Trim(text.substr(0, colon));
          const std::string value =
              colon == std::string::npos ? std::string() : Trim(text.substr(colon + 1));
          // Parsed into a local, so a text that is not a number leaves compressionRatio_ as it
          // was.
          double ratio = 0;
          if (!SameText(name, expected))
            error = "Wrong command name received in the result.  Expected(" + expected +
                    "), received: " + name;
          else if (!TryStrToFloat(value, ratio))
            error = "The string result received is not a number: " + value;
          else
            compressionRatio_ = ratio;
        }
        if (!error.empty())
          commands_.showError(
              "The result of the movie compression ratio request failed with the error message: " +
                  error,
              "none");
        // Reached with or without an error: an unusable ratio is shown but does not stop the
        // connection.
        m->nextStep();
      };

  stepProcessUpdates_conn2rovio_->OnExecute = [this, m](TObject*) {
    face_.addSessionLogLine("CONNECTED.  Waiting for Rovio status reports ...");
    commands_.addRobotCommandLine("Rovio is now connected...");
    setRovioConnected(true);
    face_.showHangUpButton();
    // setRovioConnected adjusts the mode only when the connected state changes. Setting it here as
    // well makes the session start in webcam mode in either case.
    ports_.commandMode.set(ROVIO_COMMAND_MODE_WEBCAM);
    face_.showDrivingTabs();
    commands_.addRobotCommandLine("Waiting for Rovio report updates...");
    timOnceASecond->SetEnabled(true);
    // A full report is asked for at once, because showReport shows nothing until the merged report
    // is complete.
    commands_.sendCommandFromStateMachine(m, MINI_NAV_FULL_ROVIO_REPORT,
                                          std::vector<std::string>{});
    face_.startVideoPreview();
    if (connectionCompleted) connectionCompleted();
    // The run is left in this step on purpose: its request ID is what onceASecond asks for further
    // reports under, and its handlers take them.
    return IPtr<IStateMachineStepResult>();
  };
  stepProcessUpdates_conn2rovio_->OnProcessResults =
      [this](TObject*, const IPtr<IPostMessageUserData>& result, TStateMachineStepStatus&,
             IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) { processStatusUpdate(result); };
  stepProcessUpdates_conn2rovio_->OnProgOrNotifyMsg =
      [this](TObject*, const IPtr<IProgressOrNotificationMessage>& message,
             TStateMachineStepStatus&, IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {
        if (message) commands_.addRobotCommandLine(message->getUserMessage());
      };
}

void TMiniNavSession::processStatusUpdate(const IPtr<IPostMessageUserData>& result) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  IPtr<IErrorObject> error;
  IPtr<IProgressOrNotificationMessage> progress;
  IPtr<IRovioReport> report;
  // The particular kinds are tested first and the plain array is the catch-all, written to the
  // robot's lines as text; the text is empty if the result is not an array either. An error is
  // only shown here and ends neither the run nor the call.
  if (Supports(result, error)) {
    std::string message, className;
    error->getErrorMessage(message);
    error->getExceptionClassName(className);
    commands_.showError(message, className);
  } else if (Supports(result, progress)) {
    commands_.addRobotCommandLine(progress->getUserMessage());
  } else if (Supports(result, report)) {
    showReport(report);
  } else {
    std::string dump;
    IPtr<IAssociativeArray> array;
    if (Supports(result, array)) array->toNameValueText(dump);
    commands_.addRobotCommandLine("Received simple result as a status update: " + dump);
  }
}

void TMiniNavSession::showReport(const IPtr<IRovioReport>& report) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  lastRovioReport_ = mergeRovioReport(lastRovioReport_, report);
  // The merged report is kept even while it is incomplete, so several partial reports can add up
  // to a complete one. Until then nothing is shown and the time of the last update stays as it
  // was.
  if (!isRovioReportComplete(lastRovioReport_)) return;
  IRovioReport& merged = *lastRovioReport_;
  Variant battery, wifi;
  merged.getVariable("battery", battery);
  merged.getVariable("wifi_ss", wifi);
  TMiniNavRovioStatus status;
  status.battery = int32_t(battery.AsInteger());
  status.wifi = int32_t(wifi.AsInteger());
  status.docked = rovioReportIsDocked(merged);
  status.irActive = rovioReportIsIRActive(merged);
  status.obstacle = rovioReportIsObstacleDetected(merged);
  status.chargingText = rovioReportChargingStatusText(merged);
  status.when = Now();
  face_.showRovioStatus(status);
  // The moment shown on the screen is also the one from which the age of the status is counted.
  commands_.setLastRovioUpdateTime(status.when);
}

void TMiniNavSession::onceASecond() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The report is asked for under the connect run's request ID: once the run has ended (Hang up,
  // while the call still ends) there is nothing to ask under and no run to hear the answer.
  if (statemConnectToRovio_mininav_->getCurrentRequestID().empty()) return;
  if (!isRovioStatusStale(connected_, face_.isDriveButtonHeldNow(),
                          commands_.getLastRovioUpdateTime(), Now()))
    return;
  // The answer comes back to the connect run's last step and from there to showReport. As long as
  // no complete report results, the last update time stays old and the next tick asks again.
  commands_.sendCommandFromStateMachine(statemConnectToRovio_mininav_, MINI_NAV_FULL_ROVIO_REPORT,
                                        std::vector<std::string>{});
}
