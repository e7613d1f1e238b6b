/*
 * Carries robot commands to the server and handles what comes back. A user's command is packed and
 * given to the request component; its execute step encodes the package under the step's request ID
 * and writes it to the stream, and answers, time-outs and failures return through handlers bound
 * to that component. One command at a time holds the busy flag, and others are dropped meanwhile,
 * except clear, which ignores the flag. Commands from a state machine bypass component and flag
 * and are written directly under the machine's own request ID.
 */
#include "client/mini_nav_commands.h"

#include <cmath>

#include "foundation/logs/component_log.h"
#include "foundation/records/error_objects.h"
#include "foundation/system/controls_windows.h"
#include "foundation/text/numbers_dates.h"
#include "foundation/text/pipe_cipher.h"
#include "foundation/text/vocabulary.h"
#include "requests/procedural_call_parms_threadsafe.h"
#include "robot/ccj_package_builder.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "skype/skype_comm_manager_interface.h"
#include "transport/ccj_messages.h"
#include "transport/pipe_message_kinds.h"
#include "transport/received_frame.h"
#include "transport/simple_results.h"

namespace {

std::string where(const char* handler) { return std::string("(TfrmMiniNav.") + handler + ") "; }

// An unassigned array gives an empty text, so log lines can be built without testing for it first.
std::string dumpOf(const IPtr<IAssociativeArray>& array) {
  std::string text;
  if (array) array->toNameValueText(text);
  return text;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  // The comma goes in front of each part but the first: a=1 and b=2 become "a=1,b=2", and an empty
  // list gives an empty text.
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "," : "") + parts[i];
  return text;
}

}  // namespace

namespace {

// Adapts the Skype link to the stream interface the screen uses. The manager is asked for again in
// each call and not kept, so a link that has stopped or been replaced since the last call is
// noticed. Only isReady treats a missing manager as an ordinary answer, with a reason the user can
// read.
class TSkypeMainStream : public TMiniNavStream {
 public:
  explicit TSkypeMainStream(const TMiniNavPorts& ports) : ports_(ports) {}
  bool isReady(std::string& reason) override {
    IPtr<ISkypeCommManager> manager = ports_.skypeCommManager();
    if (!manager) {
      reason = "The Skype link is not running.";
      return false;
    }
    return manager->isMainAP2APStreamReady(reason);
  }
  void getResourceID(TExtendedResourceID& resourceID) override {
    TSkypeApplicationStreamIDRec stream;
    requireSkypeCommManager(ports_, "getStreamResourceID")->getMainAP2APStreamID(stream);
    skypeStreamIDToExtendedResourceID(stream, resourceID);
  }
  void write(const std::string& pipeMessage) override {
    IPtr<ISkypeCommManager> manager = requireSkypeCommManager(ports_, "writeToStream");
    TSkypeApplicationStreamIDRec stream;
    manager->getMainAP2APStreamID(stream);
    std::string sent;
    manager->writeApplicationStream(stream, pipeMessage, "", sent);
  }

 private:
  const TMiniNavPorts& ports_;
};

}  // namespace

// The stream keeps a reference to ports, not a copy, so ports has to outlive it.
std::unique_ptr<TMiniNavStream> newSkypeMainStream(const TMiniNavPorts& ports) {
  return std::make_unique<TSkypeMainStream>(ports);
}

// Case and surrounding blanks do not matter: " Clear " counts as the clear command too.
bool isClearCommand(const std::string& name) { return UpperCase(Trim(name)) == "CLEAR"; }

std::string miniNavTimeOutReport(const std::string& commandName, TDateTime when) {
  return std::string(" ------------ ERROR REPORT --------------------") + CRLF + CRLF +
         "TIME-OUT error: The server did not respond to our request to execute the following "
         "robot command : " +
         UpperCase(commandName) + CRLF + "Reported by: (murqs::OnTimeOutExtended)" + CRLF +
         "Reported when:" + FormatDateTime("yyyy-mm-dd hh:nn:ss", when) + CRLF + CRLF;
}

// Takes milliseconds and prints seconds with two decimals, so 1234 ms appears as 1.23.
std::string miniNavResponseTimeLine(TDateTime when, const std::string& name, int64_t ms) {
  return "[" + FormatDateTime("hh:nn:ss", when) + "] command, response time: " + name + " , " +
         FormatFloat("0.00", double(ms) / 1000.0) + CRLF;
}

