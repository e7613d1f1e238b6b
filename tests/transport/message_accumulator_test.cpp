// The message accumulator: bounds, cutting at a delimiter (first message and newest message),
// the camera's multipart pictures cut at every split of the stream, and its mutex.
#include "transport/message_accumulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/records/exception_classes.h"
#include "plat/clock.h"
#include "plat/sync.h"
#include "plat/thread.h"

namespace {

std::string dataOf(TMessageAccumulator& acc) {
  return std::string(acc.getBuffer(), size_t(acc.getDataLength()));
}

std::string remainderOf(const TMessageAccumulator& acc) {
  return std::string(acc.getRemainder(), size_t(acc.getRemainderLength()));
}

bool last(TMessageAccumulator& acc, const std::string& bytes, bool strip, int32_t& skipped) {
  return acc.isLastMessage(bytes.data(), int32_t(bytes.size()), strip, skipped);
}

bool first(TMessageAccumulator& acc, const std::string& bytes, bool strip) {
  auto buffer = newReceiveBufferForClientSocket(int32_t(std::max<size_t>(1000, bytes.size())));
  buffer->assignString(bytes);
  return acc.isMessage(buffer.get(), strip);
}

TEST(MessageAccumulatorTest, CreationAndDelimiter) {
  EXPECT_EQ(raisedMessage([] { TMessageAccumulator acc("", 0); }),
            "(TMessageAccumulator.Create) The maximum length can not be less than or equal to 0.");
  TMessageAccumulator acc("", 100);
  EXPECT_EQ(raisedMessage([&] { acc.setDelimiter(""); }),
            "(TMessageAccumulator.setDelimiter) The delimiter can not be empty.");
  int32_t skipped = 0;
  EXPECT_EQ(raisedMessage([&] { last(acc, "x", true, skipped); }),
            "(TMessageAccumulator.dodoIsMessage) Message parsing can not be used if the message "
            "delimiter is empty.");
  EXPECT_EQ(raisedMessage([&] { acc.isLastMessage(nullptr, 1, true, skipped); }),
            "(TMessageAccumulator.doIsMessage) The data pointer is unassigned.");
}

TEST(MessageAccumulatorTest, HoldsOneByteLessThanItsMaximum) {
  TMessageAccumulator queue("", 30000);
  const std::string bytes(30000, 'q');
  EXPECT_EQ(raisedMessage<EBufferOverflow>([&] { queue.addData(bytes.data(), 30000); }),
            "(TMessageAccumulator.addData) Maximum length for request exceeded. Number of bytes in "
            "message accumulator buffer = 0. Number of bytes incoming = 30000.");
  queue.addData(bytes.data(), 29999);
  EXPECT_EQ(queue.getDataLength(), 29999);

  TMessageAccumulator acc("|", 30000);
  int32_t skipped = 0;
  EXPECT_FALSE(acc.isLastMessage(bytes.data(), 29998, true, skipped));
  EXPECT_EQ(raisedMessage([&] { last(acc, "ab", true, skipped); }),
            "(TMessageAccumulator.isLastMessage) Maximum length for request exceeded. Number of in "
            "message accumulator buffer = 29998. Number of bytes incoming = 2.");
  EXPECT_EQ(acc.getDataLength(), 29998);
  EXPECT_TRUE(last(acc, "|", true, skipped));
}

TEST(MessageAccumulatorTest, DesignedCuts) {
  {  // a two-byte delimiter after one byte, then a byte, the delimiter and a byte
    TMessageAccumulator acc("#$", 100);
    EXPECT_FALSE(first(acc, "a", true));
    EXPECT_TRUE(first(acc, "b#$c", true));
    EXPECT_EQ(dataOf(acc), "ab");
    EXPECT_EQ(remainderOf(acc), "c");
    acc.moveRemainderToFront();
    EXPECT_EQ(dataOf(acc), "c");
    EXPECT_EQ(acc.getRemainderLength(), 0);
  }
  {  // the first form: everything after the first delimiter goes to the remainder
    TMessageAccumulator acc("|", 100);
    EXPECT_TRUE(first(acc, "ab|cd|ef", false));
    EXPECT_EQ(dataOf(acc), "ab|");
    EXPECT_EQ(remainderOf(acc), "cd|ef");
  }
  for (bool strip : {true, false}) {  // the newest of several
    TMessageAccumulator acc("|", 100);
    int32_t skipped = -1;
    EXPECT_TRUE(last(acc, "|x|y|z", strip, skipped));
    EXPECT_EQ(dataOf(acc), strip ? "y" : "y|");
    EXPECT_EQ(skipped, 1);  // x; the empty lead-in before the first delimiter is no message
    EXPECT_EQ(remainderOf(acc), "z");
    TMessageAccumulator led("|", 100);
    EXPECT_TRUE(last(led, "w|x|y|z", strip, skipped));
    EXPECT_EQ(dataOf(led), strip ? "y" : "y|");
    EXPECT_EQ(skipped, 2);  // w and x
  }
  for (bool strip : {true, false}) {  // a delimiter at the start ends no message
    TMessageAccumulator acc("|", 100);
    int32_t skipped = 0;
    EXPECT_FALSE(last(acc, "|", strip, skipped));
    EXPECT_FALSE(first(acc, "ab", strip));
    EXPECT_EQ(dataOf(acc), "|ab");
  }
  {  // "?" matches any byte
    TMessageAccumulator acc("<?>", 100);
    EXPECT_TRUE(first(acc, "abc<\xff>def", true));
    EXPECT_EQ(dataOf(acc), "abc");
    EXPECT_EQ(remainderOf(acc), "def");
    acc.moveRemainderToFront();
    EXPECT_FALSE(first(acc, "<>", true));
  }
  {  // an empty receive buffer changes nothing
    TMessageAccumulator acc("|", 100);
    EXPECT_FALSE(first(acc, "ab", true));
    EXPECT_FALSE(first(acc, "", true));
    EXPECT_EQ(dataOf(acc), "ab");
  }
}

TEST(MessageAccumulatorTest, ADelimiterSplitAcrossReads) {
  const std::string delimiter = "--bnd\r\n\r\n";
  for (size_t cut = 1; cut < delimiter.size(); ++cut) {
    TMessageAccumulator acc(delimiter, 1000);
    EXPECT_FALSE(first(acc, "message" + delimiter.substr(0, cut), true)) << cut;
    EXPECT_TRUE(first(acc, delimiter.substr(cut) + "next", true)) << cut;
    EXPECT_EQ(dataOf(acc), "message") << cut;
    EXPECT_EQ(remainderOf(acc), "next") << cut;
  }
}

// The camera's stream: every picture behind its part head. The server's video handler keeps
// only the newest complete picture of what has arrived and then moves the remainder to front.
struct Delivery {
  std::vector<std::string> pictures;
  int32_t skipped = 0;
};

void feedPictures(TMessageAccumulator& acc, const std::string& bytes, Delivery& out) {
  int32_t skipped = 0;
  if (!acc.isLastMessage(bytes.data(), int32_t(bytes.size()), true, skipped)) return;
  out.pictures.push_back(dataOf(acc));
  out.skipped += skipped;
  acc.moveRemainderToFront();
}

const std::string PART_HEAD = "--myboundary\r\nContent-Type: image/jpeg\r\n\r\n";

std::string accumulatorPicture(int n) {
  // JPEG-like bytes that hold parts of the head without being one.
  return "\xff\xd8" + std::string(size_t(20 + n), char('a' + n)) + "--myboundary\r\n" +
         std::string(1, char(n)) + "\xff\xd9";
}

TEST(MessageAccumulatorTest, MultipartPicturesCutAtEverySplit) {
  const std::string stream =
      PART_HEAD + accumulatorPicture(1) + PART_HEAD + accumulatorPicture(2) + PART_HEAD;
  const size_t firstComplete = (PART_HEAD + accumulatorPicture(1) + PART_HEAD).size();
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    TMessageAccumulator acc(PART_HEAD, 10000);
    Delivery got;
    feedPictures(acc, stream.substr(0, cut), got);
    feedPictures(acc, stream.substr(cut), got);
    if (cut >= firstComplete && cut < stream.size()) {  // two reads, each completing one
      EXPECT_EQ(got.pictures,
                (std::vector<std::string>{accumulatorPicture(1), accumulatorPicture(2)}))
          << cut;
      EXPECT_EQ(got.skipped, 0) << cut;
    } else {
      EXPECT_EQ(got.pictures, std::vector<std::string>{accumulatorPicture(2)}) << cut;
      EXPECT_EQ(got.skipped, 1) << cut;
    }
    EXPECT_EQ(acc.getDataLength(), 0) << cut;
  }
}

