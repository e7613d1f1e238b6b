// The robot's three streams against the robot stand-in as a process of its own: the camera's
// pictures in the shared-memory frame buffer byte for byte (the newest of one read), the
// camera's failed set-ups, the RTSP exchange on the device's RTSP port, the microphone's A-law
// packets decoded, routed and recorded, a garbled or over-long packet skipped while the stream
// goes on, the speaker's POST and its body, and background errors reaching the master
// connection.
#include "server/rovio_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/debug_capture.h"
#include "common/pumps.h"
#include "common/raised.h"
#include "common/rovio_standin_process.h"
#include "common/virtual_time.h"
#include "mic_sound.h"
#include "plat/blocking_socket.h"
#include "plat/clock.h"
#include "plat/socket_server.h"
#include "server/server_miscellany.h"
#include "support/camera_pictures.h"
#include "support/rovio_device_config.h"
#include "transport/indy_sending_client.h"
#include "transport/indy_streaming_client.h"
#include "transport/shared_memory_with_mutex.h"
#include "transport/simple_results.h"
#include "transport/tiny_sockets.h"

namespace {

using hubtest::RovioStandinProcess;

// Replies a requester or the master connection was given (the GUI thread).
struct Replies {
  IPtr<ITinySocketEasyInterface_direct> carrier;
  std::vector<std::string> texts;  // "error GENERAL_ERROR: <message>" or the simple result

