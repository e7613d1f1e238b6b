/*
 * Builds a step that carries a call's parameter record and simulator name but cannot run by
 * itself. The constructor's arguments are checked while the base class's time-out argument is
 * being worked out, so a bad one raises before the base exists. The overrides for running,
 * results, failures and the component name all end in one shared exception, so a descendant meant
 * to run has to replace them.
 */
#include "requests/rqs2_call_anonymously.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {
// Being noreturn lets getComponentName end without returning a string.
[[noreturn]] void abstractOperation() { throw EAbstractError("Abstract Error"); }
}  // namespace

TRQS2_CallAnonymously::TRQS2_CallAnonymously(
    const TExtendedResourceID& extendedResourceID, const IPtr<IRequestTable>& requestTable,
    const std::string& description, const std::string& requestID,
    const IPtr<IRequestChainlet>& chainlet, const std::string& requestType, bool keepAlive,
    const IPtr<IManageRequestSteps>& requestStepManager,
    const IPtr<ISimulateAProceduralCallParms>& parms, const std::string& simulatorName)
    : TRequestStep2(extendedResourceID, requestTable, description, requestID, chainlet,
                    checkedTimeOutSeconds(extendedResourceID, parms, simulatorName), requestType,
                    keepAlive, requestStepManager, false),
      parms_(parms),
      simulatorName_(Trim(simulatorName)),
      initiatorResourceID_(extendedResourceID.resourceID) {}

// Static because it runs before the base is constructed, when no member may be used. The record is
// tested first since the last line dereferences it; a name of only spaces is refused as empty.
int32_t TRQS2_CallAnonymously::checkedTimeOutSeconds(
    const TExtendedResourceID& extendedResourceID, const IPtr<ISimulateAProceduralCallParms>& parms,
    const std::string& simulatorName) {
  if (!parms)
    throw Exception(
        "(TRQS2_CallAnonymously.Create) The procedural call simulator parameter object can not be "
        "unassigned.");
  if (isExtendedResourceIDEmpty(extendedResourceID))
    throw Exception("(TRQS2_CallAnonymously.Create) The initiator extended resource ID is empty.");
  if (Trim(simulatorName).empty())
    throw Exception("(TRQS2_CallAnonymously.Create) The procedural call simulator name is empty.");
  return parms->getTimeOutSeconds();
}

void TRQS2_CallAnonymously::getProceduralCallParms(IPtr<ISimulateAProceduralCallParms>& parms) {
  parms = parms_;
}

std::string TRQS2_CallAnonymously::getComponentName() { abstractOperation(); }
void TRQS2_CallAnonymously::doExecute(const IPtr<IPostMessageUserData>&) { abstractOperation(); }
void TRQS2_CallAnonymously::doProcessResults(const IPtr<IPostMessageUserData>&) {
  abstractOperation();
}
void TRQS2_CallAnonymously::doProcessFailure(const IPtr<IErrorObject>&) { abstractOperation(); }
