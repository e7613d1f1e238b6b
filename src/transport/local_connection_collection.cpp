/*
 * Finds tiny sockets in the inherited keyed list. Both the lookup by resource ID and the existence
 * test end in findConnection.
 */
#include "transport/local_connection_collection.h"

#include <utility>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

void TLocalConnectionCollection::findConnection(const std::string& key,
                                                IPtr<ITinySocketInterface>& connection) {
  // Declared before the guard, so destroyed after it: a last release then runs outside the list's
  // lock. The same holds for entry.
  IPtr<ITinySocketInterface> previous = std::move(connection);  // released after the lock
  connection.reset();
  IPtr<IInterface> entry;
  TLock guard(*this);
  if (!find(key, entry)) return;
  if (!Supports<ITinySocketInterface>(entry.get(), connection))
    throw Exception(
        "(TLocalConnectionCollection.findConnection) The interface object found does not support "
        "ITinySocketInterface.");
}

void TLocalConnectionCollection::findConnectionByResourceID(
    const TExtendedResourceID& resourceID, IPtr<ITinySocketInterface>& connection) {
  IPtr<ITinySocketInterface> previous = std::move(connection);
  connection.reset();
  TLock guard(*this);
  // No entry can have an empty key.
  if (Trim(resourceID.resourceID).empty()) return;
  // Takes the lock again on the same thread, so the lock must be reentrant. The key is passed
  // untrimmed.
  findConnection(resourceID.resourceID, connection);
}

bool TLocalConnectionCollection::hasConnectionForResourceID(const TExtendedResourceID& resourceID) {
  IPtr<ITinySocketInterface> connection;
  findConnectionByResourceID(resourceID, connection);
  return bool(connection);
}
