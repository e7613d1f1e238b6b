#include "plat/shared_memory.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "plat/clock.h"
#include "plat/detail/errno_errors.h"
#include "plat/detail/kernel.h"
#include "plat/errors.h"

namespace plat::detail {

// One open shared-memory object of this process, mapped whole. Holds a shared flock on the
// object while open; the last holder (no other flock) removes the name on release.
struct SharedSegment {
  int fd = -1;
  void* base = nullptr;
  size_t size = 0;
  std::string shmName;      // empty for an unnamed object
  bool keepMapped = false;  // left mapped and open until the process is gone

  ~SharedSegment();
};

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

// "/hubplat.<desktop hash>.<kind>.<escaped name>"; characters other than letters, digits, '-',
// '_' and '.' become %XX, so '~' marks the creators' temporary names only.
std::string prefixFor(char kind) {
  const char* desktop = std::getenv("PLAT_DESKTOP");
  return "/hubplat." + hex64(fnv1a(desktop ? desktop : "")) + "." + kind + ".";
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

int flockRetry(int fd, int op) {
  int r;
  do r = flock(fd, op);
  while (r != 0 && errno == EINTR);
  return r;
}

using Init = bool (*)(void* base, const void* arg);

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

// Opens the named object of `kind`, creating it (size bytes, set up by init) unless openOnly.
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

}  // namespace

SharedSegment::~SharedSegment() {
  if (keepMapped) return;
  if (base) munmap(base, size);
  if (fd < 0) return;
  if (!shmName.empty() && flockRetry(fd, LOCK_EX | LOCK_NB) == 0 && isNamedObject(fd, shmName))
    shm_unlink(shmName.c_str());
  close(fd);
}

namespace {

// ---- mutex and event blocks ----

// The owner is kept beside the mutex so that release() by another thread is refused without
// touching the mutex. Both fields are written by the owner only.
struct MutexBlock {
  pthread_mutex_t mutex;
  std::atomic<int32_t> ownerTid;  // system-wide thread id, 0 when free
  uint32_t depth;                 // times the owner has taken it
};

// No pthread condition variable: one whose waiter process died can hold up later signals.
// Waiters sleep on a futex over `seq`, which every set() bumps.
struct EventBlock {
  std::atomic<uint32_t> signaled;
  std::atomic<uint32_t> seq;
  uint32_t manualReset;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

bool initMutexBlock(void* base, const void*) {
  auto* b = new (base) MutexBlock;
  b->ownerTid.store(0);
  b->depth = 0;
  pthread_mutex_t* m = &b->mutex;
  pthread_mutexattr_t a;
  if (pthread_mutexattr_init(&a) != 0) return false;
  bool ok = pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED) == 0 &&
            pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST) == 0 &&
            pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE) == 0 &&
            pthread_mutex_init(m, &a) == 0;
  pthread_mutexattr_destroy(&a);
  return ok;
}

struct EventSettings {
  bool manualReset;
  bool initialState;
};

bool initEventBlock(void* base, const void* arg) {
  const auto* settings = static_cast<const EventSettings*>(arg);
  auto* b = new (base) EventBlock;
  b->signaled.store(settings->initialState ? 1 : 0);
  b->seq.store(0);
  b->manualReset = settings->manualReset ? 1 : 0;
  return true;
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

// Takes a robust mutex; an owner that died leaves it consistent for us. 0, ETIMEDOUT, EBUSY,
// or another error number.
int lockRobust(pthread_mutex_t* m, DWORD ms, bool& abandoned) {
  abandoned = false;
  int r;
  if (ms == INFINITE) {
    r = pthread_mutex_lock(m);
  } else if (ms == 0) {
    r = pthread_mutex_trylock(m);
  } else {
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer knows neither clocklock nor an abandoned mutex from timedlock: poll.
    timespec deadline = deadlineAfterMs(ms);
    for (;;) {
      r = pthread_mutex_trylock(m);
      if (r != EBUSY) break;
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      if (now.tv_sec > deadline.tv_sec ||
          (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec)) {
        r = ETIMEDOUT;
        break;
      }
      timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
#else
    timespec deadline = deadlineAfterMs(ms);
    r = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &deadline);
#endif
  }
  if (r == EOWNERDEAD) {
    abandoned = true;
    r = pthread_mutex_consistent(m);
  }
  return r;
}

// Sleeps while *word == expected, until woken or the absolute CLOCK_MONOTONIC deadline
// (nullptr: no deadline). Shared between processes (no private flag).
int futexWait(std::atomic<uint32_t>* word, uint32_t expected, const timespec* deadline) {
  long r = syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_BITSET, expected,
                   deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
  return r == 0 ? 0 : errno;
}

void futexWakeAll(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
}

// Takes the event when it is set: an auto-reset event is reset by the taking.
bool takeEvent(EventBlock* b) {
  if (b->manualReset) return b->signaled.load() != 0;
  uint32_t one = 1;
  return b->signaled.compare_exchange_strong(one, 0);
}

// Mutex segments whose object went while a thread owned them: kept mapped until the process
// ends, so that the owner's end still marks the mutex abandoned. At exit those that other
// processes hold stay mapped for the kernel to mark; the others go.
struct Orphans {
  std::mutex m;
  std::vector<std::shared_ptr<SharedSegment>> segments;
  ~Orphans() {
    for (auto& seg : segments)
      if (seg->shmName.empty() || flockRetry(seg->fd, LOCK_EX | LOCK_NB) != 0)
        seg->keepMapped = true;
  }
};
Orphans& orphans() {
  static Orphans o;
  return o;
}

// ---- Win32 mapping handles and views ----

class MappingObject final : public KernelObject {
 public:
  MappingObject(std::shared_ptr<SharedSegment> s, bool w) : segment(std::move(s)), writable(w) {}
  bool isSignaled(DWORD) const override { return false; }
  std::shared_ptr<SharedSegment> segment;
  bool writable;
};

struct View {
  std::shared_ptr<SharedSegment> segment;
  size_t length;
};

struct ViewTable {
  std::mutex m;
  std::map<const void*, View> views;
};
ViewTable& views() {
  static ViewTable* t = new ViewTable;  // views may be unmapped at process end
  return *t;
}

}  // namespace
}  // namespace plat::detail

