#pragma once
// TRQS2_ProceduralCallStep<Family>: what the multi-use and the thread-safe step kinds share. A
// component step that carries a procedural-call parameter record (its time-out seconds are the
// step's, unless the kind gives its own) and binds the component handlers to adapters, which call
// the family's handlers with this step's family interface first. The finalize adapter lets go of
// the record. GUI thread only; the record may be shared with a worker thread, which reaches it
// through its own lock.
#include <cstdint>
#include <optional>
#include <string>

#include "requests/procedural_call_parms.h"
#include "requests/rqs2_component.h"
#include "requests/rqs2_have_procedural_call_parms.h"
#include "rtl/exception.h"

// Family: StepIntf (the interface handed to the handlers), the seven handler types and
// className (the class prefix of the texts).
template <class Family>
class TRQS2_ProceduralCallStep : public TRQS2_Component,
                                 public virtual IRQS2_IHaveAProceduralCallParms,
                                 public virtual Family::StepIntf {
 public:
  using StepIntf = typename Family::StepIntf;
  struct Handlers {
    typename Family::Execute execute;
    typename Family::ProcessFailure processFailure;
    typename Family::ProcessResults processResults;
    typename Family::ProcessSkypeResults processSkypeResults;
    typename Family::TimerNotify timerNotify;
    typename Family::TimeOutNotify timeOutNotify;
    typename Family::Finalize finalize;
  };

  void getProceduralCallParms(IPtr<ISimulateAProceduralCallParms>& parms) override {
    parms = parms_;
  }
  // The resource ID of the extended resource ID given at creation.
  const std::string& getInitiatorResourceID() const { return initiatorResourceID_; }

 protected:
  // Checks first the record ("(<class>.Create) The procedural call simulator parameter object
  // can not be unassigned.") and, with checkInitiator, the extended resource ID ("(<class>.Create)
  // The initiator extended resource ID is empty."); then those of TRQS2_Component. Without
  // timeOutSeconds the step counts the record's seconds.
  TRQS2_ProceduralCallStep(const TExtendedResourceID& extendedResourceID,
                           const IPtr<IRequestTable>& requestTable, const std::string& description,
                           const std::string& requestID, const IPtr<IRequestChainlet>& chainlet,
                           const std::string& requestType, bool keepAlive,
                           const IPtr<IManageRequestSteps>& requestStepManager,
                           const Handlers& handlers,
                           const IPtr<ISimulateAProceduralCallParms>& parms, TComponent* component,
                           bool checkInitiator,
                           std::optional<int32_t> timeOutSeconds = std::nullopt)
      : TRQS2_Component(
            extendedResourceID, requestTable, description, requestID, chainlet,
            checkedTimeOutSeconds(parms, extendedResourceID, checkInitiator, timeOutSeconds),
            requestType, keepAlive, requestStepManager,
            handlers.execute
                ? TRequestStepExecuteProc([this](const IPtr<IPostMessageUserData>& intf) {
                    requestStepExecuteProc(intf);
                  })
                : TRequestStepExecuteProc(),
            handlers.processFailure
                ? TRequestStepProcessFailureProc([this](const IPtr<IErrorObject>& errorObject) {
                    requestStepProcessFailureProc(errorObject);
                  })
                : TRequestStepProcessFailureProc(),
            handlers.processResults
                ? TRequestStepProcessResultsProc(
                      [this](const IPtr<IPostMessageUserData>& intf, bool& finished) {
                        requestStepProcessResultsProc(intf, finished);
                      })
                : TRequestStepProcessResultsProc(),
            handlers.processSkypeResults
                ? TRequestStepProcessSkypeResultsProc(
                      [this](const IPtr<ISkypeEvent>& event, bool& finished) {
                        requestStepProcessSkypeResultsProc(event, finished);
                      })
                : TRequestStepProcessSkypeResultsProc(),
            handlers.timerNotify
                ? TRequestStepTimerNotifyProc(
                      [this](const IPtr<IRequestStep>& step, int32_t timeOutSeconds,
                             int32_t remainingSeconds, IPtr<IPostMessageUserData>& intf,
                             TRR_NotificationType& notificationType) {
                        requestStepTimerNotifyProc(step, timeOutSeconds, remainingSeconds, intf,
                                                   notificationType);
                      })
                : TRequestStepTimerNotifyProc(),
            handlers.timeOutNotify
                ? TRequestStepTimeOutNotifyProc(
                      [this](const IPtr<IRequestStep>& step, bool& defaultErrorHandling) {
                        requestStepTimeOutNotifyProc(step, defaultErrorHandling);
                      })
                : TRequestStepTimeOutNotifyProc(),
            [this](bool bFailureNotification) { requestStepFinalizeProc(bFailureNotification); },
            component),
        handlers_(handlers),
        parms_(parms),
        initiatorResourceID_(extendedResourceID.resourceID) {}
  ~TRQS2_ProceduralCallStep() override = default;

 private:
  static std::string text(const char* method, const char* message) {
    return std::string("(") + Family::className + "." + method + ") " + message;
  }
  static int32_t checkedTimeOutSeconds(const IPtr<ISimulateAProceduralCallParms>& parms,
                                       const TExtendedResourceID& extendedResourceID,
                                       bool checkInitiator, std::optional<int32_t> timeOutSeconds) {
    if (!parms)
      throw Exception(
          text("Create", "The procedural call simulator parameter object can not be unassigned."));
    if (checkInitiator && isExtendedResourceIDEmpty(extendedResourceID))
      throw Exception(text("Create", "The initiator extended resource ID is empty."));
    return timeOutSeconds ? *timeOutSeconds : parms->getTimeOutSeconds();
  }
  IPtr<StepIntf> self() { return IPtr<StepIntf>(static_cast<StepIntf*>(this)); }
  static void unassigned(const char* method) {
    throw Exception(text(method, "The thread safe event handler is unassigned."));
  }
  void checkCaller(const IPtr<IRequestStep>& step, const char* method) {
    if (step.get() != static_cast<IRequestStep*>(this))
      throw Exception(text(method, "The object that called should have been us but is not."));
  }

  void requestStepExecuteProc(const IPtr<IPostMessageUserData>& intf) {
    if (!handlers_.execute) unassigned("requestStepExecuteProc");
    handlers_.execute(self(), intf);
  }
  void requestStepProcessFailureProc(const IPtr<IErrorObject>& errorObject) {
    if (!handlers_.processFailure) unassigned("requestStepProcessFailureProc");
    handlers_.processFailure(self(), errorObject);
  }
  void requestStepProcessResultsProc(const IPtr<IPostMessageUserData>& intf, bool& finished) {
    if (!handlers_.processResults) unassigned("requestStepProcessResultsProc");
    handlers_.processResults(self(), intf, finished);
  }
  void requestStepProcessSkypeResultsProc(const IPtr<ISkypeEvent>& event, bool& finished) {
    if (!handlers_.processSkypeResults) unassigned("requestStepProcessSkypeResultsProc");
    handlers_.processSkypeResults(self(), event, finished);
  }
  void requestStepTimerNotifyProc(const IPtr<IRequestStep>& step, int32_t timeOutSeconds,
                                  int32_t remainingSeconds, IPtr<IPostMessageUserData>& intf,
                                  TRR_NotificationType& notificationType) {
    checkCaller(step, "requestStepTimerNotifyProc");
    if (!handlers_.timerNotify) unassigned("requestStepTimerNotifyProc");
    handlers_.timerNotify(self(), step, timeOutSeconds, remainingSeconds, intf, notificationType);
  }
  void requestStepTimeOutNotifyProc(const IPtr<IRequestStep>& step, bool& defaultErrorHandling) {
    checkCaller(step, "requestStepTimeOutNotifyProc");
    if (!handlers_.timeOutNotify) unassigned("requestStepTimeoutNotifyProc");
    handlers_.timeOutNotify(self(), step, defaultErrorHandling);
  }
  // The handler still sees the record; it is let go of also when the handler raises.
  void requestStepFinalizeProc(bool bFailureNotification) {
    struct Release {
      IPtr<ISimulateAProceduralCallParms>& parms;
      ~Release() { parms.reset(); }
    } release{parms_};
    if (handlers_.finalize) handlers_.finalize(self(), bFailureNotification);
  }

  Handlers handlers_;
  IPtr<ISimulateAProceduralCallParms> parms_;
  std::string initiatorResourceID_;
};
