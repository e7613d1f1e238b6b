/*
 * Ties a state machine to a thread-safe request step: the step's execute and process-results
 * handlers forward to the machine's methods of the same purpose, and a worker's
 * callFromForeignThread goes through executeRegular.
 */
#include "crossthread/state_machine_thread_safe_component.h"

#include "requests/vsi_state_machine.h"

TStateMachineThreadSafeRequestStepComponent::TStateMachineThreadSafeRequestStepComponent(
    TVSI_StateMachine& machine)
    : TThreadSafeRequestStepComponent(&machine) {
  vsi_Description = "Call a state machine object";
  TVSI_StateMachine* m = &machine;
  // Captures the bare machine pointer, which stays valid because the machine owns this component.
  vsi_OnExecuteStep_threadsafe = [m](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                     const IPtr<IPostMessageUserData>& intf) {
    m->OnExecuteStep_threadsafe(step, intf);
  };
  // The finished flag is passed on by reference, so the machine's answer reaches the step.
  vsi_OnProcessResults_threadsafe = [m](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                        const IPtr<IPostMessageUserData>& intf, bool& finished) {
    m->OnProcessResults_threadsafe(step, intf, finished);
  };
}

void TStateMachineThreadSafeRequestStepComponent::nameWhenUnnamed(const std::string& name) {
  // A name that is already set is kept.
  if (Name().empty()) SetName(name);
}

void TStateMachineThreadSafeRequestStepComponent::callFromForeignThread(
    TObject* callerSimulator, const IPtr<ISimulateAProceduralCallParms>& parms,
    int32_t overrideTimeOutSeconds) {
  executeRegular(callerSimulator, parms, overrideTimeOutSeconds);
}

TStateMachineThreadSafeComponent* newStateMachineThreadSafeRequestStepComponent(
    TVSI_StateMachine& machine) {
  return new TStateMachineThreadSafeRequestStepComponent(machine);
}
