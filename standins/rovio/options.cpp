/*
 * Fills an Options from two environment variables and the command line, and refuses combinations
 * that cannot work. The environment is read first, then the arguments from left to right, so a
 * repeated option's last value counts. Checks that involve the final values come after the loop.
 * The first problem ends the parse with its text in `error`, and what was already stored in the
 * Options stays there.
 */
#include "options.h"

#include <cstdlib>

namespace rvstandin {

const char* const kUsage =
    "usage: hub-rovio-standin [--address=127.0.0.1] [--http-port=0] [--rtsp-port=0]\n"
    "           [--user=admin] [--control-port=0]\n"
    "           [--log=<path>] [--speaker-file=<path>] [--mic-wav=<8 kHz 16-bit mono WAV>]\n"
    "           [--jpeg-dir=<folder of .jpg files> | --moving-picture] [--accept-any-cgi] "
    "[--help]\n"
    "The administrator's password is $ROVIO_STANDIN_PASSWORD (default admin), a guest login\n"
    "(user:pass) $ROVIO_STANDIN_GUEST: secrets never stand on the command line, where every\n"
    "local user reads them.\n"
    "Stands in for the robot on a loopback address: the CGI commands and the status report\n"
    "with Basic authentication, the MJPEG camera (GetData.cgi), the microphone over RTSP and\n"
    "the speaker (GetAudio.cgi). Port 0 picks a free port; the ports chosen are printed as\n"
    "  ready http=<port> rtsp=<port> control=<port>\n"
    "The control channel takes lines: PING, JOURNAL since=<seq>, FAULT <kind> [match=]\n"
    "[count=N|always] ..., FAULTS, CLEAR-FAULTS, RELEASE [id], REPORT set <name>=<value> ...,\n"
    "REPORT show, SPEAKER, QUIT (see standins/rovio/README.md).\n"
    "Exit codes: 0 asked to end, 1 usage, 2 a port unavailable.\n";

namespace {

// The "=" belongs to the prefix, so "--log" alone does not match and "--log=" gives an empty
// value. `out` is untouched without a match, which lets the caller chain tries with ||.
bool take(const std::string& arg, const char* name, std::string& out) {
  const std::string prefix = std::string(name) + "=";
  if (arg.compare(0, prefix.size(), prefix) != 0) return false;
  out = arg.substr(prefix.size());
  return true;
}

// Five digits at most keep the int from overflowing: 65535 passes, 65536 and 99999 fail at the
// end. `out` may hold a partial number on failure.
bool port(const std::string& text, int& out) {
  if (text.empty() || text.size() > 5) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return out <= 65535;
}

}  // namespace

bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
  if (const char* v = std::getenv("ROVIO_STANDIN_PASSWORD")) o.password = v;
  if (const char* v = std::getenv("ROVIO_STANDIN_GUEST")) o.guest = v;
  // args[0] is skipped as the program's own name.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--moving-picture") {
      o.movingPicture = true;
    } else if (a == "--accept-any-cgi") {
      o.acceptAnyCgi = true;
    } else if (take(a, "--address", o.address) || take(a, "--user", o.user) ||
               take(a, "--log", o.log) || take(a, "--speaker-file", o.speakerFile) ||
               take(a, "--mic-wav", o.micWav) || take(a, "--jpeg-dir", o.jpegDir)) {
    } else if (take(a, "--http-port", v) || take(a, "--rtsp-port", v) ||
               take(a, "--control-port", v)) {
      // The letter after the two dashes tells the three port options apart below: h, r, otherwise
      // control.
      int p = 0;
      if (!port(v, p)) {
        error = "bad port in " + a;
        return false;
      }
      (a[2] == 'h' ? o.httpPort : a[2] == 'r' ? o.rtspPort : o.controlPort) = p;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  // A plain text comparison: "localhost" is refused too.
  if (o.address.compare(0, 4, "127.") != 0) {
    error = "the address must be a 127.x address: " + o.address;
    return false;
  }
  if (o.movingPicture && !o.jpegDir.empty()) {
    error = "--moving-picture and --jpeg-dir exclude each other";
    return false;
  }
  if (!o.guest.empty() && o.guest.find(':') == std::string::npos) {
    error = "ROVIO_STANDIN_GUEST wants user:pass";
    return false;
  }
  // With --log=a.log the sound goes to a.log.speaker.pcm; without either option the name stays
  // empty.
  if (o.speakerFile.empty() && !o.log.empty()) o.speakerFile = o.log + ".speaker.pcm";
  return true;
}

}  // namespace rvstandin
