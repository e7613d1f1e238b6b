/*
 * Runs queued HTTP jobs through a three-step machine and matches each reply to the job that asked
 * for it. doAddCCJ hands a job to the controller; the send step makes it currentJob_, and runJob
 * checks it, records it in awaitedJob_ and passes it to the background sender. The sender's
 * callbacks fill the job's response fields and hand it to the machine, whose result handler either
 * answers the submitter or throws into the common error handler. WMInitialize must run before jobs
 * or settings are accepted, and startSendCommands must supply credentials before a send can pass
 * runJob.
 */
#include "robot/rovio_send_commands_frame.h"

#include "foundation/logs/component_log.h"
#include "foundation/messaging/object_registry.h"
#include "foundation/records/exception_classes.h"
#include "foundation/settings/app_settings.h"
#include "foundation/text/vocabulary.h"
#include "requests/machine_building.h"
#include "robot/custom_command_job_base.h"
#include "robot/job_time_out.h"
#include "robot/rovio_job_texts.h"
#include "robot/rovio_reply_status.h"
#include "rtl/auto_reset.h"
#include "rtl/sysutils.h"
#include "transport/ccj_records.h"
#include "transport/simple_results.h"
#include "vcl/named_child.h"

namespace {

const char* const kWhere = "(TframeRovioSendCommands.";
const char* const kRequesterDescription = "Tiny easy socket interfacefor TframeRovioSendCommands";
const std::string kDataLogRule(46, '-');

// where("runJob") gives "(TframeRovioSendCommands.runJob) ", the prefix of the exception and log
// texts below.
std::string where(const std::string& method) { return kWhere + method + ") "; }

std::string commandNameOf(ICustomCommandJob& job) {
  return job.getCustomCommandJobKeyFields().commandName;
}

}  // namespace

// Handlers are bound after the components exist, because bindHandlers dereferences them. The frame
// is not ready for work when this returns: initialized_ stays false until the start-up message
// reaches WMInitialize.
TframeRovioSendCommands::TframeRovioSendCommands(TComponent* AOwner) : TFrame(AOwner) {
  makeComponents();
  bindHandlers();
  replyParser_ = newRegExprParseHTTPReply();
  // Matches across line breaks and in any letter case. In "host/rev.cgi?Cmd=nav" the group holds
  // "rev.cgi"; a bare "rev.cgi" does not match, since a slash with text before it is required.
  cgiExpression_ = new TRegExprHolder("(?si).+\\/(.+\\.cgi).*?$");
  SetMessageHandler(WM_FRAMESTARTUP, &TframeRovioSendCommands::WMInitialize);
  globalRegisterFrame(this);
}

TframeRovioSendCommands::~TframeRovioSendCommands() = default;

void TframeRovioSendCommands::DestroyContents() {
  globalUnregisterFrame(this);
  // The sender goes first (its thread ends, no reply reaches the frame any more), then the
  // controller and the machine, which hold the result manager, before it.
  BgRovioSendCommands_indy1->Free();
  BgRovioSendCommands_indy1 = nullptr;
  smcRovioSendCmds_->Free();
  smcRovioSendCmds_ = nullptr;
  statemRovioSendCmds_->Free();  // and its steps
  statemRovioSendCmds_ = nullptr;
  // The steps were freed with their machine, so these pointers would dangle if they were left set.
  stepReconnectCheck_sendroviocmd_ = stepSendCommand_sendroviocmd_ = stepSuccess_sendroviocmd_ =
      nullptr;
  TFrame::DestroyContents();
}

