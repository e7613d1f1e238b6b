// The robot stand-in's sound, run as its own process: the microphone over RTSP (the replies the
// programs read, the interleaved A-law frames of the tone or of a WAV file, the RTSP faults) and
// the speaker sink of GetAudio.cgi (every byte kept in order and counted).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "common/real_time.h"
#include "common/rovio_standin_process.h"
#include "common/temp_root.h"
#include "foundation/text/encodings.h"
#include "standins/support/rovio_client.h"

namespace {

using hubtest::rovioAdminAuth;
using hubtest::RovioClient;
using hubtest::RovioStandinProcess;

// G.711 A-law to linear, as the programs decode the microphone.
int16_t aLawToLinear(uint8_t a) {
  // A-law inverts every other bit on the wire, so the XOR comes first. A byte of 0xD5 becomes
  // 0x80: positive, segment 0, step 0.
  a ^= 0x55;
  int t = (a & 0x0F) << 4;
  const int segment = (a & 0x70) >> 4;
  // Adding 8 puts the value in the middle of its step. Segments from 1 up also carry an implied
  // leading one (0x108 is 0x100 + 8) and double the step each time: 0xAA becomes 0xFF, segment 7,
  // and (240 + 264) << 6 = 32256. Segment 0 is handled apart because its shift would be by -1.
  if (segment == 0)
    t += 8;
  else
    t = (t + 0x108) << (segment - 1);
  // A set top bit means positive. No code gives exactly 0: the quietest two are 8 and -8.
  return int16_t((a & 0x80) ? t : -t);
}

// The microphone's RTSP conversation as the server's set-up holds it.
class RtspSession {
 public:
  explicit RtspSession(WORD port) : client_(port) {}
  // Each entry in lines must end in its own CR LF, since only the blank line that closes the head
  // is added here. buildRtspRequest advances cseq_, so the first request carries 1, the next 2.
  hubtest::RovioReply request(const std::string& method, const std::string& suffix,
                              const std::string& lines) {
    std::string r;
    buildRtspRequest("127.0.0.1", cseq_, method, r, suffix);
    client_.send(r + lines + "\r\n");
    return client_.reply();
  }
  // An empty auth leaves the Authorization line out altogether.
  hubtest::RovioReply describe(const std::string& auth = rovioAdminAuth()) {
    return request("DESCRIBE", "",
                   "Accept: application/sdp\r\nUser-Agent: fakeagent\r\n" +
                       (auth.empty() ? "" : auth + "\r\n"));
  }
  // Sends no login of its own: it relies on a DESCRIBE accepted earlier on the same connection.
  hubtest::RovioReply setup() {
    return request("SETUP", "/track1", "Transport: RTP/AVP/TCP;unicast\r\n");
  }
  hubtest::RovioReply play(const std::string& session) {
    return request("PLAY", "",
                   "Session: " + session + "\r\nRange: npt=0-\r\nUser-Agent: fakeagent\r\n");
  }
  // One frame is 4 bytes of interleaved header, 12 of RTP header and 160 A-law samples, 20 ms at
  // 8000 Hz. It reads by count and does not look for the "$", so call it only at a frame's start,
  // after PLAY's reply has been read.
  std::string frame() { return client_.readExactly(176); }
  RovioClient& client() { return client_; }

 private:
  RovioClient client_;
  int cseq_ = 0;
};

class RovioStandinSound : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rovio.start()); }
  // Must stay declared before rovio, whose initializer reads it.
  std::string log = hubtest::testTempPath("rovio-sound.log");
  RovioStandinProcess rovio{{"--log=" + log}};
  void TearDown() override {
    std::remove(log.c_str());
    std::remove((log + ".speaker.pcm").c_str());
  }
};

