/*
 * Packs a payload, an execution style and a request result manager into one queued job, refusing a
 * null payload or manager at creation so that readers of the job need not test either; the style
 * is stored unchecked.
 */
#include "requests/state_machine_todo.h"

#include "rtl/exception.h"

TStateMachineTodo::TStateMachineTodo(const IPtr<IPostMessageUserData>& todoObject,
                                     uint8_t executionStyle,
                                     const IPtr<IManageRequestSteps>& requestResultManager)
    : TPostMessageUserData("TStateMachineTodo"),
      todoObject_(todoObject),
      executionStyle_(executionStyle),
      requestResultManager_(requestResultManager) {
  if (!todoObject_)
    throw Exception("(TStateMachineTodo.Create) The TODO interface object is unassigned.");
  if (!requestResultManager_)
    throw Exception(
        "(TStateMachineTodo.Create) The request/result manager interface object is unassigned.");
}