// Parents are made before their children, and the machine before the steps and the controller that
// refer to it. The handlers that need the frame are left to bindHandlers.
void TframeRovioSendCommands::makeComponents() {
  pagMain = newNamedChild<TPageControl>(this, this, "pagMain");
  pagMain->SetAlign(alClient);
  tabComponents = newTabSheet(this, pagMain, "tabComponents", "Components");
  tabDisplay = newTabSheet(this, pagMain, "tabDisplay", "Display");
  tabRRM = newTabSheet(this, pagMain, "tabRRM", "RRM");
  tabResponseDocument = newTabSheet(this, pagMain, "tabResponseDocument", "Response Document");
  tabLog = newTabSheet(this, pagMain, "tabLog", "Log");

  statemRovioSendCmds_ =
      newMachine(this, tabComponents, "statemRovioSendCmds_",
                 "Sends a command, possibliy repeating, to the Rovio robot", 0, false);
  // Each row gives the member to fill, the component name, the time-out in seconds and the
  // description. The rows stand in running order: reconnect check, send, success.
  newSteps(this, statemRovioSendCmds_,
           {{&stepReconnectCheck_sendroviocmd_, "stepReconnectCheck_sendroviocmd_", 10,
             "Reconnects to Rovio if needed"},
            {&stepSendCommand_sendroviocmd_, "stepSendCommand_sendroviocmd_",
             ROVIO_SEND_READ_TIME_OUT_SECONDS, "Sends a single command to Rovio"},
            {&stepSuccess_sendroviocmd_, "stepSuccess_sendroviocmd_", 0, "The success step"}});

  smcRovioSendCmds_ =
      newNamedChild<TVSI_StateMachineController>(this, tabComponents, "smcRovioSendCmds_");
  smcRovioSendCmds_->vsi_ExpiredTodoSeconds = 0;
  smcRovioSendCmds_->vsi_TimeOutSecsForBatchJobs = 0;
  smcRovioSendCmds_->vsi_StateMachine = statemRovioSendCmds_;

  BgRovioSendCommands_indy1 = new TBgRovioSendCommands_indy(this);
  BgRovioSendCommands_indy1->BeginLoading();
  BgRovioSendCommands_indy1->SetName("BgRovioSendCommands_indy1");
  // Both events are deliberately empty handlers: replies and errors reach the frame through the
  // requester made for each send, which knows its job, and these events are not used for that.
  BgRovioSendCommands_indy1->OnCommandFinished = [](const IPtr<IRovioCommandIsFinished>&) {};
  BgRovioSendCommands_indy1->OnBgException = [](TObject*, bool, Exception*, bool&) {};
  BgRovioSendCommands_indy1->EndLoading();

  frameRequestResultManager1 = new TframeRequestResultManager(this, "frameRequestResultManager1");
  frameRequestResultManager1->SetParent(tabRRM);
  frameRequestResultManager1->SetAlign(alClient);

  imgCommandTestInProgressLED =
      newNamedChild<TImage>(this, tabDisplay, "imgCommandTestInProgressLED");
  imglstBusyLED = new TImageList(this);
  imglstBusyLED->SetName("imglstBusyLED");
  imglstBusyLED->SetSize(13, 13);
  // The dark picture must be added before the bright one, because addLED below refers to them by
  // index: 0 for off, 1 for on.
  addSolidPicture(*imglstBusyLED, RGB(64, 0, 0));
  addSolidPicture(*imglstBusyLED, RGB(255, 0, 0));
  LEDManager1 = new TLEDManager(this);
  LEDManager1->SetName("LEDManager1");
  LEDManager1->addLED(imgCommandTestInProgressLED, imglstBusyLED, 200, 0, 1);
  lblBusyLED = newNamedChild<TLabel>(this, tabDisplay, "lblBusyLED");
  lblBusyLED->SetCaption("BUSY");
  lblCurrentCommand = newNamedChild<TLabel>(this, tabDisplay, "lblCurrentCommand");
  lblCurrentCommand->SetCaption("(none)");
  txtUrl = newNamedChild<TEdit>(this, tabDisplay, "txtUrl");
  txtReconnectTimeOut = newNamedChild<TEdit>(this, tabDisplay, "txtReconnectTimeOut");
  txtReconnectTimeOut->SetText("10");
  cmdUpdateReconnectTimeOut = newNamedChild<TButton>(this, tabDisplay, "cmdUpdateReconnectTimeOut");
  cmdUpdateReconnectTimeOut->SetCaption("Update");
  // The Display tab: the busy LED and the command in one row, the URL below, the reconnect
  // time-out and its Update button below that.
  lblBusyLED->SetAutoSize(false);
  lblCurrentCommand->SetAutoSize(false);
  imgCommandTestInProgressLED->SetBounds(8, 10, 13, 13);
  lblBusyLED->SetBounds(27, 10, 40, 13);
  lblCurrentCommand->SetBounds(75, 10, 400, 13);
  // The box ends at 8 + 467 = 475, the same right edge as the command caption above it, 75 + 400.
  txtUrl->SetBounds(8, 32, 467, 21);
  txtReconnectTimeOut->SetBounds(8, 62, 60, 21);
  cmdUpdateReconnectTimeOut->SetBounds(76, 60, 75, 25);
  memoResponseDocument =
      newNamedChild<TRichEdit>(this, tabResponseDocument, "memoResponseDocument");
  memoResponseDocument->SetAlign(alClient);
  memoLog = newNamedChild<TRichEdit>(this, tabLog, "memoLog");
  memoLog->SetAlign(alClient);
}

