// The data logger: switching on and off, appending, the broken state and several writers.
#include "foundation/logs/data_logger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/virtual_clock.h"
#include "common/virtual_time.h"
#include "foundation/logs/errors_log.h"
#include "foundation/settings/app_settings.h"
#include "plat/clock.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

// Exercises a data logger against files on disk: where a name leads, what gets appended, and when
// the file is held or released. The fixture supplies a fixed time, a scratch folder and a probe
// that tries to open a file without sharing, which is how the tests tell a held log from a closed
// one. A logger moves between off and on, and a failed switch-on makes it broken, which is checked
// through its flags and the errors log. The last test runs several writers on one logger and
// inspects the resulting bytes.
const std::string kRule(56, '=');

class DataLoggerTest : public ::testing::Test {
 protected:
  // HUB_TEST_TMP must be set, because the result of getenv goes straight into a std::string, which
  // may not be built from null.
  void SetUp() override { tmp_ = std::string(std::getenv("HUB_TEST_TMP")) + "/"; }

  static std::string read(const std::string& fileName) {
    std::string data;
    EXPECT_TRUE(plat::readWholeFile(fileName, data)) << fileName;
    return data;
  }
  // Whether another user could take the file for writing without sharing.
  static bool openableExclusively(const std::string& fileName) {
    plat::File other;
    // Share mode 0 asks for sole use, so the open fails while the logger holds the file.
    // OPEN_EXISTING creates nothing, so a missing file also gives false.
    return other.open(fileName, GENERIC_WRITE, 0, OPEN_EXISTING);
  }
  static std::string logFolder() { return getSettingsFolder() + "log/"; }

  // The errors log stamps its entries with this time, which is why a test below can expect exactly
  // 03/04/26 05:06:07.
  hubtest::VirtualTime clock_{EncodeDateTime(2026, 3, 4, 5, 6, 7, 0)};
  std::string tmp_;
};

}  // namespace

TEST_F(DataLoggerTest, StartsOffAndWritesNothingWhileOff) {
  TDataLogger logger;
  EXPECT_EQ(logger.ClassName(), "TDataLogger");
  EXPECT_FALSE(logger.isLoggingOn());
  EXPECT_FALSE(logger.isBroken());
  EXPECT_EQ(logger.fileName(), "");
  EXPECT_NO_THROW(logger.addLogData("never written"));
  logger.dataLoggingOff();  // nothing open: harmless

  logger.dataLoggingOn("x.log");
  logger.addLogData("on ");
  logger.dataLoggingOff();
  // Dropped silently: writing while off neither raises nor opens the last file again.
  logger.addLogData("off ");
  EXPECT_EQ(read(logFolder() + "x.log"), "on ");
}

TEST_F(DataLoggerTest, BareNameGoesToTheLogFolderAndTextsAreWrittenAsGiven) {
  ASSERT_FALSE(DirectoryExists(getSettingsFolder()));  // every missing level is made
  TDataLogger logger;
  logger.dataLoggingOn("x.log");
  EXPECT_TRUE(logger.isLoggingOn());
  EXPECT_EQ(logger.fileName(), logFolder() + "x.log");

  logger.addLogData("first");
  logger.addLogData("");
  // The length is given because the text holds a zero byte, where a plain literal would end: 3 + 1
  // + 5 + 2 = 11 bytes.
  logger.addLogData(std::string("two\0bytes\r\n", 11));
  logger.addLogData("\nlast");
  // The logger adds no line ends or separators of its own: 5 + 0 + 11 + 5 = 21 bytes.
  EXPECT_EQ(read(logFolder() + "x.log"), std::string("firsttwo\0bytes\r\n\nlast", 21));
}