// errorIndicator and statusBar may be null, as both are tested before use. robotCommandsLog may
// not: addServerProgressLine uses it without a test.
TMiniNavCommandPath::TMiniNavCommandPath(TComponent* owner, TMiniNavCommandFace& face,
                                         const TMiniNavPorts& ports, TMemo* robotCommandsLog,
                                         TMemo* errorsLog, TShowErrorsComponent* errorIndicator,
                                         TStatusBar* statusBar)
    : face_(face),
      ports_(ports),
      robotCommandsLog_(robotCommandsLog),
      errorsLog_(errorsLog),
      errorIndicator_(errorIndicator),
      statusBar_(statusBar),
      cipher_(newPipeMessageCipher()),
      responseTimeAverage_(createExpMovAvg(MINI_NAV_RESPONSE_AVERAGE_LENGTH)),
      errorRateAverage_(createExpMovAvg(MINI_NAV_ERROR_RATE_AVERAGE_LENGTH)) {
  // The component belongs to owner, which frees it; this class only keeps the pointer.
  murqsSkypeSendCCJPackage = new TMultiUseRequestStepComponent(owner);
  murqsSkypeSendCCJPackage->SetName("murqsSkypeSendCCJPackage");
  murqsSkypeSendCCJPackage->vsi_Description = "Sends a CCJ Package over a Skype AP2AP link";
  murqsSkypeSendCCJPackage->vsi_TimeOutSeconds = MINI_NAV_COMMAND_TIME_OUT_SECONDS;
  murqsSkypeSendCCJPackage->vsi_KeepAliveForExecuteRegular = true;
  bindHandlers();
}

// Closing the log checks the thread, so the object has to be destroyed on the thread that owns it.
TMiniNavCommandPath::~TMiniNavCommandPath() { closeResponseTimesLog(); }

// Each handler captures this object, while the component belongs to someone else. No request may
// therefore still call a handler once this object is gone.
void TMiniNavCommandPath::bindHandlers() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TMultiUseRequestStepComponent* c = murqsSkypeSendCCJPackage;
  c->vsi_OnExecuteStep_multiuse = [this](const IPtr<IRQS2_MultiUseRequestStep>& step,
                                         const IPtr<IPostMessageUserData>&) { executeStep(step); };
  c->vsi_OnProcessResults_multiuse =
      [this](const IPtr<IRQS2_MultiUseRequestStep>& step, const IPtr<IPostMessageUserData>& result,
             bool& finished) { processResults(step, result, finished); };
  c->vsi_OnProcessFailure_multiuse = [this](const IPtr<IRQS2_MultiUseRequestStep>&,
                                            const IPtr<IErrorObject>& error) { failed(error); };
  c->vsi_OnTimeOutExtended_multiuse = [this](const IPtr<IRQS2_MultiUseRequestStep>& step,
                                             const IPtr<IRequestStep>&, bool& defaultHandling) {
    timedOut(step, defaultHandling);
  };
  c->vsi_OnFinalize_multiuse = [this](const IPtr<IRQS2_MultiUseRequestStep>& step, bool) {
    finalized(step);
  };
}

// --- sending ---

void TMiniNavCommandPath::sendCommand(const std::string& name,
                                      const std::vector<std::string>& parameters) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (Trim(name).empty()) throw Exception(where("sendCommand") + "The command name is empty.");
  addRobotCommandLine("(sendCommand) : " + name + " [" + joined(parameters) + " ]");
  // The name is passed on as given; Trim above serves only the test for emptiness. The overload
  // that takes an array passes on the trimmed name.
  sendCCJPackage(ports_.packageBuilder->buildCCJPackage(name, parameters));
}

void TMiniNavCommandPath::sendCommand(const std::string& name,
                                      const IPtr<IAssociativeArray>& parameters) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!parameters) throw Exception(where("sendCommand") + "The associative array is unassigned.");
  const std::string trimmed = Trim(name);
  if (trimmed.empty()) throw Exception(where("sendCommand") + "The command name is empty.");
  // This writes into the caller's own array and replaces an entry of the same name, so the caller
  // finds the array changed afterwards.
  parameters->addOrReplaceVariable(CMD_PKG_COMMAND_NAME, Variant(trimmed));
  addRobotCommandLine("(sendCommand) : " + trimmed + " [" + dumpOf(parameters) + " ]");
  sendCCJPackage(ports_.packageBuilder->buildCCJPackageFromAssocArray(trimmed, parameters));
}

