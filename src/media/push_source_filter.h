#pragma once
// TPushSourceFilterBase_wavaudio and its pin TPushSourcePinBase_wavaudio ("Out"): the chains'
// own source filter. It delivers 16-bit PCM of one fixed wave format, mixed from its buffer
// store, one buffer latency (at least 50 ms) per media sample: in the data-ready style as soon
// as the master channel's time lies beyond the last sample's stop time, in the enough-data style
// when every channel holds a sample's worth.
//
// Threads: the filter is made and freed on the thread that runs its graph; FillBuffer runs on
// the pin's streaming thread alone (the store's checker holds it to that thread); producers add
// to the store from their own threads. The message boxes of FillBuffer are queued to the GUI
// thread through the dialog service; the streaming thread never waits for one.
// Never: the streaming thread holds no lock of the pin while it waits for data.
#include <cstdint>
#include <memory>
#include <string>

#include "media/buffer_storage_collection.h"
#include "media/media_sample.h"
#include "plat/critical_section.h"
#include "plat/types.h"

inline constexpr const char* PUSH_SOURCE_FILTER_NAME = "_ Push Source Filter (Dependent)";
inline constexpr const char* PUSH_SOURCE_FILTER_ERROR_CAPTION =
    "PushSource Play Audio File filter error";
inline constexpr uint32_t PUSH_SOURCE_MINIMUM_LATENCY_MS = 50;

class TPushSourceFilterBase_wavaudio;

class TPushSourcePinBase_wavaudio {
 public:
  // A latency below 50 ms, or no owner filter, shows its message box (caption: the filter name
  // and " - filter error") and sets hr to E_FAIL; the pin is then unusable.
  TPushSourcePinBase_wavaudio(const std::string& filterName,
                              TPushSourceFilterBase_wavaudio* ownerFilter, HRESULT& hr,
                              uint32_t bufferLatencyMs);
  ~TPushSourcePinBase_wavaudio();
  TPushSourcePinBase_wavaudio(const TPushSourcePinBase_wavaudio&) = delete;
  TPushSourcePinBase_wavaudio& operator=(const TPushSourcePinBase_wavaudio&) = delete;

  std::string name() const { return "Out"; }
  uint32_t bufferLatencyMs() const { return latencyMs_; }
  int32_t bytesPerBuffer() const { return bytesPerBuffer_; }
  int32_t waveByteIndex() const { return waveByteIndex_; }

  // The sample size of one latency, whole sample frames, at least two buffers.
  HRESULT DecideBufferSize(TMemAllocator* allocator, ALLOCATOR_PROPERTIES* request);
  // The wave format of the pin's connection (the filter's own until a connection sets it).
  void setConnectionFormat(const WAVEFORMATEX& format) { connection_ = format; }
  // S_OK with a filled sample; S_FALSE once the store shuts down (the stream ends); E_FAIL on a
  // refused sample; E_POINTER for none.
  HRESULT FillBuffer(TMediaSample* sample);

 private:
  HRESULT doFillBufferIfDataReady(TMediaSample* sample);
  HRESULT doFillBufferIfEnoughData(TMediaSample* sample);
  // The format check of both styles: false (after its texts went out) when they differ.
  bool connectionMatches(const char* routine);
  std::string waitTimedOutText() const;
  // The debug output, the component log and (queued) the error box.
  void report(const std::string& text, bool withBox);
  // The sample's times and sync point; one notice per drained channel to the notify window.
  void setTimesAndNotify(TMediaSample* sample, REFERENCE_TIME start, REFERENCE_TIME stop,
                         const std::vector<std::string>& removed);

  TPushSourceFilterBase_wavaudio* const owner_;
  const std::string filterName_;
  const uint32_t latencyMs_;
  TCriticalSection pinLock_;
  WAVEFORMATEX connection_{};
  int32_t bytesPerBuffer_ = 0;
  int32_t waveByteIndex_ = 0;  // streaming thread only
  double lastStopTime_ = 0;    // streaming thread only
};

class TPushSourceFilterBase_wavaudio {
 public:
  // An empty owner or filter name raises; the wave format must pass validateWaveFormat. hr
  // tells whether the pin took its settings. notifyWindow (0: none) receives drained-channel
  // notices as message 1232.
  TPushSourceFilterBase_wavaudio(TBufStorBlockStyle blockStyle, const std::string& ownerName,
                                 const std::string& filterName, const WAVEFORMATEX& waveFormat,
                                 HRESULT& hr, HWND notifyWindow, uint32_t bufferLatencyMs);
  // Releases a streaming thread that still waits in FillBuffer, then frees the pin and the
  // store.
  ~TPushSourceFilterBase_wavaudio();
  TPushSourceFilterBase_wavaudio(const TPushSourceFilterBase_wavaudio&) = delete;
  TPushSourceFilterBase_wavaudio& operator=(const TPushSourceFilterBase_wavaudio&) = delete;

  const std::string& ownerName() const { return ownerName_; }
  const std::string& filterName() const { return filterName_; }
  const WAVEFORMATEX& getWaveFormat() const { return waveFormat_; }
  HWND notifyWindow() const { return notifyWindow_; }
  TBufStorCollection_wavaudio& collection() { return *collection_; }
  TPushSourcePinBase_wavaudio& pin() { return *pin_; }

 private:
  const std::string ownerName_;
  const std::string filterName_;
  const WAVEFORMATEX waveFormat_;
  const HWND notifyWindow_;
  std::unique_ptr<TBufStorCollection_wavaudio> collection_;
  std::unique_ptr<TPushSourcePinBase_wavaudio> pin_;
};
