#pragma once
// TBufferStorage: one buffer channel of a chain's buffer store: a byte queue of 16-bit PCM from
// one sound source, oldest bytes first, that the mix takes from the front and adds sample by
// sample into a media sample. A muted channel is emptied by the mix all the same but adds
// nothing.
//
// Threads: any thread; every operation holds the channel's own lock (the last lock in the
// store's order: main, event, channel).
// Never: it never shrinks its array (growth in steps of the increment size), so a channel that
// has reached its working size allocates nothing more.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/threads/critical_section_extended.h"
#include "rtl/interfaces.h"

// The operations of doGetOrMix.
inline constexpr int BUFFER_OPERATION_COPY = 0;
inline constexpr int BUFFER_OPERATION_MIX = 1;

class TBufferStorage {
 public:
  // An empty ID raises "(TBufferStorage.Create) The ID must not be empty."; an increment size of
  // 0 raises "(TBufferStorage.Create) Increment size is zero.". userData may be nil.
  TBufferStorage(const std::string& id, uint32_t initialSize, uint32_t incrementSize,
                 IPtr<IInterface> userData = nullptr);
  TBufferStorage(const TBufferStorage&) = delete;
  TBufferStorage& operator=(const TBufferStorage&) = delete;

  // Appends the bytes behind the last valid one; returns the count after the add. A null
  // pointer raises; a length of 0 or less adds nothing.
  int32_t add(const void* data, int32_t length);
  int32_t getCount();
  std::string getID() const { return id_; }
  // Empties the queue; the memory stays.
  void clear();
  // True when at least `bytes` are held; bytes <= 0 raises.
  bool isEnoughData(int32_t bytes);

  // Copy (0) or mix (1) up to bytesRequested from the front into destination, then drops what
  // was taken. The mix adds 16-bit samples with saturation at -32768..32767.
  bool doGetOrMix(int operation, void* destination, int32_t& bytesDone, int bitsPerSample,
                  int32_t bytesRequested);
  bool mix(void* destination, int32_t& bytesDone, int bitsPerSample, int32_t bytesRequested) {
    return doGetOrMix(BUFFER_OPERATION_MIX, destination, bytesDone, bitsPerSample,
                      bytesRequested);
  }

  bool removeWhenDrained() const { return removeWhenDrained_; }
  void setRemoveWhenDrained(bool value) { removeWhenDrained_ = value; }
  bool isMuted() const { return isMuted_; }
  void setIsMuted(bool value) { isMuted_ = value; }
  IPtr<IInterface> userData() const { return userData_; }

 private:
  const std::string id_;
  const uint32_t incrementSize_;
  const IPtr<IInterface> userData_;
  TCriticalSectionExtended lock_{"TBufferStorage", 0};
  std::vector<uint8_t> data_;  // bytes 0..highIndex_ are valid
  int32_t highIndex_ = -1;
  // Set under the owning collection's main lock; read by the mix under the same lock.
  bool removeWhenDrained_ = false;
  bool isMuted_ = false;
};