// Decides whether a user's command may go at all and starts the request for it. Encoding and
// writing are left to executeStep, which finds the package in the request's parameters.
void TMiniNavCommandPath::sendCCJPackage(const IPtr<ICustomCommandPackage>& package) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  package->setCmdPkgSummaryResults(true);
  // Comes before the connection test so that suppressed commands end without a warning. The line
  // sendCommand has logged stays in the memo although nothing goes out.
  if (face_.areRobotCommandsSuppressed()) return;
  if (!face_.isRovioConnected()) {
    std::string reason;
    // A ready stream means the session is up and only the Rovio is missing, so the user is told to
    // wait; without a stream the advice is to start a session.
    face_.showWarning(face_.isStreamReady(reason) ? MINI_NAV_WARN_WAIT_FOR_ROVIO
                                                  : MINI_NAV_WARN_START_SESSION);
    return;
  }
  TExtendedResourceID resourceID;
  face_.getStreamResourceID(resourceID);
  IPtr<IManageRequestSteps> manager = face_.getRequestResultManager();
  IPtr<TSimulateAProceduralCallParms_threadsafe> parms(
      new TSimulateAProceduralCallParms_threadsafe(resourceID, MINI_NAV_PARMS_LOCK_MS, manager));
  // packageOf fetches the package under this same name in the execute, result and time-out
  // handlers, so the two places have to agree.
  parms->setInterfaceInput(MINI_NAV_CCJ_PACKAGE, package);
  murqsSkypeSendCCJPackage->executeRegular(manager, parms, MINI_NAV_COMMAND_TIME_OUT_SECONDS);
}

void TMiniNavCommandPath::sendCommandFromStateMachine(TVSI_StateMachine* machine,
                                                      const std::string& name,
                                                      const std::vector<std::string>& parameters) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!machine)
    throw Exception(where("sendCommandFromStateMachine") + "The state machine is unassigned.");
  if (Trim(name).empty())
    throw Exception(where("sendCommandFromStateMachine") + "The command name is empty.");
  doSendCommandFromStateMachine(machine,
                                ports_.packageBuilder->buildCCJPackage(name, parameters));
}

void TMiniNavCommandPath::sendCommandFromStateMachine(TVSI_StateMachine* machine,
                                                      const std::string& name,
                                                      const IPtr<IAssociativeArray>& parameters) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!machine)
    throw Exception(where("sendCommandFromStateMachine") + "The state machine is unassigned.");
  if (Trim(name).empty())
    throw Exception(where("sendCommandFromStateMachine") + "The command name is empty.");
  if (!parameters)
    throw Exception(where("sendCommandFromStateMachine") + "The associative array is unassigned.");
  parameters->addOrReplaceVariable(CMD_PKG_COMMAND_NAME, Variant(Trim(name)));
  doSendCommandFromStateMachine(
      machine, ports_.packageBuilder->buildCCJPackageFromAssocArray(Trim(name), parameters));
}

// The common end of both state machine overloads. Where sendCCJPackage warns the user and returns,
// this raises when the stream is not ready, so the calling machine learns that its command did not
// go out. It does not ask whether commands are suppressed, and it neither tests nor takes the busy
// flag.
void TMiniNavCommandPath::doSendCommandFromStateMachine(
    TVSI_StateMachine* machine, const IPtr<ICustomCommandPackage>& package) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!machine)
    throw Exception(where("doSendCommandFromStateMachine") + "The state machine is unassigned.");
  if (!package)
    throw Exception(where("doSendCommandFromStateMachine") +
                    "The custom command package is unassigned.");
  package->setCmdPkgSummaryResults(true);
  addRobotCommandLine("(doSendCommandFromStateMachine) : " + package->getCmdPkgCommandName() +
                      " [" + dumpOf(package) + "]");
  std::string reason;
  if (!face_.isStreamReady(reason))
    throw Exception(where("doSendCommandFromStateMachine") +
                    "Skype is not ready for data stream transmission.  Reason: " + reason);
  // The message carries the ID of the machine's current request, not one of the component's, so
  // the component's result and time-out handling has no part in it.
  face_.writeToStream(encodeForStream(machine->getCurrentRequestID(), package));
}

std::string TMiniNavCommandPath::encodeForStream(const std::string& requestID,
                                                 const IPtr<ICustomCommandPackage>& package) {
  // Both ways of sending encode here, with the same cipher object that processResults uses to
  // decode the answers.
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return encodePipeMessage_ccjPackage(requestID, cipher_.get(), package);
}

