// The server's two local sound chains on a real sound server, with the Rovio stand-in in its own
// process at the robot's end of the road: a private sound server (its own runtime folder) with
// two null sinks, reached through ALSA's "default" device, which a private .asoundrc in the
// test's home folder points at the server's ALSA plugin. CONNECT_ROVIO with no call in
// progress starts the chains on the preferred devices, as a person's server does.
// - The PC's microphone to the robot: espeak-ng's speech, made 8 kHz mono by sox, is played into
//   the microphone sink (paplay), which a silent stream keeps live as a microphone is; the
//   capture component records its monitor; the stand-in's speaker file keeps every byte of the
//   GetAudio.cgi body: its speech lasts as long as the spoken words and follows them sample for
//   sample at the speaker gain; the microphone chain's own WAV file lasts as long as sound
//   flowed through the chain.
// - The robot's microphone to the PC's loudspeaker: the stand-in's RTSP sound, a 440 Hz tone,
//   plays on the speaker sink, whose monitor the sound server's recorder (parec) records: the
//   recording peaks at 440 Hz and its level follows the microphone multiplier.
// - The chain info frame of the loudspeaker chain, on the "Rovio Audio (In)" tab, shows the
//   store's counts as the once-a-second timer reads them, and the page of the web face shows
//   them as the frame does (headless chromium, tests/webui/chain_info_frame_check.py): its
//   pictures go to build/test-artifacts/, the main form is checked for layout faults.
// Its own program: ALSA reads its configuration once per process, and this program gives it a
// home folder of its own. The sound runs on the real clock (the sound server's is the point);
// the form's time-outs stand still on the virtual clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/private_sound_server.h"
#include "common/standin_process.h"
#include "common/temp_root.h"
#include "media/chain_info_frame.h"
#include "media/fake_sound_devices.h"
#include "plat/files.h"
#include "plat/program_search.h"
#include "server/rovio_streams.h"
#include "server/server_local_chains.h"
#include "server/server_sound_processing.h"
#include "server/support/dispatch_fixture.h"
#include "vcl/status_bar.h"
#include "webui/web_face.h"

namespace {

namespace fs = std::filesystem;
using servertest::describe;
using servertest::DispatchTest;
using servertest::PipeRequester;
using servertest::Reply;
using Clock = std::chrono::steady_clock;

using SoundTool = hubtest::SoundToolProcess;

// What a command line prints (standard output and error), and its exit status.
std::string roadCommandOutput(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char chunk[512];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  status = pclose(pipe);
  return out;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The number after `label` in sox's or soxi's text (NaN when it is not there).
double numberAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return std::nan("");
  return std::atof(text.c_str() + at + label.size());
}

double rms(const std::vector<int16_t>& s, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count && i < s.size(); ++i) sum += double(s[i]) * s[i];
  return count == 0 ? 0 : std::sqrt(sum / double(count));
}

// The tone's level: the median of its 20 ms pieces that sound. A loaded machine leaves gaps
// in what a sound server plays (a late block), which say nothing of the level.
double soundingLevel(const std::vector<int16_t>& s, int rate) {
  const size_t piece = size_t(rate / 50);
  std::vector<double> levels;
  for (size_t at = 0; at + piece <= s.size(); at += piece) {
    const double level = rms(s, at, piece);
    if (level > 100) levels.push_back(level);
  }
  if (levels.empty()) return 0;
  std::sort(levels.begin(), levels.end());
  return levels[levels.size() / 2];
}

// The first sample whose size reaches a twentieth of the loudest one (size() for silence).
size_t onset(const std::vector<int16_t>& s) {
  int peak = 0;
  for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
  if (peak == 0) return s.size();
  for (size_t i = 0; i < s.size(); ++i)
    if (std::abs(int(s[i])) * 20 >= peak) return i;
  return s.size();
}

// How the received sound matches the sent one at the best lag near their onsets: the
// correlation coefficient and the gain (least squares) of the received over the sent.
struct Match {
  double correlation = -2;
  double gain = 0;
  long lag = 0;
};

