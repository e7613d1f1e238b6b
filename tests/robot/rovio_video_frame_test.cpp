// The server's video frame on the virtual clock: the frame buffer's pictures reach the video
// window through the filter graph (device, sample grabber, window); an overload scripted into the
// frame-drop decision's inputs raises the FDPS rate and the preview then drops that many
// pictures a second, and quiet seconds bring it back; the start waits for the frame's start-up;
// a missing device ends in the error box with the graph stopped.
#include "robot/rovio_video_frame.h"

#include <gtest/gtest.h>

#include "robot/support/form_host.h"
#include "robot/support/preview_pictures.h"

#include <string>

#include "common/virtual_time.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/text/vocabulary.h"
#include "transport/shared_memory_with_mutex.h"
#include "vcl/application.h"
#include "vcl/jpeg_image.h"
#include "vcl/label.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

std::string jpegPicture(int w, int h, int n) {
  return robottest::previewPicture(w, h, std::to_string(n));
}

class VideoFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = host.add<TframeRovioVideo>("frameRovioVideo1");
    host.form()->Show();
  }
  void makeFrameBuffer() { writer = robottest::makePreviewFrameBuffer(); }
  // One picture written, then one look of the device.
  void nextPicture(int n) {
    robottest::writePreviewPicture(writer, jpegPicture(320, 240, n));
    time_->advance(VIDEO_CAPTURE_INTERVAL_MS);
  }
  std::string shownBytes() const {
    auto* jpeg = dynamic_cast<TJPEGImage*>(frame->VideoWindow->Picture()->Graphic());
    return jpeg ? jpeg->Bytes() : std::string();
  }

  hubtest::VirtualTime time_{46000.0};
  vcl::ScopedDialogScript dialogs;
  TframeRovioVideo* frame = nullptr;
  IPtr<ISharedMemoryWithMutex> writer;
  // Last: the form goes before everything the frame may still look at.
  robottest::FormHost host;
};

TEST_F(VideoFrameTest, PicturesReachTheWindowThroughTheGraphAndAnOverloadDropsThem) {
  makeFrameBuffer();
  // The Display tab before the start-up only marks the start.
  frame->startPreview();
  EXPECT_TRUE(frame->isPreviewStartPending());
  EXPECT_FALSE(frame->isPreviewActive());
  frame->Perform(WM_FRAMESTARTUP);
  EXPECT_EQ(frame->pagMain_frame->ActivePage(), frame->tabDisplay);
  ASSERT_TRUE(frame->isPreviewActive());
  EXPECT_EQ(frame->Filter()->name(), "_ Kinetrove 5");
  // device -> sample grabber -> window
  ASSERT_NE(frame->Filter()->FindPin("Capture")->ConnectedTo(), nullptr);
  EXPECT_EQ(frame->Filter()->FindPin("Capture")->ConnectedTo()->filter(), frame->SampleGrabber());
  EXPECT_EQ(frame->SampleGrabber()->FindPin("Output")->ConnectedTo()->filter(),
            frame->VideoWindow->baseFilter());
  // The test scripts the decision's inputs itself.
  frame->timStatistics->SetEnabled(false);
  time_->advance(0);

  // Quiet: every picture shown, byte for byte; the rate stays 0.
  for (int n = 1; n <= 10; ++n) {
    nextPicture(n);
    ASSERT_EQ(shownBytes(), jpegPicture(320, 240, n)) << n;
  }
  EXPECT_EQ(frame->VideoWindow->picturesShown(), 10);
  const TDateTime lastPass = Now();
  EXPECT_EQ(frame->doStatisticsPass(0, 0, 10.0, lastPass), 0.0);

  // An overloaded system for three passes: the rate climbs to 3, and the next second's 25
  // pictures lose 3.
  for (double expected : {1.0, 2.0, 3.0})
    EXPECT_EQ(frame->doStatisticsPass(0, 0, 95.0, Now()), expected);
  EXPECT_EQ(frame->FrameletVideoStatistics1->lblVoluntaryFDPSRate->Caption(),
            "Voluntary Dropped FPS rate: 3.00");
  const int64_t shownBefore = frame->VideoWindow->picturesShown();
  for (int n = 11; n <= 35; ++n) nextPicture(n);
  EXPECT_EQ(frame->VideoWindow->picturesDropped(), 3);
  EXPECT_EQ(frame->VideoWindow->picturesShown(), shownBefore + 22);
  EXPECT_EQ(frame->voluntaryDrops().dropped(), 3);

  // A late statistics timer counts as an overload too (1501 ms, not 1500).
  EXPECT_EQ(frame->doStatisticsPass(0, 0, 0, Now() - 1500.0 / 86400000.0), 2.75);
  EXPECT_EQ(frame->doStatisticsPass(0, 0, 0, Now() - 1501.0 / 86400000.0), 3.75);
  // Quiet passes bring it down, never below 0; then nothing is dropped.
  for (int i = 0; i < 20; ++i) frame->doStatisticsPass(0, 0, 0, Now());
  EXPECT_EQ(frame->decisionModule().voluntaryDropRate(), 0.0);
  const int64_t quietDropped = frame->VideoWindow->picturesDropped();
  for (int n = 36; n <= 60; ++n) nextPicture(n);
  EXPECT_EQ(frame->VideoWindow->picturesDropped(), quietDropped);

  // Clearing "Preview" stops the graph; the last picture stays.
  const std::string last = shownBytes();
  frame->chkPreview->SetChecked(true);
  frame->chkPreview->SetChecked(false);
  EXPECT_FALSE(frame->isPreviewActive());
  nextPicture(99);
  EXPECT_EQ(shownBytes(), last);
}

