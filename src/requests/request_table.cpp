/*
 * Keeps steps and chainlets in two sorted string lists whose objects are holders of counted
 * interface references. Looking something up means finding the holder, taking its interface and
 * asking that for the wanted type; a failed conversion raises. A step is entered in its chainlet
 * and in the table together, or in neither. Callers receive counted references, so what they were
 * given stays valid after the entry is deleted.
 */
#include "requests/request_table.h"

#include <mutex>

#include "rtl/exception.h"

namespace {

// Both lists get the same rules: "ab1" and "AB1" are one key, and adding a key twice raises
// instead of being ignored. addChainlet relies on this, as it makes no lookup of its own.
void prepareList(TStringList& list) {
  list.SetSorted(true);
  list.SetCaseSensitive(false);
  list.SetDuplicates(dupError);
}

// A null holder, or an object of another class, gives a nil interface instead of a bad cast.
IPtr<IInterface> heldInterface(TObject* holder) {
  auto* interfaceHolder = dynamic_cast<TInterfaceHolder*>(holder);
  return interfaceHolder ? interfaceHolder->getInterface() : IPtr<IInterface>();
}

}  // namespace

class TRequestTable::TLock : public TCriticalSectionGuard {
 public:
  using TCriticalSectionGuard::TCriticalSectionGuard;
};

// The token's value is never read; only its lifetime matters, through the weak pointers handed out
// by lifeToken.
TRequestTable::TRequestTable() : lifeToken_(std::make_shared<int>(0)) {
  prepareList(steps_);
  prepareList(chainlets_);
}

TRequestTable::~TRequestTable() {
  // Must come before the lists are cleared, because clearing can drop the last reference to a
  // chainlet while the table is already going.
  lifeToken_.reset();  // chainlets that outlive the table see it gone from here on
  TLock lock(lock_);
  steps_.Clear();
  chainlets_.Clear();
}

// requestID is emptied first and set only as the last step, so after an exception the caller holds
// an empty ID and not a stale one.
void TRequestTable::add(const IPtr<IRequestStep>& step, std::string& requestID) {
  TLock lock(lock_);
  requestID.clear();
  if (!step) throw Exception("(TRequestTable.add) The request step is unassigned.");
  if (step->getIsDeleted())
    throw Exception("(TRequestTable.add) Adding a deleted request step is not allowed.");
  const std::string id = step->getRequestID();
  int index = 0;
  // Tested before the chainlet is touched, so a duplicate ID needs no undoing.
  if (steps_.Find(id, index))
    throw Exception("(TRequestTable.add) A request step with this request ID is already listed: " +
                    id);
  IPtr<IRequestChainlet> chainlet = step->getChainlet();
  if (!chainlet) throw Exception("(TRequestTable.add) The request step has no chainlet.");
  TExtendedResourceID resourceID;
  step->getExtendedResourceID(resourceID);
  // The chainlet goes first: if it refuses the step, the table has not changed. If the table's own
  // insertion then fails, the handler below takes the step out of the chainlet again before
  // passing the exception on.
  chainlet->add(id, resourceID.resourceID);
  try {
    steps_.AddObject(id, new TInterfaceHolder(IPtr<IInterface>(step), IRequestStep::IID));
  } catch (...) {
    chainlet->delete_(id, resourceID.resourceID);
    throw;
  }
  requestID = id;
}

bool TRequestTable::delete_(const std::string& requestID) {
  TLock lock(lock_);
  int index = 0;
  if (!steps_.Find(requestID, index)) return false;
  IPtr<IRequestStep> step;
  if (!Supports<IRequestStep>(heldInterface(steps_.Objects(index)).get(), step))
    throw Exception("(TRequestTable.delete) Interface object does not support IRequestStep.");
  // The local reference keeps the step alive through both lines. Marking comes before removal, and
  // the lock covers both, so no other thread can find a listed step that is already marked by this
  // call.
  step->setIsDeleted(true);
  steps_.Delete(index);  // frees the holder
  return true;
}

void TRequestTable::find(const std::string& requestID, IPtr<IRequestStep>& step) {
  TLock lock(lock_);
  // Reset before the lookup, so an unknown ID gives nil and not whatever the caller's variable
  // held before.
  step.reset();
  int index = 0;
  if (!steps_.Find(requestID, index)) return;
  if (!Supports<IRequestStep>(heldInterface(steps_.Objects(index)).get(), step))
    throw Exception("(TRequestTable.find) Interface object does not support IRequestStep.");
}

