/*
 * Captures sound on a thread of its own and feeds it to the routing manager. The constructor
 * registers the broadcaster and then starts the thread; Execute opens the device, puts the stream
 * into stream_ under lock_ and loops over read and addBuffer. stop, which the destructor also
 * runs, closes that stream under the same lock and then waits for the thread. The routing manager
 * is held by reference and must outlive the object.
 */
#include "media/microphone_broadcaster.h"

#include "media/audio_sample_conversions.h"
#include "plat/debug_output.h"

namespace {

int32_t blockBytesOf(const TAudioFormatSimple& format, int32_t milliseconds) {
  int32_t frameSize = 0;
  return calculateBufferSizeForDurationMS(format, milliseconds, frameSize);
}

}  // namespace

TMicrophoneBroadcaster::TMicrophoneBroadcaster(TAudioConnectionManager& routing,
                                               std::string broadcasterID, std::string deviceName,
                                               const TAudioFormatSimple& format,
                                               int32_t blockMilliseconds)
    : TThread(false),
      routing_(routing),
      broadcasterID_(std::move(broadcasterID)),
      deviceName_(std::move(deviceName)),
      format_(format),
      blockBytes_(blockBytesOf(format, blockMilliseconds)) {
  if (!routing_.hasBroadcaster(broadcasterID_))
    routing_.addStreamingBroadcaster(broadcasterID_, format_);
  // Comes last because Execute can run from here on and needs the registration and every field in
  // place.
  AfterConstruction();
}

TMicrophoneBroadcaster::~TMicrophoneBroadcaster() { stop(); }

void TMicrophoneBroadcaster::stop() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerChecker_);
  {
    std::lock_guard lk(lock_);
    // Covers a stop during openCapture: Execute finds the flag set under the lock and drops its
    // new stream instead of reading from it.
    stopped_ = true;
    if (stream_) stream_->close();
  }
  Terminate();
  if (!Finished()) WaitFor();
}

std::string TMicrophoneBroadcaster::errorText() {
  std::lock_guard lk(lock_);
  return errorText_;
}

void TMicrophoneBroadcaster::Execute() {
  NameThreadForDebugging("microphone");
  TSoundCaptureStream* stream = nullptr;
  try {
    WAVEFORMATEX wf{};
    waveFormatExBuilder(format_.numChannels, format_.bitsPerSample, format_.sampleRate, wf);
    auto opened = soundDevices().openCapture(deviceName_, wf, blockBytes_);
    std::lock_guard lk(lock_);
    if (stopped_) return;
    stream_ = std::move(opened);
    // stream_ is not reset while the thread runs, so this pointer stays valid and read needs no
    // lock, which leaves stop free to call close.
    stream = stream_.get();
  } catch (const Exception& e) {
    std::lock_guard lk(lock_);
    errorText_ = e.Message;
    return;
  }
  std::vector<uint8_t> block(static_cast<size_t>(blockBytes_));
  double endTime = 0;
  while (!Terminated() && stream->read(block.data(), blockBytes_, endTime)) {
    try {
      routing_.addBuffer(broadcasterID_, block);
    } catch (const Exception& e) {
      ++errors_;
      OutputDebugString("(TMicrophoneBroadcaster.Execute) " + e.Message);
    }
    // Counts each block read, also one for which addBuffer raised.
    ++blocks_;
  }
}