  explicit Replies(const std::string& name) {
    newTinySocketEasyInterface_direct(
        name, "TTestCarrier", carrier, [](std::string& id) { id = "step-1"; },
        [this](const IPtr<IErrorObject>& e, bool) {
          std::string type, text;
          e->getErrorType(type);
          e->getErrorMessage(text);
          texts.push_back("error " + type + ": " + text);
        },
        [this](const std::string& m) { texts.push_back("message: " + m); },
        [this](const IPtr<IAssociativeArray>& r) {
          Variant v;
          r->getVariable(SIMPLE_RESULT_USER_MESSAGE, v);
          texts.push_back(v.AsString());
        },
        [](const IPtr<ICustomCommandJob>&) {});
  }
  bool has(const std::string& text) const {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

// The main form as the streams see it.
class FakeHost : public IRovioStreamsHost {
 public:
  TDeviceConfiguration_remote config;
  bool ap2apReady = false;
  std::atomic<bool> callInProgress{false};
  std::atomic<bool> autoMute{false};
  long double autoMuteMultiplier = 0.1L;
  long double micMultiplier = 1.0L;
  IPtr<ITinySocketEasyInterface> master;
  int tabSelections = 0;
  int localStarts = 0, localStops = 0;
  // The loudspeaker chain runs: the robot's microphone in local mode is kept here.
  std::atomic<bool> localChainRuns{false};

  void getDeviceConfig(TDeviceConfiguration_remote& c) override { c = config; }
  bool isAP2APStreamReady() override { return ap2apReady; }
  void selectVideoStreamTab() override { ++tabSelections; }
  std::string componentLogName() override { return "frmMainHubrion"; }
  void addLogLine(const std::string& line) override {
    std::lock_guard lk(lock_);
    log_.push_back(line);
  }
  IPtr<ITinySocketEasyInterface> getMasterConnection() override { return master; }
  bool isAutoMuteActive() override { return autoMute; }
  long double autoMuteVolumeMultiplier() override { return autoMuteMultiplier; }
  long double micVolumeMultiplier() override { return micMultiplier; }
  bool isRemlinkSessionInProgress() override { return callInProgress; }
  void startLocalChains() override { ++localStarts; }
  void stopLocalChains() override { ++localStops; }
  bool playRovioAudioInLocally(const std::string& sender, const int16_t*, int byteCount) override {
    if (!localChainRuns) return false;
    std::lock_guard lk(lock_);
    local_.push_back(sender + " " + std::to_string(byteCount));
    return true;
  }
  std::vector<std::string> local() const {
    std::lock_guard lk(lock_);
    return local_;
  }
  void sendAudioToSkype_direct(const void* buffer, int byteCount, int rate) override {
    std::lock_guard lk(lock_);
    toCall_.emplace_back(static_cast<const char*>(buffer), size_t(byteCount));
    callRates_.push_back(rate);
  }

  std::vector<std::string> log() const {
    std::lock_guard lk(lock_);
    return log_;
  }
  std::vector<std::string> toCall() const {
    std::lock_guard lk(lock_);
    return toCall_;
  }
  std::vector<int> callRates() const {
    std::lock_guard lk(lock_);
    return callRates_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> log_, toCall_, local_;
  std::vector<int> callRates_;
};

// A recording writer that keeps every record.
class KeptRecords : public IRovioRecordingWriter {
 public:
  void addRecord(TDateTime, const void* data, int32_t length) override {
    std::lock_guard lk(lock_);
    records_.emplace_back(static_cast<const char*>(data), size_t(length));
  }
  std::vector<std::string> records() const {
    std::lock_guard lk(lock_);
    return records_;
  }
  size_t count() const {
    std::lock_guard lk(lock_);
    return records_.size();
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> records_;
};

std::string tmpDir() {
  const char* t = std::getenv("HUB_TEST_TMP");
  return t ? std::string(t) + "/" : std::string("/tmp/");
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The samples of a record.
std::vector<int16_t> samplesOf(const std::string& record) {
  std::vector<int16_t> s(record.size() / 2);
  std::memcpy(s.data(), record.data(), s.size() * 2);
  return s;
}

// The tone as the stand-in sends it, decoded: one second, repeated.
std::vector<int16_t> decodedTone() {
  std::vector<int16_t> out;
  for (int16_t v : rvstandin::toneSamples())
    out.push_back(aLawToLinear(rvstandin::linearToALaw(v)));
  return out;
}

// The packet of the decoded tone the samples are (0 .. 49), or -1.
int tonePacketOf(const std::vector<int16_t>& samples) {
  static const std::vector<int16_t> tone = decodedTone();
  if (samples.size() != 160) return -1;
  for (int k = 0; k < 50; ++k)
    if (std::equal(samples.begin(), samples.end(), tone.begin() + k * 160)) return k;
  return -1;
}

class RovioStreamsTest : public ::testing::Test {
 protected:
  void SetUp() override { host.master = master.carrier; }
  void TearDown() override {
    streams.reset();
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
  }
  // Starts the stand-in with the options and points the device settings at it.
  void startRovio(std::vector<std::string> options = {}) {
    rovio = std::make_unique<RovioStandinProcess>(std::move(options));
    ASSERT_TRUE(rovio->start());
    host.config = servertest::rovioDeviceConfig(*rovio);
    streams = std::make_unique<TRovioStreams>(&host);
  }
  // Serves the test thread's queue, without moving time, until cond holds (false after 20 s of
  // real time: the stand-in answers in real time). Time moves only where a test advances it.
  static std::string begun(const char* component) {
    return std::string("Streaming has begun for the component named: ") + component;
  }
  // The requests of the stand-in whose request line starts with the text.
  std::vector<hubtest::RovioRequest> requestsStarting(const std::string& text) {
    std::vector<hubtest::RovioRequest> found;
    for (auto& r : rovio->requests())
      if (r.requestLine.rfind(text, 0) == 0) found.push_back(r);
    return found;
  }
  void startMicrophone(const std::shared_ptr<KeptRecords>& records) {
    streams->setAudioInWriter(records);
    streams->startAudioIn(requester.carrier, false);
    ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return records->count() >= 3; }, 20000));
    EXPECT_TRUE(requester.has(begun("IndyStreamingClient_audioin_")));
  }

  hubtest::VirtualTime time_{46000.0};
  FakeHost host;
  Replies requester{"requester"};
  Replies master{"master"};
  std::unique_ptr<RovioStandinProcess> rovio;
  std::unique_ptr<TRovioStreams> streams;
};

// --- camera ---

// Pictures of 1149 bytes: with the part head (40) and the stand-in's numbering segment (11) a
// part is 1200 bytes, so a read of 5000 bytes after four parts and 200 bytes of the fifth holds
// four whole pictures.
std::string smallJpeg(char fill) { return servertest::jpegShapedPicture(1149, fill, 7); }

using servertest::numberedPicture;
using servertest::pictureNumber;
using servertest::sharedFramePicture;

TEST_F(RovioStreamsTest, CameraPicturesReachTheFrameBufferByteForByteTheNewestOfEachRead) {
  const std::string dir = tmpDir() + "pictures/";
  std::filesystem::create_directories(dir);
  const std::vector<std::string> files = {smallJpeg('a'), smallJpeg('\xB5')};
  std::ofstream(dir + "1.jpg", std::ios::binary) << files[0];
  std::ofstream(dir + "2.jpg", std::ios::binary) << files[1];
  startRovio({"--jpeg-dir=" + dir});
  rovio->fault("camera-stall after=4 bytes=200");
  int64_t before = 0;
  sharedFramePicture(before);
  auto records = std::make_shared<KeptRecords>();
  streams->setVideoWriter(records);

  streams->startVideo(requester.carrier);
  EXPECT_EQ(host.tabSelections, 1);
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return records->count() == 1; }, 20000));
  int64_t after = 0;
  const std::string shown = sharedFramePicture(after);
  EXPECT_EQ(after - before, 1);
  // Pictures 1 to 4 came in one read: the fourth alone was written.
  EXPECT_TRUE(shown == numberedPicture(files[1], 4)) << pictureNumber(shown);
  EXPECT_TRUE(records->records()[0] == shown);
  EXPECT_EQ(streams->videoBoundary(), "hubframe");
  EXPECT_EQ(streams->videoContentType(), "multipart/x-mixed-replace;boundary=hubframe");

