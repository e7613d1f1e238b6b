/*
 * Sets up state machines from design values, keeping a machine in its loading state until its last
 * step exists.
 */
#include "requests/machine_building.h"

void designMachine(TVSI_StateMachine* machine, TWinControl* parent, const char* name,
                   const char* description, int32_t timeOutSeconds, bool trace) {
  machine->SetName(name);
  machine->SetParent(parent);
  machine->vsi_Description = description;
  machine->vsi_TimeOutSeconds = timeOutSeconds;
  machine->vsi_Trace = trace;
}

void newSteps(TComponent* owner, TVSI_StateMachine* machine,
              std::initializer_list<TStepDesign> steps) {
  int32_t index = 0;
  // Three designs get indexes 0, 1 and 2, and each new step is stored through its design.step
  // pointer, so those pointers must be valid here.
  for (const TStepDesign& design : steps)
    *design.step = newStateMachineStep(owner, machine, design.name, index++,
                                       design.timeoutSeconds, design.description);
  machine->EndLoading();
}

void onExecute(TVSI_StateMachineStep* step, std::function<void()> body) {
  // The body moves into the handler and lives as long as it does, so whatever it captures by
  // reference must last as long too.
  step->OnExecute = [body = std::move(body)](TObject*) -> IPtr<IStateMachineStepResult> {
    body();
    return nullptr;
  };
}
