/*
 * Carries one asynchronous request from creation to deletion on the GUI thread. The constructor
 * checks and stores, registerInTable lists the step, and from then on the request step manager
 * calls processResults, processFailure and doDelete while the time-out manager calls the timer
 * handlers. What a step sends or reports goes out through the manager, not straight into its own
 * handlers. Those handlers open with enterEventHandler, whose count holds back the finished
 * message of a step marked for deletion until the outermost handler has returned. Their exceptions
 * pass through handleException, which decides whether they leave the step.
 */
#include "requests/request_step.h"

#include "foundation/logs/component_log.h"
#include "foundation/logs/errors_log.h"
#include "foundation/messaging/auto_inc_dec.h"
#include "foundation/records/exception_classes.h"
#include "foundation/text/vocabulary.h"
#include "foundation/threads/time_out_manager.h"
#include "requests/request_chainlet.h"
#include "requests/request_step_records.h"
#include "requests/rqs_error_details.h"
#include "rtl/auto_reset.h"
#include "rtl/sysutils.h"
#include "transport/custom_command_job.h"
#include "transport/tiny_sockets.h"

namespace {

const char* const kRequestStepErrorLog = "request-step-error-log";

std::string trueFalse(bool value) { return value ? "true" : "false"; }

}  // namespace

TRequestStep::TRequestStep(const TExtendedResourceID& extendedResourceID,
                           const IPtr<IRequestTable>& requestTable, const std::string& description,
                           const std::string& requestID, const IPtr<IRequestChainlet>& chainlet,
                           int32_t timeOutSeconds, const std::string& requestType, bool keepAlive,
                           const IPtr<IManageRequestSteps>& requestStepManager,
                           bool startTimeOutNow)
    : TPostMessageUserData("TRequestStep") {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (description.empty())
    throw Exception("(TRequestStep.Create) The request description can not be empty.");
  if (requestID.empty()) throw Exception("(TRequestStep.Create) The request ID can not be empty.");
  if (requestType.empty()) throw Exception("(TRequestStep.Create) Invalid request type (empty).");
  if (extendedResourceID.applicationTemporaryID.empty())
    throw Exception("(TRequestStep.Create) Invalid application identity.");
  if (extendedResourceID.resourceID.empty())
    throw Exception("(TRequestStep.Create) Invalid extended resource ID.");
  if (!requestStepManager)
    throw Exception(
        "(TRequestStep.Create) The request step manager interface object is unnassigned.");
  if (!requestTable)
    throw Exception("(TRequestStep.Create) The request table interface object is unassigned.");

  description_ = description;
  requestID_ = requestID;
  extendedResourceID_ = extendedResourceID;
  requestType_ = requestType;
  requestStepManager_ = requestStepManager;
  requestTable_ = requestTable;
  additionalErrorInfo_ = "(none)";
  // With no chainlet given, the field stays null until registerInTable makes one, so a creation
  // refused by a later check has no chainlet to clean up.
  if (chainlet) {
    if (chainlet->isMember(requestID))
      throw Exception(
          "(TRequestStep.Create) Our Request ID is already in the specified Request Chainlet: " +
          requestID);
    chainlet_ = chainlet;
  }
  keepAlive_ = keepAlive;
  newOperationState(operationState_);
  // NO_TIME_OUT selects plain ticks: OnTimer_internal still runs, but isTimeOutCountingDown stays
  // false and getRemainingSeconds gives 0. A value of 30 selects a countdown instead.
  timeOutManager_ = std::make_unique<TTimeOutManager>(
      timeOutSeconds,
      timeOutSeconds == NO_TIME_OUT ? TIME_OUT_MODE_TICKS : TIME_OUT_MODE_COUNTDOWN);
  // Both callbacks hold a bare pointer to the step. The step owns the manager, and doDelete or the
  // destructor drops it, so the callbacks do not outlive the step.
  timeOutManager_->onTimeOut = [this](TObject* Sender) { OnTimeOut(Sender); };
  timeOutManager_->onTimer = [this](TObject* Sender) { OnTimer_internal(Sender); };
  // Without a positive time-out and startTimeOutNow, the manager stands still until startTimeOut
  // is called, as TRequestStep2::execute does.
  if (timeOutSeconds > 0 && startTimeOutNow) timeOutManager_->start();
}

TRequestStep::~TRequestStep() {
  // The reply channel may outlive the step: it refuses use from now on.
  if (easyTinySocketInterface_) easyTinySocketInterface_->setIsDeleted(true);
}

