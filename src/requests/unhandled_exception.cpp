/*
 * Records an unhandled exception's message together with the parameters of the call that raised
 * it.
 */
#include "requests/unhandled_exception.h"

#include "foundation/records/identity_records.h"
#include "requests/procedural_call_parms_threadsafe.h"

namespace {

// Guarantees a non-null parameter object: a given one is shared as it is, otherwise a new record
// is built from the local resource ID.
IPtr<IInterface> callParametersOrFresh(const IPtr<IInterface>& callParameters) {
  if (callParameters) return callParameters;
  TExtendedResourceID local;
  getLocalExtendedResourceID(local);
  return IPtr<ISimulateAProceduralCallParms>(
      new TSimulateAProceduralCallParms_threadsafe(local, 3000, nullptr));
}

}  // namespace

TUnhandledExcepion::TUnhandledExcepion(const std::string& message,
                                       const IPtr<IInterface>& callParameters)
    : TPostMessageUserData("TUnhandledExcepion"),
      message_(message),
      callParameters_(callParametersOrFresh(callParameters)) {}
