#pragma once
// Named shared memory, and a named mutex and event, shared between the processes of a desktop.
//
// Names: every object is a POSIX shared-memory object whose name starts with a hash of the
// desktop (env PLAT_DESKTOP, read when the object is opened), so suites running side by side
// never meet. Sections, mutexes and events are separate name spaces. "Global\" and "Local\"
// prefixes are dropped. An empty name makes an unnamed object, private to the process (and to
// children it forks).
//
// Lifetime, as on Windows: a named object lives while any process holds it open (a handle, a
// view, a SharedMemory, SharedMutex or SharedEvent) and goes with its last holder, also when the
// holders died. The first holder sets it up: a section gets its size then and keeps it while
// anyone holds it. (Each holder keeps a shared file lock on the object; a closer that finds no
// other holder removes the name, an opener that finds a name nobody holds replaces it.)
// A process made by fork() must not close what it inherited: it ends with _exit or exec.
//
// Time-outs of SharedMutex::wait and SharedEvent::wait run on real time (CLOCK_MONOTONIC), not
// on plat's clock: the other side is another process that a test's clock does not drive. Keep
// them short in tests. waitOnClock times the same wait on plat's clock instead
// (Clock::waitOutside): on the real clock it is the real wait; a test's clock looks at the object
// now and then in real time and lets its own time move between looks, so a time-out costs little
// real time while a signal from another process is still seen at once.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "plat/types.h"

namespace plat {

namespace detail {
struct SharedSegment;
}

// A named section, mapped whole and read-write for the life of the object. Any thread.
class SharedMemory {
 public:
  // Creates the section with `size` zero bytes, or opens the existing one (alreadyExisted(),
  // last error ERROR_ALREADY_EXISTS), which keeps its own size. size 0 is refused.
  SharedMemory(const std::string& name, size_t size);
  // Opens an existing section only; without one error() is ERROR_FILE_NOT_FOUND.
  explicit SharedMemory(const std::string& name);
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  bool valid() const { return data_ != nullptr; }
  DWORD error() const { return error_; }  // Windows number of a failure, 0 when valid
  bool alreadyExisted() const { return existed_; }
  const std::string& name() const { return name_; }
  void* data() const { return data_; }
  size_t size() const { return size_; }

  // Makes the section at least `size` bytes (it never shrinks) and maps it whole again: data()
  // and size() change. Other holders keep the view they have until they remap(). The holders
  // order growth and use among themselves (a named mutex); no other thread of this process may
  // use data() meanwhile. False with error() set when it cannot be enlarged or mapped: the old
  // view stays then.
  bool grow(size_t size);
  // Maps the section whole again at its present size (another holder may have grown it); the
  // same rules as grow.
  bool remap();

 private:
  std::string name_;
  std::shared_ptr<detail::SharedSegment> segment_;
  void* data_ = nullptr;
  size_t size_ = 0;
  DWORD error_ = 0;
  bool existed_ = false;
};

// A mutex across processes. Owned by a thread and recursive: the owner may take it again and
// releases it as often. An owner that ends (thread or process) without releasing abandons it:
// the next wait gets it with WAIT_ABANDONED_0. Any thread.
class SharedMutex {
 public:
  // Opens the mutex, creating it when there is none: then owned by the calling thread when
  // initialOwner, else free. alreadyExisted() and the last error as for SharedMemory.
  explicit SharedMutex(const std::string& name, bool initialOwner = false);
  // Destroying it while a thread owns it through this object keeps the mutex open until the
  // process ends, so that the owner's end still abandons it.
  ~SharedMutex();
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  bool valid() const { return block_ != nullptr; }
  DWORD error() const { return error_; }
  bool alreadyExisted() const { return existed_; }
  const std::string& name() const { return name_; }

  // WAIT_OBJECT_0 when taken, WAIT_ABANDONED_0 when taken from an owner that ended (it is owned
  // and usable then), WAIT_TIMEOUT after `ms` real milliseconds (INFINITE: never), WAIT_FAILED
  // with the last error set.
  DWORD wait(DWORD ms);
  // The same, the time-out on plat's clock (see the top of this file).
  DWORD waitOnClock(DWORD ms);
  // FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
  BOOL release();

 private:
  std::string name_;
  std::shared_ptr<detail::SharedSegment> segment_;
  void* block_ = nullptr;
  DWORD error_ = 0;
  bool existed_ = false;
  std::atomic<int> held_{0};  // times taken through this object and not yet released
};

// An event across processes: manual reset (stays set until reset; wakes every waiter) or auto
// reset (one waiter takes it and resets it). Any thread.
class SharedEvent {
 public:
  // Opens the event, creating it when there is none with these settings (an existing one keeps
  // its own). alreadyExisted() and the last error as for SharedMemory.
  SharedEvent(const std::string& name, bool manualReset, bool initialState);
  ~SharedEvent();
  SharedEvent(const SharedEvent&) = delete;
  SharedEvent& operator=(const SharedEvent&) = delete;

  bool valid() const { return block_ != nullptr; }
  DWORD error() const { return error_; }
  bool alreadyExisted() const { return existed_; }
  const std::string& name() const { return name_; }

  BOOL set();
  BOOL reset();
  // WAIT_OBJECT_0 when set (an auto-reset event is reset by it), WAIT_TIMEOUT after `ms` real
  // milliseconds (INFINITE: never), WAIT_FAILED with the last error set.
  DWORD wait(DWORD ms);
  // The same, the time-out on plat's clock (see the top of this file).
  DWORD waitOnClock(DWORD ms);
  bool isSet() const;

 private:
  std::string name_;
  std::shared_ptr<detail::SharedSegment> segment_;
  void* block_ = nullptr;
  DWORD error_ = 0;
  bool existed_ = false;
};

}  // namespace plat

// The Win32 shape of sections. Only paging-file backed sections (file INVALID_HANDLE_VALUE);
// a mapping handle is a kernel handle and is closed with CloseHandle. A view keeps its section
// open after the handle is closed, until UnmapViewOfFile.
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// A handle to the new section, or to the existing one with the last error ERROR_ALREADY_EXISTS
// (it keeps its own size); 0 on failure (size 0: ERROR_INVALID_PARAMETER; a file other than
// INVALID_HANDLE_VALUE: ERROR_NOT_SUPPORTED). attributes are ignored.
HANDLE CreateFileMapping(HANDLE file, const void* attributes, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, const std::string& name);
// A handle to an existing section, or 0 with ERROR_FILE_NOT_FOUND.
HANDLE OpenFileMapping(DWORD desiredAccess, BOOL inheritHandle, const std::string& name);
// Maps `bytes` (0: to the end) from the offset (a multiple of 65536); each call gives its own
// address. nullptr on failure with the last error set.
void* MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow,
                    size_t bytes);
// FALSE with ERROR_INVALID_ADDRESS for an address MapViewOfFile did not give.
BOOL UnmapViewOfFile(const void* baseAddress);
