/*
 * Sets out the contracts by which steps are created, found, fed with results and deleted. The
 * table resolves a request ID to a step, a chainlet lists its members by ID, and the manager
 * accepts results and failures addressed by request, resource or chainlet. IRRMRequestStep is the
 * narrow side through which the manager hands an outcome to a step. Lookups and lists come back
 * through reference parameters, and the callback types likewise let a handler answer through
 * reference flags, such as whether the step is finished.
 */
#pragma once
// The interfaces of the request-step engine: a step, the manager's side of a step, the chainlet
// that groups steps, the process-wide request table, the request step manager (the request
// result manager) and the two records a step and its manager post to each other.
//
// Steps live on the GUI thread; the table locks itself; the manager's posting operations may be
// called from any thread (see request_result_manager.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "foundation/records/identity_records.h"
#include "plat/types.h"
#include "rtl/interfaces.h"
#include "transport/pipe_message_header.h"
#include "transport/tiny_socket_interfaces.h"

// Declared ahead because the callback types below name these interfaces before their definitions.
// ISkypeEvent and the multi-use and thread-safe kinds stay incomplete in this header, so code that
// calls their methods needs their own definitions too.
class IRequestStep;
class IRequestChainlet;
class ISkypeEvent;
class IRQS2_MultiUseRequestStep;
class IRQS2_ThreadSafeRequestStep;

// A step created with this many time-out seconds never times out; it only ticks.
inline constexpr int32_t NO_TIME_OUT = 0;

// What a timer callback wants done with the object it returns.
enum TRR_NotificationType : uint8_t { rrSendResult = 0, rrSendFailure = 1, rrDoNothing = 2 };

using TRequestStepTimerNotifyProc = std::function<void(
    const IPtr<IRequestStep>& intfRequestStep, int32_t timeOutSeconds, int32_t remainingSeconds,
    IPtr<IPostMessageUserData>& intf, TRR_NotificationType& rrNotificationType)>;
using TRequestStepTimeOutNotifyProc =
    std::function<void(const IPtr<IRequestStep>& intfRequestStep, bool& bDefaultErrorHandling)>;
using TRequestStepFinalizeProc = std::function<void(bool bFailureNotification)>;
using TRequestStepExecuteProc = std::function<void(const IPtr<IPostMessageUserData>& intf)>;
using TRequestStepProcessResultsProc =
    std::function<void(const IPtr<IPostMessageUserData>& intf, bool& bRequestStepIsFinished)>;
using TRequestStepProcessFailureProc =
    std::function<void(const IPtr<IErrorObject>& intfErrorObject)>;
using TRequestStepWarningProc = std::function<void(const std::string& text)>;
using TRequestStepProcessSkypeResultsProc =
    std::function<void(const IPtr<ISkypeEvent>& intfSkypeEvent, bool& bRequestStepFinished)>;

// The handler families of the multi-use and thread-safe step kinds: the parameters above behind
// a first one that names the step.
using TRequestStepTimerNotifyProc_multiuse = std::function<void(
    const IPtr<IRQS2_MultiUseRequestStep>& intfMultiUseRequestStep,
    const IPtr<IRequestStep>& intfRequestStep, int32_t timeOutSeconds, int32_t remainingSeconds,
    IPtr<IPostMessageUserData>& intf, TRR_NotificationType& rrNotificationType)>;
using TRequestStepTimeOutNotifyProc_multiuse =
    std::function<void(const IPtr<IRQS2_MultiUseRequestStep>& intfMultiUseRequestStep,
                       const IPtr<IRequestStep>& intfRequestStep, bool& bDefaultErrorHandling)>;
using TRequestStepFinalizeProc_multiuse = std::function<void(
    const IPtr<IRQS2_MultiUseRequestStep>& intfMultiUseRequestStep, bool bFailureNotification)>;
using TRequestStepExecuteProc_multiuse =
    std::function<void(const IPtr<IRQS2_MultiUseRequestStep>& intfMultiUseRequestStep,
                       const IPtr<IPostMessageUserData>& intf)>;
using TRequestStepProcessResultsProc_multiuse =
    std::function<void(const IPtr<IRQS2_MultiUseRequestStep>& intfMultiUseRequestStep,
                       const IPtr<IPostMessageUserData>& intf, bool& bRequestStepIsFinished)>;
using TRequestStepProcessFailureProc_multiuse =
    std::function<void(const IPtr<IRQS2_MultiUseRequestStep>& intfMultiUseRequestStep,
                       const IPtr<IErrorObject>& intfErrorObject)>;
using TRequestStepProcessSkypeResultsProc_multiuse =
    std::function<void(const IPtr<IRQS2_MultiUseRequestStep>& intfMultiUseRequestStep,
                       const IPtr<ISkypeEvent>& intfSkypeEvent, bool& bRequestStepFinished)>;