void TRequestTable::getChainletsByApplicationID(const std::string& resourceID,
                                                TDynamicChainletsIntfArray& chainlets) {
  collectChainlets(&resourceID, chainlets);
}

void TRequestTable::getAllChainlets(TDynamicChainletsIntfArray& chainlets) {
  collectChainlets(nullptr, chainlets);
}

// A null resourceID means no filter, which is how getAllChainlets asks for everything. An empty
// string is still a filter and is put to each chainlet. If a holder turns out to be bad, the
// exception leaves the array with the chainlets gathered up to that point.
void TRequestTable::collectChainlets(const std::string* resourceID,
                                     TDynamicChainletsIntfArray& chainlets) {
  TLock lock(lock_);
  chainlets.clear();
  for (int i = 0; i < chainlets_.Count(); ++i) {
    TObject* holder = chainlets_.Objects(i);
    if (!holder)
      throw Exception(
          "(TRequestTable.getChainletsByApplicationID) Unassigned interface holder object found "
          "for chainlet ID: " +
          chainlets_[i] + ".");
    IPtr<IRequestChainlet> chainlet;
    if (!Supports<IRequestChainlet>(heldInterface(holder).get(), chainlet))
      throw Exception(
          "(TRequestTable.getChainletsByApplicationID) The interface holder object found did not "
          "support the request chainlet interface, for chainlet ID: " +
          chainlets_[i] + ".");
    // The null test must stay on the left, since the right side dereferences the pointer.
    if (!resourceID || chainlet->hasResourceID(*resourceID)) chainlets.push_back(chainlet);
  }
}

void TRequestTable::getRequestStepsByExtendedResourceID(const TExtendedResourceID& resourceID,
                                                        TDynamicRequestStepsIntfArray& steps) {
  TLock lock(lock_);
  steps.clear();
  if (resourceID.resourceID.empty())
    throw Exception(
        "(TRequestTable.getRequestStepsByExtendedResourceID) The resource ID provided was empty.");
  // The list is keyed by request ID, so finding steps by resource takes a full scan. Only the
  // resourceID text is compared, and exactly: a step of "R1" is not found under "r1", although
  // request IDs ignore case.
  for (int i = 0; i < steps_.Count(); ++i) {
    IPtr<IRequestStep> step;
    if (!Supports<IRequestStep>(heldInterface(steps_.Objects(i)).get(), step))
      throw Exception(
          "(TRequestTable.getRequestStepsByExtendedResourceID) Interface object does not support "
          "IRequestStep.");
    TExtendedResourceID stepResourceID;
    step->getExtendedResourceID(stepResourceID);
    if (stepResourceID.resourceID == resourceID.resourceID) steps.push_back(step);
  }
}

void TRequestTable::addChainlet(const IPtr<IRequestChainlet>& chainlet) {
  TLock lock(lock_);
  if (!chainlet) throw Exception("(TRequestTable.addChainlet) The chainlet is unassigned.");
  chainlets_.AddObject(chainlet->getChainletID(),
                       new TInterfaceHolder(IPtr<IInterface>(chainlet), IRequestChainlet::IID));
}

void TRequestTable::deleteChainlet(const IPtr<IRequestChainlet>& chainlet) {
  TLock lock(lock_);
  if (!chainlet) throw Exception("(TRequestTable.deleteChainlet) The chainlet is unassigned.");
  const std::string id = chainlet->getChainletID();
  int index = 0;
  // An unlisted chainlet raises here, whereas delete_ answers an unlisted step with false.
  if (!chainlets_.Find(id, index))
    throw Exception(
        "(TRequestTable.deleteChainlet) There is no chainlet in the chainlet list with the ID: " +
        id);
  if (!chainlets_.Objects(index))
    throw Exception(
        "(TRequestTable.deleteChainlet) The inteface holder object for the chainlet was unassigned "
        "for chainlet ID: " +
        id);
  chainlets_.Delete(index);  // frees the holder
}

IPtr<IRequestTable> getGlobalRequestTable() {
  // Declared before the table so that it is destroyed after it, as local statics go in reverse
  // order.
  static std::mutex made;
  static IPtr<IRequestTable> table;
  std::lock_guard lock(made);
  if (!table) table = IPtr<IRequestTable>(new TRequestTable());
  return table;
}
