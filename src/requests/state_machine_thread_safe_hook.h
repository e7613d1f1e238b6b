#pragma once
// The machine's thread-safe request-step component, as the machine sees it. The component is
// cross-thread code, which stands above the request steps: it installs the factory below at
// start-up, and every machine made at run time afterwards asks it for its component. Without a
// factory a machine has no component and callFromForeignThread refuses.
//
// The factory runs on the GUI thread when a machine is made; callFromForeignThread runs on
// worker threads only. Neither ever runs the machine's handlers on a worker.
#include <cstdint>
#include <functional>
#include <string>

#include "requests/procedural_call_parms.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"

class TVSI_StateMachine;

class TStateMachineThreadSafeComponent {
 public:
  virtual ~TStateMachineThreadSafeComponent() = default;
  // The name "<machine name>_tsreqstep", given at load time when the component has none.
  virtual void nameWhenUnnamed(const std::string& name) = 0;
  // Worker threads: hands the call to the GUI thread, where the component's step runs the
  // machine (OnExecuteStep_threadsafe), and returns when the run has ended
  // (OnProcessResults_threadsafe). overrideTimeOutSeconds 0 takes the component's own.
  virtual void callFromForeignThread(TObject* callerSimulator,
                                     const IPtr<ISimulateAProceduralCallParms>& parms,
                                     int32_t overrideTimeOutSeconds) = 0;
};

// Makes the component for the machine, owned by it (freed with it), with the description "Call
// a state machine object" and the machine's OnExecuteStep_threadsafe and
// OnProcessResults_threadsafe as handlers. nullptr: no component.
using TStateMachineThreadSafeComponentFactory =
    std::function<TStateMachineThreadSafeComponent*(TVSI_StateMachine& machine)>;

// GUI thread; an empty factory removes it.
void setStateMachineThreadSafeComponentFactory(TStateMachineThreadSafeComponentFactory factory);
TStateMachineThreadSafeComponentFactory getStateMachineThreadSafeComponentFactory();
