/*
 * Holds a named section through a shared segment and keeps its address and size at hand for
 * callers. The constructors acquire the segment; grow() enlarges the object behind it and leaves
 * the mapping to remap(), which works from the size the object really has.
 */
#include "plat/shared_memory.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plat/detail/errno_errors.h"
#include "plat/detail/shared_segment.h"
#include "plat/errors.h"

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
  // The last error is set on success too, which is how a creator learns that the section was
  // already there.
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
  // A mapping of zero length is not possible, so an empty object is refused here.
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
  // Never shrinks: if another holder has already grown 4096 bytes to 8192, grow(6000) truncates
  // nothing and remap() maps all 8192.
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
  // The new view is made before the old one is unmapped, so a failure leaves the old pointers
  // usable.
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, segment_->fd, 0);
  if (base == MAP_FAILED) {
    error_ = WinErrorFromErrno(errno);
    return false;
  }
  munmap(segment_->base, segment_->size);
  // The segment's fields and this object's copies must change together, since the next remap()
  // unmaps by the segment's.
  segment_->base = data_ = base;
  segment_->size = size_ = size;
  return true;
}

}  // namespace plat
