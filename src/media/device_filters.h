#pragma once
// The filters of the sound devices and the system device enumerator that finds them. An audio
// capture filter is a source: its output pin "Capture" (capture category, a settable format among
// the device's, a buffer-size suggestion) delivers one block per buffer on its own streaming
// thread, stamped with the capture time of the block's end; its input pins are the device's
// input lines. An audio renderer plays what reaches its input pin. The enumerator lists the
// filters of a category by friendly name, in order, and makes the one a moniker names.
//
// Threads: made, run and stopped on the graph's thread; the capture filter's stream runs on its
// own thread; the renderer's Receive on the streaming thread upstream.
// Never: Stop of the capture filter closes the device's stream before it joins the thread, so a
// blocked read never holds the graph.
#include <memory>
#include <string>
#include <vector>

#include "media/filter_graph.h"
#include "media/sound_devices.h"
#include "media/source_stream.h"

inline constexpr TGUID CLSID_LegacyAmFilterCategory =
    TGUID::Literal("{083863F1-70DE-11D0-BD40-00A0C911CE86}");
inline constexpr TGUID CLSID_AudioCompressorCategory =
    TGUID::Literal("{33D9A761-90C8-11D0-BD43-00A0C911CE86}");
inline constexpr TGUID CLSID_AudioRendererCategory =
    TGUID::Literal("{E0F158E1-CB04-11D0-BD4E-00A0C911CE86}");
inline constexpr TGUID CLSID_AudioInputDeviceCategory =
    TGUID::Literal("{33D9A762-90C8-11D0-BD43-00A0C911CE86}");

class TAudioCaptureFilter final : public TBaseFilter {
 public:
  explicit TAudioCaptureFilter(const std::string& deviceName);
  ~TAudioCaptureFilter() override;
  HRESULT Run() override;
  void Stop() override;
  bool isSource() const override { return true; }

 private:
  HRESULT fill(TMediaSample* sample);
  const std::string device_;
  std::unique_ptr<TSoundCaptureStream> capture_;
  TMemAllocator allocator_;
  std::unique_ptr<TSourceStream> stream_;
  double blockSeconds_ = 0;
};

class TAudioRendererFilter final : public TBaseFilter {
 public:
  explicit TAudioRendererFilter(const std::string& deviceName);
  ~TAudioRendererFilter() override;
  HRESULT Run() override;
  HRESULT Receive(TPin* input, TMediaSample& sample) override;
  void Stop() override;

 private:
  const std::string device_;
  std::unique_ptr<TSoundRenderStream> render_;
};

class TSysDevEnum {
 public:
  explicit TSysDevEnum(const TGUID& category);
  const TGUID& category() const { return category_; }
  int32_t CountFilters() const { return int32_t(names_.size()); }
  const std::vector<std::string>& friendlyNames() const { return names_; }
  // The filter of the index-th entry (the caller owns it); an index out of range raises.
  std::unique_ptr<TBaseFilter> createFilter(int32_t index) const;

 private:
  TGUID category_;
  std::vector<std::string> names_;
};
