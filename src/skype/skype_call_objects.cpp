/*
 * Keeps one object per Skype call and ties the requests made for a call to that call's lifetime.
 * Each object carries its own resource ID, which the collection hands to the request step manager
 * to fail the call's requests, either when the call is deleted or for all calls at once. Lookups
 * go by call ID, with the last call used kept aside as a shortcut. After notifyShutdown the
 * collection has no manager, and deleting a call merely removes its object.
 */
#include "skype/skype_call_objects.h"

#include "foundation/messaging/posted_objects.h"
#include "plat/debug_output.h"
#include "requests/request_chainlet.h"
#include "requests/request_table.h"
#include "requests/resource_request_failures.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

// --- TSkypeCallObject ---

TSkypeCallObject::TSkypeCallObject(int32_t callID)
    : chainlet_(TRequestChainlet::create(getGlobalRequestTable())), callID_(callID) {
  // One new GUID fills both resourceID and applicationTemporaryID, so two objects made at
  // different times for the same call number still have distinct IDs. The call number itself is
  // carried in processID.
  initExtendedResourceID(resourceID_);
  resourceID_.resourceID = createGUID();
  resourceID_.processID = callID;
  resourceID_.applicationTemporaryID = resourceID_.resourceID;
  resourceID_.exeFileName = SKYPE_CALL_FILE_NAME;
}

void TSkypeCallObject::getExtendedResourceID(TExtendedResourceID& resourceID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  resourceID = resourceID_;
}

void TSkypeCallObject::getRequestChainlet(IPtr<IRequestChainlet>& chainlet) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  chainlet = chainlet_;
}

void TSkypeCallObject::setPortNumber_incomingaudio(int32_t port) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Zero is accepted. A negative port raises and leaves the earlier value in place.
  if (port < 0)
    throw Exception(
        "(TSkypeCallObject.setPortNumber_incomingaudio) The port number is less than 0.");
  portIncomingAudio_ = port;
}

void TSkypeCallObject::setPortNumber_outgoingaudio(int32_t port) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (port < 0)
    throw Exception(
        "(TSkypeCallObject.setPortNumber_outgoingaudio) The port number is less than 0.");
  portOutgoingAudio_ = port;
}

void TSkypeCallObject::getPartnerHandle(std::string& handle) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // An unset handle raises instead of coming back empty, so callers that may be early must ask
  // hasPartnerHandle first.
  if (partnerHandle_.empty())
    throw Exception(
        "(TSkypeCallObject.getPartnerHandle) The partner handle has not been retrieved yet.");
  handle = partnerHandle_;
}

void TSkypeCallObject::setPartnerHandle(const std::string& handle) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Stored trimmed because getIsMemberPartnerHandle trims what it looks for and then compares
  // exactly: " bob " is kept as "bob" and found as either.
  std::string trimmed = Trim(handle);
  if (trimmed.empty())
    throw Exception("(TSkypeCallObject.setPartnerHandle) The partner handle is blank.");
  partnerHandle_ = std::move(trimmed);
}

void TSkypeCallObject::notifyShutdown() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // From here on getRequestChainlet gives out null.
  chainlet_.reset();
}

// --- TSkypeCallObjectCollection ---

TSkypeCallObjectCollection::TSkypeCallObjectCollection(
    const IPtr<IManageRequestSteps>& requestStepManager)
    : requestStepManager_(requestStepManager) {
  // A manager is required at creation, yet it can be null later, once notifyShutdown has released
  // it. The methods that use it test for that.
  if (!requestStepManager_)
    throw Exception("(TSkypeCallObjectCollection.Create) The request step manager is unassigned.");
}

TSkypeCallObjectCollection::~TSkypeCallObjectCollection() {
  // Goes through deleteCall, not a plain clear, so the requests still open for each call are
  // failed. Exceptions are caught because none may leave a destructor.
  while (!calls_.empty()) {
    const int32_t callID = calls_.front()->getCallID();
    try {
      deleteCall(callID);
    } catch (const Exception& e) {
      OutputDebugString("(TSkypeCallObjectCollection.Destroy) " + e.Message);
      // If deleteCall raised before it removed the entry, the same call would stay in front and
      // the loop would never end. The ID test keeps the next call from being dropped in its place.
      if (!calls_.empty() && calls_.front()->getCallID() == callID) calls_.erase(calls_.begin());
    }
  }
}

int32_t TSkypeCallObjectCollection::indexOfCall(int32_t callID) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  for (size_t i = 0; i < calls_.size(); ++i)
    if (calls_[i]->getCallID() == callID) return int32_t(i);
  return -1;
}

void TSkypeCallObjectCollection::setLastCallObjectToGiven(int32_t callID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Repeated use of the same call skips the search. This relies on deleteCall clearing the
  // shortcut.
  if (lastCallObject_ && lastCallObject_->getCallID() == callID) return;
  const int32_t index = indexOfCall(callID);
  if (index < 0)
    throw Exception("(TSkypeCallObjectCollection.setLastCallObjectToGiven) Invalid call ID: " +
                    IntToStr(callID));
  lastCallObject_ = calls_[size_t(index)];
}

