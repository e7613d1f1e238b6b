#include "transport/shared_memory_with_mutex.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "foundation/text/vocabulary.h"
#include "plat/debug_output.h"
#include "plat/errors.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Raises the message after writing it to the debug output.
[[noreturn]] void raiseLogged(const std::string& message) {
  OutputDebugString(message);
  throw Exception(message);
}

// Raises for an object of the frame buffer that could not be had: one that another user holds
// under the name (never used), or the system's error.
[[noreturn]] void raiseRefused(const std::string& name, DWORD error) {
  if (error == ERROR_ACCESS_DENIED)
    throw Exception("(TSharedMemoryWithMutex.Create) The name " + name +
                    " is taken by another user.");
  RaiseLastOSError(error);
}

// A section of at least `size` bytes under the name; the system's error when it is refused.
std::unique_ptr<plat::SharedMemory> openSection(const std::string& name, size_t size) {
  auto section = std::make_unique<plat::SharedMemory>(name, size);
  if (!section->valid()) raiseRefused(name, section->error());
  // An existing section keeps its size: one made smaller by another holder grows here.
  if (section->size() < size && !section->grow(size)) RaiseLastOSError(section->error());
  return section;
}

}  // namespace

TSharedMemoryWithMutex::TSharedMemoryWithMutex(int64_t capacity, const std::string& mutexName)
    : TPostMessageUserData("TSharedMemoryWithMutex.Create") {
  if (capacity <= 0)
    throw Exception(
        "(TSharedMemoryWithMutex.Create) Initial size can not be less than or equal to 0.");
  mutexName_ = Trim(mutexName);
  if (mutexName_.empty())
    throw Exception("(TSharedMemoryWithMutex.Create) The mutex name can not be empty.");
  header_.capacity = capacity;

  mutex_ = std::make_unique<plat::SharedMutex>(mutexName_, false);
  if (!mutex_->valid()) raiseRefused(mutexName_, mutex_->error());
  event_ = std::make_unique<plat::SharedEvent>(sharedMemoryEventName(mutexName_), true, false);
  if (!event_->valid()) raiseRefused(event_->name(), event_->error());
  dataSection_ = openSection(sharedMemoryDataSectionName(mutexName_), size_t(capacity));
  headerSection_ =
      openSection(sharedMemoryHeaderSectionName(mutexName_), SHARED_MEMORY_HEADER_SIZE);
  publish();
}

TSharedMemoryWithMutex::~TSharedMemoryWithMutex() {
  while (lockCount_.load() > 0 && mutex_->release()) --lockCount_;
  event_->set();
}

void TSharedMemoryWithMutex::refresh() {
  std::lock_guard lk(stateLock_);
  std::memcpy(&header_, headerSection_->data(), SHARED_MEMORY_HEADER_SIZE);
}

void TSharedMemoryWithMutex::publish() {
  std::lock_guard lk(stateLock_);
  std::memcpy(headerSection_->data(), &header_, SHARED_MEMORY_HEADER_SIZE);
}

int64_t TSharedMemoryWithMutex::getCapacity() {
  std::lock_guard lk(stateLock_);
  refresh();
  return header_.capacity;
}

int64_t TSharedMemoryWithMutex::getDataSize() {
  std::lock_guard lk(stateLock_);
  refresh();
  return header_.dataLength;
}

int64_t TSharedMemoryWithMutex::getWriteCount() {
  std::lock_guard lk(stateLock_);
  refresh();
  return header_.writeCount;
}

void TSharedMemoryWithMutex::getHeader(TSharedMemoryHeaderRec& header) {
  std::lock_guard lk(stateLock_);
  header = header_;
}

bool TSharedMemoryWithMutex::lock(DWORD timeoutMs) {
  const DWORD outcome = mutex_->waitOnClock(timeoutMs);
  switch (outcome) {
    case WAIT_OBJECT_0: ++lockCount_; return true;
    case WAIT_TIMEOUT: return false;
    case WAIT_ABANDONED_0:
      // The wait made this thread the owner: give the mutex back, so that the next lock of any
      // side gets it instead of finding it held for ever.
      mutex_->release();
      raiseLogged(
          "(TSharedMemoryWithMutex.waitForMutex) The mutex was abandoned while trying to acquire "
          "ownership");
    case WAIT_FAILED:
      raiseLogged("(TSharedMemoryWithMutex.waitForMutex) Error(" + UIntToStr(GetLastError()) +
                  ") occurred while attempting to acquire the Mutex");
    case WAIT_IO_COMPLETION:
      raiseLogged(
          "(TSharedMemoryWithMutex.waitForMutex) IO completion wait result received while "
          "attempting to acquire the Mutex");
    default:
      raiseLogged(
          "(TSharedMemoryWithMutex.waitForMutex) Received an unknown wait result while   "
          "attempting to acquire the Mutex");
  }
}

void TSharedMemoryWithMutex::unlock() {
  // Only a release that the calling thread may make counts.
  if (lockCount_.load() > 0 && mutex_->release()) --lockCount_;
}

void TSharedMemoryWithMutex::reInitialize(int64_t newSize) {
  if (newSize <= 0)
    throw Exception(
        "(TSharedMemoryWithMutex.reInitialize) The new size is less than or equal to 0.");
  std::lock_guard lk(stateLock_);
  // A named section keeps its size while anyone holds it: it grows in place, and readers map
  // it again when the header tells them of more bytes than their view holds.
  if (!dataSection_->grow(size_t(newSize))) RaiseLastOSError(dataSection_->error());
  header_.capacity = newSize;
  publish();
}