// The statistics timer feeds the decision itself once a second with the system's CPU use.
TEST_F(VideoFrameTest, TheStatisticsTimerRaisesTheRateWhileTheSystemIsBusy) {
  makeFrameBuffer();
  double cpu = 95.0;
  frame->systemCpuUsage = [&] { return cpu; };
  frame->Perform(WM_FRAMESTARTUP);
  frame->startPreview();
  ASSERT_TRUE(frame->isPreviewActive());
  time_->advance(ROVIO_VIDEO_STATISTICS_INTERVAL_MS);
  EXPECT_EQ(frame->decisionModule().voluntaryDropRate(), 1.0);
  time_->advance(ROVIO_VIDEO_STATISTICS_INTERVAL_MS);
  EXPECT_EQ(frame->decisionModule().voluntaryDropRate(), 2.0);
  EXPECT_EQ(frame->FrameletVideoStatistics1->lblCPUUsage->Caption(), "CPU Usage: 95");
  cpu = 80.0;  // at the threshold: quiet
  time_->advance(ROVIO_VIDEO_STATISTICS_INTERVAL_MS);
  EXPECT_EQ(frame->decisionModule().voluntaryDropRate(), 1.75);
  frame->stopPreview();
  time_->advance(3 * ROVIO_VIDEO_STATISTICS_INTERVAL_MS);
  EXPECT_EQ(frame->decisionModule().voluntaryDropRate(), 1.75);
  frame->FrameletVideoStatistics1->setMessageBufferCount(1536);
  EXPECT_EQ(frame->FrameletVideoStatistics1->lblMessageBufferCount->Caption(),
            "Message Buffer Count: 2 KB");
  frame->FrameletVideoStatistics1->setMessageBufferRemainderCount(1535);
  EXPECT_EQ(frame->FrameletVideoStatistics1->lblMessageBufferRemainderCount->Caption(),
            "Message Buffer Remainder Count: 1 KB");
}

TEST_F(VideoFrameTest, AMissingDeviceEndsInTheErrorBoxWithTheGraphStopped) {
  dialogs.expect("Rovio Video Stream Error")
      .withText(
          "An error occurred while trying to render the Rovio video stream.\r\n Details: "
          "(TframeRovioVideo.selectVideoDevice) Unable to find the Kinetrove video stream device "
          "using the device name: _ Kinetrove 5")
      .answer(IDOK);
  frame->Perform(WM_FRAMESTARTUP);
  frame->startPreview();
  EXPECT_FALSE(frame->isPreviewActive());
  EXPECT_FALSE(frame->FilterGraph().running());
  EXPECT_FALSE(frame->timStatistics->Enabled());
}

}  // namespace
