#pragma once
// What the GUI-thread handlers of thread-safe request steps share: the step's parameter record,
// one named input of it, and running the handler's work so that its exception fails the step
// (the waiting worker wakes with the message) and its end finishes the step with no result.
// GUI thread only (inside a thread-safe step's handler). Never logs the values it reads.
#include <functional>
#include <string>

#include "requests/procedural_call_parms.h"
#include "requests/rqs2_thread_safe_request_step.h"
#include "rtl/variant.h"

// The step's parameter record; none raises "(<caller>) The procedural call parameters are
// unassigned.".
IPtr<ISimulateAProceduralCallParms> threadSafeStepParms(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const std::string& caller);
// The named input (Empty when absent).
Variant threadSafeStepInput(const IPtr<ISimulateAProceduralCallParms>& parms,
                            const std::string& name);
// Runs work; success finishes the step with no result, an Exception fails it with its message
// and class.
void runThreadSafeStep(const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                       const std::function<void()>& work);
