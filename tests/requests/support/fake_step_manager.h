#pragma once
// TFakeStepManager: a request step manager for tests. It owns a hidden window of the test
// thread and records what steps post to it (1204) and what they call (failures, results).
// Optionally it acts like the request result manager in small: results are posted to itself
// (1203) and delivered to the step, failures are posted to itself (1202) and spread over the
// step's chainlet in list order, and finished or failed steps are deleted (deferred while one
// of the step's handlers runs). Pump the test thread (the virtual clock's advance or settle)
// for posted work to happen.
#include <deque>
#include <string>
#include <vector>

#include "foundation/messaging/posted_objects.h"
#include "plat/windows.h"
#include "requests/request_step_interfaces.h"
#include "requests/request_step_records.h"

namespace rqstest {

struct FailureCall {
  bool deleteKeepAliveSteps = false;
  std::string requestID;
  IPtr<IErrorObject> errorObject;
  std::string message;  // at the time of the call
  bool isTimeOut = false;
};

struct ResultCall {
  std::string requestID;
  TExtendedResourceID resourceID;
  IPtr<IPostMessageUserData> result;
};

class TFakeStepManager : public TInterfacedObject, public virtual IManageRequestSteps {
 public:
  explicit TFakeStepManager(IPtr<IRequestTable> table = nullptr) : table_(std::move(table)) {
    window_ = AllocateHWnd([this](TMessage& m) { wndProc(m); });
  }

  // --- what was seen ---
  std::vector<std::string> finished;       // request IDs of the 1204 messages, in order
  std::vector<FailureCall> failures;       // failureNotification calls
  std::vector<ResultCall> results;         // processResults calls
  std::vector<std::string> deleted;        // request IDs deleted by this manager
  std::vector<std::string> failedInOrder;  // request IDs given processFailure by this manager
  std::vector<std::string> notFound;       // request IDs of posts for steps no longer listed
  std::vector<std::string> otherCalls;     // names of the remaining operations called

  // --- behaviour (all off: only record) ---
  bool deliverResults = false;     // processResults posts 1203 and hands the result to the step
  bool deleteOnFinished = false;   // 1204 deletes the step
  bool propagateFailures = false;  // failureNotification posts 1202 and fails the chainlet

  // As the request result manager deletes a step: deferred under a running handler.
  void deleteStep(const std::string& requestID) {
    IPtr<IRequestStep> step;
    table_->find(requestID, step);
    if (!step) {
      notFound.push_back(requestID);
      return;
    }
    if (step->isInEventHandler()) {
      step->setPendingDeletion(true);
      return;
    }
    IPtr<IRRMRequestStep> rrm;
    Supports<IRRMRequestStep>(step.get(), rrm);
    rrm->doDelete(step->getIsFailureNotified());
    table_->delete_(requestID);
    deleted.push_back(requestID);
  }

  // Fails every member of the chainlet in list order, then deletes them.
  void failChainlet(const IPtr<IRequestChainlet>& chainlet, const IPtr<IErrorObject>& errorObject) {
    TDynamicStringArray ids;
    chainlet->getRequestIDs(ids);
    for (const std::string& id : ids) {
      IPtr<IRequestStep> step;
      table_->find(id, step);
      if (!step) continue;
      IPtr<IRRMRequestStep> rrm;
      Supports<IRRMRequestStep>(step.get(), rrm);
      step->setIsFailureNotified(true);
      failedInOrder.push_back(id);
      rrm->processFailure(errorObject);
    }
    for (const std::string& id : ids) deleteStep(id);
  }

