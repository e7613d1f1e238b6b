/*
 * Keeps one list of owner objects and calls them in turn when a synchronizer asks for it. A
 * constructor adds its owner, the destructor takes one entry out, and sync walks a copy while
 * checking the live list, since a notification may change it.
 */
#include "foundation/messaging/object_synchronizer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "plat/debug_output.h"
#include "rtl/exception.h"

namespace {

// Made at the first registration, freed when the last member leaves.
std::unique_ptr<std::vector<TObject*>>& registry() {
  static std::unique_ptr<std::vector<TObject*>> list;
  return list;
}

bool syncInterfaceOf(TObject* object, IPtr<INeedSyncNotifications>& out) {
  return Supports<INeedSyncNotifications>(dynamic_cast<IInterface*>(object), out);
}

}  // namespace

TObjectSynchronizer::TObjectSynchronizer(TObject* owner) : owner_(owner) {
  // Both checks come before the list is touched, because the destructor doesn't run after a
  // raising constructor and couldn't take the entry out.
  if (!owner) throw Exception("(TObjectSynchronizer.Create) The owner object is unassigned.");
  IPtr<INeedSyncNotifications> intf;
  if (!syncInterfaceOf(owner, intf))
    throw Exception(
        "(TObjectSynchronizer.Create) The owner object does not support the INeedSyncNotifications "
        "interface.");
  auto& list = registry();
  if (!list) list = std::make_unique<std::vector<TObject*>>();
  list->push_back(owner);
}

TObjectSynchronizer::~TObjectSynchronizer() {
  auto& list = registry();
  auto it =
      list ? std::find(list->begin(), list->end(), owner_) : std::vector<TObject*>::iterator();
  if (!list || it == list->end()) {
    // A destructor must not raise: the error goes to the debug output.
    OutputDebugString(
        "(TObjectSynchronizer.Destroy) Could not find ourselves in the global registry.");
    return;
  }
  // Only one entry goes: two synchronizers with the same owner have two entries, and each removes
  // one.
  list->erase(it);
  if (list->empty()) list.reset();
}

void TObjectSynchronizer::sync() {
  if (!registry()) return;
  // A notification may add or remove members: walk a copy, skipping those that left.
  const std::vector<TObject*> members = *registry();
  for (TObject* member : members) {
    // Looked at again for each member, as a notification may have freed the list by destroying the
    // last synchronizer. Members added meanwhile are not in the copy and wait for the next sync.
    auto& list = registry();
    if (!list || std::find(list->begin(), list->end(), member) == list->end()) continue;
    IPtr<INeedSyncNotifications> intf;
    if (!syncInterfaceOf(member, intf))
      throw Exception(
          "(TObjectSynchronizer.sync) The member object does not support the "
          "INeedSyncNotifications "
          "interface.");
    intf->syncNotification(this);
  }
}

namespace foundation_detail {
int objectSynchronizerMemberCount() {
  auto& list = registry();
  return list ? int(list->size()) : 0;
}
}  // namespace foundation_detail