  rovio->release();
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return records->count() >= 3; }, 20000));
  int last = 4;
  for (const std::string& r : records->records()) {
    const int n = pictureNumber(r);
    EXPECT_GE(n, last);
    EXPECT_TRUE(r == numberedPicture(files[size_t(n - 1) % 2], n)) << n;
    last = n + 1;
  }
  EXPECT_TRUE(requester.has(begun("IndyStreamingClient_videoin_")));

  const auto gets = requestsStarting("GET /GetData.cgi");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].text,
            "GET /GetData.cgi HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(rovio->httpPort()) +
                "\r\nAccept: text/html, */*\r\nAccept-Encoding: *, identity\r\n"
                "Authorization: Basic <hidden> ok\r\n\r\n");
}

// A failed set-up ends the stream; the error goes to the log, and to the master connection as
// GENERAL_ERROR.
TEST_F(RovioStreamsTest, FailedCameraSetUpsEndWithTheirErrors) {
  struct Case {
    const char* fault;
    std::string error;
  };
  const Case cases[] = {
      {"camera-status code=401",
       "(IndyStreamingClient_videoin_BgStreamSetup) GetData request to Rovio for receiving video "
       "from its camera failed with response code: 401."},
      {"camera-no-boundary",
       "(IndyStreamingClient_videoin_BgStreamSetup) The MIME multi-part message boundary string "
       "is empty."},
  };
  startRovio();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    rovio->fault(c.fault);
    streams->startVideo(requester.carrier);
    ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return master.has("error GENERAL_ERROR: " + c.error); }, 20000));
    const auto log = host.log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
      return line.find(" - ERROR: (Exception) - " + c.error) != std::string::npos;
    }));
    ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return !streams->IndyStreamingClient_videoin_->isStreaming(); }, 20000));
  }
}

// While the GUI thread takes the writer away, the camera goes on; the old writer gets nothing
// once the setter has returned.
TEST_F(RovioStreamsTest, TheRecordingWriterIsHandedOverWhileTheCameraRuns) {
  startRovio();
  rovio->setReport("frame_rate=30");
  auto records = std::make_shared<KeptRecords>();
  streams->setVideoWriter(records);
  streams->startVideo(requester.carrier);
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return records->count() >= 2; }, 20000));
  streams->setVideoWriter(nullptr);
  const size_t kept = records->count();
  int64_t from = 0, now = 0;
  sharedFramePicture(from);
  ASSERT_TRUE(hubtest::pumpMessagesUntil(
      [&] { return servertest::newerPicture(from + 2, now); }, 20000));
  EXPECT_EQ(records->count(), kept);
  auto next = std::make_shared<KeptRecords>();
  streams->setVideoWriter(next);
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return next->count() >= 1; }, 20000));
}