// The order matters: once the table's add has run, others can find the step by its request ID, so
// the reply channel and the chainlet must exist before that.
void TRequestStep::registerInTable() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (registered_)
    throw Exception("(TRequestStep.registerInTable) The step is already registered.");
  // The callbacks capture a bare pointer because a counted reference would form a cycle with
  // easyTinySocketInterface_ and the step would not be freed. An error object handed to the
  // channel goes out as a result through sendResult; it does not fail the step.
  newTinySocketEasyInterface_direct(
      description_, ClassName(), easyTinySocketInterface_,
      [this](std::string& id) { id = requestID_; },
      [this](const IPtr<IErrorObject>& errorObject, bool) { sendResult(errorObject); },
      [this](const std::string& message) {
        sendResult(newProgressOrNotificationMessage_basic(message));
      },
      [this](const IPtr<IAssociativeArray>& result) { sendSimpleResult(result); },
      [this](const IPtr<ICustomCommandJob>& job) { sendCCJResult(job); });
  bool madeChainlet = false;
  if (!chainlet_) {
    // Refused before a chainlet is made, so the table keeps no empty chainlet.
    IPtr<IRequestStep> listed;
    requestTable_->find(requestID_, listed);
    if (listed)
      throw Exception("(TRequestStep.Create) Our Request ID is already in the Request Table: " +
                      requestID_);
    chainlet_ = TRequestChainlet::create(requestTable_);
    madeChainlet = true;
  }
  std::string listedID;
  try {
    requestTable_->add(IPtr<IRequestStep>(this), listedID);
  } catch (...) {
    // Only a chainlet made by this call is undone. One given by the caller may hold other steps
    // and must stay as it was.
    if (madeChainlet) {
      requestTable_->deleteChainlet(chainlet_);
      chainlet_.reset();
    }
    throw;
  }
  // Set last, so a refused add leaves the step unregistered.
  registered_ = true;
}

// --- accessors ---

void TRequestStep::setKeepAlive(bool value) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  // processFailure clears the keep-alive flag for good; accepting a new value afterwards would
  // undo that.
  if (hasFailed_) {
    notifyWarning(
        "Attempt to change the keep alive flag rejected since the Request Step has failed.");
    return;
  }
  keepAlive_ = value;
}

void TRequestStep::setIsDeleted(bool value) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  isDeleted_ = value;
  if (easyTinySocketInterface_) easyTinySocketInterface_->setIsDeleted(value);
}

int32_t TRequestStep::getRemainingSeconds() {
  return isTimeOutCountingDown() ? timeOutManager_->getRemainingSeconds() : 0;
}

bool TRequestStep::isTimeOutCountingDown() {
  // The manager is null after doDelete, so it is tested first. A 30-second step that has not been
  // started, or was stopped, is not counting down and reports 0 remaining seconds, not 30.
  return timeOutManager_ && timeOutManager_->isRunning() &&
         timeOutManager_->getMode() == TIME_OUT_MODE_COUNTDOWN;
}

void TRequestStep::notifyWarning(const std::string& text) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  // The handler is copied before the call, so a callback that replaces or clears onWarning_ does
  // not destroy the function that is still running.
  TRequestStepWarningProc handler = onWarning_;
  if (handler) handler(text);
}

void TRequestStep::expireTimeOut() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (timeOutManager_) timeOutManager_->expire();
}

void TRequestStep::stopTimeOut() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (isDeleted_) return;
  if (timeOutManager_) timeOutManager_->stop();
}

void TRequestStep::startTimeOut() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (timeOutManager_) timeOutManager_->start();
}

void TRequestStep::clearKeepAliveFlag() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (!isProcessingResults_)
    throw Exception(
        "(TRequestStep.clearKeepAliveFlag) This call must only be called during a process results "
        "call.  Did you mean to call triggerResult()?");
  // processResults reads the flag again after doProcessResults returns, so clearing it here makes
  // that same call stop the time-out.
  keepAlive_ = false;
}

// --- finishing and failing ---

void TRequestStep::triggerSuccess(const IPtr<IPostMessageUserData>&) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (isDeleted_) {
    writeErrorLog("(TRequestStep.triggerSuccess) Call ignored for deleted request step with ID: " +
                  requestID_ + CRLF + "Step description: " + description_ + CRLF);
    return;
  }
  // One finished message per step: a second one would find the step deleted by the first.
  if (successTriggered_) {
    writeErrorLog(
        "(TRequestStep.triggerSuccess) Call ignored for a request step whose success was already "
        "triggered, with ID: " +
        requestID_ + CRLF + "Step description: " + description_ + CRLF);
    return;
  }
  successTriggered_ = true;
  operationState_->setState(OPERATION_STATE_SUCCEEDED);
  operationState_->setErrorObject(nullptr);
  // The message is posted, not handled here, so the code after triggerSuccess, including the rest
  // of a running handler, still works on a live step.
  postFinished();
}

