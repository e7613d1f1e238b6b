#pragma once
// TRequestStepSubscribers: the process-wide list of request steps that want one result handed
// to each of them. Each entry is a request ID with the manager of its step; notifying hands the
// result to every entry's manager (processResults), which posts it to the step. Any thread may
// call it: every operation holds the list's lock. It never calls a step directly.
//
// getGlobalRequestStepSubscribers makes the list on first use; clearSingletons releases it and
// belongs to the main form's shut-down. A list still set when the program ends is reported by
// message box and released then.
#include <mutex>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/identity_records.h"
#include "requests/request_step_interfaces.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"
#include "rtl/strings.h"

class IRequestStepSubscribers : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IRequestStepSubscribers, "{0D90F16D-74B1-46AC-B9F6-915457929B9A}")
  // A copy, in list order.
  virtual void getSubscribedRequestIDs(TDynamicStringArray& requestIDs) = 0;
  // The request ID is trimmed; empty, or a nil manager, raises. A request ID already listed
  // keeps its first entry.
  virtual void subscribe(const std::string& requestID,
                         const IPtr<IManageRequestSteps>& requestStepManager) = 0;
  virtual void unsubscribe(const std::string& requestID) = 0;
  virtual bool isSubscribed(const std::string& requestID) = 0;
  // Every entry's manager gets processResults(entry's request ID, resourceID, result).
  virtual void notifySubscribers(const TExtendedResourceID& resourceID,
                                 const IPtr<IPostMessageUserData>& result) = 0;
};

// One entry: a request ID and the manager of its step.
class TRequestStepSubscriberObj : public TObject {
 public:
  RTL_CLASS_NAME(TRequestStepSubscriberObj, TObject)
  // The request ID is trimmed; empty, or a nil manager, raises.
  TRequestStepSubscriberObj(const std::string& requestID,
                            const IPtr<IManageRequestSteps>& requestStepManager);

  const std::string& getRequestID() const { return requestID_; }
  const IPtr<IManageRequestSteps>& getRequestStepManager() const { return requestStepManager_; }

 private:
  std::string requestID_;
  IPtr<IManageRequestSteps> requestStepManager_;
};

class TRequestStepSubscribers : public TPostMessageUserData,
                                public virtual IRequestStepSubscribers {
 public:
  RTL_CLASS_NAME(TRequestStepSubscribers, TPostMessageUserData)
  TRequestStepSubscribers();

  void getSubscribedRequestIDs(TDynamicStringArray& requestIDs) override;
  void subscribe(const std::string& requestID,
                 const IPtr<IManageRequestSteps>& requestStepManager) override;
  void unsubscribe(const std::string& requestID) override;
  bool isSubscribed(const std::string& requestID) override;
  void notifySubscribers(const TExtendedResourceID& resourceID,
                         const IPtr<IPostMessageUserData>& result) override;

 protected:
  ~TRequestStepSubscribers() override = default;

 private:
  std::recursive_mutex lock_;      // re-entrant: a manager may call back
  TStringList subscribers_{true};  // sorted; owns its TRequestStepSubscriberObj entries
};

// The process-wide list, made on first use. Any thread.
IPtr<IRequestStepSubscribers> getGlobalRequestStepSubscribers();
// Releases the process-wide list (the next use makes a new one). The main form's shut-down.
void clearSingletons();
// What the program's end does: a list still set is reported by message box and released.
// Called once more by the end of the program itself.
void finalizeRequestStepSubscribers();
