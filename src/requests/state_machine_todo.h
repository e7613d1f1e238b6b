#pragma once
// TStateMachineTodo: one job queued in front of a state machine: the payload the machine gets as
// its input, the way the machine is run for it (regular or Skype) and the request result manager
// it runs with. A posted object whose creation time is the moment it was queued. Its fields are
// fixed at creation, so any thread may read it; it never runs anything itself.
#include <cstdint>

#include "foundation/messaging/posted_objects.h"
#include "requests/request_step_interfaces.h"
#include "rtl/interfaces.h"

// How the machine is run for a todo.
inline constexpr uint8_t SMC_EXECUTION_STYLE_REGULAR = 0;  // with the todo's request result manager
inline constexpr uint8_t SMC_EXECUTION_STYLE_SKYPE = 1;    // under the Skype request-step manager

class IStateMachineTodo : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IStateMachineTodo, "{43362CD3-EBA8-4CD3-8624-AF01CE10448A}")
  virtual IPtr<IPostMessageUserData> getTodoObject() = 0;
  virtual uint8_t getExecutionStyle() = 0;
  virtual IPtr<IManageRequestSteps> getRequestResultManager() = 0;
};

class TStateMachineTodo : public TPostMessageUserData, public virtual IStateMachineTodo {
 public:
  RTL_CLASS_NAME(TStateMachineTodo, TPostMessageUserData)
  // A nil payload or manager raises.
  TStateMachineTodo(const IPtr<IPostMessageUserData>& todoObject, uint8_t executionStyle,
                    const IPtr<IManageRequestSteps>& requestResultManager);

  IPtr<IPostMessageUserData> getTodoObject() override { return todoObject_; }
  uint8_t getExecutionStyle() override { return executionStyle_; }
  IPtr<IManageRequestSteps> getRequestResultManager() override { return requestResultManager_; }

 protected:
  ~TStateMachineTodo() override = default;

 private:
  IPtr<IPostMessageUserData> todoObject_;
  uint8_t executionStyle_;
  IPtr<IManageRequestSteps> requestResultManager_;
};