void TframeRovioSendCommands::bindHandlers() {
  statemRovioSendCmds_->vsi_OnInitialize = [this](TObject* s) {
    statemRovioSendCmds_Initialize(s);
  };
  statemRovioSendCmds_->vsi_OnFinalization = [](TObject*) {};
  statemRovioSendCmds_->vsi_OnBgException = [this](TObject* s, const Exception& E, bool& raise) {
    statemRovioSendCmds_BgException(s, E, raise);
  };
  stepReconnectCheck_sendroviocmd_->OnExecute = [this](TObject* s) {
    return stepReconnectCheck_sendroviocmd_Execute(s);
  };
  // This step listens for simple results, while the send step below listens for whole result
  // objects, because there the job itself is what comes back.
  stepReconnectCheck_sendroviocmd_->OnProcessSimpleResults =
      [this](TObject* s, const IPtr<IAssociativeArray>& r, TStateMachineStepStatus& status,
             IPtr<IPostMessageUserData>& extra, IPtr<IErrorObject>& error) {
        stepReconnectCheck_sendroviocmd_OnProcessSimpleResults(s, r, status, extra, error);
      };
  stepSendCommand_sendroviocmd_->OnExecute = [this](TObject* s) {
    return stepSendCommand_sendroviocmd_Execute(s);
  };
  stepSendCommand_sendroviocmd_->OnProcessResults =
      [this](TObject* s, const IPtr<IPostMessageUserData>& r, TStateMachineStepStatus& status,
             IPtr<IPostMessageUserData>& extra, IPtr<IErrorObject>& error) {
        stepSendCommand_sendroviocmd_ProcessResults(s, r, status, extra, error);
      };
  stepSuccess_sendroviocmd_->OnExecute = [this](TObject* s) {
    return stepSuccess_sendroviocmd_Execute(s);
  };
  cmdUpdateReconnectTimeOut->OnClick = [this](TObject* s) { cmdUpdateReconnectTimeOutClick(s); };
}

// --- start-up and the connection settings ---

void TframeRovioSendCommands::WMInitialize(TMessage&) {
  // A repeated start-up message must not replace the open data logger or overwrite a time-out the
  // user has typed.
  if (initialized_) return;
  txtReconnectTimeOut->SetText(IntToStr(stepReconnectCheck_sendroviocmd_->timeoutSeconds));
  pagMain->SetActivePage(tabDisplay);
  dataLogger_ = std::make_unique<TDataLogger>();
  dataLogger_->dataLoggingOn(getAppDataSubFolder(ROVIO_SEND_COMMANDS_DATA_LOG_FOLDER) +
                             ROVIO_SEND_COMMANDS_DATA_LOG_FILE);
  // Set last, so that if opening the data log throws, the frame still counts as uninitialized and
  // its operations keep refusing.
  initialized_ = true;
}

void TframeRovioSendCommands::cmdUpdateReconnectTimeOutClick(TObject*) {
  // Text that is not a whole number makes the conversion throw before the assignment, so the
  // previous time-out stays in force.
  stepReconnectCheck_sendroviocmd_->timeoutSeconds = StrToInt(Trim(txtReconnectTimeOut->GetText()));
}

void TframeRovioSendCommands::isInitializedCheck(const std::string& method) const {
  if (!initialized_)
    throw Exception(where(method) + "This frame was not initialized (WMInitialize).");
}

void TframeRovioSendCommands::checkRequester(const IPtr<ITinySocketEasyInterface>& requester,
                                             const std::string& method) {
  const std::string prefix = "(TFrameRovioSendCommands." + method + ") ";
  if (!initialized_)
    throw Exception(prefix + "This module was never initialized (WMInitialize never called).");
  if (!requester)
    throw Exception(prefix + "The easy tiny socket memo interface object is unassigned.");
}