namespace plat {

using namespace detail;

SharedMemory::SharedMemory(const std::string& name, size_t size) : name_(name) {
  if (size == 0) {
    error_ = ERROR_INVALID_PARAMETER;
  } else {
    segment_ = acquireSegment('s', name, size, false, nullptr, nullptr, existed_, error_);
  }
  if (segment_) {
    data_ = segment_->base;
    size_ = segment_->size;
  }
  SetLastError(segment_ ? (existed_ ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS) : error_);
}

SharedMemory::SharedMemory(const std::string& name) : name_(name) {
  segment_ = acquireSegment('s', name, 0, true, nullptr, nullptr, existed_, error_);
  if (segment_) {
    data_ = segment_->base;
    size_ = segment_->size;
  }
  SetLastError(segment_ ? ERROR_SUCCESS : error_);
}

SharedMemory::~SharedMemory() = default;

namespace {

// The present size of the section a SharedMemory holds; false with `error` set.
bool sectionSize(const std::shared_ptr<SharedSegment>& segment, size_t& size, DWORD& error) {
  if (!segment || segment->fd < 0) {
    error = ERROR_INVALID_HANDLE;
    return false;
  }
  struct stat st {};
  if (fstat(segment->fd, &st) != 0) {
    error = WinErrorFromErrno(errno);
    return false;
  }
  if (st.st_size <= 0) {
    error = ERROR_INVALID_DATA;
    return false;
  }
  size = size_t(st.st_size);
  return true;
}

}  // namespace

bool SharedMemory::grow(size_t size) {
  size_t now = 0;
  if (!sectionSize(segment_, now, error_)) return false;
  if (now < size && ftruncate(segment_->fd, off_t(size)) != 0) {
    error_ = WinErrorFromErrno(errno);
    return false;
  }
  return remap();
}

bool SharedMemory::remap() {
  size_t size = 0;
  if (!sectionSize(segment_, size, error_)) return false;
  if (size == segment_->size) return true;
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, segment_->fd, 0);
  if (base == MAP_FAILED) {
    error_ = WinErrorFromErrno(errno);
    return false;
  }
  munmap(segment_->base, segment_->size);
  segment_->base = data_ = base;
  segment_->size = size_ = size;
  return true;
}

// ---- SharedMutex ----

