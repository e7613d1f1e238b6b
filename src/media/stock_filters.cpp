/*
 * Pushes samples through the graph: a Receive here hands the same sample on by deliver, until the
 * file writer stores it. Types are settled earlier, as pins connect, and Run opens the file from
 * the agreed input type. The compressor changes only the declared type; its samples stay 16-bit
 * PCM until the writer, seeing the GSM subtype, has libsndfile encode them. The writer's lock_
 * guards file_ and written_, since Receive and Stop may run on different threads.
 */
#include "media/stock_filters.h"

#include <sndfile.h>

#include <cstring>

TSampleGrabber::TSampleGrabber(const std::string& name) : TBaseFilter(name) {
  addPin("Input", PINDIR_INPUT);
  addPin("Output", PINDIR_OUTPUT);
}

void TSampleGrabber::setMediaType(const TMediaType* type) {
  // Keeps its own copy, so the caller's type need not outlive the call.
  type_ = type ? std::make_unique<TMediaType>(*type) : nullptr;
}

bool TSampleGrabber::acceptsInput(TPin*, const TMediaType& type) {
  if (!type_) return true;
  // An empty stored format block matches every format of that major type and subtype.
  return type.majortype == type_->majortype && type.subtype == type_->subtype &&
         (type_->format.empty() || type.format == type_->format);
}

HRESULT TSampleGrabber::Receive(TPin*, TMediaSample& sample) {
  if (OnBuffer) {
    REFERENCE_TIME start = 0, stop = 0;
    sample.GetTime(start, stop);
    // Media time counts 100 ns units, so a start of 5,000,000 becomes 0.5 s. The callback runs
    // before delivery, so a slow one delays everything downstream.
    OnBuffer(sender ? sender : this, double(start) / 10000000.0, sample.GetPointer(),
             sample.GetActualDataLength());
  }
  return deliver(FindPin("Output"), sample);
}

TInfTeeFilter::TInfTeeFilter() : TBaseFilter(INFINITE_TEE_FILTER_NAME) {
  addPin("Input", PINDIR_INPUT);
  addPin("Output1", PINDIR_OUTPUT);
}

void TInfTeeFilter::pinConnected(TPin* pin) {
  if (pin->direction() != PINDIR_OUTPUT) return;
  // Connecting Output1 adds Output2, and so on, so a free output is left for the next connection.
  addPin("Output" + std::to_string(++outputs_), PINDIR_OUTPUT);
}

HRESULT TInfTeeFilter::Receive(TPin*, TMediaSample& sample) {
  HRESULT result = S_OK;
  for (const auto& p : pins()) {
    if (p->direction() != PINDIR_OUTPUT || !p->ConnectedTo()) continue;
    const HRESULT hr = deliver(p.get(), sample);
    // A failing branch does not stop the others; the last failure is what upstream gets.
    if (hr < 0) result = hr;
  }
  return result;
}

TWavDestFilter::TWavDestFilter() : TBaseFilter(WAV_DEST_FILTER_NAME) {
  addPin("In", PINDIR_INPUT);
  addPin("Out", PINDIR_OUTPUT);
}

HRESULT TWavDestFilter::Receive(TPin*, TMediaSample& sample) {
  return deliver(FindPin("Out"), sample);
}

TGsmCompressorFilter::TGsmCompressorFilter() : TBaseFilter(DEFAULT_COMPRESSOR_NAME) {
  addPin("Input", PINDIR_INPUT);
  addPin("Output", PINDIR_OUTPUT);
}

bool TGsmCompressorFilter::acceptsInput(TPin*, const TMediaType& type) {
  if (type.subtype != MEDIASUBTYPE_PCM || !isWaveFormat(&type)) return false;
  WAVEFORMATEX f{};
  getWaveFormat(&type, f);
  return f.nChannels == 1 && f.wBitsPerSample == 16;
}

bool TGsmCompressorFilter::proposeOutput(TPin*, TMediaType& type) {
  const TMediaType* in = inputType();
  if (!in) return false;
  WAVEFORMATEX f{};
  getWaveFormat(in, f);
  // GSM 6.10: 320 samples in 65 bytes.
  WAVEFORMATEX gsm{WAVE_FORMAT_GSM610, 1, f.nSamplesPerSec, f.nSamplesPerSec * 65 / 320, 65, 0, 0};
  // At 8000 Hz the byte rate is 8000 * 65 / 320 = 1625; multiplying first keeps the integer
  // division from giving 0.
  type = *createWaveMediaType(gsm);
  type.bFixedSizeSamples = false;
  type.lSampleSize = 0;
  return true;
}

HRESULT TGsmCompressorFilter::Receive(TPin*, TMediaSample& sample) {
  return deliver(FindPin("Output"), sample);
}

TFileWriterFilter::TFileWriterFilter() : TBaseFilter(FILE_WRITER_FILTER_NAME) {
  addPin("in", PINDIR_INPUT);
}

TFileWriterFilter::~TFileWriterFilter() { Stop(); }

HRESULT TFileWriterFilter::SetFileName(const std::string& fileName) {
  if (fileName.empty()) return E_INVALIDARG;
  fileName_ = fileName;
  return S_OK;
}

HRESULT TFileWriterFilter::Run() {
  const TMediaType* type = inputType();
  if (!type) return S_OK;
  WAVEFORMATEX f{};
  getWaveFormat(type, f);
  SF_INFO info{};
  info.samplerate = int(f.nSamplesPerSec);
  info.channels = f.nChannels;
  // GSM is tested first because its bit depth is 0, which would otherwise select 16-bit PCM.
  info.format = SF_FORMAT_WAV | (type->subtype == MEDIASUBTYPE_GSM610 ? SF_FORMAT_GSM610
                                 : f.wBitsPerSample == 8             ? SF_FORMAT_PCM_U8
                                                                     : SF_FORMAT_PCM_16);
  std::lock_guard<std::mutex> lk(lock_);
  if (fileName_.empty()) return HRESULT_INVALID_NAME;
  file_ = sf_open(fileName_.c_str(), SFM_WRITE, &info);
  written_ = 0;
  return file_ ? S_OK : HRESULT_INVALID_NAME;
}

HRESULT TFileWriterFilter::Receive(TPin* input, TMediaSample& sample) {
  std::lock_guard<std::mutex> lk(lock_);
  if (!file_) return S_OK;
  auto* file = static_cast<SNDFILE*>(file_);
  const int32_t length = sample.GetActualDataLength();
  // GSM needs the encoding call, which counts shorts: 640 bytes are 320 samples. Raw writing skips
  // conversion, so PCM bytes must already have the file's layout.
  if (input->connectionType().subtype == MEDIASUBTYPE_GSM610)
    sf_write_short(file, reinterpret_cast<const short*>(sample.GetPointer()), length / 2);
  else
    sf_write_raw(file, sample.GetPointer(), length);
  written_ += length;
  return S_OK;
}

void TFileWriterFilter::Stop() {
  std::lock_guard<std::mutex> lk(lock_);
  if (file_) sf_close(static_cast<SNDFILE*>(file_));
  // With file_ null, a late Receive drops its sample and a second Stop does nothing.
  file_ = nullptr;
}

int64_t TFileWriterFilter::bytesWritten() const {
  std::lock_guard<std::mutex> lk(lock_);
  return written_;
}
