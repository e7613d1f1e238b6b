#pragma once
// The handler families of the parallel execution machine's two request-step kinds, for
// TRQS2_ProceduralCallStep: each step hands itself, as its own interface, to handlers that the
// step binds to its machine's (or task's) handlers, with the machine (or task) put first. GUI
// thread only; a bound handler keeps a plain pointer to its owner, which must outlive the step.
#include <cstdint>
#include <functional>
#include <utility>

#include "crossthread/parallel_execution_machine_interfaces.h"

// The step-first handler types of a family whose steps speak StepIntf.
template <class StepIntf_>
struct TRQS2_OwnerBoundFamily {
  using StepIntf = StepIntf_;
  using Execute =
      std::function<void(const IPtr<StepIntf>& step, const IPtr<IPostMessageUserData>& intf)>;
  using ProcessFailure =
      std::function<void(const IPtr<StepIntf>& step, const IPtr<IErrorObject>& intfErrorObject)>;
  using ProcessResults = std::function<void(
      const IPtr<StepIntf>& step, const IPtr<IPostMessageUserData>& intf, bool& finished)>;
  using ProcessSkypeResults = std::function<void(
      const IPtr<StepIntf>& step, const IPtr<ISkypeEvent>& intfSkypeEvent, bool& finished)>;
  using TimerNotify = std::function<void(
      const IPtr<StepIntf>& step, const IPtr<IRequestStep>& intfRequestStep, int32_t timeOutSeconds,
      int32_t remainingSeconds, IPtr<IPostMessageUserData>& intf,
      TRR_NotificationType& rrNotificationType)>;
  using TimeOutNotify =
      std::function<void(const IPtr<StepIntf>& step, const IPtr<IRequestStep>& intfRequestStep,
                         bool& bDefaultErrorHandling)>;
  using Finalize = std::function<void(const IPtr<StepIntf>& step, bool bFailureNotification)>;

  // The owner's handler with the owner put first; unassigned stays unassigned.
  template <class Target, class Owner, class Proc>
  static Target bindOwner(Owner* owner, const Proc& proc) {
    if (!proc) return Target();
    return [owner, proc](auto&&... args) { proc(owner, std::forward<decltype(args)>(args)...); };
  }
  // The timer and time-out handlers of an owner do not take the calling step a second time.
  template <class Owner, class Proc>
  static TimerNotify bindOwnerTimer(Owner* owner, const Proc& proc) {
    if (!proc) return TimerNotify();
    return [owner, proc](const IPtr<StepIntf>& step, const IPtr<IRequestStep>&,
                         int32_t timeOutSeconds, int32_t remainingSeconds,
                         IPtr<IPostMessageUserData>& intf, TRR_NotificationType& notification) {
      proc(owner, step, timeOutSeconds, remainingSeconds, intf, notification);
    };
  }
  template <class Owner, class Proc>
  static TimeOutNotify bindOwnerTimeOut(Owner* owner, const Proc& proc) {
    if (!proc) return TimeOutNotify();
    return [owner, proc](const IPtr<StepIntf>& step, const IPtr<IRequestStep>&,
                         bool& defaultErrorHandling) { proc(owner, step, defaultErrorHandling); };
  }
};

struct TRQS2_PEMFamily : TRQS2_OwnerBoundFamily<IRQS2_PEM_RequestStep> {
  static constexpr const char* className = "TRQS2_ParallelExecutionMachine";
};

struct TRQS2_PEMTaskFamily : TRQS2_OwnerBoundFamily<IRQS2_PEMTask_RequestStep> {
  static constexpr const char* className = "TRQS2_PEM_Task";
};
