#include "skype/skype_machine_building.h"

#include "vcl/named_child.h"

TVSI_StateMachine* newMachine(TComponent* owner, TWinControl* parent, const char* name,
                              const char* description, int32_t timeOutSeconds) {
  auto* machine = new TVSI_StateMachine(owner);
  machine->BeginLoading();
  machine->SetName(name);
  machine->SetParent(parent);
  machine->vsi_Description = description;
  machine->vsi_TimeOutSeconds = timeOutSeconds;
  machine->vsi_Trace = true;
  return machine;
}

void newSteps(TComponent* owner, TVSI_StateMachine* machine,
              std::initializer_list<TStepDesign> steps) {
  int32_t index = 0;
  for (const TStepDesign& design : steps) {
    auto* step = newNamedChild<TVSI_StateMachineStep>(owner, machine, design.name);
    step->setStepIndex(index++);
    step->timeoutSeconds = design.timeoutSeconds;
    step->description = design.description;
    *design.step = step;
  }
  machine->EndLoading();
}

void onSkypeResults(TVSI_StateMachineStep* step, TSkypeResultHandler handler) {
  step->OnProcessSkypeResults = [handler = std::move(handler)](
                                    TObject*, const IPtr<ISkypeEvent>& event,
                                    TStateMachineStepStatus& status, IPtr<IPostMessageUserData>&,
                                    IPtr<IErrorObject>& errorObject) {
    handler(event, status, errorObject);
  };
}

void onExecute(TVSI_StateMachineStep* step, std::function<void()> body) {
  step->OnExecute = [body = std::move(body)](TObject*) -> IPtr<IStateMachineStepResult> {
    body();
    return nullptr;
  };
}

void onSuccess(TVSI_StateMachineStep* step, std::function<void()> announce) {
  step->OnExecute = [step, announce = std::move(announce)](TObject*) {
    if (announce) announce();
    step->triggerSuccess(nullptr);
    return IPtr<IStateMachineStepResult>();
  };
}
