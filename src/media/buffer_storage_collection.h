#pragma once
// TBufferStorageCollection: a chain's buffer store: named buffer channels (one per sound source,
// keyed by a trimmed, upper-cased buffer ID), the master channel whose sample times are the
// clock of the chain's output, the two waiting rules of the streaming thread (data ready: the
// master channel's newest time lies beyond the given time; enough data: every channel holds a
// media sample's worth) and a posting thread that adds the blocks of producers that must not
// block, in posting order. TBufStorCollection_wavaudio adds the wave format and the mix.
//
// Threads: producers call addData / addDataAndSetSampleTime from their own thread, or postData /
// postDataAndSetSampleTime from a thread that must not wait (they only post). One streaming
// thread calls the blocking waits and the mixes (a checker holds it to the first thread that
// does). Any thread may call the rest. Lock order: main lock, event lock, a channel's lock.
// Never: the posting thread never ends on a bad block: it drops the block, logs the message to
// the component log once per kind and goes on. The collection joins its posting thread before
// it is freed, so no queued block outlives it. A wait never outlasts prepareForShutdown.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/threads/critical_section_extended.h"
#include "media/buffer_storage.h"
#include "plat/sync.h"
#include "plat/thread_checker.h"
#include "plat/wave_devices.h"
#include "rtl/interfaces.h"

enum TBufStorBlockStyle { bsbsDataReady = 0, bsbsEnoughData = 1 };

struct TBufStorCountExtendedRec {
  int32_t numActiveDataBuffers = 0;
  int32_t minDataBufferCount = 0;
  std::string channelIDOfMin;
  int32_t maxDataBufferCount = 0;
  std::string channelIDOfMax;
  bool homogeneousDataBufferCounts = false;
};

// The longest single wait of the streaming thread, in ms (500 seconds).
inline constexpr uint32_t BUFFER_COLLECTION_WAIT_MS = 500000;
// The push source's initial and increment sizes of every channel.
inline constexpr uint32_t BUFFER_COLLECTION_CHANNEL_SIZE = 10000;

class TProcessPostedBuffers_thread;

class TBufferStorageCollection {
 public:
  // The trimmed name empty raises "(TBufferStorageCollection.Create) The collection name is
  // empty". Starts the posting thread, named after the collection with "_bufthread".
  TBufferStorageCollection(TBufStorBlockStyle blockStyle, const std::string& name,
                           uint32_t initialSize, uint32_t incrementSize);
  // Shuts down (when not done yet) and waits until the posting thread has added what was
  // posted before and ended.
  virtual ~TBufferStorageCollection();
  TBufferStorageCollection(const TBufferStorageCollection&) = delete;
  TBufferStorageCollection& operator=(const TBufferStorageCollection&) = delete;

  static std::string normalizeBufferID(const std::string& id);

  const std::string& name() const { return name_; }
  TBufStorBlockStyle blockStyle() const { return blockStyle_; }

  // The channel or nil; it stays valid until it is removed or the collection ends.
  TBufferStorage* getBufferByID(const std::string& id);
  bool removeBuffer(const std::string& id);
  int32_t addData(const std::string& id, const void* data, bool removeWhenDrained,
                  int32_t length);
  int32_t addDataAndSetSampleTime(const std::string& id, const void* data, int32_t length,
                                  double sampleTime);
  // Copy the bytes and post them to the posting thread; they return at once. A post after the
  // posting thread has ended raises the OS error.
  void postData(const std::string& id, const void* data, bool removeWhenDrained, int32_t length);
  void postDataAndSetSampleTime(const std::string& id, const void* data, int32_t length,
                                double sampleTime);
  void initializeBufferWithUserDataIntf(const std::string& id, bool removeWhenDrained,
                                        const IPtr<IInterface>& userData);
  void setIsMuted(const std::string& id, bool muted);