void TframeRovioSendCommands::startSendCommands(const IPtr<ITinySocketEasyInterface>& requester,
                                                const std::string& address,
                                                const std::string& portText,
                                                const std::string& transportName,
                                                const std::string& userName,
                                                const std::string& password) {
  // The check comes before any assignment, so a refused call leaves the earlier settings as they
  // were. Empty credentials are accepted here and refused later, by runJob, for each job.
  checkRequester(requester, "startSendCommands");
  requester_ = requester;
  address_ = address;
  portText_ = portText;
  transportName_ = transportName;
  userName_ = userName;
  password_ = password;
  sendingStopped_ = false;
  requester->sendSimpleResult(newSimpleResult_basic("startSendCommands() succeeded."));
}

void TframeRovioSendCommands::stopSendCommands(const IPtr<ITinySocketEasyInterface>& requester) {
  checkRequester(requester, "stopSendCommands");
  sendingStopped_ = true;
  requester->sendSimpleResult(newSimpleResult_basic("stopSendCommands() call succeeded."));
}

// --- queueing ---

void TframeRovioSendCommands::doAddCCJ(const IPtr<ICustomCommandJob>& job, int32_t priority) {
  const std::string at = where("doAddCCJ");
  // All checks run before anything is queued, so an unusable job is refused to the caller by an
  // exception and never reaches the machine. The return-to-sender is demanded here because the
  // result handler answers through it.
  isInitializedCheck("doAddCCJ");
  if (!job) throw Exception(at + "The custom command job is unassigned.");
  if (!Supports<ICustomCommandJob_http>(job.get()))
    throw Exception(at + "The custom command job is not an HTTP job.");
  if (!job->getReturnToSender())
    throw Exception(at + "The return to sender interface was unassigned.");
  if (!job->getReturnHeaderFields())
    throw Exception(at + "The return to sender header fields interface was unassigned.");
  if (!job->getSubstitutionVariables())
    throw Exception(at + "The substitution variables array is not assigned.");
  const IPtr<IManageRequestSteps> manager(frameRequestResultManager1);
  const IPtr<IPostMessageUserData> payload(job);
  // Any value other than 0 or 1, for example 2, throws and leaves the queue unchanged.
  switch (priority) {
    case 0: smcRovioSendCmds_->addTodoRegular(manager, payload); break;
    case 1: smcRovioSendCmds_->addTodoRegular_priority(manager, payload); break;
    default: throw Exception(at + "Unknown todo priority.");
  }
}

void TframeRovioSendCommands::clearCommands() {
  isInitializedCheck("clearCommands");
  // The sender and the controller hold separate work, so both are told. Neither currentJob_ nor
  // awaitedJob_ is touched here, so the reply to a command already sent is still accepted.
  BgRovioSendCommands_indy1->clear();
  smcRovioSendCmds_->flushTodoList();
}

void TframeRovioSendCommands::notifyShutdown() {
  if (shutDown_) return;
  // Set before the teardown starts, so a call that comes in while it is running returns at once.
  shutDown_ = true;
  // With these references gone, a late reply stops at the currentJob_ check in sendSimpleResult,
  // before it would use the parser released below, and a late error is dropped by isAwaitedJob.
  currentJob_.reset();
  awaitedJob_.reset();
  replyParser_.reset();
  if (statemRovioSendCmds_->isBusy()) smcRovioSendCmds_->succeedAndFlush(nullptr);
  smcRovioSendCmds_->flushTodoList();
  // The sender was given this requester too, so it is marked deleted before the frame lets go of
  // its own reference and before the thread is stopped.
  if (sendRequester_) sendRequester_->setIsDeleted(true);
  sendRequester_.reset();
  // addDataLog tests for a missing logger, so later calls simply write nothing.
  dataLogger_.reset();
  if (BgRovioSendCommands_indy1->thread()) BgRovioSendCommands_indy1->stopThread();
  setBusyLED(false);
}

// --- the machine ---

void TframeRovioSendCommands::statemRovioSendCmds_Initialize(TObject*) {
  lblCurrentCommand->SetCaption("(none)");
}

