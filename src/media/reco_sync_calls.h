#pragma once
// The synchronous calls through which the GUI thread hands speech recognition work to the
// recognition thread (reco_thread.h) and waits for it: 13 kinds, each holding its arguments and
// results and one operation that runs it against the speech link; one instance of each, and the
// auto-reset completion event "FCompletionEventHandle", live in the process's TRecoSyncCalls,
// made on first use.
//
// The protocol (waitForCompletionEvent): one call at a time (a second one raises "(TRecoThread
// SyncCall.waitForCompletionEvent) A <name> call was made while another reco call was already in
// progress."); the call is published as the current call and the recognition thread woken; the
// caller polls the completion event every 10 ms, letting its window messages run meanwhile (so a
// second call can be made from a message handler, and meets the error above), until it is
// signalled, the time-out passes ("(TRecoThread.\"<name>\") Wait for completion timed out.") or
// the application is terminating (a silent abort). What the call raised on the recognition
// thread is raised again on the caller's. A call that timed out stays in progress until the
// recognition thread has finished it.
//
// Threads: waitForCompletionEvent and the _ext calls on the GUI thread (the thread checker holds
// them there); takeCurrentCall and completeCurrentCall on the recognition thread.
// Never: the GUI thread never blocks without letting its messages run.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "media/sphinx_link.h"
#include "plat/sync.h"
#include "plat/thread_checker.h"
#include "rtl/object.h"

class TRecoThreadSyncCall : public TObject {
 public:
  RTL_CLASS_NAME(TRecoThreadSyncCall, TObject)
  // Runs the call against the link (on the recognition thread).
  virtual void execute(TSphinxLink& link) = 0;

  // Set by the recognition thread when execute raised.
  bool failed = false;
  std::string errorText;
};

class TVolumeAnalysis_SyncCall final : public TRecoThreadSyncCall {
 public:
  RTL_CLASS_NAME(TVolumeAnalysis_SyncCall, TRecoThreadSyncCall)
  void execute(TSphinxLink& link) override { thresholds = link.volumeAnalysis(mode, voice, noise); }
  int32_t mode = 0;
  std::vector<int16_t> voice, noise;
  std::array<int32_t, 3> thresholds{0, 0, 0};
};

class TBeginUtterance_SyncCall final : public TRecoThreadSyncCall {
 public:
  RTL_CLASS_NAME(TBeginUtterance_SyncCall, TRecoThreadSyncCall)
  void execute(TSphinxLink& link) override { link.beginUtterance(rate, maxSeconds); }
  int32_t rate = 8000, maxSeconds = 0;
};

class TEndUtterance_SyncCall final : public TRecoThreadSyncCall {
 public:
  RTL_CLASS_NAME(TEndUtterance_SyncCall, TRecoThreadSyncCall)
  void execute(TSphinxLink& link) override { text = link.endUtteranceWithStatistics(statistics); }
  std::string text, statistics;
};

class TCalibrateMicrophone_SyncCall final : public TRecoThreadSyncCall {
 public:
  RTL_CLASS_NAME(TCalibrateMicrophone_SyncCall, TRecoThreadSyncCall)
  void execute(TSphinxLink& link) override { result = link.calibrateMicrophone(bytes); }
  std::vector<uint8_t> bytes;
  int32_t result = 0;
};

class TSetAudioLogging_SyncCall final : public TRecoThreadSyncCall {
 public:
  RTL_CLASS_NAME(TSetAudioLogging_SyncCall, TRecoThreadSyncCall)
  void execute(TSphinxLink& link) override { link.setAudioLogging(on); }
  bool on = false;
};

class TSetVolumeThresholds_SyncCall final : public TRecoThreadSyncCall {
 public:
  RTL_CLASS_NAME(TSetVolumeThresholds_SyncCall, TRecoThreadSyncCall)
  void execute(TSphinxLink& link) override { link.setVolumeThresholds(low, high, silence); }
  int32_t low = 0, high = 0, silence = 0;
};

class TCreateWaveFile_SyncCall final : public TRecoThreadSyncCall {
 public:
  RTL_CLASS_NAME(TCreateWaveFile_SyncCall, TRecoThreadSyncCall)
  void execute(TSphinxLink& link) override { link.createWaveFile(fileName, bytes, sampleRate); }
  std::string fileName;
  std::vector<uint8_t> bytes;
  int32_t sampleRate = 8000;
};

