#include "common/rovio_standin_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "common/real_time.h"
#include "control_line.h"

extern char** environ;

namespace hubtest {

struct RovioStandinProcess::Child {
  pid_t pid = -1;
  int out = -1;
  std::thread reader;
  std::mutex mutex;
  std::string text;
  bool reaped = false;
  int code = -1;

  ~Child() {
    if (reader.joinable()) reader.join();
    if (out >= 0) ::close(out);
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex);
    std::vector<std::string> l;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      l.push_back(text.substr(start, nl - start));
    return l;
  }
  bool reap(bool wait) {
    if (reaped) return true;
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
    if (r != pid) return false;
    reaped = true;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
};

std::string rovioStandinProgram() {
  if (const char* dir = std::getenv("HUB_TEST_BINARY_DIR"))
    return std::string(dir) + "/hub-rovio-standin";
  if (const char* path = std::getenv("HUB_ROVIO_STANDIN")) return path;
  return "hub-rovio-standin";
}

std::string rovioControlValue(const std::string& text) { return rvstandin::percentEncode(text); }

RovioJournalLine parseRovioJournalLine(const std::string& line) {
  RovioJournalLine j;
  std::string fields[5];
  size_t at = 0;
  for (std::string& f : fields) {
    const size_t blank = line.find(' ', at);
    f = line.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
    at = blank == std::string::npos ? line.size() : blank + 1;
  }
  j.seq = std::strtoull(fields[0].c_str(), nullptr, 10);
  j.ms = std::strtoll(fields[1].c_str(), nullptr, 10);
  j.direction = fields[2];
  j.where = fields[3];
  j.fault = fields[4] == "-" ? "" : fields[4];
  if (!rvstandin::percentDecode(line.substr(std::min(at, line.size())), j.text))
    throw std::runtime_error("a journal line that does not decode: " + line);
  return j;
}

RovioStandinProcess::RovioStandinProcess(std::vector<std::string> options)
    : options_(std::move(options)) {}

RovioStandinProcess::~RovioStandinProcess() { kill(); }

bool RovioStandinProcess::start() { return startWith({}); }

bool RovioStandinProcess::restart() {
  const std::vector<std::string> ports{"--http-port=" + std::to_string(http_),
                                       "--rtsp-port=" + std::to_string(rtsp_),
                                       "--control-port=" + std::to_string(control_)};
  kill();
  return startWith(ports);
}

bool RovioStandinProcess::startWith(const std::vector<std::string>& ports) {
  kill();
  http_ = rtsp_ = control_ = 0;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  auto child = std::make_shared<Child>();
  std::vector<std::string> args{"hub-rovio-standin"};
  args.insert(args.end(), options_.begin(), options_.end());
  args.insert(args.end(), ports.begin(), ports.end());  // the last of an option counts
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  // Nothing else of the test goes with it: a kept copy of a test's socket would outlive what
  // the test closes.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const std::string program = rovioStandinProgram();
  const int rc =
      ::posix_spawn(&child->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    return false;
  }
  child->out = pipeFds[0];
  Child* c = child.get();
  child->reader = std::thread([c] {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(c->out, buffer, sizeof buffer);
      if (n <= 0) return;
      std::lock_guard lock(c->mutex);
      c->text.append(buffer, size_t(n));
    }
  });
  child_ = child;
  std::string ready;
  eventually(
      [&] {
        for (const std::string& l : child_->lines())
          if (l.rfind("ready ", 0) == 0) ready = l;
        return !ready.empty() || !running();
      },
      20000);
  unsigned h = 0, r = 0, k = 0;
  if (std::sscanf(ready.c_str(), "ready http=%u rtsp=%u control=%u", &h, &r, &k) != 3) return false;
  http_ = WORD(h);
  rtsp_ = WORD(r);
  control_ = WORD(k);
  connectControl();
  return true;
}

void RovioStandinProcess::connectControl() {
  socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(control_);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(socket_);
    socket_ = -1;
    throw std::runtime_error("the stand-in's control channel cannot be reached");
  }
}

void RovioStandinProcess::kill() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  if (!child_) return;
  if (!child_->reap(false)) {
    ::kill(child_->pid, SIGKILL);
    child_->reap(true);
  }
  if (child_->reader.joinable()) child_->reader.join();
}

int RovioStandinProcess::quit() {
  command("QUIT");
  return waitExit(10000);
}

bool RovioStandinProcess::running() { return child_ && !child_->reap(false); }

int RovioStandinProcess::waitExit(int ms) {
  if (!child_) return -1;
  if (!eventually([&] { return child_->reap(false); }, ms)) return -1;
  if (child_->reader.joinable()) child_->reader.join();
  return child_->code;
}

std::vector<std::string> RovioStandinProcess::output() const {
  return child_ ? child_->lines() : std::vector<std::string>();
}

std::string RovioStandinProcess::readLine() {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    pollfd p{socket_, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
      throw std::runtime_error("the stand-in did not answer in 30 s");
    char c;
    if (::read(socket_, &c, 1) != 1) throw std::runtime_error("the control channel closed");
    if (c == '\n') return line;
    line += c;
  }
}

std::string RovioStandinProcess::command(const std::string& line) {
  if (socket_ < 0) throw std::runtime_error("the stand-in is not running");
  const std::string text = line + "\n";
  if (::send(socket_, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size()))
    throw std::runtime_error("the control channel closed");
  return readLine();
}

std::vector<std::string> RovioStandinProcess::lines(const std::string& line) {
  const std::string head = command(line);
  if (head.rfind("OK ", 0) != 0) throw std::runtime_error(line + ": " + head);
  const int n = std::stoi(head.substr(3));
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(readLine());
  return out;
}

int RovioStandinProcess::fault(const std::string& kindAndOptions) {
  const std::string head = command("FAULT " + kindAndOptions);
  if (head.rfind("OK ", 0) != 0) throw std::runtime_error("FAULT " + kindAndOptions + ": " + head);
  return std::stoi(head.substr(3));
}

int RovioStandinProcess::release(int id) {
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

std::vector<std::string> RovioStandinProcess::journal(uint64_t since) {
  return lines("JOURNAL since=" + std::to_string(since));
}

std::string RovioStandinProcess::waitForJournal(const std::string& text, int ms) {
  std::string found;
  uint64_t since = 1;
  eventually(
      [&] {
        for (const std::string& l : journal(since)) {
          ++since;
          if (l.find(text) != std::string::npos) {
            found = l;
            return true;
          }
        }
        return false;
      },
      ms);
  return found;
}

std::vector<RovioRequest> RovioStandinProcess::requests(uint64_t since) {
  std::vector<RovioRequest> out;
  for (const std::string& l : journal(since)) {
    const RovioJournalLine j = parseRovioJournalLine(l);
    if (j.direction != "in" || (j.where.rfind("http:", 0) != 0 && j.where.rfind("rtsp:", 0) != 0))
      continue;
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