void TRequestStep::triggerFailureNotification(const IPtr<IErrorObject>& errorObject) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  if (!errorObject)
    throw Exception("(TRequestStep.triggerFailureNotification) The error object is unassigned.");
  if (isDeleted_) {
    writeErrorLog(
        "(TRequestStep.triggerFailureNotification) Call ignored for deleted request step with "
        "ID: " +
        requestID_ + CRLF + "Step description: " + description_ + CRLF);
    return;
  }
  // Only the operation state changes now. hasFailed_ must stay false until the manager's
  // notification comes back as processFailure, which would otherwise ignore it as a repeated call.
  operationState_->setState(OPERATION_STATE_FAILED);
  operationState_->setErrorObject(errorObject);
  std::string message;
  errorObject->getErrorMessage(message);
  // The caller's own error object is changed, so whoever reads it later sees the extended message;
  // passing the same object again would append the description a second time.
  errorObject->setErrorMessage(message + CRLF + "Step description: " + description_ + CRLF +
                               "Additional Error Information: " + additionalErrorInfo_);
  requestStepManager_->failureNotification(false, IPtr<IRequestStep>(this), errorObject);
}

// The record carries the request ID and no reference to the step, so a message still in the queue
// does not keep the step alive and the receiver has to look it up.
void TRequestStep::postFinished() {
  PostMessageWithUserDataIntf(requestStepManager_->getWindowHandle(),
                              WM_RRM_REQUEST_STEP_IS_FINISHED, POSTED_WPARAM_INTERFACE,
                              IPtr<IRequestStepIsFinished>(new TRequestStepIsFinished(requestID_)));
}

// --- sending ---

void TRequestStep::sendResult(const IPtr<IPostMessageUserData>& result) {
  // Reads only fields that are set in the constructor and not changed afterwards, which is what
  // lets a worker thread call it without a lock. Making one of them changeable would break that.
  requestStepManager_->processResults(requestID_, extendedResourceID_, result);
}

void TRequestStep::sendSimpleResult(const IPtr<IAssociativeArray>& result) {
  if (!result)
    throw Exception("(TRequestStep.sendSimpleResult) The associative array is unassigned.");
  // A simple result goes out as the same object, so the sender should not change it afterwards.
  // Any other array is copied pair by pair, and later changes to it do not reach the receiver.
  if (Supports<ISimpleResult>(result.get())) {
    sendResult(result);
    return;
  }
  TDynamicNameVariantPairArray pairs;
  result->getNameVariantPairsCopy(pairs);
  sendResult(newSimpleResult(pairs));
}

void TRequestStep::sendCCJResult(const IPtr<IInterface>& job) {
  IPtr<ICustomCommandJob> ccj;
  if (!Supports<ICustomCommandJob>(job.get(), ccj))
    throw Exception(
        "(TRequestStep.sendCCJResult) The interface object passed is not a custom command job "
        "interfaced object");
  sendResult(ccj);
}

// --- the handlers the manager calls ---

bool TRequestStep::processResults(const IPtr<IPostMessageUserData>& result) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  IPtr<IAutoIncDecIntegerValue> scope;
  enterEventHandler(scope);
  // Declared after scope and therefore undone before it: isProcessingResults_ is false again by
  // the time leaveEventHandler may post the finished message.
  TAutoReset<bool> processing(isProcessingResults_, true, false);
  IPtr<IErrorObject> errorObject;
  // Reported before the check for a deleted step, so an error that arrives too late still leaves a
  // trace. An error object is then passed to doProcessResults like any other result.
  if (supportsErrorObject(result, errorObject)) {
    std::string report;
    errorObject->getErrorReportText(report);
    postComponentErrorMessage(report + CRLF + "Deleted: " + trueFalse(isDeleted_) +
                                  "Exception Occurred: " + trueFalse(exceptionOccurred_) +
                                  "Keep-Alive: " + trueFalse(keepAlive_),
                              "RQS_ProcessResults");
  }
  // False tells the caller that the step did not take the result. Once doProcessResults has
  // thrown, no further result reaches it.
  if (isDeleted_ || exceptionOccurred_) return false;
  try {
    doProcessResults(result);
  } catch (Exception& E) {
    // The flags are set before doOnException is asked, so they hold whether or not the exception
    // is re-raised. With hasFailed_ set, a later processFailure only writes a log line and does
    // not reach doProcessFailure.
    exceptionOccurred_ = true;
    stopTimeOut();
    hasFailed_ = true;
    // If doOnException clears the re-raise flag, the exception ends here and the call still
    // returns true: the result counts as taken.
    if (handleException(E)) {
      reportErrorDetails(E, "processResults", false);
      throw;
    }
  }
  // A keep-alive step's countdown runs on across results; it is neither stopped nor restarted
  // here.
  if (!keepAlive_) stopTimeOut();
  return true;
}