// --- the steps ---

IPtr<ICustomCommandPackage> TMiniNavCommandPath::packageOf(
    const IPtr<IRQS2_MultiUseRequestStep>& step, const char* handler) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  IPtr<ISimulateAProceduralCallParms> parms;
  step->getProceduralCallParms(parms);
  IPtr<IInterface> carried;
  // Missing parameters or a missing input leave carried null, and the Supports test then fails
  // just as it does for an object of another kind. All three cases end in the one exception below,
  // which names the handler that asked.
  if (parms) parms->getInterfaceInput(MINI_NAV_CCJ_PACKAGE, carried);
  IPtr<ICustomCommandPackage> package;
  if (!Supports(carried, package))
    throw Exception(where(handler) +
                    "The interface object provided as input does not contain a custom command "
                    "job package.");
  return package;
}

// Takes the busy flag, encodes, notes the send time, tests the stream and writes, in that order.
// An exception after the flag is taken does not clear it here; that is left to finalized().
void TMiniNavCommandPath::executeStep(const IPtr<IRQS2_MultiUseRequestStep>& step) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const char* handler = "murqsSkypeSendCCJPackagevsi_OnExecuteStep_multiuse";
  IPtr<ICustomCommandPackage> package = packageOf(step, handler);
  const std::string name = package->getCmdPkgCommandName();
  const bool isClear = isClearCommand(name);
  // Clear has to get through while another command is still running, so it neither respects the
  // flag nor, further down, takes it.
  if (isCommandBusy() && !isClear) {
    const std::string line =
        "(murqs::sendCommand) Busy flag set, IGNORING : " + name + " [" + dumpOf(package) + "]";
    addRobotCommandLine(line);
    // Dropped: the step ends without counting as done, and without holding the flag.
    step->triggerFailureNotification(IPtr<IErrorObject>(
        new TErrorObject(line, MINI_NAV_COMMAND_DROPPED, false, false, "", nullptr)));
    // Called for whatever command was dropped, whether or not it concerns recording, so the face
    // has to judge by the name.
    face_.recordingCommandDropped(name);
    return;
  }
  // The flag is the request's ID and not a plain boolean, which lets releaseBusyFor tell the
  // holder from other requests.
  if (!isClear) busyRequestID_ = step->getRequestID();
  addRobotCommandLine("(murqs::sendCommand) : " + name + " [" + dumpOf(package) + "]");
  const std::string message = encodeForStream(step->getRequestID(), package);
  IPtr<ISimulateAProceduralCallParms> parms;
  step->getProceduralCallParms(parms);
  // The send time travels with the request's own parameters, so acknowledged() measures each
  // answer against its own command. It is set before the write, so time spent writing counts as
  // part of the response time.
  parms->setNVP2Work(REQUEST_SEND_START, Variant(Now()));
  std::string reason;
  if (!face_.isStreamReady(reason))
    throw Exception(where(handler) +
                    "Skype is not ready for data stream transmission.  Reason: " + reason);
  face_.writeToStream(message);
  // The server does not answer clear.
  if (isClear) step->triggerSuccess(nullptr);
}