TEST_F(RovioStandinSound, RtspRepliesEchoTheSequenceAndGiveASession) {
  RtspSession s(rovio.rtspPort());
  const auto d = s.describe();
  EXPECT_EQ(d.text.substr(0, 17), "RTSP/1.0 200 OK\r\n");
  EXPECT_EQ(d.header("CSeq"), "1");
  EXPECT_EQ(d.header("Content-Type"), "application/sdp");
  EXPECT_NE(d.body.find("m=audio 0 RTP/AVP 8\r\n"), std::string::npos);
  EXPECT_NE(d.body.find("a=rtpmap:8 PCMA/8000\r\n"), std::string::npos);
  EXPECT_NE(d.body.find("a=control:track1\r\n"), std::string::npos);
  const auto setup = s.setup();
  EXPECT_EQ(setup.status, 200);
  EXPECT_EQ(setup.header("CSeq"), "2");
  const std::string session = setup.header("Session");
  // The session is eight upper-case hex digits, and PLAY below must send it back unchanged.
  ASSERT_EQ(session.size(), 8u);
  EXPECT_EQ(session.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(setup.header("Transport"), "RTP/AVP/TCP;unicast;interleaved=0-1");
  const auto play = s.play(session);
  EXPECT_EQ(play.text.substr(0, 17), "RTSP/1.0 200 OK\r\n");
  EXPECT_EQ(play.header("CSeq"), "3");
  EXPECT_EQ(play.header("Session"), session);
  EXPECT_EQ(play.header("Range"), "npt=0.000-");

  // A CSeq without the blank before its colon is echoed too.
  s.client().send("OPTIONS rtsp://127.0.0.1/webcam RTSP/1.0\r\nCSeq: 77\r\n\r\n");
  std::string frames;  // frames may come before the reply: skip whole ones
  // A frame starts with "$" and a reply with "R", so one byte tells them apart. After a "$", the
  // other 175 bytes are taken to land on the next start.
  for (;;) {
    const std::string head = s.client().readExactly(1);
    if (head == "$") {
      s.client().readExactly(175);
      continue;
    }
    // The byte already read belongs to the reply. The rest is read singly up to the blank line so
    // that no frame behind it is swallowed.
    frames = head;
    break;
  }
  while (frames.find("\r\n\r\n") == std::string::npos) frames += s.client().readExactly(1);
  EXPECT_EQ(frames.substr(0, 17), "RTSP/1.0 200 OK\r\n");
  EXPECT_NE(frames.find("CSeq: 77\r\n"), std::string::npos);
}

TEST_F(RovioStandinSound, PlayStartsInterleavedFramesOfTheTone) {
  RtspSession s(rovio.rtspPort());
  s.describe();
  s.play(s.setup().header("Session"));
  std::vector<int16_t> samples;
  for (int n = 0; n < 50; ++n) {
    const std::string f = s.frame();
    // Channel 0, then the length 0x00AC = 172, the 12 bytes of RTP header and 160 samples. The
    // explicit count of 4 keeps the NUL bytes in the string.
    ASSERT_EQ(f.substr(0, 4), std::string("$\0\0\xAC", 4)) << n;
    EXPECT_EQ(uint8_t(f[4]), 0x80);  // version 2
    EXPECT_EQ(uint8_t(f[5]), 8);     // PCMA
    // Sequence numbers start at 1, while the timestamps below start at 0 and count samples: the
    // third frame has 3 and 320.
    EXPECT_EQ(uint16_t(uint8_t(f[6]) << 8 | uint8_t(f[7])), uint16_t(n + 1));
    const uint32_t ts = uint32_t(uint8_t(f[8])) << 24 | uint32_t(uint8_t(f[9])) << 16 |
                        uint32_t(uint8_t(f[10])) << 8 | uint8_t(f[11]);
    EXPECT_EQ(ts, uint32_t(n * 160));
    for (size_t i = 16; i < f.size(); ++i) samples.push_back(aLawToLinear(uint8_t(f[i])));
  }
  // 50 frames are due over 49 intervals of 20 ms (the first with the PLAY reply), and the
  // stand-in's journal shows none of them going out before it was due.
  long long firstDue = -1, fiftiethDue = -1, fiftiethMs = -1;
  // The prefix runs up to "due=", so "n=1" does not also match "n=10". A frame that is not
  // journalled leaves its -1, which the assertions below catch.
  for (const std::string& l : rovio.journal()) {
    const auto j = hubtest::parseRovioJournalLine(l);
    if (j.text.rfind("frames n=1 due=", 0) == 0) firstDue = std::stoll(j.text.substr(15));
    if (j.text.rfind("frames n=50 due=", 0) == 0) {
      fiftiethDue = std::stoll(j.text.substr(16));
      fiftiethMs = j.ms;
    }
  }
  ASSERT_GE(firstDue, 0);
  ASSERT_GE(fiftiethDue, 0);
  EXPECT_EQ(fiftiethDue - firstDue, 49 * 20);
  EXPECT_GE(fiftiethMs, fiftiethDue);
  // The 50 frames hold 8000 samples, one second, and each period crosses zero twice. The peak's
  // margin covers A-law's steps around 8192, which decode to 8064 or 8448.
  int crossings = 0, peak = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    peak = std::max(peak, std::abs(int(samples[i])));
  }
  EXPECT_NEAR(crossings, 880, 4);  // 440 Hz over one second
  EXPECT_NEAR(peak, 8192, 300);    // a quarter of full scale
}

