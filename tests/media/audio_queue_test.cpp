// The sound paths' format arithmetic and sample conversions, and the ring queue of equal-sized
// buffers with its slop buffer.
#include "media/audio_queue.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/raised.h"
#include "common/temp_root.h"
#include "media/audio_buffer_msg.h"
#include "media/audio_sample_conversions.h"
#include "plat/files.h"

namespace {

constexpr TAudioFormatSimple mono8k{8000, 16, 1};

TEST(AudioFormatArithmetic, DurationsAndSizes) {
  // 320 bytes are 160 samples of 2 bytes, and 8 samples make a millisecond, giving 20 ms.
  EXPECT_EQ(calculateBufferDurationMS(320, mono8k), 20);
  EXPECT_EQ(calculateBufferDurationMS(0, mono8k), 0);
  // 321 bytes would end in half a sample, which is refused rather than rounded.
  EXPECT_NE(raisedMessage([] { calculateNumberOfSamplesInCharBuffer(321, mono8k); }),
            "<no exception>");
  struct Case {
    TAudioFormatSimple format;
    int32_t ms;
    int32_t bytes;
    int32_t frame;
  };
  const Case cases[] = {
      {{11025, 16, 1}, 20, 480, 2},  // 12 samples a millisecond, not 11.025
      {{44100, 16, 2}, 10, 1800, 4},
      {{8000, 16, 1}, 100, 1600, 2},
      {{8000, 12, 1}, 1, 16, 2},  // bits rounded up to whole bytes
  };
  for (const Case& c : cases) {
    int32_t frame = 0;
    // Samples per millisecond are rounded up before multiplying. For 44100 Hz stereo that is 45
    // samples x 10 ms x 4 bytes = 1800; the frame size comes back through the last argument.
    EXPECT_EQ(calculateBufferSizeForDurationMS(c.format, c.ms, frame), c.bytes)
        << c.format.sampleRate;
    EXPECT_EQ(frame, c.frame);
  }
  // Two bytes times this channel count does not fit in 32 bits, so it must raise and not wrap.
  EXPECT_THROW(calculateBytesPerSampleFrame({8000, 16, 0x7FFFFFFF}), ERangeError);
}

TEST(AudioConversions, BytesToFloatsByBitsPerSample) {
  TDynamicExtendedArray out;
  // 8-bit input is read as unsigned: 0xFF becomes 255, not -1.
  convertCharBufferToExtended({0x00, 0xFF, 0x80}, {8000, 8, 1}, out);
  EXPECT_EQ(out, (TDynamicExtendedArray{0, 255, 128}));
  // 16-bit input is signed with the low byte first, so 0x00, 0x80 is -32768.
  convertCharBufferToExtended({0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80}, mono8k, out);
  EXPECT_EQ(out, (TDynamicExtendedArray{1, -1, -32768}));
  std::vector<uint8_t> doubles(8);
  const double half = 0.5;
  std::memcpy(doubles.data(), &half, 8);
  // At 32 bits per sample the converter reads 8-byte doubles. That is why four bytes are refused
  // further down, although they would make one 32-bit value.
  convertCharBufferToExtended(doubles, {8000, 32, 1}, out);
  EXPECT_EQ(out, (TDynamicExtendedArray{0.5}));

  EXPECT_EQ(raisedMessage([&] { convertCharBufferToExtended({0, 0}, {8000, 16, 2}, out); }),
            "(convertCharBufferToExtended) Only mono audio data is accepted currently.");
  EXPECT_EQ(raisedMessage([&] { convertCharBufferToExtended({0}, mono8k, out); }),
            "(TAudioQueue.convertCharBufferToExtended) Size of audio data in character form is not "
            "an integer multiple of the SmallInt data type size.");
  EXPECT_EQ(raisedMessage([&] { convertCharBufferToExtended({0, 0, 0, 0}, {8000, 32, 1}, out); }),
            "(TAudioQueue.convertCharBufferToExtended) Size of audio data in character form is not "
            "an integer multiple of the Double data type size.");
  EXPECT_EQ(raisedMessage([&] { convertCharBufferToExtended({0, 0, 0}, {8000, 24, 1}, out); }),
            "(TAudioQueue.convertCharBufferToExtended) Invalid number of bits per sample.");
}

TEST(AudioConversions, FloatsToBytesTruncateAndClamp) {
  std::vector<uint8_t> out;
  // 8-bit output is signed, unlike 8-bit input. 200.7 is clamped to 127 and -500 to -128 (0x80),
  // while -3.9 is cut toward zero to -3 (0xFD).
  convertAudioAsExtendedToChar({200.7L, -3.9L, -500, 5.99L}, {8000, 8, 1}, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{127, 0xFD, 0x80, 5}));
  convertAudioAsExtendedToChar({40000.0L, -40000.0L, -3.9L}, mono8k, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0x7F, 0x00, 0x80, 0xFD, 0xFF}));
  EXPECT_EQ(raisedMessage([&] { convertAudioAsExtendedToChar({1}, {8000, 12, 1}, out); }),
            "(convertAudioAsExtendedToChar) Bits per sample is not an integral multiple of 8.");
  // The size checked is that of a whole frame: two channels of 2 bytes make 4.
  EXPECT_EQ(raisedMessage([&] { convertAudioAsExtendedToChar({1}, {8000, 16, 2}, out); }),
            "(convertAudioAsExtendedToChar) Bytes per sample is not 1 or 2 (8-bit or 16-bit): 4.");
}