// Moves straight on to the send step without asking for anything. No result is therefore expected
// for this step, and its result handler throws if one arrives.
IPtr<IStateMachineStepResult> TframeRovioSendCommands::stepReconnectCheck_sendroviocmd_Execute(
    TObject*) {
  statemRovioSendCmds_->nextStep();
  return nullptr;
}

void TframeRovioSendCommands::stepReconnectCheck_sendroviocmd_OnProcessSimpleResults(
    TObject*, const IPtr<IAssociativeArray>&, TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
    IPtr<IErrorObject>&) {
  throw Exception(
      "(TframeRovioSendCommands.stepReconnectCheck_sendroviocmd_OnProcessSimpleResults) This "
      "step is no longer be executed and therefore should not be receiving results.");
}

IPtr<IStateMachineStepResult> TframeRovioSendCommands::stepSendCommand_sendroviocmd_Execute(
    TObject*) {
  const std::string at = where("stepSendCommand_sendroviocmd_Execute");
  // A todo that cannot run must not be reported to the submitter of the job before it.
  currentJob_.reset();
  const IPtr<IPostMessageUserData> payload =
      statemRovioSendCmds_->getInputVarFromStateMachController();
  if (!payload)
    throw Exception(at + "The state machine controller did not provide us with a todo item.");
  IPtr<ICustomCommandJob_http> job;
  if (!Supports<ICustomCommandJob_http>(payload, job))
    throw Exception(at + "The todo item is not an HTTP job.");
  // Set as soon as the job is known to be HTTP, so that anything thrown from here on, including by
  // runJob, is reported to this job's submitter by the exception handler.
  currentJob_ = job;
  // Must come before runJob, which reads the job's time-out to set how long the sender waits.
  job->setTimeOutSeconds(interpolateTimeOutValues(job, stepSendCommand_sendroviocmd_));
  job->getCustomCommandJobStatistics()->setStartTime(Now());
  const std::string commandName = commandNameOf(*job);
  lblCurrentCommand->SetCaption(commandName);
  stepSendCommand_sendroviocmd_->auxDebugInfo = commandName;
  runJob();
  return nullptr;
}

// Decides how a returned job ends. A job marked as failed becomes an exception that carries the
// job, so that failures of every kind are reported in one place, statemRovioSendCmds_BgException;
// a good one is answered here and the machine moves to the success step.
void TframeRovioSendCommands::stepSendCommand_sendroviocmd_ProcessResults(
    TObject*, const IPtr<IPostMessageUserData>& intf, TStateMachineStepStatus&,
    IPtr<IPostMessageUserData>&, IPtr<IErrorObject>&) {
  IPtr<ICustomCommandJob_http> job;
  // Compares identity, not content: another job with the same command name is still refused.
  if (!Supports<ICustomCommandJob_http>(intf, job) || job != currentJob_)
    throw Exception(
        "(TframeRovioSendCommands.stepSendCommand_sendroviocmd_ProcessResults) Received a custom "
        "command job but it was not ours.");
  if (job->getResponseErrorOccurred())
    throw ECustomCommandJob(job, stepSendCommand_sendroviocmd_->description);
  const IPtr<ITinySocketEasyInterface> returnToSender = job->getReturnToSender();
  // The pending flag keeps the submitter from being answered again for a job whose result has
  // already gone out.
  if (returnToSender && job->getResultPending()) {
    // The hook runs before the answer is sent, so it sees the job while its result is still
    // pending.
    if (OnJobFinished) OnJobFinished(job);
    if (job->getSummaryResults())
      returnToSender->sendBroadcastResult(newCCJAcknowledged(commandNameOf(*job)));
    else
      returnToSender->sendCCJResult(job);
    // Cleared only after the send call has returned; if that call throws, the job still counts as
    // pending when the error handler runs.
    job->setResultPending(false);
  }
  statemRovioSendCmds_->nextStep();
}

IPtr<IStateMachineStepResult> TframeRovioSendCommands::stepSuccess_sendroviocmd_Execute(TObject*) {
  const std::string commandName = currentJob_ ? commandNameOf(*currentJob_) : "(none)";
  postComponentDiagnosticMessage(
      Format("Successfully executed Rovio command: %s at: %s", {commandName, DateTimeToStr(Now())}),
      Name());
  if (currentJob_) currentJob_->getCustomCommandJobStatistics()->setEndTime(Now());
  // Ends the run with the job as its result. currentJob_ is left set and is cleared when the send
  // step next executes.
  stepSuccess_sendroviocmd_->triggerSuccess(currentJob_);
  return nullptr;
}