using TRequestStepTimerNotifyProc_threadsafe = std::function<void(
    const IPtr<IRQS2_ThreadSafeRequestStep>& intfThreadSafeRequestStep,
    const IPtr<IRequestStep>& intfRequestStep, int32_t timeOutSeconds, int32_t remainingSeconds,
    IPtr<IPostMessageUserData>& intf, TRR_NotificationType& rrNotificationType)>;
using TRequestStepTimeOutNotifyProc_threadsafe =
    std::function<void(const IPtr<IRQS2_ThreadSafeRequestStep>& intfThreadSafeRequestStep,
                       const IPtr<IRequestStep>& intfRequestStep, bool& bDefaultErrorHandling)>;
using TRequestStepFinalizeProc_threadsafe = std::function<void(
    const IPtr<IRQS2_ThreadSafeRequestStep>& intfThreadSafeRequestStep, bool bFailureNotification)>;
using TRequestStepExecuteProc_threadsafe =
    std::function<void(const IPtr<IRQS2_ThreadSafeRequestStep>& intfThreadSafeRequestStep,
                       const IPtr<IPostMessageUserData>& intf)>;
using TRequestStepProcessResultsProc_threadsafe =
    std::function<void(const IPtr<IRQS2_ThreadSafeRequestStep>& intfThreadSafeRequestStep,
                       const IPtr<IPostMessageUserData>& intf, bool& bRequestStepIsFinished)>;
using TRequestStepProcessFailureProc_threadsafe =
    std::function<void(const IPtr<IRQS2_ThreadSafeRequestStep>& intfThreadSafeRequestStep,
                       const IPtr<IErrorObject>& intfErrorObject)>;
using TRequestStepProcessSkypeResultsProc_threadsafe =
    std::function<void(const IPtr<IRQS2_ThreadSafeRequestStep>& intfThreadSafeRequestStep,
                       const IPtr<ISkypeEvent>& intfSkypeEvent, bool& bRequestStepFinished)>;

using TDynamicStringArray = std::vector<std::string>;
using TDynamicChainletsIntfArray = std::vector<IPtr<IRequestChainlet>>;
using TDynamicRequestStepsIntfArray = std::vector<IPtr<IRequestStep>>;

// Members are recorded as pairs of ID strings, not as step references, so code that wants the step
// behind a member has to look it up by request ID. As an IPostMessageUserData, a chainlet can
// itself be passed wherever a posted object or a result is expected.
class IRequestChainlet : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IRequestChainlet, "{56AB4EA6-933E-4AD9-85E3-52CEE66C6AFE}")
  virtual void add(const std::string& requestID, const std::string& resourceID) = 0;
  // The trailing underscore is there because delete is a C++ keyword. It takes the same pair of
  // IDs that add took.
  virtual void delete_(const std::string& requestID, const std::string& resourceID) = 0;
  // Gives IDs, not steps: a step may be gone by the time its ID is looked up, so be ready for a
  // miss.
  virtual void getRequestIDs(TDynamicStringArray& requestIDs) = 0;
  virtual void getResourceIDs(TDynamicStringArray& resourceIDs) = 0;
  virtual std::string getChainletID() = 0;
  // The attached object is typed as plain IInterface, so a reader must query it for the interface
  // it wants, and must expect null when nothing is attached.
  virtual void getAttachedIntf(IPtr<IInterface>& intf) = 0;
  virtual void setAttachedIntf(const IPtr<IInterface>& intf) = 0;
  virtual bool isMember(const std::string& requestID) = 0;
  virtual bool hasResourceID(const std::string& resourceID) = 0;
  // The second argument names a request to leave out, so a member that broadcasts to its chainlet
  // need not receive its own result.
  virtual void broadcast(const IPtr<IPostMessageUserData>& result,
                         const std::string& ignoreThisRequestStepID) = 0;
};

// Steps go in as references and are addressed by request ID afterwards. In add the ID is a
// non-const reference, so the call may write to it: pass a variable and read it again after the
// call.
class IRequestTable : public virtual IInterface {
 public:
  RTL_INTERFACE(IRequestTable, "{C392E72D-DA13-456B-BB96-F4F393BF0C87}")
  virtual void add(const IPtr<IRequestStep>& step, std::string& requestID) = 0;
  virtual bool delete_(const std::string& requestID) = 0;
  // There is no success result, so the caller has to test the returned reference before using it.
  virtual void find(const std::string& requestID, IPtr<IRequestStep>& step) = 0;
  // Takes a single string, whereas the step lookup below takes the whole record with its
  // applicationTemporaryID and resourceID parts.
  virtual void getChainletsByApplicationID(const std::string& resourceID,
                                           TDynamicChainletsIntfArray& chainlets) = 0;
  // Returns an array because several steps can serve the same resource; a broadcast result is
  // meant for all of them.
  virtual void getRequestStepsByExtendedResourceID(const TExtendedResourceID& resourceID,
                                                   TDynamicRequestStepsIntfArray& steps) = 0;
  virtual void getAllChainlets(TDynamicChainletsIntfArray& chainlets) = 0;
  virtual void addChainlet(const IPtr<IRequestChainlet>& chainlet) = 0;
  virtual void deleteChainlet(const IPtr<IRequestChainlet>& chainlet) = 0;
};

