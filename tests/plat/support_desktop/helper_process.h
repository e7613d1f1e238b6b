#pragma once
// The desktop tests' helper program (plat_desktop_helper, in the build folder) started as a
// second process on the test's desktop, for the tests of plat and of the code above it that look
// at another process's windows. Test threads only.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <string>

#include "common/build_folder.h"
#include "common/pumps.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "plat/types.h"

extern char** environ;

namespace desktoptest {

using hubtest::pumpMessagesUntil;

// The helper program as a second process on the test's desktop: a command per line in, answer
// lines out. Waiting for a line pumps the calling thread, so the test's windows answer meanwhile.
class Helper {
 public:
  // Starts the program; waits for its "ready" unless told not to (then call waitReady()).
  explicit Helper(bool wait = true) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::string path = hubtest::buildFile("plat_desktop_helper");
    char* argv[] = {path.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &fa, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
    if (wait) waitReady();
  }
  // The bound only keeps a lost helper from hanging the test: on a busy machine (or under a
  // sanitizer) its start and join may take seconds.
  bool waitReady() { return ready_ = pid_ > 0 && !expect("ready", 60000).empty(); }
  ~Helper() {
    kill();
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
  }
  bool ready() const { return ready_; }
  DWORD pid() const { return DWORD(pid_); }

  void command(const std::string& line) {
    std::string s = line + "\n";
    [[maybe_unused]] ssize_t n = ::write(in_, s.data(), s.size());
  }
  // The next line that is `word` or begins with "word "; "" after `ms`. Other lines stay for
  // later expects.
  std::string expect(const std::string& word, int ms = 5000) {
    std::string found;
    pumpMessagesUntil(
        [&] {
          read();
          for (auto it = lines_.begin(); it != lines_.end(); ++it) {
            if (*it == word || it->rfind(word + " ", 0) == 0) {
              found = *it;
              lines_.erase(it);
              return true;
            }
          }
          return false;
        },
        ms);
    return found;
  }
  std::string ask(const std::string& line, const std::string& word, int ms = 5000) {
    command(line);
    return expect(word, ms);
  }
  // Asks for a window and returns its handle.
  HWND window(const std::string& cls, const std::string& title) {
    std::string r = ask("window " + cls + " " + title, "window");
    return r.empty() ? 0 : HWND(std::stoull(r.substr(7)));
  }
  void signal(int sig) const { ::kill(pid_, sig); }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  void read() {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out_, buf, sizeof buf)) > 0) {
      partial_.append(buf, size_t(n));
      size_t nl;
      while ((nl = partial_.find('\n')) != std::string::npos) {
        lines_.push_back(partial_.substr(0, nl));
        partial_.erase(0, nl + 1);
      }
    }
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  bool ready_ = false;
  std::string partial_;
  std::deque<std::string> lines_;
};
}  // namespace desktoptest
