// hub-desktop-broker <desktop folder> [--foreground]
// Started by the first process that needs the desktop. Serves only a folder of its own user that
// is closed to others, and only processes of that user. Detaches itself (unless --foreground),
// takes the folder's broker lock (one broker per desktop; it waits a little for a broker that is
// closing down), listens on the folder's Unix socket and serves until no process has been
// connected for the linger time (PLAT_DESKTOP_LINGER_MS, default 3000 ms). The lock file holds
// the broker's process ID.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "broker.h"
#include "plat/desktop_folder.h"

namespace {

namespace desktop = plat::desktop;

void detach() {
  pid_t pid = ::fork();
  if (pid < 0) std::exit(3);
  if (pid > 0) std::_Exit(0);  // the starter waits for this one
  ::setsid();
  pid = ::fork();
  if (pid < 0) std::_Exit(3);
  if (pid > 0) std::_Exit(0);
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (null > 2) ::close(null);
  }
}

// Takes the broker lock, waiting up to 5 s for a broker that is leaving; -1 when another broker
// keeps it.
int takeBrokerLock(const std::string& folder) {
  const std::string path = desktop::pathIn(folder, desktop::kBrokerLockName);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  for (int i = 0; i < 500; ++i) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // the pid is for people and tests only
      }
      return fd;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(fd);
  return -1;
}

int listenOn(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  ::unlink(path.c_str());  // a broker that died left it; we hold the lock
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <desktop folder> [--foreground]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const bool foreground = argc > 2 && std::strcmp(argv[2], "--foreground") == 0;
  if (const std::string problem = desktop::folderProblem(folder); !problem.empty()) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], folder.c_str(), problem.c_str());
    return 1;
  }
  unsigned lingerMs = 3000;
  if (const char* v = std::getenv("PLAT_DESKTOP_LINGER_MS"); v && *v)
    lingerMs = unsigned(std::strtoul(v, nullptr, 10));

  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGINT, SIG_IGN);  // a Ctrl-C in the starter's terminal is not for us
  if (!foreground) detach();
  ::umask(077);

  int lock = takeBrokerLock(folder);
  if (lock < 0) return 1;
  const std::string path = desktop::pathIn(folder, desktop::kSocketName);
  int fd = listenOn(path);
  if (fd < 0) return 1;
  struct stat bound {};
  const bool haveBound = ::stat(path.c_str(), &bound) == 0;

  {
    broker::DesktopBroker b(fd, lingerMs, desktop::pathIn(folder, desktop::kAtomsName));
    b.run();  // closes the listening socket when it returns
  }
  // Remove the socket unless it is no longer ours (the folder may be gone already).
  struct stat now {};
  if (haveBound && ::stat(path.c_str(), &now) == 0 && now.st_ino == bound.st_ino &&
      now.st_dev == bound.st_dev)
    ::unlink(path.c_str());
  ::close(lock);
  return 0;
}
