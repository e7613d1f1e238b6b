// The server's local chains on the fake sound devices and the virtual clock: the PC's microphone
// reaches the robot's speaker through the sound processing (paused while the robot moves) and its
// WAV file; the robot's microphone plays on the PC's loudspeaker; the start order and its debug
// line; a start that fails (no device, a call in progress) is reported, not raised; "Flush Audio
// Buffers" with and without a running chain; the 5-second flush above 2000 bytes.
#include "server/server_local_chains.h"

#include <gtest/gtest.h>

#include <mutex>

#include "common/debug_capture.h"
#include "foundation/support/component_log_capture.h"
#include "media/chain_info_frame.h"
#include "media/support/sound_devices_fixture.h"
#include "rtl/exception.h"
#include "server/support/speaker_streams.h"
#include "server/server_sound_processing.h"
#include "vcl/forms.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

using mediatest::SoundDevicesFixture;

using servertest::SpeakerStreams;

class LocalChains : public SoundDevicesFixture {
 protected:
  LocalChains() {
    form_ = new TForm(owner_);
    processing_.setStreams(&streams_);
    processing_.resetAudioTimes(Now());
    chains_ = std::make_unique<TServerLocalChains>(form_, form_, processing_);
    chains_->isRemlinkSessionInProgress = [this] { return callInProgress_; };
    chains_->onStatusText = [this](const std::string& text) { status_.push_back(text); };
    chains_->onReportError = [this](const std::string& text, const std::string& className) {
      errors_.push_back(className + ": " + text);
    };
  }
  ~LocalChains() override {
    chains_->stopDirectShowChainsAtShutDown();
    chains_.reset();
  }

  TForm* form_ = nullptr;
  SpeakerStreams streams_;
  TServerSoundProcessing processing_;
  std::unique_ptr<TServerLocalChains> chains_;
  bool callInProgress_ = false;
  std::vector<std::string> status_, errors_;
};

TEST_F(LocalChains, ThePCsMicrophoneReachesTheRobotUnlessItMovesAndBothChainsWriteTheirFiles) {
  hubtest::DebugCapture debug;
  chains_->startDirectShowChains();
  ASSERT_TRUE(status_.empty()) << status_[0];
  EXPECT_TRUE(chains_->DXCaptureFilterComponent1->isActive());
  EXPECT_TRUE(chains_->isSpeakerChainActive());
  EXPECT_TRUE(chains_->DXChainComponent_mic2Rovspkr_->isActive());
  bool startLine = false;
  for (const std::string& line : debug.lines())
    startLine |= line.rfind("STARTING DirectShow filter chains at: ", 0) == 0 &&
                 line.size() == std::string("STARTING DirectShow filter chains at: ").size() + 12;
  EXPECT_TRUE(startLine);
  // The loudspeaker chain's file name is shown on the chain info frame.
  const std::string speakerFile = chains_->DXChainComp_rovmic2spkr_->outputFileInfo().outputFileName;
  EXPECT_EQ(chains_->frameDXChainInfo_rovmic2spkr_->lblOutputFileName->Caption(), speakerFile);

  std::vector<int16_t> robot(800, 1234);
  for (int step = 0; step < 10; ++step) {
    EXPECT_TRUE(chains_->addRovioAudioIn("IndyStreamingClient_audioin_", robot.data(), 1600));
    time_->advance(100);
  }
  const int before = int(streams_.blocks().size());
  EXPECT_GE(before, 8);
  // The PC's microphone, sample for sample, in 1600-byte blocks.
  const std::vector<int16_t> sent = streams_.samples();
  EXPECT_EQ(sent.size(), size_t(before) * 800);
  for (size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(sent[i], mediatest::rampSample(i)) << i;

  // While the robot moves nothing reaches its speaker.
  processing_.pauseAudioProcessing();
  time_->advance(1000);
  EXPECT_EQ(int(streams_.blocks().size()), before);
  processing_.resumeAudioProcessing();
  time_->advance(1000);
  EXPECT_GE(int(streams_.blocks().size()), before + 8);

  const std::string micFile = chains_->DXChainComponent_mic2Rovspkr_->outputFileInfo().outputFileName;
  chains_->stopDirectShowChains();
  EXPECT_FALSE(chains_->DXCaptureFilterComponent1->isActive());
  EXPECT_FALSE(chains_->isSpeakerChainActive());
  EXPECT_FALSE(chains_->addRovioAudioIn("IndyStreamingClient_audioin_", robot.data(), 1600));
  int32_t rate = 0;
  std::vector<int16_t> written;
  std::string error;
  ASSERT_TRUE(readWavFirstChannel(micFile, rate, written, error)) << error;
  EXPECT_EQ(rate, 8000);
  EXPECT_GE(written.size(), size_t(int(streams_.blocks().size())) * 800);
  ASSERT_TRUE(readWavFirstChannel(speakerFile, rate, written, error)) << error;
  EXPECT_GE(std::count(written.begin(), written.end(), int16_t(1234)), 800 * 8);
  // The loudspeaker played the robot's sound.
  ASSERT_TRUE(readWavFirstChannel(speakerFile_, rate, written, error)) << error;
  EXPECT_GE(std::count(written.begin(), written.end(), int16_t(1234)), 800 * 8);
}

TEST_F(LocalChains, AStartThatFailsIsReportedAndTheSwitchAndACallKeepThemStopped) {
  foundationtest::ComponentLogCapture log;
  // During a call: refused, reported, nothing started.
  callInProgress_ = true;
  chains_->startDirectShowChains();
  EXPECT_FALSE(chains_->DXCaptureFilterComponent1->isActive());
  const std::string refused =
      "(Error type: Exception) Local audio input and output may be unavailable due to the "
      "following DirectShow error: (TfrmMainHubrion.doStartStopDirectShowFilterChains) A Remlink "
      "session is in progress.";
  EXPECT_EQ(status_, std::vector<std::string>{refused});
  EXPECT_THROW(chains_->doStartStopDirectShowFilterChains(true), Exception);
  // Stopping during a call is not refused.
  chains_->doStartStopDirectShowFilterChains(false);
  callInProgress_ = false;

  // The switch off: nothing at all.
  chains_->switchDxChains = false;
  chains_->startDirectShowChains();
  EXPECT_FALSE(chains_->DXCaptureFilterComponent1->isActive());
  chains_->switchDxChains = true;

  // A machine without sound devices: the start says why, and nothing raises.
  install({}, {});
  chains_->startDirectShowChains();
  EXPECT_FALSE(chains_->isSpeakerChainActive());
  ASSERT_EQ(status_.size(), 2u);
  EXPECT_EQ(status_[1].rfind("(Error type: ", 0), 0u) << status_[1];
  EXPECT_NE(status_[1].find(") Local audio input and output may be unavailable due to the "
                            "following DirectShow error: "),
            std::string::npos)
      << status_[1];
  hubtest::pumpUntilIdle();
  const std::vector<std::string> logged = log.lines("DIRECTSHOW", COMPONENT_LOG_KIND_ERROR);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0], refused);
  EXPECT_EQ(logged[1], status_[1]);
  chains_->stopDirectShowChains();
}

