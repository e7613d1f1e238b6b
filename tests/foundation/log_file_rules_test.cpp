// The rules every log file keeps, through each writer (the plain log files, the errors log, the
// data logger that the state machines' traces use): the folder 0700 and the file 0600 from their
// creation whatever the umask, an older 0644 log narrowed; and the cap: a size, then NAME.1 ...,
// a count of old files kept, the newest lines in order.
#include "foundation/logs/log_file_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/virtual_time.h"
#include "foundation/logs/data_logger.h"
#include "foundation/logs/errors_log.h"
#include "foundation/logs/log_files.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/data_folders.h"
#include "plat/files.h"
#include "rtl/datetime.h"

namespace {

int modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

std::string read(const std::string& fileName) {
  std::string data;
  EXPECT_TRUE(plat::readWholeFile(fileName, data)) << fileName;
  return data;
}

class LogFileRules : public ::testing::Test {
 protected:
  void SetUp() override { umask_ = ::umask(022); }  // as a user's shell has it
  void TearDown() override {
    ::umask(umask_);
    setLogFileCaps(TLogFileCaps{});
  }
  static std::string logFolder() { return getSettingsFolder() + "log/"; }

  hubtest::VirtualTime clock_{EncodeDateTime(2026, 3, 4, 5, 6, 7, 0)};
  mode_t umask_ = 0;
};

TEST_F(LogFileRules, EveryWriterMakesItsFolderAndFileTheUsersAloneFromTheirCreation) {
  ASSERT_FALSE(DirectoryExists(getSettingsFolder()));
  TDataLogger trace;  // as a state machine's trace
  trace.dataLoggingOn("Hubrion-TVSI_StateMachine-smCall-trace.log");
  ASSERT_TRUE(trace.isLoggingOn());
  EXPECT_EQ(modeOf(logFolder()), 0700);
  EXPECT_EQ(modeOf(logFolder() + "Hubrion-TVSI_StateMachine-smCall-trace.log"), 0600);
  trace.addLogData("the telepresence user alice\r\n");
  EXPECT_EQ(modeOf(logFolder() + "Hubrion-TVSI_StateMachine-smCall-trace.log"), 0600);

  writeLogFile(getFullLogFilePath(), "remote_authorizations.log", "alice");
  EXPECT_EQ(modeOf(logFolder() + "remote_authorizations.log"), 0600);
  ShowErrorMessage("an error naming alice", false);
  EXPECT_EQ(modeOf(errorsLogFileName("")), 0600);
  EXPECT_EQ(modeOf(logFolder()), 0700);

  // A folder and a log an older version left readable by others are narrowed at the next write.
  ::chmod(logFolder().c_str(), 0755);
  const std::string old = logFolder() + "older.log";
  ASSERT_TRUE(plat::writeWholeFile(old, "before\r\n"));
  ::chmod(old.c_str(), 0644);
  writeLogFile(getFullLogFilePath(), "older.log", "after");
  EXPECT_EQ(modeOf(old), 0600);
  EXPECT_EQ(modeOf(logFolder()), 0700);
  EXPECT_EQ(read(old).rfind("before\r\n", 0), 0u);  // appended to, not replaced
}

TEST_F(LogFileRules, ALogIsCappedAndKeepsItsCountOfOldFilesWithTheNewestLines) {
  const TLogFileCaps defaults;
  EXPECT_EQ(defaults.maxBytes, 10 * 1024 * 1024);
  EXPECT_EQ(defaults.keptOldFiles, 3);
  setLogFileCaps({1000, 2});
  TDataLogger logger;
  logger.dataLoggingOn("capped.log");
  std::vector<std::string> lines;
  for (int n = 0; n < 100; ++n) {
    std::string line = "line " + std::to_string(1000 + n) + " ";
    line += std::string(98 - line.size(), '.') + "\r\n";  // 100 bytes
    lines.push_back(line);
    logger.addLogData(line);
  }
  logger.dataLoggingOff();
  const std::string base = logFolder() + "capped.log";
  EXPECT_FALSE(FileExists(base + ".3"));
  std::string kept;
  for (const std::string& name : {base + ".2", base + ".1", base}) {
    ASSERT_TRUE(FileExists(name)) << name;
    EXPECT_LE(plat::getFileSize64(name), 1000) << name;
    EXPECT_EQ(modeOf(name), 0600) << name;
    kept += read(name);
  }
  std::string newest;
  for (size_t n = lines.size() - 30; n < lines.size(); ++n) newest += lines[n];
  EXPECT_EQ(kept, newest);

  // None kept: the log starts empty again; a write longer than the cap goes whole.
  setLogFileCaps({250, 0});
  writeLogFile(getFullLogFilePath(), "short.log", std::string(100, 'a'));
  writeLogFile(getFullLogFilePath(), "short.log", std::string(100, 'b'));
  EXPECT_FALSE(FileExists(logFolder() + "short.log.1"));
  EXPECT_EQ(read(logFolder() + "short.log").find('a'), std::string::npos);
  writeLogFile(getFullLogFilePath(), "short.log", std::string(400, 'c'));
  EXPECT_NE(read(logFolder() + "short.log").find(std::string(400, 'c')), std::string::npos);
}

}  // namespace
