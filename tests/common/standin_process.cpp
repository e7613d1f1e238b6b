/*
 * Runs a program as a child process, gathers its standard output on a reader thread and exchanges
 * text lines with it over a loopback TCP socket. spawn() makes a fresh Child record for each
 * start; the reader appends to its text under its mutex, and the waits look at that text and at
 * the exit state until their time is up. The control verbs all go through command() and
 * readLine(), so connectControl() has to succeed before them. kill() closes the socket, collects
 * the process and joins the reader, but keeps the record, so output and process ID stay readable
 * until the next start.
 */
#include "common/standin_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "common/real_time.h"
#include "plat/program_search.h"
#include "standins/common/control_line.h"

extern char** environ;

namespace hubtest {

struct StandinProcess::Child {
  pid_t pid = -1;
  int out = -1;
  std::thread reader;
  std::mutex mutex;
  std::string text;
  bool reaped = false;
  int code = -1;

  // The reader uses this record and its descriptor, so it is joined before the descriptor closes.
  // The join returns only when the pipe has ended.
  ~Child() {
    if (reader.joinable()) reader.join();
    if (out >= 0) ::close(out);
  }
  // Complete lines only: "ready 1\nrea" gives just "ready 1", and the rest appears once its line
  // end has arrived.
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex);
    std::vector<std::string> l;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      l.push_back(text.substr(start, nl - start));
    return l;
  }
  // waitpid gives a process's status only once, so the flag and code are kept and later calls
  // answer from them. Without `wait` it only looks and returns at once.
  bool reap(bool wait) {
    if (reaped) return true;
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
    if (r != pid) return false;
    reaped = true;
    // An exit with 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
  // Its last lines are read once it ended: the pipe ends with the process.
  void finishReading() {
    if (reader.joinable()) reader.join();
  }
};

// Whether the file exists is not checked here. A name without a slash is left for spawn() to look
// up.
std::string standinProgram(const std::string& name, const char* variable) {
  if (const char* dir = std::getenv("HUB_TEST_BINARY_DIR")) return std::string(dir) + "/" + name;
  if (const char* path = std::getenv(variable)) return path;
  return name;
}

std::string controlValue(const std::string& text) { return standin::percentEncode(text); }

StandinProcess::StandinProcess() = default;

StandinProcess::~StandinProcess() { kill(); }

