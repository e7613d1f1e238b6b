// hub-jobserver-standin --port=<p> [--pipe-key=<key>] [pipeLaunchRequestID=<id>]
//     [--control-port=0] [--log=<path>] [--python=python3] [--default-timeout=60]
//     [--identify=now|late:<ms>|never|bad] [--heartbeat-ms=N] [--retry-ms=N] [--help]
// Stands in for the job server program: connects to a program's job-server port on 127.0.0.1,
// identifies itself when asked (at once, late, never, or without a temporary ID), answers and
// sends heartbeats, runs program and Python script jobs one at a time with a time-out and
// answers each with its job on the requester's header and request ID. A control channel on
// 127.0.0.1 serves tests (see README.md). The pipe key is never logged.
//
// Standard output, one line each, flushed at once:
//   listening control-port=<port>
//   ready peer=<exe> pid=<pid> control-port=<port>    (the program said it is ready)
//   denied                                            (the program refused the connection)
//   exit <quit|closed|disconnected|denied|unreachable|control-port>
// Exit codes: 0 asked to end or closed by the program; 1 usage; 2 the port or the control port
// unreachable; 3 refused by the program.
#include <cstdio>
#include <string>
#include <vector>

#include "../common/journal.h"
#include "options.h"
#include "robot/custom_command_job_kinds.h"
#include "standin.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  jsstandin::Options options;
  std::string error;
  if (!jsstandin::parseOptions(args, options, error)) {
    std::fprintf(stderr, "hub-jobserver-standin: %s\n%s", error.c_str(), jsstandin::kUsage);
    return 1;
  }
  if (options.help) {
    std::fputs(jsstandin::kUsage, stdout);
    return 0;
  }
  // The job texts this program reads are the robot's four kinds.
  registerCustomCommandJobKinds(customCommandJobKinds());
  standin::Journal journal(options.log);
  jsstandin::StandIn standIn(options, journal);
  return standIn.run();
}
