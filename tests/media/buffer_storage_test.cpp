// The buffer store of a chain: a channel's queue and its 16-bit mix, the collection's channels,
// master times and waiting rules, and the posting thread that adds the blocks of producers that
// must not wait. Times run on the virtual clock.
#include "media/buffer_storage_collection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/debug_capture.h"
#include "common/fn_thread.h"
#include "common/raised.h"
#include "media/support/pcm_bytes.h"
#include "common/virtual_time.h"
#include "foundation/records/exception_classes.h"

namespace {

using mediatest::asSamples;
using mediatest::constant;

// Exercises the buffer store at three levels: a single channel, a collection fed directly and
// mixed by the caller, and a collection fed by posting while a reader waits. Bytes go in under a
// channel ID, wait in that channel's queue, and leave it when a mix adds them into the caller's
// buffer. Counts are in bytes, twice the number of 16-bit samples. In this format a second is
// 16000 bytes, so 1600 bytes last 0.1 s, the figure behind the master times expected below.
WAVEFORMATEX mono8kFormat() { return WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0}; }

// Copies the values as they lie in memory, two bytes for each sample in the host's order.
std::vector<uint8_t> samples(std::initializer_list<int16_t> values) {
  std::vector<uint8_t> bytes(values.size() * 2);
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

TEST(BufferStorage, GrowsInStepsAndKeepsItsBytesInOrder) {
  TBufferStorage channel("A", 0, 4);
  const auto first = samples({1, 2, 3});  // 6 bytes: one step of 4 is not enough, two are
  EXPECT_EQ(channel.add(first.data(), 6), 6);
  const auto second = samples({4, 5});
  // add returns the total now held, 6 + 4 = 10, not the size of the block just added.
  EXPECT_EQ(channel.add(second.data(), 4), 10);
  // An empty block is accepted and leaves the total as it was.
  EXPECT_EQ(channel.add(second.data(), 0), 10);
  // The destination starts as five zero samples, so the mix leaves exactly what the channel held.
  std::vector<uint8_t> out = constant(0, 5);
  int32_t done = 0;
  EXPECT_TRUE(channel.mix(out.data(), done, 16, 10));
  EXPECT_EQ(done, 10);
  EXPECT_EQ(asSamples(out), (std::vector<int16_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(channel.getCount(), 0);
}

TEST(BufferStorage, RefusalsNameTheirFault) {
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  TBufferStorage channel("A", 0, 100);
  const auto three = samples({1, 2, 3});
  uint8_t out[16] = {};
  int32_t done = 0;
  // The channel is still empty while these cases run, so the refusals of mix arguments do not
  // depend on data being held.
  const Case cases[] = {
      {"empty ID", [] { TBufferStorage("", 0, 1); }, "(TBufferStorage.Create) The ID must not be empty."},
      {"no increment", [] { TBufferStorage("A", 0, 0); }, "(TBufferStorage.Create) Increment size is zero."},
      {"null add", [&] { channel.add(nullptr, 4); }, "(TBufferStorage.add) The buffer pointer is unassigned."},
      {"enough of 0", [&] { channel.isEnoughData(0); },
       "(TBufferStorage.isEnoughData) The buffer size is less than or equal to 0."},
      {"12 bits", [&] { channel.mix(out, done, 12, 4); },
       "(TBufferStorage.doGetOrMix) Invalid bits per sample parameter: 12"},
      {"odd request", [&] { channel.mix(out, done, 16, 3); },
       "(TBufferStorage.doGetOrMix) The number of bytes requested is not a multiple of the number "
       "of bytes per sample."},
      {"bad operation", [&] { channel.doGetOrMix(2, out, done, 16, 4); },
       "(TBufferStorage.doGetOrMix) Invalid buffer operation."},
  };
  for (const Case& c : cases) EXPECT_EQ(raisedMessage(c.call), c.message) << c.what;
  // An odd count held, and 8 or 32 bits mixed from a channel that is not muted.
  channel.add(three.data(), 5);
  // The request of 4 bytes is even; the refusal comes from the 5 bytes held, which end in half a
  // sample.
  EXPECT_EQ(raisedMessage([&] { channel.mix(out, done, 16, 4); }),
            "(TBufferStorage.doGetOrMix) The number of bytes in our buffer is not a multiple of "
            "the number of bytes per sample.");
  // Without the clear the channel would hold 5 + 4 = 9 bytes, not a multiple of the four bytes of
  // a 32-bit sample. The 4 bytes held instead fit both widths tried below.
  channel.clear();
  channel.add(three.data(), 4);
  EXPECT_EQ(raisedMessage([&] { channel.mix(out, done, 8, 4); }),
            "(TBufferStorage.doGetOrMix) Not tested yet with bits per sample value: 8");
  EXPECT_EQ(raisedMessage([&] { channel.mix(out, done, 32, 4); }),
            "(TBufferStorage.doGetOrMix) Not tested yet with bits per sample value: 32");
}

TEST(BufferStorage, TheMixSaturatesAndTheCopyZeroFillsWhatIsMissing) {
  TBufferStorage channel("A", 0, 100);
  // Sums beyond either bound, at the bounds, and within them; more than one vector's worth.
  std::vector<int16_t> a, b, expected;
  // 30 rounds of 7 cases give 210 samples, not a multiple of 4, 8 or 16, so samples left over
  // after the last whole vector are checked too.
  for (int round = 0; round < 30; ++round) {
    const int16_t cases[][3] = {{30000, 10000, 32767}, {-30000, -10000, -32768},
                                {32767, 1, 32767},     {-32768, -1, -32768},
                                {32767, -32768, -1},   {100, -100, 0},
                                {-3, 2, -1}};
    // The first value goes to the destination and the second to the channel. 30000 + 10000 = 40000
    // has to stop at 32767 instead of wrapping to a negative sample.
    for (const auto& c : cases) {
      a.push_back(c[0]);
      b.push_back(c[1]);
      expected.push_back(c[2]);
    }
  }
  channel.add(b.data(), int32_t(b.size() * 2));
  std::vector<uint8_t> out(a.size() * 2);
  std::memcpy(out.data(), a.data(), out.size());
  int32_t done = 0;
  channel.mix(out.data(), done, 16, int32_t(out.size()));
  EXPECT_EQ(asSamples(out), expected);

  const auto loud = samples({30000, -30000, 100});

  // Only two of the three samples go in, so the copy below asks for 6 bytes while 4 are held.
  channel.add(loud.data(), 4);
  std::vector<uint8_t> copy = samples({9, 9, 9});
  // The copy replaces the nines instead of adding to them, and the third sample becomes 0. False
  // and a done count of 4 tell the caller that the data ran short.
  EXPECT_FALSE(channel.doGetOrMix(BUFFER_OPERATION_COPY, copy.data(), done, 16, 6));
  EXPECT_EQ(done, 4);
  EXPECT_EQ(asSamples(copy), (std::vector<int16_t>{30000, -30000, 0}));
}

class BufferCollection : public ::testing::Test {
 protected:
  // As a fixture member the clock exists before a test body creates its store and outlives the
  // body's locals, so waits and posting threads have it throughout.
  hubtest::VirtualTime time_;
};

TEST_F(BufferCollection, ChannelsAreNamedWithoutCaseOrOuterBlanks) {
  TBufStorCollection_wavaudio store(bsbsEnoughData, "chain", mono8kFormat(), 0, 10000);
  const auto two = samples({1, 2});
  store.addData("mic ", two.data(), false, 4);
  // "mic " and "MIC" lead to the same channel, so the total is 4 + 4 = 8 bytes.
  EXPECT_EQ(store.addData("MIC", two.data(), false, 4), 8);
  TBufStorCountExtendedRec counts;
  store.getBufStorCountExtended(counts);
  EXPECT_EQ(counts.numActiveDataBuffers, 1);
  EXPECT_EQ(counts.channelIDOfMax, "MIC");
  // Messages carry the ID trimmed and in upper case, not as the caller wrote it.
  EXPECT_EQ(raisedMessage([&] { store.setIsMuted("speaker", true); }),
            "(TBufferStorageCollection.setIsMuted) Invalid buffer ID: SPEAKER");
  EXPECT_EQ(raisedMessage([&] { store.initializeBufferWithUserDataIntf(" mic", false, nullptr); }),
            "(TBufferStorageCollection.initializeBufferWithUserDataIntf) Duplicate buffer ID: MIC");
  EXPECT_EQ(raisedMessage([] { TBufferStorageCollection(bsbsDataReady, "  ", 0, 1); }),
            "(TBufferStorageCollection.Create) The collection name is empty");
}

TEST_F(BufferCollection, EnoughDataNeedsAChannelAndEveryChannelFull) {
  TBufStorCollection_wavaudio store(bsbsEnoughData, "chain", mono8kFormat(), 0, 10000);
  // A store without channels does not have enough data for even one byte.
  for (int32_t bytes : {1, 2, 1600}) EXPECT_FALSE(store.isEnoughData(bytes)) << bytes;
  const auto block = constant(1, 800);
  store.addData("a", block.data(), false, 1600);
  EXPECT_TRUE(store.isEnoughData(1600));
  store.addData("b", block.data(), false, 600);
  // Channel b holds 600 of the 1600 bytes, and one short channel is enough to say no.
  EXPECT_FALSE(store.isEnoughData(1600));
  // A channel that may drain does not hold the others back; the mix empties and removes it.
  store.removeBuffer("b");
  store.addData("b", block.data(), true, 600);
  EXPECT_TRUE(store.isEnoughData(1600));
  std::vector<uint8_t> out(1600);
  std::vector<std::string> removed;
  // Both channels are emptied, but only b, added with the flag that lets it drain, is removed and
  // reported.
  EXPECT_TRUE(store.mixData(out.data(), 1600, true, removed));
  EXPECT_EQ(removed, (std::vector<std::string>{"B"}));
  EXPECT_EQ(store.getBufferByID("b"), nullptr);
  // The 600 bytes of b are 300 samples, so index 299 is the last to get 1 + 1 = 2 and index 300
  // has the 1 of channel a alone.
  EXPECT_EQ(asSamples(out)[299], 2);
  EXPECT_EQ(asSamples(out)[300], 1);
}

TEST_F(BufferCollection, AShortChannelAddsToTheFirstSamplesAndAMutedOneAddsSilence) {
  TBufStorCollection_wavaudio store(bsbsEnoughData, "chain", mono8kFormat(), 0, 10000);
  const auto full = constant(100, 500);
  const auto part = constant(7, 300);
  store.addData("full", full.data(), false, 1000);
  store.addData("part", part.data(), false, 600);
  store.addData("muted", full.data(), false, 1000);
  store.setIsMuted("muted", true);
  // The buffer starts at -1 so that old contents would show: the mix must give 100 + 7 = 107, not
  // 106.
  std::vector<uint8_t> out = constant(-1, 500);
  EXPECT_TRUE(store.mixData(out.data(), 1000, true));
  const auto mixed = asSamples(out);
  EXPECT_EQ(mixed[0], 107);
  EXPECT_EQ(mixed[299], 107);
  EXPECT_EQ(mixed[300], 100);
  EXPECT_EQ(mixed[499], 100);
  // The muted channel is drained like the others although it adds nothing to the sum.
  for (const char* id : {"full", "part", "muted"})
    EXPECT_EQ(store.getBufferByID(id)->getCount(), 0) << id;
  EXPECT_EQ(raisedMessage([&] { store.mixData(nullptr, 2, true); }),
            "(TBufStorCollection_wavaudio.mixData) The destination buffer pointer is unassigned.");
  // A request for no bytes succeeds even though the channels are empty by now.
  EXPECT_TRUE(store.mixData(out.data(), 0, true));
}

TEST_F(BufferCollection, TheMasterTimesCoverWhatTheMasterChannelHolds) {
  TBufStorCollection_wavaudio store(bsbsDataReady, "chain", mono8kFormat(), 0, 10000);
  std::vector<uint8_t> out(1600);
  double start = 0, stop = 0;
  std::vector<std::string> removed;
  // The stop time comes before the start time in the argument list. No block with a sample time
  // has been added yet, so there is no master channel to take times from.
  EXPECT_EQ(raisedMessage([&] { store.mixDataAndGetSampleTimes(out.data(), 800, stop, start, removed); }),
            "(TBufStorCollection_wavaudio.mixDataAndGetSampleTimes) The master buffer ID has not "
            "been set yet.");
  const auto block = constant(5, 800);
  store.addDataAndSetSampleTime("capture", block.data(), 1600, 2.0);
  // The given time is that of the block's end: 1600 bytes last 0.1 s, so the block starts at 2.0 -
  // 0.1 = 1.9.
  EXPECT_DOUBLE_EQ(store.penultimateSampleTime(), 1.9);
  EXPECT_DOUBLE_EQ(store.lastSampleTime(), 2.0);

  // 800 bytes are half of the block, 0.05 s. Each mix starts where the one before it stopped.
  store.mixDataAndGetSampleTimes(out.data(), 800, stop, start, removed);
  EXPECT_DOUBLE_EQ(start, 1.9);
  EXPECT_DOUBLE_EQ(stop, 1.95);
  store.mixDataAndGetSampleTimes(out.data(), 800, stop, start, removed);
  EXPECT_DOUBLE_EQ(start, 1.95);
  EXPECT_DOUBLE_EQ(stop, 2.0);
  // With the master channel empty no times can be given, so the call raises instead of returning
  // silence.
  EXPECT_THROW(store.mixDataAndGetSampleTimes(out.data(), 800, stop, start, removed),
               EBufferStorageNoData);

  const char* label = "(TBufferStorageCollection.addDataAndSetSampleTime) ";
  // The time has to advance past that of the last block; repeating 2.0 is refused just as an
  // earlier time would be.
  EXPECT_EQ(raisedMessage([&] { store.addDataAndSetSampleTime("capture", block.data(), 2, 2.0); }),
            std::string(label) +
                "The new sample time(2.00) is less than or equal to the penultimate sample time: "
                "2.00");
  EXPECT_EQ(raisedMessage([&] { store.addDataAndSetSampleTime("other", block.data(), 2, 3.0); }),
            std::string(label) +
                "The incoming buffer ID(OTHER) does not match the last master buffer ID(CAPTURE).");
  EXPECT_EQ(raisedMessage([&] { store.addDataAndSetSampleTime(" ", block.data(), 2, 3.0); }),
            std::string(label) + "The buffer ID is empty.");
  // The refused blocks left no bytes behind in the master channel.
  EXPECT_EQ(store.getBufferByID("capture")->getCount(), 0);

  // The flush keeps the channel and the times.
  store.addDataAndSetSampleTime("capture", block.data(), 1600, 2.1);
  store.flush();
  EXPECT_EQ(store.getBufferByID("capture")->getCount(), 0);
  EXPECT_EQ(store.masterBufferID(), "CAPTURE");
  EXPECT_DOUBLE_EQ(store.lastSampleTime(), 2.1);
  // Readiness is judged by the last sample time and not by the bytes held: the channel is empty
  // here. Time 2.0 lies well before 2.1, while a lead of one microsecond is not enough.
  EXPECT_TRUE(store.isDataReady(2.0));
  EXPECT_FALSE(store.isDataReady(2.1 - 1e-6));
}

TEST_F(BufferCollection, CountsTellTheFewestTheMostAndWhetherAllAreEqual) {
  TBufStorCollection_wavaudio store(bsbsEnoughData, "chain", mono8kFormat(), 0, 10000);
  TBufStorCountExtendedRec counts;
  store.getBufStorCountExtended(counts);
  EXPECT_EQ(counts.numActiveDataBuffers, 0);
  // An empty store does not count as having equal channels.
  EXPECT_FALSE(counts.homogeneousDataBufferCounts);
  const auto block = constant(0, 100);
  store.addData("a", block.data(), false, 200);
  store.addData("b", block.data(), false, 200);
  store.getBufStorCountExtended(counts);
  EXPECT_TRUE(counts.homogeneousDataBufferCounts);
  store.addData("c", block.data(), false, 50);
  store.addData("d", block.data(), false, 150);
  store.getBufStorCountExtended(counts);
  EXPECT_EQ(counts.numActiveDataBuffers, 4);
  EXPECT_FALSE(counts.homogeneousDataBufferCounts);
  EXPECT_EQ(counts.minDataBufferCount, 50);
  EXPECT_EQ(counts.channelIDOfMin, "C");
  EXPECT_EQ(counts.maxDataBufferCount, 200);
  // A and B tie at 200 bytes, and the tie goes to A.
  EXPECT_EQ(counts.channelIDOfMax, "A");
}

TEST_F(BufferCollection, PostedBlocksArriveInOrderAndABadOneIsDroppedAndLoggedOnce) {
  hubtest::DebugCapture debug;
  // The store is held by pointer so that the test can end it while the debug capture is still
  // listening.
  auto store = std::make_unique<TBufStorCollection_wavaudio>(bsbsDataReady, "chain", mono8kFormat(),
                                                             0, 10000);
  const auto block = constant(3, 160);
  store->postDataAndSetSampleTime("capture", block.data(), 320, 1.0);
  store->postDataAndSetSampleTime("capture", block.data(), 320, 1.0);  // does not advance
  store->postDataAndSetSampleTime("capture", block.data(), 320, 0.5);  // nor does this
  store->postDataAndSetSampleTime("capture", block.data(), 320, 1.02);
  bool shuttingDown = true;
  // The wait can end only once the block for 1.02 has been added, and blocks arrive in order, so
  // the three before it have been dealt with when it returns. The flag starts as true to show that
  // the call clears it.
  EXPECT_TRUE(store->isDataReadyOrBlock(shuttingDown, 1.01));
  EXPECT_FALSE(shuttingDown);
  // Only the first and the last block count, 2 * 320 = 640 bytes.
  EXPECT_EQ(store->getBufferByID("capture")->getCount(), 640);
  EXPECT_DOUBLE_EQ(store->lastSampleTime(), 1.02);
  // What is posted before the end is added before the collection goes.
  store->postData("robot", block.data(), false, 320);
  store->prepareForShutdown();
  int refused = 0;
  store.reset();
  for (const std::string& line : debug.lines())
    if (line.find("The new sample time(") != std::string::npos) ++refused;
  // Two blocks were refused, but they produce a single line.
  EXPECT_EQ(refused, 1);
}

TEST_F(BufferCollection, AWaitEndsWithEnoughDataOrWithTheShutDown) {
  TBufStorCollection_wavaudio store(bsbsEnoughData, "chain", mono8kFormat(), 0, 10000);
  // A store created to wait for enough data refuses the wait for a sample time; each style has its
  // own blocking call.
  EXPECT_EQ(raisedMessage([&] {
              bool s;
              store.isDataReadyOrBlock(s, 0);
            }),
            "(TBufferStorageCollection.isDataReadyOrBlock) This call can not be used with the "
            "current blocking style.");
  // The streaming thread waits for what is posted, mixes it, and waits for more than there is;
  // the shut-down releases that wait at once.
  const auto block = constant(1, 800);
  // Neither block is enough alone: 1000 + 600 = 1600 bytes is exactly what the first wait asks
  // for.
  store.postData("a", block.data(), false, 1000);
  store.postData("a", block.data(), false, 600);
  // Each flag starts as the opposite of what is expected, so a result that is never written fails
  // the test.
  bool firstReady = false, firstShuttingDown = true, released = false, waitShuttingDown = false;
  hubtest::TFnThread streaming([&] {
    firstReady = store.isEnoughDataOrBlock(1600, firstShuttingDown);
    std::vector<uint8_t> out(1600);
    store.mixData(out.data(), 1600, true);
    released = !store.isEnoughDataOrBlock(1600, waitShuttingDown);
  });
  streaming.Start();
  // Advancing the virtual clock lets the streaming thread pass its first wait, empty the store and
  // settle in the second, where it has to be still unfinished.
  time_->advance(1000);
  EXPECT_TRUE(firstReady);
  EXPECT_FALSE(firstShuttingDown);
  EXPECT_FALSE(streaming.Finished());
  store.prepareForShutdown();
  // The lambda refers to locals of this test, so the thread has to end before they go out of
  // scope.
  streaming.WaitFor();
  EXPECT_TRUE(released);
  EXPECT_TRUE(waitShuttingDown);
  EXPECT_EQ(streaming.raised(), "<no exception>");
}

TEST_F(BufferCollection, AWaitGivesUpAfterFiveHundredSeconds) {
  hubtest::DebugCapture debug;
  TBufStorCollection_wavaudio store(bsbsDataReady, "chain", mono8kFormat(), 0, 10000);
  bool shuttingDown = true;
  const plat::Ticks before = plat::clock().ticks();
  EXPECT_FALSE(store.isDataReadyOrBlock(shuttingDown, 0.5));
  // A time-out returns false without setting the flag, which lets the caller tell it from a
  // shut-down.
  EXPECT_FALSE(shuttingDown);
  // 500 s are 500000 ticks of a millisecond, spent on the virtual clock by the wait itself.
  EXPECT_EQ(plat::clock().ticks() - before, 500000u);
  bool logged = false;
  for (const std::string& line : debug.lines())
    logged = logged || line.find("(TBufferStorageCollection.isDataReadyOrBlock::chain) Event "
                                 "time-out occurred with time-out value set to (500000) "
                                 "milliseconds.") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
