#pragma once
// TMicrophoneBroadcaster: a sound capture device as a broadcaster of the sound routing. Its
// thread opens the named capture device (soundDevices()) in the broadcaster's format and hands
// every captured block to the routing manager's addBuffer under the broadcaster's ID, which it
// registers as a streaming broadcaster when the manager does not know it yet.
//
// Threads: made and stopped on one thread (the thread checker holds stop there); the capture
// and addBuffer run on its own thread. An error of addBuffer (an overflow) is counted and the
// capture goes on; a failed open ends the thread and is kept as its error text.
// Never: it never reads a device but through the installed sound devices.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/audio/audio_formats.h"
#include "media/audio_connection_manager.h"
#include "media/sound_devices.h"
#include "plat/thread.h"
#include "plat/thread_checker.h"

// The routing names of the speech parts.
inline constexpr const char* BROADCASTER_LOCAL_MICROPHONE = "BROADCASTER_LOCAL_MICROPHONE";
inline constexpr const char* LISTENER_SPEECH_RECOGNITION_ENGINE =
    "LISTENER_SPEECH_RECOGNITION_ENGINE";
inline constexpr const char* LISTENER_FRMVOICECONTROL_WAVE_FILES =
    "LISTENER_FRMVOICECONTROL_WAVE_FILES";

class TMicrophoneBroadcaster final : public TThread {
 public:
  RTL_CLASS_NAME(TMicrophoneBroadcaster, TThread)
  // format: mono 16-bit; blockMilliseconds: the length of each captured block. Starts at once.
  TMicrophoneBroadcaster(TAudioConnectionManager& routing, std::string broadcasterID,
                         std::string deviceName, const TAudioFormatSimple& format,
                         int32_t blockMilliseconds);
  ~TMicrophoneBroadcaster() override;

  // Closes the capture and waits for the thread.
  void stop();

  int64_t blocksDelivered() const { return blocks_.load(); }
  int32_t deliveryErrors() const { return errors_.load(); }
  std::string errorText();

 protected:
  void Execute() override;

 private:
  plat::ThreadChecker ownerChecker_;
  TAudioConnectionManager& routing_;
  const std::string broadcasterID_;
  const std::string deviceName_;
  const TAudioFormatSimple format_;
  const int32_t blockBytes_;
  std::mutex lock_;
  std::unique_ptr<TSoundCaptureStream> stream_;
  bool stopped_ = false;
  std::string errorText_;
  std::atomic<int64_t> blocks_{0};
  std::atomic<int32_t> errors_{0};
};
