#pragma once
// The graph's stock filters, found by their friendly names: the sample grabber (hands every
// sample to a callback and passes it on), "Infinite Pin Tee Filter" (one input, a new output
// pin for each connection), "WAV Dest" (passes the sound to its file writer), "File writer"
// (writes a WAV file by libsndfile: 16-bit PCM, or GSM 6.10 behind the compressor; the header is
// finished when the graph stops) and the "GSM 6.10" compressor (its output is GSM 6.10; the
// samples are encoded by the file writer that receives them).
//
// Threads: made, connected, run and stopped on the graph's thread; Receive on the streaming
// thread upstream. The sample grabber's callback runs on that streaming thread.
// Never: no filter here blocks its streaming thread beyond its own work (the file write).
#include <functional>
#include <mutex>
#include <string>

#include "media/filter_graph.h"

inline constexpr const char* INFINITE_TEE_FILTER_NAME = "Infinite Pin Tee Filter";
inline constexpr const char* WAV_DEST_FILTER_NAME = "WAV Dest";
inline constexpr const char* FILE_WRITER_FILTER_NAME = "File writer";
inline constexpr const char* SAMPLE_GRABBER_FILTER_NAME = "SampleGrabber";

// sender, sample time (seconds: the sample's start), buffer, length.
using TOnBuffer = std::function<void(void* sender, double sampleTime, void* buffer, int32_t length)>;

class TSampleGrabber final : public TBaseFilter {
 public:
  explicit TSampleGrabber(const std::string& name = SAMPLE_GRABBER_FILTER_NAME);
  // The type its input takes (nil: any audio).
  void setMediaType(const TMediaType* type);
  const TMediaType* mediaType() const { return type_.get(); }
  TOnBuffer OnBuffer;
  void* sender = nullptr;
  bool acceptsInput(TPin* input, const TMediaType& type) override;
  HRESULT Receive(TPin* input, TMediaSample& sample) override;

 private:
  std::unique_ptr<TMediaType> type_;
};

class TInfTeeFilter final : public TBaseFilter {
 public:
  TInfTeeFilter();
  void pinConnected(TPin* pin) override;
  HRESULT Receive(TPin* input, TMediaSample& sample) override;

 private:
  int outputs_ = 1;
};

class TWavDestFilter final : public TBaseFilter {
 public:
  TWavDestFilter();
  HRESULT Receive(TPin* input, TMediaSample& sample) override;
};

class TGsmCompressorFilter final : public TBaseFilter {
 public:
  TGsmCompressorFilter();
  // 16-bit mono PCM only.
  bool acceptsInput(TPin* input, const TMediaType& type) override;
  bool proposeOutput(TPin* output, TMediaType& type) override;
  HRESULT Receive(TPin* input, TMediaSample& sample) override;
};

class TFileWriterFilter final : public TBaseFilter {
 public:
  TFileWriterFilter();
  ~TFileWriterFilter() override;
  // The sink's file name (IFileSinkFilter): an empty one is refused with E_INVALIDARG.
  HRESULT SetFileName(const std::string& fileName);
  const std::string& fileName() const { return fileName_; }
  // Opens the file for the type of the connection: HRESULT_INVALID_NAME when it cannot.
  HRESULT Run() override;
  HRESULT Receive(TPin* input, TMediaSample& sample) override;
  // Finishes the header and closes the file.
  void Stop() override;
  int64_t bytesWritten() const;

 private:
  std::string fileName_;
  mutable std::mutex lock_;
  void* file_ = nullptr;  // SNDFILE
  int64_t written_ = 0;
};
