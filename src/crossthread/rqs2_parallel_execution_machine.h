#pragma once
// TRQS2_ParallelExecutionMachine: the request step of one execution of a parallel execution
// machine. It shares its chainlet with the steps of the machine's tasks, which report to it with
// task results; its handlers are the machine's, with the machine and this step first, and the
// machine's task-results handler decides when the execution is finished. GUI thread only; the
// machine must outlive the step's handling.
#include <string>

#include "crossthread/pem_step_families.h"
#include "requests/rqs2_procedural_call_step.h"

class TVSI_ParallelExecutionMachine;

class TRQS2_ParallelExecutionMachine : public TRQS2_ProceduralCallStep<TRQS2_PEMFamily>,
                                       public virtual IRQS2_PEM_RequestStep {
 public:
  RTL_CLASS_NAME(TRQS2_ParallelExecutionMachine, TRQS2_Component)
  // Checks, in order: the machine, the parameter object, those of the base step, the component
  // and the execute handler. The time-out seconds are the parameter object's. The handlers are
  // the machine's as they stand now. Make it with newRequestStep.
  TRQS2_ParallelExecutionMachine(const TExtendedResourceID& extendedResourceID,
                                 const IPtr<IRequestTable>& requestTable,
                                 const std::string& description, const std::string& requestID,
                                 const IPtr<IRequestChainlet>& chainlet,
                                 const std::string& requestType, bool keepAlive,
                                 const IPtr<IManageRequestSteps>& requestStepManager,
                                 const IPtr<ISimulateAProceduralCallParms>& parms,
                                 TVSI_ParallelExecutionMachine* machine);

  TVSI_ParallelExecutionMachine* getMachine() const { return machine_; }
  // The error that failed the step (through its chainlet); nil while it has not failed.
  const IPtr<IErrorObject>& getFailureErrorObject() const { return failure_; }

 protected:
  ~TRQS2_ParallelExecutionMachine() override = default;

  // A Skype event goes to the machine's Skype handler when one is set; a task result to the
  // task-results handler (both at once with a Skype handler raises); anything else to the
  // results handler. A finished result clears keep-alive, so the step is deleted after it.
  void doProcessResults(const IPtr<IPostMessageUserData>& result) override;
  // Keeps the error for the machine, then the machine's failure handler.
  void doProcessFailure(const IPtr<IErrorObject>& errorObject) override;

 private:
  IPtr<IRQS2_PEM_RequestStep> self() { return IPtr<IRQS2_PEM_RequestStep>(this); }

  TVSI_ParallelExecutionMachine* machine_;  // not owned
  TRequestStepProcessSkypeResultsProc_pem processSkypeResults_;
  TRequestStepProcessTaskResultsProc_pem processTaskResults_;
  TRequestStepProcessResultsProc_pem processResults_;
  IPtr<IErrorObject> failure_;
};
