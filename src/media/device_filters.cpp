/*
 * Turns sound devices into graph filters: one reads blocks from an input device and delivers them
 * downstream, another writes the samples it receives to an output device, and an enumerator maps a
 * category to names and a name to a new filter. Both device filters open their device in Run, with
 * a format taken from the pin, and let go of it in Stop, which their destructors also call. Device
 * exceptions end here: they are posted as messages and become E_FAIL.
 */
#include "media/device_filters.h"

#include "foundation/logs/component_log.h"
#include "media/stock_filters.h"
#include "rtl/exception.h"

namespace {

// The connection's format, else the pin's set format, else its first offered one.
bool pinFormat(TPin* pin, WAVEFORMATEX& format) {
  const TMediaType* type = pin->ConnectedTo() ? &pin->connectionType() : pin->GetFormat();
  if (!type && !pin->mediaTypes.empty()) type = &pin->mediaTypes.front();
  if (!type || !isWaveFormat(type)) return false;
  getWaveFormat(type, format);
  return true;
}

int32_t blockBytesFor(const TPin* pin, const WAVEFORMATEX& format) {
  if (pin->suggested.cbBuffer > 0) return pin->suggested.cbBuffer;
  // Without a suggestion a block lasts a tenth of a second, but is at least one frame: 8000 Hz,
  // 16-bit mono makes 16000 bytes a second, so 1600 bytes.
  return std::max<int32_t>(format.nBlockAlign, int32_t(format.nAvgBytesPerSec / 10));
}

}  // namespace

TAudioCaptureFilter::TAudioCaptureFilter(const std::string& deviceName)
    : TBaseFilter(deviceName), device_(deviceName) {
  TPin* out = addPin(PIN_NAME_CAPTURE, PINDIR_OUTPUT);
  out->hasCategory = true;
  out->category = PIN_CATEGORY_CAPTURE;
  out->hasStreamConfig = true;
  out->hasBufferNegotiation = true;
  for (const WAVEFORMATEX& f : soundDevices().captureFormats(deviceName))
    out->mediaTypes.push_back(*createWaveMediaType(f));
  for (const TSoundInputLine& line : soundDevices().inputLines(deviceName)) {
    TPin* in = addPin(line.name, PINDIR_INPUT);
    in->hasInputMixer = true;
    in->enabled = line.enabled;
  }
}

TAudioCaptureFilter::~TAudioCaptureFilter() { Stop(); }

HRESULT TAudioCaptureFilter::Run() {
  TPin* out = FindPin(PIN_NAME_CAPTURE);
  WAVEFORMATEX format{};
  if (!pinFormat(out, format)) return VFW_E_NOT_CONNECTED;
  // Rounds down to whole frames: a suggested 1001 bytes with 2-byte frames becomes 1000, which
  // lasts 1000 / 16000 = 0.0625 s at 16000 bytes a second.
  const int32_t bytes = blockBytesFor(out, format) / format.nBlockAlign * format.nBlockAlign;
  blockSeconds_ = double(bytes) / format.nAvgBytesPerSec;
  try {
    for (const auto& p : pins())
      if (p->direction() == PINDIR_INPUT && p->enabled)
        soundDevices().enableInputLine(device_, p->name());
    capture_ = soundDevices().openCapture(device_, format, bytes);
  } catch (const Exception& e) {
    postComponentErrorMessage(e.Message, name());
    return E_FAIL;
  }
  ALLOCATOR_PROPERTIES actual;
  // Each of the two buffers has the size given to openCapture, because fill reads as many bytes as
  // the sample holds.
  allocator_.SetProperties(ALLOCATOR_PROPERTIES{2, bytes, 1, 0}, actual);
  stream_ = std::make_unique<TSourceStream>(
      [this](TMediaSample* s) { return fill(s); },
      [this](TMediaSample& s) { return deliver(FindPin(PIN_NAME_CAPTURE), s); }, nullptr);
  stream_->Run(allocator_);
  return S_OK;
}

