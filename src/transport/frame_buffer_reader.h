#pragma once
// TFrameBufferReader: a reader of the shared-memory frame buffer inside the system (the video
// preview), beside the outside virtual camera. It opens the two sections and the mutex of the
// buffer by their names once a writer has made them, and never makes them itself, never writes
// the header or the data and never resets the event: the camera's own wake-ups stay its own.
// Each read takes the mutex (a short wait on plat's clock), looks at the header's writeCount and
// copies the picture only when it is one the reader has not had.
//
// Threads: the thread that made the reader is its owner and alone uses it (the mutex belongs to
// the thread that takes it; a thread checker holds the rule). It never waits longer than the wait
// it is given, and never copies more than the data section holds.
#include <cstdint>
#include <memory>
#include <string>

#include "plat/shared_memory.h"
#include "plat/shared_mutex.h"
#include "plat/thread_checker.h"
#include "plat/types.h"
#include "transport/frame_buffer_records.h"

enum class TFrameBufferReadOutcome {
  picture,     // a picture the reader had not had: copied
  nothingNew,  // the same picture, a fresh header (writeCount 0) or no picture yet
  busy,        // the mutex was not had within the wait
  outOfRange,  // the header claims more bytes than the section holds (nothing copied)
};

class TFrameBufferReader {
 public:
  explicit TFrameBufferReader(const std::string& mutexName) : mutexName_(mutexName) {}
  TFrameBufferReader(const TFrameBufferReader&) = delete;
  TFrameBufferReader& operator=(const TFrameBufferReader&) = delete;

  const std::string& mutexName() const { return mutexName_; }
  // Opens the sections and the mutex when a writer has made the buffer (its header published,
  // a capacity above 0); false, holding nothing, when there is none. True at once when open.
  bool open();
  bool isOpen() const { return mutex_ != nullptr; }
  // Lets everything go.
  void close();

  // Reads under the mutex (waiting at most lockWaitMs on plat's clock). A picture is copied into
  // `picture` when the header's writeCount is above 0 and differs from the last one read; the
  // header is copied in every outcome but busy. An unopened reader has nothing new.
  TFrameBufferReadOutcome readNewest(DWORD lockWaitMs, std::string& picture,
                                     TSharedMemoryHeaderRec& header);
  // The writeCount of the last picture read (0: none yet).
  int64_t lastWriteCount() const { return lastWriteCount_; }

 private:
  plat::ThreadChecker owner_;
  std::string mutexName_;
  std::unique_ptr<plat::SharedMemory> header_;
  std::unique_ptr<plat::SharedMemory> data_;
  std::unique_ptr<plat::SharedMutex> mutex_;
  int64_t lastWriteCount_ = 0;
};
