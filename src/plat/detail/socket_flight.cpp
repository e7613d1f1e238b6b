#include "plat/detail/socket_flight.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "plat/detail/activity.h"

namespace plat::detail {

namespace {

// One direction of a connection, from -> to.
struct Channel {
  uint64_t sent = 0;
  uint64_t acked = 0;
  bool fin = false;  // a close not yet seen at the other end
  bool busy() const { return sent > acked || fin; }
};

using Key = std::pair<Endpoint, Endpoint>;  // (from, to)

struct Flight {
  std::mutex mutex;
  std::set<Key> sockets;  // (local, peer) of the watched connections
  std::map<Key, Channel> channels;
};

Flight& flight() {
  static Flight* f = new Flight;
  return *f;
}

// Changes a channel whose receiver is here and keeps the in-flight count.
template <class Fn>
void change(Flight& f, const Key& key, Fn fn) {
  if (!f.sockets.count({key.second, key.first})) return;  // the other end is not ours
  Channel& c = f.channels[key];
  const bool was = c.busy();
  fn(c);
  const bool now = c.busy();
  if (was != now) addLocalInFlight(now ? 1 : -1);
}

void drop(Flight& f, const Key& key) {
  auto it = f.channels.find(key);
  if (it == f.channels.end()) return;
  if (it->second.busy()) addLocalInFlight(-1);
  f.channels.erase(it);
}

}  // namespace

void flightAttach(Endpoint local, Endpoint peer) {
  Flight& f = flight();
  std::lock_guard lk(f.mutex);
  f.sockets.insert({local, peer});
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
}

}  // namespace plat::detail
