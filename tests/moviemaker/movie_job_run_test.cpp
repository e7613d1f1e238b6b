// The movie maker's job run on its main form, with making and delivery ports of the test's own:
// the log lines and banners, the result codes of the guarded stages (the worst wins), the two
// log files (the job's own replaced, the jobs log grown by one whole block per run), email=false,
// emailaddress for one run, the companion files gone after the delivery step, and the command
// line's values with their refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_root.h"
#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/command_line_args.h"
#include "foundation/settings/files_folders.h"
#include "media/movie_job_file.h"
#include "moviemaker/main_moviemaker_form.h"
#include "moviemaker/movie_job_arguments.h"
#include "moviemaker/movie_job_logs.h"
#include "moviemaker/movie_job_result.h"
#include "plat/files.h"
#include "rtl/exception.h"
#include "vcl/application.h"
#include "vcl/memo.h"
#include "vcl/progress_bar.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

namespace fs = std::filesystem;

// A making port that makes nothing: it answers a sound file name, or raises.
class FakeMaking : public IMovieMaking {
 public:
  explicit FakeMaking(std::optional<std::string> failure) : failure_(std::move(failure)) {}
  std::string makeMovie(TfrmMain_moviemaker_& form, const TReelwrightMakerJobRec&) override {
    // The call is counted and its line logged before any raise, so a failing run still shows one
    // call and "Making movie..." in the memo.
    ++calls;
    form.addLogLine("Making movie...");
    if (failure_) throw Exception(*failure_);
    // The stage test expects this same name in each recorded delivery, which shows that doJob
    // hands the making step's answer on to the delivery port.
    return "/movies/P.audioonly.wav";
  }
  int calls = 0;

 private:
  std::optional<std::string> failure_;
};

// One send attempt as the port saw it: `how` is "email" or "ftp", and `address` is the job's
// e-mail address in both cases.
struct DeliveryCall {
  std::string how, address, soundFileName;
};

// The calls go into a list that belongs to the fixture, because the form takes the port over and
// the tests can't ask the port afterwards. The port keeps a reference, so the list must outlive
// it.
class FakeDelivery : public IMovieDelivery {
 public:
  FakeDelivery(std::vector<DeliveryCall>& calls, bool fails) : calls_(calls), fails_(fails) {}
  void sendMovieViaEmail(TfrmMain_moviemaker_&, const TReelwrightMakerJobRec& job,
                         const std::string& sound) override {
    // Recorded before the raise, so an attempt that fails leaves its record too.
    calls_.push_back({"email", job.emailAddress, sound});
    if (fails_) throw Exception("SMTP refused");
  }
  void sendMovieViaFtp(TfrmMain_moviemaker_&, const TReelwrightMakerJobRec& job,
                       const std::string& sound) override {
    calls_.push_back({"ftp", job.emailAddress, sound});
    if (fails_) throw Exception("FTP refused");
  }

 private:
  std::vector<DeliveryCall>& calls_;
  bool fails_;
};

// Splits at CR LF. The CR LF after the last line gives no extra empty line: "a", CR LF, CR LF,
// "b", CR LF becomes "a", "", "b". Empty text gives no lines at all.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    // A last line without CR LF runs to the end of the text; `start` then lands past the end and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A file that can't be read gives a marker instead of an empty text, so a comparison fails with a
// readable reason.
std::string fileText(const std::string& name) {
  std::string text;
  return plat::readWholeFile(name, text) ? text : std::string("<missing>");
}

