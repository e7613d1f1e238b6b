// ReelwrightMaker as a process of its own (build/reelwrightmaker, console face) on a private
// desktop, each run with its own settings root, HOME and TMPDIR: the exit codes of real runs
// (a readable job whose stores do not exist ends with 2), the
// "Job file not found:" box through the dialog service only with noexit=true, the page kept open
// then and closed by the person, one BEGIN...END block in the jobs log per run, the job file
// gone once read, and the logs folder that cannot be made. Every wait is a real-time wait on the
// process; this test runs no clock of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/program_process.h"
#include "common/temp_root.h"
#include "foundation/settings/files_folders.h"
#include "media/movie_job_file.h"
#include "moviemaker/main_moviemaker_form.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "plat/process.h"
#include "plat/sync.h"

namespace {

namespace fs = std::filesystem;

const char* const kDummy = "SDGBPUCFZKWR=kscesgdfs";
const std::string kWrongSizeLine =
    "EXCEPTION occurred while reading the job file(Exception), details: "
    "(loadReelwrightMakerFromFile) The job record is the wrong size.\r\n";

class ReelwrightMakerProgram : public hubtest::PrivateDesktopTest {
 protected:
  void SetUp() override {
    PrivateDesktopTest::SetUp();
    root_ = hubtest::testTempPath("maker");
    for (const char* sub : {"appdata", "home", "tmp", "jobs"}) fs::create_directories(root_ + "/" + sub);
    settings_ = root_ + "/appdata/VeltraneSystemsInc/ReelwrightMaker/";
    jobFile_ = root_ + "/jobs/ReelwrightMaker.jbx";
  }
  // Starts the program with the dummy first token, the console face and these arguments.
  bool start(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{kDummy, "--ui=console"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return maker_.start(all, {"PLAT_APPDATA=" + root_ + "/appdata", "HOME=" + root_ + "/home",
                              "TMPDIR=" + root_ + "/tmp"});
  }
  std::string jobsLog() const {
    std::string text;
    return plat::readWholeFile(settings_ + "logs/ReelwrightMakerJobs.log", text) ? text : "";
  }
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  bool dialogShown() const {
    for (const std::string& line : maker_.output())
      if (line.rfind("Dialog: ", 0) == 0) return true;
    return false;
  }
  // A readable job whose stores do not exist, with its own log file.
  void writeJob() {
    TReelwrightMakerJobRec job;
    job.videoInFileName = root_ + "/jobs/missing.jpx";
    job.audioInFileName = root_ + "/jobs/missing-in.wax";
    job.audioOutFileName = root_ + "/jobs/missing-out.wax";
    job.outputMovieFileName = root_ + "/jobs/P.avi";
    job.emailMovie = true;
    job.emailAddress = "carol@example.com";
    job.logFileName = root_ + "/jobs/job.log";
    TReelwrightMakerJob().saveToFile(job, jobFile_);
  }

  hubtest::ProgramProcess maker_{"reelwrightmaker", "HUB_REELWRIGHTMAKER"};
  std::string root_, settings_, jobFile_;
};

TEST_F(ReelwrightMakerProgram, AMissingJobFileEndsWithOneAndShowsNothing) {
  ASSERT_TRUE(start({"job=" + jobFile_}));
  EXPECT_EQ(maker_.waitExit(20000), 1) << maker_.outputText();
  EXPECT_FALSE(dialogShown()) << maker_.outputText();
  const std::string log = jobsLog();
  EXPECT_EQ(count(log, JOB_BEGIN_BANNER), 1) << log;
  EXPECT_EQ(count(log, JOB_END_BANNER), 1) << log;
  EXPECT_NE(log.find("\r\nJob file not found:" + jobFile_ + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Result code (possibly system exit code): 1\r\n"), std::string::npos);
}

TEST_F(ReelwrightMakerProgram, AMissingJobFileWithNoExitShowsTheBoxAndEndsWithOneOnClose) {
  ASSERT_TRUE(start({"job=" + jobFile_, "noexit=true"}));
  ASSERT_TRUE(maker_.waitForOutput("Dialog: message box \"Job file not found\"", 20000))
      << maker_.outputText();
  EXPECT_TRUE(maker_.printed("  Text: Job file not found:" + jobFile_)) << maker_.outputText();
  // The page stays open until the person closes it.
  const HWND main = plat::FindWindowByTitlePrefix("", MOVIE_MAKER_CAPTION_PREFIX);
  ASSERT_NE(main, HWND(0)) << maker_.outputText();
  EXPECT_TRUE(maker_.running());
  PostMessage(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(maker_.waitExit(20000), 1) << maker_.outputText();
  EXPECT_EQ(count(jobsLog(), JOB_BEGIN_BANNER), 1);
}

TEST_F(ReelwrightMakerProgram, AJobFileOfTheWrongSizeEndsWithOne) {
  writeJob();
  std::string bytes;
  ASSERT_TRUE(plat::readWholeFile(jobFile_, bytes));
  bytes.pop_back();  // 3116 bytes
  ASSERT_TRUE(plat::writeWholeFile(jobFile_, bytes));
  ASSERT_TRUE(start({"job=" + jobFile_}));
  EXPECT_EQ(maker_.waitExit(20000), 1) << maker_.outputText();
  EXPECT_FALSE(dialogShown()) << maker_.outputText();
  EXPECT_FALSE(FileExists(jobFile_));
  const std::string log = jobsLog();
  EXPECT_EQ(count(log, JOB_BEGIN_BANNER), 1) << log;
  EXPECT_NE(log.find(kWrongSizeLine), std::string::npos) << log;
}

TEST_F(ReelwrightMakerProgram, AnUnreadableJobWithNoExitShowsTheErrorAndEndsWithOneOnClose) {
  ASSERT_TRUE(plat::writeWholeFile(jobFile_, std::string(100, 'x')));
  ASSERT_TRUE(start({"job=" + jobFile_, "noexit=true"}));
  ASSERT_TRUE(maker_.waitForOutput("Dialog: exception", 20000)) << maker_.outputText();
  EXPECT_TRUE(
      maker_.printed("  Text: (loadReelwrightMakerFromFile) The job record is the wrong size."))
      << maker_.outputText();
  const HWND main = plat::FindWindowByTitlePrefix("", MOVIE_MAKER_CAPTION_PREFIX);
  ASSERT_NE(main, HWND(0)) << maker_.outputText();
  EXPECT_TRUE(maker_.running());
  PostMessage(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(maker_.waitExit(20000), 1) << maker_.outputText();
  EXPECT_NE(jobsLog().find(kWrongSizeLine), std::string::npos) << jobsLog();
}

TEST_F(ReelwrightMakerProgram, ANoExitValueThatIsNotABooleanEndsWithTwo) {
  writeJob();
  ASSERT_TRUE(start({"job=" + jobFile_, "noexit=maybe"}));
  EXPECT_EQ(maker_.waitExit(20000), 2) << maker_.outputText();
  EXPECT_FALSE(dialogShown()) << maker_.outputText();
  const std::string log = jobsLog();
  EXPECT_EQ(count(log, JOB_BEGIN_BANNER), 1) << log;
  EXPECT_NE(log.find("EXCEPTION occurred while reading the command line(Exception), details: "
                     "(stringToBoolean) The provided string does not contain a boolean value: "
                     "maybe\r\n"),
            std::string::npos)
      << log;
}

TEST_F(ReelwrightMakerProgram, AReadJobIsDeletedAndItsFailedMovieEndsWithTwoInBothLogs) {
  writeJob();
  ASSERT_TRUE(start({"job=" + jobFile_, "email=false", "emailaddress=dave@example.com"}));
  EXPECT_EQ(maker_.waitExit(20000), 2) << maker_.outputText();
  EXPECT_FALSE(FileExists(jobFile_));
  const std::string line =
      "EXCEPTION occurred while making movie(Exception), details: "
      "(TfrmMain_moviemaker_.cmdTestClick) The video-in source file does not exist: " +
      root_ + "/jobs/missing.jpx\r\n";
  std::string jobLog;
  ASSERT_TRUE(plat::readWholeFile(root_ + "/jobs/job.log", jobLog));
  EXPECT_NE(jobLog.find(line), std::string::npos) << jobLog;
  EXPECT_EQ(jobsLog(), jobLog);
  // A second run of a job of the same name appends its block.
  writeJob();
  ASSERT_TRUE(start({"job=" + jobFile_}));
  EXPECT_EQ(maker_.waitExit(20000), 2) << maker_.outputText();
  EXPECT_EQ(count(jobsLog(), JOB_BEGIN_BANNER), 2);
  EXPECT_EQ(count(jobsLog(), JOB_END_BANNER), 2);
}

TEST_F(ReelwrightMakerProgram, StartedAsTheServerStartsItThePathInQuotesIsRead) {
  // The server's command line: the dummy token in the program name's place, the job's path in
  // double quotes (a folder with a blank in it), split by the Windows rules.
  fs::create_directories(root_ + "/jobs dir");
  jobFile_ = root_ + "/jobs dir/ReelwrightMaker.jbx";
  writeJob();
  plat::ProcessStartInfo info;
  info.applicationPath = hubtest::standinProgram("reelwrightmaker", "HUB_REELWRIGHTMAKER");
  info.commandLine = std::string(kDummy) + " --ui=console job=\"" + jobFile_ + "\"";
  for (const char* name : {"PATH", "PLAT_DESKTOP", "TZ"})
    if (const char* value = std::getenv(name)) info.environment.push_back(std::string(name) + "=" + value);
  info.environment.push_back("PLAT_APPDATA=" + root_ + "/appdata");
  info.environment.push_back("HOME=" + root_ + "/home");
  info.environment.push_back("TMPDIR=" + root_ + "/tmp");
  info.redirectOutput = true;
  std::unique_ptr<plat::Process> process = plat::Process::start(info);
  ASSERT_EQ(WaitForSingleObject(process->Handle(), 20000), WAIT_OBJECT_0);
  EXPECT_EQ(process->exitCode(), 2u);
  EXPECT_FALSE(FileExists(jobFile_));
  EXPECT_NE(jobsLog().find("The video-in source file does not exist: "), std::string::npos)
      << jobsLog();
}

TEST_F(ReelwrightMakerProgram, ALogsFolderThatCannotBeMadeKeepsTheFailedMoviesTwo) {
  writeJob();
  fs::create_directories(settings_);
  ASSERT_TRUE(plat::writeWholeFile(settings_ + "logs", "a file where the folder belongs"));
  ASSERT_TRUE(start({"job=" + jobFile_}));
  EXPECT_EQ(maker_.waitExit(20000), 2) << maker_.outputText();
  // The job's own log is written before the jobs log's folder is tried.
  std::string jobLog;
  ASSERT_TRUE(plat::readWholeFile(root_ + "/jobs/job.log", jobLog));
  EXPECT_NE(jobLog.find("Result code (possibly system exit code): 2\r\n"), std::string::npos);
}

TEST_F(ReelwrightMakerProgram, WithoutAJobThePageOpensAndEndsWithZeroOnClose) {
  ASSERT_TRUE(start({}));
  HWND main = HWND(0);
  for (int i = 0; i < 200 && main == HWND(0); ++i) {
    main = plat::FindWindowByTitlePrefix("", MOVIE_MAKER_CAPTION_PREFIX);
    if (main == HWND(0)) maker_.waitExit(100);
  }
  ASSERT_NE(main, HWND(0)) << maker_.outputText();
  PostMessage(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(maker_.waitExit(20000), 0) << maker_.outputText();
  EXPECT_EQ(jobsLog(), "");
  // The form's place is kept in the designed settings file.
  EXPECT_TRUE(FileExists(settings_ + "ReelwrightMaker.ini"));
}

}  // namespace