  bool isEnoughData(int32_t bytes);
  bool isDataReady(double sampleTime);
  // The streaming thread's waits: true when the condition holds; false with shuttingDown true
  // once prepareForShutdown has run (also for a wait that begins after it), false with
  // shuttingDown false when 500 s pass without it. The condition is tested again after each
  // wake.
  bool isDataReadyOrBlock(bool& shuttingDown, double sampleTime);
  bool isEnoughDataOrBlock(int32_t bytes, bool& shuttingDown);

  // Empties every channel; the channels, the master ID and the times stay.
  void flush();
  void getBufStorCountExtended(TBufStorCountExtendedRec& record);
  // Marks the collection shutting down, asks the posting thread to end behind the blocks
  // already posted, and releases a waiting streaming thread.
  void prepareForShutdown();

  std::string masterBufferID();
  double penultimateSampleTime();
  double lastSampleTime();

  // For the posting thread: adds one posted block (its checks raise).
  void addPostedBlock(const IPtr<IInterface>& posted);

 protected:
  // The mix of every channel present at the call into destination (bitsPerSample of the
  // format); drained channels with their flag are removed and their request steps told.
  bool doMixData(void* destination, int32_t bytes, int bitsPerSample, bool zeroFill,
                 std::vector<std::string>& removedBufferIDs);
  // Held by the mixes of the derived class.
  TCriticalSectionExtended mainLock_{"TBufferStorageCollection.Create::main", 0};
  plat::ThreadChecker streamingThread_;
  double penultimateTime_ = 0;
  double lastTime_ = 0;
  std::string masterID_;

 private:
  TBufferStorage* findLocked(const std::string& normalizedID);
  TBufferStorage* findOrCreateLocked(const std::string& normalizedID);
  int32_t addDataLocked(const std::string& normalizedID, const void* data,
                        bool removeWhenDrained, int32_t length, bool& signal);
  bool isEnoughDataLocked(int32_t bytes);
  bool isDataReadyLocked(double sampleTime);
  void post(const std::string& id, const void* data, int32_t length, double sampleTime,
            bool removeWhenDrained, uint8_t postType);
  // One wait of the streaming thread on `condition` (under the main lock).
  template <class Condition>
  bool waitFor(const char* timeOutText, bool& shuttingDown, Condition condition,
               int32_t pendingBytes);

  const std::string name_;
  const TBufStorBlockStyle blockStyle_;
  const uint32_t initialSize_;
  const uint32_t incrementSize_;
  TCriticalSectionExtended eventLock_{"TBufferStorageCollection.Create::Event", 0};
  TEvent event_;  // manual reset, not signalled at first
  std::vector<std::unique_ptr<TBufferStorage>> channels_;
  bool firstTimedAdd_ = true;
  int32_t pendingRequest_ = 0;
  bool shuttingDown_ = false;
  std::unique_ptr<TProcessPostedBuffers_thread> postingThread_;
};

class TBufStorCollection_wavaudio : public TBufferStorageCollection {
 public:
  TBufStorCollection_wavaudio(TBufStorBlockStyle blockStyle, const std::string& name,
                              const WAVEFORMATEX& waveFormat, uint32_t initialSize,
                              uint32_t incrementSize);

  const WAVEFORMATEX& waveFormat() const { return waveFormat_; }

  // The sum of every channel over `bytes` bytes of destination (zeroed first with zeroFill); a
  // channel that holds fewer adds what it holds to the first samples. A byte count of 0 or less
  // does nothing and is true.
  bool mixData(void* destination, int32_t bytes, bool zeroFill,
               std::vector<std::string>& removedBufferIDs);
  bool mixData(void* destination, int32_t bytes, bool zeroFill);
  // One media sample: the mix and the span of the master channel it covers.
  bool mixDataAndGetSampleTimes(void* destination, int32_t bytes, double& stopTime,
                                double& startTime, std::vector<std::string>& removedBufferIDs);

 private:
  const WAVEFORMATEX waveFormat_;
};