class MovieJobRun : public ::testing::Test {
 protected:
  // The program path is set before the settings folder is asked for and before the form is
  // created, so that both work under the override.
  void SetUp() override {
    setProgramFilePathOverride("/opt/veltrane/ReelwrightMaker");
    // An installed maker has its settings folder: the form keeps its place there.
    fs::create_directories(getSettingsFolder());
    Application->CreateForm(form);
  }
  // The application is reset while the overrides still hold; after that they are undone, so the
  // next test does not inherit this one's command line or program path.
  void TearDown() override {
    vcl::resetApplication();
    setCommandLineArgumentsOverride(std::nullopt);
    setProgramFilePathOverride("");
  }
  // The raw pointer is taken before the move empties the unique_ptr. It lets a test read `calls`,
  // and may be used only as long as the form holds this port, so not after the next wireMaking.
  FakeMaking* wireMaking(std::optional<std::string> failure) {
    auto making = std::make_unique<FakeMaking>(std::move(failure));
    FakeMaking* raw = making.get();
    form->setMovieMaking(std::move(making));
    return raw;
  }
  void wireDelivery(bool fails) { form->setMovieDelivery(std::make_unique<FakeDelivery>(deliveries, fails)); }
  // A plain file where the jobs log's folder should be: it cannot be made (whoever runs).
  void blockJobsLogFolder() {
    // The parent folder must exist for the file to be written, while the name of the logs folder
    // must still be free; the stage test removes what is there before it calls this.
    fs::create_directories(getSettingsFolder());
    saveStringToFile("not a folder", getSettingsFolder() + MOVIE_MAKER_JOBS_LOG_FOLDER);
  }
  std::vector<std::string> memo() const { return linesOf(form->memoLog->Lines()->Text()); }

  // The progress test depends on this clock: two calls without an advance between them fall on the
  // same instant.
  hubtest::VirtualTime clock_;
  vcl::ScopedDialogScript dialogs_;
  TfrmMain_moviemaker_* form = nullptr;
  std::vector<DeliveryCall> deliveries;
};

TEST_F(MovieJobRun, AMadeMovieLogsTheBannersAndWritesBothLogs) {
  wireMaking(std::nullopt);
  wireDelivery(false);
  TReelwrightMakerJobRec job;
  job.logFileName = hubtest::testTempPath("job.log");
  // The old text makes the later comparison meaningful: had the run appended to the file, it would
  // differ from the memo.
  saveStringToFile("an older run's text", job.logFileName);

  EXPECT_EQ(form->doJob(job), 0);
  const std::vector<std::string> lines = memo();
  ASSERT_EQ(lines.size(), 7u) << form->memoLog->Lines()->Text();
  EXPECT_EQ(lines[0], JOB_BEGIN_BANNER);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2].rfind("Date/time of new job: ", 0), 0u);
  // The date itself is not compared, just the prefix and the length. The mask has 17 characters, 8
  // for the date, a blank and 8 for the time, so a field written with one digit would fail.
  EXPECT_EQ(lines[2].size(), std::string("Date/time of new job: mm/dd/yy hh:nn:ss").size());
  EXPECT_EQ(lines[3], "Making movie...");
  EXPECT_EQ(lines[4], "Result code (possibly system exit code): 0");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], JOB_END_BANNER);
  // Every line followed by CR LF, in both files; the job's own log is replaced.
  const std::string text = form->memoLog->Lines()->Text();
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(fileText(job.logFileName), text);
  EXPECT_EQ(fileText(getMovieMakerJobsLogFileName()), text);
  // The job record was left as constructed apart from its log name, so this also shows that a
  // delivery has to be asked for.
  EXPECT_TRUE(deliveries.empty());
}

// One row of the stage table: the flags set up the job, its ports and its arguments, and the rest
// is what to expect. `delivered` is compared just for rows whose deliveries succeed, so a failing
// row leaves it empty although attempts are recorded.
struct StageCase {
  const char* name;
  bool movieFails;
  bool email, ftp;
  bool deliveryFails;
  bool emailFalse;
  bool logsBlocked;
  int32_t result;
  std::vector<std::string> lines;  // the stage lines between the date and the result line
  std::vector<std::string> delivered;
};

