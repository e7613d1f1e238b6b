/*
 * Hands one call at a time from the GUI thread to the recognition thread and brings its outcome
 * back. lock_ guards current_, inProgress_ and abandoned_; the call's failed and errorText are
 * cleared before publishing and set by runCall before completion_ is signalled. takeCurrentCall
 * empties current_, which lets a caller that gives up tell a call still waiting from one already
 * taken.
 */
#include "media/reco_sync_calls.h"

#include "plat/clock.h"
#include "plat/messages.h"
#include "rtl/exception.h"
#include "vcl/application.h"

TRecoSyncCalls::TRecoSyncCalls()
    : guiChecker_(MainThreadID()),
      completion_(nullptr, false, false, "FCompletionEventHandle"),
      published_(nullptr, false, false, "") {}

void TRecoSyncCalls::waitForCompletionEvent(TRecoThreadSyncCall& call, const std::string& name,
                                            DWORD timeoutMs) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(guiChecker_);
  {
    std::lock_guard lk(lock_);
    if (inProgress_)
      throw Exception("(TRecoThreadSyncCall.waitForCompletionEvent) A " + name +
                      " call was made while another reco call was already in progress.");
    inProgress_ = true;
    abandoned_ = false;
    call.failed = false;
    call.errorText.clear();
    // A call abandoned earlier still sets this event when it ends; without the reset, the new wait
    // could end before its own call had run.
    completion_.ResetEvent();
    current_ = &call;
  }
  published_.SetEvent();
  const plat::Ticks deadline = plat::clock().ticks() + timeoutMs;
  const std::string prefix = "(TRecoThread.\"" + name + "\")";
  for (;;) {
    const DWORD r = WaitForSingleObject(completion_.Handle(), 10);
    if (r == WAIT_OBJECT_0) break;
    if (r == WAIT_FAILED) {
      std::lock_guard lk(lock_);
      abandoned_ = true;
      throw Exception(prefix + " Wait for completion event failed.");
    }
    if (Application->Terminated() || plat::clock().ticks() >= deadline) {
      std::lock_guard lk(lock_);
      // Still published means runCall has not started, so the call can be withdrawn and the next
      // one accepted at once.
      if (current_ == &call) {
        // Never taken: nothing runs it any more.
        current_ = nullptr;
        inProgress_ = false;
      } else {
        abandoned_ = true;
      }
      if (Application->Terminated()) Abort();
      throw Exception(prefix + " Wait for completion timed out.");
    }
    Application->ProcessMessages();
  }
  {
    std::lock_guard lk(lock_);
    inProgress_ = false;
  }
  if (call.failed) throw Exception(call.errorText);
}

void TRecoSyncCalls::setVolumeThresholds_ext(int32_t low, int32_t high, int32_t silence) {
  setVolumeThresholds.low = low;
  setVolumeThresholds.high = high;
  setVolumeThresholds.silence = silence;
  waitForCompletionEvent(setVolumeThresholds, "SetVolumeThresholds_ext",
                         RECO_TIMEOUT_SET_VOLUME_THRESHOLDS_MS);
}

void TRecoSyncCalls::setContext_ext(const std::vector<std::string>& phrases) {
  setContext.phrases = phrases;
  waitForCompletionEvent(setContext, "SetContext_ext", RECO_TIMEOUT_SET_CONTEXT_MS);
}

void TRecoSyncCalls::reset_ext() { waitForCompletionEvent(reset, "Reset_ext", RECO_TIMEOUT_RESET_MS); }

TRecoThreadSyncCall* TRecoSyncCalls::takeCurrentCall() {
  std::lock_guard lk(lock_);
  TRecoThreadSyncCall* call = current_;
  // Read and cleared under one lock, so a second take gets null and no call runs twice.
  current_ = nullptr;
  return call;
}

void TRecoSyncCalls::runCall(TRecoThreadSyncCall& call, TSphinxLink& link) {
  try {
    call.execute(link);
  } catch (const Exception& e) {
    call.failed = true;
    call.errorText = e.Message;
  } catch (const std::exception& e) {
    call.failed = true;
    call.errorText = e.what();
  }
  std::lock_guard lk(lock_);
  // The caller has left with inProgress_ still set, so it is cleared here. The event is set under
  // the same lock, so a later call's ResetEvent cannot come before it.
  if (abandoned_) {
    abandoned_ = false;
    inProgress_ = false;
  }
  completion_.SetEvent();
}

TRecoSyncCalls& recoSyncCalls() {
  static TRecoSyncCalls* calls = new TRecoSyncCalls;  // lives to the end of the program
  return *calls;
}
