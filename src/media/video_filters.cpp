/*
 * Moves JPEG pictures from a shared frame buffer to a window's callback and links the filters that
 * carry them. Run starts a thread that loops in stream, reading the newest picture and delivering
 * it downstream on that same thread, until Stop sets stopping_ under lock_, wakes it and joins it.
 * renderStream makes the connections and belongs before Run.
 */
#include "media/video_filters.h"

#include "plat/clock.h"
#include "plat/thread.h"
#include "transport/frame_buffer_reader.h"

TMediaType videoJpegMediaType() {
  TMediaType type;
  type.majortype = MEDIATYPE_Video;
  type.subtype = MEDIASUBTYPE_MJPG;
  // JPEG pictures vary in length, and each decodes without its neighbours, which is also why
  // stream marks every sample as a sync point.
  type.bFixedSizeSamples = false;
  type.bTemporalCompression = false;
  return type;
}

class TVideoCaptureFilter::StreamThread : public TThread {
 public:
  // Created suspended, so it does not run until Run has stored it in thread_ and calls Start.
  explicit StreamThread(TVideoCaptureFilter* filter) : TThread(true), filter_(filter) {}
  void Execute() override { filter_->stream(); }

 private:
  TVideoCaptureFilter* filter_;
};

TVideoCaptureFilter::TVideoCaptureFilter(const std::string& name,
                                         const std::string& frameBufferName, uint32_t intervalMs)
    : TBaseFilter(name), frameBufferName_(frameBufferName), intervalMs_(intervalMs) {
  TPin* pin = addPin(VIDEO_CAPTURE_PIN_NAME, PINDIR_OUTPUT);
  pin->mediaTypes.push_back(videoJpegMediaType());
  pin->hasCategory = true;
  pin->category = PIN_CATEGORY_CAPTURE;
}

// Joins the thread before the members it uses are destroyed.
TVideoCaptureFilter::~TVideoCaptureFilter() { Stop(); }

HRESULT TVideoCaptureFilter::Run() {
  if (thread_) return S_OK;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Cleared before the thread exists; otherwise a restart after Stop would end after one pass.
    stopping_ = false;
  }
  thread_ = std::make_unique<StreamThread>(this);
  thread_->Start();
  return S_OK;
}

void TVideoCaptureFilter::Stop() {
  if (!thread_) return;
  {
    std::lock_guard<std::mutex> g(lock_);
    // Set under the lock so that the wake cannot fall between the stream's check of stopping_ and
    // its wait. The lock is released before the join, because the stream needs it to finish.
    stopping_ = true;
  }
  plat::wakeWaiters(wake_);
  thread_->WaitFor();
  thread_.reset();
}

void TVideoCaptureFilter::stream() {
  // The reader belongs to this thread.
  TFrameBufferReader reader(frameBufferName_);
  TPin* output = FindPin(VIDEO_CAPTURE_PIN_NAME);
  std::string picture;
  TSharedMemoryHeaderRec header;
  for (;;) {
    // Opening is tried on every pass, so a buffer that appears later is picked up. No lock_ is
    // held while reading or delivering.
    if (reader.open() &&
        reader.readNewest(VIDEO_CAPTURE_LOCK_WAIT_MS, picture, header) ==
            TFrameBufferReadOutcome::picture &&
        !picture.empty()) {
      TMediaSample sample(int32_t(picture.size()));
      std::copy(picture.begin(), picture.end(), sample.GetPointer());
      sample.SetActualDataLength(int32_t(picture.size()));
      sample.SetSyncPoint(true);
      ++delivered_;
      deliver(output, sample);
    }
    std::unique_lock<std::mutex> lk(lock_);
    // The interval starts after delivery: 10 ms of work and a 40 ms interval give a pass about
    // every 50 ms. A true result means stopping_, a false one that the time ran out.
    if (plat::clock().waitUntil(lk, wake_, plat::deadlineAfter(intervalMs_),
                                [this] { return stopping_; }))
      return;
  }
}

TVideoRendererFilter::TVideoRendererFilter(const std::string& name) : TBaseFilter(name) {
  addPin("In", PINDIR_INPUT);
}

bool TVideoRendererFilter::acceptsInput(TPin*, const TMediaType& type) {
  return type.majortype == MEDIATYPE_Video;
}

HRESULT TVideoRendererFilter::Receive(TPin*, TMediaSample& sample) {
  if (OnPicture) OnPicture(sample.GetPointer(), sample.GetActualDataLength());
  return S_OK;
}

namespace {

TPin* firstFreePin(TBaseFilter* filter, PIN_DIRECTION direction) {
  for (const auto& pin : filter->pins())
    if (pin->direction() == direction && !pin->ConnectedTo()) return pin.get();
  return nullptr;
}

}  // namespace

HRESULT renderStream(TFilterGraph& graph, const TGUID& category, TBaseFilter* source,
                     TBaseFilter* intermediate, TBaseFilter* sink) {
  if (!source || !sink) return E_INVALIDARG;
  TPin* out = nullptr;
  // The first match in pin order wins, so a preview request may take a capture pin that precedes a
  // preview pin. A capture request does not take a preview pin.
  for (const auto& pin : source->pins())
    if (pin->direction() == PINDIR_OUTPUT && !pin->ConnectedTo() && pin->hasCategory &&
        (pin->category == category ||
         (category == PIN_CATEGORY_PREVIEW && pin->category == PIN_CATEGORY_CAPTURE))) {
      out = pin.get();
      break;
    }
  if (!out) return VFW_E_NOT_FOUND;
  if (intermediate) {
    TPin* in = firstFreePin(intermediate, PINDIR_INPUT);
    if (!in) return VFW_E_NOT_FOUND;
    // The input is linked before an output is sought, so the intermediate filter knows its input
    // type when its output type is negotiated. Any code but S_OK ends the call.
    if (const HRESULT hr = graph.ConnectDirect(out, in, nullptr); hr != S_OK) return hr;
    out = firstFreePin(intermediate, PINDIR_OUTPUT);
    if (!out) return VFW_E_NOT_FOUND;
  }
  TPin* in = firstFreePin(sink, PINDIR_INPUT);
  if (!in) return VFW_E_NOT_FOUND;
  return graph.ConnectDirect(out, in, nullptr);
}
