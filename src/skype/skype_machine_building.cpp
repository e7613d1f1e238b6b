/*
 * Wraps simpler callbacks in the handler signatures that a state machine step expects, hiding the
 * arguments they do not need.
 */
#include "skype/skype_machine_building.h"

void onSkypeResults(TVSI_StateMachineStep* step, TSkypeResultHandler handler) {
  step->OnProcessSkypeResults = [handler = std::move(handler)](
                                    TObject*, const IPtr<ISkypeEvent>& event,
                                    TStateMachineStepStatus& status, IPtr<IPostMessageUserData>&,
                                    IPtr<IErrorObject>& errorObject) {
    handler(event, status, errorObject);
  };
}

void onSuccess(TVSI_StateMachineStep* step, std::function<void()> announce) {
  // If announce raises, triggerSuccess is not reached. The empty result is fine because success is
  // signalled by that call.
  step->OnExecute = [step, announce = std::move(announce)](TObject*) {
    if (announce) announce();
    step->triggerSuccess(nullptr);
    return IPtr<IStateMachineStepResult>();
  };
}