// Common end for a failed run, whether a step threw or the job came back marked as failed. It
// builds one error object, closes the run, logs the message and tells the submitter.
void TframeRovioSendCommands::statemRovioSendCmds_BgException(TObject*, const Exception& E,
                                                              bool& bRaiseException) {
  std::string message = E.Message;
  bool isTimeOut = dynamic_cast<const ETimeOut*>(&E) != nullptr;
  // For a failed job, its own message and time-out flag replace those of the exception, whose type
  // says nothing about a time-out. A 401 reply thus reports "HTTP Status Code: 401 ->
  // Authentication Failed."
  if (const auto* failed = dynamic_cast<const ECustomCommandJob*>(&E); failed && failed->Job) {
    isTimeOut = failed->Job->getResponseTimeOutOccurred();
    message = failed->Job->getResponseErrorMessage();
  }
  IPtr<IErrorObject> errorObject(
      new TErrorObject(message, GENERAL_ERROR, isTimeOut, true, E.ClassName(), nullptr));
  // Whatever the sender still hands back for this job comes too late.
  awaitedJob_.reset();
  setBusyLED(false);
  // The run is closed as a success without a result, because the failure travels separately,
  // through reportErrorToCCJSubmitter below.
  statemRovioSendCmds_->triggerSuccess(nullptr);
  addToLog(DateTimeToStr(Now()) + " - ERROR: " + message);
  postComponentErrorMessage(message, Name());
  bRaiseException = false;
  if (currentJob_) currentJob_->reportErrorToCCJSubmitter(errorObject, false, true);
}

// --- sending ---

void TframeRovioSendCommands::runJob() {
  const std::string at = where("runJob");
  if (runJobNesting_ > 0)
    throw Exception(at +
                    "runJob must not nest.  Someone triggered a new robot command before the last "
                    "one completed (before the HTTP reply was received and processed).");
  // Raises the count from 0 to 1 and puts it back on every way out, exceptions included, so a
  // failed check does not block the next job.
  TAutoReset<int32_t> nesting(runJobNesting_, runJobNesting_ + 1);
  // Must be cleared for each send: while it is set, handBackToMachine ignores what it is given,
  // and an earlier failure would swallow this job's reply.
  errorReported_ = false;
  if (!currentJob_) throw Exception(at + "The job has not been assigned yet.");
  ICustomCommandJob_http& job = *currentJob_;
  const std::string commandName = commandNameOf(job);
  // Lit before the checks; if one of them throws, the error handler puts it out again.
  setBusyLED(true);

  const std::string url = Trim(job.getUrl());
  if (!cgiExpression_->exec(url))
    throw Exception(
        at + "Unable to extract the Rovio CGI script name from the given command URL: " + url);
  if (job.getRequestType() == mhrtGet)
    throw Exception(
        at + "Rovio only accepts POST commands for robot commands.  Command name: " + commandName);
  if (job.getRequestType() != mhrtPost) throw Exception(at + "Unknown HTTP request type.");

  // The versions made with false go to the sender. Those made with true go to the URL box and the
  // data log, where secret substitution values must not appear, so the two must not be swapped.
  const std::string commandString = rovioJobCommandString(job, false);
  const std::string sentUrl = rovioJobUrl(job, false);
  txtUrl->SetText(rovioJobUrl(job, true));

  // The credentials are those of the connection settings, and so is the check.
  if (userName_.empty()) throw Exception(at + "The user name for logging into Rovio is missing.");
  if (password_.empty()) throw Exception(at + "The password for logging into Rovio is missing.");

  // Written before the empty-command check, so the data log also records an attempt that is
  // refused there.
  addDataLog(kDataLogRule + CRLF + CRLF +
             ">>>>>> Submitting command to BgRovioSendCommands: " + commandName + CRLF +
             "       theCommandExt: " + rovioJobCommandString(job, true) + CRLF);
  if (commandString.empty())
    throw Exception(at + "Empty command string for the command named: " + commandName);

  // The sender waits for the reply as long as the job may take.
  BgRovioSendCommands_indy1->setReadTimeOutSeconds(
      job.getTimeOutSeconds() > 0 ? job.getTimeOutSeconds() : ROVIO_SEND_READ_TIME_OUT_SECONDS);
  sendRequester_ = newSendRequester(currentJob_);
  // Set before the command is handed over, so that a reply, however quick, finds its job awaited.
  awaitedJob_ = currentJob_;
  BgRovioSendCommands_indy1->sendCommandToRovio(commandName, "http://" + sentUrl, commandString,
                                                job.isRepeatForever(), sendRequester_, userName_,
                                                password_);
  lastSendTime_ = Now();
}

