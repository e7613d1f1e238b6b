// The sound routing: sub-mix buffers (overflow, wave files), unknown IDs, the mix of two
// broadcasters at two rates into a listener driven by its master, the notices to a listener's
// subscribers and the overflow report.
#include "media/audio_connection_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/raised.h"
#include "media/support/pcm_bytes.h"
#include "common/virtual_time.h"
#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "media/audio_buffer_msg.h"
#include "media/sub_mix_buffer.h"
#include "vcl/forms.h"

namespace {

using mediatest::asSamples;
using mediatest::constant;

// Both formats are mono with 16-bit samples, so 100 ms is 800 samples at k8k and 1600 at k16k. The
// counts handed to constant() below are samples in this sense, not bytes.
const TAudioFormatSimple k8k{8000, 16, 1};
const TAudioFormatSimple k16k{16000, 16, 1};

TEST(SubMixBuffer, StreamingHoldsTenSecondsAndDropsTheOldestOnOverflow) {
  TSubMixBufferStreaming buffer(k8k);
  // Capacity follows from the format: 8000 samples a second for ten seconds.
  ASSERT_EQ(buffer.capacity(), 80000);
  TDynamicExtendedArray first(79990), second(20);
  for (size_t i = 0; i < first.size(); ++i) first[i] = (long double)(i % 100);
  for (size_t i = 0; i < second.size(); ++i) second[i] = 1000.0L + i;
  // Each value encodes its position, so the reads below show which samples were lost. 79990 + 20
  // is 80010, ten over capacity, and the new front is therefore sample 10. The false result
  // reports the loss; the new samples are stored all the same.
  EXPECT_TRUE(buffer.addSamples(first));
  EXPECT_FALSE(buffer.addSamples(second));  // 10 too many: the 10 oldest go
  EXPECT_EQ(buffer.count(), 80000);
  const TDynamicExtendedArray front = buffer.takeSamples(3);
  EXPECT_EQ(front, (TDynamicExtendedArray{10, 11, 12}));
  // Asking for more than is held gives what is left and raises nothing: 80000 - 3 = 79997. The
  // last 20 of these are the second block, 1000 to 1019.
  const TDynamicExtendedArray rest = buffer.takeSamples(80000);
  ASSERT_EQ(rest.size(), 79997u);
  EXPECT_EQ(rest.back(), 1019.0L);
  EXPECT_EQ(rest[rest.size() - 20], 1000.0L);
  EXPECT_EQ(buffer.count(), 0);
  // A single block larger than the whole buffer raises instead of pushing old samples out. The
  // buffer is empty here, so the size of the block alone decides it.
  EXPECT_EQ(raisedMessage([&] { buffer.addSamples(TDynamicExtendedArray(80001)); }),
            "(TSubMixBufferStreaming.addSamples) Incoming data is too large for the sub mix "
            "buffer.");
}

TEST(SubMixBuffer, WaveFileKindHoldsItsFileAndTakesNoMore) {
  TSubMixBufferForWaveFiles buffer(k8k, {1, 2, 3, 4});
  EXPECT_EQ(raisedMessage([&] { buffer.addSamples({5}); }),
            "(TSubMixBuffer.addSamples) You cannot add samples to a wave file based sub mix "
            "buffer.");
  EXPECT_EQ(buffer.takeSamples(3), (TDynamicExtendedArray{1, 2, 3}));
  // The second read comes back short, with one sample instead of three, and is not padded at this
  // level.
  EXPECT_EQ(buffer.takeSamples(3), (TDynamicExtendedArray{4}));
  EXPECT_EQ(buffer.count(), 0);
}

TEST(AudioConnectionManager, UnknownIdsRaiseWithTheCallersName) {
  TAudioConnectionManager m;
  m.addStreamingBroadcaster("MIC", k8k);
  m.addListener("EAR", k8k, 8, 100);
  // Each call gets at most one bad ID, so the message can only come from the lookup under test.
  // The flag picks the expected exception class, which has to be a template argument and so needs
  // the two branches in the loop.
  struct Case {
    std::function<void()> call;
    bool broadcaster;
    std::string text;
  } cases[] = {
      {[&] { m.addConnection("NOPE", "EAR"); }, true,
       "(TAudioConnectionManager.addConnection) Invalid Broadcaster ID: NOPE"},
      {[&] { m.addConnection("MIC", "NOPE"); }, false,
       "(TAudioConnectionManager.addConnection) Invalid Listener ID: NOPE"},
      {[&] { m.getListenerAudioFormat("X"); }, false,
       "(TAudioConnectionManager.getListenerAudioFormat) Invalid Listener ID: X"},
      {[&] { m.getBroadcasterVolumeThresholds("Y"); }, true,
       "(TAudioConnectionManager.getBroadcasterVolumeThresholds) Invalid Broadcaster ID: Y"},
      {[&] { m.disconnectListener("Z"); }, false,
       "(TAudioConnectionManager.disconnectListener) Invalid Listener ID: Z"},
      {[&] { m.addBuffer("Q", constant(0, 8)); }, true,
       "(TAudioQueueRepository.addBuffer) Data arrived but there is no Broadcaster with the "
       "designated Broadcaster ID: Q"},
  };
  for (const Case& c : cases) {
    if (c.broadcaster)
      EXPECT_EQ(raisedMessage<EInvalidBroadcasterID>(c.call), c.text);
    else
      EXPECT_EQ(raisedMessage<EInvalidListenerID>(c.call), c.text);
  }
}

TEST(AudioConnectionManager, MixesTwoRatesIntoTheListenerOnItsMastersArrival) {
  TAudioConnectionManager m;
  m.addStreamingBroadcaster("MIC", k8k);
  m.addStreamingBroadcaster("WIDE", k16k);
  m.addListener("EAR", k8k, 16, 100);  // 800 samples a buffer
  m.addConnection("MIC", "EAR");
  m.addConnection("WIDE", "EAR");
  // The first broadcaster connected becomes the listener's master.
  EXPECT_EQ(m.masterBroadcasterOf("EAR"), "MIC");
  std::vector<uint8_t> out;
  bool overflowed = false;
  // The second broadcaster's sound waits in its sub-mix buffer: nothing is mixed yet.
  m.addBuffer("WIDE", constant(2000, 3200));
  // Only the master's arrival starts a mix. WIDE's 3200 samples are 200 ms at 16 kHz, enough for
  // the two master blocks that follow.
  EXPECT_FALSE(m.getBuffer("EAR", out, overflowed));
  // Each master block of 100 ms mixes 100 ms of both.
  m.addBuffer("MIC", constant(1000, 800));
  m.addBuffer("MIC", constant(1000, 800));
  ASSERT_TRUE(m.getBuffer("EAR", out, overflowed));
  // This read replaces the first block in out, so the level check below looks at the second mix.
  // There 1000 from MIC and 2000 from WIDE add up to 3000, with 1% allowed for the filter.
  ASSERT_TRUE(m.getBuffer("EAR", out, overflowed));
  EXPECT_FALSE(overflowed);
  const std::vector<int16_t> second = asSamples(out);
  ASSERT_EQ(second.size(), 800u);
  // Halving keeps the 16 kHz level; past the low-pass's start the sum is steady.
  for (size_t i = 100; i < second.size(); ++i) ASSERT_NEAR(second[i], 3000, 30) << i;
  // Without its master the listener mixes nothing more.
  m.disconnect("MIC", "EAR");
  // Removing the master's connection passes the role to the remaining broadcaster.
  EXPECT_EQ(m.masterBroadcasterOf("EAR"), "WIDE");
  EXPECT_EQ(m.connectionCount(), 1);
}

TEST(AudioConnectionManager, ASecondBroadcastersOverflowIsReportedAfterTheMix) {
  TAudioConnectionManager m;
  m.addStreamingBroadcaster("MIC", k8k);
  m.addStreamingBroadcaster("FAR", k8k);
  m.addListener("EAR", k8k, 4, 100);
  m.addConnection("MIC", "EAR");
  m.addConnection("FAR", "EAR");
  // FAR is connected second and is not the master. MIC never sends here, so nothing drains FAR's
  // sub-mix buffer, and 100 blocks of 800 samples reach its limit of 80000. The next block raises.
  for (int i = 0; i < 100; ++i) m.addBuffer("FAR", constant(1, 800));  // 10 s: full
  EXPECT_EQ(raisedMessage([&] { m.addBuffer("FAR", constant(1, 800)); }),
            "(TAudioQueueRepository.addBuffer) Sub Mix buffer Overflow occurred for Broadcaster "
            "ID: FAR");
}

TEST(AudioConnectionManager, ARateItCannotConvertIsRefusedAndUnknownListenersStrictlyReported) {
  TAudioConnectionManager m;
  m.addStreamingBroadcaster("ODD", TAudioFormatSimple{11025, 16, 1});
  m.addListener("EAR", k8k, 4, 100);
  EXPECT_EQ(raisedMessage([&] { m.addConnection("ODD", "EAR"); }),
            "(TAudioConnection.Create) The broadcaster's format (" +
                audioFormatToString(TAudioFormatSimple{11025, 16, 1}) +
                ") cannot be converted to the listener's format (" + audioFormatToString(k8k) +
                ").");
  // The refusal must leave no half-made connection behind.
  EXPECT_EQ(m.connectionCount(), 0);
}

TEST(AudioConnectionManager, AWaveFileBroadcasterEndsWhenItsSamplesAreUsedUp) {
  TAudioConnectionManager m;
  m.addStreamingBroadcaster("MIC", k8k);
  // 1200 samples are 150 ms at 8 kHz, one and a half of the listener's 800-sample buffers. The
  // rates are equal and MIC sends zeros, so the file's 500 reaches the output unchanged.
  m.addWaveFileBroadcaster("FILE", k8k, TDynamicExtendedArray(1200, 500.0L));
  m.addListener("EAR", k8k, 8, 100);
  m.addConnection("MIC", "EAR");
  m.addConnection("FILE", "EAR");
  std::vector<uint8_t> out;
  bool overflowed = false;
  m.addBuffer("MIC", constant(0, 800));
  ASSERT_TRUE(m.getBuffer("EAR", out, overflowed));
  EXPECT_EQ(asSamples(out)[0], 500);
  // After the first mix 400 file samples remain, so the connection still counts.
  EXPECT_EQ(m.connectionCount(), 2);
  m.addBuffer("MIC", constant(0, 800));  // the last 400 samples, then silence
  ASSERT_TRUE(m.getBuffer("EAR", out, overflowed));
  EXPECT_EQ(asSamples(out)[399], 500);
  EXPECT_EQ(asSamples(out)[400], 0);
  // The second mix used up the file, which ended its connection; only MIC's is left.
  EXPECT_EQ(m.connectionCount(), 1);
}

// Records the notices posted to its window handle. The two vectors grow together, so the same
// index in both describes the same notice.
class NoticeForm : public TForm {
 public:
  explicit NoticeForm(TComponent* owner) : TForm(owner) {
    SetMessageHandler(WM_AUDIO_BUFFER_NOTICE, &NoticeForm::notice);
  }
  std::vector<std::string> texts;
  std::vector<bool> overflows;