// The rows share one form, so each must replace the ports, the arguments and the logs folder that
// the row before left behind.
TEST_F(MovieJobRun, EachGuardedStageGivesItsCodeAndTheWorstWins) {
  const std::string logsFolder = getSettingsFolder() + "logs/";
  const std::string madeFails = "EXCEPTION occurred while making movie(Exception), details: broken store";
  const std::string mailFails = "EXCEPTION occurred while sending movie via E-mail(Exception), details: SMTP refused";
  const std::string ftpFails = "EXCEPTION occurred while sending movie via FTP(Exception), details: FTP refused";
  const std::string logsFail =
      "EXCEPTION occurred while finishing up and logging results(Exception), details: "
      "(TfrmMain_moviemaker_.doJob) Unable to create the directories needed for the log file: " +
      logsFolder;
  // The rows give 2 for a failed making, 3 for a failed delivery and 4 for failed logging. Of two
  // failures the lower code is returned: mail failing (3) with the logs blocked (4) gives 3. A
  // failed making skips both deliveries, but a failed mail does not stop the FTP step.
  const StageCase cases[] = {
      {"made, nothing to deliver", false, false, false, false, false, false, 0, {}, {}},
      {"made and mailed", false, true, false, false, false, false, 0, {}, {"email"}},
      {"made, mailed and sent by FTP", false, true, true, false, false, false, 0, {}, {"email", "ftp"}},
      {"movie fails: no delivery tried", true, true, true, false, false, false, 2, {madeFails}, {}},
      {"mail fails", false, true, false, true, false, false, 3, {mailFails}, {}},
      {"both deliveries fail", false, true, true, true, false, false, 3, {mailFails, ftpFails}, {}},
      {"email=false: nothing sent", false, true, true, false, true, false, 0, {}, {}},
      {"logs fail after a made movie", false, false, false, false, false, true, 4, {}, {}},
      {"logs fail after a failed movie", true, false, false, false, false, true, 2, {madeFails}, {}},
      {"logs fail after a failed delivery", false, true, false, true, false, true, 3, {mailFails}, {}},
  };
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes a folder as well as the plain file a blocked row leaves. The jobs log thus starts
    // anew in each row and can be compared with the memo of a single run.
    fs::remove_all(getSettingsFolder() + "logs");
    if (c.logsBlocked) blockJobsLogFolder();
    deliveries.clear();
    FakeMaking* making = wireMaking(c.movieFails ? std::optional<std::string>("broken store")
                                                 : std::nullopt);
    wireDelivery(c.deliveryFails);
    TMovieJobArguments arguments;
    arguments.deliveriesSuppressed = c.emailFalse;
    // Set in each row, also with the default values, or the suppression of the email=false row
    // would carry over to the rows after it.
    form->setJobArguments(arguments);
    TReelwrightMakerJobRec job;
    job.emailMovie = c.email;
    job.ftpMovie = c.ftp;

    EXPECT_EQ(form->doJob(job), c.result);
    EXPECT_EQ(making->calls, 1);
    std::vector<std::string> delivered;
    for (const DeliveryCall& d : deliveries) {
      delivered.push_back(d.how);
      EXPECT_EQ(d.soundFileName, "/movies/P.audioonly.wav");
    }
    // In failing rows the attempts are proved by the log lines instead: "both deliveries fail"
    // expects the mail line and then the FTP line.
    if (!c.deliveryFails) {
      EXPECT_EQ(delivered, c.delivered);
    }

    std::vector<std::string> expected{"Making movie..."};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    // The result line shows the code before the logging step; a logging failure's line exists
    // in the memo only, after the END banner.
    const int32_t logged = c.logsBlocked && c.result == 4 ? 0 : c.result;
    expected.push_back("Result code (possibly system exit code): " + std::to_string(logged));
    expected.push_back("");
    expected.push_back(JOB_END_BANNER);
    if (c.logsBlocked) expected.push_back(logsFail);
    std::vector<std::string> lines = memo();
    // The first three lines are the BEGIN banner, an empty line and the date, which the comparison
    // skips. Without this check a shorter memo would put begin() + 3 past the end.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), expected);
    // In a blocked row a plain file stands where the folder belongs, so there is no jobs log to
    // read.
    if (!c.logsBlocked) {
      EXPECT_EQ(fileText(getMovieMakerJobsLogFileName()), form->memoLog->Lines()->Text());
    }
  }
}

