#pragma once
// The stand-in's command line: the program's job-server port, the pipe key, the control port,
// the log, the Python interpreter, the default job time-out, how it identifies itself, its own
// heartbeats and connect retries. Any thread; no state.
#include <string>
#include <vector>

namespace jsstandin {

enum class Identify { now, late, never, bad };

struct Options {
  int port = 0;         // the program's job-server port on 127.0.0.1
  std::string pipeKey;  // empty: the programs' default key
  int controlPort = 0;  // 0: chosen
  std::string log;      // empty: no log file
  std::string python = "python3";
  int defaultTimeoutSeconds = 60;
  Identify identify = Identify::now;
  int identifyLateMs = 0;
  int heartbeatMs = 0;  // 0: no heartbeats of its own
  int retryMs = 0;      // 0: a failed connect ends the stand-in
  bool help = false;
};

extern const char* const kUsage;

// Reads the arguments after the program name. "pipeLaunchRequestID=<id>" is left to the
// identity (it is read from the command line there). False with `error` for an unknown or bad
// option, or no port without --help.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

}  // namespace jsstandin
