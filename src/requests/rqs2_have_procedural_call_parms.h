#pragma once
// A request step that carries the parameter record of a simulated procedural call: the kinds
// that run a worker thread's call on the GUI thread. GUI thread only.
#include "requests/request_step_interfaces.h"
#include "rtl/interfaces.h"

class ISimulateAProceduralCallParms;

class IRQS2_IHaveAProceduralCallParms : public virtual IRequestStep2 {
 public:
  RTL_INTERFACE(IRQS2_IHaveAProceduralCallParms, "{4EAA8608-F174-4F43-8F20-57A02E9238B2}")
  // nil once the step has been deleted.
  virtual void getProceduralCallParms(IPtr<ISimulateAProceduralCallParms>& parms) = 0;
};
