#include "plat/detail/shared_segment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "plat/detail/errno_errors.h"
#include "plat/errors.h"

namespace plat::detail {

namespace {

constexpr const char* kShmDir = "/dev/shm";  // where shm_open keeps its objects on Linux
constexpr size_t kMaxShmName = 240;

uint64_t fnv1a(const std::string& s, uint64_t basis = 14695981039346656037ull) {
  uint64_t h = basis;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string hex64(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string stripNamespace(const std::string& name) {
  for (const char* prefix : {"Global\\", "Local\\"}) {
    std::string p(prefix);
    if (name.compare(0, p.size(), p) == 0) return name.substr(p.size());
  }
  return name;
}

// "/hubplat.<user id>.<desktop hash>.<kind>.<escaped name>"; characters other than letters,
// digits, '-', '_' and '.' become %XX, so '~' marks the creators' temporary names only.
std::string prefixFor(char kind) {
  const char* desktop = std::getenv("PLAT_DESKTOP");
  return "/hubplat." + std::to_string(geteuid()) + "." + hex64(fnv1a(desktop ? desktop : "")) +
         "." + kind + ".";
}

std::string shmNameFor(char kind, const std::string& name) {
  std::string escaped;
  for (unsigned char c : name) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.';
    if (plain) {
      escaped += char(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      escaped += buf;
    }
  }
  std::string full = prefixFor(kind) + escaped;
  if (full.size() > kMaxShmName)
    full = prefixFor(kind) + "#" + hex64(fnv1a(name)) + hex64(fnv1a(name, 0x84222325cbf29ce4ull));
  return full;
}

std::string pathOf(const std::string& shmName) { return kShmDir + shmName; }

// Is the object open on fd still the one under the name?
bool isNamedObject(int fd, const std::string& shmName) {
  struct stat a {
  }, b{};
  if (fstat(fd, &a) != 0 || stat(pathOf(shmName).c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Is the object a file of this process's user that nobody else may open? Anything else under our
// name (another user's object, or one whose mode lets others in) is taken: never read or written.
bool ownedByUsAlone(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

int flockRetry(int fd, int op) {
  int r;
  do r = flock(fd, op);
  while (r != 0 && errno == EINTR);
  return r;
}

std::shared_ptr<SharedSegment> mapSegment(int fd, size_t size, std::string shmName, DWORD& error) {
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    error = WinErrorFromErrno(errno);
    close(fd);
    return nullptr;
  }
  auto seg = std::make_shared<SharedSegment>();
  seg->fd = fd;
  seg->base = base;
  seg->size = size;
  seg->shmName = std::move(shmName);
  return seg;
}

// Sets up a new object under a temporary name and then gives it its name, so nobody ever opens
// one that is half made. nullptr with error 0: someone else gave the name first.
std::shared_ptr<SharedSegment> createSegment(char kind, const std::string& shmName, size_t size,
                                             Init init, const void* arg, DWORD& error) {
  static std::atomic<unsigned> counter{0};
  std::string tmp =
      prefixFor(kind) + "~" + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1));
  int fd = shm_open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = WinErrorFromErrno(errno);
    return nullptr;
  }
  auto fail = [&](DWORD code) -> std::shared_ptr<SharedSegment> {
    error = code;
    shm_unlink(tmp.c_str());
    return nullptr;
  };
  if (ftruncate(fd, off_t(size)) != 0) {
    DWORD code = WinErrorFromErrno(errno);
    close(fd);
    return fail(code);
  }
  auto seg = mapSegment(fd, size, std::string(), error);
  if (!seg) return fail(error);
  if (init && !init(seg->base, arg)) {
    seg.reset();
    return fail(ERROR_INVALID_PARAMETER);
  }
  if (flockRetry(fd, LOCK_SH) != 0) {
    DWORD code = WinErrorFromErrno(errno);
    seg.reset();
    return fail(code);
  }
  int linked = link(pathOf(tmp).c_str(), pathOf(shmName).c_str());
  int err = errno;
  shm_unlink(tmp.c_str());
  if (linked != 0) {
    seg.reset();
    error = err == EEXIST ? 0 : WinErrorFromErrno(err);
    return nullptr;
  }
  seg->shmName = shmName;
  return seg;
}

std::shared_ptr<SharedSegment> createUnnamed(size_t size, Init init, const void* arg,
                                             DWORD& error) {
  int fd = memfd_create("plat-section", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, off_t(size)) != 0) {
    error = WinErrorFromErrno(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  auto seg = mapSegment(fd, size, std::string(), error);
  if (seg && init && !init(seg->base, arg)) {
    error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  return seg;
}

}  // namespace

std::shared_ptr<SharedSegment> acquireSegment(char kind, const std::string& rawName, size_t size,
                                              bool openOnly, Init init, const void* arg,
                                              bool& existed, DWORD& error) {
  existed = false;
  error = 0;
  std::string name = stripNamespace(rawName);
  if (name.empty()) {
    if (openOnly) {
      error = ERROR_INVALID_PARAMETER;
      return nullptr;
    }
    return createUnnamed(size, init, arg, error);
  }
  std::string shmName = shmNameFor(kind, name);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int fd = shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
      if (errno != ENOENT) {
        error = WinErrorFromErrno(errno);
        return nullptr;
      }
      if (openOnly) {
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
      }
      auto seg = createSegment(kind, shmName, size, init, arg, error);
      if (seg || error) return seg;
      continue;  // another process gave the name first: open that one
    }
    if (!ownedByUsAlone(fd)) {
      error = ERROR_ACCESS_DENIED;
      close(fd);
      return nullptr;
    }
    if (flockRetry(fd, LOCK_EX | LOCK_NB) == 0) {
      // Nobody holds it: its holders died. Remove it and make a new one.
      if (isNamedObject(fd, shmName)) shm_unlink(shmName.c_str());
      close(fd);
      continue;
    }
    if (flockRetry(fd, LOCK_SH) != 0) {
      error = WinErrorFromErrno(errno);
      close(fd);
      return nullptr;
    }
    if (!isNamedObject(fd, shmName)) {  // its last holder removed it meanwhile
      close(fd);
      continue;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      error = WinErrorFromErrno(errno);
      close(fd);
      return nullptr;
    }
    if (st.st_size <= 0) {  // never published so: not one of ours
      error = ERROR_INVALID_DATA;
      close(fd);
      return nullptr;
    }
    auto seg = mapSegment(fd, size_t(st.st_size), shmName, error);
    if (seg) existed = true;
    return seg;
  }
  error = ERROR_BUSY;
  return nullptr;
}

SharedSegment::~SharedSegment() {
  if (keepMapped) return;
  if (base) munmap(base, size);
  if (fd < 0) return;
  if (!shmName.empty() && flockRetry(fd, LOCK_EX | LOCK_NB) == 0 && isNamedObject(fd, shmName))
    shm_unlink(shmName.c_str());
  close(fd);
}

bool heldElsewhere(const SharedSegment& segment) {
  return !segment.shmName.empty() && flockRetry(segment.fd, LOCK_EX | LOCK_NB) != 0;
}

timespec deadlineAfterMs(DWORD ms) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  ts.tv_sec += time_t(ms / 1000);
  ts.tv_nsec += long(ms % 1000) * 1000000L;
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_sec += 1;
    ts.tv_nsec -= 1000000000L;
  }
  return ts;
}

}  // namespace plat::detail
