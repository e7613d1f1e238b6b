#pragma once
// TSocketCollection: a locked list of sockets, owning them or not (given at creation). Every
// operation holds the lock, so threads may share the list; the sockets themselves stay on the
// thread that made them, and closing or freeing one is for that thread.
#include <string>
#include <vector>

#include "plat/critical_section.h"
#include "transport/socket_component.h"

class TSocketCollection {
 public:
  explicit TSocketCollection(bool ownsSockets);
  // Closes and removes every entry (freeing it when owning).
  ~TSocketCollection();
  TSocketCollection(const TSocketCollection&) = delete;
  TSocketCollection& operator=(const TSocketCollection&) = delete;

  // None or one already present raises.
  void add(TWSocketComponent* socket);
  bool contains(TWSocketComponent* socket);
  // Every socket whose unique ID equals id exactly, in list order.
  void findByID(const std::string& id, std::vector<TWSocketComponent*>& sockets);
  // Closes at once, removes, frees when owning; a bad index raises.
  void closeAndFreeSocketByNdx(int index);
  // The same for the first entry that is the socket; false when absent.
  bool remove(TWSocketComponent* socket);
  int count();
  bool ownsSockets() const { return ownsSockets_; }

 private:
  void closeAndFreeLocked(size_t index);

  bool ownsSockets_;
  TCriticalSection lock_;
  std::vector<TWSocketComponent*> sockets_;
};
