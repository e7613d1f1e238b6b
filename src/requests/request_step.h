#pragma once
// TRequestStep: one asynchronous request and the code that handles what comes back. A step is
// listed in a request table by its request ID, belongs to one chainlet, counts its time-out
// down once a second and receives results and failures only from its request step manager,
// which delivers them by posted message. TRequestStep2 adds execute.
//
// GUI thread only: a step is made, ticks and is called there; it takes no locks. Its operations
// (all but the plain getters) check it: on another thread the program ends. The one exception is
// sending (sendResult, sendSimpleResult, sendCCJResult): it only hands the result to the request
// step manager, which posts it, so a worker that did the step's work sends from its own thread. It is never
// deleted under one of its own handlers: a deletion asked for meanwhile is posted (1204) once
// the last handler returns.
//
// Make steps with newRequestStep<T>(...): construction runs the checks, registration in the
// table comes after the whole object (with a kind's own checks) is built, so a refused creation
// leaves no trace in the table.
//
// triggerSuccess(result) declares the step finished (once: a second call is ignored with an
// error log line); the base class delivers the result nowhere.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "plat/thread_checker.h"
#include "requests/request_step_interfaces.h"
#include "transport/simple_results.h"

class IAutoIncDecIntegerValue;
class TTimeOutManager;