// What goes to the robot's speaker is recorded from the call's sound thread; once the GUI
// thread has taken the writer away, that thread writes to it no more.
TEST_F(RovioStreamsTest, TheSpeakerWriterIsHandedOverWhileSoundGoesToTheRobot) {
  startRovio();
  auto records = std::make_shared<KeptRecords>();
  streams->setAudioOutWriter(records);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> sent{0};
  std::thread sound([&] {
    const int16_t samples[80] = {7, 8, 9};
    while (!stop) {
      streams->transmitAudioToRobot(samples, sizeof samples);
      ++sent;
    }
  });
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return records->count() >= 5; }, 20000));
  streams->setAudioOutWriter(nullptr);
  const size_t kept = records->count();
  const int64_t sentThen = sent.load();
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return sent.load() >= sentThen + 5; }, 20000));
  stop = true;
  sound.join();
  EXPECT_EQ(records->count(), kept);
  EXPECT_EQ(records->records().front(), std::string("\x07\0\x08\0\x09\0", 6) + std::string(154, '\0'));
}

// A camera that never answers its GET (a listener on 127.0.0.1 that accepts and stays
// silent): the client's start time-out (its default of 30 s, on the virtual clock) ends the
// attempt, and the error reaches the master connection.
TEST_F(RovioStreamsTest, ACameraThatNeverAnswersTimesOutOnTheVirtualClock) {
  TWSocketServer silent;
  silent.Addr = "127.0.0.1";
  silent.Port = "0";
  int accepted = 0;
  std::string asked;
  silent.OnClientConnect = [&](TWSocketServer*, TWSocketClient* c, WORD) {
    ++accepted;
    c->OnDataAvailable = [&](TWSocket* s, WORD) { asked += s->ReceiveStr(); };
  };
  silent.Listen();
  host.config.ipAddress = "127.0.0.1";
  host.config.port = silent.GetXPort();
  streams = std::make_unique<TRovioStreams>(&host);

  const plat::Ticks startedAt = plat::clock().ticks();
  streams->startVideo(requester.carrier);
  const std::string timeOut =
      "error GENERAL_ERROR: (TCCEClientIndyComp.ourOnTimeOut_disconnect) The send-commands "
      "session did not start successfully in the allotted time: 30 seconds.";
  ASSERT_TRUE(
      hubtest::pumpMessagesUntil([&] { return accepted == 1 && asked.find("\r\n\r\n") != std::string::npos; }, 20000));
  EXPECT_EQ(asked.substr(0, 26), "GET /GetData.cgi HTTP/1.1\r");
  // The countdown of 30 reaches 0 after 30 ticks of a second and times out on the next.
  time_->advance(30000);
  EXPECT_FALSE(master.has(timeOut));
  time_->advance(1000);
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return master.has(timeOut); }, 20000));
  EXPECT_EQ(plat::clock().ticks() - startedAt, 31000u);
  EXPECT_FALSE(streams->IndyStreamingClient_videoin_->isStreaming());
}

// A camera that idles (the stand-in pauses after each picture) sends bare CR LFs between a
// picture's end and the next part head: the pictures stored are whole JPEGs that end at their
// end marker, byte for byte the pictures sent.
TEST_F(RovioStreamsTest, PicturesStoredWhileTheCameraIdlesEndAtTheirEndMarker) {
  const std::string dir = tmpDir() + "idle-pictures/";
  std::filesystem::create_directories(dir);
  // A part of about 4 KB: most reads of 5000 bytes end one picture and its idle bytes.
  const std::string file = servertest::jpegShapedPicture(3949, 'i', 5);
  std::ofstream(dir + "1.jpg", std::ios::binary) << file;
  startRovio({"--jpeg-dir=" + dir, "--camera-idle=1100"});
  auto records = std::make_shared<KeptRecords>();
  streams->setVideoWriter(records);
  streams->startVideo(requester.carrier);
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return records->count() >= 3; }, 20000));
  int64_t writes = 0;
  const std::string shown = sharedFramePicture(writes);
  EXPECT_EQ(shown.substr(shown.size() - 2), "\xFF\xD9");
  for (const std::string& r : records->records()) {
    const int n = pictureNumber(r);
    SCOPED_TRACE("picture " + std::to_string(n));
    ASSERT_GE(r.size(), 4u);
    EXPECT_EQ(r.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(r.substr(r.size() - 2), "\xFF\xD9");
    EXPECT_TRUE(r == numberedPicture(file, n));
  }
  bool idled = false;
  for (const std::string& line : rovio->journal()) idled |= line.find(" idle bytes=2") != std::string::npos;
  EXPECT_TRUE(idled) << "the stand-in sent idle bytes";
}

