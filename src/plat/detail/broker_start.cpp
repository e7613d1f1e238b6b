/*
 * Connects to the broker's Unix socket in a folder and, when nobody listens there, starts the
 * broker program and retries until it answers. connectOrStart tries without a lock first, then
 * takes a file lock shared between processes, tries again and only then spawns. connectTo tells
 * its failures through errno, and that value decides whether a start is worth trying.
 */
#include "plat/detail/broker_start.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "plat/desktop_folder.h"

extern char** environ;

namespace plat::detail {

namespace {

namespace proto = plat::desktop;

// A connection to the broker listening on `path`; -1 with errno set. EPERM (with `err`) when
// the listener is not a process of this user: nothing is sent to it.
int connectTo(const std::string& path, std::string& err) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The terminating NUL must fit too: sun_path has 108 bytes on Linux, so a path of 107 characters
  // is the longest accepted and 108 gives ENAMETOOLONG.
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // close may change errno, which the caller still needs from connect.
    int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid()) {
    err = "the process listening on " + path + " runs as user " + std::to_string(peer.uid) +
          ", not as this user (" + std::to_string(::geteuid()) + ")";
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

std::mutex& overrideLock() {
  static std::mutex lock;
  return lock;
}

std::string& brokerProgramOverride() {
  static std::string program;
  return program;
}

// The first source that gives a name wins: the override, a non-empty PLAT_DESKTOP_BROKER, then the
// directory of the running executable, so /opt/app/tool looks in /opt/app.
std::string brokerProgram() {
  {
    std::lock_guard hold(overrideLock());
    if (!brokerProgramOverride().empty()) return brokerProgramOverride();
  }
  if (const char* p = std::getenv("PLAT_DESKTOP_BROKER"); p && *p) return p;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return proto::kBrokerProgram;
  return (exe.parent_path() / proto::kBrokerProgram).string();
}

// Starts the broker; it detaches itself, so the process we start ends at once.
bool spawnBroker(const std::string& folder, std::string& err) {
  const std::string program = brokerProgram();
  if (::access(program.c_str(), X_OK) != 0) {
    err = "no broker program " + program;
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The broker outlives its starter; holding the starter's output pipe would keep a reader of that
  // pipe from seeing its end.
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // A blocked or ignored signal survives exec, so the broker gets an empty mask and default
  // handling whatever the calling thread had set.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string arg0 = program, arg1 = folder;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    err = "cannot start " + program + ": " + std::strerror(rc);
    return false;
  }
  int status = 0;
  // Reaps the child so that no zombie stays; the exit status is not used, and connectOrStart
  // learns by connecting whether the broker came up.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

}  // namespace

int connectOrStart(const std::string& folder, std::string& err, const std::function<bool()>& stop) {
  err = proto::prepareFolder(folder);
  if (!err.empty()) return -1;
  const std::string path = proto::pathIn(folder, proto::kSocketName);
  int fd = connectTo(path, err);
  if (fd >= 0) return fd;
  // ENOENT means there is no socket file and ECONNREFUSED that nobody listens on it; just these
  // two lead on to a start.
  if (errno != ENOENT && errno != ECONNREFUSED) {
    if (err.empty()) err = path + ": " + std::strerror(errno);
    return -1;
  }
  // One starter at a time; whoever waited here finds the broker the other one started.
  const std::string lockPath = proto::pathIn(folder, proto::kStartLockName);
  int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) {
    err = lockPath + ": " + std::strerror(errno);
    return -1;
  }
  while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  fd = connectTo(path, err);
  if (fd < 0 && errno != EPERM && spawnBroker(folder, err)) {
    const auto until = std::chrono::steady_clock::now() + kStartWait;
    bool stopped = false;
    // The lock stays held through this loop, so another starter waiting for it does not spawn a
    // second broker meanwhile. stop is asked last, after a failed try within the time limit, and
    // stopped then keeps err empty.
    while ((fd = connectTo(path, err)) < 0 && errno != EPERM &&
           std::chrono::steady_clock::now() < until && !(stopped = stop && stop()))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (fd < 0 && err.empty() && !stopped) err = "the broker did not start listening on " + path;
  }
  ::close(lock);
  return fd;
}

void setBrokerProgramOverride(const std::string& program) {
  std::lock_guard hold(overrideLock());
  brokerProgramOverride() = program;
}

}  // namespace plat::detail
