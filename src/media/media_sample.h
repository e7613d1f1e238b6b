#pragma once
// TMediaSample and TMemAllocator: the memory a pin fills and hands downstream in the push model:
// a fixed-size buffer with its valid length, start and stop times (100-ns units) and sync-point
// flag, and the allocator that gives a pin its buffers after the pin has decided their size.
//
// Threads: a sample belongs to one thread at a time (the streaming thread that fills it, then
// the filter it is delivered to); the allocator's calls take its own lock.
// Never: a sample never grows; its size is fixed by the allocator's properties.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "media/graph_helpers.h"
#include "rtl/interfaces.h"

struct ALLOCATOR_PROPERTIES {
  int32_t cBuffers = 0;
  int32_t cbBuffer = 0;
  int32_t cbAlign = 0;
  int32_t cbPrefix = 0;
};

class TMediaSample {
 public:
  explicit TMediaSample(int32_t size) : data_(size_t(size > 0 ? size : 0)) {}

  uint8_t* GetPointer() { return data_.data(); }
  int32_t GetSize() const { return int32_t(data_.size()); }
  int32_t GetActualDataLength() const { return actual_; }
  void SetActualDataLength(int32_t length) { actual_ = length; }
  void SetTime(REFERENCE_TIME start, REFERENCE_TIME stop) {
    start_ = start;
    stop_ = stop;
    timed_ = true;
  }
  bool GetTime(REFERENCE_TIME& start, REFERENCE_TIME& stop) const {
    start = start_;
    stop = stop_;
    return timed_;
  }
  void SetSyncPoint(bool value) { syncPoint_ = value; }
  bool IsSyncPoint() const { return syncPoint_; }

 private:
  std::vector<uint8_t> data_;
  int32_t actual_ = 0;
  REFERENCE_TIME start_ = 0;
  REFERENCE_TIME stop_ = 0;
  bool timed_ = false;
  bool syncPoint_ = false;
};

class TMemAllocator {
 public:
  // Takes the request as it is (at least one buffer, no alignment or prefix of its own) and
  // tells what it took.
  HRESULT SetProperties(const ALLOCATOR_PROPERTIES& request, ALLOCATOR_PROPERTIES& actual);
  ALLOCATOR_PROPERTIES properties();
  // A new sample of the decided size.
  std::unique_ptr<TMediaSample> GetBuffer();

 private:
  std::mutex lock_;
  ALLOCATOR_PROPERTIES properties_;
};