SharedMutex::SharedMutex(const std::string& name, bool initialOwner) : name_(name) {
  segment_ = acquireSegment('m', name, sizeof(MutexBlock), false, initMutexBlock, nullptr, existed_,
                            error_);
  if (!segment_) {
    SetLastError(error_);
    return;
  }
  if (segment_->size < sizeof(MutexBlock)) {
    segment_.reset();
    error_ = ERROR_INVALID_HANDLE;
    SetLastError(error_);
    return;
  }
  block_ = segment_->base;
  if (initialOwner && !existed_) wait(INFINITE);
  SetLastError(existed_ ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
}

SharedMutex::~SharedMutex() {
  if (segment_ && held_.load() > 0) {
    auto& o = orphans();
    std::lock_guard lk(o.m);
    o.segments.push_back(std::move(segment_));
  }
}

DWORD SharedMutex::wait(DWORD ms) {
  if (!block_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  auto* b = static_cast<MutexBlock*>(block_);
  bool abandoned = false;
  int r = lockRobust(&b->mutex, ms, abandoned);
  switch (r) {
    case 0: {
      const int32_t me = int32_t(gettid());
      if (!abandoned && b->ownerTid.load() == me) {
        ++b->depth;
      } else {
        b->ownerTid.store(me);
        b->depth = 1;
      }
      held_.fetch_add(1);
      return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
    }
    case ETIMEDOUT:
    case EBUSY: return WAIT_TIMEOUT;
    case EAGAIN:  // recursion too deep
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return WAIT_FAILED;
    default: SetLastError(ERROR_INVALID_HANDLE); return WAIT_FAILED;
  }
}

DWORD SharedMutex::waitOnClock(DWORD ms) {
  return clock().waitOutside(ms, [this](DWORD real) { return wait(real); });
}

BOOL SharedMutex::release() {
  if (!block_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto* b = static_cast<MutexBlock*>(block_);
  if (b->ownerTid.load() != int32_t(gettid())) {
    SetLastError(ERROR_NOT_OWNER);
    return 0;
  }
  if (--b->depth == 0) b->ownerTid.store(0);
  held_.fetch_sub(1);
  pthread_mutex_unlock(&b->mutex);
  return 1;
}

// ---- SharedEvent ----

SharedEvent::SharedEvent(const std::string& name, bool manualReset, bool initialState)
    : name_(name) {
  EventSettings settings{manualReset, initialState};
  segment_ = acquireSegment('e', name, sizeof(EventBlock), false, initEventBlock, &settings,
                            existed_, error_);
  if (segment_ && segment_->size < sizeof(EventBlock)) {
    segment_.reset();
    error_ = ERROR_INVALID_HANDLE;
  }
  if (segment_) block_ = segment_->base;
  SetLastError(segment_ ? (existed_ ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS) : error_);
}

SharedEvent::~SharedEvent() = default;

BOOL SharedEvent::set() {
  auto* b = static_cast<EventBlock*>(block_);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  b->signaled.store(1);
  b->seq.fetch_add(1);
  futexWakeAll(&b->seq);
  return 1;
}

BOOL SharedEvent::reset() {
  auto* b = static_cast<EventBlock*>(block_);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  b->signaled.store(0);
  return 1;
}

bool SharedEvent::isSet() const {
  auto* b = static_cast<EventBlock*>(block_);
  return b && b->signaled.load() != 0;
}

DWORD SharedEvent::wait(DWORD ms) {
  auto* b = static_cast<EventBlock*>(block_);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  timespec deadline = deadlineAfterMs(ms == INFINITE ? 0 : ms);
  for (;;) {
    uint32_t seq = b->seq.load();
    if (takeEvent(b)) return WAIT_OBJECT_0;
    if (ms == 0) return WAIT_TIMEOUT;
    int r = futexWait(&b->seq, seq, ms == INFINITE ? nullptr : &deadline);
    if (r == ETIMEDOUT) return takeEvent(b) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    if (r != 0 && r != EAGAIN && r != EINTR) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
}

DWORD SharedEvent::waitOnClock(DWORD ms) {
  return clock().waitOutside(ms, [this](DWORD real) { return wait(real); });
}

}  // namespace plat

// ---- Win32 face ----

using namespace plat::detail;

HANDLE CreateFileMapping(HANDLE file, const void* attributes, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, const std::string& name) {
  (void)attributes;
  if (file != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  if (protect != PAGE_READWRITE && protect != PAGE_READONLY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  uint64_t size = (uint64_t(maximumSizeHigh) << 32) | maximumSizeLow;
  if (size == 0 || size > SIZE_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool existed = false;
  DWORD error = 0;
  auto seg = acquireSegment('s', name, size_t(size), false, nullptr, nullptr, existed, error);
  if (!seg) {
    SetLastError(error);
    return 0;
  }
  HANDLE h = addHandle(std::make_shared<MappingObject>(std::move(seg), protect == PAGE_READWRITE));
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenFileMapping(DWORD desiredAccess, BOOL inheritHandle, const std::string& name) {
  (void)inheritHandle;
  bool existed = false;
  DWORD error = 0;
  auto seg = acquireSegment('s', name, 0, true, nullptr, nullptr, existed, error);
  if (!seg) {
    SetLastError(error);
    return 0;
  }
  bool writable = (desiredAccess & FILE_MAP_WRITE) != 0;
  HANDLE h = addHandle(std::make_shared<MappingObject>(std::move(seg), writable));
  SetLastError(ERROR_SUCCESS);
  return h;
}

void* MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow,
                    size_t bytes) {
  auto obj = findHandleAs<MappingObject>(mapping);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  bool write = (desiredAccess & FILE_MAP_WRITE) != 0;
  if (write && !obj->writable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  uint64_t offset = (uint64_t(offsetHigh) << 32) | offsetLow;
  size_t total = obj->segment->size;
  if (offset % 65536 != 0 || offset >= total) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bytes == 0) bytes = total - size_t(offset);
  if (bytes > total - size_t(offset)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  int prot = write ? PROT_READ | PROT_WRITE : PROT_READ;
  void* p = mmap(nullptr, bytes, prot, MAP_SHARED, obj->segment->fd, off_t(offset));
  if (p == MAP_FAILED) {
    SetLastErrorFromErrno(errno);
    return nullptr;
  }
  auto& t = views();
  std::lock_guard lk(t.m);
  t.views[p] = View{obj->segment, bytes};
  return p;
}

BOOL UnmapViewOfFile(const void* baseAddress) {
  View v;
  {
    auto& t = views();
    std::lock_guard lk(t.m);
    auto it = t.views.find(baseAddress);
    if (it == t.views.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return 0;
    }
    v = std::move(it->second);
    t.views.erase(it);
  }
  munmap(const_cast<void*>(baseAddress), v.length);
  return 1;
}