Match bestMatch(const std::vector<int16_t>& sent, const std::vector<int16_t>& received) {
  Match best;
  // The onsets' difference is a guess within a quarter second or so: the first syllable may
  // start softer than it was sent.
  const long guess = long(onset(received)) - long(onset(sent));
  for (long lag = guess - 2400; lag <= guess + 2400; ++lag) {
    double ss = 0, rr = 0, sr = 0, sSum = 0, rSum = 0;
    size_t n = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
      const long j = lag + long(i);
      if (j < 0 || j >= long(received.size())) continue;
      const double s = sent[i], r = received[size_t(j)];
      ss += s * s;
      rr += r * r;
      sr += s * r;
      sSum += s;
      rSum += r;
      ++n;
    }
    if (n < sent.size() / 2) continue;
    const double cov = sr - sSum * rSum / double(n);
    const double vs = ss - sSum * sSum / double(n), vr = rr - rSum * rSum / double(n);
    if (vs <= 0 || vr <= 0) continue;
    const double c = cov / std::sqrt(vs * vr);
    if (c > best.correlation) best = {c, sr / ss, lag};
  }
  return best;
}

// A second of the recording from `from` seconds on, its first channel taken at about 8 kHz.
std::vector<int16_t> secondOf(const std::vector<int16_t>& samples, int rate, double from,
                              int& subRate) {
  const int step = std::max(1, rate / 8000);
  subRate = rate / step;
  std::vector<int16_t> out;
  for (size_t i = size_t(from * rate); i < samples.size() && out.size() < size_t(subRate);
       i += size_t(step))
    out.push_back(samples[i]);
  return out;
}

// The sound server of the program and the tools the checks run: started once, before anything
// reads ALSA's configuration.
struct RoadSoundServer {
  hubtest::PrivateSoundServer server;
  std::string skipReason;
  std::string paplay, parec, sox, soxi, espeak;

  void start() {
    using plat::findProgramOnPath;
    paplay = findProgramOnPath("paplay");
    parec = findProgramOnPath("parec");
    sox = findProgramOnPath("sox");
    soxi = findProgramOnPath("soxi");
    espeak = findProgramOnPath("espeak-ng");
    for (const std::string* p : {&paplay, &parec, &sox, &soxi, &espeak})
      if (p->empty()) {
        skipReason = "the sound server's tools, sox or espeak-ng are not installed (scripts/setup)";
        return;
      }
    server.start({"hub_mic", "hub_spk"}, "hub_spk", "hub_mic.monitor");
    skipReason = server.skipReason();
  }
  bool answers() const { return server.answers(); }
};

RoadSoundServer& soundServer() {
  static RoadSoundServer s;
  return s;
}

// How long a chain's sound flowed: from the start of the first sound it got (the moment of the
// first delivery less the sound that delivery brought) to its last delivery. A sound server
// delivers a capture stream in fragments (a quarter second each here), and begins a new stream
// when its first fragment is due, not when the stream was opened. What the chain got is what its
// file writer wrote and what its store still holds for it (the store is written out at the
// chain's stop, however far the writer lagged). The test looks now and then: a delivery happened
// between the look before the one that saw it and that one, and the last sound came before the
// first look that found the chain stopped: the flow's length is known between two bounds that
// widen as far as the test's own looks were late.
struct ChainFlow {
  int64_t bytes = 0;
  Clock::time_point previousLook{}, firstEarly{}, firstLate{}, lastEarly{}, lastLate{},
      stoppedBy{};

  void look(TDXChainComponent_wavaudio* component) {
    if (!component->isActive() || !component->chain()) {
      // Stopped: the sound may have flowed until the stop, inside a turn the test could not
      // look in (the disconnect's steps before it).
      if (bytes > 0 && stoppedBy == Clock::time_point{}) stoppedBy = Clock::now();
      return;
    }
    TBufStorCountExtendedRec held;
    component->getBufStorCountExtended(held);
    const int64_t now = component->chain()->fileWriter()->bytesWritten() + held.maxDataBufferCount;
    const Clock::time_point at = Clock::now();
    const Clock::time_point before = previousLook == Clock::time_point{} ? at : previousLook;
    previousLook = at;
    if (now <= bytes) return;
    // 8000 samples of 2 bytes a second.
    if (bytes == 0) {
      const auto brought = std::chrono::microseconds(now * 1000000 / 16000);
      firstEarly = before - brought;
      firstLate = at - brought;
    }
    bytes = now;
    lastEarly = before;
    lastLate = at;
  }
  double shortest() const { return std::chrono::duration<double>(lastEarly - firstLate).count(); }
  double longest() const {
    const Clock::time_point end = stoppedBy == Clock::time_point{} ? lastLate : stoppedBy;
    return std::chrono::duration<double>(end - firstEarly).count();
  }
};