void TRequestStep::processFailure(const IPtr<IErrorObject>& errorObject) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  IPtr<IAutoIncDecIntegerValue> scope;
  enterEventHandler(scope);
  try {
    if (hasFailed_) {
      writeErrorLog(
          "(TRequestStep.processFailure) Multiple processFailure() calls are not allowed.  "
          "processFailure() call ignored for failed request step with ID: " +
          requestID_);
      return;
    }
    stopTimeOut();
    if (isDeleted_) {
      writeErrorLog(
          "(TRequestStep.processFailure) Call ignored for deleted request step with ID: " +
          requestID_);
      return;
    }
    keepAlive_ = false;
    // Set before doProcessFailure, so a second failure that arrives while it runs, or after it has
    // thrown, is logged and ignored.
    hasFailed_ = true;
    doProcessFailure(errorObject);
  } catch (Exception& E) {
    if (handleException(E)) {
      reportErrorDetails(E, "processFailure", false);
      throw;
    }
  }
}

void TRequestStep::doDelete(bool bFailureNotification) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  IPtr<IAutoIncDecIntegerValue> scope;
  enterEventHandler(scope);
  try {
    if (timeOutManager_) {
      // The manager is stopped directly because stopTimeOut does nothing once isDeleted_ is set.
      // After the reset, every method that uses the manager has to allow for null.
      timeOutManager_->stop();
      timeOutManager_.reset();
    }
    // The step leaves its chainlet before doFinalize, so a kind's own clean-up runs when it is no
    // longer a member. The reference held by scope keeps the step alive until this method ends,
    // whatever other references are dropped meanwhile.
    if (chainlet_) chainlet_->delete_(requestID_, extendedResourceID_.resourceID);
    doFinalize(bFailureNotification);
  } catch (Exception& E) {
    if (handleException(E)) throw;
  }
}

void TRequestStep::doFinalize(bool) {}

void TRequestStep::doAddErrorDetails(const Exception&, const IPtr<IRQSErrorDetails>&) {}

// --- timer ---

void TRequestStep::OnTimer_internal(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  IPtr<IAutoIncDecIntegerValue> scope;
  enterEventHandler(scope);
  TRequestStepTimerNotifyProc handler = onTimerNotify_;
  if (!handler || !timeOutManager_) return;
  try {
    // The callback answers through two values: notification picks the branch and object carries
    // the result or the error object. If it sets neither, the tick has no effect.
    TRR_NotificationType notification = rrDoNothing;
    IPtr<IPostMessageUserData> object;
    handler(IPtr<IRequestStep>(this), timeOutManager_->getTimeOutSeconds(),
            timeOutManager_->getRemainingSeconds(), object, notification);
    switch (notification) {
      case rrDoNothing: break;
      case rrSendResult:
        requestStepManager_->processResults(requestID_, extendedResourceID_, object);
        break;
      case rrSendFailure: {
        IPtr<IErrorObject> errorObject;
        if (!supportsErrorObject(object, errorObject))
          throw Exception(
              "(TRequestStep.OnTimer_internal) The event handler signaled a failure but did not "
              "return an Error Object. Request Step name: " +
              description_);
        // The step fails with it (its chainlet and requesters hear of it), then it is raised.
        triggerFailureNotification(errorObject);
        raiseErrorObjectAsException(errorObject);
      }
      default:
        throw Exception(
            "(TRequestStep.OnTimer_internal) Unknown request/result notification type.");
    }
  } catch (EHasErrorObject& E) {
    // This clause must stand before the one for Exception, since the first matching handler wins;
    // only here can the error object tell whether the failure was a time-out.
    if (handleException(E)) {
      reportErrorDetails(E, "OnTimer_internal", E.ErrorObject && E.ErrorObject->isTimeOut());
      throw;
    }
  } catch (Exception& E) {
    if (handleException(E)) {
      reportErrorDetails(E, "OnTimer_internal", false);
      throw;
    }
  }
}

