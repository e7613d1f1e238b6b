/*
 * Keeps a list of socket pointers under one lock, with no null and no duplicate entries. Removal
 * by index, by pointer and by destruction all go through closeAndFreeLocked, which expects the
 * lock to be held already. Whether a removed socket is also deleted depends on the flag given at
 * creation.
 */
#include "transport/socket_collection.h"

#include <algorithm>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

TSocketCollection::TSocketCollection(bool ownsSockets) : ownsSockets_(ownsSockets) {}

TSocketCollection::~TSocketCollection() {
  TCriticalSectionGuard guard(lock_);
  while (!sockets_.empty()) closeAndFreeLocked(sockets_.size() - 1);
}

void TSocketCollection::add(TWSocketComponent* socket) {
  if (!socket) throw Exception("(TSocketCollection.add) The socket is unassigned.");
  TCriticalSectionGuard guard(lock_);
  if (std::find(sockets_.begin(), sockets_.end(), socket) != sockets_.end())
    throw Exception(
        "(TSocketCollection.add) Duplicate sockets are not allowed.  Attempt to re-add the socket "
        "named: " +
        socket->Name);
  sockets_.push_back(socket);
}

bool TSocketCollection::contains(TWSocketComponent* socket) {
  TCriticalSectionGuard guard(lock_);
  return std::find(sockets_.begin(), sockets_.end(), socket) != sockets_.end();
}

// The result is emptied first, so no match gives an empty list. The pointers stay the
// collection's: when it owns its sockets, they are good only until the entry is removed.
void TSocketCollection::findByID(const std::string& id, std::vector<TWSocketComponent*>& sockets) {
  sockets.clear();
  TCriticalSectionGuard guard(lock_);
  for (TWSocketComponent* socket : sockets_)
    if (socket->uniqueID() == id) sockets.push_back(socket);
}

// The entry leaves the list before Close, so the list never holds a pointer to a closed or deleted
// socket, even if Close raises. An OnChangeState handler set off by Close runs while the lock is
// held.
void TSocketCollection::closeAndFreeLocked(size_t index) {
  TWSocketComponent* socket = sockets_[index];
  sockets_.erase(sockets_.begin() + std::ptrdiff_t(index));
  socket->Close();
  if (ownsSockets_) delete socket;
}

void TSocketCollection::closeAndFreeSocketByNdx(int index) {
  TCriticalSectionGuard guard(lock_);
  if (index < 0 || size_t(index) >= sockets_.size())
    throw Exception("(TSocketCollection.closeAndFreeSocketByNdx) Invalid index: " +
                    IntToStr(index));
  closeAndFreeLocked(size_t(index));
}

bool TSocketCollection::remove(TWSocketComponent* socket) {
  TCriticalSectionGuard guard(lock_);
  auto it = std::find(sockets_.begin(), sockets_.end(), socket);
  if (it == sockets_.end()) return false;
  closeAndFreeLocked(size_t(it - sockets_.begin()));
  return true;
}

int TSocketCollection::count() {
  TCriticalSectionGuard guard(lock_);
  return int(sockets_.size());
}
