// hub-noteservice-standin [--address=127.0.0.1] [--http-port=0] [--control-port=0] [--log=<path>]
// The forum's guest login comes from the environment (NOTESERVICE_STANDIN_GUEST=user:pass),
// never from the command line.
// Stands in for the note service and the support forum on a loopback address: the note-details
// page with the element ids the programs read, the sign-in that ends in the callback redirect,
// the create-note script that journals its thirteen fields, the forum's "/talk/" page behind the
// guest's Basic login; a control channel on 127.0.0.1 for tests (see README.md).
//
// Standard output, one line each, flushed at once:
//   ready http=<port> control=<port>
//   exit <reason>
// Exit codes: 0 asked to end (QUIT); 1 usage; 2 a port unavailable.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../common/journal.h"
#include "standin.h"

namespace nsstandin {

const char* const kUsage =
    "usage: hub-noteservice-standin [--address=127.0.0.1] [--http-port=0] [--control-port=0]\n"
    "                               [--log=<path>] [--help]\n"
    "environment: NOTESERVICE_STANDIN_GUEST=user:pass  the forum's guest login (none: no login)\n";

bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const size_t eq = a.find('=');
    const std::string key = a.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : a.substr(eq + 1);
    auto port = [&](int& out) {
      char* end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end || n < 0 || n > 65535) {
        error = "bad port: " + a;
        return false;
      }
      out = int(n);
      return true;
    };
    if (key == "--help") {
      o.help = true;
    } else if (key == "--address") {
      if (value.rfind("127.", 0) != 0) {
        error = "--address takes a 127.x address only";
        return false;
      }
      o.address = value;
    } else if (key == "--http-port") {
      if (!port(o.httpPort)) return false;
    } else if (key == "--control-port") {
      if (!port(o.controlPort)) return false;
    } else if (key == "--log") {
      o.log = value;
    } else {
      error = "unknown option: " + a;
      return false;
    }
  }
  if (const char* guest = std::getenv("NOTESERVICE_STANDIN_GUEST")) o.guest = guest;
  if (!o.guest.empty() && o.guest.find(':') == std::string::npos) {
    error = "NOTESERVICE_STANDIN_GUEST takes user:pass";
    return false;
  }
  return true;
}

}  // namespace nsstandin

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  nsstandin::Options options;
  std::string error;
  if (!nsstandin::parseOptions(args, options, error)) {
    std::fprintf(stderr, "hub-noteservice-standin: %s\n%s", error.c_str(), nsstandin::kUsage);
    std::puts("exit usage");
    return 1;
  }
  if (options.help) {
    std::fputs(nsstandin::kUsage, stdout);
    return 0;
  }
  standin::Journal journal(options.log);
  nsstandin::StandIn standIn(options, journal);
  return standIn.run();
}