std::vector<uint8_t> filled(uint8_t value, size_t size) { return std::vector<uint8_t>(size, value); }

TEST(AudioQueue, AFullQueueDropsItsOldestAndTellsOnce) {
  // The ring holds one buffer fewer than its count, here three of the four.
  TAudioQueue queue(4, 8);
  for (uint8_t i = 1; i <= 3; ++i) EXPECT_TRUE(queue.addBuffer(filled(i, 8))) << int(i);
  // False means that something was lost, not that the new buffer was refused: buffer 1 goes and
  // buffer 4 is kept.
  EXPECT_FALSE(queue.addBuffer(filled(4, 8)));
  std::vector<uint8_t> got;
  bool overflowed = false;
  // The read after an overflow carries the flag and clears it, so the two reads that follow report
  // nothing.
  EXPECT_TRUE(queue.getBuffer(got, overflowed));
  EXPECT_TRUE(overflowed);
  EXPECT_EQ(got, filled(2, 8));
  for (uint8_t i : {3, 4}) {
    EXPECT_TRUE(queue.getBuffer(got, overflowed));
    EXPECT_FALSE(overflowed);
    EXPECT_EQ(got, filled(i, 8));
  }
  EXPECT_TRUE(queue.isEmpty());
  // Reading an empty queue returns false and also empties the caller's vector, so no old data
  // stays in it.
  EXPECT_FALSE(queue.getBuffer(got, overflowed));
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(raisedMessage([&] { queue.addBuffer(filled(0, 7)); }),
            "(TAudioQueue.addBuffer) Number of bytes in the new buffer(7) does not equal the size "
            "of buffers in the queue(8)");
  EXPECT_TRUE(queue.isEmpty());
}

TEST(AudioQueue, TheSlopBufferCutsAStreamIntoBuffers) {
  TAudioQueue queue(4, 8);
  // Starts as true to prove that the call sets the flag even when nothing overflows.
  bool overflowed = true;
  std::vector<uint8_t> stream(12);
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = uint8_t(i);
  // Twelve bytes make one full buffer of 8; the other 4 wait in the slop buffer.
  queue.addDataViaSlopBuffer(stream, false, overflowed);
  EXPECT_FALSE(overflowed);
  EXPECT_EQ(queue.slopFillCount(), 4);
  // These four bytes complete the waiting half, so the second buffer joins data from both calls in
  // order.
  queue.addDataViaSlopBuffer({12, 13, 14, 15}, false, overflowed);
  std::vector<uint8_t> got;
  bool lost = false;
  ASSERT_TRUE(queue.getBuffer(got, lost));
  EXPECT_EQ(got, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  ASSERT_TRUE(queue.getBuffer(got, lost));
  EXPECT_EQ(got, (std::vector<uint8_t>{8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(queue.slopFillCount(), 0);

  // Five buffers' worth into a queue that holds three: the overflow drops the rest.
  queue.addDataViaSlopBuffer(filled(1, 40), true, overflowed);
  EXPECT_TRUE(overflowed);
  EXPECT_NE(queue.lastOverflowTime(), 0);
  int held = 0;
  while (queue.getBuffer(got, lost)) ++held;
  EXPECT_EQ(held, 3);
  // The data dropped by the overflow must not linger in the slop buffer, where it would be put in
  // front of the next stream.
  EXPECT_EQ(queue.slopFillCount(), 0);
}

TEST(AudioQueue, LoggingCollectsEveryAddedBuffer) {
  TAudioQueue queue(3, 2);
  queue.startLogging();
  queue.addBuffer({1, 2});
  // Logging happens before the size check, so the single byte reaches the log though the queue
  // rejects it. The file therefore holds five bytes, not four.
  EXPECT_THROW(queue.addBuffer({3}), Exception);  // refused, but logged
  queue.addBuffer({4, 5});
  const std::string file = hubtest::testTempPath("queue.raw");
  queue.stopLogging(file);
  std::string text;
  ASSERT_TRUE(plat::readWholeFile(file, text));
  EXPECT_EQ(text, std::string("\x01\x02\x03\x04\x05", 5));
}

TEST(AudioBufferMsg, CarriesBothEndsAndItsKind) {
  IPtr<IAudioBufferMsg> msg(new TAudioOverflowErrorMsg("bc", true, "overflow", "ls"));
  EXPECT_EQ(msg->getName(), "overflow");
  EXPECT_EQ(msg->getBroadcasterID(), "bc");
  EXPECT_EQ(msg->getListenerID(), "ls");
  EXPECT_TRUE(msg->getConnectionsEnded());
  // The kind of a message is found by asking for its interface; an overflow message must not pass
  // for a recorded one.
  EXPECT_TRUE(Supports<IAudioOverflowErrorMsg>(msg.get()));
  EXPECT_FALSE(Supports<IAudioBufferRecordedMsg>(msg.get()));
}

}  // namespace