TEST_F(DataLoggerTest, SameNameAgainKeepsTheOpenFileAndItsContents) {
  TDataLogger logger;
  logger.dataLoggingOn("x.log");
  logger.addLogData("a");
  logger.dataLoggingOn("x.log");
  logger.addLogData("b");
  // The bare name and the full path lead to the same file, so this must count as no change and
  // leave the file open.
  logger.dataLoggingOn(logFolder() + "x.log");  // the same file by its full path
  logger.addLogData("c");
  EXPECT_EQ(read(logFolder() + "x.log"), "abc");
  EXPECT_FALSE(openableExclusively(logFolder() + "x.log"));
}

TEST_F(DataLoggerTest, SwitchingOnAppendsToAnExistingLog) {
  std::string name = tmp_ + "records/run.log";
  ASSERT_TRUE(ForceDirectories(tmp_ + "records"));
  // Text from before the logger existed must survive both switches, which shows that opening never
  // truncates.
  ASSERT_TRUE(plat::writeWholeFile(name, "earlier run\r\n"));

  TDataLogger logger;
  logger.dataLoggingOn(name);
  logger.addLogData("first switch\r\n");
  logger.dataLoggingOff();
  logger.dataLoggingOn(name);
  logger.addLogData("second switch\r\n");
  logger.dataLoggingOff();
  EXPECT_EQ(read(name), "earlier run\r\nfirst switch\r\nsecond switch\r\n");
}

TEST_F(DataLoggerTest, AnotherNameClosesTheCurrentFileFirst) {
  std::string a = tmp_ + "a.log";
  std::string b = tmp_ + "deeper/still/b.log";
  TDataLogger logger;
  logger.dataLoggingOn(a);
  logger.addLogData("to a");
  // Proves that the file is held now, so that the later success of the same probe shows the switch
  // released it.
  ASSERT_FALSE(openableExclusively(a));

  logger.dataLoggingOn(b);
  EXPECT_TRUE(logger.isLoggingOn());
  EXPECT_EQ(logger.fileName(), b);
  EXPECT_TRUE(openableExclusively(a));
  logger.addLogData("to b");
  EXPECT_EQ(read(a), "to a");
  EXPECT_EQ(read(b), "to b");
}

TEST_F(DataLoggerTest, OffClosesTheFileForOtherUsers) {
  std::string name = tmp_ + "shared.log";
  TDataLogger logger;
  logger.dataLoggingOn(name);
  logger.addLogData("held");
  EXPECT_FALSE(openableExclusively(name));
  // Read straight after the refused open, before another file call can replace the last error. It
  // shows that the refusal came from sharing and not from a missing file.
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(read(name), "held");  // readers are shared with

  logger.dataLoggingOff();
  EXPECT_FALSE(logger.isLoggingOn());
  EXPECT_TRUE(openableExclusively(name));
}

TEST_F(DataLoggerTest, DestroyingTheLoggerClosesTheFile) {
  std::string name = tmp_ + "gone.log";
  {
    // The inner block ends the logger's life while logging is still on, so only its destruction
    // can release the file.
    TDataLogger logger;
    logger.dataLoggingOn(name);
    logger.addLogData("kept");
  }
  EXPECT_TRUE(openableExclusively(name));
  EXPECT_EQ(read(name), "kept");
}

TEST_F(DataLoggerTest, FolderThatCannotBeMadeBreaksTheLoggerForGood) {
  vcl::ScopedDialogScript dialogs;  // no dialog is expected
  // A folder cannot be made below a plain file, so the path blocker/sub/ is bound to fail.
  ASSERT_TRUE(plat::writeWholeFile(tmp_ + "blocker", "a file, not a folder"));
  std::string folder = tmp_ + "blocker/sub/";

  TDataLogger logger;
  EXPECT_NO_THROW(logger.dataLoggingOn(folder + "x.log"));
  EXPECT_TRUE(logger.isBroken());
  EXPECT_FALSE(logger.isLoggingOn());
  // A failed switch-on does not raise; its only message goes to the errors log, which names the
  // folder without the file name.
  EXPECT_EQ(read(errorsLogFileName()),
            kRule + "\r\nError occurred at [03/04/26 05:06:07] Message:\r\n" +
                "(TDataLogger.dataLoggingOn) Unable to create the directories found in the path: " +
                folder + "\r\n");

  // From now on nothing happens, and nothing raises.
  std::string good = tmp_ + "good.log";
  // This path would work for a new logger. The broken state is not cleared by a usable name, so
  // the file must not even be created.
  logger.dataLoggingOn(good);
  EXPECT_FALSE(logger.isLoggingOn());
  EXPECT_FALSE(FileExists(good));
  EXPECT_NO_THROW(logger.addLogData("lost"));
  EXPECT_NO_THROW(logger.dataLoggingOff());
  EXPECT_FALSE(FileExists(good));
}