// The callbacks for replies and errors hold their own reference to the job, which is how a late
// one can be told from the current one. They also hold the bare frame pointer, so the sender must
// be gone before the frame is, as DestroyContents arranges.
IPtr<ITinySocketEasyInterface_direct> TframeRovioSendCommands::newSendRequester(
    const IPtr<ICustomCommandJob_http>& job) {
  IPtr<ITinySocketEasyInterface_direct> requester;
  newTinySocketEasyInterface_direct(
      kRequesterDescription, ClassName(), requester,
      [this](std::string& id) { getRequestStepID(id); },
      [this, job](const IPtr<IErrorObject>& e, bool close) {
        sendErrorToRemoteClient(job, e, close);
      },
      [this](const std::string& m) { sendMessageToRemoteClient(m); },
      [this, job](const IPtr<IAssociativeArray>& r) { sendSimpleResult(job, r); },
      [this](const IPtr<ICustomCommandJob>& j) { sendCCJResult(j); });
  return requester;
}

// --- what the sender hands back ---

bool TframeRovioSendCommands::isAwaitedJob(const IPtr<ICustomCommandJob_http>& job,
                                           const std::string& method) {
  // If job A times out and B is then sent, awaitedJob_ is B; a reply bound to A does not match, is
  // logged and is dropped, and B goes on waiting.
  if (job && job == awaitedJob_) return true;
  const std::string text =
      where(method) + "A reply arrived for a command whose sending has already ended; it was " +
      "dropped.  Command name: " + (job ? commandNameOf(*job) : std::string("(none)"));
  addToLog(text);
  postComponentErrorMessage(text, Name());
  return false;
}

void TframeRovioSendCommands::handBackToMachine(const IPtr<ICustomCommandJob_http>& job,
                                                const std::string& method) {
  if (errorReported_) return;
  // The result goes to the machine's current request step and from there to the send step's result
  // handler. With no active run there is nobody to take it, so only a diagnostic is posted.
  if (statemRovioSendCmds_->isBusy())
    statemRovioSendCmds_->getIntfRequestStep()->sendResult(job);
  else
    postComponentErrorMessage(where(method) +
                                  "Attempting to report a completed robot command but the state "
                                  "machine is no longer active. Command name: " +
                                  commandNameOf(*job),
                              Name());
}

