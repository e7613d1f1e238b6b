#pragma once
// The audio chains: TDXChainComponent_wavaudio, the component a form places to get a chain, and
// TDXChain_wavaudio, the graph it builds while active: the push source of the chain's buffer
// store (fed by its capture component's captured blocks as the master channel, and by addData)
// into one or more outputs: a sample grabber callback, an audio renderer, and a WAV file behind
// "WAV Dest" and "File writer", optionally GSM 6.10 compressed. TDXChain is the base both chains
// and the capture filter share: the graph, the collection that owns its filters, the hidden
// window of drained-channel notices and the build wrapper that adds the failing filter's names.
//
// Threads: the components are made, activated, flushed and freed on the GUI thread (a checker
// holds setActive to the thread that made the component); addData, postDataAndSetSampleTime and
// prepareForShutdown may come from any thread (the capture callback's, for one); they only check
// the state and hand the block to the store's posting thread. The sample grabber callback runs on
// the chain's streaming thread.
// Never: the capture callback never waits for a chain's streaming thread; a chain is never freed
// while its capture component runs.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/buffer_storage_collection.h"
#include "media/device_filters.h"
#include "media/filter_graph.h"
#include "media/media_sample.h"
#include "media/pin_helpers.h"
#include "media/push_source_filter.h"
#include "media/source_stream.h"
#include "media/stock_filters.h"
#include "plat/critical_section.h"
#include "plat/thread_checker.h"
#include "vcl/component.h"

class IAudioFilterNotification;
class TDXChain;
class TDXChain_wavaudio;
class TDXCaptureFilterComponent;

using TDXAudioFilterNotificationProc =
    std::function<void(TObject* Sender, IAudioFilterNotification* notification)>;

struct TExtraFilterInfo {
  std::string className;
  std::string componentName;
  std::string friendlyName;
  std::string mediaTypeDescription;
};

class TFilterConfigInfo {
 public:
  std::string filterName;
  std::string inputLineName;
  uint8_t matchType = 0;
};

class TOutputFileInfo {
 public:
  std::string outputFileName;
};

// The owner of a chain's filters, each under its component name.
class TFilterCollection {
 public:
  TBaseFilter* add(const std::string& componentName, std::unique_ptr<TBaseFilter> filter);
  bool findFilterExtraInfo(const TBaseFilter* filter, TExtraFilterInfo& info) const;
  // "(%d) - %s" per filter.
  void listComponents(std::vector<std::string>& lines) const;
  int32_t count() const { return int32_t(entries_.size()); }

 private:
  struct Entry {
    std::string componentName;
    std::unique_ptr<TBaseFilter> filter;
  };
  std::vector<Entry> entries_;
};

// The chain's push source: the store's filter with its pin "Out" and streaming thread.
class TFilterPrivate_pushsrcaudio final : public TBaseFilter {
 public:
  TFilterPrivate_pushsrcaudio(TBufStorBlockStyle blockStyle, const std::string& ownerName,
                              const WAVEFORMATEX& waveFormat, HWND notifyWindow,
                              uint32_t bufferLatencyMs);
  ~TFilterPrivate_pushsrcaudio() override;
  TPushSourceFilterBase_wavaudio& source() { return *source_; }
  TBufStorCollection_wavaudio& collection() { return source_->collection(); }
  uint32_t bufferLatencyMs() const { return latencyMs_; }
  HRESULT Run() override;
  // Shuts the store down (which ends a waiting fill), then joins the streaming thread.
  void Stop() override;
  bool isSource() const override { return true; }

 private:
  const uint32_t latencyMs_;
  std::unique_ptr<TPushSourceFilterBase_wavaudio> source_;
  TMemAllocator allocator_;
  std::unique_ptr<TSourceStream> stream_;
};

class TDXChain {
 public:
  TDXChain(TComponent* ownerComponent, TDXAudioFilterNotificationProc handler);
  virtual ~TDXChain();
  TDXChain(const TDXChain&) = delete;
  TDXChain& operator=(const TDXChain&) = delete;

  TFilterGraph& graph() { return graph_; }
  TFilterCollection& filters() { return filters_; }
  HWND notifyWindow() const { return window_; }
  // "<component> (<friendly name>) -> <component> (<friendly name>)" per connection, in the
  // order of the filters and their output pins.
  std::vector<std::string> describeGraph() const;

 protected:
  // Runs doBuildFilterGraph; a failure stops and clears the graph, adds what names the failing
  // filters (or the routine's prefix) and is raised again.
  void buildFilterGraph();
  virtual void doBuildFilterGraph() = 0;
  void adornPinInfoExt(TPinInfoExtended& pin);
  TComponent* const ownerComponent_;
  // The component name of a filter "<owner>__<role>".
  std::string componentNameFor(const std::string& role) const;

 private:
  void wndProc(TMessage& message);
  TDXAudioFilterNotificationProc handler_;
  TFilterCollection filters_;
  TFilterGraph graph_;
  HWND window_ = 0;
};