class TRecoFromFile_SyncCall final : public TRecoThreadSyncCall {
 public:
  RTL_CLASS_NAME(TRecoFromFile_SyncCall, TRecoThreadSyncCall)
  void execute(TSphinxLink& link) override { text = link.recognizeTextFromRawFile(fileName, rate); }
  std::string fileName, text;
  int32_t rate = 8000;
};

class TSetContext_SyncCall final : public TRecoThreadSyncCall {
 public:
  RTL_CLASS_NAME(TSetContext_SyncCall, TRecoThreadSyncCall)
  void execute(TSphinxLink& link) override { link.setContext(phrases); }
  std::vector<std::string> phrases;
};

class TResetEngine_SyncCall final : public TRecoThreadSyncCall {
 public:
  RTL_CLASS_NAME(TResetEngine_SyncCall, TRecoThreadSyncCall)
  void execute(TSphinxLink& link) override { link.resetEngine(); }
};

// Ends an open utterance and drops its text: recognition starts again with the next sound.
class TReset_SyncCall final : public TRecoThreadSyncCall {
 public:
  RTL_CLASS_NAME(TReset_SyncCall, TRecoThreadSyncCall)
  void execute(TSphinxLink& link) override { link.endUtterance(); }
};

class TSet_N_SyncCall final : public TRecoThreadSyncCall {
 public:
  RTL_CLASS_NAME(TSet_N_SyncCall, TRecoThreadSyncCall)
  void execute(TSphinxLink& link) override { link.set_N(which, value, extra); }
  int32_t which = 0, value = 0, extra = 0;
};

class TSet_S_SyncCall final : public TRecoThreadSyncCall {
 public:
  RTL_CLASS_NAME(TSet_S_SyncCall, TRecoThreadSyncCall)
  void execute(TSphinxLink& link) override { link.set_S(which, value); }
  int32_t which = 0;
  std::string value;
};

// The designed time-outs of the GUI thread's calls.
inline constexpr DWORD RECO_TIMEOUT_SET_VOLUME_THRESHOLDS_MS = 5000;
inline constexpr DWORD RECO_TIMEOUT_SET_CONTEXT_MS = 15000;
inline constexpr DWORD RECO_TIMEOUT_RESET_MS = 3000;

class TRecoSyncCalls {
 public:
  TRecoSyncCalls();
  TRecoSyncCalls(const TRecoSyncCalls&) = delete;
  TRecoSyncCalls& operator=(const TRecoSyncCalls&) = delete;

  TVolumeAnalysis_SyncCall volumeAnalysis;
  TBeginUtterance_SyncCall beginUtterance;
  TEndUtterance_SyncCall endUtterance;
  TCalibrateMicrophone_SyncCall calibrateMicrophone;
  TSetAudioLogging_SyncCall setAudioLogging;
  TSetVolumeThresholds_SyncCall setVolumeThresholds;
  TCreateWaveFile_SyncCall createWaveFile;
  TRecoFromFile_SyncCall recoFromFile;
  TSetContext_SyncCall setContext;
  TResetEngine_SyncCall resetEngine;
  TReset_SyncCall reset;
  TSet_N_SyncCall set_N;
  TSet_S_SyncCall set_S;

  // GUI thread: the protocol above.
  void waitForCompletionEvent(TRecoThreadSyncCall& call, const std::string& name,
                              DWORD timeoutMs);
  // GUI thread: the designed calls with their names and time-outs.
  void setVolumeThresholds_ext(int32_t low, int32_t high, int32_t silence);
  void setContext_ext(const std::vector<std::string>& phrases);
  void reset_ext();

  // Recognition thread: the published call (null when none), taken once.
  TRecoThreadSyncCall* takeCurrentCall();
  // Recognition thread: runs the call, keeps what it raised, signals the completion event.
  void runCall(TRecoThreadSyncCall& call, TSphinxLink& link);
  // Signalled when a call is published (auto-reset): the recognition thread waits on it.
  HANDLE callPublishedEvent() const { return published_.Handle(); }
  HANDLE completionEvent() const { return completion_.Handle(); }

 private:
  plat::ThreadChecker guiChecker_;
  TEvent completion_;
  TEvent published_;
  std::mutex lock_;
  TRecoThreadSyncCall* current_ = nullptr;
  bool inProgress_ = false;
  bool abandoned_ = false;
};

// The process's calls and completion event, made on first use.
TRecoSyncCalls& recoSyncCalls();
