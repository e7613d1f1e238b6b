/*
 * Runs speech recognition on one thread, which serves the synchronous calls and, while
 * recognising, feeds the listener's queued sound to the link and posts finished texts to the
 * result window. The GUI thread changes the flags and the window under lock_ and then sets wake_;
 * Execute copies the flags under that lock and uses the link outside it.
 */
#include "media/reco_thread.h"

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "plat/messages.h"

namespace {

// How often the thread looks at the listener's queue while recognising.
constexpr DWORD kSoundPollMs = 20;

}  // namespace

TRecoThread::TRecoThread(TSphinxLink& link, TRecoSyncCalls& calls,
                         TAudioConnectionManager& routing, std::string listenerID)
    : TThread(false),
      guiChecker_(MainThreadID()),
      link_(link),
      calls_(calls),
      routing_(routing),
      listenerID_(std::move(listenerID)),
      wake_(nullptr, false, false, "") {
  link_.detachFromThread();
  AfterConstruction();
}

TRecoThread::~TRecoThread() { shutDown(); }

void TRecoThread::startRecognizing(HWND resultWindow) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiChecker_);
  {
    std::lock_guard lk(lock_);
    resultWindow_ = resultWindow;
    recognizing_ = true;
    // Cancels a stop the thread has not yet seen, so an utterance still open simply continues.
    stopWanted_ = false;
  }
  wake_.SetEvent();
}

void TRecoThread::stopRecognizing() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiChecker_);
  {
    std::lock_guard lk(lock_);
    recognizing_ = false;
    stopWanted_ = true;
  }
  wake_.SetEvent();
}

void TRecoThread::shutDown() {
  if (Finished()) return;
  // The flag must be set before the wake-up: an idle thread waits without limit and tests
  // Terminated() as soon as it wakes.
  Terminate();
  wake_.SetEvent();
  WaitFor();
}

void TRecoThread::Execute() {
  NameThreadForDebugging("reco thread");
  const HANDLE events[2] = {calls_.callPublishedEvent(), wake_.Handle()};
  while (!Terminated()) {
    bool recognizing;
    {
      std::lock_guard lk(lock_);
      recognizing = recognizing_;
    }
    // A time-out is a normal pass that polls for sound. If both events are set, one wait consumes
    // only the first, and wake_ stays set for the next pass.
    WaitForMultipleObjects(2, events, FALSE, recognizing ? kSoundPollMs : INFINITE);
    if (Terminated()) break;
    if (TRecoThreadSyncCall* call = calls_.takeCurrentCall()) calls_.runCall(*call, link_);
    bool stop;
    {
      // Read again because the call just run may have taken long enough for a start or stop to
      // arrive.
      std::lock_guard lk(lock_);
      recognizing = recognizing_;
      stop = stopWanted_;
      stopWanted_ = false;
    }
    try {
      if (stop && link_.utteranceOpen()) link_.endUtterance();
      if (recognizing) feedSound();
    } catch (const Exception& e) {
      // The error is posted and the loop goes on, so one failed buffer does not end the thread.
      postError(e.Message);
    }
  }
  try {
    if (link_.utteranceOpen()) link_.endUtterance();
  } catch (const Exception&) {
  }
  // The link goes back to whoever uses it next (its owner closes it).
  link_.detachFromThread();
}

void TRecoThread::feedSound() {
  const TAudioFormatSimple format = routing_.getListenerAudioFormat(listenerID_);
  std::vector<uint8_t> buffer;
  bool overflowed = false;
  while (!Terminated() && routing_.getBuffer(listenerID_, buffer, overflowed)) {
    if (!link_.utteranceOpen()) link_.beginUtterance(format.sampleRate, 0);
    const int32_t status = link_.processAudio(reinterpret_cast<const int16_t*>(buffer.data()),
                                              int32_t(buffer.size() / 2));
    // A status of 0 keeps the utterance open; any other value ends it, and the next buffer opens a
    // new one.
    if (status == 0) continue;
    std::string statistics;
    const std::string text = link_.endUtteranceWithStatistics(statistics);
    HWND window;
    {
      std::lock_guard lk(lock_);
      window = resultWindow_;
    }
    auto* textHolder = new TStringHolder(text);
    auto* statsHolder = new TStringHolder(statistics);
    // A successful post hands both holders over with the message; otherwise they are freed here.
    if (!window || !PostMessage(window, WM_RECO_RESULT, WPARAM(textHolder), LPARAM(statsHolder))) {
      delete textHolder;
      delete statsHolder;
      continue;
    }
    ++posted_;
  }
}

void TRecoThread::postError(const std::string& text) {
  HWND window;
  {
    std::lock_guard lk(lock_);
    window = resultWindow_;
  }
  auto* holder = new TStringHolder(text);
  if (!window || !PostMessage(window, WM_RECO_THREAD_ERROR, WPARAM(holder), 0)) delete holder;
}
