/*
 * Answers by an interface query alone, whatever the object's class.
 */
#include "requests/finished_procedural_call_check.h"

#include "requests/finished_procedural_call.h"

bool isFinishedMySimulatedProceduralCall(const IPtr<IInterface>& intf) {
  return Supports<IFinishedMySimulatedProceduralCall>(intf.get());
}