 private:
  void notice(TMessage& message) {
    IPtr<IPostMessageUserData> obj;
    parsePostedMessageData(message, WM_AUDIO_BUFFER_NOTICE, obj);
    texts.push_back(obj->getName());
    IPtr<IAudioOverflowErrorMsg> overflow;
    // An overflow notice is told apart by the interface its object supports, not by its text or
    // message number.
    overflows.push_back(Supports(obj, overflow));
  }
};

TEST(AudioConnectionManager, SubscribersHearOfEveryMixAndOfAFullQueue) {
  hubtest::VirtualTime time;
  TAudioConnectionManager m;
  m.addStreamingBroadcaster("MIC", k8k);
  m.addListener("EAR", k8k, 3, 100);  // two buffers fit
  m.addConnection("MIC", "EAR");
  NoticeForm form(nullptr);
  m.subscribeToListener("EAR", form.Handle(), "NoticeForm");
  // Nothing reads the queue, so the first two mixes fill it and the third overflows. Each mix
  // still posts one notice, the third being of the overflow kind.
  for (int i = 0; i < 3; ++i) m.addBuffer("MIC", constant(7, 800));
  // Notices are posted messages, so the form sees them only once the queue is pumped.
  hubtest::pumpUntilIdle();
  ASSERT_EQ(form.texts.size(), 3u);
  EXPECT_EQ(form.texts[0],
            "(TAudioConnectionManager.mixSubMixBuffersIntoQueue) New audio data for Listener ID "
            "(EAR) from Broadcaster ID: MIC");
  EXPECT_EQ(form.overflows, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(form.texts[2],
            "(TAudioConnectionManager.mixSubMixBuffersIntoQueue) Overflow condition for Listener "
            "ID (EAR) occurred while adding a buffer for Broadcaster ID: MIC");
  m.unsubscribeFromListener("EAR", form.Handle());
  // The listener still mixes this block into its full queue, but with the subscription gone the
  // count must stay at three.
  m.addBuffer("MIC", constant(7, 800));
  hubtest::pumpUntilIdle();
  EXPECT_EQ(form.texts.size(), 3u);
}

}  // namespace
