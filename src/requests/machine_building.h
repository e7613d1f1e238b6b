#pragma once
// Building a form's state machines in code: the machine with its description and time-out, its
// steps in execution order, and the plain execute handler shape the forms bind.
//
// GUI thread only (a form's or frame's constructor). They never run a machine.
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"

// Names a loading machine, parents it and sets its description, time-out and trace.
void designMachine(TVSI_StateMachine* machine, TWinControl* parent, const char* name,
                   const char* description, int32_t timeOutSeconds, bool trace);

// A machine (of that class, TVSI_StateMachine or one made from it) parented to parent, owned by
// owner, left loading until newSteps ends it.
template <class Machine = TVSI_StateMachine>
Machine* newMachine(TComponent* owner, TWinControl* parent, const char* name,
                    const char* description, int32_t timeOutSeconds, bool trace = true) {
  auto* machine = new Machine(owner);
  machine->BeginLoading();
  designMachine(machine, parent, name, description, timeOutSeconds, trace);
  return machine;
}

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

// The step runs body and leaves the machine's course to it.
void onExecute(TVSI_StateMachineStep* step, std::function<void()> body);