// A camera that stops sending in the middle of a picture: after the read time-out (5 s of
// virtual time without a byte) the stream is closed and asked for again at once, and the stall
// is logged once, though the next stream stalls too; the third one brings pictures again.
TEST_F(RovioStreamsTest, AStalledCameraIsAskedAgainAfterItsReadTimeOutAndLoggedOnce) {
  startRovio();
  rovio->fault("camera-stall after=1 bytes=300 count=2");
  auto records = std::make_shared<KeptRecords>();
  streams->setVideoWriter(records);
  streams->startVideo(requester.carrier);
  const auto gets = [&] { return requestsStarting("GET /GetData.cgi").size(); };
  const auto stallLines = [&] {
    size_t n = 0;
    for (const std::string& line : host.log())
      n += line.find("The camera sent nothing for 5000 ms") != std::string::npos;
    return n;
  };
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] {
    for (const std::string& line : rovio->journal())
      if (line.find("bytes=300 of") != std::string::npos) return true;
    return false;
  }, 20000));
  for (size_t stalls = 1; stalls <= 2; ++stalls) {
    SCOPED_TRACE("stall " + std::to_string(stalls));
    time_->advance(ROVIO_CAMERA_READ_TIME_OUT_MS - 1);
    EXPECT_EQ(gets(), stalls);
    time_->advance(1);
    ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return gets() == stalls + 1; }, 20000));
    EXPECT_EQ(stallLines(), 1u);
    if (stalls == 1) {
      ASSERT_TRUE(hubtest::pumpMessagesUntil([&] {
        size_t n = 0;
        for (const std::string& line : rovio->journal())
          n += line.find("bytes=300 of") != std::string::npos;
        return n == 2;
      }, 20000));
    }
  }
  const size_t before = records->count();
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return records->count() >= before + 2; }, 20000));
  EXPECT_EQ(stallLines(), 1u);
  const auto log = host.log();
  EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& l) {
    return l.find("(Exception)") != std::string::npos;
  }));
  EXPECT_TRUE(streams->IndyStreamingClient_videoin_->isStreaming());
}

// --- microphone ---

TEST_F(RovioStreamsTest, TheMicrophoneAsksDescribeSetupAndPlayOnTheDevicesRtspPort) {
  startRovio();
  auto records = std::make_shared<KeptRecords>();
  startMicrophone(records);

  const auto rtsp = rovio->requests();
  std::vector<std::string> texts;
  for (const auto& r : rtsp)
    if (r.where.rfind("rtsp:", 0) == 0) texts.push_back(r.text);
  ASSERT_EQ(texts.size(), 3u);
  ASSERT_EQ(streams->rtspSessionID().size(), 8u);
  EXPECT_EQ(texts[0],
            "DESCRIBE rtsp://127.0.0.1/webcam RTSP/1.0\r\nCSeq : 1\r\nAccept: application/sdp\r\n"
            "User-Agent: fakeagent\r\nAuthorization: Basic <hidden> ok\r\n\r\n");
  EXPECT_EQ(texts[1],
            "SETUP rtsp://127.0.0.1/webcam/track1 RTSP/1.0\r\nCSeq : 2\r\n"
            "Transport: RTP/AVP/TCP;unicast\r\n\r\n");
  EXPECT_EQ(texts[2], "PLAY rtsp://127.0.0.1/webcam RTSP/1.0\r\nCSeq : 3\r\nSession: " +
                          streams->rtspSessionID() +
                          "\r\nRange: npt=0-\r\nUser-Agent: fakeagent\r\n\r\n");
  EXPECT_EQ(streams->rtspCSeq(), 3);
}