std::string speakerFile() { return hubtest::testTempPath("speaker.pcm"); }

class RealSoundRoad : public DispatchTest {
 protected:
  RealSoundRoad() : DispatchTest({"--speaker-file=" + speakerFile()}) { useFakeStreams_ = false; }

  static void SetUpTestSuite() {
    if (!hubtest::kSoundServerUnderThreadSanitizer) soundServer().start();
  }
  static void TearDownTestSuite() { soundServer().server.stop(); }

  void SetUp() override {
    // The sound server's client library, loaded by ALSA's plugin, is not built for the thread
    // sanitizer: its reports of that library's own threads are not ours to mend.
    if (hubtest::kSoundServerUnderThreadSanitizer) GTEST_SKIP() << "not under the thread sanitizer";
    if (!soundServer().skipReason.empty()) GTEST_SKIP() << soundServer().skipReason;
    ASSERT_TRUE(soundServer().answers()) << "the sound server did not start";
    DispatchTest::SetUp();
    fixtureSetUp_ = true;
  }
  // A case skipped (or stopped) before the fixture was set up has nothing of it to take down.
  void TearDown() override {
    if (fixtureSetUp_) DispatchTest::TearDown();
  }
  bool fixtureSetUp_ = false;

  TServerLocalChains& chains() { return main_->localChains(); }
  // Real time passes while the form's queue is served and its virtual clock stands; the
  // microphone chain's flow is watched meanwhile.
  void pumpFor(int ms) {
    waitFor(
        [&] {
          flow_.look(chains().DXChainComponent_mic2Rovspkr_);
          return false;
        },
        ms);
  }
  bool watchUntil(const std::function<bool()>& condition, int ms) {
    return waitFor(
        [&] {
          flow_.look(chains().DXChainComponent_mic2Rovspkr_);
          return condition();
        },
        ms);
  }
  // CONNECT_ROVIO, its one success, both chains running.
  void connectAndStartTheChains(PipeRequester& requester) {
    send(requester, "CONNECT_ROVIO");
    EXPECT_TRUE(watchUntil([&] { return machinesIdle() && !requester.replies().empty(); }, 20000));
    const std::vector<Reply> replies = requester.replies();
    ASSERT_EQ(replies.size(), 1u) << describe(replies);
    ASSERT_EQ(replies[0].text, "The connection to Rovio has been successfully established.")
        << main_->StatusBar1->SimpleText();
    ASSERT_TRUE(chains().isSpeakerChainActive()) << main_->StatusBar1->SimpleText();
    ASSERT_TRUE(chains().DXChainComponent_mic2Rovspkr_->isActive());
  }
  // DISCONNECT_ROVIO, which stops both chains.
  void disconnectAndStopTheChains() {
    PipeRequester requester;
    send(requester, "DISCONNECT_ROVIO");
    EXPECT_TRUE(watchUntil([&] { return machinesIdle() && !requester.replies().empty(); }, 20000));
    EXPECT_FALSE(chains().isSpeakerChainActive());
    EXPECT_FALSE(chains().DXChainComponent_mic2Rovspkr_->isActive());
  }
  void setGain(const std::string& command, double value) {
    PipeRequester requester;
    send(requester, command, {{"volume", Variant(value)}});
    ASSERT_TRUE(settled(requester, 1));
  }
  RoadSoundServer& tools() { return soundServer(); }

  ChainFlow flow_;
  TBufStorCountExtendedRec storeAtTheFill_;
};