TEST(MessageAccumulatorTest, PicturesByteByByteAndInBursts) {
  std::string stream;
  for (int n = 1; n <= 6; ++n) stream += PART_HEAD + accumulatorPicture(n);
  stream += PART_HEAD + "\xff\xd8partial";
  {  // byte by byte: every picture, none skipped
    TMessageAccumulator acc(PART_HEAD, 10000);
    Delivery got;
    for (char c : stream) feedPictures(acc, std::string(1, c), got);
    ASSERT_EQ(got.pictures.size(), 6u);
    for (int n = 1; n <= 6; ++n) EXPECT_EQ(got.pictures[size_t(n - 1)], accumulatorPicture(n));
    EXPECT_EQ(got.skipped, 0);
    EXPECT_EQ(dataOf(acc), "\xff\xd8partial");
  }
  {  // all at once: the newest complete one, five skipped
    TMessageAccumulator acc(PART_HEAD, 10000);
    Delivery got;
    feedPictures(acc, stream, got);
    EXPECT_EQ(got.pictures, std::vector<std::string>{accumulatorPicture(6)});
    EXPECT_EQ(got.skipped, 5);
    EXPECT_EQ(dataOf(acc), "\xff\xd8partial");
  }
}

// A large picture arriving in small reads, behind a part head at the very start: each read is
// searched once, not the whole picture again (a rescan would take seconds here).
TEST(MessageAccumulatorTest, ALargePictureInSmallReadsIsSearchedOnce) {
  const std::string big(4000000, '-');  // every byte starts a near-miss of the head
  TMessageAccumulator acc(PART_HEAD, 5000000);
  Delivery got;
  feedPictures(acc, PART_HEAD, got);
  for (size_t pos = 0; pos < big.size(); pos += 100) feedPictures(acc, big.substr(pos, 100), got);
  feedPictures(acc, PART_HEAD, got);
  ASSERT_EQ(got.pictures.size(), 1u);
  EXPECT_EQ(got.pictures[0].size(), big.size());
}

