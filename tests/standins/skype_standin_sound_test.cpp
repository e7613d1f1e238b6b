// Call sound through the stand-ins: what a program writes into its input port reaches the
// partner's output port in order, with only zero frames between, at 320 bytes every 10 ms; a
// virtual partner's sound and what it receives.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "common/real_time.h"
#include "standins/support/standin_fixture.h"

namespace standintest {
namespace {

// A listener on 127.0.0.1 that takes one connection (real time, as the stand-in is another
// process).
class Port {
 public:
  Port() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 1);
    socklen_t n = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~Port() {
    if (conn_ >= 0) ::close(conn_);
    ::close(listener_);
  }
  int port() const { return port_; }
  bool accept(int ms = 10000) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    conn_ = ::accept(listener_, nullptr, nullptr);
    return conn_ >= 0;
  }
  void write(const std::string& bytes) {
    ASSERT_EQ(::send(conn_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  // What arrives within ms.
  std::string readFor(int ms) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return out;
      pollfd p{conn_, POLLIN, 0};
      if (::poll(&p, 1, int(left)) <= 0) continue;
      char buf[8192];
      const ssize_t n = ::read(conn_, buf, sizeof buf);
      if (n <= 0) return out;
      out.append(buf, size_t(n));
    }
  }

 private:
  int listener_ = -1;
  int conn_ = -1;
  int port_ = 0;
};

// Bytes that hold no zero frame of their own: 1..251 over and over.
std::string pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char(1 + i % 251);
  return s;
}

// The 320-byte frames of the output that are not all zero, joined.
std::string withoutZeroFrames(const std::string& out, size_t* zeroFrames = nullptr) {
  std::string data;
  size_t zeros = 0;
  for (size_t at = 0; at + 320 <= out.size(); at += 320) {
    const std::string frame = out.substr(at, 320);
    if (frame == std::string(320, '\0'))
      ++zeros;
    else
      data += frame;
  }
  if (zeroFrames) *zeroFrames = zeros;
  return data;
}

using Sound = StandinTest;

TEST_F(Sound, InputReachesThePartnersOutputInOrderBetweenZeroFrames) {
  auto& bob = startStandin("bob");
  auto& bobby = startStandin("bobby", {"--answer=auto"});
  ProgramWindow& a = attachedProgram(bob);
  ProgramWindow& b = attachedProgram(bobby);
  const HWND apiA = bob.apiWindow(), apiB = bobby.apiWindow();
  ASSERT_EQ(a.ask(apiA, "CALL bobby"), "CALL 100 STATUS UNPLACED");
  ASSERT_NE(a.waitTextStarting(apiA, "CALL 100 STATUS INPROGRESS"), "");
  ASSERT_NE(b.waitTextStarting(apiB, "CALL 100 STATUS INPROGRESS"), "");
  Port input, output;
  EXPECT_EQ(b.ask(apiB, "ALTER CALL 100 SET_OUTPUT PORT=\"" + std::to_string(output.port()) + "\""),
            "ALTER CALL 100 SET_OUTPUT PORT=\"" + std::to_string(output.port()) + "\"");
  ASSERT_TRUE(output.accept());
  a.ask(apiA, "ALTER CALL 100 SET_INPUT PORT=\"" + std::to_string(input.port()) + "\"");
  ASSERT_TRUE(input.accept());

  // The output runs at 320 bytes every 10 ms, zeros while nothing waits.
  const std::string idle = output.readFor(1000);
  EXPECT_EQ(idle.size() % 320, 0u);
  EXPECT_GT(idle.size(), 320u * 50);  // generous bounds: the machine is shared
  EXPECT_LT(idle.size(), 320u * 150);
  EXPECT_EQ(withoutZeroFrames(idle), "");

  const std::string sent = pattern(320 * 40);
  input.write(sent);
  const std::string out = output.readFor(2000);
  size_t zeros = 0;
  EXPECT_EQ(withoutZeroFrames(out, &zeros), sent);
  EXPECT_GT(zeros, 0u);

  // The call's end closes the sound connections.
  a.ask(apiA, "SET CALL 100 STATUS FINISHED");
  std::string rest;
  EXPECT_TRUE(hubtest::eventually(
      [&] {
        const std::string more = output.readFor(100);
        rest += more;
        return more.empty();
      },
      5000));
}

