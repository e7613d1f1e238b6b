#pragma once
// What is in flight between two sockets of this process: bytes written on a loopback connection
// whose other end is also a watched socket here, and a close or reset, until the poller has seen
// them arrive at that end (and posted or woken its reader); and a connect to a loopback address,
// until the poller has seen its outcome and, when a listener here is its target, has accepted it.
// While anything is in flight the virtual clock stands still (addLocalInFlight). Only the poller
// ends what is in flight, so the count never waits for a thread that may itself wait for time.
// Connections to and from other processes are not counted. Internal to plat; any thread; never
// calls user code.
#include <compare>
#include <cstdint>
#include <functional>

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
// The socket local <-> peer is gone: it reads nothing more (a connect of local ends too).
void flightGone(Endpoint local, Endpoint peer);

// A listening socket at local (addr 0: every address) is watched / stops listening.
void flightListen(Endpoint local);
void flightUnlisten(Endpoint local);
// Starts a connect to peer: `connect` runs the connect call and gives the socket's local end
// (port 0 when the call failed). A loopback connect is counted from before a listener here can
// have accepted it.
void flightConnect(Endpoint peer, const std::function<Endpoint()>& connect);
// The poller saw the outcome of local's connect (failed: an error or hang-up).
void flightConnectSeen(Endpoint local, bool failed);
// The poller accepted a connection whose other end is `from`.
void flightAccepted(Endpoint from);

}  // namespace plat::detail
