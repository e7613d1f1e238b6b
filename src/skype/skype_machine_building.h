#pragma once
// Building a form's Skype state machines in code: the machine with its description and time-out,
// its steps in execution order, and the step handler shapes the Skype forms and frames bind
// (execute, Skype results, the last step's success).
//
// GUI thread only (a form's or frame's constructor). They never run a machine.
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"
#include "transport/skype_interfaces.h"

// A machine parented to parent, owned by owner, tracing, left loading until newSteps ends it.
TVSI_StateMachine* newMachine(TComponent* owner, TWinControl* parent, const char* name,
                              const char* description, int32_t timeOutSeconds);

// One step of a machine as designed: where it is kept, its name, its own time-out, its
// description. The steps take their index from their place in the list.
struct TStepDesign {
  TVSI_StateMachineStep** step;
  const char* name;
  int32_t timeoutSeconds;
  const char* description;
};

// Makes the machine's steps in order and ends its loading.
void newSteps(TComponent* owner, TVSI_StateMachine* machine,
              std::initializer_list<TStepDesign> steps);

// The Skype result handler shape of a step.
using TSkypeResultHandler =
    std::function<void(const IPtr<ISkypeEvent>& event, TStateMachineStepStatus& status,
                       IPtr<IErrorObject>& errorObject)>;
void onSkypeResults(TVSI_StateMachineStep* step, TSkypeResultHandler handler);
void onExecute(TVSI_StateMachineStep* step, std::function<void()> body);
// The step is the machine's last: the run succeeds (after announce, when given).
void onSuccess(TVSI_StateMachineStep* step, std::function<void()> announce);