class TRequestStep : public TPostMessageUserData,
                     public virtual IRequestStep,
                     public virtual IRRMRequestStep {
 public:
  RTL_CLASS_NAME(TRequestStep, TPostMessageUserData)

  // Called once, by newRequestStep: makes the reply channel, a new chainlet when none was
  // given, and lists the step in the table.
  void registerInTable();

  // --- IRequestStep ---
  IPtr<IRequestChainlet> getChainlet() override { return chainlet_; }
  std::string getRequestID() override { return requestID_; }
  void getExtendedResourceID(TExtendedResourceID& resourceID) override {
    resourceID = extendedResourceID_;
  }
  std::string getRequestType() override { return requestType_; }
  std::string getExtraText() override { return extraText_; }
  bool getKeepAlive() override { return keepAlive_; }
  bool getIsDeleted() override { return isDeleted_; }
  TRequestStepWarningProc getOnWarning() override { return onWarning_; }
  TRequestStepTimerNotifyProc getOnTimerNotify() override { return onTimerNotify_; }
  TRequestStepTimeOutNotifyProc getOnTimeOutNotify() override { return onTimeOutNotify_; }
  bool getIsProcessingResults() override { return isProcessingResults_; }
  bool getIsFailureNotified() override { return isFailureNotified_; }
  bool isInEventHandler() override { return eventHandlerCount_ > 0; }
  bool getPendingDeletion() override { return pendingDeletion_; }
  void setPendingDeletion(bool value) override { pendingDeletion_ = value; }
  IPtr<ITinySocketEasyInterface_direct> getEasyTinySocketInterface() override {
    return easyTinySocketInterface_;
  }
  std::string getDescription() override { return description_; }
  // Refused after failure, with a warning.
  void setKeepAlive(bool value) override;
  // Passed on to the reply channel, which refuses use from then on.
  void setIsDeleted(bool value) override;
  void setOnWarning(const TRequestStepWarningProc& proc) override { onWarning_ = proc; }
  void setOnTimerNotify(const TRequestStepTimerNotifyProc& proc) override { onTimerNotify_ = proc; }
  void setOnTimeOutNotify(const TRequestStepTimeOutNotifyProc& proc) override {
    onTimeOutNotify_ = proc;
  }
  void setIsProcessingResults(bool value) override { isProcessingResults_ = value; }
  void setIsFailureNotified(bool value) override { isFailureNotified_ = value; }
  IPtr<IOperationState> getOperationState() override { return operationState_; }
  // The remaining seconds while counting down, else 0.
  int32_t getRemainingSeconds() override;
  bool isTimeOutCountingDown() override;
  void triggerFailureNotification(const IPtr<IErrorObject>& errorObject) override;
  void triggerSuccess(const IPtr<IPostMessageUserData>& result) override;
  void sendResult(const IPtr<IPostMessageUserData>& result) override;
  void notifyWarning(const std::string& text) override;
  void expireTimeOut() override;
  void stopTimeOut() override;

  // --- IRRMRequestStep ---
  bool processResults(const IPtr<IPostMessageUserData>& result) override;
  void processFailure(const IPtr<IErrorObject>& errorObject) override;
  void doDelete(bool bFailureNotification) override;

  // Only while processResults runs: a keep-alive step ends after this result.
  void clearKeepAliveFlag();
  // An array that is no simple result is copied into one.
  void sendSimpleResult(const IPtr<IAssociativeArray>& result);
  // The object must support ICustomCommandJob.
  void sendCCJResult(const IPtr<IInterface>& job);

  bool getHasFailed() const { return hasFailed_; }
  bool getExceptionOccurred() const { return exceptionOccurred_; }
  bool getFinishedPosted() const { return finishedPosted_; }
  const std::string& getAdditionalErrorInfo() const { return additionalErrorInfo_; }
  IManageRequestSteps* getRequestStepManager() const { return requestStepManager_.get(); }

 protected:
  // Checks, in order: description, request ID, request type, application identity, resource ID,
  // request step manager, request table; then that a given chainlet does not hold the request
  // ID. Negative time-out seconds raise. NO_TIME_OUT gives a step that only ticks.
  TRequestStep(const TExtendedResourceID& extendedResourceID,
               const IPtr<IRequestTable>& requestTable, const std::string& description,
               const std::string& requestID, const IPtr<IRequestChainlet>& chainlet,
               int32_t timeOutSeconds, const std::string& requestType, bool keepAlive,
               const IPtr<IManageRequestSteps>& requestStepManager, bool startTimeOutNow);
  ~TRequestStep() override;

  // The base writes a component-log error line under the class name; reRaise starts True.
  virtual void doOnException(const Exception& E, bool& reRaise);
  virtual void doProcessResults(const IPtr<IPostMessageUserData>& result) = 0;
  virtual void doProcessFailure(const IPtr<IErrorObject>& errorObject) = 0;
  // The base adds nothing.
  virtual void doAddErrorDetails(const Exception& E, const IPtr<IRQSErrorDetails>& details);
  // The base does nothing.
  virtual void doFinalize(bool bFailureNotification);
  // Each tick of the time-out manager (Sender: the manager).
  virtual void OnTimer_internal(TObject* Sender);
  // The countdown ran out (Sender: the timer). Without a callback that takes over, the step is
  // failed with a time-out error and the time-out is raised to the application's handler.
  virtual void OnTimeOut(TObject* Sender);

  // Whether to re-raise (doOnException decides).
  bool handleException(const Exception& E);
  // E's message becomes "RQS_ERROR_DETAILS_PREFIX|" + the NVP2 text of the step's error details.
  void reportErrorDetails(Exception& E, const std::string& eventName, bool isTimeOut);
  // Counts one running handler for as long as `scope` lives, and keeps the step alive as long.
  void enterEventHandler(IPtr<IAutoIncDecIntegerValue>& scope);
  // Starts the countdown (or the plain ticks) now.
  void startTimeOut();

  static void writeErrorLog(const std::string& text);

  // The GUI thread: the step's operations, and a kind's own, check it.
  plat::ThreadChecker guiThread_{MainThreadID()};

 private:
  void leaveEventHandler(int32_t newCount);
  void failOnTimeOut(const std::string& text);
  void postFinished();

  bool keepAlive_ = false;
  bool hasFailed_ = false;
  bool exceptionOccurred_ = false;
  bool isFailureNotified_ = false;
  std::unique_ptr<TTimeOutManager> timeOutManager_;
  std::string description_;
  std::string requestID_;
  IPtr<IRequestChainlet> chainlet_;
  TExtendedResourceID extendedResourceID_;
  std::string requestType_;
  IPtr<IManageRequestSteps> requestStepManager_;
  IPtr<IRequestTable> requestTable_;
  std::string additionalErrorInfo_;
  std::string extraText_;
  TRequestStepWarningProc onWarning_;
  TRequestStepTimerNotifyProc onTimerNotify_;
  TRequestStepTimeOutNotifyProc onTimeOutNotify_;
  IPtr<IOperationState> operationState_;
  bool isProcessingResults_ = false;
  bool isDeleted_ = false;
  int32_t eventHandlerCount_ = 0;
  bool pendingDeletion_ = false;
  bool finishedPosted_ = false;
  bool successTriggered_ = false;  // triggerSuccess posted its finished message
  bool registered_ = false;
  IPtr<ITinySocketEasyInterface_direct> easyTinySocketInterface_;
};

class TRequestStep2 : public TRequestStep, public virtual IRequestStep2 {
 public:
  RTL_CLASS_NAME(TRequestStep2, TRequestStep)
  // Starts the time-out manager and calls doExecute.
  void execute(const IPtr<IPostMessageUserData>& intf) override;

 protected:
  using TRequestStep::TRequestStep;
  ~TRequestStep2() override = default;

  virtual void doExecute(const IPtr<IPostMessageUserData>& intf) = 0;
};

// Makes a step of kind T and lists it in its table.
template <class T, class... Args>
IPtr<T> newRequestStep(Args&&... args) {
  IPtr<T> step(new T(std::forward<Args>(args)...));
  step->registerInTable();
  return step;
}