TEST_F(RovioStandinSound, AWavFileIsTheMicrophone) {
  const std::string wav = hubtest::testTempPath("rovio-mic.wav");
  {
    std::vector<int16_t> pcm{1000, -1000, 4000, -4000, 32000, -32000, 0, 0};
    std::string data;
    // Low byte first, as WAV stores its samples.
    for (int16_t v : pcm) data += std::string{char(v & 0xFF), char((v >> 8) & 0xFF)};
    auto le = [](uint32_t v, int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
      return s;
    };
    std::ofstream(wav, std::ios::binary)
        << "RIFF" << le(36 + uint32_t(data.size()), 4) << "WAVEfmt " << le(16, 4) << le(1, 2)
        << le(1, 2) << le(8000, 4) << le(16000, 4) << le(2, 2) << le(16, 2) << "data"
        << le(uint32_t(data.size()), 4) << data;
  }
  RovioStandinProcess mic({"--mic-wav=" + wav});
  ASSERT_TRUE(mic.start());
  RtspSession s(mic.rtspPort());
  s.describe();
  s.play(s.setup().header("Session"));
  const std::string f = s.frame();
  const int16_t expected[] = {1000, -1000, 4000, -4000, 32000, -32000, 0, 0};
  // Eight samples fill a frame of 160 only by repeating 20 times. The margin grows with the value
  // as A-law's steps do: 2016 at 32000, and 16 at 0, which decodes to 8 or -8.
  for (size_t i = 0; i < 160; ++i) {
    const int got = aLawToLinear(uint8_t(f[16 + i])), want = expected[i % 8];
    EXPECT_NEAR(got, want, std::abs(want) / 16 + 16) << i;  // repeated, A-law's precision
  }
  std::remove(wav.c_str());

  // A microphone file that cannot be opened ends the process at start, with exit code 1.
  RovioStandinProcess notWav({"--mic-wav=/nonexistent/mic.wav"});
  EXPECT_FALSE(notWav.start());
  EXPECT_EQ(notWav.waitExit(), 1);
}

TEST_F(RovioStandinSound, RtspNeedsTheLogin) {
  RtspSession s(rovio.rtspPort());
  // The password holds a byte outside ASCII. The escape ends at "n", which is no hex digit.
  const auto d = s.describe(buildBasicAuthHeader("admin", "wr\xF6ng"));
  EXPECT_EQ(d.status, 401);
  EXPECT_EQ(d.text.substr(0, 27), "RTSP/1.0 401 Unauthorized\r\n");
  EXPECT_EQ(s.setup().status, 401);  // nothing without a good DESCRIBE
  // The same connection is used on purpose: neither 401 closes it, and a good DESCRIBE then opens
  // the way for SETUP.
  EXPECT_EQ(s.describe().status, 200);
  EXPECT_EQ(s.setup().status, 200);
}