TEST_F(MovieJobRun, TheDeliveryNotInThisBuildEndsWithThreeAndSaysWhy) {
  wireMaking(std::nullopt);
  form->setMovieDelivery(newMovieDeliveryNotInThisBuild());
  TReelwrightMakerJobRec job;
  job.emailMovie = true;
  job.emailAddress = "carol@example.com";
  // Both deliveries are asked for, so that the FTP message below proves that the second one is
  // tried after the first has failed.
  job.ftpMovie = true;
  EXPECT_EQ(form->doJob(job), 3);
  const std::string log = fileText(getMovieMakerJobsLogFileName());
  // The CR LF on both sides makes the search match a whole line, not a part of a longer one.
  EXPECT_NE(log.find("\r\nEXCEPTION occurred while sending movie via E-mail(Exception), details: "
                     "delivery is not in this build\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\r\nEXCEPTION occurred while sending movie via FTP(Exception), details: "
                     "delivery is not in this build\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Result code (possibly system exit code): 3\r\n"), std::string::npos);
}

TEST_F(MovieJobRun, TheMakingNotInThisBuildEndsWithTwo) {
  form->setMovieMaking(newMovieMakingNotInThisBuild());
  wireDelivery(false);
  TReelwrightMakerJobRec job;
  // The job asks for mail, so the empty list below is due to the failed making and not to a job
  // without deliveries.
  job.emailMovie = true;
  EXPECT_EQ(form->doJob(job), 2);
  EXPECT_TRUE(deliveries.empty());
  EXPECT_NE(fileText(getMovieMakerJobsLogFileName())
                .find("EXCEPTION occurred while making movie(Exception), details: "
                      "(TfrmMain_moviemaker_.makeMovie) movie making is not in this build\r\n"),
            std::string::npos);
}

TEST_F(MovieJobRun, TheJobsLogGrowsByOneWholeBlockPerRun) {
  wireMaking(std::nullopt);
  wireDelivery(false);
  TReelwrightMakerJobRec job;
  EXPECT_EQ(form->doJob(job), 0);
  // Copied before the second run, because the memo is emptied for it.
  const std::string first = form->memoLog->Lines()->Text();
  // The second run fails on purpose: a failed run has to add its complete block too.
  wireMaking(std::string("second run fails"));
  EXPECT_EQ(form->doJob(job), 2);
  const std::string second = form->memoLog->Lines()->Text();
  // The memo holds one run only; the jobs log both, each from its BEGIN to its END.
  EXPECT_EQ(linesOf(second)[0], JOB_BEGIN_BANNER);
  // An exact comparison, so nothing may stand between the two blocks, not even an empty line.
  EXPECT_EQ(fileText(getMovieMakerJobsLogFileName()), first + second);
}

TEST_F(MovieJobRun, TheAddressArgumentChangesThisRunOnlyAndCompanionFilesGoAfterDelivery) {
  wireMaking(std::nullopt);
  wireDelivery(false);
  TMovieJobArguments arguments;
  // The flag marks the address as given; the job's own address is overridden for the delivery port
  // alone.
  arguments.emailAddressGiven = true;
  arguments.emailAddress = "dave@example.com";
  form->setJobArguments(arguments);
  TReelwrightMakerJobRec job;
  job.emailMovie = true;
  job.emailAddress = "carol@example.com";
  job.emailBodyFileName = hubtest::testTempPath("evernote-email-body.html");
  job.ftpDetailsFileName = hubtest::testTempPath("evernote-ftp-body.html");
  // Both files must exist before the run, or their absence afterwards would prove nothing.
  saveStringToFile("body", job.emailBodyFileName);
  saveStringToFile("details", job.ftpDetailsFileName);

  EXPECT_EQ(form->doJob(job), 0);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].address, "dave@example.com");
  // The override must not be written back into the caller's record.
  EXPECT_EQ(job.emailAddress, "carol@example.com");
  EXPECT_FALSE(FileExists(job.emailBodyFileName));
  EXPECT_FALSE(FileExists(job.ftpDetailsFileName));
}

