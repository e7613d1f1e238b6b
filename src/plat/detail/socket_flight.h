#pragma once
// What is in flight between two sockets of this process: bytes written on a loopback connection
// whose other end is also a watched socket here, and a close or reset, until the poller has seen
// them arrive at that end (and posted or woken its reader). While anything is in flight the
// virtual clock stands still (addLocalInFlight). Only the poller ends what is in flight, so the
// count never waits for a thread that may itself wait for time. Connections to and from other
// processes are not counted. Internal to plat; any thread; never calls user code.
#include <compare>
#include <cstdint>

namespace plat::detail {

struct Endpoint {
  uint32_t addr = 0;  // IPv4, host order
  uint16_t port = 0;  // host order
  auto operator<=>(const Endpoint&) const = default;
};

// The socket local <-> peer is watched by the poller: what is sent to it is counted from now.
void flightAttach(Endpoint local, Endpoint peer);
// n more bytes were written on local -> peer (after the write).
void flightSent(Endpoint local, Endpoint peer, uint64_t n);
// The poller saw input at local: its reader has every byte up to `total` (counted from the
// connection's start: what it read plus what waits for it).
void flightDelivered(Endpoint local, Endpoint peer, uint64_t total);
// local closed or reset its side.
void flightFinSent(Endpoint local, Endpoint peer);
// The poller saw the peer's close or reset at local.
void flightFinSeen(Endpoint local, Endpoint peer);
// The socket local <-> peer is gone: it reads nothing more.
void flightGone(Endpoint local, Endpoint peer);

}  // namespace plat::detail