TEST_F(RovioStandinSound, RtspFaults) {
  {
    rovio.fault("rtsp-status method=SETUP code=454");
    RtspSession s(rovio.rtspPort());
    EXPECT_EQ(s.describe().status, 200);
    const auto r = s.setup();
    EXPECT_EQ(r.status, 454);
    EXPECT_EQ(r.header("CSeq"), "2");
  }
  {
    // A fault is spent by the request it hits: the 454 set above does not return for this SETUP.
    rovio.fault("rtsp-no-session");
    RtspSession s(rovio.rtspPort());
    s.describe();
    const auto r = s.setup();
    EXPECT_EQ(r.status, 200);
    EXPECT_FALSE(r.headers->variableExists("Session"));
  }
  {
    rovio.fault("rtsp-empty-session");
    RtspSession s(rovio.rtspPort());
    s.describe();
    const auto r = s.setup();
    // The header's presence is checked apart from its value, as this is what separates an empty
    // session from a missing one.
    EXPECT_TRUE(r.headers->variableExists("Session"));
    EXPECT_EQ(r.header("Session"), "");
  }
  {
    RtspSession s(rovio.rtspPort());
    s.describe();
    s.play(s.setup().header("Session"));
    EXPECT_EQ(s.frame()[0], '$');
    rovio.fault("mic-bad-packet");
    std::string f;
    // Good frames may already be under way when the fault is set, so they are skipped. The bad one
    // is 176 bytes long too, which keeps the reads aligned.
    do f = s.frame();
    while (f[0] == '$');
    EXPECT_EQ(f[0], 'X');
    EXPECT_EQ(s.frame()[0], '$');  // one bad frame only
  }
  {
    RtspSession s(rovio.rtspPort());
    s.describe();
    s.play(s.setup().header("Session"));
    s.frame();
    rovio.fault("mic-bad-length length=9000");
    std::string f;
    do f = s.frame();  // every frame keeps its 176 bytes; one declares 9000
    while (f.substr(2, 2) == std::string("\0\xAC", 2));
    // 0x2328 is 9000. Only the declared length is wrong: the RTP header follows as usual.
    EXPECT_EQ(f.substr(0, 4), std::string("$\0\x23\x28", 4));
    EXPECT_EQ(uint8_t(f[4]), 0x80);
    EXPECT_EQ(s.frame().substr(0, 4), std::string("$\0\0\xAC", 4));
  }
}

TEST_F(RovioStandinSound, TeardownAnswersAndCloses) {
  RtspSession s(rovio.rtspPort());
  s.describe();
  const std::string session = s.setup().header("Session");
  const auto r = s.request("TEARDOWN", "", "Session: " + session + "\r\nUser-Agent: fakeagent\r\n");
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(s.client().closedByPeer());
}

TEST_F(RovioStandinSound, EverySpeakerByteIsKeptInOrder) {
  RovioClient c(rovio.httpPort());
  std::string head =
      "POST /GetAudio.cgi HTTP/1.1\r\nUser-Agent: Kinetrove\r\nHost: 127.0.0.1:80\r\n";
  // The length is 2^31 - 1, far more than is sent, so the sink must store the sound as it comes
  // and cannot wait for the body's end.
  head +=
      "Content-Length: 2147483647\r\nCache-Control: no-cache\r\n" + rovioAdminAuth() + "\r\n\r\n";
  std::string sent;
  // Each block of 256 starts one higher than the last (byte 0 is 0, byte 256 is 1), so a lost,
  // doubled or swapped block changes the result.
  for (int i = 0; i < 256 * 40; ++i) sent += char(i * 7 + i / 256);  // every byte value
  c.send(head + sent.substr(0, 1000));  // sound in the same write as the head
  c.send(sent.substr(1000, 5000));
  c.send(sent.substr(6000));
  ASSERT_TRUE(hubtest::eventually([&] { return rovio.speakerBytes() == sent.size(); }));
  std::ifstream in(log + ".speaker.pcm", std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), sent);
  c.socket().ReadTimeoutMs = 200;
  EXPECT_THROW(c.socket().ReadAvailable(), ESocketException);  // no reply is written

  RovioClient bad(rovio.httpPort());
  bad.send("POST /GetAudio.cgi HTTP/1.1\r\nContent-Length: 2147483647\r\n\r\nabc");
  EXPECT_EQ(bad.reply().status, 401);
  EXPECT_TRUE(bad.closedByPeer());
  // The three bytes behind the refused head are not counted as sound.
  EXPECT_EQ(rovio.speakerBytes(), sent.size());
}

}  // namespace
