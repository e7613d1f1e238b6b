#pragma once
// TDXCaptureFilterComponent: captures sound from one audio input device in a fixed PCM format
// (by default 8000 Hz, 16 bits, mono, 100 ms blocks) and hands every block, with its sample
// time, to the chain components registered with it, as their master channel (a new channel name
// per start). TDXCaptureFilter is the small graph it runs while active: the device's filter into
// a sample grabber whose callback is the component's entry point for sound. For a mono format a
// stereo-only device can be accepted and each block mixed down (left + right, saturated).
//
// Threads: made, started, stopped and freed on the GUI thread (setActive is held to the thread
// that made the component); the callback runs on the capture graph's streaming thread and
// takes only the small lock of the registered list, never the component's. Lock order: this
// component's lock, a chain's lock, the list's lock.
// Never: an error in the callback never reaches the device thread: it is logged and the block
// dropped. Chains are told to shut down before the capture graph stops, and a chain started
// before its capture component is refused.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/threads/critical_section_extended.h"
#include "media/dx_chain.h"

class TDXCaptureFilter;

using TDXCaptureFilterConfigInfo_event =
    std::function<void(TDXCaptureFilter* Sender, TFilterConfigInfo& filterConfigInfo)>;

class TDXCaptureFilter final : public TDXChain {
 public:
  // Builds and runs the capture graph; a failure raises and frees what was built.
  explicit TDXCaptureFilter(TDXCaptureFilterComponent* owner);
  ~TDXCaptureFilter() override;

  const std::string& captureFilterID() const { return captureFilterID_; }
  bool forceMono() const { return forceMono_; }
  const std::string& enabledInputLine() const { return inputLine_; }
  // Stereo 16-bit frames to mono in place (left + right, saturated); the new length.
  int32_t downmixStereoToMono(void* buffer, int32_t length);
  // The sample grabber's callback.
  void OnSampleGrabberBuffer(void* sender, double sampleTime, void* buffer, int32_t length);

 protected:
  void doBuildFilterGraph() override;

 private:
  TDXCaptureFilterComponent* const owner_;
  std::string captureFilterID_;
  std::unique_ptr<TSysDevEnum> devices_;
  TBaseFilter* captureFilter_ = nullptr;
  TSampleGrabber* sampleGrabber_ = nullptr;
  bool forceMono_ = false;
  std::string inputLine_;
  bool seenBlock_ = false;       // streaming thread only
  double lastSampleTime_ = 0;    // streaming thread only
};

class TDXCaptureFilterComponent : public TComponent {
 public:
  RTL_CLASS_NAME(TDXCaptureFilterComponent, TComponent)
  explicit TDXCaptureFilterComponent(TComponent* AOwner);
  ~TDXCaptureFilterComponent() override;

  uint32_t vsi_WavFmt_NumChannels = 1;
  uint32_t vsi_WavFmt_SampleRate = 8000;
  uint32_t vsi_WavFmt_BitsPerSample = 16;
  uint32_t vsi_BufferLatency_ms = 100;
  TDXCaptureFilterConfigInfo_event vsi_OnGetCaptureDeviceInfo;
  TOnBuffer vsi_OnSampleGrabberBuffer;
  bool vsi_KeepBuffersWithZeroDiffSampleTimes = false;
  bool vsi_AcceptStereoAsMonoIfNeeded = false;

  void Loaded() override;
  bool isActive();
  void setActive(bool value);
  std::string getCaptureFilterID();
  void registerDXChainComponent(TDXChainComponent_wavaudio* chain);
  int32_t getDXChainComponentCount();
  TDXChainComponent_wavaudio* getDXChainComponent(int32_t index);

  // The PCM format of the three properties (rebuilt at every start).
  const WAVEFORMATEX& waveFormat() const { return waveFormat_; }
  // Built at every start; nil before the first.
  const TMediaType* primaryMediaType() const { return primaryMediaType_.get(); }
  TFilterConfigInfo& deviceInfo() { return *deviceInfo_; }
  bool stopping() const { return stopping_.load(); }
  TDXCaptureFilter* captureFilter() const { return capture_.get(); }
  // The registered chains, for the callback.
  std::vector<TDXChainComponent_wavaudio*> registeredChains();

 private:
  friend class TDXCaptureFilter;
  void rebuildWaveFormat();
  plat::ThreadChecker thread_;
  TCriticalSectionExtended2 lock_;
  std::mutex listLock_;
  std::vector<TDXChainComponent_wavaudio*> chains_;
  std::unique_ptr<TFilterConfigInfo> deviceInfo_;
  WAVEFORMATEX waveFormat_{};
  std::unique_ptr<TMediaType> primaryMediaType_;
  std::atomic<bool> stopping_{false};
  // Written under the lock; read without it (a chain asks while it holds its own lock).
  std::atomic<bool> active_{false};
  std::string captureFilterID_;  // under listLock_
  std::unique_ptr<TDXCaptureFilter> capture_;
};
