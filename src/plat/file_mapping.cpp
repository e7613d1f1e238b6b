/*
 * Builds Win32 file mapping calls on shared memory segments and mmap. Creating or opening a
 * section obtains a SharedSegment, wraps it in a MappingObject and registers that as a kernel
 * handle. Mapping looks the object up by handle, maps the segment's descriptor and records the
 * address in a process-wide table, which unmapping needs to find the length again. Handle and view
 * each hold a shared reference to the segment, so either may go first.
 */
#include "plat/file_mapping.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "plat/detail/errno_errors.h"
#include "plat/detail/kernel.h"
#include "plat/detail/shared_segment.h"
#include "plat/errors.h"

namespace plat::detail {

namespace {

class MappingObject final : public KernelObject {
 public:
  MappingObject(std::shared_ptr<SharedSegment> s, bool w) : segment(std::move(s)), writable(w) {}
  bool isSignaled(DWORD) const override { return false; }
  std::shared_ptr<SharedSegment> segment;
  // Fixed when the handle is made; MapViewOfFile refuses a write view when it is false.
  bool writable;
};

// UnmapViewOfFile gets only an address while munmap also needs a length, so the length is kept
// here.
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

using namespace plat::detail;

HANDLE CreateFileMapping(HANDLE file, const void* attributes, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, const std::string& name) {
  (void)attributes;
  if (file != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  // Compared as a whole value, so PAGE_READWRITE combined with another bit is refused too.
  if (protect != PAGE_READWRITE && protect != PAGE_READONLY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The cast comes first because shifting a 32-bit value by 32 is undefined. High 1 and low 0 give
  // 4294967296 bytes.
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
  // Set last, so that nothing done while adding the handle can hide whether the section was new.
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
  // FILE_MAP_ALL_ACCESS (0x000F001F) contains the 0x0002 bit and so counts as writable.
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
  // Refusing an offset at or past the end also keeps the unsigned subtraction below from wrapping.
  if (offset % 65536 != 0 || offset >= total) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bytes == 0) bytes = total - size_t(offset);
  // With a total of 100000 and offset 65536, at most 34464 bytes can be mapped.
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
  // Declared outside the lock, so a last reference to the segment is released after the table is
  // unlocked.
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
  // The entry is erased before this call: once unmapped, the address may be given to another
  // thread's view, whose new entry must not be the one removed.
  munmap(const_cast<void*>(baseAddress), v.length);
  return 1;
}