// The PC's microphone to the robot's speaker.
TEST_F(RealSoundRoad, SpeechIntoThePCsMicrophoneReachesTheRobotsSpeakerAndTheChainsFile) {
  RoadSoundServer& t = tools();
  const std::string say = hubtest::testTempPath("say.wav"),
                    say8k = hubtest::testTempPath("say8k.wav");
  int status = 0;
  std::string out = roadCommandOutput(
      t.espeak + " -v en-us -s 150 -w " + quoted(say) + " \"testing one two three four\"", status);
  ASSERT_EQ(status, 0) << out;
  out =
      roadCommandOutput(t.sox + " " + quoted(say) + " -r 8000 -c 1 -b 16 " + quoted(say8k), status);
  ASSERT_EQ(status, 0) << out;
  constexpr double kSpeakerGain = 0.5;
  setGain("CHANGE_SPEAKER_VOLUME_MULTIPLIER", kSpeakerGain);
  // The PC's microphone is live from the start, as a microphone is: silence plays into its sink
  // the whole time (the monitor of a sink that nothing plays into gives no samples at all).
  const std::string silence = hubtest::testTempPath("silence.wav");
  out =
      roadCommandOutput(t.sox + " -n -r 8000 -c 1 -b 16 " + quoted(silence) + " trim 0 60", status);
  ASSERT_EQ(status, 0) << out;
  SoundTool liveMicrophone;
  ASSERT_TRUE(liveMicrophone.start({t.paplay, "--device=hub_mic", "--latency-msec=50", silence}));
  pumpFor(500);

  PipeRequester requester;
  connectAndStartTheChains(requester);
  if (HasFatalFailure()) return;
  ASSERT_EQ(chains().DXCaptureFilterComponent1->deviceInfo().filterName, "default");
  const std::string chainFile =
      chains().DXChainComponent_mic2Rovspkr_->outputFileInfo().outputFileName;
  // The speaker's stream carries the microphone's blocks (silence so far) before the speech.
  ASSERT_TRUE(watchUntil([&] { return rovio.speakerBytes() >= 3200; }, 15000))
      << "nothing reached the robot's speaker";
  SoundTool player;
  ASSERT_TRUE(player.start({t.paplay, "--device=hub_mic", say8k}));
  ASSERT_EQ(player.waitExit(20000, [&] { pumpFor(5); }), 0);
  pumpFor(1500);
  disconnectAndStopTheChains();
  liveMicrophone.kill();
  const double ranShortest = flow_.shortest(), ranLongest = flow_.longest();
  // The speaker's POST ends with the stream: what the stand-in kept is the whole body.
  pumpFor(300);

  const std::string raw = "-t raw -r 8000 -e signed -b 16 -c 1 ";
  out = roadCommandOutput(t.sox + " " + raw + quoted(speakerFile()) + " -n stat", status);
  ASSERT_EQ(status, 0) << out;
  const double bodyLength = numberAfter(out, "Length (seconds):");
  // The spoken part of each: leading and trailing silence cut alike.
  const std::string trim = " silence 1 0.01 0.2% reverse silence 1 0.01 0.2% reverse";
  const std::string bodySpeech = hubtest::testTempPath("body-speech.wav"),
                    saidSpeech = hubtest::testTempPath("said-speech.wav");
  out = roadCommandOutput(
      t.sox + " " + raw + quoted(speakerFile()) + " " + quoted(bodySpeech) + trim, status);
  ASSERT_EQ(status, 0) << out;
  out = roadCommandOutput(t.sox + " " + quoted(say8k) + " " + quoted(saidSpeech) + trim, status);
  ASSERT_EQ(status, 0) << out;
  const double heard =
      numberAfter(roadCommandOutput(t.soxi + " -D " + quoted(bodySpeech), status), "");
  const double spoken =
      numberAfter(roadCommandOutput(t.soxi + " -D " + quoted(saidSpeech), status), "");
  EXPECT_GT(spoken, 1.0);
  EXPECT_NEAR(heard, spoken, 0.3) << "the body holds " << bodyLength << " s";
  EXPECT_GE(bodyLength, spoken);

  std::vector<int16_t> body(size_t(fs::file_size(speakerFile()) / 2));
  std::ifstream(speakerFile(), std::ios::binary)
      .read(reinterpret_cast<char*>(body.data()), std::streamsize(body.size() * 2));
  std::vector<int16_t> sent;
  int32_t rate = 0;
  std::string error;
  ASSERT_TRUE(readWavFirstChannel(say8k, rate, sent, error)) << error;
  ASSERT_EQ(rate, 8000);
  const Match m = bestMatch(sent, body);
  EXPECT_GE(m.correlation, 0.8) << "at lag " << m.lag;
  EXPECT_NEAR(20 * std::log10(m.gain / kSpeakerGain), 0, 1) << "gain " << m.gain;

  // The chain's own recording: 8 kHz mono 16-bit, as long as the sound flowed through the
  // chain.
  ASSERT_FALSE(chainFile.empty());
  out = roadCommandOutput(t.soxi + " " + quoted(chainFile), status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(numberAfter(out, "Sample Rate    :"), 8000) << out;
  EXPECT_EQ(numberAfter(out, "Channels       :"), 1) << out;
  EXPECT_NE(out.find("Precision      : 16-bit"), std::string::npos) << out;
  const double recorded =
      numberAfter(roadCommandOutput(t.soxi + " -D " + quoted(chainFile), status), "");
  EXPECT_GE(recorded, ranShortest - 0.2) << "the sound flowed " << ranShortest << " to "
                                         << ranLongest << " s";
  EXPECT_LE(recorded, ranLongest + 0.2) << "the sound flowed " << ranShortest << " to "
                                        << ranLongest << " s";
}

// The robot's microphone to the PC's loudspeaker.
TEST_F(RealSoundRoad, TheRobotsMicrophonePlaysOnThePCsLoudspeakerAtTheMicrophoneGain) {
  RoadSoundServer& t = tools();
  PipeRequester requester;
  connectAndStartTheChains(requester);
  if (HasFatalFailure()) return;
  ASSERT_EQ(chains().DXChainComp_rovmic2spkr_->renderDeviceInfo().filterName, "default");
  ASSERT_TRUE(waitFor(
      [&] { return chains().DXChainComp_rovmic2spkr_->chain()->fileWriter()->bytesWritten() > 0; },
      15000))
      << "the robot's microphone did not reach the loudspeaker chain";
  ASSERT_FALSE(main_->soundProcessing().isAutoMuteActive());
  ASSERT_NE(chains().cmdFlushAudioBuffers, nullptr);
  // The loudspeaker's stream begins late and the robot's sound gathers in the chain meanwhile;
  // "Flush Audio Buffers" lets that go (as the 5-second flush does, whose timer stands here),
  // and what the sound server still holds has played a second and a half later.
  const auto flushAndPlayOn = [&] {
    chains().cmdFlushAudioBuffers->Click();
    pumpFor(1500);
  };
  flushAndPlayOn();

  // Each level recorded for four seconds; its loudest second is looked at (the recorder's own
  // stream begins late too, and a loaded machine's sound server may leave a gap).
  const auto record = [&](const std::string& name) {
    const std::string file = hubtest::testTempPath(name);
    SoundTool recorder;
    EXPECT_TRUE(recorder.start({t.parec, "--device=hub_spk.monitor", "--file-format=wav", file}));
    pumpFor(4000);
    ::kill(recorder.pid(), SIGINT);
    EXPECT_EQ(recorder.waitExit(5000), 0);
    int32_t rate = 0;
    std::vector<int16_t> samples;
    std::string error;
    EXPECT_TRUE(readWavFirstChannel(file, rate, samples, error)) << error;
    const double recorded = rate > 0 ? double(samples.size()) / rate : 0;
    EXPECT_GE(recorded, 1.2) << name;
    int subRate = 0;
    std::vector<int16_t> loudest;
    double loudestLevel = -1;
    for (double from = 0; from + 1.0 <= recorded; from += 0.1) {
      std::vector<int16_t> second = secondOf(samples, rate, from, subRate);
      const double level = soundingLevel(second, subRate);
      if (level > loudestLevel) {
        loudestLevel = level;
        loudest = std::move(second);
      }
    }
    EXPECT_EQ(int(loudest.size()), subRate) << name << ": " << samples.size() << " samples";
    EXPECT_NEAR(hubtest::peakFrequency(loudest, subRate), 440, 5) << name;
    return std::max(0.0, loudestLevel);
  };
  const double full = record("spk.wav");
  EXPECT_GT(full, 1000) << "the loudspeaker played silence";

  setGain("CHANGE_MICROPHONE_VOLUME_MULTIPLIER", 0.5);
  EXPECT_DOUBLE_EQ(double(main_->soundProcessing().micGain()), 0.5);
  flushAndPlayOn();
  const double half = record("spk-half.wav");
  EXPECT_NEAR(20 * std::log10(half / full), -6.02, 1) << full << " then " << half;
  disconnectAndStopTheChains();
}

// The page's check in a browser of its own, as a process.
class FramePageCheck : public hubtest::StandinProcess {
 public:
  bool run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{
        "/usr/bin/python3", std::string(HUB_SOURCE_DIR) + "/tests/webui/chain_info_frame_check.py"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return spawn("/usr/bin/python3", argv);
  }
};

std::string artifactsFolder() {
  const char* build = std::getenv("HUB_TEST_BINARY_DIR");
  const fs::path folder = fs::path(build ? build : ".") / "test-artifacts";
  fs::create_directories(folder);
  return folder.string();
}

TEST_F(RealSoundRoad, TheChainInfoFrameShowsTheStoresCountsInThePage) {
  if (plat::findProgramOnPath("chromium").empty()) GTEST_SKIP() << "chromium is not installed";
  PipeRequester requester;
  connectAndStartTheChains(requester);
  if (HasFatalFailure()) return;
  TDXChainComponent_wavaudio* chain = chains().DXChainComp_rovmic2spkr_;
  ASSERT_TRUE(waitFor([&] { return chain->chain()->fileWriter()->bytesWritten() > 0; }, 15000))
      << "the robot's microphone did not reach the loudspeaker chain";
  main_->showDebugTabs(true);
  TframeDXChainInfo* frame = chains().frameDXChainInfo_rovmic2spkr_;
  ASSERT_NE(frame, nullptr);

  webui::WebFace face;
  face.start();
  const std::string signal = hubtest::testTempPath("counts");
  FramePageCheck check;
  constexpr int kRounds = 2;
  ASSERT_TRUE(check.run({face.url(), artifactsFolder(), signal, std::to_string(kRounds)}));
  const auto pump = [&] { pumpFor(10); };
  // The store as it stood when the timer filled the frame: read on the timer's own turn, right
  // after the frame's look (the sound keeps flowing in real time, however long the turn takes).
  TBufStorCountExtendedRec& now = storeAtTheFill_;
  const TNotifyEvent fill = main_->timOnceASecond->OnTimer.get();
  main_->timOnceASecond->OnTimer = [this, chain, fill](TObject* sender) {
    fill(sender);
    if (chains().isSpeakerChainActive()) chain->getBufStorCountExtended(storeAtTheFill_);
  };
  std::string lastShown;
  for (int round = 1; round <= kRounds; ++round) {
    // The timer's second: the frame is filled from the store.
    now = {};
    (*time_)->advance(1000);
    const std::string shown = frame->segMaxBufCnt->Text();
    // The store's channels: the robot's microphone and the capture component's master channel.
    // The microphone's bytes come and go by the packet (320 bytes) and the loudspeaker's block
    // (1600) between the frame's look and this one; the rest stands.
    EXPECT_EQ(now.numActiveDataBuffers, 2);
    EXPECT_EQ(frame->segNumActiveBuffers->Text(), std::to_string(now.numActiveDataBuffers));
    EXPECT_EQ(frame->txtMaxBufferID->Text(), now.channelIDOfMax);
    EXPECT_EQ(frame->txtMinBufferID->Text(), now.channelIDOfMin);
    EXPECT_STRCASEEQ(now.channelIDOfMax.c_str(), ROVIO_AUDIO_IN_SENDER_NAME);
    EXPECT_EQ(frame->chkHomogeneous->Checked(), now.homogeneousDataBufferCounts);
    EXPECT_LE(std::abs(std::atoi(shown.c_str()) - now.maxDataBufferCount), 3200)
        << shown << " shown, " << now.maxDataBufferCount << " in the store";
    EXPECT_LE(std::abs(std::atoi(frame->segMinBufCnt->Text().c_str()) - now.minDataBufferCount),
              3200);
    EXPECT_NE(frame->lblLastUpdate->Caption(), lastShown);
    lastShown = frame->lblLastUpdate->Caption();
    const std::string json = "{\"segNumActiveBuffers\": \"" + frame->segNumActiveBuffers->Text() +
                             "\", \"segMinBufCnt\": \"" + frame->segMinBufCnt->Text() +
                             "\", \"segMaxBufCnt\": \"" + shown + "\", \"txtMaxBufferID\": \"" +
                             frame->txtMaxBufferID->Text() + "\", \"lblLastUpdate\": \"" +
                             lastShown + "\"}";
    const std::string file = signal + "-" + std::to_string(round);
    ASSERT_TRUE(plat::writeWholeFile(file + ".part", json));
    fs::rename(file + ".part", file);
    ASSERT_TRUE(check.waitForOutput("SEEN " + std::to_string(round), 90000, pump)) << [&] {
      std::string said;
      for (const std::string& line : check.output()) said += line + "\n";
      return said;
    }();
    pumpFor(500);
  }
  const int code = check.waitExit(60000, pump);
  std::string output;
  for (const std::string& line : check.output()) output += line + "\n";
  EXPECT_EQ(code, 0) << output;
  EXPECT_NE(output.find("DONE"), std::string::npos) << output;
  disconnectAndStopTheChains();
}

}  // namespace
