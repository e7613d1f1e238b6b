#include "plat/detail/socket_flight.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "plat/detail/activity.h"

namespace plat::detail {

namespace {

// One direction of a connection, from -> to.
// Kept from the sender's start; counted in flight only while the receiver is watched here.
struct Channel {
  uint64_t sent = 0;
  uint64_t acked = 0;
  bool fin = false;      // a close not yet seen at the other end
  bool counted = false;  // adds 1 in flight
  bool busy() const { return sent > acked || fin; }
};

// A loopback connect not yet settled: its outcome unseen, or its accept here still to come.
struct Connecting {
  bool outcomeSeen = false;
  bool awaitsAccept = false;
  Endpoint listener;  // whose accept it awaits
  bool busy() const { return !outcomeSeen || awaitsAccept; }
};

using Key = std::pair<Endpoint, Endpoint>;  // (from, to)

struct Flight {
  std::mutex mutex;
  std::set<Key> sockets;  // (local, peer) of the watched connections
  std::map<Key, Channel> channels;
  std::set<Endpoint> listeners;
  std::map<Endpoint, Connecting> connecting;  // by the connector's local end
};

Flight& flight() {
  static Flight* f = new Flight;
  return *f;
}

// Counts the channel in flight while it is busy and its receiver is watched here.
void recount(Flight& f, const Key& key, Channel& c) {
  const bool now = c.busy() && f.sockets.count({key.second, key.first});
  if (now == c.counted) return;
  c.counted = now;
  addLocalInFlight(now ? 1 : -1);
}

template <class Fn>
void change(Flight& f, const Key& key, Fn fn) {
  Channel& c = f.channels[key];
  fn(c);
  recount(f, key, c);
}

void drop(Flight& f, const Key& key) {
  auto it = f.channels.find(key);
  if (it == f.channels.end()) return;
  if (it->second.counted) addLocalInFlight(-1);
  f.channels.erase(it);
}

// Changes a connect's state; it leaves the count (and the table) once settled.
template <class Fn>
void changeConnect(Flight& f, Endpoint local, Fn fn) {
  auto it = f.connecting.find(local);
  if (it == f.connecting.end()) return;
  fn(it->second);
  if (it->second.busy()) return;
  f.connecting.erase(it);
  addLocalInFlight(-1);
}

bool isLoopback(uint32_t addr) { return (addr >> 24) == 127; }

}  // namespace

void flightAttach(Endpoint local, Endpoint peer) {
  Flight& f = flight();
  std::lock_guard lk(f.mutex);
  f.sockets.insert({local, peer});
  // What the other end sent before this one was watched is on its way to it from now.
  auto it = f.channels.find({peer, local});
  if (it != f.channels.end()) recount(f, it->first, it->second);
}

void flightSent(Endpoint local, Endpoint peer, uint64_t n) {
  Flight& f = flight();
  std::lock_guard lk(f.mutex);
  change(f, {local, peer}, [n](Channel& c) { c.sent += n; });
}

void flightDelivered(Endpoint local, Endpoint peer, uint64_t total) {
  Flight& f = flight();
  std::lock_guard lk(f.mutex);
  change(f, {peer, local}, [total](Channel& c) {
    if (total > c.acked) c.acked = total;
  });
}

void flightFinSent(Endpoint local, Endpoint peer) {
  Flight& f = flight();
  std::lock_guard lk(f.mutex);
  change(f, {local, peer}, [](Channel& c) { c.fin = true; });
}

void flightFinSeen(Endpoint local, Endpoint peer) {
  Flight& f = flight();
  std::lock_guard lk(f.mutex);
  change(f, {peer, local}, [](Channel& c) {
    c.acked = c.sent;
    c.fin = false;
  });
}

void flightGone(Endpoint local, Endpoint peer) {
  Flight& f = flight();
  std::lock_guard lk(f.mutex);
  f.sockets.erase({local, peer});
  drop(f, {peer, local});  // nothing here reads it any more
  // What this side sent stays counted until the other side sees it, unless it is gone too.
  if (!f.sockets.count({peer, local})) drop(f, {local, peer});
  changeConnect(f, local, [](Connecting& c) {
    c.outcomeSeen = true;
    c.awaitsAccept = false;
  });
}

void flightListen(Endpoint local) {
  Flight& f = flight();
  std::lock_guard lk(f.mutex);
  f.listeners.insert(local);
}

void flightUnlisten(Endpoint local) {
  Flight& f = flight();
  std::lock_guard lk(f.mutex);
  f.listeners.erase(local);
  std::vector<Endpoint> waiting;
  for (const auto& [from, c] : f.connecting)
    if (c.awaitsAccept && c.listener == local) waiting.push_back(from);
  for (Endpoint from : waiting)
    changeConnect(f, from, [](Connecting& c) { c.awaitsAccept = false; });
}

void flightConnect(Endpoint peer, const std::function<Endpoint()>& connect) {
  Flight& f = flight();
  // Held across the call: the poller cannot report the accept before the connect is known.
  std::lock_guard lk(f.mutex);
  const Endpoint local = connect();
  if (!local.port || !isLoopback(peer.addr)) return;
  Connecting c;
  for (Endpoint at : {peer, Endpoint{0, peer.port}}) {
    if (f.listeners.count(at)) {
      c.awaitsAccept = true;
      c.listener = at;
      break;
    }
  }
  if (f.connecting.emplace(local, c).second) addLocalInFlight(1);
}

void flightConnectSeen(Endpoint local, bool failed) {
  Flight& f = flight();
  std::lock_guard lk(f.mutex);
  changeConnect(f, local, [failed](Connecting& c) {
    c.outcomeSeen = true;
    if (failed) c.awaitsAccept = false;  // nothing comes to the listener
  });
}

void flightAccepted(Endpoint from) {
  Flight& f = flight();
  std::lock_guard lk(f.mutex);
  changeConnect(f, from, [](Connecting& c) { c.awaitsAccept = false; });
}

}  // namespace plat::detail
