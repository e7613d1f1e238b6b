/*
 * These tests follow a text from OutputDebugString() to the sink that is currently installed. The
 * sink is one setting for the whole process, replaced by setDebugSink(), so the fixture installs a
 * capturing sink before each test and brings back the default afterwards. The checks cover exact
 * contents, many writing threads, swapping during writes and a sink that throws. The stderr sink
 * is tested by itself, with the descriptor pointed at a file.
 */
#include "plat/debug_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

class DebugOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::setDebugSink(capture); }
  // Null brings back the stderr sink, so later output does not end up in this test's capture.
  void TearDown() override { plat::setDebugSink(nullptr); }
  std::shared_ptr<plat::CapturingDebugSink> capture = std::make_shared<plat::CapturingDebugSink>();
};

TEST_F(DebugOutputTest, CapturesTextsExactly) {
  OutputDebugString("*** first\r\n");
  OutputDebugString("");
  // The length 7 keeps the NUL and what follows it; the capture must not cut the text there. The
  // empty text before it counts as an entry of its own.
  OutputDebugString(std::string("bin\0ary", 7));
  std::vector<std::string> expected = {"*** first\r\n", "", std::string("bin\0ary", 7)};
  EXPECT_EQ(capture->lines(), expected);
  EXPECT_TRUE(capture->contains("first"));
  EXPECT_FALSE(capture->contains("second"));
  capture->clear();
  EXPECT_TRUE(capture->lines().empty());
}

TEST_F(DebugOutputTest, ManyThreadsLoseNothing) {
  constexpr int kThreads = 8, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        OutputDebugString("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (auto& th : threads) th.join();
  auto lines = capture->lines();
  // 8 threads of 500 lines make 4000 entries. The order between threads is open, so only the order
  // within each thread is checked.
  ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
  // Each thread's lines arrive whole and in its own order.
  for (int t = 0; t < kThreads; ++t) {
    std::string prefix = "thread " + std::to_string(t) + " line ";
    int next = 0;
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) {
        // `next` moves on with each matching line, so a lost, doubled or swapped line of this
        // thread shows up as a wrong number.
        EXPECT_EQ(l, prefix + std::to_string(next++));
      }
    EXPECT_EQ(next, kLines);
  }
}

// There is nothing to compare here; the test passes if no call fails. A sink may be replaced while
// the writer is inside it, so it has to live until that write is over.
TEST_F(DebugOutputTest, SinkCanBeSwappedWhileThreadsWrite) {
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop) OutputDebugString("x");
  });
  for (int i = 0; i < 200; ++i) plat::setDebugSink(std::make_shared<plat::CapturingDebugSink>());
  stop = true;
  writer.join();
}

TEST_F(DebugOutputTest, SetReturnsThePreviousSinkAndNullRestoresStderr) {
  auto other = std::make_shared<plat::CapturingDebugSink>();
  // The previous sink is handed back as the same object, which lets a caller put it back later.
  EXPECT_EQ(plat::setDebugSink(other), capture);
  EXPECT_EQ(plat::debugSink(), other);
  plat::setDebugSink(nullptr);
  EXPECT_NE(dynamic_cast<plat::StderrDebugSink*>(plat::debugSink().get()), nullptr);
}

TEST_F(DebugOutputTest, AFailingSinkNeverReachesTheCaller) {
  struct Throwing : plat::DebugSink {
    void write(const std::string&) override { throw std::runtime_error("sink broke"); }
  };
  plat::setDebugSink(std::make_shared<Throwing>());
  // Debug output must not change the course of the program, so the exception has to end inside
  // OutputDebugString().
  EXPECT_NO_THROW(OutputDebugString("text"));
}

// stderr gets one line per call: trailing CR/LF of the text are replaced by one line feed.
TEST(StderrDebugSink, WritesOneLinePerCall) {
  // HUB_TEST_TMP must name an existing folder.
  std::string path = std::string(std::getenv("HUB_TEST_TMP")) + "/stderr.txt";
  int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  // Anything still buffered goes to the real stderr before the descriptor is changed.
  fflush(stderr);
  // Keeps a second descriptor for the real stderr, the only way back to it after the next line.
  int saved = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  // Descriptor 2 now refers to the file as well, so this one is no longer needed.
  close(file);
  plat::StderrDebugSink sink;
  sink.write("*** one\r\n");
  sink.write("two");
  sink.write("three\n\n");
  sink.write("");
  // Put back before the check, so that a failure message does not go into the file.
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  // The two line feeds after "three" become one, and the empty text still gives a line of its own,
  // hence the last, empty line.
  EXPECT_EQ(ss.str(), "*** one\ntwo\nthree\n\n");
}

}  // namespace
