/*
 * Checks the text writeLogFile leaves on disk, byte for byte: a separator line, a time stamp line
 * and the entry closed by CR LF, appended to what the file already holds. A virtual clock makes
 * the stamps known texts, and the fixture reads the file back from the test folder for comparison.
 * Other cases cover refused folders and names, a device that fails on write and two threads
 * sharing one file. The debug output is checked apart, through a capturing sink swapped in for the
 * length of the test.
 */
#include "foundation/logs/log_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/raised.h"
#include "common/virtual_clock.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "plat/debug_output.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/exception.h"

namespace {

const std::string kSeparator = "-----------------------------------------------\r\n";

class LogFileTest : public ::testing::Test {
 protected:
  // HUB_TEST_TMP must be set before the run: getenv gives null for an unset variable, and a
  // std::string cannot be assigned from null.
  void SetUp() override { root_ = std::getenv("HUB_TEST_TMP"); }

  std::string read(const std::string& name) const {
    std::string data;
    // EXPECT, not ASSERT, because ASSERT returns without a value and so works only in a void
    // function.
    EXPECT_TRUE(plat::readWholeFile(root_ + "/" + name, data)) << name;
    return data;
  }

  std::string root_;
  hubtest::VirtualTime clock_;  // 2026-01-05 10:00:00
};

TEST_F(LogFileTest, TwoWritesLeaveTwoBlocksOldestFirst) {
  writeLogFile(root_ + "/", "errors.log", "first entry");
  // 61 seconds change both the minute and the second, 10:00:00 to 10:01:01, so each block must
  // take its own stamp.
  clock_->advance(61 * 1000);
  writeLogFile(root_ + "/", "errors.log", "second\r\nwith two lines");
  EXPECT_EQ(read("errors.log"), kSeparator + ">>>>>> 01/05/26 10:00:00\r\nfirst entry\r\n" +
                                    kSeparator +
                                    ">>>>>> 01/05/26 10:01:01\r\nsecond\r\nwith two lines\r\n");
}

TEST_F(LogFileTest, AppendsToAnExistingFile) {
  ASSERT_TRUE(plat::writeWholeFile(root_ + "/app.log", "earlier\r\n"));
  // An empty entry still makes a whole block: the stamp line is followed by a bare line end.
  writeLogFile(root_ + "/", "app.log", "");
  EXPECT_EQ(read("app.log"), "earlier\r\n" + kSeparator + ">>>>>> 01/05/26 10:00:00\r\n\r\n");
}

TEST_F(LogFileTest, FolderAndNameAreTrimmedAndTheSeparatorIsAdded) {
  // A folder without its trailing separator still names the folder, not a sibling file.
  writeLogFile("  " + root_ + "  ", "  plain.log ", "a");
  EXPECT_EQ(read("plain.log"), kSeparator + ">>>>>> 01/05/26 10:00:00\r\na\r\n");
  // System texts with "\" and a drive reach the same folder.
  std::string windowsStyle = "C:" + root_ + "\\";
  // With a root of /tmp/x the folder becomes C:\tmp\x\, and the second block must land in the same
  // plain.log.
  for (char& c : windowsStyle)
    if (c == '/') c = '\\';
  writeLogFile(windowsStyle, "plain.log", "b");
  EXPECT_EQ(read("plain.log"), kSeparator + ">>>>>> 01/05/26 10:00:00\r\na\r\n" + kSeparator +
                                   ">>>>>> 01/05/26 10:00:00\r\nb\r\n");
}

TEST_F(LogFileTest, RefusesBadFoldersAndNames) {
  const std::string missing = root_ + "/missing/";
  struct Case {
    std::string folder, name, message;
  };
  // Blank texts get the same message as empty ones, so trimming comes before the check.
  const std::vector<Case> cases = {
      {"", "x.log", "(writeLogFile) The log file path can not be empty."},
      {" \t ", "x.log", "(writeLogFile) The log file path can not be empty."},
      {missing, "x.log", "(writeLogFile) Invalid log file path: " + missing},
      {root_ + "/", "", "(writeLogFile) The log file name can not be empty."},
      {root_ + "/", "   ", "(writeLogFile) The log file name can not be empty."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(raisedMessage([&] { writeLogFile(c.folder, c.name, "t"); }), c.message)
        << "[" << c.folder << "] [" << c.name << "]";
  // A refused folder must not be created on the way.
  EXPECT_FALSE(DirectoryExists(missing));
}

TEST_F(LogFileTest, AFailedWriteRaisesWithTheFileName) {
  // /dev/full opens like a file but fails writes as if the disk were full; systems without it skip
  // the test.
  if (!plat::osPathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct stat folderBefore {}, deviceBefore {};
  ASSERT_EQ(::stat("/dev", &folderBefore), 0);
  ASSERT_EQ(::stat("/dev/full", &deviceBefore), 0);
  const std::string message = raisedMessage([] { writeLogFile("/dev/", "full", "x"); });
  EXPECT_EQ(message,
            "(writeLogFile::writeIt) An error occurred when writing the log file named: \r\n"
            "/dev/full\r\n");
  // The system's folder and device keep their rights: the log's owner-only rule is for the
  // program's own files and folders (run as root, it narrowed both).
  struct stat folderAfter {}, deviceAfter {};
  ASSERT_EQ(::stat("/dev", &folderAfter), 0);
  ASSERT_EQ(::stat("/dev/full", &deviceAfter), 0);
  EXPECT_EQ(folderAfter.st_mode, folderBefore.st_mode);
  EXPECT_EQ(deviceAfter.st_mode, deviceBefore.st_mode);
}

TEST_F(LogFileTest, ConcurrentWritersKeepEveryBlockWhole) {
  constexpr int kPerThread = 40;
  auto writer = [&](const std::string& text) {
    // The clock stands still, so the stamp line is the same in all blocks and can be compared as a
    // constant.
    for (int i = 0; i < kPerThread; ++i) writeLogFile(root_, "shared.log", text);
  };
  std::thread a(writer, "from a");
  std::thread b(writer, "from b");
  a.join();
  b.join();
  const std::string block = ">>>>>> 01/05/26 10:00:00\r\n";
  const std::string all = read("shared.log");
  size_t pos = 0;
  int blocks = 0;
  // Walks the file block by block. Each ASSERT ends the test at the first mismatch, so pos does
  // not run on from a torn block.
  while (pos < all.size()) {
    ASSERT_EQ(all.compare(pos, kSeparator.size(), kSeparator), 0) << pos;
    pos += kSeparator.size();
    ASSERT_EQ(all.compare(pos, block.size(), block), 0) << pos;
    pos += block.size();
    // Both entries take 8 bytes with their CR LF, which allows one fixed step; a text cut short at
    // the end gives a shorter tail and fails.
    const std::string tail = all.substr(pos, 8);
    ASSERT_TRUE(tail == "from a\r\n" || tail == "from b\r\n") << tail;
    pos += 8;
    ++blocks;
  }
  EXPECT_EQ(blocks, 2 * kPerThread);
}

class DebugMessages : public ::testing::Test {
 protected:
  // setDebugSink hands back the sink it replaces; TearDown puts it back so that later tests do not
  // write into this one.
  void SetUp() override { previous_ = plat::setDebugSink(sink_); }
  void TearDown() override { plat::setDebugSink(previous_); }
  std::shared_ptr<plat::CapturingDebugSink> sink_ = std::make_shared<plat::CapturingDebugSink>();
  std::shared_ptr<plat::DebugSink> previous_;
};

TEST_F(DebugMessages, OutputDebugMessageMarksAndEndsTheLine) {
  outputDebugMessage("started");
  outputDebugMessageIf(false, "hidden");
  outputDebugMessageIf(true, "shown");
  EXPECT_EQ(sink_->lines(), (std::vector<std::string>{"*** started\r\n", "*** shown\r\n"}));
}

}  // namespace