TEST_F(MovieJobRun, ProgressShowsAtMostTenStepsASecondAndAlwaysTheMaximum) {
  int taken = 0;
  // `taken` counts the posted WM_NULL messages that reach the application. It rises when
  // showProgress runs the message loop, so it tells a step that was shown from one that was left
  // out.
  Application->OnMessage = [&taken](MSG& msg, bool&) { taken += msg.message == WM_NULL; };
  // A message waiting in the queue is taken when the loop runs.
  auto progress = [&](int percent) {
    PostMessage(form->Handle(), WM_NULL, 0, 0);
    form->showProgress(percent);
    return taken;
  };
  EXPECT_EQ(progress(10), 1);
  EXPECT_EQ(form->JvProgressBar1->Position(), 10);
  EXPECT_EQ(progress(20), 1);  // the same instant: left out
  EXPECT_EQ(form->JvProgressBar1->Position(), 10);
  // At 99 ms after the step to 10 the next one is still left out, and its message is not taken.
  clock_->advance(99);
  // Set back to a known 1 after the clock has moved, so the next expectation counts from here.
  taken = 1;
  EXPECT_EQ(progress(30), 1);
  EXPECT_EQ(form->JvProgressBar1->Position(), 10);
  // This makes 100 ms since 10 was shown, but just 1 ms since 30 was asked for. That 40 is shown
  // proves the interval counts from the last step shown; steps left out do not prolong it.
  clock_->advance(1);
  taken = 1;
  EXPECT_EQ(progress(40), 2);  // 100 ms after the last step shown
  EXPECT_EQ(form->JvProgressBar1->Position(), 40);
  // The clock has not moved since 40, so another value would be left out here. 150 is above the
  // range and ends at position 100.
  EXPECT_EQ(progress(150), 3);  // the maximum is always shown
  EXPECT_EQ(form->JvProgressBar1->Position(), 100);
  form->resetProgress();
  EXPECT_EQ(form->JvProgressBar1->Position(), 0);
  // The handler refers to the local `taken`, so it has to go before this function returns.
  Application->OnMessage = nullptr;
}

struct StartUpCase {
  const char* name;
  std::vector<std::string> arguments;
  int32_t exitCode;
  bool terminated;
  bool sent;
};

TEST_F(MovieJobRun, StartUpRunsTheCommandLinesJobToItsExitCode) {
  const std::string jobFile = hubtest::testTempPath("ReelwrightMaker.jbx");
  const std::string dummy = "SDGBPUCFZKWR=kscesgdfs";
  const StartUpCase cases[] = {
      {"delivery not in this build", {dummy, "job=" + jobFile}, 3, true, false},
      {"email=false", {dummy, "job=" + jobFile, "email=false"}, 0, true, false},
      {"noexit=true keeps the form", {dummy, "job=" + jobFile, "noexit=true"}, 3, false, false},
  };
  for (const StartUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Exit code and termination belong to the application, so each row starts with a new one. The
    // form pointer is filled again, as the form SetUp created goes with the old application.
    vcl::resetApplication();
    Application->CreateForm(form);
    // Both ports must be in place before Show, since the job starts from there.
    wireMaking(std::nullopt);
    form->setMovieDelivery(newMovieDeliveryNotInThisBuild());
    TReelwrightMakerJobRec job;
    job.emailMovie = true;
    job.emailAddress = "carol@example.com";
    // Written anew for each row, because a run deletes its job file.
    TReelwrightMakerJob().saveToFile(job, jobFile);
    setCommandLineArgumentsOverride(c.arguments);

    form->Show();
    // Nothing here calls doJob: showing the form and pumping the messages is enough to run the job
    // to its end.
    hubtest::pumpUntilIdle();
    EXPECT_TRUE(form->jobMode());
    EXPECT_EQ(form->jobRecord().emailAddress, "carol@example.com");
    EXPECT_FALSE(FileExists(jobFile));
    // With noexit=true the exit code is still 3, though the application is not terminated.
    EXPECT_EQ(Application->ExitCode(), c.exitCode);
    EXPECT_EQ(Application->Terminated(), c.terminated);
    // Compares two truth values: the message must be in the memo when the code is 3, and absent
    // when email=false skipped the delivery.
    EXPECT_EQ(form->memoLog->Lines()->Text().find("via E-mail(Exception), details: delivery is "
                                                  "not in this build") != std::string::npos,
              c.exitCode == 3);
    // A failing job reports through memo, log and exit code; a dialog would hold up a run that
    // nobody watches.
    EXPECT_TRUE(dialogs_.shown().empty());
  }
}

