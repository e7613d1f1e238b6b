#pragma once
// TAudioSceneManager: routes a broadcaster's sound to the speech recogniser. Starting connects
// the broadcaster to LISTENER_SPEECH_RECOGNITION_ENGINE (8000 Hz, 16-bit mono, which it
// registers when the routing lacks it), hands the broadcaster's volume thresholds to the
// recogniser, tells the window WM_SPEECH_RECOGNITION_STARTED, has the recognition thread post
// its results there and starts the listener's queue log. Stopping undoes it, tells the window
// WM_SPEECH_RECOGNITION_STOPPED and writes the queue log to "recognizer-listener-queue-dump.raw"
// in the "audio" folder under the program folder.
//
// Threads: GUI thread only (the thread checker holds every call there).
// Never: it never starts without calibrated volume thresholds (EVolumeThresholdsNotSet).
#include <string>

#include "media/audio_connection_manager.h"
#include "media/reco_sync_calls.h"
#include "media/reco_thread.h"
#include "plat/thread_checker.h"
#include "plat/types.h"

class TAudioSceneManager {
 public:
  TAudioSceneManager(TAudioConnectionManager& routing, TRecoThread& recoThread,
                     TRecoSyncCalls& calls, std::string programFolder);

  void startSpeechRecognition(const std::string& broadcasterID, HWND window);
  void stopSpeechRecognition();
  bool isListening() const { return listening_; }
  std::string queueDumpFileName() const;

 private:
  plat::ThreadChecker checker_;
  TAudioConnectionManager& routing_;
  TRecoThread& recoThread_;
  TRecoSyncCalls& calls_;
  const std::string programFolder_;
  bool listening_ = false;
  std::string broadcasterID_;
  HWND window_ = 0;
};
