#include "common/rovio_standin_process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "standins/common/control_line.h"

namespace hubtest {

std::string rovioStandinProgram() {
  return standinProgram("hub-rovio-standin", "HUB_ROVIO_STANDIN");
}

std::string rovioControlValue(const std::string& text) { return controlValue(text); }

// A line is five fields parted by single blanks, then percent-encoded text: "7 120 in http:1 -
// GET%20/" gives seq 7, ms 120, direction "in", where "http:1", no fault and the text "GET /".
RovioJournalLine parseRovioJournalLine(const std::string& line) {
  RovioJournalLine j;
  std::string fields[5];
  size_t at = 0;
  for (std::string& f : fields) {
    const size_t blank = line.find(' ', at);
    f = line.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
    // On a line that ends early, `at` stays at its end, so the remaining fields and the text come
    // out empty.
    at = blank == std::string::npos ? line.size() : blank + 1;
  }
  j.seq = std::strtoull(fields[0].c_str(), nullptr, 10);
  j.ms = std::strtoll(fields[1].c_str(), nullptr, 10);
  j.direction = fields[2];
  j.where = fields[3];
  j.fault = fields[4] == "-" ? "" : fields[4];
  if (!standin::percentDecode(line.substr(std::min(at, line.size())), j.text))
    throw std::runtime_error("a journal line that does not decode: " + line);
  return j;
}

RovioStandinProcess::RovioStandinProcess(std::vector<std::string> options)
    : options_(std::move(options)) {}

bool RovioStandinProcess::start() { return startWith({}); }

bool RovioStandinProcess::restart() {
  // The ports are copied into options before startWith, which sets the members to 0 first; this
  // way the new process is asked for the same ports.
  const std::vector<std::string> ports{"--http-port=" + std::to_string(http_),
                                       "--rtsp-port=" + std::to_string(rtsp_),
                                       "--control-port=" + std::to_string(control_)};
  kill();
  return startWith(ports);
}

bool RovioStandinProcess::startWith(const std::vector<std::string>& ports) {
  http_ = rtsp_ = control_ = 0;
  std::vector<std::string> args{"hub-rovio-standin"};
  std::vector<std::string> environment;
  // The logins go to the stand-in through its environment, as it takes them (a secret on a
  // command line is anyone's to read).
  for (const std::string& o : options_) {
    if (o.rfind("--password=", 0) == 0)
      environment.push_back("ROVIO_STANDIN_PASSWORD=" + o.substr(11));
    else if (o.rfind("--guest=", 0) == 0)
      environment.push_back("ROVIO_STANDIN_GUEST=" + o.substr(8));
    else
      args.push_back(o);
  }
  args.insert(args.end(), ports.begin(), ports.end());  // the last of an option counts
  if (!spawn(rovioStandinProgram(), args, environment) || !waitForOutput("ready ", 20000))
    return false;
  // sscanf's %u needs unsigned targets, so the ports are read into these and narrowed afterwards.
  // A line without all three numbers fails the start and leaves the port members at 0.
  unsigned h = 0, r = 0, k = 0;
  if (std::sscanf(lastOutput("ready ").c_str(), "ready http=%u rtsp=%u control=%u", &h, &r, &k) !=
      3)
    return false;
  http_ = WORD(h);
  rtsp_ = WORD(r);
  control_ = WORD(k);
  if (!connectControl(control_))
    throw std::runtime_error("the stand-in's control channel cannot be reached");
  return true;
}

int RovioStandinProcess::release(int id) {
  // Id 0 sends a bare RELEASE without a number. The reply "OK released=3" returns 3, read after
  // the 12 characters of the prefix.
  const std::string head = command(id ? "RELEASE " + std::to_string(id) : "RELEASE");
  if (head.rfind("OK released=", 0) != 0) throw std::runtime_error("RELEASE: " + head);
  return std::stoi(head.substr(12));
}

void RovioStandinProcess::setReport(const std::string& assignments) {
  const std::string head = command("REPORT set " + assignments);
  if (head != "OK") throw std::runtime_error("REPORT set " + assignments + ": " + head);
}

std::string RovioStandinProcess::report() {
  std::string text;
  for (const std::string& l : lines("REPORT show")) text += (text.empty() ? "" : "\n") + l;
  return text;
}

uint64_t RovioStandinProcess::speakerBytes() {
  const std::string head = command("SPEAKER");
  if (head.rfind("OK bytes=", 0) != 0) throw std::runtime_error("SPEAKER: " + head);
  return std::stoull(head.substr(9));
}

std::vector<RovioRequest> RovioStandinProcess::requests(uint64_t since) {
  std::vector<RovioRequest> out;
  for (const std::string& l : journal(since)) {
    const RovioJournalLine j = parseRovioJournalLine(l);
    if (j.direction != "in" || (j.where.rfind("http:", 0) != 0 && j.where.rfind("rtsp:", 0) != 0))
      continue;
    // The first blank line parts the head from the body, which begins four characters further on.
    const size_t end = j.text.find("\r\n\r\n");
    if (end == std::string::npos) continue;  // not a request (speaker bytes, unreadable input)
    RovioRequest r;
    r.seq = j.seq;
    r.ms = j.ms;
    r.where = j.where;
    r.fault = j.fault;
    r.text = j.text;
    r.body = j.text.substr(end + 4);
    size_t start = 0;
    // `nl <= end` lets in the last header, whose line break is the start of the blank line. With a
    // 15-character request line and "Host: x", `end` is 24: breaks at 15 and 24 are taken, the one
    // at 26 stops the loop.
    for (size_t nl; (nl = j.text.find("\r\n", start)) != std::string::npos && nl <= end;
         start = nl + 2) {
      const std::string item = j.text.substr(start, nl - start);
      if (r.requestLine.empty() && start == 0)
        r.requestLine = item;
      else
        r.headers.push_back(item);
    }
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace hubtest
