/*
 * Moves equal-sized blocks through a ring tracked by a write and a read index, where equal indexes
 * mean empty. Whole blocks enter through addBuffer and byte runs of other lengths through
 * addDataViaSlopBuffer; both end in addBufferLocked, which copies the block in and pushes the read
 * index on when the ring is full. The overflow flag raised there stays up until getBuffer reports
 * it or the queue is emptied. The two methods ending in Locked take no lock themselves, so their
 * callers must already hold it.
 */
#include "media/audio_queue.h"

#include <algorithm>
#include <cstring>

#include "plat/files.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

TAudioQueue::TAudioQueue(int32_t slots, int32_t bufferSize) : bufferSize_(bufferSize) {
  if (slots < 2) throw Exception("(TAudioQueue.Create) A queue needs at least two slots.");
  if (bufferSize < 1) throw Exception("(TAudioQueue.Create) The buffer size is less than 1.");
  // Every slot gets its full size here once, which is what lets addBufferLocked copy into it
  // without resizing.
  slots_.assign(size_t(slots), std::vector<uint8_t>(size_t(bufferSize)));
  slop_.assign(size_t(bufferSize), 0);
}

bool TAudioQueue::addBufferLocked(const uint8_t* data, int32_t length) {
  if (logging_) log_.insert(log_.end(), data, data + length);
  if (length != bufferSize_)
    throw Exception("(TAudioQueue.addBuffer) Number of bytes in the new buffer(" +
                    IntToStr(length) + ") does not equal the size of buffers in the queue(" +
                    IntToStr(bufferSize_) + ")");
  std::memcpy(slots_[size_t(writeIndex_)].data(), data, size_t(length));
  writeIndex_ = (writeIndex_ + 1) % int32_t(slots_.size());
  // With 4 slots, three writes leave the write index at 3; a fourth wraps it to 0, where it meets
  // a read index still at 0. Moving the read index to 1 gives up the oldest block and keeps a full
  // ring from looking empty.
  if (writeIndex_ != readIndex_) return true;
  overflow_ = true;
  readIndex_ = (readIndex_ + 1) % int32_t(slots_.size());
  return false;
}

bool TAudioQueue::addBuffer(const std::vector<uint8_t>& buffer) {
  TCriticalSectionGuard guard(lock_);
  return addBufferLocked(buffer.data(), int32_t(buffer.size()));
}

bool TAudioQueue::getBuffer(std::vector<uint8_t>& buffer, bool& overflowed) {
  TCriticalSectionGuard guard(lock_);
  // The flag is handed over before the empty test, so a reader learns of an overflow even when
  // there is no block to fetch.
  overflowed = overflow_;
  overflow_ = false;
  if (readIndex_ == writeIndex_) {
    buffer.clear();
    return false;
  }
  buffer = slots_[size_t(readIndex_)];
  readIndex_ = (readIndex_ + 1) % int32_t(slots_.size());
  return true;
}

bool TAudioQueue::isEmpty() {
  TCriticalSectionGuard guard(lock_);
  return readIndex_ == writeIndex_;
}

void TAudioQueue::emptyLocked() {
  writeIndex_ = 0;
  readIndex_ = 0;
  overflow_ = false;
  std::fill(slop_.begin(), slop_.end(), 0);
  slopFill_ = 0;
}

void TAudioQueue::addDataViaSlopBuffer(const std::vector<uint8_t>& bytes, bool resetFirst,
                                       bool& overflowed) {
  TCriticalSectionGuard guard(lock_);
  overflowed = false;
  if (resetFirst) emptyLocked();
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t room = size_t(bufferSize_ - slopFill_);
    // With 100-byte buffers and 70 bytes waiting, 150 new bytes are taken as 30 (block queued),
    // 100 (block queued) and 20, which wait for the next call.
    const size_t take = std::min(room, bytes.size() - at);
    std::memcpy(slop_.data() + slopFill_, bytes.data() + at, take);
    slopFill_ += int32_t(take);
    at += take;
    if (slopFill_ < bufferSize_) continue;
    // Reset before the add, so the slop buffer counts as empty even when an overflow ends the loop
    // early.
    slopFill_ = 0;
    if (!addBufferLocked(slop_.data(), bufferSize_)) {
      // The rest of this stream is dropped with the oldest buffer.
      overflowed = true;
      lastOverflow_ = Now();
      return;
    }
  }
}

void TAudioQueue::clearTheSlopBuffer() {
  TCriticalSectionGuard guard(lock_);
  std::fill(slop_.begin(), slop_.end(), 0);
  slopFill_ = 0;
}

void TAudioQueue::clear() {
  TCriticalSectionGuard guard(lock_);
  emptyLocked();
}

void TAudioQueue::startLogging() {
  TCriticalSectionGuard guard(lock_);
  logging_ = true;
}

void TAudioQueue::stopLogging(const std::string& fileName) {
  TCriticalSectionGuard guard(lock_);
  if (!logging_) return;
  logging_ = false;
  if (!fileName.empty() &&
      !plat::writeWholeFile(fileName, std::string(log_.begin(), log_.end())))
    throw Exception("(TAudioQueue.stopLogging) Unable to write the log file: " + fileName);
  log_.clear();
}

int32_t TAudioQueue::slopFillCount() {
  TCriticalSectionGuard guard(lock_);
  return slopFill_;
}

TDateTime TAudioQueue::lastOverflowTime() {
  TCriticalSectionGuard guard(lock_);
  return lastOverflow_;
}