// Works in two stages. A raw frame from the link is first decoded into the kind of object its
// header announces; then the interface that object supports decides what happens. A result that is
// not a frame goes straight to the second stage. The parameter is taken by value so that the
// decoded object can replace it without changing the caller's pointer.
void TMiniNavCommandPath::processResults(const IPtr<IRQS2_MultiUseRequestStep>& step,
                                         IPtr<IPostMessageUserData> result, bool& finished) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const char* handler = "murqsSkypeSendCCJPackagevsi_OnProcessResults_multiuse";
  IPtr<INewPipeMessageFromDataLink> frame;
  if (Supports(result, frame)) {
    IPtr<IPipeMessageHeaderHelper> header = frame->getHeaderFields();
    const std::string body = frame->getBody();
    if (header->isSimpleResult())
      result = decodePipeMessage_simpleResult(cipher_.get(), header, body);
    else if (header->isCustomCommandJobResult())
      result = decodeCCJ(cipher_.get(), frame);
    else if (header->isCCJProgNotifyMsg())
      result = decodeCCJProgNotifyMsg(cipher_.get(), header, body);
    else if (header->isProgNotifyMsg())
      result = decodeProgNotifyMsg(cipher_.get(), header, body);
    else if (header->isErrorObjAsResult())
      result = decodePipeMessage_errorObjAsResult(cipher_.get(), header, body);
    else
      throw Exception(where(handler) + "Invalid progress or notify message type.");
  }
  IPtr<ICustomCommandPackage> package = packageOf(step, handler);
  const std::string name = package->getCmdPkgCommandName();

  IPtr<IProgressOrNotificationMessage> progress;
  IPtr<ICCJAcknowledged> acknowledgement;
  IPtr<IErrorObject> error;
  IPtr<IAssociativeArray> simple;
  // The first interface that fits wins, so the order matters for an object that supports more than
  // one. Progress alone leaves the request open for further messages; the other branches finish
  // it, even the one for an answer nobody recognises, which would otherwise keep the request
  // waiting until its time-out.
  if (Supports(result, progress)) {
    addRobotCommandLine(progress->getUserMessage());
    finished = false;
  } else if (Supports(result, acknowledgement)) {
    acknowledged(step, name);
    finished = true;
  } else if (Supports(result, error)) {
    std::string message, className;
    error->getErrorMessage(message);
    error->getExceptionClassName(className);
    // An error sent as the answer is shown from here and not through failed(), so this branch does
    // not raise errorCount_.
    showError(message, className);
    finished = true;
    face_.recordingCommandAnswered(name, false);
  } else if (Supports(result, simple)) {
    doSimpleResult(name, simple);
    finished = true;
  } else {
    // This text stays when the result did not arrive as a frame, since there is then no header to
    // dump.
    std::string dump = "(none)";
    if (frame) frame->getHeaderFields()->toNameValueText(dump);
    postComponentDiagnosticMessage(
        "(murqs::OnProcessResults) Received a response from the server we don't know how to "
        "handle.  Header fields dump of response: " +
            dump,
        murqsSkypeSendCCJPackage->Name());
    finished = true;
  }
}

void TMiniNavCommandPath::acknowledged(const IPtr<IRQS2_MultiUseRequestStep>& step,
                                       const std::string& name) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  IPtr<ISimulateAProceduralCallParms> parms;
  step->getProceduralCallParms(parms);
  Variant sent;
  // Reads back the time executeStep stored under the same key just before writing.
  parms->getNVP2Work(REQUEST_SEND_START, sent);
  const TDateTime now = Now();
  const int64_t ms = diffMilliseconds(sent.AsDateTime(), now);
  // The average is kept in milliseconds and divided only for display: 1500 ms is shown as 1.5. The
  // log line further down gets this single response, not the average.
  const double average = responseTimeAverage_->addValue(double(ms));
  setPanel(1, " Avg Response Time: " + FormatFloat("##.###", average / 1000.0));
  addRobotCommandLine("(murqs::result) RESULT returned for : " + name);
  if (responseTimesLog_.isLoggingOn())
    responseTimesLog_.addLogData(miniNavResponseTimeLine(now, name, ms));
  // Released here without waiting for finalized(), so the next command can go as soon as the
  // acknowledgement is in.
  releaseBusyFor(step->getRequestID());
  addRobotCommandLine("(murqs::OnProcessResults) Robot command executed by server.");
  lastRovioUpdateTime_ = now;
}

void TMiniNavCommandPath::doSimpleResult(const std::string& name,
                                         const IPtr<IAssociativeArray>& result) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!result) throw Exception(where("doSimpleResult") + "The associative array is unassigned.");
  try {
    // Names are compared in upper case, so the spelling used by the sender does not matter. A name
    // without a case of its own gets the general success line at the end.
    const std::string upper = UpperCase(name);
    if (upper == "CONNECT_ROVIO") return;
    if (upper == "DISCONNECT_ROVIO") {
      face_.addSessionLogLine("Rovio has disconnected.");
      return;
    }
    if (upper == "START_RECORDING_REELWRIGHT" || upper == "STOP_RECORDING_REELWRIGHT") {
      addRobotCommandLine("The server successfully processed the command: " + name);
      // True reports that the server carried the command out. An error answer or a time-out
      // reports false through the same call, so the face hears of each of these outcomes.
      face_.recordingCommandAnswered(name, true);
      return;
    }
    if (upper == "RECONNECT_ROVIO_AUDIO") {
      addRobotCommandLine("The server successfully processed the command: " + name +
                          " (its controls are not built yet)");
      return;
    }
    addRobotCommandLine("The server successfully processed the command: " + name);
  } catch (const EAA_VariableNotFound& E) {
    showError("The simple result returned by the server entity for the command named \"" + name +
                  "\" was missing the parameter named: " + E.VariableName,
              E.ClassName());
  }
}