// Every result, failure and deletion of a step travels through its manager, by posted message.
class IManageRequestSteps : public virtual IInterface {
 public:
  RTL_INTERFACE(IManageRequestSteps, "{52C3636A-6D57-4FCB-89F5-679A4787EDA0}")
  virtual HWND getWindowHandle() = 0;
  virtual void getAppStreamIDsForPartnerHandle(
      const std::string& partnerHandle, std::vector<TSkypeApplicationStreamIDRec>& streamIDs) = 0;
  // The three failure calls differ in how the target is named: by step, by request ID or by
  // chainlet. The flag matters because a keep-alive step is not ended by an ordinary outcome, so
  // the caller must say whether this failure ends it as well.
  virtual void failureNotification(bool deleteKeepAliveSteps, const IPtr<IRequestStep>& step,
                                   const IPtr<IErrorObject>& errorObject) = 0;
  // Suits a caller that has only the ID, such as a worker thread, since steps themselves belong to
  // the GUI thread.
  virtual void failureNotificationByRequestID(bool deleteKeepAliveSteps,
                                              const std::string& requestID,
                                              const IPtr<IErrorObject>& errorObject) = 0;
  virtual void failureNotificationForChainlet(bool deleteKeepAliveSteps,
                                              const IPtr<IRequestChainlet>& chainlet,
                                              const IPtr<IErrorObject>& errorObject) = 0;
  // Both addresses are needed: TInternalResultOrError, the record for such a result, raises on an
  // empty request ID unless it is a broadcast, and on an empty applicationTemporaryID or
  // resourceID in either case.
  virtual void processResults(const std::string& requestID, const TExtendedResourceID& resourceID,
                              const IPtr<IPostMessageUserData>& result) = 0;
  // Has no request ID because the resource is the address. In the record this is the case where
  // isBroadcast is true and the request ID may be empty.
  virtual void broadcastResults(const TExtendedResourceID& resourceID,
                                const IPtr<IPostMessageUserData>& result) = 0;
  virtual void connectToSkypeApplication(const std::string& partnerHandle,
                                         const std::string& applicationName) = 0;
  virtual void failChainletsByExtendedResourceID(const std::string& resourceID) = 0;
  // Keyed by request ID alone, so the step must exist first. The component base calls it between
  // creating a step and executing it.
  virtual void subscribeToSkypeEvents(const std::string& requestID) = 0;
  virtual void unsubscribeFromSkypeEvents(const std::string& requestID) = 0;
  virtual bool isSubscribedToSkypeEvents(const std::string& requestID) = 0;
  virtual void postFocusLogLine(const std::string& text) = 0;
};

