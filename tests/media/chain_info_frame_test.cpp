// The chain info frame filled from a running chain's store, its two buttons, the device
// component, and the capture test form over the fake devices: its lists, a recording that is a
// WAV file, and a start on a machine without devices.
#include "media/chain_info_frame.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/recording_shell_launcher.h"
#include "media/capture_test_form.h"
#include "media/device_component.h"
#include "media/dx_capture_filter.h"
#include "media/support/sound_devices_fixture.h"
#include "vcl/clipboard.h"
#include "vcl/dialogs.h"

namespace {

// Runs the sound forms and components over fake devices, with dialogs and shell launches noted
// instead of shown or started. The ChainInfo fixture swaps both services in before a test and puts
// them back after it, while its base class provides the owner, the clock and the devices. A test
// creates its components under that owner, activates or clicks them, moves the clock so that sound
// flows, and then reads captions, lists, files or the noted requests.
class NotedDialogs : public vcl::DialogService {
 public:
  // Answers at once with the request's default, so that a test never waits for a user.
  vcl::DialogAnswer execute(const vcl::DialogRequest& request) override {
    seen.push_back(request);
    return vcl::defaultAnswer(request);
  }
  std::vector<vcl::DialogRequest> seen;
};

class ChainInfo : public mediatest::SoundDevicesFixture {
 protected:
  // The dialog service and the launcher are global, so whatever is set here has to be undone in
  // the destructor. The earlier dialog service is kept for that, while the launcher goes back to
  // null.
  ChainInfo() : dialogs_(std::make_shared<NotedDialogs>()) {
    previous_ = vcl::setDialogService(dialogs_);
    plat::setShellLauncher(shell_);
  }
  ~ChainInfo() override {
    plat::setShellLauncher(nullptr);
    vcl::setDialogService(previous_);
  }
  // The fixture shares ownership with the dialog service setting, so a test can read the noted
  // requests directly.
  std::shared_ptr<NotedDialogs> dialogs_;
  std::shared_ptr<vcl::DialogService> previous_;
  std::shared_ptr<hubtest::RecordingShellLauncher> shell_ =
      std::make_shared<hubtest::RecordingShellLauncher>();
};

TEST_F(ChainInfo, TheCountsFollowTheStoreAndTheButtonsUseTheFileName) {
  auto* capture = new TDXCaptureFilterComponent(owner_);
  capture->SetName("capture");
  capture->setActive(true);
  auto* chain = new TDXChainComponent_wavaudio(owner_);
  chain->SetName("DXChainComp_rovmic2spkr_");
  chain->vsi_DXCaptureFilterComponent = capture;
  chain->vsi_OutputToFile = true;
  chain->vsi_BlockStyle = bsbsEnoughData;
  chain->setActive(true);
  auto* frame = new TframeDXChainInfo(owner_);
  EXPECT_EQ(frame->grpDXChainInfo->Caption(), "DXChain Info: ");
  EXPECT_EQ(frame->lblOutputFileName->Caption(), "(none)");

  // The robot's microphone runs ahead of the capture: the two channels differ.
  std::vector<int16_t> robot(800 * 3, 5);
  // 2400 samples are passed as 4800 bytes, 0.3 s of sound at 8000 a second, put in at one go
  // without any clock time passing.
  chain->addData("ROVIO_MIC", robot.data(), int32_t(robot.size() * 2), false);
  time_->advance(0);
  TBufStorCountExtendedRec counts;
  chain->getBufStorCountExtended(counts);
  frame->showCounts(counts, Now());
  // The label is set by the test, separately from showCounts; both buttons work from its caption.
  frame->lblOutputFileName->SetCaption(chain->outputFileInfo().outputFileName);
  EXPECT_EQ(frame->segNumActiveBuffers->GetText(), "2");
  EXPECT_EQ(frame->segMaxBufCnt->GetText(), std::to_string(counts.maxDataBufferCount));
  EXPECT_EQ(frame->txtMaxBufferID->GetText(), "ROVIO_MIC");
  EXPECT_FALSE(frame->chkHomogeneous->Checked());

  frame->cmdToClipboard->Click();
  EXPECT_EQ(Clipboard()->AsText(), chain->outputFileInfo().outputFileName);
  frame->cmdViewOutputDirectory->Click();
  ASSERT_EQ(shell_->opened.size(), 1u);
  EXPECT_EQ(shell_->opened[0], "explorer");
  capture->setActive(false);
  chain->setActive(false);

  // "(none)" is the caption of a new frame and names no folder, so the click ends in an error
  // dialog. That it is the only one noted shows that the earlier clicks raised none.
  frame->lblOutputFileName->SetCaption("(none)");
  frame->cmdViewOutputDirectory->Click();
  ASSERT_EQ(dialogs_->seen.size(), 1u);
  EXPECT_EQ(dialogs_->seen[0].caption, "File directory error");
  EXPECT_EQ(dialogs_->seen[0].text, "Invalid directory: .");
}

TEST_F(ChainInfo, TheDeviceComponentBuildsItsDeviceAtLoad) {
  auto* component = new TDeviceComponent(owner_);
  // Before loading there is no device and no readiness function, and the component then reports
  // itself ready.
  EXPECT_TRUE(component->isDeviceReady());
  EXPECT_EQ(component->device(), nullptr);
  int started = 0, stopped = 0;
  component->startDeviceProc = [&](TObject*) { ++started; };
  component->stopDeviceProc = [&] { ++stopped; };
  component->isDeviceReadyFunc = [] { return false; };
  // Loaded creates the device; from here on the readiness answer comes from the function set
  // above.
  component->Loaded();
  ASSERT_NE(component->device(), nullptr);
  EXPECT_FALSE(component->isDeviceReady());
  component->device()->open();
  // cleanUp stops the opened device, which calls the stop handler once, and then lets go of it.
  component->cleanUp();
  EXPECT_EQ(component->device(), nullptr);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(stopped, 1);
}

TEST_F(ChainInfo, TheCaptureTestFormListsTheDevicesAndRecordsAWavFile) {
  auto* form = Construct<TForm1>(owner_);
  EXPECT_FALSE(form->btnRecord->Enabled());
  ASSERT_EQ(form->AudioCapFilters->Count(), 2);
  EXPECT_EQ(form->AudioCapFilters->Items()->Get(0), "Fake Microphone");
  ASSERT_EQ(form->lstCompressors->Count(), 1);
  EXPECT_EQ(form->lstCompressors->Items()->Get(0), "GSM 6.10");

  // Choosing a device is what fills the format and input line lists and enables recording.
  form->AudioCapFilters->selectItem(0);
  EXPECT_TRUE(form->btnRecord->Enabled());
  ASSERT_EQ(form->AudioFormats->Count(), 1);
  EXPECT_EQ(form->AudioFormats->Items()->Get(0), "Audio: PCM, 8000 Hz, 16 bits, mono");
  ASSERT_EQ(form->InputLines->Items()->Count(), 2);
  EXPECT_EQ(form->InputLines->ItemIndex(), 0);
  form->AudioFormats->selectItem(0);
  const std::string out = hubtest::testTempPath("dspack-out.wav");
  form->eOut->SetText(out);
  form->btnRecord->Click();
  time_->advance(1000);
  form->btnStop->Click();
  int32_t rate = 0;
  std::vector<int16_t> samples;
  std::string error;
  ASSERT_TRUE(readWavFirstChannel(out, rate, samples, error)) << error;
  EXPECT_EQ(rate, 8000);
  // One second at 8000 a second would give 8000 samples; 7200 are enough, which leaves room for
  // sound not yet written at the stop.
  EXPECT_GE(samples.size(), 8000u * 9 / 10);
  // The first sample is the start of the ramp, so nothing is lost at the front of the recording.
  EXPECT_EQ(samples[0], mediatest::rampSample(0));
  // A second recording after a stop.
  form->btnRecord->Click();
  time_->advance(200);
  form->btnStop->Click();
}

TEST_F(ChainInfo, WithoutDevicesTheCaptureTestFormStartsEmpty) {
  // Empties the device lists before the form is constructed, since the form fills its own lists at
  // that point. The compressor list does not depend on them and keeps its one entry.
  install({}, {});
  auto* form = Construct<TForm1>(owner_);
  EXPECT_EQ(form->AudioCapFilters->Count(), 0);
  EXPECT_EQ(form->lstCompressors->Count(), 1);
  EXPECT_FALSE(form->btnRecord->Enabled());
}

}  // namespace