void TSharedMemoryWithMutex::ensureCapacity(int64_t length) {
  std::lock_guard lk(stateLock_);
  refresh();
  if (length > header_.capacity) reInitialize(length);
  // Another holder may have grown the section (and the capacity) beyond this object's view.
  if (length > 0 && size_t(length) > dataSection_->size() && !dataSection_->grow(size_t(length)))
    RaiseLastOSError(dataSection_->error());
}

bool TSharedMemoryWithMutex::doSaveBuffer(const void* buffer, int64_t length) {
  if (!buffer)
    throw Exception(
        "(TSharedMemoryWithMutex.doSaveBuffer) The source buffer pointer is unassigned.");
  if (length < 0)
    throw Exception("(TSharedMemoryWithMutex.doSaveBuffer) The length is negative: " +
                    IntToStr(length));
  std::lock_guard lk(stateLock_);
  if (length > 0) std::memcpy(dataSection_->data(), buffer, size_t(length));
  ++header_.writeCount;
  header_.dataLength = length;
  publish();
  return event_->set() != 0;
}

bool TSharedMemoryWithMutex::saveBuffer(const void* buffer, int64_t length) {
  std::lock_guard lk(stateLock_);
  ensureCapacity(length);
  return doSaveBuffer(buffer, length);
}

bool TSharedMemoryWithMutex::saveStream(const std::string* stream) {
  if (!stream)
    throw Exception("(TSharedMemoryWithMutex.saveStream) The source stream is unassigned.");
  return saveBuffer(stream->data(), int64_t(stream->size()));
}

bool TSharedMemoryWithMutex::saveBuffer_jpeg(const void* buffer, int64_t length, bool adjust,
                                             int32_t contrast, int32_t brightnessBoost) {
  if (!buffer)
    throw Exception(
        "(TSharedMemoryWithMutex.saveBuffer_jpeg) The source buffer pointer is unassigned.");
  std::lock_guard lk(stateLock_);
  ensureCapacity(length);
  header_.adjust = adjust ? 1 : 0;
  header_.contrast = contrast;
  header_.brightnessBoost = brightnessBoost;
  return doSaveBuffer(buffer, length);
}

const void* TSharedMemoryWithMutex::validData(const char* method) {
  const int64_t length = header_.dataLength;
  if (length > 0 && size_t(length) > dataSection_->size()) dataSection_->remap();
  if (length < 0 || (length > 0 && size_t(length) > dataSection_->size()))
    throw Exception(std::string("(TSharedMemoryWithMutex.") + method +
                    ") The data length in the shared header is out of range: " + IntToStr(length));
  return dataSection_->data();
}

void TSharedMemoryWithMutex::loadStream(std::string* stream, bool resetEvent) {
  if (!stream)
    throw Exception("(TSharedMemoryWithMutex.loadStream) The destination stream is unassigned.");
  std::lock_guard lk(stateLock_);
  refresh();
  const void* data = validData("loadStream");
  stream->assign(static_cast<const char*>(data), size_t(header_.dataLength));
  if (resetEvent) event_->reset();
}

void TSharedMemoryWithMutex::loadBuffer(void* buffer, int64_t capacity, bool resetEvent) {
  if (!buffer)
    throw Exception(
        "(TSharedMemoryWithMutex.loadBuffer) The destination buffer pointer is unassigned.");
  std::lock_guard lk(stateLock_);
  refresh();
  const void* data = validData("loadBuffer");
  if (capacity < header_.dataLength)
    throw Exception(
        "(TSharedMemoryWithMutex.loadBuffer) The destination buffer is not big enough to receive "
        "the incoming byes.");
  if (header_.dataLength > 0) std::memcpy(buffer, data, size_t(header_.dataLength));
  if (resetEvent) event_->reset();
}

TWaitResult TSharedMemoryWithMutex::waitForData(DWORD timeoutMs) {
  switch (event_->waitOnClock(timeoutMs)) {
    case WAIT_OBJECT_0: return wrSignaled;
    case WAIT_TIMEOUT: return wrTimeout;
    case WAIT_ABANDONED_0: return wrAbandoned;
    case WAIT_IO_COMPLETION: return wrIOCompletion;
    default: return wrError;
  }
}

TWaitResult TSharedMemoryWithMutex::waitForever() { return waitForData(INFINITE); }

bool TSharedMemoryWithMutex::signal() { return event_->set() != 0; }

namespace {

// The process's frame buffer and its guard; neither is ever destroyed, so a thread that asks
// during the program's end finds them.
std::mutex& globalFrameBufferMutex() {
  static auto* m = new std::mutex;
  return *m;
}

ISharedMemoryWithMutex*& globalFrameBuffer() {
  static ISharedMemoryWithMutex* instance = nullptr;
  return instance;
}

}  // namespace

IPtr<ISharedMemoryWithMutex> getGlobalSharedMemoryWithMutex() {
  std::lock_guard lk(globalFrameBufferMutex());
  ISharedMemoryWithMutex*& instance = globalFrameBuffer();
  if (!instance) {
    static const bool releasedAtExit = std::atexit(releaseGlobalSharedMemoryWithMutex) == 0;
    (void)releasedAtExit;
    auto* made =
        new TSharedMemoryWithMutex(SHARED_FRAME_BUFFER_DATA_SIZE, SHARED_FRAME_BUFFER_NAME);
    made->_AddRef();
    instance = made;
  }
  return IPtr<ISharedMemoryWithMutex>(instance);
}

void releaseGlobalSharedMemoryWithMutex() {
  ISharedMemoryWithMutex* gone = nullptr;
  {
    std::lock_guard lk(globalFrameBufferMutex());
    std::swap(gone, globalFrameBuffer());
  }
  // The last holder in the process closes the four objects; without another process holding
  // them their names go with them.
  if (gone) gone->_Release();
}
