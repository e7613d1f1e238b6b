// The chains on a real sound server: a private sound server with two null sinks, reached through
// ALSA's "default" device, which a private .asoundrc in the test's home folder points at the
// server's ALSA plugin. A 440 Hz tone played into the microphone sink is captured from its
// monitor by the capture component (the preferred device), goes through a chain to the renderer
// (the preferred output, the speaker sink) and into the chain's WAV file; the speaker sink's
// monitor is recorded by the server's own recorder. The recording and the chain's file peak at
// 440 Hz, and the file holds what the chain wrote. Its own program: ALSA reads its configuration
// once per process, and this test gives it another home folder. Real time throughout: the sound
// server's clock is the point.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/private_sound_server.h"
#include "common/standin_process.h"
#include "common/temp_root.h"
#include "media/dx_capture_filter.h"
#include "media/fake_sound_devices.h"
#include "plat/clock.h"
#include "plat/program_search.h"

namespace {

using Program = hubtest::SoundToolProcess;
using hubtest::peakFrequency;

TEST(RealSoundServer, ATonePassesFromTheMicrophoneSinkToTheSpeakerSinkAndTheChainsFile) {
  // The sound server's client library, loaded by ALSA's plugin, is not built for the thread
  // sanitizer: its reports of that library's own threads are not ours to mend.
  if (hubtest::kSoundServerUnderThreadSanitizer) GTEST_SKIP() << "not under the thread sanitizer";
  using plat::findProgramOnPath;
  const std::string paplay = findProgramOnPath("paplay"), parec = findProgramOnPath("parec"),
                    sox = findProgramOnPath("sox");
  if (paplay.empty() || parec.empty() || sox.empty())
    GTEST_SKIP() << "the sound server and its tools are not installed (scripts/setup)";
  namespace fs = std::filesystem;
  const fs::path root = hubtest::testTempPath("sound-server");
  fs::create_directories(root);
  hubtest::PrivateSoundServer server;
  server.start({"hub_mic", "hub_spk"}, "hub_spk", "hub_mic.monitor");
  if (!server.skipReason().empty()) GTEST_SKIP() << server.skipReason();
  ASSERT_TRUE(server.answers()) << "the sound server did not start";

  const std::string tone = (root / "tone.wav").string();
  ASSERT_EQ(
      std::system((sox + " -n -r 8000 -c 1 -b 16 '" + tone + "' synth 8 sine 440 vol 0.5").c_str()),
      0);
  const std::string recorded = (root / "spk.wav").string();
  Program player, recorder;
  ASSERT_TRUE(recorder.start({parec, "--device=hub_spk.monitor", "--file-format=wav", recorded}));
  ASSERT_TRUE(player.start({paplay, "--device=hub_mic", tone}));

  TComponent owner(nullptr);
  auto* capture = new TDXCaptureFilterComponent(&owner);
  capture->SetName("DXCaptureFilterComponent1");
  capture->vsi_AcceptStereoAsMonoIfNeeded = true;
  capture->Loaded();
  auto* chain = new TDXChainComponent_wavaudio(&owner);
  chain->SetName("DXChainComp_rovmic2spkr_");
  chain->vsi_DXCaptureFilterComponent = capture;
  chain->vsi_CaptureDevice = true;
  chain->vsi_RenderDevice = true;
  chain->vsi_OutputToFile = true;
  capture->setActive(true);
  EXPECT_EQ(capture->deviceInfo().filterName, "default");
  chain->setActive(true);
  EXPECT_EQ(chain->renderDeviceInfo().filterName, "default");
  // The server's capture stream takes its time to start (two seconds here) and hands over what it
  // buffered meanwhile: the chain's running time is measured over three seconds once its sound
  // flows.
  const plat::Ticks firstBy = plat::clock().ticks() + 10000;
  while (chain->chain()->fileWriter()->bytesWritten() == 0 && plat::clock().ticks() < firstBy)
    plat::clock().sleep(5);
  plat::clock().sleep(1000);
  // Both ends are taken as a block arrives, so the block size does not count twice.
  auto nextBlock = [&] {
    const int64_t now = chain->chain()->fileWriter()->bytesWritten();
    const plat::Ticks by = plat::clock().ticks() + 2000;
    while (chain->chain()->fileWriter()->bytesWritten() == now && plat::clock().ticks() < by)
      plat::clock().sleep(2);
    return chain->chain()->fileWriter()->bytesWritten();
  };
  const int64_t bytesBefore = nextBlock();
  const plat::Ticks started = plat::clock().ticks();
  plat::clock().sleep(3000);
  const int64_t bytesAfter = nextBlock();
  const double ran = double(plat::clock().ticks() - started) / 1000.0;
  capture->setActive(false);
  const int64_t written = chain->chain()->fileWriter()->bytesWritten();
  const std::string chainFile = chain->outputFileInfo().outputFileName;
  chain->setActive(false);
  plat::clock().sleep(300);
  ::kill(recorder.pid(), SIGINT);
  recorder.waitExit(5000);
  player.kill();
  server.stop();

  int32_t rate = 0;
  std::vector<int16_t> samples;
  std::string error;
  ASSERT_TRUE(readWavFirstChannel(chainFile, rate, samples, error)) << error;
  EXPECT_EQ(rate, 8000);
  // The sound server's own pace wanders on a loaded machine (half a second in three): the file
  // holds every byte the chain wrote (the chain's stream may still deliver the sample it was
  // mixing when the capture stopped), and the sound flowed for most of the time it ran.
  EXPECT_GE(int64_t(samples.size()) * 2, written);
  EXPECT_LE(int64_t(samples.size()) * 2, written + 1600);
  EXPECT_GE(double(bytesAfter - bytesBefore) / 16000.0, ran * 2 / 3);
  ASSERT_GE(samples.size(), 8000u);
  EXPECT_NEAR(peakFrequency(std::vector<int16_t>(samples.end() - 8000, samples.end()), rate), 440,
              5);

  ASSERT_TRUE(readWavFirstChannel(recorded, rate, samples, error)) << error;
  // The second of the recording with the most sound.
  size_t loudest = 0;
  double loudestEnergy = -1;
  for (size_t at = 0; at + size_t(rate) <= samples.size(); at += size_t(rate) / 4) {
    double e = 0;
    for (size_t i = at; i < at + size_t(rate); i += 8) e += double(samples[i]) * samples[i];
    if (e > loudestEnergy) {
      loudestEnergy = e;
      loudest = at;
    }
  }
  ASSERT_GT(loudestEnergy, 0) << "the speaker sink received nothing";
  std::vector<int16_t> second(samples.begin() + long(loudest),
                              samples.begin() + long(loudest) + rate);
  // The recorder's rate is the sink's (44100 or 48000): subsample to keep the sum short.
  std::vector<int16_t> sub;
  const int step = rate / 8000 > 0 ? rate / 8000 : 1;
  for (size_t i = 0; i < second.size(); i += size_t(step)) sub.push_back(second[i]);
  EXPECT_NEAR(peakFrequency(sub, rate / step), 440, 5);
}

}  // namespace
