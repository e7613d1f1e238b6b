#pragma once
// IPv4 socket helpers of the layer: resolving a host and port text, descriptor set-up, and the
// end points of a descriptor. Internal to plat; any thread; name resolution may block briefly.
#include <netinet/in.h>

#include <string>

#include "plat/detail/socket_flight.h"

namespace plat::detail {

// Resolves host (dotted or a name; "" gives `emptyAs`) and a decimal port text into addr.
// Returns 0 or the Winsock error (11001 unknown host, 10022 bad port).
int resolveIPv4(const std::string& host, const std::string& port, sockaddr_in* addr,
                const char* emptyAs = "127.0.0.1");
// A new non-blocking, close-on-exec TCP socket, or -1 with errno.
int newTcpSocket();
// The local and remote end points of fd (zero when unknown).
Endpoint localEndpoint(int fd);
Endpoint peerEndpoint(int fd);
std::string dottedIPv4(uint32_t hostOrderAddr);
// Bytes waiting to be read on fd.
int pendingInput(int fd);
// The pending error of fd as a Winsock number (0 none).
int pendingSocketError(int fd);

}  // namespace plat::detail