struct ArgumentsCase {
  std::vector<std::string> arguments;
  const char* error;  // nullptr: accepted
  bool jobGiven;
  bool exitWhenDone;
  bool suppressed;
  bool addressGiven;
};

TEST(MovieJobArguments, TheCommandLineIsReadAndItsRefusalsNamed) {
  const std::string notBoolean =
      "(stringToBoolean) The provided string does not contain a boolean value: ";
  const std::string tooLong =
      "(stringToCharArray_openarray_) The string is too long to fit in the given char array.";
  const std::string dummy = "SDGBPUCFZKWR=kscesgdfs";
  // Names and boolean values are taken in any case. exitWhenDone is true unless noexit=true, and
  // email=true changes nothing. An address of 240 characters is accepted, one of 241 refused.
  const ArgumentsCase cases[] = {
      {{dummy}, nullptr, false, true, false, false},
      {{dummy, "job=/j/ReelwrightMaker.jbx"}, nullptr, true, true, false, false},
      {{dummy, "JOB=/j/x.jbx", "NoExit=TRUE"}, nullptr, true, false, false, false},
      {{dummy, "job=/j/x.jbx", "noexit=false", "email=False"}, nullptr, true, true, true, false},
      {{dummy, "job=/j/x.jbx", "email=true"}, nullptr, true, true, false, false},
      {{dummy, "job=/j/x.jbx", "emailaddress=" + std::string(240, 'a')}, nullptr, true, true, false, true},
      {{dummy, "job=/j/x.jbx", "noexit=maybe"}, "maybe", true, true, false, false},
      {{dummy, "job=/j/x.jbx", "noexit=true", "email=no"}, "no", true, false, false, false},
      {{dummy, "job=/j/x.jbx", "emailaddress=" + std::string(241, 'a')}, "", true, true, false, false},
  };
  for (const ArgumentsCase& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    setCommandLineArgumentsOverride(c.arguments);
    // New for each row. Arguments read before a refusal keep their effect: with noexit=true
    // followed by email=no, exitWhenDone is already false when the exception comes.
    TMovieJobArguments a;
    std::string error;
    try {
      readMovieJobArguments(a);
    } catch (const Exception& e) {
      error = e.Message;
    }
    // Three outcomes: a null pointer expects no message, a text is the refused value that ends the
    // boolean message, and otherwise the length message is expected.
    const std::string expected = !c.error ? "" : *c.error ? notBoolean + c.error : tooLong;
    EXPECT_EQ(error, expected);
    EXPECT_EQ(a.jobGiven, c.jobGiven);
    EXPECT_EQ(a.exitWhenDone, c.exitWhenDone);
    EXPECT_EQ(a.deliveriesSuppressed, c.suppressed);
    EXPECT_EQ(a.emailAddressGiven, c.addressGiven);
  }
  // This test has no fixture whose TearDown would undo the override.
  setCommandLineArgumentsOverride(std::nullopt);
}

// Zero is success and loses to the other codes; among failures the lower number wins. A plain
// minimum would be wrong: for 0 and 4 it gives 0, while 4 is expected. Most pairs stand in both
// orders, since the result must not depend on the order.
TEST(MovieJobResult, TheWorseCodeWins) {
  const struct {
    int32_t a, b, worse;
  } cases[] = {{0, 0, 0}, {0, 4, 4}, {4, 3, 3}, {3, 4, 3}, {2, 4, 2}, {4, 2, 2},
               {3, 2, 2}, {2, 3, 2}, {1, 2, 1}, {0, 2, 2}, {2, 0, 2}};
  for (const auto& c : cases) EXPECT_EQ(worseJobResult(c.a, c.b), c.worse) << c.a << " " << c.b;
}

}  // namespace
