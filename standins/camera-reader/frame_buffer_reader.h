#pragma once
// FrameBufferReader: the reader's side of the shared-memory frame buffer, as a virtual camera
// works it. It opens the mutex, the event and both sections by their names, publishing no header
// of its own, and reads by the writer's protocol: wait for the event, take the mutex, copy the
// header and (when new) the picture, reset the event, let the mutex go.
//
// Threads: one thread uses one reader (the mutex belongs to the thread that takes it). Waits run
// on real time. It never writes the header or the data section.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "plat/clock.h"
#include "plat/shared_event.h"
#include "plat/shared_memory.h"
#include "plat/shared_mutex.h"
#include "transport/frame_buffer_records.h"

namespace camerareader {

// SOI at the start, EOI at the end.
inline bool wholeJpeg(const std::string& picture) {
  const auto* p = reinterpret_cast<const unsigned char*>(picture.data());
  const size_t n = picture.size();
  return n >= 4 && p[0] == 0xFF && p[1] == 0xD8 && p[n - 2] == 0xFF && p[n - 1] == 0xD9;
}

enum class ReadOutcome {
  picture,     // a picture the reader had not seen: header and bytes copied
  nothingNew,  // woken without a new picture (a writer that went, or a fresh header)
  idle,        // no wake-up within the time
  lockFailed,  // the mutex was not had within 5 s, or the wait failed
  outOfRange,  // the header claims more bytes than the section holds
};

class FrameBufferReader {
 public:
  explicit FrameBufferReader(const std::string& name)
      : name_(name), mutex_(name), event_(sharedMemoryEventName(name), true, false) {}

  // Opens both sections once a writer has made them, looking every 10 ms up to waitMs.
  bool open(DWORD waitMs) {
    if (!mutex_.valid() || !event_.valid()) return false;
    const uint64_t deadline = GetTickCount64() + waitMs;
    for (;;) {
      header_ = std::make_unique<plat::SharedMemory>(sharedMemoryHeaderSectionName(name_));
      data_ = std::make_unique<plat::SharedMemory>(sharedMemoryDataSectionName(name_));
      // A writer publishes its header last: a capacity of 0 is one still being made.
      if (header_->valid() && data_->valid() && header_->size() >= SHARED_MEMORY_HEADER_SIZE &&
          sharedHeader().capacity > 0)
        return true;
      if (GetTickCount64() >= deadline) return false;
      Sleep(10);
    }
  }

  // The shared header as it lies now (outside the mutex: for what does not change, the capacity).
  TSharedMemoryHeaderRec sharedHeader() const {
    TSharedMemoryHeaderRec h;
    std::memcpy(&h, header_->data(), SHARED_MEMORY_HEADER_SIZE);
    return h;
  }

  // Waits up to idleMs for the event and reads under the mutex. The picture is copied when the
  // header's writeCount is above 0 and not lastWriteCount; header is copied in every case but
  // idle and lockFailed.
  ReadOutcome next(DWORD idleMs, int64_t lastWriteCount, TSharedMemoryHeaderRec& header,
                   std::string& picture) {
    if (event_.wait(idleMs) != WAIT_OBJECT_0) return ReadOutcome::idle;
    const DWORD locked = mutex_.wait(5000);
    if (locked != WAIT_OBJECT_0 && locked != WAIT_ABANDONED_0) return ReadOutcome::lockFailed;
    std::memcpy(&header, header_->data(), SHARED_MEMORY_HEADER_SIZE);
    ReadOutcome outcome = ReadOutcome::nothingNew;
    if (header.writeCount > 0 && header.writeCount != lastWriteCount) {
      const int64_t length = header.dataLength;
      if (length > 0 && uint64_t(length) > data_->size()) data_->remap();  // grown by the writer
      if (length >= 0 && uint64_t(length) <= data_->size()) {
        picture.assign(static_cast<const char*>(data_->data()), size_t(length));
        outcome = ReadOutcome::picture;
      } else {
        outcome = ReadOutcome::outOfRange;
      }
    }
    event_.reset();
    mutex_.release();
    return outcome;
  }

 private:
  std::string name_;
  plat::SharedMutex mutex_;
  plat::SharedEvent event_;
  std::unique_ptr<plat::SharedMemory> header_;
  std::unique_ptr<plat::SharedMemory> data_;
};

}  // namespace camerareader