// Calls whose sound is flowing end one after another: each end is answered at once. The end of
// a call stops its sound thread while that thread may be passing received sound on to the
// partner; the two once waited for each other and the stand-in answered nothing more.
TEST_F(Sound, CallsEndWhileTheirSoundFlowsAndTheStandinGoesOnAnswering) {
  auto& s = startStandin("bob");
  ProgramWindow& p = attachedProgram(s);
  const HWND api = s.apiWindow();
  const std::string sent = pattern(320 * 200);
  for (int i = 0; i < 40; ++i) {
    const std::string call = std::to_string(100 + i);
    ASSERT_EQ(s.command("PEER-CALL from=alice"), "OK " + call);
    ASSERT_EQ(p.ask(api, "SET CALL " + call + " STATUS INPROGRESS"),
              "CALL " + call + " STATUS INPROGRESS");
    Port input;
    p.ask(api, "ALTER CALL " + call + " SET_INPUT PORT=\"" + std::to_string(input.port()) + "\"");
    ASSERT_TRUE(input.accept());
    input.write(sent);  // two seconds of sound: still flowing when the call ends
    ASSERT_EQ(p.ask(api, "SET CALL " + call + " STATUS FINISHED"),
              "CALL " + call + " STATUS FINISHED")
        << "call " << call;
  }
}

TEST_F(Sound, VirtualPartnerSendsAToneAndItsReceivedSoundIsKept) {
  auto& s = startStandin("bob");
  ProgramWindow& p = attachedProgram(s);
  const HWND api = s.apiWindow();
  ASSERT_EQ(s.command("PEER-CALL from=alice"), "OK 100");
  ASSERT_EQ(p.ask(api, "SET CALL 100 STATUS INPROGRESS"), "CALL 100 STATUS INPROGRESS");
  EXPECT_EQ(s.command("PEER-SOUND call=100 source=tone"), "OK");
  EXPECT_EQ(s.command("PEER-SOUND call=100 source=noise"), "ERR bad source noise");
  Port output, input;
  p.ask(api, "ALTER CALL 100 SET_OUTPUT PORT=\"" + std::to_string(output.port()) + "\"");
  ASSERT_TRUE(output.accept());
  const std::string tone = withoutZeroFrames(output.readFor(500));
  EXPECT_GT(tone.size(), 320u * 10);
  p.ask(api, "ALTER CALL 100 SET_INPUT PORT=\"" + std::to_string(input.port()) + "\"");
  ASSERT_TRUE(input.accept());
  const std::string sent = pattern(3200);
  input.write(sent);
  const std::string file = desktop_ + "/skype-standin-bob.log.call-100.pcm";
  std::string kept;
  EXPECT_TRUE(hubtest::eventually(
      [&] {
        std::ifstream in(file, std::ios::binary);
        kept.assign(std::istreambuf_iterator<char>(in), {});
        return kept.size() >= sent.size();
      },
      5000));
  EXPECT_EQ(kept, sent);
  // A 16 kHz mono WAV file is played once, then silence.
  const std::string samples = pattern(640);
  const std::string wav = desktop_ + "/in.wav";
  {
    auto le = [](uint32_t v, int n) {
      std::string b;
      for (int i = 0; i < n; ++i) b += char((v >> (8 * i)) & 0xFF);
      return b;
    };
    std::ofstream f(wav, std::ios::binary);
    f << "RIFF" << le(36 + uint32_t(samples.size()), 4) << "WAVE"
      << "fmt " << le(16, 4) << le(1, 2) << le(1, 2) << le(16000, 4) << le(32000, 4) << le(2, 2)
      << le(16, 2) << "data" << le(uint32_t(samples.size()), 4) << samples;
  }
  p.ask(api, "ALTER CALL 100 SET_INPUT file=\"" + wav + "\"");
  EXPECT_TRUE(hubtest::eventually(
      [&] {
        std::ifstream in(file, std::ios::binary);
        kept.assign(std::istreambuf_iterator<char>(in), {});
        return kept.size() >= sent.size() + samples.size();
      },
      5000));
  EXPECT_EQ(kept, sent + samples);
  // A file that is not a WAV file gives silence and a journal line.
  p.ask(api, "ALTER CALL 100 SET_INPUT file=\"/no/such.wav\"");
  EXPECT_NE(s.waitForJournal("input file is not a 16 kHz mono WAV file"), "");
  EXPECT_EQ(p.ask(api, "ALTER CALL 999 SET_INPUT SOUNDCARD=\"default\""),
            "ERROR 11 Invalid call ID");
}

}  // namespace
}  // namespace standintest
