#pragma once
// The thread-safe request-step component of a state machine: a TThreadSafeRequestStepComponent
// owned by the machine whose step runs the machine (OnExecuteStep_threadsafe) and ends when the
// machine reports the end of the run (OnProcessResults_threadsafe). A program's main hands the
// maker below to setStateMachineThreadSafeComponentFactory, so that every machine created
// afterwards gets one and its callFromForeignThread works.
//
// The factory and the naming run on the GUI thread; callFromForeignThread on workers only. It
// never runs the machine on a worker.
#include <string>

#include "crossthread/thread_safe_request_step_component.h"
#include "requests/state_machine_thread_safe_hook.h"

class TVSI_StateMachine;

class TStateMachineThreadSafeRequestStepComponent : public TThreadSafeRequestStepComponent,
                                                    public TStateMachineThreadSafeComponent {
 public:
  RTL_CLASS_NAME(TStateMachineThreadSafeRequestStepComponent, TThreadSafeRequestStepComponent)
  // Owned by the machine; bound to its two handlers.
  explicit TStateMachineThreadSafeRequestStepComponent(TVSI_StateMachine& machine);

  void nameWhenUnnamed(const std::string& name) override;
  void callFromForeignThread(TObject* callerSimulator,
                             const IPtr<ISimulateAProceduralCallParms>& parms,
                             int32_t overrideTimeOutSeconds) override;
};

// The machines' thread-safe component maker (GUI thread): the component, owned by the machine.
TStateMachineThreadSafeComponent* newStateMachineThreadSafeRequestStepComponent(
    TVSI_StateMachine& machine);