void TMiniNavCommandPath::timedOut(const IPtr<IRQS2_MultiUseRequestStep>& step,
                                   bool& defaultErrorHandling) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Done before packageOf, which can raise; the flag is then free even if the package cannot be
  // read and the report is never written.
  releaseBusyFor(step->getRequestID());
  IPtr<ICustomCommandPackage> package =
      packageOf(step, "murqsSkypeSendCCJPackagevsi_OnTimeOutExtended_multiuse");
  const std::string report = miniNavTimeOutReport(package->getCmdPkgCommandName(), Now());
  addRobotCommandLine(report);
  // The default handling is switched off because the step is failed explicitly below, with the
  // report as its message. That error reaches failed(), which counts it and shows it among the
  // errors, so the report appears in both memos.
  defaultErrorHandling = false;
  step->triggerFailureNotification(IPtr<IErrorObject>(
      new TErrorObject(report, MINI_NAV_ERROR_TIME_OUT, true, false, "", nullptr)));
  face_.recordingCommandAnswered(package->getCmdPkgCommandName(), false);
}

void TMiniNavCommandPath::failed(const IPtr<IErrorObject>& error) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::string type, message, className;
  // Without an error object the three texts stay empty, and the failure is still counted and
  // shown.
  if (error) {
    error->getErrorType(type);
    error->getErrorMessage(message);
    error->getExceptionClassName(className);
  }
  // executeStep gives this type to a command it refused. Returning before the count keeps such a
  // command out of errorCount_ and leaves the error indicator alone.
  if (type == MINI_NAV_COMMAND_DROPPED) return;  // logged when it was dropped
  ++errorCount_;
  showError(message, className);
}

// Frees the flag for endings that do not do so themselves, such as a simple result or an error
// answer. After an acknowledgement or a time-out the flag is already free or belongs to another
// request, and the call changes nothing.
void TMiniNavCommandPath::finalized(const IPtr<IRQS2_MultiUseRequestStep>& step) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  releaseBusyFor(step->getRequestID());
}

void TMiniNavCommandPath::releaseBusyFor(const std::string& requestID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Only the holder can release the flag. If request A is acknowledged, B takes the flag and A is
  // finalized afterwards, the IDs differ and B keeps it; clearing without the comparison would let
  // a third command in while B is still running.
  if (busyRequestID_ == requestID) busyRequestID_.clear();
}

// --- errors, logs, state ---

void TMiniNavCommandPath::showError(const std::string& message,
                                    const std::string& exceptionClassName) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  addToMemoLog(errorsLog_, message + CRLF + "Exception class name: " + exceptionClassName,
               MINI_NAV_MEMO_LINES);
  // An error of the quiet class is still written to the memo above; it just does not switch the
  // indicator on.
  if (exceptionClassName != MINI_NAV_QUIET_ERROR_CLASS && errorIndicator_)
    errorIndicator_->setActive(true);
}

void TMiniNavCommandPath::addRobotCommandLine(const std::string& text) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  addToMemoLog(robotCommandsLog_, text, MINI_NAV_MEMO_LINES);
}

void TMiniNavCommandPath::addServerProgressLine(const std::string& text) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  robotCommandsLog_->Lines()->Add(">PROGRESS MESSAGE from server client: " + text);
}

void TMiniNavCommandPath::resetSessionStatistics() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  errorCount_ = 0;
  // Cleared so that the first response of a new session is not blended with those of the last one.
  // The status panel keeps its old text until the next acknowledgement.
  responseTimeAverage_->clear();
}

// Until this has been called, acknowledged() finds logging off and writes no response-time lines.
void TMiniNavCommandPath::openResponseTimesLog() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  responseTimesLog_.dataLoggingOn(MINI_NAV_RESPONSE_TIMES_LOG);
}

// The destructor calls this too, so it also runs when the log was never opened or has been closed
// already.
void TMiniNavCommandPath::closeResponseTimesLog() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  responseTimesLog_.dataLoggingOff();
}

void TMiniNavCommandPath::setPanel(int index, const std::string& text) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // A missing status bar or one with too few panels is passed over, and the text is simply not
  // shown. Only the upper bound is tested, so index must not be negative.
  if (statusBar_ && index < statusBar_->Panels()->Count())
    statusBar_->Panels()->Items(index)->SetText(text);
}