void TRequestStep::OnTimeOut(TObject*) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  IPtr<IAutoIncDecIntegerValue> scope;
  enterEventHandler(scope);
  try {
    bool bDefaultErrorHandling = true;
    TRequestStepTimeOutNotifyProc handler = onTimeOutNotify_;
    if (handler) handler(IPtr<IRequestStep>(this), bDefaultErrorHandling);
    // A callback that cleared the flag has taken over: the step is not failed and nothing is
    // raised, so ending the step is left to the callback.
    if (!bDefaultErrorHandling) return;
    const std::string text =
        "(TRequestStep.OnTimeOut) Time out occurred while processing the step for Request ID: " +
        requestID_ + CRLF + "Request type: " + requestType_ + CRLF +
        "Step class name: " + ClassName() + CRLF + "Step description: " + description_ + CRLF +
        "Additional Error Information: " + additionalErrorInfo_;
    failOnTimeOut(text);
    // Thrown to be caught just below, so that doOnException decides whether the time-out leaves
    // this method, as it does for other exceptions.
    throw Exception(text);
  } catch (Exception& E) {
    if (handleException(E)) {
      reportErrorDetails(E, "OnTimeOut", true);
      throw;
    }
  }
}

void TRequestStep::failOnTimeOut(const std::string& text) {
  // The failure goes out before the time-out is raised, so the raise cannot lose it.
  try {
    triggerFailureNotification(
        IPtr<IErrorObject>(new TErrorObject(text, ERROR_TIME_OUT, true, false, "", nullptr)));
  } catch (const Exception& E) {
    // Swallowed after logging, because an exception from the notification would otherwise replace
    // the time-out that OnTimeOut is about to raise.
    writeErrorLog("(TRequestStep.OnTimeOut) Unable to fail the timed-out request step with ID: " +
                  requestID_ + CRLF + E.Message);
  }
}

// --- exceptions ---

bool TRequestStep::handleException(const Exception& E) {
  bool reRaise = true;
  doOnException(E, reRaise);
  return reRaise;
}

// The second parameter is unnamed because the base leaves it as it is, so exceptions are re-raised
// unless an override clears it. An override that does not call the base also drops this log line.
void TRequestStep::doOnException(const Exception& E, bool&) {
  postComponentErrorMessage(
      Format("A %s exception occurred with the message: %s", {E.ClassName(), E.Message}) + CRLF +
          Format("Request step description: %s", {description_}),
      ClassName());
}

// Changes the caught exception in place, so the bare throw that follows in the callers carries the
// new message. They call it after handleException, which therefore logs the original text.
void TRequestStep::reportErrorDetails(Exception& E, const std::string& eventName, bool isTimeOut) {
  IPtr<IRQSErrorDetails> details(new TRQSErrorDetails());
  details->setRequestID(requestID_);
  details->setRequestType(requestType_);
  details->setClassName(ClassName());
  details->setEventName(eventName);
  details->setDescription(description_);
  details->setAdditionalErrorInfo(additionalErrorInfo_);
  details->setOrgExceptMsg(E.Message);
  details->setIsTimeOut(isTimeOut);
  // A kind adds its details after the common ones are filled in, so it can also replace them, and
  // before the text is built from them.
  doAddErrorDetails(E, details);
  E.Message = requestStepErrorDetailsMessage(details);
}

// --- handler count ---

void TRequestStep::enterEventHandler(IPtr<IAutoIncDecIntegerValue>& scope) {
  IPtr<IInterface> self(static_cast<IRequestStep*>(this));
  newAutoIncDecIntegerValue(
      &eventHandlerCount_, [this, self](int32_t newCount) { leaveEventHandler(newCount); }, scope);
}

void TRequestStep::leaveEventHandler(int32_t newCount) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  // Handlers can nest: with a tick inside a results handler the count goes 1, 2, 1, 0, and only
  // the 0 may post. triggerSuccess does not set finishedPosted_, so a step marked for deletion
  // after its success message still gets this one.
  if (newCount != 0 || !pendingDeletion_ || finishedPosted_) return;
  postFinished();
  finishedPosted_ = true;
}

void TRequestStep::writeErrorLog(const std::string& text) {
  ShowErrorMessage(text, false, kRequestStepErrorLog);
}

// --- TRequestStep2 ---

void TRequestStep2::execute(const IPtr<IPostMessageUserData>& intf) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiThread_);
  IPtr<IAutoIncDecIntegerValue> scope;
  enterEventHandler(scope);
  try {
    // Started before doExecute, so the countdown covers the work done there and a stopTimeOut
    // called inside it is not undone by a later start.
    startTimeOut();
    doExecute(intf);
  } catch (Exception& E) {
    // Unlike processResults, this path leaves the countdown and the failure flags alone, so the
    // step still waits for a result, a failure or its time-out.
    if (handleException(E)) {
      reportErrorDetails(E, "execute", false);
      throw;
    }
  }
}
