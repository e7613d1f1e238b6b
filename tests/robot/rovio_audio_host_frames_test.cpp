// The frames that host the Rovio audio components: their start-up, and what their handlers do
// with their component's events.
#include "robot/rovio_audio_host_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/virtual_time.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/exception_classes.h"
#include "plat/messages.h"
#include "rtl/datetime.h"
#include "transport/tiny_sockets.h"
#include "robot/support/form_host.h"
#include "vcl/application.h"

namespace {

class AudioHostFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out = host.add<TframeRovioAudioOut>();
    in = host.add<TframeRovioAudioIn>();
    newTinySocketEasyInterface_direct(
        "requester", "TTestRequester", requester, [](std::string& id) { id.clear(); },
        [this](const IPtr<IErrorObject>& e, bool) {
          std::string text, type;
          e->getErrorMessage(text);
          e->getErrorType(type);
          errors.push_back(type + ": " + text);
        },
        [](const std::string&) {}, [](const IPtr<IAssociativeArray>&) {},
        [](const IPtr<ICustomCommandJob>&) {});
  }

  hubtest::VirtualTime time_{46000.0};
  TframeRovioAudioOut* out = nullptr;
  TframeRovioAudioIn* in = nullptr;
  IPtr<ITinySocketEasyInterface_direct> requester;
  std::vector<std::string> errors;
  // Last: the form goes before everything the frames may still look at.
  robottest::FormHost host;
};

TEST_F(AudioHostFrameTest, StartUpShowsTheDisplayTabWithAnEmptyLogOnce) {
  for (TframeRovioAudioHost* frame :
       {static_cast<TframeRovioAudioHost*>(out), static_cast<TframeRovioAudioHost*>(in)}) {
    SCOPED_TRACE(frame->ClassName());
    ASSERT_EQ(frame->pagMain->PageCount(), 2);
    EXPECT_EQ(frame->pagMain->Pages(0)->Caption(), "Components");
    EXPECT_EQ(frame->pagMain->Pages(1)->Caption(), "Display");
    frame->memoLog->Lines()->Add("before start-up");
    frame->Perform(WM_FRAMESTARTUP);
    EXPECT_TRUE(frame->isInitialized());
    EXPECT_EQ(frame->pagMain->ActivePage(), frame->tabDisplay);
    EXPECT_EQ(frame->memoLog->Lines()->Count(), 0);
    frame->memoLog->Lines()->Add("after");
    frame->pagMain->SetActivePage(frame->tabComponents);
    frame->Perform(WM_FRAMESTARTUP);  // a second start-up changes nothing
    EXPECT_EQ(frame->memoLog->Lines()->Count(), 1);
    EXPECT_EQ(frame->pagMain->ActivePage(), frame->tabComponents);
  }
}

// A socket error of the component is handled by the frame: it is logged, not raised, and its
// start requester gets it as an error object.
TEST_F(AudioHostFrameTest, ABackgroundExceptionIsLoggedAndGoesToTheStartRequester) {
  in->BgRovioAudioIn1->setStartRequester(requester);
  EConnectionDropped dropped("The microphone stream ended \x80");
  in->BgRovioAudioIn1->raiseSocketError("OnSessionClosed", &dropped);  // does not raise
  ASSERT_EQ(in->memoLog->Lines()->Count(), 1);
  EXPECT_EQ(in->memoLog->Lines()->Strings(0),
            DateTimeToStr(Now()) + " - ERROR: The microphone stream ended \x80");
  EXPECT_TRUE(errors.empty());  // delivered through the component's queue
  hubtest::pumpUntilIdle();
  EXPECT_EQ(errors, std::vector<std::string>{"GENERAL_ERROR: The microphone stream ended \x80"});
}

TEST_F(AudioHostFrameTest, TheAudioInFrameSaysWhenItIsConnectedAndTheAudioOutFrameShowsItsLog) {
  in->BgRovioAudioIn1->OnConnected(in->BgRovioAudioIn1, true);
  EXPECT_EQ(in->memoLog->Lines()->Strings(0),
            "Connected to Rovio.  Requesting audio stream (microphone)...");
  out->BgRovioAudioOut1->OnConnected(out->BgRovioAudioOut1, true);
  EXPECT_EQ(out->memoLog->Lines()->Count(), 0);
  out->BgRovioAudioOut1->OnLogLine(out->BgRovioAudioOut1, "speaker sink open \xE9");
  EXPECT_EQ(out->memoLog->Lines()->Strings(0), "speaker sink open \xE9");
}

}  // namespace
