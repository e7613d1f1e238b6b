#include "common/skype_standin_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "common/real_time.h"
#include "control_line.h"

extern char** environ;

namespace hubtest {

struct SkypeStandinProcess::Child {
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

std::string skypeStandinProgram() {
  if (const char* dir = std::getenv("HUB_TEST_BINARY_DIR"))
    return std::string(dir) + "/hub-skype-standin";
  if (const char* path = std::getenv("HUB_SKYPE_STANDIN")) return path;
  return "hub-skype-standin";
}

std::string freshDesktopFolder(const std::string& name) {
  const std::string folder = "/tmp/hub-skype-" + std::to_string(::getpid()) + "-" + name;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  ::mkdir(folder.c_str(), 0700);
  ::chmod(folder.c_str(), 0700);
  return folder;
}

std::string controlValue(const std::string& text) { return skstandin::percentEncode(text); }

SkypeStandinProcess::SkypeStandinProcess(std::string account, std::string desktop,
                                         std::vector<std::string> options)
    : account_(std::move(account)), desktop_(std::move(desktop)), options_(std::move(options)) {}

SkypeStandinProcess::~SkypeStandinProcess() { kill(); }

bool SkypeStandinProcess::start() {
  kill();
  port_ = 0;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  auto child = std::make_shared<Child>();
  std::vector<std::string> args{"/username:" + account_};
  args.insert(args.end(), options_.begin(), options_.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "PLAT_DESKTOP=", 13) != 0) env.emplace_back(*e);
  env.push_back("PLAT_DESKTOP=" + desktop_);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  // Nothing else of the test goes with it: a kept copy of the test's desktop connection or of
  // another stand-in's pipe would outlive what the test closes.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const std::string program = skypeStandinProgram();
  const int rc =
      ::posix_spawn(&child->pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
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
  if (!waitForOutput("ready ", 20000)) return false;
  for (const std::string& l : child_->lines()) {
    unsigned port = 0;
    if (std::sscanf(l.c_str(), "ready control-port=%u ", &port) == 1) port_ = WORD(port);
  }
  if (!port_ || !mainWindow() || !apiWindow()) return false;
  connectControl();
  return true;
}

HWND SkypeStandinProcess::window(const std::string& key) const {
  HWND found = 0;
  for (const std::string& l : output()) {
    if (l.rfind("ready ", 0) != 0 && l.rfind("restarted ", 0) != 0) continue;
    const size_t at = l.find(" " + key);
    if (at != std::string::npos)
      found = HWND(std::strtoull(l.c_str() + at + 1 + key.size(), nullptr, 16));
  }
  return found;
}

void SkypeStandinProcess::connectControl() {
  control_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port_);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(control_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(control_);
    control_ = -1;
    throw std::runtime_error("the stand-in's control channel cannot be reached");
  }
}

void SkypeStandinProcess::kill() {
  if (control_ >= 0) ::close(control_);
  control_ = -1;
  if (!child_) return;
  if (!child_->reap(false)) {
    ::kill(child_->pid, SIGKILL);
    child_->reap(true);
  }
  if (child_->reader.joinable()) child_->reader.join();
}

int SkypeStandinProcess::quit() {
  command("QUIT");
  return waitExit(10000);
}

bool SkypeStandinProcess::running() { return child_ && !child_->reap(false); }

int SkypeStandinProcess::waitExit(int ms) {
  if (!child_) return -1;
  if (!eventually([&] { return child_->reap(false); }, ms)) return -1;
  return child_->code;
}

std::vector<std::string> SkypeStandinProcess::output() const {
  return child_ ? child_->lines() : std::vector<std::string>();
}

bool SkypeStandinProcess::waitForOutput(const std::string& prefix, int ms) {
  return eventually(
             [&] {
               for (const std::string& l : output())
                 if (l.rfind(prefix, 0) == 0) return true;
               return !running();
             },
             ms) &&
         [&] {
           for (const std::string& l : output())
             if (l.rfind(prefix, 0) == 0) return true;
           return false;
         }();
}

std::string SkypeStandinProcess::readLine() {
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

std::string SkypeStandinProcess::command(const std::string& line) {
  if (control_ < 0) throw std::runtime_error("the stand-in is not running");
  const std::string text = line + "\n";
  if (::send(control_, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size()))
    throw std::runtime_error("the control channel closed");
  return readLine();
}

std::vector<std::string> SkypeStandinProcess::lines(const std::string& line) {
  const std::string head = command(line);
  if (head.rfind("OK ", 0) != 0) throw std::runtime_error(line + ": " + head);
  const int n = std::stoi(head.substr(3));
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(readLine());
  return out;
}

int SkypeStandinProcess::fault(const std::string& kindAndOptions) {
  const std::string head = command("FAULT " + kindAndOptions);
  if (head.rfind("OK ", 0) != 0) throw std::runtime_error("FAULT " + kindAndOptions + ": " + head);
  return std::stoi(head.substr(3));
}

void SkypeStandinProcess::release(int id) {
  const std::string head = command(id ? "RELEASE " + std::to_string(id) : "RELEASE");
  if (head.rfind("OK", 0) != 0) throw std::runtime_error("RELEASE: " + head);
}

std::vector<std::string> SkypeStandinProcess::journal(uint64_t since) {
  return lines("JOURNAL since=" + std::to_string(since));
}

std::string SkypeStandinProcess::waitForJournal(const std::string& text, int ms) {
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

}  // namespace hubtest
