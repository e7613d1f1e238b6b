#pragma once
// What the cross-process benches share for their baselines and figures: a bare round trip over
// Unix sockets through a middle process to an end process (two forked processes that only read
// and write: the payload goes to the end, a short answer comes back the same way), and a
// process's CPU so far from its threads' /proc schedstat, and the desktop broker's process id. The
// bench's own thread only.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "plat/desktop_folder.h"

namespace benchround {

// CPU nanoseconds the process has run so far, all its threads together (their schedstat's first
// field); 0 when it cannot be read.
inline unsigned long long processCpuNanos(int pid) {
  unsigned long long total = 0;
  std::error_code ec;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
    FILE* f = std::fopen((entry.path().string() + "/schedstat").c_str(), "r");
    if (!f) continue;
    unsigned long long ns = 0;
    if (std::fscanf(f, "%llu", &ns) == 1) total += ns;
    std::fclose(f);
  }
  return total;
}

// The process id of the desktop's running broker (from its lock file), 0 when there is none.
inline int desktopBrokerPid(const std::string& desktopFolder) {
  FILE* f =
      std::fopen(plat::desktop::pathIn(desktopFolder, plat::desktop::kBrokerLockName).c_str(), "r");
  if (!f) return 0;
  int pid = 0;
  if (std::fscanf(f, "%d", &pid) != 1) pid = 0;
  std::fclose(f);
  return pid;
}

class TProcessRelay {
 public:
  static constexpr size_t kAnswerBytes = 8;

  // Forks the end and the middle; ready() tells whether both are there.
  explicit TProcessRelay(size_t payloadBytes) : payload_(payloadBytes, 'p') {
    int toEnd = -1;
    end_ = forkWith(toEnd, [n = payloadBytes](int fd) {
      std::vector<char> buf(n);
      const char answer[kAnswerBytes] = {'a', 'n', 's', 'w', 'e', 'r', '!', '\n'};
      while (readAll(fd, buf.data(), n) && writeAll(fd, answer, kAnswerBytes)) {
      }
    });
    if (end_ < 0) return;
    middle_ = forkWith(toMiddle_, [toEnd, n = payloadBytes](int fd) {
      std::vector<char> buf(n);
      while (readAll(fd, buf.data(), n) && writeAll(toEnd, buf.data(), n) &&
             readAll(toEnd, buf.data(), kAnswerBytes) && writeAll(fd, buf.data(), kAnswerBytes)) {
      }
    });
    ::close(toEnd);
  }
  ~TProcessRelay() {
    if (toMiddle_ >= 0) ::close(toMiddle_);
    if (middle_ > 0) ::waitpid(middle_, nullptr, 0);
    if (end_ > 0) ::waitpid(end_, nullptr, 0);
  }
  TProcessRelay(const TProcessRelay&) = delete;
  TProcessRelay& operator=(const TProcessRelay&) = delete;

  bool ready() const { return end_ > 0 && middle_ > 0 && toMiddle_ >= 0; }
  // One round trip: the payload to the end through the middle, its answer back.
  bool roundTrip() {
    char answer[kAnswerBytes];
    return writeAll(toMiddle_, payload_.data(), payload_.size()) &&
           readAll(toMiddle_, answer, kAnswerBytes);
  }
  // The CPU of the two relay processes so far.
  unsigned long long cpuNanos() const { return processCpuNanos(middle_) + processCpuNanos(end_); }

 private:
  static bool readAll(int fd, char* p, size_t n) { return moveAll(fd, p, n, false); }
  static bool writeAll(int fd, const char* p, size_t n) {
    return moveAll(fd, const_cast<char*>(p), n, true);
  }
  // Reads or writes all n bytes; false when the other end went.
  static bool moveAll(int fd, char* p, size_t n, bool write) {
    while (n > 0) {
      const ssize_t done = write ? ::write(fd, p, n) : ::read(fd, p, n);
      if (done <= 0) return false;
      p += done;
      n -= size_t(done);
    }
    return true;
  }
  // A forked process that runs body on its end of a new socket pair and ends; keep is the
  // bench's end.
  static int forkWith(int& keep, const std::function<void(int)>& body) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pair[0]);
      body(pair[1]);
      ::_exit(0);
    }
    ::close(pair[1]);
    if (pid < 0) {
      ::close(pair[0]);
      return -1;
    }
    keep = pair[0];
    return int(pid);
  }

  std::string payload_;
  int end_ = -1;
  int middle_ = -1;
  int toMiddle_ = -1;
};

}  // namespace benchround
