// The call's sound through the stand-in client in its own process: the robot's call with a
// virtual partner, both end points on ports the system chose, the client told through the
// command set to connect to them; the partner's two seconds of tone reach the receive hook and,
// halved for the robot's speaker, keep their frequency; what the send side queues reaches the
// partner in order.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include "media/audio_resample.h"
#include "skype/indy_skype_receive.h"
#include "skype/indy_skype_send.h"
#include "skype/support/standin_link_fixture.h"
#include "skype/support/standin_sound_and_journal.h"

namespace skypetest {
namespace {

class IndySkypeStandin : public StandinLinkTest {
 protected:
  void SetUp() override {
    StandinLinkTest::SetUp();
    bob_ = &startStandin("bob", {"--answer=program"});
    makeManager();
    ASSERT_TRUE(attachTo(*bob_));
    bob_->command("PEER name=alice online=yes");
    bob_->command("PEER-CALL from=alice");
    ASSERT_TRUE(waitFor([&] { return manager_->getCurrentCall().callID > 0; }));
    call_ = manager_->getCurrentCall().callID;
    manager_->cmdAnswerCall(call_, "");
  }
  hubtest::SkypeStandinProcess* bob_ = nullptr;
  int32_t call_ = 0;
};

TEST_F(IndySkypeStandin, TheClientConnectsToBothPortsAndTheSoundFlowsBothWays) {
  TIndySkypeSend toSkype("IndySkypeSend1");
  TIndySkypeReceive fromSkype("IndySkypeReceive1");
  std::mutex mutex;
  std::string heard;  // from the first non-zero byte on
  fromSkype.OnBgDataAvailable = [&](TIdSimpleServer*, const uint8_t* data, int count) {
    std::lock_guard lk(mutex);
    const std::string block(reinterpret_cast<const char*>(data), size_t(count));
    if (heard.empty() && block.find_first_not_of('\0') == std::string::npos) return;
    heard += block;
  };
  const int toPort = toSkype.ListenOnFreePort();
  const int fromPort = fromSkype.ListenOnFreePort();
  std::string sent;
  manager_->connectSkypeToPort_outgoingaudio(call_, std::to_string(call_), toPort, sent);
  EXPECT_EQ(sent, "#" + std::to_string(call_) + " ALTER CALL " + std::to_string(call_) +
                      " SET_INPUT PORT=\"" + std::to_string(toPort) + "\"");
  manager_->connectSkypeToPort_incomingaudio(call_, std::to_string(call_), fromPort, sent);
  ASSERT_TRUE(waitFor([&] { return toSkype.isConnected() && fromSkype.isConnected(); }));
  bob_->command("PEER-SOUND call=" + std::to_string(call_) + " source=tone");

  // Two seconds of the partner's tone, 16000 samples/s.
  ASSERT_TRUE(waitFor(
      [&] {
        std::lock_guard lk(mutex);
        return heard.size() >= 64000;
      },
      15000));
  std::vector<uint8_t> twoSeconds, speaker;
  {
    std::lock_guard lk(mutex);
    twoSeconds.assign(heard.begin(), heard.begin() + 64000);
  }
  TAudioResample resample(1, 16);
  resample.resampleByteBuffer(twoSeconds.data(), int(twoSeconds.size()), 16000, 8000, speaker);
  ASSERT_EQ(speaker.size(), 32000u);  // two seconds at 8000 samples/s
  const double tone = amplitudeAt(speaker, 440, 8000);
  EXPECT_GT(tone, 4000);  // the stand-in's tone has an amplitude of 8000
  for (double other : {220.0, 880.0, 1000.0, 3000.0})
    EXPECT_LT(amplitudeAt(speaker, other, 8000), tone / 20) << other;

  // One second of the robot's microphone, numbered so that order shows.
  std::string microphone;
  for (int i = 0; i < 16000; ++i) {
    const auto v =
        uint16_t(int16_t(std::lround(6000 * std::sin(2 * std::numbers::pi * 1000 * i / 16000.0))));
    microphone.push_back(char(v & 0xFF));
    microphone.push_back(char(v >> 8));
  }
  toSkype.Send(microphone.data(), int(microphone.size()));
  const std::string pcmFile =
      desktop_ + "/skype-standin-bob.log.call-" + std::to_string(call_) + ".pcm";
  const std::string want = withoutZeroBytes(microphone);
  const std::string partnerGot = waitForPartnerToHear(pcmFile, want.size());
  EXPECT_GE(partnerGot.size(), want.size());
  EXPECT_EQ(partnerGot.substr(0, want.size()), want);

  toSkype.disconnect();
  fromSkype.disconnect();
  EXPECT_TRUE(waitFor([&] { return !toSkype.isListening() && !fromSkype.isListening(); }));
}

}  // namespace
}  // namespace skypetest
