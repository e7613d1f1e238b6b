#pragma once
// The machine's own IPv4 addresses, read from its network interfaces (not from what a name
// resolves to). Any thread; never blocks on the network.
#include <string>
#include <vector>

namespace plat {

// Dotted addresses of the interfaces that are up: the others first, loopback last.
std::vector<std::string> hostIpAddresses();

}  // namespace plat