class MutexHolder : public TThread {
 public:
  explicit MutexHolder(TMessageAccumulator& acc) : TThread(true), acc_(acc) {}
  TEvent taken, release;

 protected:
  void Execute() override {
    acc_.lock(INFINITE);
    taken.SetEvent();
    release.WaitFor(INFINITE);
    acc_.unlock();
  }

 private:
  TMessageAccumulator& acc_;
};

TEST(MessageAccumulatorTest, LockBelongsToOneThreadAndCounts) {
  hubtest::VirtualTime time;
  TMessageAccumulator acc("", 100);
  EXPECT_TRUE(acc.lock(0));
  EXPECT_TRUE(acc.lock(0));
  acc.unlock();
  acc.unlock();
  EXPECT_EQ(
      raisedMessage([&] {
        acc.unlock();
      }).rfind("(TMessageAccumulator.unlock) The release of the mutex failed with error code: ", 0),
      0u);

  MutexHolder holder(acc);
  holder.Start();
  holder.taken.WaitFor(INFINITE);
  const auto before = plat::clock().ticks();
  EXPECT_FALSE(acc.lock(500));
  EXPECT_EQ(plat::clock().ticks() - before, 500);
  holder.release.SetEvent();
  holder.WaitFor();
  EXPECT_TRUE(acc.lock(0));
  acc.unlock();
}

}  // namespace
