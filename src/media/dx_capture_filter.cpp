/*
 * Runs a small capture graph, a device filter into a sample grabber, and passes its blocks on. The
 * component keeps the settings and the list of chains and makes a new graph object at each start;
 * that object's constructor picks the device, settles format, input line and latency, connects the
 * filters and plays. From then on the grabber's callback filters repeated sample times, mixes down
 * if needed and gives the block to the component's own handler or to the active chains. Stopping
 * raises a flag, shuts the chains down, frees the graph and only then reports the component
 * inactive.
 */
#include "media/dx_capture_filter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/audio/audio_formats.h"
#include "foundation/audio/wave_devices.h"
#include "foundation/logs/component_log.h"
#include "foundation/messaging/posted_objects.h"
#include "media/graph_helpers.h"
#include "plat/debug_output.h"

namespace {

const char* const kInit = "(TDXCaptureFilter.Create::initializeCaptureFilter) ";

}  // namespace

TDXCaptureFilter::TDXCaptureFilter(TDXCaptureFilterComponent* owner)
    : TDXChain(owner, nullptr), owner_(owner) {
  if (!owner) throw Exception("(TDXCaptureFilter.Create) The owner component is unassigned.");
  captureFilterID_ = createGUID();
  devices_ = std::make_unique<TSysDevEnum>(CLSID_AudioInputDeviceCategory);
  sampleGrabber_ = static_cast<TSampleGrabber*>(
      filters().add(componentNameFor("FSampleGrabber"), std::make_unique<TSampleGrabber>()));
  // Bound before Play, after which blocks can arrive on the streaming thread.
  sampleGrabber_->OnBuffer = [this](void* sender, double time, void* buffer, int32_t length) {
    OnSampleGrabberBuffer(sender, time, buffer, length);
  };
  sampleGrabber_->sender = sampleGrabber_;
  graph().AddFilter(sampleGrabber_);
  // The handler can name the device, the way to match it and the input line; this has to happen
  // before buildFilterGraph reads them.
  if (owner_->vsi_OnGetCaptureDeviceInfo) owner_->vsi_OnGetCaptureDeviceInfo(this, owner_->deviceInfo());
  // Must be set before buildFilterGraph, which raises when the primary type is nil.
  owner_->primaryMediaType_ = createWaveMediaType(owner_->waveFormat_);
  buildFilterGraph();
  if (graph().Play() < 0)
    throw Exception("(TDXCaptureFilter.Create) The attempt to play the current filter graph failed.");
}

// Deactivates the graph while the members used by the callback still exist; the base destructor
// clears the graph only after they are gone.
TDXCaptureFilter::~TDXCaptureFilter() { graph().setActive(false); }

