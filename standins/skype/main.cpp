// hub-skype-standin /username:<handle> | --account=<handle> [--control-port=N] [--log=<path>]
//     [--auth=auto|pending|refuse|unavailable] [--pending-ms=N] [--contacts=<file>]
//     [--directory=<h,...>] [--version=<v>] [--first-id=N]
//     [--contact-policy=auto|program|never] [--answer=program|auto|refuse|busy]
// Stands in for the desktop client of one account on the desktop: a main window titled
// "Skype - <handle>", a hidden API window that answers Discover by the authorization policy and
// carries the texts both ways as WM_COPYDATA, the account's calls, application streams, chats,
// contacts and devices, relays to the other accounts running on the desktop, and a control
// channel on 127.0.0.1 for tests (see README.md). SKYPE_STANDIN_OPTIONS (environment) holds
// options read before the command line. The account may come as argv[0] ("/username:<h>" as a
// whole command line).
//
// Standard output, one line each, flushed at once:
//   ready control-port=<port> main=<hex window> api=<hex window>
//   restarted main=<hex window> api=<hex window>
//   exit <reason>
// Exit codes: 0 asked to end (QUIT, or WM_CLOSE to the main window); 1 usage; 2 the desktop or
// the control port unreachable.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/journal.h"
#include "options.h"
#include "plat/desktop.h"
#include "standin.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  skstandin::Options options;
  std::string error;
  if (!skstandin::parseOptions(args, std::getenv("SKYPE_STANDIN_OPTIONS"), options, error)) {
    std::fprintf(stderr, "hub-skype-standin: %s\n%s", error.c_str(), skstandin::kUsage);
    return 1;
  }
  if (options.log.empty())
    options.log = plat::DesktopFolder() + "/skype-standin-" + options.account + ".log";
  // The log file is for people: a busy call writes it out at most every 100 ms.
  standin::Journal journal(options.log, 0, 0, 100);  // written out at most every 100 ms
  skstandin::StandIn standIn(options, journal);
  if (!options.contacts.empty()) {
    std::ifstream in(options.contacts, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
      std::fprintf(stderr, "hub-skype-standin: cannot read %s\n%s", options.contacts.c_str(),
                   skstandin::kUsage);
      return 1;
    }
    if (!standIn.loadContacts(text.str(), error)) {
      std::fprintf(stderr, "hub-skype-standin: %s\n%s", error.c_str(), skstandin::kUsage);
      return 1;
    }
  }
  return standIn.run();
}
