#pragma once
// TAudioQueue: a fixed ring of equal-sized sound buffers between a producer and a consumer, and
// the slop buffer that cuts an arbitrary byte stream into queue-sized blocks. A full queue drops
// its oldest buffer and reports the overflow once, at the next read. While logging, every added
// buffer is also collected for a file.
//
// Threads: any thread; every operation holds the queue's lock. The slop buffer belongs to the
// producer side.
// Never: it never grows; a buffer of another size is refused and leaves the queue unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "plat/critical_section.h"
#include "rtl/datetime.h"

class TAudioQueue {
 public:
  // slots ≥ 2 and bufferSize ≥ 1, else raises. A queue of n slots holds n - 1 buffers.
  TAudioQueue(int32_t slots, int32_t bufferSize);

  int32_t bufferSize() const { return bufferSize_; }
  // False when the queue was full: the oldest buffer was dropped to make room.
  bool addBuffer(const std::vector<uint8_t>& buffer);
  // Reports and clears the overflow flag; false (and an empty buffer) when empty.
  bool getBuffer(std::vector<uint8_t>& buffer, bool& overflowed);
  bool isEmpty();
  // Cuts bytes into buffers through the slop buffer (emptying the queue and the slop buffer
  // first with resetFirst); an overflow drops the rest of the bytes and sets overflowed.
  void addDataViaSlopBuffer(const std::vector<uint8_t>& bytes, bool resetFirst, bool& overflowed);
  void clearTheSlopBuffer();
  void clear();
  void startLogging();
  // Ends logging; with a file name the collected bytes are written to it.
  void stopLogging(const std::string& fileName);

  int32_t slopFillCount();
  TDateTime lastOverflowTime();

 private:
  bool addBufferLocked(const uint8_t* data, int32_t length);
  void emptyLocked();

  TCriticalSection lock_;
  const int32_t bufferSize_;
  std::vector<std::vector<uint8_t>> slots_;
  int32_t writeIndex_ = 0;
  int32_t readIndex_ = 0;
  bool overflow_ = false;
  std::vector<uint8_t> slop_;
  int32_t slopFill_ = 0;
  TDateTime lastOverflow_ = 0;
  bool logging_ = false;
  std::vector<uint8_t> log_;
};
