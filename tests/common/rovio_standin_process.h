#pragma once
// The robot stand-in (hub-rovio-standin) as a process of its own, for tests: start it on free
// ports of 127.0.0.1 with options, read its "ready" line, talk to its control channel (faults,
// RELEASE, REPORT, SPEAKER, JOURNAL), read the requests it recorded, kill it and start it again
// on the same ports. Every wait here is real time (the stand-in runs on the real clock), so a
// test on the virtual clock may use it; nothing here pumps the test thread's queue. Starting,
// output, waits and the shared control verbs are StandinProcess's (standin_process.h).
//
// Threads: the test thread. Failures of the control channel raise std::runtime_error. The
// control verbs and faults are listed in standins/rovio/README.md.
//
//   hubtest::RovioStandinProcess rovio({"--guest=guest:pw"});
//   ASSERT_TRUE(rovio.start());
//   int id = rovio.fault("hold match=rev.cgi");
//   ... a command to 127.0.0.1:rovio.httpPort() gets no reply ...
//   rovio.release(id);                          // the held reply goes out
//   auto sent = rovio.requests();               // every request, in arrival order
//   ASSERT_TRUE(rovio.restart());               // killed and started again, same ports
#include <cstdint>
#include <string>
#include <vector>

#include "common/standin_process.h"
#include "plat/types.h"

namespace hubtest {

// The stand-in program: $HUB_TEST_BINARY_DIR/hub-rovio-standin (ctest sets the variable),
// else $HUB_ROVIO_STANDIN.
std::string rovioStandinProgram();
// A value for a control line, percent-encoded (blanks, "=", "%", line ends, bytes < 0x20).
std::string rovioControlValue(const std::string& text);

// One request as the stand-in recorded it (a journal line "in http:<n>" or "in rtsp:<n>").
struct RovioRequest {
  uint64_t seq = 0;
  long long ms = 0;
  std::string where;  // "http:3", "rtsp:4"
  std::string fault;  // the faults applied ("hold#2"), "" for none
  std::string text;   // request line, header lines and blank line with their CR LF, then the
                      // body, as received, but the Authorization line reads
                      // "Authorization: Basic <hidden> ok|bad"
  std::string requestLine;
  std::vector<std::string> headers;  // the header lines as sent
  std::string body;
};

// A journal line split into its fields; text decoded.
struct RovioJournalLine {
  uint64_t seq = 0;
  long long ms = 0;
  std::string direction;  // in, out, note, drop
  std::string where;
  std::string fault;  // "" for "-"
  std::string text;
};
RovioJournalLine parseRovioJournalLine(const std::string& line);

class RovioStandinProcess : public StandinProcess {
 public:
  // options: further arguments ("--guest=guest:pw", "--accept-any-cgi", ...); "--password=" and
  // "--guest=" go to the stand-in by its environment (ROVIO_STANDIN_PASSWORD,
  // ROVIO_STANDIN_GUEST), where it takes them. Ports not given are chosen by the stand-in
  // (--http-port=0, --rtsp-port=0, --control-port=0).
  explicit RovioStandinProcess(std::vector<std::string> options = {});

  // Starts it and waits at most 20 s for its ready line; false when it ended first or did not
  // get ready (its output is in output()).
  bool start();
  // Kills it and starts it again on the ports of the last ready line.
  bool restart();

  WORD httpPort() const { return http_; }
  WORD rtspPort() const { return rtsp_; }
  WORD controlPort() const { return control_; }

  // RELEASE (id 0: every held reply and stalled picture); how many were released.
  int release(int id = 0);
  // "REPORT set <assignments>" (raises on "ERR"); the report as a login of the admin sees it.
  void setReport(const std::string& assignments);
  std::string report();
  // The speaker bytes received so far.
  uint64_t speakerBytes();
  // The requests recorded, in arrival order (from journal line `since` on).
  std::vector<RovioRequest> requests(uint64_t since = 1);

 private:
  std::vector<std::string> options_;
  WORD http_ = 0, rtsp_ = 0, control_ = 0;
  bool startWith(const std::vector<std::string>& ports);
};

}  // namespace hubtest
