#include "common/jobserver_standin_process.h"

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

extern char** environ;

namespace hubtest {

struct JobserverStandinProcess::Child {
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

std::string jobserverStandinProgram() {
  if (const char* dir = std::getenv("HUB_TEST_BINARY_DIR"))
    return std::string(dir) + "/hub-jobserver-standin";
  if (const char* path = std::getenv("HUB_JOBSERVER_STANDIN")) return path;
  return "hub-jobserver-standin";
}

JobserverStandinProcess::JobserverStandinProcess(int port, std::vector<std::string> options)
    : port_(port), options_(std::move(options)) {}

JobserverStandinProcess::~JobserverStandinProcess() { kill(); }

void JobserverStandinProcess::setIdentify(const std::string& mode) {
  std::erase_if(options_, [](const std::string& o) { return o.rfind("--identify=", 0) == 0; });
  options_.push_back("--identify=" + mode);
}

bool JobserverStandinProcess::start() {
  kill();
  controlPort_ = 0;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  auto child = std::make_shared<Child>();
  const std::string program = jobserverStandinProgram();
  std::vector<std::string> args{program, "--port=" + std::to_string(port_)};
  args.insert(args.end(), options_.begin(), options_.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  // Nothing else of the test goes with it: a kept copy of a test socket would outlive what
  // the test closes.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const int rc =
      ::posix_spawnp(&child->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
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
  if (!waitForOutput("listening ", 20000)) return false;
  for (const std::string& l : child_->lines()) {
    unsigned port = 0;
    if (std::sscanf(l.c_str(), "listening control-port=%u", &port) == 1) controlPort_ = int(port);
  }
  if (!controlPort_) return false;
  connectControl();
  return true;
}

// A stand-in that ended (its port unreachable) has no channel: commands then raise.
void JobserverStandinProcess::connectControl() {
  control_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(controlPort_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(control_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(control_);
    control_ = -1;
    // A stand-in on its way out has closed its channel: it ends within moments.
    if (waitExit(5000) < 0)
      throw std::runtime_error("the stand-in's control channel cannot be reached");
  }
}

void JobserverStandinProcess::kill() {
  if (control_ >= 0) ::close(control_);
  control_ = -1;
  if (!child_) return;
  if (!child_->reap(false)) {
    ::kill(child_->pid, SIGKILL);
    child_->reap(true);
  }
  if (child_->reader.joinable()) child_->reader.join();
}

int JobserverStandinProcess::quit() {
  command("QUIT");
  return waitExit(10000);
}

bool JobserverStandinProcess::running() { return child_ && !child_->reap(false); }

int JobserverStandinProcess::waitExit(int ms, const Pump& pump) {
  if (!child_) return -1;
  if (!eventually(
          [&] {
            if (pump) pump();
            return child_->reap(false);
          },
          ms))
    return -1;
  // Its last lines are read before the exit is reported: the pipe ends with the process.
  if (child_->reader.joinable()) child_->reader.join();
  return child_->code;
}

std::vector<std::string> JobserverStandinProcess::output() const {
  return child_ ? child_->lines() : std::vector<std::string>();
}

bool JobserverStandinProcess::waitForOutput(const std::string& prefix, int ms, const Pump& pump) {
  auto seen = [&] {
    for (const std::string& l : output())
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  };
  eventually(
      [&] {
        if (pump) pump();
        return seen() || !running();
      },
      ms);
  // An ended stand-in's last lines may still be on their way through the pipe.
  if (!running() && child_ && child_->reader.joinable()) child_->reader.join();
  return seen();
}

bool JobserverStandinProcess::waitReady(int ms, const Pump& pump) {
  return waitForOutput("ready ", ms, pump);
}

std::string JobserverStandinProcess::readyField(const std::string& key) const {
  std::string value;
  for (const std::string& l : output()) {
    if (l.rfind("ready ", 0) != 0) continue;
    const size_t at = l.find(" " + key + "=");
    if (at == std::string::npos) continue;
    const size_t from = at + key.size() + 2;
    value = l.substr(from, l.find(' ', from) - from);
  }
  return value;
}

int JobserverStandinProcess::pid() const { return child_ ? int(child_->pid) : 0; }

std::string JobserverStandinProcess::peerExe() const { return readyField("peer"); }

int JobserverStandinProcess::peerPid() const { return std::atoi(readyField("pid").c_str()); }

std::string JobserverStandinProcess::readLine() {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    pollfd p{control_, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
      throw std::runtime_error("the stand-in did not answer in 30 s");
    char c;
    if (::read(control_, &c, 1) != 1) throw std::runtime_error("the control channel closed");
    if (c == '\n') return line;
    line += c;
  }
}

std::string JobserverStandinProcess::command(const std::string& line) {
  if (control_ < 0) throw std::runtime_error("the stand-in is not running");
  const std::string text = line + "\n";
  if (::send(control_, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size()))
    throw std::runtime_error("the control channel closed");
  return readLine();
}

std::vector<std::string> JobserverStandinProcess::lines(const std::string& line) {
  const std::string head = command(line);
  if (head.rfind("OK ", 0) != 0) throw std::runtime_error(line + ": " + head);
  const int n = std::stoi(head.substr(3));
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(readLine());
  return out;
}

int JobserverStandinProcess::fault(const std::string& kindAndOptions) {
  const std::string head = command("FAULT " + kindAndOptions);
  if (head.rfind("OK ", 0) != 0) throw std::runtime_error("FAULT " + kindAndOptions + ": " + head);
  return std::stoi(head.substr(3));
}

int JobserverStandinProcess::release(int id) {
  const std::string head = command(id ? "RELEASE " + std::to_string(id) : "RELEASE");
  if (head.rfind("OK ", 0) != 0) throw std::runtime_error("RELEASE: " + head);
  return std::stoi(head.substr(3));
}

std::vector<std::string> JobserverStandinProcess::jobs() { return lines("JOBS"); }

std::vector<std::string> JobserverStandinProcess::journal(uint64_t since) {
  return lines("JOURNAL since=" + std::to_string(since));
}

std::string JobserverStandinProcess::waitForJournal(const std::string& text, int ms,
                                                    const Pump& pump) {
  std::string found;
  uint64_t since = 1;
  eventually(
      [&] {
        if (pump) pump();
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

}  // namespace hubtest