TEST_F(RovioStreamsTest, FailedRtspSetUpsEndWithTheirErrors) {
  const std::string prefix = "(TfrmMainHubrion.IndyStreamingClient_audioin_BgStreamSetup) ";
  struct Case {
    const char* fault;
    std::string error;
  };
  const Case cases[] = {
      {"rtsp-no-session",
       prefix + "Connect failed during RTSP SETUP request.  The reply is missing a Session ID."},
      {"rtsp-empty-session",
       prefix + "Connect failed during RTSP SETUP request.  Empty SESSION ID received in the "
                "reply."},
      {"rtsp-status method=PLAY code=454",
       prefix + "RTSP PLAY request failed.  A valid SUCCESS reply was not received.  Response "
                "code: 454"},
  };
  startRovio();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    rovio->fault(c.fault);
    streams->startAudioIn(requester.carrier, false);
    ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return master.has("error GENERAL_ERROR: " + c.error); }, 20000));
    ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return !streams->IndyStreamingClient_audioin_->isStreaming(); }, 20000));
  }
  // A wrong password: the DESCRIBE's 401 names its method.
  host.config.password = "wrong";
  streams->startAudioIn(requester.carrier, false);
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] {
    return master.has("error GENERAL_ERROR: " + prefix +
                      "RTSP DESCRIBE request failed.  A valid SUCCESS reply was not received.  "
                      "Response code: 401");
  }, 20000));
}

// The stand-in's tone, packet after packet, decodes as the A-law of its samples; with no call
// it is recorded but not sent to the call, and a local chain that does not run is said once;
// during a call it goes to the call, and with no call to the running local chain.
TEST_F(RovioStreamsTest, TheMicrophonesToneIsDecodedRecordedAndRoutedToTheCall) {
  hubtest::DebugCapture debug;
  startRovio();
  auto records = std::make_shared<KeptRecords>();
  startMicrophone(records);
  const auto kept = records->records();
  const std::vector<int16_t> tone = rvstandin::toneSamples();
  for (size_t p = 0; p < 3; ++p) {
    const std::vector<int16_t> s = samplesOf(kept[p]);
    ASSERT_EQ(s.size(), 160u);
    EXPECT_EQ(tonePacketOf(s), int(p));
    for (size_t i = 0; i < s.size(); ++i)  // within one A-law step of the tone
      EXPECT_LE(std::abs(s[i] - tone[p * 160 + i]), std::abs(tone[p * 160 + i]) / 16 + 16) << i;
  }
  EXPECT_TRUE(host.toCall().empty());
  const auto lines = debug.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) {
                            return l.find("(sendRovioAudioInToDest::sendTheAudio)") == 0;
                          }),
            1);

  host.callInProgress = true;
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return host.toCall().size() >= 2; }, 20000));
  const auto toCall = host.toCall();
  EXPECT_EQ(toCall[1].size(), 320u);
  EXPECT_GE(tonePacketOf(samplesOf(toCall[1])), 0);
  EXPECT_EQ(host.callRates()[0], 8000);

  // No call and the PC's loudspeaker chain running: the packets play there, under the
  // microphone client's name.
  host.callInProgress = false;
  host.localChainRuns = true;
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return host.local().size() >= 2; }, 20000));
  EXPECT_EQ(host.local()[1], std::string(ROVIO_AUDIO_IN_SENDER_NAME) + " 320");
}

TEST_F(RovioStreamsTest, TheMicrophoneGainScalesEverySample) {
  struct Case {
    const char* what;
    bool autoMute;
    long double mic, autoMuteLevel, applied;
  };
  const Case cases[] = {
      {"mic volume", false, 0.5L, 0.1L, 0.5L},
      {"auto mute", true, 0.5L, 0.1L, 0.1L},
  };
  startRovio();
  const std::vector<int16_t> tone = decodedTone();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    streams.reset();  // the last stream's thread reads the gain fields
    host.autoMute = c.autoMute;
    host.micMultiplier = c.mic;
    host.autoMuteMultiplier = c.autoMuteLevel;
    streams = std::make_unique<TRovioStreams>(&host);
    auto records = std::make_shared<KeptRecords>();
    startMicrophone(records);
    const std::vector<int16_t> s = samplesOf(records->records()[0]);
    ASSERT_EQ(s.size(), 160u);
    for (size_t i = 0; i < s.size(); ++i)
      EXPECT_EQ(s[i], int16_t(std::trunc(tone[i] * c.applied))) << i;
  }
}