bool StandinProcess::spawn(const std::string& program, std::vector<std::string> argv,
                           const std::vector<std::string>& environment) {
  // The earlier process is ended and its reader joined before its record is replaced below.
  kill();
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  auto child = std::make_shared<Child>();
  std::vector<char*> args;
  // These pointers lead into argv's own strings, so argv must not change from here to the exec.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // The length includes the "=", so a given "HOME=/x" replaces "HOME=/a" (5 characters compared)
    // but leaves "HOMEDIR=/a" alone.
    const size_t nameLength = eq ? size_t(eq - *e) + 1 : std::strlen(*e);
    bool replaced = false;
    for (const std::string& given : environment)
      replaced = replaced || given.compare(0, nameLength, *e, nameLength) == 0;
    if (!replaced) env.emplace_back(*e);
  }
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The program's path is found here, before the fork: the child does nothing that could wait
  // on a lock another thread of the test held at the fork.
  std::string path = program;
  if (path.find('/') == std::string::npos) {
    const std::string found = plat::findProgramOnPath(program);
    if (!found.empty()) path = found;
  }
  // exec's failure comes back through a pipe that closes on a successful exec.
  int errorFds[2];
  if (::pipe2(errorFds, O_CLOEXEC) != 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return false;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // It dies with the test: a test ended by ctest's time limit (SIGKILL) takes its stand-ins
    // with it, and none keeps ctest's output pipe open past its test.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the test died between the fork and the prctl call, no death signal would ever come; a
    // changed parent shows that.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(pipeFds[1], 1);
    // Nothing else of the test goes with it: a kept copy of a test's socket, of its desktop
    // connection or of another stand-in's pipe would outlive what the test closes.
    // (Every descriptor from 3 on closes at the exec; the report pipe stays open until then.)
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
      // Without close_range the descriptors are closed one by one, up to the soft limit or 65536.
      // The error pipe is spared, as it must still carry a failed exec's errno.
      rlimit limit{};
      const int top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                          ? int(limit.rlim_cur)
                          : 65536;
      for (int fd = 3; fd < top; ++fd)
        if (fd != errorFds[1]) ::close(fd);
    }
    ::execve(path.c_str(), args.data(), envp.data());
    const int error = errno;
    (void)!::write(errorFds[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  ::close(errorFds[1]);
  // The read waits until the exec settles: 0 bytes mean the pipe closed on success, more mean an
  // errno came. The parent's own write end had to be closed first, or the end would never be seen.
  int execError = 0;
  const bool failed =
      pid < 0 || TEMP_FAILURE_RETRY(::read(errorFds[0], &execError, sizeof execError)) > 0;
  ::close(errorFds[0]);
  if (failed) {
    // The child has exited by itself; collecting it leaves no zombie.
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    ::close(pipeFds[0]);
    return false;
  }
  child->pid = pid;
  child->out = pipeFds[0];
  // A plain pointer, because a shared one held by the thread could make the thread the last owner
  // and have it join itself.
  Child* c = child.get();
  child->reader = std::thread([c] {
    char buffer[4096];
    for (;;) {
      // Read without the lock, so output() is not held up while the program is silent.
      const ssize_t n = ::read(c->out, buffer, sizeof buffer);
      if (n <= 0) return;
      std::lock_guard lock(c->mutex);
      c->text.append(buffer, size_t(n));
    }
  });
  child_ = child;
  return true;
}

bool StandinProcess::connectControl(int port) {
  control_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(control_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
  ::close(control_);
  // command() takes a negative descriptor as "not running".
  control_ = -1;
  return false;
}

void StandinProcess::kill() {
  if (control_ >= 0) ::close(control_);
  control_ = -1;
  if (!child_) return;
  // A process already collected is not signalled, since its ID may by now belong to another one.
  if (!child_->reap(false)) {
    ::kill(child_->pid, SIGKILL);
    child_->reap(true);
  }
  child_->finishReading();
}

int StandinProcess::quit() {
  command("QUIT");
  return waitExit(10000);
}

// Asking also collects a process that has ended, which stores its exit code.
bool StandinProcess::running() { return child_ && !child_->reap(false); }

int StandinProcess::waitExit(int ms, const Pump& pump) {
  if (!child_) return -1;
  if (!eventually(
          [&] {
            if (pump) pump();
            return child_->reap(false);
          },
          ms))
    return -1;
  child_->finishReading();
  return child_->code;
}

int StandinProcess::pid() const { return child_ ? int(child_->pid) : 0; }

std::vector<std::string> StandinProcess::output() const {
  return child_ ? child_->lines() : std::vector<std::string>();
}

bool StandinProcess::waitForOutput(const std::string& prefix, int ms, const Pump& pump) {
  auto seen = [&] { return !lastOutput(prefix).empty(); };
  eventually(
      [&] {
        if (pump) pump();
        // An early end stops the wait too, so a program that fails at once does not cost the full
        // time.
        return seen() || !running();
      },
      ms);
  // An ended stand-in's last lines may still be on their way through the pipe.
  if (!running() && child_) child_->finishReading();
  return seen();
}

std::string StandinProcess::lastOutput(const std::string& prefix) const {
  std::string found;
  for (const std::string& l : output())
    if (l.rfind(prefix, 0) == 0) found = l;
  return found;
}

std::string StandinProcess::readLine() {
  std::string line;
  // One deadline covers the whole line, not each byte.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    pollfd p{control_, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
      throw std::runtime_error("the stand-in did not answer in 30 s");
    // Read byte by byte, because nothing here would keep bytes taken from the following line.
    char c;
    if (::read(control_, &c, 1) != 1) throw std::runtime_error("the control channel closed");
    if (c == '\n') return line;
    line += c;
  }
}

// The line must hold no line end of its own, or it would count as two commands and replies would
// no longer match; controlValue() encodes values.
std::string StandinProcess::command(const std::string& line) {
  if (control_ < 0) throw std::runtime_error("the stand-in is not running");
  const std::string text = line + "\n";
  // MSG_NOSIGNAL turns a closed connection into an error here instead of a SIGPIPE that would end
  // the test.
  if (::send(control_, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size()))
    throw std::runtime_error("the control channel closed");
  return readLine();
}

std::vector<std::string> StandinProcess::lines(const std::string& line) {
  const std::string head = command(line);
  if (head.rfind("OK ", 0) != 0) throw std::runtime_error(line + ": " + head);
  const int n = std::stoi(head.substr(3));
  std::vector<std::string> out;
  // All the announced lines are read, for "OK 3" three, since one left over would be taken as the
  // next command's reply.
  for (int i = 0; i < n; ++i) out.push_back(readLine());
  return out;
}

int StandinProcess::fault(const std::string& kindAndOptions) {
  const std::string head = command("FAULT " + kindAndOptions);
  if (head.rfind("OK ", 0) != 0) throw std::runtime_error("FAULT " + kindAndOptions + ": " + head);
  return std::stoi(head.substr(3));
}

std::vector<std::string> StandinProcess::journal(uint64_t since) {
  return lines("JOURNAL since=" + std::to_string(since));
}

std::string StandinProcess::waitForJournal(const std::string& text, int ms, const Pump& pump) {
  std::string found;
  // Moves on by one for each line looked at, so after five lines the next look asks from 6. This
  // counts on sequence numbers that start at 1 and have no gaps. Lines recorded before the call
  // match too.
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