// Judges a reply and hands the job back. Faults found in the reply do not throw: they are written
// into the job, so the result handler can fail it with its own message.
void TframeRovioSendCommands::sendSimpleResult(const IPtr<ICustomCommandJob_http>& job,
                                               const IPtr<IAssociativeArray>& result) {
  const std::string at = where("sendSimpleResult");
  if (!result) throw Exception(at + "The associative array is unassigned.");
  IPtr<ISimpleResult_basic> basic;
  if (!Supports<ISimpleResult_basic>(result, basic))
    throw Exception(at + "The associative array does not support ISimpleResult_basic.");
  if (!currentJob_)
    throw Exception(at + "The current custom command job interface object is unassigned.");
  if (!isAwaitedJob(job, "sendSimpleResult")) return;
  // Cleared before the reply is processed, so a second reply or error for the same send is treated
  // as late.
  awaitedJob_.reset();

  const std::string reply = basic->getUserMessage();
  if (!replyParser_->parse(reply)) {
    // A reply that is not HTTP fails its job at once.
    job->setResponseErrorOccurred(true);
    job->setResponseErrorMessage(at + "The response document did not contain a valid HTTP reply." +
                                 CRLF + "Document: " + reply);
  } else {
    const int32_t statusCode = replyParser_->getStatusCode();
    job->setResponseStatusCode(statusCode);
    // A 200 reply still carries the robot's own outcome: a non-zero responses code refuses.
    const std::string message = statusCode != 200 ? rovioReplyStatusErrorMessage(statusCode)
                                                  : rovioReplyResponsesErrorMessage(reply);
    // An empty message means success. Status 404 gives "HTTP Status Code: 404 -> not found";
    // status 200 with "responses = 0" gives an empty message, and with a non-zero code the text
    // for that code.
    if (!message.empty()) {
      job->setResponseErrorOccurred(true);
      job->setResponseErrorMessage(message);
    }
  }
  // Stored for failed replies too, and before the hand-back, because the submitter may receive the
  // whole job.
  job->setResponseDocument(reply);
  // Looked at only when no error is recorded yet, so the first and more exact message is kept.
  if (!job->getResponseErrorOccurred() && Trim(reply).empty()) {
    job->setResponseErrorOccurred(true);
    job->setResponseErrorMessage(at + "The response document is empty yet no error was reported.");
  }
  memoResponseDocument->Lines()->Clear();
  memoResponseDocument->SetText(reply);
  addDataLog(kDataLogRule + CRLF + CRLF + reply + CRLF + CRLF);
  handBackToMachine(job, "sendSimpleResult");
  // Set after the hand-back, because handBackToMachine returns at once when the flag is already
  // up.
  if (job->getResponseErrorOccurred()) errorReported_ = true;
  setBusyLED(false);
}

// Records a failed send in its job and lets the machine report it, the same path as a bad reply. A
// missing error object is ignored, and the job then stays awaited.
void TframeRovioSendCommands::sendErrorToRemoteClient(const IPtr<ICustomCommandJob_http>& job,
                                                      const IPtr<IErrorObject>& errorObject, bool) {
  if (!errorObject) return;
  if (!isAwaitedJob(job, "sendErrorToRemoteClient")) return;
  awaitedJob_.reset();
  std::string message;
  errorObject->getErrorMessage(message);
  // The job carries its failure back to the machine, which reports it to the submitter.
  job->setResponseErrorOccurred(true);
  job->setResponseErrorMessage(message);
  // The error handler reads this flag back from the job, so the submitter can tell a time-out from
  // other failures.
  job->setResponseTimeOutOccurred(errorObject->isTimeOut());
  setBusyLED(false);
  if (statemRovioSendCmds_->isBusy())
    handBackToMachine(job, "sendErrorToRemoteClient");
  else
    addToLog(message);
  errorReported_ = true;
}

void TframeRovioSendCommands::sendMessageToRemoteClient(const std::string& message) {
  addToLog(message);
}

// The sender answers with simple results, which sendSimpleResult writes into the job, so a whole
// job arriving from it is refused.
void TframeRovioSendCommands::sendCCJResult(const IPtr<ICustomCommandJob>&) {
  throw Exception("(TframeRovioSendCommands.sendCCJResult) Invalid call for this context.");
}

void TframeRovioSendCommands::getRequestStepID(std::string& requestStepID) {
  // The ID is left empty because replies are matched by job in isAwaitedJob, not by a step ID.
  requestStepID.clear();
}

// --- display ---

void TframeRovioSendCommands::setBusyLED(bool lit) {
  // Records that flashing is on, not which picture shows, so it stays true through the dark half
  // of each flash.
  busyLEDLit_ = lit;
  if (lit)
    LEDManager1->startLED(imgCommandTestInProgressLED->Name());
  else
    LEDManager1->stopLED(imgCommandTestInProgressLED->Name());
}

void TframeRovioSendCommands::addToLog(const std::string& line) {
  TStrings* lines = memoLog->Lines();
  // Holds back repainting until the new line is in and the old ones are out. At 100 lines, adding
  // one makes 101 and the oldest is deleted.
  lines->BeginUpdate();
  lines->Add(line);
  while (lines->Count() > ROVIO_SEND_COMMANDS_LOG_MAX_LINES) lines->Delete(0);
  lines->EndUpdate();
}

void TframeRovioSendCommands::addDataLog(const std::string& text) {
  // There is no logger before WMInitialize or after notifyShutdown; the text is then dropped
  // without an error.
  if (dataLogger_ && dataLogger_->isLoggingOn()) dataLogger_->addLogData(text);
}