// Filters are added and configured while the graph is inactive, then it is activated for choosing
// formats and connecting. The checks after each change raise if the graph did not follow.
void TDXCaptureFilter::doBuildFilterGraph() {
  graph().setActive(false);
  // Configure the capture filter.
  if (graph().Active())
    throw Exception("(TDXCaptureFilter.Create::configureCaptureFilter) The Filter Graph is ACTIVE.");
  TFilterConfigInfo& info = owner_->deviceInfo();
  // A default is written back into the component's info, which lives across starts, so the next
  // start looks for the same device unless the handler changes the name.
  if (info.filterName.empty()) info.filterName = getPreferredWaveInDeviceName();
  if (info.filterName.empty())
    throw Exception(
        "(TDXCaptureFilter.Create::configureCaptureFilter) A capture device name was not given and "
        "the system does not have a preferred audio input device.");
  const int index = findMonikerByName(devices_->friendlyNames(), info.filterName, info.matchType);
  if (index < 0)
    throw Exception(
        "(TDXCaptureFilter.Create::configureCaptureFilter) Unable to find a capture device named: " +
        info.filterName);
  captureFilter_ = filters().add(componentNameFor("FCaptureFilter"), devices_->createFilter(index));
  graph().AddFilter(captureFilter_);
  // Configure the sample grabber.
  if (graph().Active())
    throw Exception("(TDXChain_wavaudio.Create::configureSampleGrabber) The Filter Graph is ACTIVE.");
  // The wanted format for now; the type the device really accepted replaces it just before
  // connecting.
  sampleGrabber_->setMediaType(owner_->primaryMediaType());
  graph().setActive(true);
  // Initialize the capture filter.
  if (!graph().Active())
    throw Exception(std::string(kInit) + "The Filter Graph is INACTIVE.");
  if (!owner_->primaryMediaType())
    throw Exception(std::string(kInit) + "The primary media type has not been assigned yet.");
  const WAVEFORMATEX& wf = owner_->waveFormat();
  std::unique_ptr<TMediaType> type =
      findOutputAudioMediaType(captureFilter_, int32_t(wf.nSamplesPerSec), wf.wBitsPerSample,
                               wf.nChannels);
  // Stereo is tried only when mono was asked for, is not offered and the property allows it.
  // Sample rate and bit depth must still match exactly as requested, and forceMono_ then makes the
  // callback mix every block it uses.
  if (!type && owner_->vsi_AcceptStereoAsMonoIfNeeded && wf.nChannels == 1) {
    type = findOutputAudioMediaType(captureFilter_, int32_t(wf.nSamplesPerSec), wf.wBitsPerSample,
                                    2);
    forceMono_ = type != nullptr;
  }
  if (!type) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "(Device name: %s, Sample Rate: %u, Bits Per Sample: %u, Number of Channels: %u)",
                  info.filterName.c_str(), unsigned(wf.nSamplesPerSec), unsigned(wf.wBitsPerSample),
                  unsigned(wf.nChannels));
    throw Exception(std::string(kInit) +
                    "The audio input device's output pins does not support the given WAV format: "
                    "\r\n" +
                    text);
  }
  setOutputPinsAudMediaType(captureFilter_, type.get());
  // A named line has to be found: there is no falling back to the first one, which is taken only
  // when no name was given.
  if (!info.inputLineName.empty()) {
    if (!findAndEnableInputLineByName(info.inputLineName, captureFilter_, inputLine_, 0))
      throw Exception(std::string(kInit) + "Unable to find the input line named (" +
                      info.inputLineName + ") for the audio input device named: " +
                      info.filterName);
  } else if (!findAndEnableFirstInputLineFound(captureFilter_, inputLine_)) {
    throw Exception(std::string(kInit) +
                    "Unable to find a suitable input line for the audio input device named: " +
                    info.filterName);
  }
  TPin* capturePin = captureFilter_->FindPin(PIN_NAME_CAPTURE);
  if (!capturePin)
    throw Exception(std::string(kInit) + "Unable to find the audio input device's Capture output pin.");
  setBufferLatency(capturePin, uint16_t(owner_->vsi_BufferLatency_ms), owner_->primaryMediaType());
  // The device's sound as it comes; the grabber takes the format the device was set to.
  sampleGrabber_->setMediaType(type.get());
  connectFilters(&graph(), captureFilter_, sampleGrabber_);
}

