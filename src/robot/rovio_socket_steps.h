#pragma once
// The handler shapes the robot's socket machines bind to their steps (the client audio bridge's
// legs, the video frame's liaison): a socket event of a kind, a results handler whose exception
// fails the step with an error object of a given type, and an execute handler whose exception
// becomes the step's result.
//
// GUI thread only (the machines' thread). Nothing here catches anything but an Exception, and
// nothing logs.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/records/error_objects.h"
#include "requests/vsi_state_machine_step.h"
#include "rtl/exception.h"

// The result is a socket event of that kind (SOCKET_EVENT_...).
bool isRovioSocketEvent(const IPtr<IPostMessageUserData>& intf, uint8_t kind);

// The error object of a step that raised: its message, the type given, an exception's class.
IPtr<IErrorObject> rovioStepError(const Exception& E, const std::string& errorType);

// Runs body on each result; an Exception fails the step (the run ends with the error object).
TStateMachineStepProcessResultsEvent rovioStepResults(
    std::function<void(const IPtr<IPostMessageUserData>&)> body,
    const std::string& errorType = GENERAL_ERROR);

// Runs body; an Exception becomes the step's failed result (GENERAL_ERROR).
TStateMachineStepExecuteEvent rovioStepExecute(TVSI_StateMachineStep* step,
                                               std::function<IPtr<IStateMachineStepResult>()> body);