class TDXChainComponent_wavaudio;

class TDXChain_wavaudio final : public TDXChain {
 public:
  // Builds and runs the chain (see the component); a failure raises and frees what was built.
  TDXChain_wavaudio(TDXChainComponent_wavaudio* owner, TDXAudioFilterNotificationProc handler);
  ~TDXChain_wavaudio() override;

  void initializeBuffer(const std::string& id, const IPtr<IInterface>& userData);
  void muteBuffer(const std::string& id);
  void addData(const std::string& id, const void* data, int32_t length, bool removeWhenDrained);
  void postDataAndSetSampleTime(const std::string& id, const void* data, int32_t length,
                                double sampleTime);
  void prepareForShutdown();
  TFilterPrivate_pushsrcaudio* pushSource() const { return pushSource_; }
  TFileWriterFilter* fileWriter() const { return fileWriter_; }
  TAudioRendererFilter* renderer() const { return renderer_; }

 protected:
  void doBuildFilterGraph() override;

 private:
  void checkInactive(const char* text);
  void checkActive(const char* text);
  void configure();
  // The filter of the moniker that matches name, owned by the collection under
  // "<owner>__<role>" and placed in the graph; none raises notFoundText.
  TBaseFilter* addFilter(const std::string& role, const TSysDevEnum& devices,
                         const std::string& name, int matchType, const std::string& notFoundText);
  TDXChainComponent_wavaudio* const owner_;
  TDXCaptureFilterComponent* capture_ = nullptr;
  TFilterPrivate_pushsrcaudio* pushSource_ = nullptr;
  TSampleGrabber* sampleGrabber_ = nullptr;
  TBaseFilter* tee_ = nullptr;
  TBaseFilter* compressor_ = nullptr;
  TAudioRendererFilter* renderer_ = nullptr;
  TBaseFilter* wavDest_ = nullptr;
  TFileWriterFilter* fileWriter_ = nullptr;
  std::unique_ptr<TSysDevEnum> legacyFilters_;
  std::unique_ptr<TSysDevEnum> legacyFilters2_;
  std::unique_ptr<TSysDevEnum> compressors_;
  std::unique_ptr<TSysDevEnum> renderers_;
  bool shuttingDown_ = false;
};

using TDXChainFilterConfigInfo_event =
    std::function<void(TDXChain_wavaudio* Sender, TFilterConfigInfo& filterConfigInfo)>;
using TDXChainOutputFileInfo_event =
    std::function<void(TDXChain_wavaudio* Sender, TOutputFileInfo& outputFileInfo)>;

class TDXChainComponent_wavaudio : public TComponent {
 public:
  RTL_CLASS_NAME(TDXChainComponent_wavaudio, TComponent)
  explicit TDXChainComponent_wavaudio(TComponent* AOwner);
  ~TDXChainComponent_wavaudio() override;

  TDXCaptureFilterComponent* vsi_DXCaptureFilterComponent = nullptr;
  bool vsi_CaptureDevice = false;
  bool vsi_Compressor = false;
  TDXChainFilterConfigInfo_event vsi_OnGetCompressorInfo;
  bool vsi_RenderDevice = false;
  TDXChainFilterConfigInfo_event vsi_OnGetRenderDeviceInfo;
  bool vsi_OutputToFile = false;
  TDXChainOutputFileInfo_event vsi_OnGetOutputFileInfo;
  TDXChainOutputFileInfo_event vsi_OnFileWriterConfigured;
  TOnBuffer vsi_OnSampleGrabberBuffer;
  TDXAudioFilterNotificationProc vsi_OnAudioFilterNotify;
  TBufStorBlockStyle vsi_BlockStyle = bsbsDataReady;

  bool isActive();
  void setActive(bool value);
  void addData(const std::string& id, const void* data, int32_t length, bool removeWhenDrained);
  void postDataAndSetSampleTime(const std::string& id, const void* data, int32_t length,
                                double sampleTime);
  void flush();
  void getBufStorCountExtended(TBufStorCountExtendedRec& record);
  void prepareForShutdown();

  TFilterConfigInfo& compressorInfo() { return *compressorInfo_; }
  TFilterConfigInfo& renderDeviceInfo() { return *renderInfo_; }
  TOutputFileInfo& outputFileInfo() { return *outputFileInfo_; }
  // The running chain, nil while inactive (the GUI thread's).
  TDXChain_wavaudio* chain() const { return chain_.get(); }

 private:
  plat::ThreadChecker thread_;
  TCriticalSection lock_;
  // Written under the lock; read without it, so that the capture callback and the capture
  // component never take this lock while holding their own.
  std::atomic<bool> active_{false};
  bool shuttingDown_ = false;
  std::unique_ptr<TFilterConfigInfo> compressorInfo_;
  std::unique_ptr<TFilterConfigInfo> renderInfo_;
  std::unique_ptr<TOutputFileInfo> outputFileInfo_;
  std::unique_ptr<TDXChain_wavaudio> chain_;
};