HRESULT TAudioCaptureFilter::fill(TMediaSample* sample) {
  double endTime = 0;
  bool got = false;
  try {
    got = capture_->read(sample->GetPointer(), sample->GetSize(), endTime);
  } catch (const Exception& e) {
    postComponentErrorMessage(e.Message, name());
    return E_FAIL;
  }
  // No data without an exception is not an error: S_FALSE is returned and no message is posted.
  if (!got) return S_FALSE;
  sample->SetActualDataLength(sample->GetSize());
  // The block's end is used as the sample's start: a 0.1 s block that ended at 5.0 s is stamped
  // 5.0 to 5.1.
  sample->SetTime(secondsToReferenceTime(endTime), secondsToReferenceTime(endTime + blockSeconds_));
  sample->SetSyncPoint(true);
  return S_OK;
}

void TAudioCaptureFilter::Stop() {
  if (capture_) capture_->close();
  if (stream_) stream_->Stop();
  stream_.reset();
  // Freed last, since fill uses capture_ on the stream's thread until stream_ has stopped.
  capture_.reset();
}

TAudioRendererFilter::TAudioRendererFilter(const std::string& deviceName)
    : TBaseFilter(deviceName), device_(deviceName) {
  TPin* in = addPin("Audio Input pin (rendered)", PINDIR_INPUT);
  in->hasBufferNegotiation = true;
}

TAudioRendererFilter::~TAudioRendererFilter() { Stop(); }

HRESULT TAudioRendererFilter::Run() {
  TPin* in = pins().front().get();
  WAVEFORMATEX format{};
  if (!pinFormat(in, format)) return VFW_E_NOT_CONNECTED;
  try {
    render_ = soundDevices().openRender(device_, format, blockBytesFor(in, format));
  } catch (const Exception& e) {
    postComponentErrorMessage(e.Message, name());
    return E_FAIL;
  }
  return S_OK;
}

HRESULT TAudioRendererFilter::Receive(TPin*, TMediaSample& sample) {
  // With no open device the sample is dropped and S_OK returned, so the filter upstream sees no
  // failure.
  if (!render_) return S_OK;
  try {
    render_->write(sample.GetPointer(), sample.GetActualDataLength());
  } catch (const Exception& e) {
    postComponentErrorMessage(e.Message, name());
    return E_FAIL;
  }
  return S_OK;
}

void TAudioRendererFilter::Stop() {
  if (render_) render_->close();
  render_.reset();
}

TSysDevEnum::TSysDevEnum(const TGUID& category) : category_(category) {
  // The names are copied once, so a device added later shows up only in a new enumerator. A
  // category not tested here leaves the list empty, and createFilter then raises for every index.
  if (category == CLSID_LegacyAmFilterCategory)
    names_ = {INFINITE_TEE_FILTER_NAME, WAV_DEST_FILTER_NAME, FILE_WRITER_FILTER_NAME};
  else if (category == CLSID_AudioCompressorCategory)
    names_ = {DEFAULT_COMPRESSOR_NAME};
  else if (category == CLSID_AudioRendererCategory)
    names_ = soundDevices().names(plat::WaveDirection::output);
  else if (category == CLSID_AudioInputDeviceCategory)
    names_ = soundDevices().names(plat::WaveDirection::input);
}

std::unique_ptr<TBaseFilter> TSysDevEnum::createFilter(int32_t index) const {
  if (index < 0 || index >= CountFilters())
    throw Exception("(TSysDevEnum.GetMoniker) Invalid index.");
  const std::string& name = names_[size_t(index)];
  if (category_ == CLSID_AudioInputDeviceCategory)
    return std::make_unique<TAudioCaptureFilter>(name);
  if (category_ == CLSID_AudioRendererCategory) return std::make_unique<TAudioRendererFilter>(name);
  if (category_ == CLSID_AudioCompressorCategory) return std::make_unique<TGsmCompressorFilter>();
  if (name == INFINITE_TEE_FILTER_NAME) return std::make_unique<TInfTeeFilter>();
  if (name == WAV_DEST_FILTER_NAME) return std::make_unique<TWavDestFilter>();
  // What remains is the file writer: the legacy category holds three names, two of them handled
  // above, and an unknown category has no valid index to get this far.
  return std::make_unique<TFileWriterFilter>();
}
