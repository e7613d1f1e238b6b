/*
 * Fills the finish record: the base gets its posted-object name, and a null sender is refused at
 * construction.
 */
#include "requests/finished_procedural_call.h"

#include "rtl/exception.h"

TFinishedMySimulatedProceduralCall::TFinishedMySimulatedProceduralCall(TObject* sender)
    : TPostMessageUserData("TFinishedMySimulatedProceduralCall.Create"), sender_(sender) {
  if (!sender)
    throw Exception(
        "(TFinishedMySimulatedProceduralCall.Create) The sending object is unassigned.");
}