  // --- IManageRequestSteps ---
  HWND getWindowHandle() override { return window_; }
  void getAppStreamIDsForPartnerHandle(const std::string&,
                                       std::vector<TSkypeApplicationStreamIDRec>& ids) override {
    ids.clear();
    otherCalls.push_back("getAppStreamIDsForPartnerHandle");
  }
  void failureNotification(bool deleteKeepAliveSteps, const IPtr<IRequestStep>& step,
                           const IPtr<IErrorObject>& errorObject) override {
    FailureCall call;
    call.deleteKeepAliveSteps = deleteKeepAliveSteps;
    call.requestID = step ? step->getRequestID() : "";
    call.errorObject = errorObject;
    if (errorObject) {
      errorObject->getErrorMessage(call.message);
      call.isTimeOut = errorObject->isTimeOut();
    }
    failures.push_back(call);
    if (propagateFailures) {
      pendingFailures_.push_back({step->getChainlet(), errorObject});
      PostMessage(window_, WM_RRM_NOTIFY_MYSELF_OF_FAILURE, POSTED_WPARAM_NOTIFICATION, 0);
    }
  }
  void failureNotificationByRequestID(bool, const std::string&,
                                      const IPtr<IErrorObject>&) override {
    otherCalls.push_back("failureNotificationByRequestID");
  }
  void failureNotificationForChainlet(bool, const IPtr<IRequestChainlet>&,
                                      const IPtr<IErrorObject>&) override {
    otherCalls.push_back("failureNotificationForChainlet");
  }
  void processResults(const std::string& requestID, const TExtendedResourceID& resourceID,
                      const IPtr<IPostMessageUserData>& result) override {
    results.push_back({requestID, resourceID, result});
    if (deliverResults)
      PostMessageWithUserDataIntf(window_, WM_RRM_INTERNAL_RESULT_OR_ERROR, POSTED_WPARAM_INTERFACE,
                                  IPtr<IInternalResultOrError>(new TInternalResultOrError(
                                      requestID, false, result, resourceID)));
  }
  void broadcastResults(const TExtendedResourceID&, const IPtr<IPostMessageUserData>&) override {
    otherCalls.push_back("broadcastResults");
  }
  void connectToSkypeApplication(const std::string&, const std::string&) override {
    otherCalls.push_back("connectToSkypeApplication");
  }
  void failChainletsByExtendedResourceID(const std::string&) override {
    otherCalls.push_back("failChainletsByExtendedResourceID");
  }
  void subscribeToSkypeEvents(const std::string&) override {
    otherCalls.push_back("subscribeToSkypeEvents");
  }
  void unsubscribeFromSkypeEvents(const std::string&) override {
    otherCalls.push_back("unsubscribeFromSkypeEvents");
  }
  bool isSubscribedToSkypeEvents(const std::string&) override { return false; }
  void postFocusLogLine(const std::string&) override { otherCalls.push_back("postFocusLogLine"); }

 protected:
  ~TFakeStepManager() override { DeallocateHWnd(window_); }

 private:
  struct PendingFailure {
    IPtr<IRequestChainlet> chainlet;
    IPtr<IErrorObject> errorObject;
  };

  void wndProc(TMessage& m) {
    m.Result = 1;
    IPtr<IPostMessageUserData> obj;
    switch (m.Msg) {
      case WM_RRM_REQUEST_STEP_IS_FINISHED: {
        parsePostedMessageData(m, m.Msg, obj);
        IPtr<IRequestStepIsFinished> done;
        if (!Supports<IRequestStepIsFinished>(obj.get(), done)) return;
        finished.push_back(done->getRequestID());
        if (deleteOnFinished) deleteStep(done->getRequestID());
        return;
      }
      case WM_RRM_INTERNAL_RESULT_OR_ERROR: {
        parsePostedMessageData(m, m.Msg, obj);
        IPtr<IInternalResultOrError> record;
        if (!Supports<IInternalResultOrError>(obj.get(), record)) return;
        IPtr<IRequestStep> step;
        table_->find(record->getRequestID(), step);
        if (!step) {
          notFound.push_back(record->getRequestID());
          return;
        }
        IPtr<IRRMRequestStep> rrm;
        Supports<IRRMRequestStep>(step.get(), rrm);
        if (rrm->processResults(record->getResult()) && !step->getKeepAlive())
          deleteStep(step->getRequestID());
        return;
      }
      case WM_RRM_NOTIFY_MYSELF_OF_FAILURE: {
        while (!pendingFailures_.empty()) {
          PendingFailure failure = pendingFailures_.front();
          pendingFailures_.pop_front();
          failChainlet(failure.chainlet, failure.errorObject);
        }
        return;
      }
      default: m.Result = DefWindowProc(window_, m.Msg, m.WParam, m.LParam);
    }
  }

  IPtr<IRequestTable> table_;
  HWND window_ = 0;
  std::deque<PendingFailure> pendingFailures_;
};

}  // namespace rqstest
