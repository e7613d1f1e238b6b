/*
 * Turns the command-line words into Options and holds the usage text. parseOptions walks the
 * arguments once, matching option names through valueOf and checking numbers with number, and
 * stops at the first unknown or bad one with a message in error. Fields set before that stop keep
 * their values, so a caller has to drop the options on false.
 */
#include "options.h"

#include <cstdlib>

namespace jsstandin {

const char* const kUsage =
    "usage: hub-jobserver-standin --port=<p> [--pipe-key=<key>] [pipeLaunchRequestID=<id>]\n"
    "         [--control-port=0] [--log=<path>] [--python=python3] [--default-timeout=60]\n"
    "         [--identify=now|late:<ms>|never|bad] [--heartbeat-ms=N] [--retry-ms=N] [--help]\n"
    "  --port             the program's job-server port on 127.0.0.1\n"
    "  --pipe-key         the pipe key (default: the programs' default); never logged\n"
    "  pipeLaunchRequestID  the launch request ID of the identity\n"
    "  --control-port     the control channel's port on 127.0.0.1 (0: chosen, shown in ready)\n"
    "  --log              also write the journal to this file\n"
    "  --python           the interpreter of Python script jobs\n"
    "  --default-timeout  seconds a job may run when it names no time-out\n"
    "  --identify         answer the identity request at once, late, never, or without a\n"
    "                     temporary ID\n"
    "  --heartbeat-ms     send a heartbeat check every N ms\n"
    "  --retry-ms         try the connect again every N ms until it is made\n";

namespace {

// Takes digits alone, so signs and spaces fail. The limit of nine digits keeps atoi within int:
// 999999999 passes, 1000000000 does not. On false, out is untouched.
bool number(const std::string& text, int& out) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  out = std::atoi(text.c_str());
  return true;
}

// Needs the "=": for the name "--port", "--port=80" gives "80" and "--port=" gives an empty value,
// while a bare "--port" does not match and ends up as an unknown option.
bool valueOf(const std::string& arg, const char* name, std::string& value) {
  const std::string prefix = std::string(name) + "=";
  if (arg.compare(0, prefix.size(), prefix) != 0) return false;
  value = arg.substr(prefix.size());
  return true;
}

}  // namespace

bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  bool havePort = false;
  for (const std::string& arg : args) {
    std::string v;
    bool ok = true;
    if (arg == "--help" || arg == "-h") {
      // The loop goes on after --help, so a bad option later in the line still fails.
      o.help = true;
    } else if (valueOf(arg, "--port", v)) {
      ok = number(v, o.port) && o.port > 0 && o.port < 65536;
      havePort = ok;
    } else if (valueOf(arg, "--pipe-key", v)) {
      o.pipeKey = v;
    } else if (valueOf(arg, "pipeLaunchRequestID", v)) {
      // read by the identity from the command line
    } else if (valueOf(arg, "--control-port", v)) {
      // Unlike --port, 0 passes here.
      ok = number(v, o.controlPort) && o.controlPort < 65536;
    } else if (valueOf(arg, "--log", v)) {
      o.log = v;
    } else if (valueOf(arg, "--python", v)) {
      o.python = v;
      ok = !v.empty();
    } else if (valueOf(arg, "--default-timeout", v)) {
      ok = number(v, o.defaultTimeoutSeconds) && o.defaultTimeoutSeconds > 0;
    } else if (valueOf(arg, "--identify", v)) {
      if (v == "now") {
        o.identify = Identify::now;
      } else if (v == "never") {
        o.identify = Identify::never;
      } else if (v == "bad") {
        o.identify = Identify::bad;
      } else if (v.rfind("late:", 0) == 0) {
        o.identify = Identify::late;
        // Skips the five characters of "late:", so "late:250" gives 250; "late:" alone leaves an
        // empty text, which number refuses.
        ok = number(v.substr(5), o.identifyLateMs);
      } else {
        ok = false;
      }
    } else if (valueOf(arg, "--heartbeat-ms", v)) {
      ok = number(v, o.heartbeatMs);
    } else if (valueOf(arg, "--retry-ms", v)) {
      ok = number(v, o.retryMs);
    } else {
      // A --pipe-key without its "=" comes here; the message shows the option's name alone, so a
      // key typed right behind it is not repeated.
      error = "unknown option " + (arg.rfind("--pipe-key", 0) == 0 ? "--pipe-key" : arg);
      return false;
    }
    if (!ok) {
      // The key itself is never repeated.
      error = "bad option " + (arg.rfind("--pipe-key", 0) == 0 ? std::string("--pipe-key") : arg);
      return false;
    }
  }
  if (!havePort && !o.help) {
    error = "--port=<p> is needed";
    return false;
  }
  return true;
}

}  // namespace jsstandin
