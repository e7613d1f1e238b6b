/*
 * Connects one execution's request step to the handlers of its machine. Construction checks the
 * machine, binds its handlers for the base step and keeps three result handlers for the step's own
 * use. Results, among them those the task steps send, arrive in doProcessResults, which picks a
 * handler by the interface the object supports. A failure is stored first and then passed to the
 * base step.
 */
#include "crossthread/rqs2_parallel_execution_machine.h"

#include "crossthread/parallel_execution_machine.h"
#include "rtl/exception.h"
#include "transport/skype_interfaces.h"

namespace {

using Family = TRQS2_PEMFamily;

TVSI_ParallelExecutionMachine* checkedMachine(TVSI_ParallelExecutionMachine* machine) {
  if (!machine)
    throw Exception(
        "(TRQS2_ParallelExecutionMachine.Create) The parallel execution machine object can not "
        "be unassigned.");
  return machine;
}

// Runs while the arguments of the base constructor are evaluated, before any member is set. The
// null check therefore has to stand here, ahead of the first access to the machine.
TRQS2_ProceduralCallStep<Family>::Handlers handlersOf(TVSI_ParallelExecutionMachine* machine) {
  checkedMachine(machine);
  return {
      Family::bindOwner<Family::Execute>(machine, machine->vsi_OnExecuteStep),
      Family::bindOwner<Family::ProcessFailure>(machine, machine->vsi_OnProcessFailure),
      Family::bindOwner<Family::ProcessResults>(machine, machine->vsi_OnProcessResults),
      Family::bindOwner<Family::ProcessSkypeResults>(machine, machine->vsi_OnProcessSkypeResults),
      Family::bindOwnerTimer(machine, machine->vsi_OnTimerExtended),
      Family::bindOwnerTimeOut(machine, machine->vsi_OnTimeOutExtended),
      // Always bound: the machine hears of every end of its step.
      [machine](const IPtr<IRQS2_PEM_RequestStep>& step, bool bFailureNotification) {
        machine->requestStepFinalized(step, bFailureNotification);
      }};
}

}  // namespace

TRQS2_ParallelExecutionMachine::TRQS2_ParallelExecutionMachine(
    const TExtendedResourceID& extendedResourceID, const IPtr<IRequestTable>& requestTable,
    const std::string& description, const std::string& requestID,
    const IPtr<IRequestChainlet>& chainlet, const std::string& requestType, bool keepAlive,
    const IPtr<IManageRequestSteps>& requestStepManager,
    const IPtr<ISimulateAProceduralCallParms>& parms, TVSI_ParallelExecutionMachine* machine)
    : TRQS2_ProceduralCallStep(extendedResourceID, requestTable, description, requestID, chainlet,
                               requestType, keepAlive, requestStepManager, handlersOf(machine),
                               parms, machine, false),
      machine_(machine),
      processSkypeResults_(machine->vsi_OnProcessSkypeResults),
      processTaskResults_(machine->vsi_OnProcessTaskResults),
      processResults_(machine->vsi_OnProcessResults) {}

// Replaces the base step's dispatch and does not call it. An object whose specific handler is not
// set falls through to the general results handler: a Skype event without a Skype handler ends
// there, and so does a task result without a task-results handler.
void TRQS2_ParallelExecutionMachine::doProcessResults(const IPtr<IPostMessageUserData>& result) {
  bool finished = false;
  bool handled = false;
  IPtr<ISkypeEvent> skypeEvent;
  if (processSkypeResults_ && Supports<ISkypeEvent>(result.get(), skypeEvent)) {
    processSkypeResults_(machine_, self(), skypeEvent, finished);
    handled = true;
  }
  IPtr<IParallelExecutionTaskResult> taskResult;
  if (Supports<IParallelExecutionTaskResult>(result.get(), taskResult)) {
    // Reached with handled true only after the Skype handler has run, so the exception follows
    // that handler's work and keep-alive stays as it was.
    if (handled)
      throw Exception(
          "(TRQS2_ParallelExecutionMachine.doProcessResults) Object received supports both "
          "ISkypeEvent and IParallelExecutionTaskResult.  No handling logic for that case "
          "available.");
    if (processTaskResults_) {
      processTaskResults_(machine_, self(), taskResult, finished);
      handled = true;
    }
  }
  if (!handled && processResults_) processResults_(machine_, self(), result, finished);
  if (finished) clearKeepAliveFlag();
}

void TRQS2_ParallelExecutionMachine::doProcessFailure(const IPtr<IErrorObject>& errorObject) {
  // Stored before the base call, so that the failure handler can already read it through
  // getFailureErrorObject.
  failure_ = errorObject;
  TRQS2_ProceduralCallStep::doProcessFailure(errorObject);
}
