// hub-rovio-standin [--address=127.0.0.1] [--http-port=0] [--rtsp-port=0] [--user=admin]
//     [--control-port=0] [--log=<path>]
//     [--speaker-file=<path>] [--mic-wav=<path>] [--jpeg-dir=<folder>] [--accept-any-cgi]
// The administrator's password and a guest login come from the environment
// (ROVIO_STANDIN_PASSWORD, ROVIO_STANDIN_GUEST), never from the command line.
// Stands in for the robot on a loopback address: an HTTP server with Basic authentication that
// answers the CGI commands and the status report, streams the MJPEG camera (GetData.cgi) and
// takes the speaker's sound (GetAudio.cgi); an RTSP server for the microphone; a control
// channel on 127.0.0.1 for tests (see README.md). Every request is journalled in order.
//
// Standard output, one line each, flushed at once:
//   ready http=<port> rtsp=<port> control=<port>
//   exit <reason>
// Exit codes: 0 asked to end (QUIT); 1 usage; 2 a port unavailable.
#include <cstdio>
#include <string>
#include <vector>

#include "../common/journal.h"
#include "options.h"
#include "standin.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  rvstandin::Options options;
  std::string error;
  if (!rvstandin::parseOptions(args, options, error)) {
    std::fprintf(stderr, "hub-rovio-standin: %s\n%s", error.c_str(), rvstandin::kUsage);
    std::puts("exit usage");
    return 1;
  }
  if (options.help) {
    std::fputs(rvstandin::kUsage, stdout);
    return 0;
  }
  standin::Journal journal(options.log);
  rvstandin::StandIn standIn(options, journal);
  return standIn.run();
}