// A packet whose first byte is not "$", and one whose length cannot fit the receive buffer, are
// skipped: the reader finds the next packet and the tone goes on.
TEST_F(RovioStreamsTest, AGarbledOrOverlongPacketIsSkippedAndTheStreamGoesOn) {
  struct Case {
    const char* fault;
    const char* debugLine;  // "" for none
  };
  const Case cases[] = {
      {"mic-bad-packet", ""},
      {"mic-bad-length length=9000", "Insanely high byte count: 9000"},
      {"mic-bad-length length=2000", ""},
  };
  startRovio();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    hubtest::DebugCapture debug;
    streams = std::make_unique<TRovioStreams>(&host);
    auto records = std::make_shared<KeptRecords>();
    startMicrophone(records);
    master.texts.clear();
    rovio->fault(c.fault);
    ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return streams->micResyncs() >= 1; }, 20000));
    const size_t at = records->count();
    ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return records->count() >= at + 5; }, 20000));
    const auto kept = records->records();
    for (size_t p = at; p < kept.size(); ++p) EXPECT_GE(tonePacketOf(samplesOf(kept[p])), 0) << p;
    EXPECT_TRUE(streams->IndyStreamingClient_audioin_->isStreaming());
    EXPECT_TRUE(master.texts.empty());
    const auto lines = debug.lines();
    const bool logged = std::find(lines.begin(), lines.end(), c.debugLine) != lines.end();
    EXPECT_EQ(logged, *c.debugLine != 0);
  }
}

// A restart waits its delay on the virtual clock and sets the stream up afresh: the RTSP
// counter starts at 1 again, and the speaker sends a new POST.
TEST_F(RovioStreamsTest, RestartsSetTheStreamsUpAgainAfterTheirDelay) {
  startRovio();
  auto records = std::make_shared<KeptRecords>();
  startMicrophone(records);
  streams->startAudioOut(requester.carrier, false);
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return requester.has(begun("IndySendingClient_audioout_")); }, 20000));
  // The stand-in, a process of its own, has taken the speaker's POST in too.
  ASSERT_TRUE(hubtest::pumpMessagesUntil(
      [&] { return requestsStarting("POST /GetAudio.cgi").size() == 1; }, 20000));

  const plat::Ticks restartedAt = plat::clock().ticks();
  streams->restartAudioIn(requester.carrier, 500);
  streams->restartAudioOut(requester.carrier, 500);
  time_->advance(450);
  EXPECT_EQ(requestsStarting("POST /GetAudio.cgi").size(), 1u);  // still waiting its delay
  time_->advance(100);
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] {
    return requester.has(
               "Streaming has re-initiated for the component named: "
               "IndyStreamingClient_audioin_") &&
           requester.has(
               "Streaming has re-initiated for the component named: "
               "IndySendingClient_audioout_");
  }, 20000));
  EXPECT_EQ(plat::clock().ticks() - restartedAt, 550u);
  std::vector<std::string> cseqs;
  for (const auto& r : rovio->requests())
    if (r.where.rfind("rtsp:", 0) == 0) cseqs.push_back(r.headers.at(0));
  EXPECT_EQ(cseqs, (std::vector<std::string>{"CSeq : 1", "CSeq : 2", "CSeq : 3", "CSeq : 1",
                                             "CSeq : 2", "CSeq : 3"}));
  EXPECT_EQ(requestsStarting("POST /GetAudio.cgi").size(), 2u);
  const size_t before = records->count();
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return records->count() >= before + 3; }, 20000));
}

// --- speaker ---

TEST_F(RovioStreamsTest, TheSpeakerPostCarriesTheQueuedSamples) {
  const std::string speaker = tmpDir() + "speaker.pcm";
  startRovio({"--speaker-file=" + speaker});
  EXPECT_FALSE(streams->isSoundOutToRobotActive());
  streams->startAudioOut(requester.carrier, false);
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return requester.has(begun("IndySendingClient_audioout_")); }, 20000));
  EXPECT_TRUE(streams->isSoundOutToRobotActive());

  std::vector<int16_t> samples(800);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(0x80F1 + i * 37);
  streams->transmitAudioToRobot(samples.data(), int(samples.size() / 2 * 2));
  streams->transmitAudioToRobot(samples.data() + 400, int(samples.size() / 2 * 2));
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return rovio->speakerBytes() == samples.size() * 2; }, 20000));
  const std::string got = readFile(speaker);
  ASSERT_EQ(got.size(), samples.size() * 2);
  EXPECT_EQ(std::memcmp(got.data(), samples.data(), got.size()), 0);

  const auto posts = requestsStarting("POST /GetAudio.cgi");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].text.substr(0, posts[0].text.find("\r\n\r\n") + 4),
            "POST /GetAudio.cgi HTTP/1.1\r\nUser-Agent: Kinetrove\r\nHost: 127.0.0.1:" +
                std::to_string(rovio->httpPort()) +
                "\r\nContent-Length: 2147483647\r\nCache-Control: no-cache\r\n"
                "Authorization: Basic <hidden> ok\r\n\r\n");
}