// Mixes from front to back in the same buffer. Frame n is read at byte 4n and written at byte 2n,
// so a write never reaches a frame still to be read; 8 bytes (two stereo frames) become 4. A
// length of zero or less comes back unchanged, before the format checks.
int32_t TDXCaptureFilter::downmixStereoToMono(void* buffer, int32_t length) {
  if (length <= 0) return length;
  if (owner_->waveFormat().wBitsPerSample != 16)
    throw Exception(
        "(TDXCaptureFilter.downmixStereoToMono) We are forcing stereo data to mono and the "
        "bits-per-sample is not 16 and that is mandatory.");
  if (length % 4 != 0)
    throw Exception(
        "(TDXCaptureFilter.downmixStereoToMono) We are forcing stereo data to mono yet the buffer "
        "length of the new audio frame is not an even multiple of 4 (2 bytes per sample).");
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (int32_t frame = 0; frame < length / 4; ++frame) {
    int16_t left, right;
    std::memcpy(&left, bytes + frame * 4, 2);
    std::memcpy(&right, bytes + frame * 4 + 2, 2);
    // Added in 32 bits and then clamped: 20000 + 20000 = 40000 is stored as 32767, where a plain
    // cast to 16 bits would wrap to a negative value.
    const int16_t mono = int16_t(std::clamp(int32_t(left) + int32_t(right), -32768, 32767));
    std::memcpy(bytes + frame * 2, &mono, 2);
  }
  return length / 2;
}

void TDXCaptureFilter::OnSampleGrabberBuffer(void* sender, double sampleTime, void* buffer,
                                             int32_t length) {
  // setActive raises this flag before it shuts the chains down, so a block that comes in
  // afterwards goes no further.
  if (owner_->stopping()) return;
  // The first block is used whatever its time, since a time of 0 would equal the initial
  // lastSampleTime_. With times 0, 0.1, 0.1, 0.2 the third block is skipped unless the property
  // keeps repeats.
  const bool use = !seenBlock_ || owner_->vsi_KeepBuffersWithZeroDiffSampleTimes ||
                   sampleTime != lastSampleTime_;
  seenBlock_ = true;
  lastSampleTime_ = sampleTime;
  if (!use) return;
  try {
    // Mixed once and in place, so the handler or every chain gets the same mono data and the
    // halved length.
    if (forceMono_) length = downmixStereoToMono(buffer, length);
    if (owner_->vsi_OnSampleGrabberBuffer) {
      // A bound handler takes the block for itself; the chains then receive nothing.
      owner_->vsi_OnSampleGrabberBuffer(sender, sampleTime, buffer, length);
      return;
    }
    // Works on a copy, so the list's lock is not held while a chain takes its own lock. A chain
    // registered meanwhile gets its first block next time.
    const std::vector<TDXChainComponent_wavaudio*> chains = owner_->registeredChains();
    for (size_t i = 0; i < chains.size(); ++i) {
      if (!chains[i])
        throw Exception("(TDXCaptureFilter.OnSampleGrabberBuffer) The DX chain component at index(" +
                        std::to_string(i) + ") is unassigned.");
      // A chain can stop between this test and the post; the post then raises and the catch below
      // logs it.
      if (chains[i]->isActive())
        chains[i]->postDataAndSetSampleTime(captureFilterID_, buffer, length, sampleTime);
    }
  } catch (const Exception& e) {
    // Nothing may reach the device's thread: the block is dropped.
    OutputDebugString(e.Message);
    postComponentErrorMessage(e.Message, owner_->Name());
  }
}

// --- TDXCaptureFilterComponent

TDXCaptureFilterComponent::TDXCaptureFilterComponent(TComponent* AOwner)
    : TComponent(AOwner),
      lock_("TDXCaptureFilterComponent::(unassigned)"),
      deviceInfo_(std::make_unique<TFilterConfigInfo>()) {
  // Gives waveFormat() a usable result from the default properties even before Loaded.
  rebuildWaveFormat();
}

TDXCaptureFilterComponent::~TDXCaptureFilterComponent() {
  try {
    // setActive can raise, and an exception leaving a destructor would end the program.
    setActive(false);
  } catch (const Exception& e) {
    postComponentErrorMessage(e.Message, Name());
  }
}

void TDXCaptureFilterComponent::Loaded() {
  TComponent::Loaded();
  // Zero counts as not set and gets the default; other values are kept as they are.
  if (vsi_WavFmt_NumChannels == 0) vsi_WavFmt_NumChannels = 1;
  if (vsi_WavFmt_SampleRate == 0) vsi_WavFmt_SampleRate = 8000;
  if (vsi_WavFmt_BitsPerSample == 0) vsi_WavFmt_BitsPerSample = 16;
  if (vsi_BufferLatency_ms == 0) vsi_BufferLatency_ms = 100;
  lock_.setName(Name() + "_critsecext2");
  rebuildWaveFormat();
}