TEST_F(DataLoggerTest, FileThatCannotBeOpenedBreaksTheLogger) {
  vcl::ScopedDialogScript dialogs;
  struct Case {
    const char* what;
    std::string name;
    std::function<void(const std::string&)> prepare;
  };
  // Declared outside the lambda that fills it, so the file stays held while the logger tries to
  // open it.
  std::unique_ptr<plat::File> holder;
  const std::vector<Case> cases = {
      {"a folder of that name", tmp_ + "isfolder.log",
       [](const std::string& n) { ASSERT_TRUE(ForceDirectories(n)); }},
      {"held without sharing", tmp_ + "held.log",
       [&holder](const std::string& n) {
         holder = std::make_unique<plat::File>();
         // CREATE_ALWAYS makes the file and share mode 0 then refuses the logger's own open.
         ASSERT_TRUE(holder->open(n, GENERIC_WRITE, 0, CREATE_ALWAYS));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare(c.name);
    // Removes the previous case's entry, so the search below can only match the message of this
    // case.
    DeleteFile(errorsLogFileName());
    // Each case needs a new logger, since a broken one stays broken.
    TDataLogger logger;
    EXPECT_NO_THROW(logger.dataLoggingOn(c.name));
    EXPECT_TRUE(logger.isBroken());
    EXPECT_FALSE(logger.isLoggingOn());
    EXPECT_NO_THROW(logger.addLogData("lost"));
    std::string log = read(errorsLogFileName());
    EXPECT_NE(
        log.find("Message:\r\n(TDataLogger.dataLoggingOn) Unable to open the data log file: " +
                 c.name),
        std::string::npos)
        << log;
  }
}

TEST_F(DataLoggerTest, CallsFromSeveralThreadsAreNeverInterleaved) {
  std::string name = tmp_ + "threads.log";
  TDataLogger logger;
  logger.dataLoggingOn(name);
  const int kThreads = 6;
  const int kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&logger, t] {
      // Each thread repeats its own letter, 'a' for 0 up to 'f' for 5. With the line end a record
      // is 202 bytes.
      std::string line(200, char('a' + t));
      line += "\r\n";
      for (int i = 0; i < kLines; ++i) logger.addLogData(line);
    });
  // Switching on again for the same file meanwhile must not disturb the writers.
  for (int i = 0; i < 50; ++i) logger.dataLoggingOn(name);
  // Joining must come before switching off, because lines added after that would be dropped and
  // the size check would fail.
  for (auto& th : threads) th.join();
  logger.dataLoggingOff();

  std::string data = read(name);
  // 6 * 300 * 202 = 363600 bytes. A fatal check, since the loop below cuts the data into whole
  // records.
  ASSERT_EQ(data.size(), size_t(kThreads * kLines * 202));
  std::map<char, int> counts;
  for (size_t pos = 0; pos < data.size(); pos += 202) {
    std::string line = data.substr(pos, 202);
    // A record torn by another thread would mix letters or shift the line end, so comparing with
    // 200 copies of the first letter finds it.
    ASSERT_EQ(line, std::string(200, line[0]) + "\r\n") << "at " << pos;
    ++counts[line[0]];
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(counts[char('a' + t)], kLines);
}