// --- the operations' own checks ---

TEST_F(RovioStreamsTest, OperationsRefuseAnUnassignedRequesterAndHandlersTheGuiThread) {
  FakeHost idle;
  TRovioStreams s(&idle);
  const IPtr<ITinySocketEasyInterface> none;
  const std::string tail = ") The easy tiny socket memo interface is unassigned.";
  const std::vector<std::pair<std::string, std::function<void()>>> operations = {
      {"startVideo", [&] { s.startVideo(none); }},
      {"stopVideo", [&] { s.stopVideo(none); }},
      {"startAudioIn", [&] { s.startAudioIn(none, true); }},
      {"stopAudioIn", [&] { s.stopAudioIn(none, true); }},
      {"startAudioOut", [&] { s.startAudioOut(none, true); }},
      {"stopAudioOut", [&] { s.stopAudioOut(none, true); }},
      {"restartAudioIn", [&] { s.restartAudioIn(none, 500); }},
      {"restartAudioOut", [&] { s.restartAudioOut(none, 500); }},
  };
  for (const auto& [name, call] : operations)
    EXPECT_EQ(raisedMessage(call), "(TfrmMainHubrion." + name + tail);
  EXPECT_TRUE(idle.log().empty());

  const std::string onMain =
      " Main thread detected. This code should not be running on the "
      "main thread.";
  auto http = std::make_shared<TBlockingSocket>();
  EXPECT_EQ(raisedMessage([&] { s.IndyStreamingClient_videoin_BgStreamSetup(nullptr, http); }),
            "(IndyStreamingClient_videoin_BgStreamSetup)" + onMain);
  EXPECT_EQ(raisedMessage([&] { s.IndyStreamingClient_audioin_BgStreamSetup(nullptr, http); }),
            "(TfrmMainHubrion.IndyStreamingClient_audioin_BgStreamSetup)" + onMain);
  EXPECT_EQ(raisedMessage([&] { s.IndySendingClient_audioout_BgStreamSetup(nullptr, http); }),
            "(IndySendingClient_audioout_BgStreamSetup)" + onMain);
}

// The local sound chains are not in this build: asking for them says so instead of failing,
// unless the call's stream carries the sound.
// The sound streams started or stopped with local chains start and stop the PC's own chains,
// unless a call's app-to-app stream carries the sound; without the flag they are left alone.
TEST_F(RovioStreamsTest, TheSoundStreamsStartAndStopTheLocalChainsWhenAsked) {
  startRovio();
  streams->startAudioIn(requester.carrier, true);
  EXPECT_EQ(host.localStarts, 1);
  host.ap2apReady = true;
  streams->startAudioOut(requester.carrier, true);
  EXPECT_EQ(host.localStarts, 1);
  host.ap2apReady = false;
  streams->startAudioOut(requester.carrier, false);
  EXPECT_EQ(host.localStarts, 1);
  streams->stopAudioIn(requester.carrier, true);
  streams->stopAudioOut(requester.carrier, false);
  EXPECT_EQ(host.localStops, 1);
  EXPECT_TRUE(host.log().empty());
}

// The streams' operations belong to the GUI thread that made them: called from another thread,
// the program stops at once, naming the operation.
TEST(RovioStreamsThreadRule, AnOperationOffItsThreadStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        FakeHost idle;
        TRovioStreams s(&idle);
        std::thread other([&] { s.stopVideo(IPtr<ITinySocketEasyInterface>()); });
        other.join();
      },
      "stopVideo called on thread [0-9]+, not on its owner thread");
}

}  // namespace