void TSkypeCallObjectCollection::getCallExtendedResourceID(int32_t callID,
                                                           TExtendedResourceID& resourceID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Raises for an unknown ID, so lastCallObject_ is set when the next line uses it.
  setLastCallObjectToGiven(callID);
  lastCallObject_->getExtendedResourceID(resourceID);
}

bool TSkypeCallObjectCollection::isCallMember(int32_t callID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return indexOfCall(callID) >= 0;
}

bool TSkypeCallObjectCollection::getIsMemberPartnerHandle(const std::string& handle) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const std::string wanted = Trim(handle);
  if (wanted.empty())
    throw Exception(
        "(TSkypeCallObjectCollection.getIsMemberPartnerHandle) The partner handle is blank.");
  for (const IPtr<ISkypeCallObject>& call : calls_) {
    // A call whose partner is not known yet cannot match, and getPartnerHandle would raise for it.
    if (!call->hasPartnerHandle()) continue;
    std::string partner;
    call->getPartnerHandle(partner);
    if (partner == wanted) return true;
  }
  return false;
}

void TSkypeCallObjectCollection::getPartnerHandleForCall(int32_t callID, std::string& handle) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (callID <= 0)
    throw Exception("(TSkypeCallObjectCollection.getPartnerHandleForCall) Invalid call ID.");
  const int32_t index = indexOfCall(callID);
  if (index < 0)
    throw Exception(
        "(TSkypeCallObjectCollection.getPartnerHandleForCall) There is no call in the collection "
        "with the ID: " +
        IntToStr(callID) + ".");
  calls_[size_t(index)]->getPartnerHandle(handle);
}

void TSkypeCallObjectCollection::getCallObject(int32_t callID, IPtr<ISkypeCallObject>& call) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const int32_t index = indexOfCall(callID);
  // An unknown ID gives null here, where getPartnerHandleForCall raises.
  call = index < 0 ? IPtr<ISkypeCallObject>() : calls_[size_t(index)];
}

void TSkypeCallObjectCollection::addCall(int32_t callID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // A repeated ID is ignored, so the existing object keeps its resource ID and partner handle.
  if (isCallMember(callID)) return;
  calls_.push_back(IPtr<ISkypeCallObject>(new TSkypeCallObject(callID)));
}

void TSkypeCallObjectCollection::deleteCall(int32_t callID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Released first, because the shortcut would otherwise keep the deleted object alive and
  // setLastCallObjectToGiven would go on accepting its ID.
  if (lastCallObject_ && lastCallObject_->getCallID() == callID) lastCallObject_.reset();
  const int32_t index = indexOfCall(callID);
  if (index < 0) return;
  // Requests are failed while the entry still exists, since the resource ID is read from it.
  if (requestStepManager_) {
    TExtendedResourceID resourceID;
    calls_[size_t(index)]->getExtendedResourceID(resourceID);
    requestStepManager_->failChainletsByExtendedResourceID(resourceID.resourceID);
  }
  deleteCallObjectByNdx(index);
}

void TSkypeCallObjectCollection::deleteCallObjectByNdx(int32_t index) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (calls_.empty())
    throw Exception(
        "(TSkypeCallObjectCollection.deleteCallObjectByNdx) The Skype call object array is "
        "empty.");
  // Valid indexes run from 0 to the size less one: with three calls, 2 is accepted and 3 raises.
  if (index < 0 || index >= int32_t(calls_.size()))
    throw Exception("(TSkypeCallObjectCollection.deleteCallObjectByNdx) Invalid index.");
  calls_.erase(calls_.begin() + index);
}

void TSkypeCallObjectCollection::failRequestsOfAllCalls(const IPtr<IErrorObject>& errorObject) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!requestStepManager_) return;
  // Walks a copy of the list, so a call added or deleted while requests are being failed cannot
  // upset the loop, and the copied references keep each object alive.
  for (const IPtr<ISkypeCallObject>& call : std::vector<IPtr<ISkypeCallObject>>(calls_)) {
    TExtendedResourceID resourceID;
    call->getExtendedResourceID(resourceID);
    failRequestsByResourceID(*requestStepManager_, resourceID, errorObject);
  }
}

void TSkypeCallObjectCollection::updateCallPartnerHandle(int32_t callID,
                                                         const std::string& handle) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const int32_t index = indexOfCall(callID);
  if (index < 0)
    throw Exception("(TSkypeCallObjectCollection.updateCallPartnerHandle) Invalid call ID: " +
                    IntToStr(callID));
  calls_[size_t(index)]->setPartnerHandle(handle);
}

void TSkypeCallObjectCollection::notifyShutdown() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Afterwards deleteCall and failRequestsOfAllCalls leave requests alone.
  requestStepManager_.reset();
}

std::vector<int32_t> TSkypeCallObjectCollection::getCallIDs() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::vector<int32_t> ids;
  for (const IPtr<ISkypeCallObject>& call : calls_) ids.push_back(call->getCallID());
  return ids;
}
