#pragma once
// The thread-safe request step as the request result manager sees it: a step whose worker
// thread waits on it, reached through its procedural-call parameter record and released by
// unblock. The step kinds implement it; GUI thread only.
#include "requests/request_step_interfaces.h"
#include "rtl/interfaces.h"

class ISimulateAProceduralCallParms;

class IRQS2_IHaveAProceduralCallParms : public virtual IRequestStep2 {
 public:
  RTL_INTERFACE(IRQS2_IHaveAProceduralCallParms, "{4EAA8608-F174-4F43-8F20-57A02E9238B2}")
  // nil once the step has been deleted.
  virtual void getProceduralCallParms(IPtr<ISimulateAProceduralCallParms>& parms) = 0;
};

class IRQS2_ThreadSafeRequestStep : public virtual IRQS2_IHaveAProceduralCallParms {
 public:
  RTL_INTERFACE(IRQS2_ThreadSafeRequestStep, "{FBA9A3C4-AD0D-45F7-A1BD-2010B01389BD}")
  // Releases the worker thread waiting for the step.
  virtual void unblock() = 0;
};
