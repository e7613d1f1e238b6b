#pragma once
// TRQS2_CallAnonymously: a step that stands for a call to a procedural-call simulator named by
// text; it carries the call's parameter record. It has no handling of its own: execute, results,
// failures and the component name raise the abstract-operation error. TRQS2_DoNotCallMe is the
// placeholder step of a simulator that is marked not to be called. GUI thread only.
#include <string>

#include "requests/procedural_call_parms.h"
#include "requests/request_step.h"
#include "requests/rqs2_have_procedural_call_parms.h"

class TRQS2_CallAnonymously : public TRequestStep2, public virtual IRQS2_IHaveAProceduralCallParms {
 public:
  RTL_CLASS_NAME(TRQS2_CallAnonymously, TRequestStep2)
  // Checks, in order: the parameter record, the initiator extended resource ID, the simulator
  // name (trimmed), then those of the base step. The time-out seconds are the record's; the
  // countdown starts at execute. Make it with newRequestStep.
  TRQS2_CallAnonymously(const TExtendedResourceID& extendedResourceID,
                        const IPtr<IRequestTable>& requestTable, const std::string& description,
                        const std::string& requestID, const IPtr<IRequestChainlet>& chainlet,
                        const std::string& requestType, bool keepAlive,
                        const IPtr<IManageRequestSteps>& requestStepManager,
                        const IPtr<ISimulateAProceduralCallParms>& parms,
                        const std::string& simulatorName);

  void getProceduralCallParms(IPtr<ISimulateAProceduralCallParms>& parms) override;
  // Raises EAbstractError.
  std::string getComponentName() override;
  const std::string& getSimulatorName() const { return simulatorName_; }
  const std::string& getInitiatorResourceID() const { return initiatorResourceID_; }

 protected:
  ~TRQS2_CallAnonymously() override = default;
  // Each raises EAbstractError.
  void doExecute(const IPtr<IPostMessageUserData>& intf) override;
  void doProcessResults(const IPtr<IPostMessageUserData>& result) override;
  void doProcessFailure(const IPtr<IErrorObject>& errorObject) override;

 private:
  static int32_t checkedTimeOutSeconds(const TExtendedResourceID& extendedResourceID,
                                       const IPtr<ISimulateAProceduralCallParms>& parms,
                                       const std::string& simulatorName);

  IPtr<ISimulateAProceduralCallParms> parms_;
  std::string simulatorName_;
  std::string initiatorResourceID_;
};

class TRQS2_DoNotCallMe : public TRQS2_CallAnonymously {
 public:
  RTL_CLASS_NAME(TRQS2_DoNotCallMe, TRQS2_CallAnonymously)
  using TRQS2_CallAnonymously::TRQS2_CallAnonymously;

 protected:
  ~TRQS2_DoNotCallMe() override = default;
};