TEST_F(LocalChains, FlushWithoutARunningChainSaysSoAndTheTimerFlushesAboveTwoThousandBytes) {
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect(FLUSH_IGNORED_CAPTION).textContains(FLUSH_IGNORED_TEXT);
    chains_->cmdFlushAudioBuffers->Click();
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].request.text, FLUSH_IGNORED_TEXT);
    EXPECT_EQ(shown[0].request.icon, vcl::DialogIcon::Warning);
    EXPECT_EQ(shown[0].request.owner, HWND(0));
  }
  // The timer does nothing while no chain runs.
  chains_->timKludgeFlushAudioInTimer(nullptr);

  chains_->startDirectShowChains();
  ASSERT_TRUE(status_.empty()) << status_[0];
  std::vector<int16_t> robot(1000, 77);
  auto held = [&] {
    time_->advance(0);
    TBufStorCountExtendedRec counts;
    chains_->DXChainComp_rovmic2spkr_->getBufStorCountExtended(counts);
    return counts.maxDataBufferCount;
  };
  // 2000 bytes are kept.
  chains_->addRovioAudioIn("IndyStreamingClient_audioin_", robot.data(), 2000);
  ASSERT_EQ(held(), 2000);
  chains_->timKludgeFlushAudioInTimer(nullptr);
  EXPECT_EQ(held(), 2000);
  // 2002 are flushed; the button flushes whatever is there.
  chains_->addRovioAudioIn("IndyStreamingClient_audioin_", robot.data(), 2);
  ASSERT_EQ(held(), 2002);
  chains_->timKludgeFlushAudioInTimer(nullptr);
  EXPECT_EQ(held(), 0);
  chains_->addRovioAudioIn("IndyStreamingClient_audioin_", robot.data(), 600);
  ASSERT_EQ(held(), 600);
  chains_->cmdFlushAudioBuffers->Click();
  EXPECT_EQ(held(), 0);
  // The chain info frame follows the store.
  chains_->addRovioAudioIn("IndyStreamingClient_audioin_", robot.data(), 1200);
  ASSERT_EQ(held(), 1200);
  chains_->refreshChainInfo();
  EXPECT_EQ(chains_->frameDXChainInfo_rovmic2spkr_->txtMaxBufferID->Text(),
            TBufferStorageCollection::normalizeBufferID("IndyStreamingClient_audioin_"));
  chains_->stopDirectShowChains();
}

}  // namespace
