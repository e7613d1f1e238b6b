#pragma once
// TRecoThread: the speech recognition thread. It runs the synchronous calls the GUI thread
// publishes (reco_sync_calls.h) and, while recognising, feeds the speech listener's mixed
// buffers from the sound routing (audio_connection_manager.h) to the speech link utterance by
// utterance: each ended utterance is posted to the result window as WM_RECO_RESULT (wParam and
// lParam two TStringHolder objects: the recognised text and the statistics text, which the
// receiver frees); an error of the link is posted as WM_RECO_THREAD_ERROR (wParam a
// TStringHolder with the text, lParam the code 0).
//
// Threads: made, started, told to recognise and stopped by the GUI thread (the thread checker
// holds those there); everything else runs on the thread itself, the only thread that calls the
// link once it runs.
// Never: it never touches a window but by posting; it waits on plat's events, never sleeps.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "media/audio_connection_manager.h"
#include "media/reco_sync_calls.h"
#include "media/sphinx_link.h"
#include "plat/sync.h"
#include "plat/thread.h"
#include "plat/thread_checker.h"

class TRecoThread final : public TThread {
 public:
  RTL_CLASS_NAME(TRecoThread, TThread)
  // The link, once opened on the GUI thread, is handed to this thread and handed back when the
  // thread ends; the listener is read from the routing manager. Starts at once.
  TRecoThread(TSphinxLink& link, TRecoSyncCalls& calls, TAudioConnectionManager& routing,
              std::string listenerID);
  ~TRecoThread() override;

  // Recognition of the listener's sound at its rate, results to the window.
  void startRecognizing(HWND resultWindow);
  // Stops feeding; an open utterance is ended without a result.
  void stopRecognizing();
  // Ends the thread and waits for it.
  void shutDown();

  int32_t utterancesPosted() const { return posted_.load(); }

 protected:
  void Execute() override;

 private:
  void feedSound();
  void postError(const std::string& text);

  plat::ThreadChecker guiChecker_;
  TSphinxLink& link_;
  TRecoSyncCalls& calls_;
  TAudioConnectionManager& routing_;
  const std::string listenerID_;
  TEvent wake_;
  std::mutex lock_;
  HWND resultWindow_ = 0;
  bool recognizing_ = false;
  bool stopWanted_ = false;
  std::atomic<int32_t> posted_{0};
};
