/*
 * Attaches to a frame buffer that a writer has made and copies out pictures not yet seen. open
 * fills header_, data_ and then mutex_, and isOpen looks at mutex_ alone, so that one must be set
 * last. readNewest compares the shared write count with lastWriteCount_ to tell a new picture from
 * one already copied.
 */
#include "transport/frame_buffer_reader.h"

#include <cstring>

bool TFrameBufferReader::open() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (isOpen()) return true;
  auto header = std::make_unique<plat::SharedMemory>(sharedMemoryHeaderSectionName(mutexName_));
  if (!header->valid() || header->size() < SHARED_MEMORY_HEADER_SIZE) return false;
  auto data = std::make_unique<plat::SharedMemory>(sharedMemoryDataSectionName(mutexName_));
  if (!data->valid()) return false;
  // A writer publishes its header last: a capacity of 0 is a buffer still being made. Read
  // outside the mutex, which this reader may not make: the capacity is only a sign of life.
  int64_t capacity = 0;
  std::memcpy(&capacity, header->data(), sizeof capacity);
  if (capacity <= 0) return false;
  header_ = std::move(header);
  data_ = std::move(data);
  mutex_ = std::make_unique<plat::SharedMutex>(mutexName_);
  if (!mutex_->valid()) {
    // An invalid mutex object still makes isOpen true, so everything must be dropped before
    // returning.
    close();
    return false;
  }
  return true;
}

void TFrameBufferReader::close() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  mutex_.reset();
  data_.reset();
  header_.reset();
  // After a reopen the first picture counts as new, even if its write count equals the last one
  // read before.
  lastWriteCount_ = 0;
}

TFrameBufferReadOutcome TFrameBufferReader::readNewest(DWORD lockWaitMs, std::string& picture,
                                                        TSharedMemoryHeaderRec& header) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(owner_);
  if (!isOpen()) return TFrameBufferReadOutcome::nothingNew;
  const DWORD locked = mutex_->waitOnClock(lockWaitMs);
  // An abandoned mutex also belongs to this thread now, so it is read and released like a normal
  // one.
  if (locked != WAIT_OBJECT_0 && locked != WAIT_ABANDONED_0) return TFrameBufferReadOutcome::busy;
  std::memcpy(&header, header_->data(), SHARED_MEMORY_HEADER_SIZE);
  TFrameBufferReadOutcome outcome = TFrameBufferReadOutcome::nothingNew;
  if (header.writeCount > 0 && header.writeCount != lastWriteCount_) {
    const int64_t length = header.dataLength;
    if (length > 0 && uint64_t(length) > data_->size()) data_->remap();  // grown by the writer
    // Tested again because the remap may not have made the section large enough. A length of 0
    // passes and yields an empty picture.
    if (length >= 0 && uint64_t(length) <= data_->size()) {
      picture.assign(static_cast<const char*>(data_->data()), size_t(length));
      // Moves on only after a copy, so a picture that was out of range is tried again on the next
      // call.
      lastWriteCount_ = header.writeCount;
      outcome = TFrameBufferReadOutcome::picture;
    } else {
      outcome = TFrameBufferReadOutcome::outOfRange;
    }
  }
  mutex_->release();
  return outcome;
}
