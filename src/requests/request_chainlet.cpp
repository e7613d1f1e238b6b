/*
 * Groups requests that belong together, counts how many of them use each resource ID, and sends
 * one result to the members. A chainlet is made through create, which registers it with the
 * request table; add and delete_ then maintain the two lists, and removing the last request takes
 * the chainlet out of the table. The table is also what broadcast uses to turn member IDs into
 * request steps.
 */
#include "requests/request_chainlet.h"

#include "requests/request_table.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Find relies on sorted order, and dupError takes effect only in a sorted list. IDs differing only
// in case count as the same.
void prepareChainletList(TStringList& list) {
  list.SetSorted(true);
  list.SetCaseSensitive(false);
  list.SetDuplicates(dupError);
}

}  // namespace

IPtr<IRequestChainlet> TRequestChainlet::create(const IPtr<IRequestTable>& requestTable) {
  if (!requestTable)
    throw Exception("(TRequestChainlet.Create) The request step manager reference is unassigned");
  // The counted reference exists before registration, so the table can take and drop its own
  // without destroying the chainlet.
  IPtr<IRequestChainlet> chainlet(new TRequestChainlet(requestTable));
  requestTable->addChainlet(chainlet);
  return chainlet;
}

TRequestChainlet::TRequestChainlet(const IPtr<IRequestTable>& requestTable)
    : TPostMessageUserData("TRequestChainlet"), chainletID_(createGUID()) {
  requestTable_ = requestTable.get();
  // Only this table class supplies a life token. The separate flag keeps a table without one from
  // being mistaken for a table that is gone.
  if (auto* table = dynamic_cast<TRequestTable*>(requestTable.get())) {
    tableAlive_ = table->lifeToken();
    tableTracked_ = true;
  }
  prepareChainletList(requestIDs_);
  prepareChainletList(resourceIDs_);
}

TRequestChainlet::~TRequestChainlet() = default;

IRequestTable* TRequestChainlet::getRequestTable() const {
  if (tableTracked_ && tableAlive_.expired()) return nullptr;
  return requestTable_;
}

void TRequestChainlet::add(const std::string& requestID, const std::string& resourceID) {
  int index = 0;
  // Raised before the resource count changes, so a rejected duplicate leaves both lists intact.
  if (requestIDs_.Find(requestID, index)) requestIDs_.Add(requestID);  // raises the duplicate error
  requestIDs_.Add(requestID);
  if (resourceIDs_.Find(resourceID, index))
    ++static_cast<TIntegerHolder*>(resourceIDs_.Objects(index))->value;
  else
    resourceIDs_.AddObject(resourceID, new TIntegerHolder(1));
}

// Reverses one add. If two requests share a resource, its count goes from 2 to 1 to 0, and the
// entry disappears at 0.
void TRequestChainlet::delete_(const std::string& requestID, const std::string& resourceID) {
  int index = 0;
  if (requestIDs_.Find(requestID, index)) requestIDs_.Delete(index);
  if (!resourceIDs_.Find(resourceID, index))
    throw Exception(
        "(TRequestChainlet.delete) Unable to find the given application temporary ID in the ID "
        "list: " +
        resourceID);
  auto* useCount = static_cast<TIntegerHolder*>(resourceIDs_.Objects(index));
  if (useCount->value < 1)
    throw Exception(
        "(TRequestChainlet.delete) The use count for the following application temporary ID is "
        "already less than or equal to 0: " +
        resourceID);
  if (--useCount->value == 0) resourceIDs_.Delete(index);
  if (requestIDs_.Count() == 0) {
    // Kept last because the table may drop its reference, and the chainlet may end with this
    // temporary one.
    if (IRequestTable* table = getRequestTable())
      table->deleteChainlet(IPtr<IRequestChainlet>(this));
  }
}

void TRequestChainlet::getRequestIDs(TDynamicStringArray& requestIDs) {
  requestIDs.clear();
  for (int i = 0; i < requestIDs_.Count(); ++i) requestIDs.push_back(requestIDs_[i]);
}

void TRequestChainlet::getResourceIDs(TDynamicStringArray& resourceIDs) {
  resourceIDs.clear();
  for (int i = 0; i < resourceIDs_.Count(); ++i) resourceIDs.push_back(resourceIDs_[i]);
}

bool TRequestChainlet::isMember(const std::string& requestID) {
  int index = 0;
  return requestIDs_.Find(requestID, index);
}

bool TRequestChainlet::hasResourceID(const std::string& resourceID) {
  int index = 0;
  return resourceIDs_.Find(resourceID, index);
}

// Each receiver gets the same result object. An empty ignore ID skips nobody; with members A, B
// and C, ignoring "b" sends to A and C.
void TRequestChainlet::broadcast(const IPtr<IPostMessageUserData>& result,
                                 const std::string& ignoreThisRequestStepID) {
  IRequestTable* table = getRequestTable();
  if (!table) throw Exception("(TRequestChainlet.broadcast) The request table is unassigned.");
  if (!ignoreThisRequestStepID.empty() && !isMember(ignoreThisRequestStepID))
    throw Exception(
        "(TRequestChainlet.broadcast) The following Request ID {ignoreThisRequestStepID} is not a "
        "member of this chainlet: " +
        ignoreThisRequestStepID);
  TDynamicStringArray members;
  getRequestIDs(members);  // a copy: a receiver may change the chainlet
  for (const std::string& requestID : members) {
    if (!ignoreThisRequestStepID.empty() && AnsiSameText(requestID, ignoreThisRequestStepID))
      continue;
    IPtr<IRequestStep> step;
    table->find(requestID, step);
    // A member that the table no longer knows is passed over.
    if (step) step->sendResult(result);
  }
}
