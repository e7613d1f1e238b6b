/*
 * Fetches a step's parameter record and its named inputs, and turns the way the handler's work
 * ends, by return or by Exception, into the step's success or failure.
 */
#include "crossthread/thread_safe_step_handling.h"

#include "foundation/records/error_objects.h"
#include "rtl/exception.h"

IPtr<ISimulateAProceduralCallParms> threadSafeStepParms(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const std::string& caller) {
  IPtr<ISimulateAProceduralCallParms> parms;
  step->getProceduralCallParms(parms);
  if (!parms) throw Exception("(" + caller + ") The procedural call parameters are unassigned.");
  return parms;
}

Variant threadSafeStepInput(const IPtr<ISimulateAProceduralCallParms>& parms,
                            const std::string& name) {
  Variant value;
  parms->getNVP2Input(name, value);
  return value;
}

void runThreadSafeStep(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                       const std::function<void()>& work) {
  try {
    work();
  } catch (const Exception& E) {
    step->triggerFailureNotification(IPtr<IErrorObject>(
        new TErrorObject(E.Message, GENERAL_ERROR, false, true, E.ClassName(), nullptr)));
    return;
  }
  // Stands outside the try block, so an exception raised by triggerSuccess itself is not reported
  // as a second, failing end of the same step.
  step->triggerSuccess(nullptr);
}
