/*
 * Switches one broadcaster's sound into the recogniser's listener and back out, keeping the
 * routing, the recognition thread and the window in step. A start connects first and then checks
 * and hands over the thresholds, undoing the connection if either step fails; only after that does
 * it count as listening. A stop cuts the sound off before it ends recognition and saves the log.
 */
#include "media/audio_scene_manager.h"

#include "foundation/messaging/message_numbers.h"
#include "media/microphone_broadcaster.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "plat/paths.h"

namespace {

// A ring of 64 slots holds 63 buffers, so at 100 ms each the recogniser can fall 6.3 seconds
// behind before sound is dropped.
constexpr int32_t kSpeechQueueSlots = 64;
constexpr int32_t kSpeechBufferMs = 100;

}  // namespace

TAudioSceneManager::TAudioSceneManager(TAudioConnectionManager& routing, TRecoThread& recoThread,
                                       TRecoSyncCalls& calls, std::string programFolder)
    : routing_(routing),
      recoThread_(recoThread),
      calls_(calls),
      programFolder_(std::move(programFolder)) {
  // Adding an ID that is already taken raises, so a listener registered earlier is reused.
  if (!routing_.hasListener(LISTENER_SPEECH_RECOGNITION_ENGINE))
    routing_.addListener(LISTENER_SPEECH_RECOGNITION_ENGINE, TAudioFormatSimple{8000, 16, 1},
                         kSpeechQueueSlots, kSpeechBufferMs);
}

std::string TAudioSceneManager::queueDumpFileName() const {
  return IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(programFolder_) + "audio") +
         "recognizer-listener-queue-dump.raw";
}

void TAudioSceneManager::startSpeechRecognition(const std::string& broadcasterID, HWND window) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  // A running session is ended in full first, so its own window gets the stop message before the
  // window is replaced.
  if (listening_) stopSpeechRecognition();
  routing_.addConnection(broadcasterID, LISTENER_SPEECH_RECOGNITION_ENGINE);
  const TVolumeThresholds thresholds = routing_.getBroadcasterVolumeThresholds(broadcasterID);
  if (!areVolumeThresholdsSet(thresholds)) {
    routing_.disconnect(broadcasterID, LISTENER_SPEECH_RECOGNITION_ENGINE);
    const std::string message =
        "(TAudioSceneManager.startSpeechRecognition) Volume thresholds have not been set for "
        "Broadcaser: " + broadcasterID;
    throw EVolumeThresholdsNotSet(broadcasterID, message);
  }
  try {
    calls_.setVolumeThresholds_ext(thresholds.thresholds[0].value, thresholds.thresholds[1].value,
                                   thresholds.thresholds[2].value);
  } catch (...) {
    routing_.disconnect(broadcasterID, LISTENER_SPEECH_RECOGNITION_ENGINE);
    throw;
  }
  // Drops sound left over from before this session, so the recogniser doesn't begin with stale
  // buffers.
  routing_.clearListenerQueue(LISTENER_SPEECH_RECOGNITION_ENGINE);
  listening_ = true;
  broadcasterID_ = broadcasterID;
  window_ = window;
  PostMessage(window, WM_SPEECH_RECOGNITION_STARTED, 5, 0);
  recoThread_.startRecognizing(window);
  routing_.startListenerQueueLog(LISTENER_SPEECH_RECOGNITION_ENGINE);
}

void TAudioSceneManager::stopSpeechRecognition() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!listening_) return;
  routing_.disconnectListener(LISTENER_SPEECH_RECOGNITION_ENGINE);
  listening_ = false;
  recoThread_.stopRecognizing();
  PostMessage(window_, WM_SPEECH_RECOGNITION_STOPPED, 5, 0);
  // The folder has to exist before the log can be written into it.
  ForceDirectories(IncludeTrailingPathDelimiter(programFolder_) + "audio");
  routing_.stopListenerQueueLog(LISTENER_SPEECH_RECOGNITION_ENGINE, queueDumpFileName());
  window_ = 0;
}
