#pragma once
// OtherUserChild: a forked child switched to another user (uid and gid 65534), for tests of what
// a process does with the objects of a user who is not its own. Switching needs root: tests
// check OtherUserChild::available() first and skip with kOtherUserSkip when it is not.
//
// The child does its part, then tells the parent it is ready (one byte) and keeps running, so
// what it holds stays held, until the parent lets it go (the object's end). Made and ended on
// the test's thread. Between fork and exec the child makes plain system calls only.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "plat/support/privileges.h"

namespace hubtest {

inline constexpr const char* kOtherUserSkip =
    "needs root: the other user's process is a child switched to uid 65534";

class OtherUserChild {
 public:
  static constexpr uid_t kUid = 65534;
  static bool available() { return ::geteuid() == 0; }

  // Makes the file `path` (a name in /dev/shm, say) of `size` zero bytes with exactly `mode`,
  // as the other user, and holds it open with a shared lock, as a holder of a shared-memory
  // object does. The file stays when the child ends: the parent removes it then.
  static OtherUserChild holdFile(const std::string& path, mode_t mode, off_t size) {
    OtherUserChild c;
    c.removeAtEnd_ = path;
    c.start([&] {
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd < 0 || ::fchmod(fd, mode) != 0 || ::ftruncate(fd, size) != 0 ||
          ::flock(fd, LOCK_SH) != 0)
        ::_exit(2);
    });
    return c;
  }

  // Runs the program as the other user: its stdin is the parent's "let go" (closed at the end),
  // and it writes one byte to its stdout when it is ready.
  static OtherUserChild exec(const std::string& program, std::vector<std::string> args) {
    OtherUserChild c;
    std::vector<char*> argv;
    std::string arg0 = program;
    argv.push_back(arg0.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    c.start([&] {
      ::execv(program.c_str(), argv.data());
      ::_exit(3);
    });
    return c;
  }

  OtherUserChild(OtherUserChild&& o) noexcept
      : pid_(o.pid_),
        go_(o.go_),
        ready_(o.ready_),
        readyOk_(o.readyOk_),
        removeAtEnd_(std::move(o.removeAtEnd_)) {
    o.pid_ = -1;
    o.go_ = o.ready_ = -1;
    o.removeAtEnd_.clear();
  }
  OtherUserChild& operator=(OtherUserChild&&) = delete;
  ~OtherUserChild() { end(); }

  // Whether the child did its part (false when it failed or ended before telling so).
  bool ready() const { return readyOk_; }

  // Lets the child go and waits for it; its exit code (-1 when it did not end normally).
  int end() {
    if (go_ >= 0) ::close(go_);
    go_ = -1;
    int code = -1;
    if (pid_ > 0) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
    }
    if (ready_ >= 0) ::close(ready_);
    ready_ = -1;
    if (!removeAtEnd_.empty()) ::unlink(removeAtEnd_.c_str());
    removeAtEnd_.clear();
    return code;
  }

 private:
  OtherUserChild() = default;

  template <class Part>
  void start(const Part& part) {
    int go[2], ready[2];
    if (::pipe2(go, O_CLOEXEC) != 0) return;
    if (::pipe2(ready, O_CLOEXEC) != 0) {
      ::close(go[0]);
      ::close(go[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::dup2(go[0], 0) < 0 || ::dup2(ready[1], 1) < 0) ::_exit(4);
      ::close_range(3, ~0U, 0);  // the parent's ends too: the child sees "let go" as the end
      if (!becomeUser(kUid, kUid)) ::_exit(5);
      part();
      char one = '1';
      if (::write(1, &one, 1) != 1) ::_exit(6);
      char byte;
      while (::read(0, &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(go[0]);
    ::close(ready[1]);
    go_ = go[1];
    ready_ = ready[0];
    if (pid_ < 0) return;
    char byte;
    readyOk_ = ::read(ready_, &byte, 1) == 1;
  }

  pid_t pid_ = -1;
  int go_ = -1;
  int ready_ = -1;
  bool readyOk_ = false;
  std::string removeAtEnd_;
};

}  // namespace hubtest
