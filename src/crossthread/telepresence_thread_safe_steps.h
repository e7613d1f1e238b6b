#pragma once
// TTelepresenceThreadSafeSteps: the two thread-safe request steps through which a worker thread
// has the global dataset manager add telepresence users and answer access requests. The
// program makes it beside frmD; the handlers run on the GUI thread (the components' steps) and
// read the named parameters of the worker's record. Create and free on the GUI thread. Never
// logs or shows the access key it passes on.
#include "crossthread/thread_safe_request_step_component.h"
#include "vcl/component.h"

class TfrmD;

class TTelepresenceThreadSafeSteps : public TComponent {
 public:
  RTL_CLASS_NAME(TTelepresenceThreadSafeSteps, TComponent)
  // The manager must outlive this object.
  TTelepresenceThreadSafeSteps(TComponent* owner, TfrmD& datasets);

  // Owned; time-out 0 (callers give theirs), no keep-alive.
  TThreadSafeRequestStepComponent* thdsafeAddTelepresenceUser = nullptr;
  TThreadSafeRequestStepComponent* thdsafeProcessAuthorizationRequest = nullptr;

  void thdsafeAddTelepresenceUservsi_OnExecuteStep_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>& intf);
  void thdsafeProcessAuthorizationRequestvsi_OnExecuteStep_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>& intf);

 private:
  TThreadSafeRequestStepComponent* newStep(const char* name, const char* description,
                                           TRequestStepExecuteProc_threadsafe execute);
  TfrmD& datasets_;
};
