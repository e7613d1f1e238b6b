// The synchronous calls of the GUI thread: the designed time-outs and texts on the virtual
// clock, one call at a time while the wait lets messages run, and a call run by the recognition
// thread against the stand-in, its failure raised on the GUI thread.
#include "media/reco_sync_calls.h"

#include <gtest/gtest.h>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "media/audio_connection_manager.h"
#include "media/reco_thread.h"
#include "media/support/speech_fixture.h"
#include "plat/clock.h"
#include "plat/thread.h"

namespace {

TEST(RecoSyncCalls, WithoutARecognitionThreadEachCallTimesOutAfterItsDesignedTime) {
  hubtest::VirtualTime time;
  TRecoSyncCalls calls;
  struct Case {
    std::function<void()> call;
    plat::Ticks ms;
    std::string text;
  } cases[] = {
      {[&] { calls.setVolumeThresholds_ext(1, 2, 3); }, 5000,
       "(TRecoThread.\"SetVolumeThresholds_ext\") Wait for completion timed out."},
      {[&] { calls.setContext_ext({"STOP"}); }, 15000,
       "(TRecoThread.\"SetContext_ext\") Wait for completion timed out."},
      {[&] { calls.reset_ext(); }, 3000, "(TRecoThread.\"Reset_ext\") Wait for completion timed out."},
  };
  for (const Case& c : cases) {
    const plat::Ticks began = plat::clock().ticks();
    EXPECT_EQ(raisedMessage(c.call), c.text);
    const plat::Ticks waited = plat::clock().ticks() - began;
    EXPECT_GE(waited, c.ms);
    EXPECT_LE(waited, c.ms + 20);
  }
}

TEST(RecoSyncCalls, ASecondCallMadeWhileTheFirstWaitsMeetsTheOneCallError) {
  hubtest::VirtualTime time;
  TRecoSyncCalls calls;
  std::string second;
  // A message handler that runs while the first call waits.
  TThread::Queue(nullptr, [&] { second = raisedMessage([&] { calls.reset_ext(); }); });
  EXPECT_EQ(raisedMessage([&] { calls.setVolumeThresholds_ext(1, 2, 3); }),
            "(TRecoThread.\"SetVolumeThresholds_ext\") Wait for completion timed out.");
  EXPECT_EQ(second,
            "(TRecoThreadSyncCall.waitForCompletionEvent) A Reset_ext call was made while another "
            "reco call was already in progress.");
}

TEST(RecoSyncCalls, TheRecognitionThreadRunsTheCallAndItsErrorComesBack) {
  hubtest::VirtualTime time;
  TRecoSyncCalls calls;
  TAudioConnectionManager routing;
  routing.addListener("EAR", TAudioFormatSimple{8000, 16, 1}, 8, 100);
  const std::string folder = mediatest::makeEngineFolder();
  TSphinxLink link(folder, folder + "/config-sphinx.txt", mediatest::speechLibrary());
  ASSERT_TRUE(link.loadLibrary());
  link.openSphinx();
  TRecoThread thread(link, calls, routing, "EAR");
  calls.setContext_ext({"GO_HOME", "STOP"});
  calls.setVolumeThresholds_ext(100, 1000, 50);
  EXPECT_EQ(raisedMessage([&] { calls.setContext_ext({"XYZZYQ_PLUGH"}); }).rfind("(TSphinxLink.setContext) ", 0),
            0u);
  // The completion event is the designed named one.
  HANDLE named = OpenEvent(EVENT_ALL_ACCESS, FALSE, "FCompletionEventHandle");
  EXPECT_NE(named, HANDLE(0));
  if (named) CloseHandle(named);
  thread.shutDown();
}

}  // namespace