void TDXCaptureFilterComponent::rebuildWaveFormat() {
  waveFormatExBuilder(vsi_WavFmt_NumChannels, vsi_WavFmt_BitsPerSample, vsi_WavFmt_SampleRate,
                      waveFormat_);
}

bool TDXCaptureFilterComponent::isActive() { return active_.load(); }

void TDXCaptureFilterComponent::setActive(bool value) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  TCriticalSectionGuard guard(lock_);
  if (value && !active_) {
    // Cleared before the graph is made, because its constructor already plays and the callback
    // drops blocks while the flag is up.
    stopping_ = false;
    // Properties changed while running take effect here, at the next start.
    rebuildWaveFormat();
    // If the constructor raises, capture_ stays nil and active_ false, so another start can be
    // tried.
    capture_ = std::make_unique<TDXCaptureFilter>(this);
    {
      std::lock_guard<std::mutex> ids(listLock_);
      // Set before active_, so a chain that finds this component active also finds its ID.
      captureFilterID_ = capture_->captureFilterID();
    }
    active_ = true;
  } else if (!value && active_) {
    stopping_ = true;
    const std::vector<TDXChainComponent_wavaudio*> chains = registeredChains();
    for (size_t i = 0; i < chains.size(); ++i) {
      if (!chains[i])
        throw Exception("(TDXCaptureFilterComponent.setActive) The DX chain component at index(" +
                        std::to_string(i) + ") is unassigned.");
      if (chains[i]->isActive()) chains[i]->prepareForShutdown();
    }
    capture_.reset();
    // Lowered only after the graph is gone: a chain refuses to stop while this component is
    // active, so it cannot free itself while blocks may still be posted to it.
    active_ = false;
    std::lock_guard<std::mutex> ids(listLock_);
    captureFilterID_.clear();
  }
}

std::string TDXCaptureFilterComponent::getCaptureFilterID() {
  std::lock_guard<std::mutex> guard(listLock_);
  // Raises instead of returning an empty name, so a chain cannot be built on a channel that does
  // not exist.
  if (!active_.load() || captureFilterID_.empty())
    throw Exception(
        "(TDXCaptureFilterComponent.getCaptureFilterID) We are not active so the capture filter "
        "has not been created yet.");
  return captureFilterID_;
}

void TDXCaptureFilterComponent::registerDXChainComponent(TDXChainComponent_wavaudio* chain) {
  if (!chain)
    throw Exception(
        "(TDXCaptureFilterComponent.registerDXChainComponent) The TDXChainComponent_wavaudio "
        "object is unassigned.");
  std::lock_guard<std::mutex> guard(listLock_);
  // The list holds the address without owning the chain. A chain registers again at each of its
  // starts; a second entry would post every block to it twice.
  if (std::find(chains_.begin(), chains_.end(), chain) == chains_.end()) chains_.push_back(chain);
}

int32_t TDXCaptureFilterComponent::getDXChainComponentCount() {
  std::lock_guard<std::mutex> guard(listLock_);
  return int32_t(chains_.size());
}

TDXChainComponent_wavaudio* TDXCaptureFilterComponent::getDXChainComponent(int32_t index) {
  std::lock_guard<std::mutex> guard(listLock_);
  if (index < 0 || index >= int32_t(chains_.size()))
    throw Exception("(TDXCaptureFilterComponent.getDXChainComponent) Invalid index.");
  return chains_[size_t(index)];
}

std::vector<TDXChainComponent_wavaudio*> TDXCaptureFilterComponent::registeredChains() {
  std::lock_guard<std::mutex> guard(listLock_);
  return chains_;
}
