#pragma once
// Named shared memory: a section shared between the processes of a desktop (the shared mutex and
// event are in shared_mutex.h and shared_event.h, the Win32 mapping handles in file_mapping.h).
// Any thread may use a section object; growing it is ordered by its holders (a shared mutex).
//
// Names: every object is a POSIX shared-memory object whose name starts with the user's id and a
// hash of the desktop (env PLAT_DESKTOP, read when the object is opened), so two users of one
// machine, and suites running side by side, never meet. Objects are made owner-only (0600). An
// object under the name that is not the user's alone (another user's, or one whose mode lets
// anyone else in) is taken: opening it fails with ERROR_ACCESS_DENIED, and it is never read or
// written. Sections, mutexes and events are separate name spaces. "Global\" and "Local\"
// prefixes are dropped. An empty name makes an unnamed object, private to the process (and to
// children it forks).
//
// Lifetime, as on Windows: a named object lives while any process holds it open (a handle, a
// view, a SharedMemory, SharedMutex or SharedEvent) and goes with its last holder, also when the
// holders died. The first holder sets it up: a section gets its size then and keeps it while
// anyone holds it. (Each holder keeps a shared file lock on the object; a closer that finds no
// other holder removes the name, an opener that finds a name nobody holds replaces it.)
// A process made by fork() must not close what it inherited: it ends with _exit or exec.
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

}  // namespace plat
