#pragma once
// The step handler shapes the Skype forms and frames bind when they build their state machines
// (Skype results, the last step's success), over the machine building of requests.
//
// GUI thread only (a form's or frame's constructor). They never run a machine.
#include <cstdint>
#include <functional>

#include "requests/machine_building.h"
#include "transport/skype_interfaces.h"

// The Skype result handler shape of a step.
using TSkypeResultHandler =
    std::function<void(const IPtr<ISkypeEvent>& event, TStateMachineStepStatus& status,
                       IPtr<IErrorObject>& errorObject)>;
void onSkypeResults(TVSI_StateMachineStep* step, TSkypeResultHandler handler);
// The step is the machine's last: the run succeeds (after announce, when given).
void onSuccess(TVSI_StateMachineStep* step, std::function<void()> announce);