// Extends the transport's IRequestStepID (its request ID), so a step can head a local job.
class IRequestStep : public virtual IRequestStepID {
 public:
  RTL_INTERFACE(IRequestStep, "{3B2CB1D5-F4D8-4858-B1A0-BD52AC0933A9}")
  virtual IPtr<IRequestChainlet> getChainlet() = 0;
  // Declared again as pure so that a concrete step must supply it; that one implementation then
  // answers through IRequestStepID as well.
  std::string getRequestID() override = 0;
  virtual void getExtendedResourceID(TExtendedResourceID& resourceID) = 0;
  virtual std::string getRequestType() = 0;
  virtual std::string getExtraText() = 0;
  // Decides how a step ends. Without keep-alive, a result or a failure leads to its deletion; with
  // it, the step stays until it is reset, and a component holding it refuses a second execution
  // unless told to fail it.
  virtual bool getKeepAlive() = 0;
  // A flag, not the lifetime of the object: whoever holds a reference can still call a deleted
  // step. Check it before acting on a stored step, as currentStepLives does.
  virtual bool getIsDeleted() = 0;
  virtual TRequestStepWarningProc getOnWarning() = 0;
  virtual TRequestStepTimerNotifyProc getOnTimerNotify() = 0;
  virtual TRequestStepTimeOutNotifyProc getOnTimeOutNotify() = 0;
  virtual bool getIsProcessingResults() = 0;
  virtual bool getIsFailureNotified() = 0;
  virtual bool isInEventHandler() = 0;
  // Separate from getIsDeleted: a step can be marked for deletion and not yet be deleted, so
  // testing one flag does not answer for the other.
  virtual bool getPendingDeletion() = 0;
  virtual void setPendingDeletion(bool value) = 0;
  virtual IPtr<ITinySocketEasyInterface_direct> getEasyTinySocketInterface() = 0;
  virtual std::string getDescription() = 0;
  virtual void setKeepAlive(bool value) = 0;
  virtual void setIsDeleted(bool value) = 0;
  virtual void setOnWarning(const TRequestStepWarningProc& proc) = 0;
  virtual void setOnTimerNotify(const TRequestStepTimerNotifyProc& proc) = 0;
  virtual void setOnTimeOutNotify(const TRequestStepTimeOutNotifyProc& proc) = 0;
  virtual void setIsProcessingResults(bool value) = 0;
  virtual void setIsFailureNotified(bool value) = 0;
  virtual IPtr<IOperationState> getOperationState() = 0;
  // Means little for a step created with NO_TIME_OUT, which never expires; isTimeOutCountingDown
  // tells whether a countdown is running.
  virtual int32_t getRemainingSeconds() = 0;
  virtual bool isTimeOutCountingDown() = 0;
  // Ends a step from outside with a reason. The component base uses it to make way for a new
  // execution, passing an ERROR_REQUEST_STEP_GENERIC error object.
  virtual void triggerFailureNotification(const IPtr<IErrorObject>& errorObject) = 0;
  virtual void triggerSuccess(const IPtr<IPostMessageUserData>& result) = 0;
  virtual void sendResult(const IPtr<IPostMessageUserData>& result) = 0;
  virtual void notifyWarning(const std::string& text) = 0;
  // The component base forwards this only while its step lives, so a late call on a finished step
  // is dropped there.
  virtual void expireTimeOut() = 0;
  virtual void stopTimeOut() = 0;
};

// Reserved for the request result manager.
class IRRMRequestStep : public virtual IPostMessageUserData {
 public:
  // Kept apart from IRequestStep so that ordinary holders of a step do not see these calls. They
  // should go through the manager or the trigger methods, which keeps results, failures and
  // deletion in the manager's order.
  RTL_INTERFACE(IRRMRequestStep, "{7C4FF2D2-17C7-4C96-B00B-6ECB7E57005C}")
  virtual bool processResults(const IPtr<IPostMessageUserData>& result) = 0;
  virtual void processFailure(const IPtr<IErrorObject>& errorObject) = 0;
  // The flag has the same name and type as the parameter of the finalize callbacks, whose handlers
  // can use it to tell a failed end from a normal one.
  virtual void doDelete(bool bFailureNotification) = 0;
};

// The type a component holds: it adds the start of the step to the general interface, so code
// given only an IRequestStep can observe or end a step but not start it.
class IRequestStep2 : public virtual IRequestStep {
 public:
  RTL_INTERFACE(IRequestStep2, "{742EACEB-E29F-46AA-A8EE-5BACBD2BCF54}")
  virtual std::string getComponentName() = 0;
  // The component base passes null here, so an implementation must accept a missing argument.
  virtual void execute(const IPtr<IPostMessageUserData>& intf) = 0;
};

// Posted with 1204: the step with this request ID is finished and may be deleted.
class IRequestStepIsFinished : public virtual IPostMessageUserData {
 public:
  // Carries the ID and no step reference, so a message still in the queue does not keep the step
  // alive. The receiver looks the step up and must allow for it being gone.
  RTL_INTERFACE(IRequestStepIsFinished, "{386594FB-F91F-4DD1-8CD4-64C1912C5A8C}")
  virtual std::string getRequestID() = 0;
};

// Posted with 1203: a result (or an error) for one step, or for every step of a resource.
class IInternalResultOrError : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IInternalResultOrError, "{82B944AE-8E44-4F16-9EAE-9F560FBDF377}")
  virtual IPtr<IPostMessageUserData> getResult() = 0;
  virtual void setResult(const IPtr<IPostMessageUserData>& result) = 0;
  virtual IPtr<IErrorObject> getErrorObject() = 0;
  virtual void setErrorObject(const IPtr<IErrorObject>& errorObject) = 0;
  // TInternalResultOrError answers true as soon as an error object is set, even though the result
  // it was built with is still held. Test this before using getResult.
  virtual bool isError() = 0;
  // May be empty when getIsBroadcast is true, so check that flag before looking up a single step.
  virtual std::string getRequestID() = 0;
  virtual void setRequestID(const std::string& requestID) = 0;
  virtual void getExtendedResourceID(TExtendedResourceID& resourceID) = 0;
  virtual void setExtendedResourceID(const TExtendedResourceID& resourceID) = 0;
  virtual bool getIsBroadcast() = 0;
  virtual void setIsBroadcast(bool value) = 0;
};
