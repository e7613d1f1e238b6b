// The server's session recording in a Skype call of a telepresence user (the robot's client
// stand-in in its own process): the start and stop commands answered over a recording
// pipe-message carrier (one table: each refusal with its text and in its order, the replies, a
// second stop without an answer, both deliveries, the server's email=false), the three stores
// written and their names kept past the disconnect, the job file filled, and the movie maker a
// fake program in its own process that ends with each exit code: the guest's chat texts, the
// Errors and Log lines, no dialog. The note body's escaping and chat rows are checked on their
// own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/temp_root.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/command_line_args.h"
#include "foundation/settings/data_folders.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/pipe_cipher.h"
#include "foundation/text/vigenere_cipher.h"
#include "media/compressor_settings.h"
#include "media/fourcc.h"
#include "media/movie_job_companion_files.h"
#include "media/movie_job_file.h"
#include "media/movie_job_keys.h"
#include "plat/files.h"
#include "server/main_hubrion_form.h"
#include "server/reelwright_note_body.h"
#include "server/shipped_note_templates.h"
#include "server/smtp_tls_setting.h"
#include "server/support/call_events_fixture.h"
#include "server/support/dispatch_fixture.h"
#include "server/support/movie_recording_fixture.h"
#include "shellkit/recording_time_frame.h"
#include "skype/call_to_robot_host.h"
#include "skype/manage_skype_call_to_robot_form.h"
#include "transport/support/wire.h"
#include "vcl/button_controls.h"
#include "vcl/memo.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

namespace fs = std::filesystem;
using servertest::describe;
using servertest::PipeRequester;
using servertest::Reply;
using Params = servertest::RecordingParams;

const std::string kGuest = servertest::kRecordingGuest;

// --- a small AVI file (as the movie maker writes one): one video stream of 30 frames at 15 per
// second, padded to the size asked for.

void appendLe32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
std::string chunk(const std::string& id, const std::string& body) {
  std::string s = id;
  appendLe32(s, uint32_t(body.size()));
  s += body;
  if (body.size() % 2) s += '\0';
  return s;
}
std::string list(const std::string& kind, const std::string& type, const std::string& body) {
  return chunk(kind, type + body);
}
std::string aviOfSize(size_t size) {
  std::string strh = std::string("vids") + "DIB ";
  for (uint32_t field : {0u, 0u, 0u, 1u, 15u, 0u, 30u, 0u, 0u, 0u}) appendLe32(strh, field);
  strh += std::string(8, '\0');
  const std::string streams =
      list("LIST", "strl", chunk("strh", strh) + chunk("strf", std::string(40, '\0')));
  const std::string hdrl = list("LIST", "hdrl", chunk("avih", std::string(56, '\0')) + streams);
  const std::string empty = list("RIFF", "AVI ", hdrl + list("LIST", "movi", ""));
  // The padding inside the movie list (its own header is 8 bytes, kept even).
  size_t pad = size > empty.size() + 8 ? size - empty.size() - 8 : 0;
  pad -= pad % 2;
  std::string movi = list("LIST", "movi", pad ? chunk("JUNK", std::string(pad, '\0')) : "");
  std::string file = list("RIFF", "AVI ", hdrl + movi);
  while (file.size() < size) file += '\0';  // an odd size: one byte after the RIFF list
  return file;
}

void writeFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class MovieRecordingTest : public servertest::MovieRecordingFixture {
 protected:
  // The text in a chat message to the guest (a message of several lines may be journalled
  // over several lines).
  bool guestToldOf(const std::string& text) {
    return waitFor([&] {
      std::string journal;
      for (const std::string& line : robot_->journal()) journal += line + "\n";
      const size_t message = journal.find("MESSAGE " + kGuest + " ");
      return message != std::string::npos && journal.find(text, message) != std::string::npos;
    });
  }
  std::string errors() const { return main_->memoErrors->Lines()->Text(); }
  std::string log() const { return main_->memoLog->Lines()->Text(); }
};

// The commands' answers in order, as the remote client reads them from the pipe.
TEST_F(MovieRecordingTest, TheCommandsAreAnsweredInTheirOrderOverThePipe) {
  installFakeMovieMaker(3);
  PipeRequester requester;
  const std::string noCompressors =
      "Hubrion has not been configured for movie recording yet (compressors not selected).  "
      "Please contact the robot owner and ask them to do this.  The command to start recording a "
      "movie was not executed.";
  const std::string noEmail =
      "Hubrion does not have a valid set of E-mail server settings yet.  Please contact the robot "
      "owner and ask them to do this since E-mail delivery of the movie was requested.  The "
      "command to start recording a movie was not executed.";
  const std::string notEnabled =
      "Movie recording is not enabled so the request to record a movie can not be executed.  "
      "Please contact the robot owner and ask them to enable recording.";
  const std::string stillMaking =
      "A previous or current movie recording session has not finished yet.  Please wait until it "
      "has completely finished.  The command to start recording a movie was not executed.";
  const std::string notRecording =
      "A movie recording is not in progress so the request to stop recording a movie was not "
      "executed.";
  const Params email = {{"EMAIL_DELIVERY_REQUESTED", Variant(true)},
                        {"DEST_EMAIL_ADDRESS", Variant("notes@example.org")}};
  struct Step {
    std::function<void()> before;
    std::string command;
    Params params;
    std::vector<std::string> answers;  // "simple text" or "error text"; empty: no answer
  };
  const Step steps[] = {
      // Every check fails: the compressors are named first.
      {[&] { main_->switchRecordingOnOff_->SetChecked(false); }, "START_RECORDING_REELWRIGHT",
       email, {"error " + noCompressors}},
      {[&] { configureRecording(false); }, "START_RECORDING_REELWRIGHT", email,
       {"error " + noEmail}},
      // Without e-mail the untested settings do not matter; the switch is next.
      {nullptr, "START_RECORDING_REELWRIGHT", {}, {"error " + notEnabled}},
      {nullptr, "STOP_RECORDING_REELWRIGHT", {}, {"error " + notRecording}},
      // A stop after a stop that found no recording: nothing until a recording starts.
      {nullptr, "STOP_RECORDING_REELWRIGHT", {}, {}},
      // Switched on while the e-mail settings are untested: it turns itself off again.
      {[&] { main_->switchRecordingOnOff_->SetChecked(true); }, "START_RECORDING_REELWRIGHT", {},
       {"error " + notEnabled}},
      {[&] {
         testedEmailSettings();
         main_->switchRecordingOnOff_->SetChecked(true);
       },
       "START_RECORDING_REELWRIGHT", {}, {"simple Movie recording has begun."}},
      {nullptr, "START_RECORDING_REELWRIGHT", {}, {"error " + stillMaking}},
      {nullptr, "STOP_RECORDING_REELWRIGHT", {}, {"simple Movie recording has halted."}},
      {nullptr, "STOP_RECORDING_REELWRIGHT", {}, {}},
      // The movie maker still runs: a new start is refused.
      {nullptr, "START_RECORDING_REELWRIGHT", {}, {"error " + stillMaking}},
  };
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(++n) + " " + step.command);
    if (step.before) step.before();
    std::vector<std::string> answers;
    for (const Reply& r : send(requester, step.command, step.params)) {
      EXPECT_TRUE(r.kind == "simple" || r.errorType == "GENERAL_ERROR") << describe({r});
      answers.push_back((r.kind == "simple" ? "simple " : "error ") + r.text);
    }
    EXPECT_EQ(answers, step.answers);
  }
  ASSERT_TRUE(movieMakerStarted());
  letMovieMakerEnd();
  // The refusals' lines in the Remote Requests Log, in their order.
  const std::string requests = main_->memoLog_cmdrequests_->Lines()->Text();
  size_t at = 0;
  for (const char* line :
       {"recording has not been configured yet (compressors not selected) so the "
        "Start-Recording-Reelwright command was not be started.",
        "the E-mail server settings have not been configured yet so the Start-Recording-Reelwright "
        "command was not be started since E-mail delivery was requested.",
        "recording is not enabled so the Start-Recording-Reelwright command was not executed.",
        "a recording is not in progress so the Stop-Recording-Reelwright command was not "
        "executed.",
        "the Start-Recording-Reelwright command was successful.",
        "a recording is already in progress so the Start-Recording-Reelwright command was not be "
        "started.",
        "the Stop-Recording-Reelwright command was successful."}) {
    at = requests.find(std::string("Notifying return-to-sender that ") + line, at);
    EXPECT_NE(at, std::string::npos) << line << "\n" << requests;
  }
}

TEST_F(MovieRecordingTest, ARecordingWritesItsStoresAndTheJobAndStartsTheMovieMakerOnIt) {
  installFakeMovieMaker(0);
  configureRecording(false);
  PipeRequester requester;
  ASSERT_EQ(send(requester, "START_RECORDING_REELWRIGHT", {{"FTP_DELIVERY_REQUESTED", Variant(true)},
                                                          {"OAUTH_TOKEN", Variant("tok&en")},
                                                          {"OAUTH_VERIFIER",
                                                           Variant("a verifier = with spaces")}})
                .size(),
            1u);
  EXPECT_TRUE(main_->isRecording());
  // The call manager marks the chat lines with the movie index from the recording's start.
  EXPECT_TRUE(main_->getCallToRobotHost()->isRecording());
  EXPECT_EQ(main_->getCallToRobotHost()->recordingStartedAt(),
            main_->frameRecordingTime1->startTime());
  EXPECT_NE(main_->frameRecordingTime1->startTime(), 0.0);
  // The streams got the three writers; what they append lands in the stores.
  ASSERT_TRUE(streams_.videoWriter && streams_.audioInWriter && streams_.audioOutWriter);
  const std::string picture = "\xFF\xD8 a picture \xFF\xD9";
  streams_.videoWriter->addRecord(0, picture.data(), int32_t(picture.size()));
  const int16_t samples[80] = {1, 2, 3};
  streams_.audioInWriter->addRecord(0, samples, sizeof samples);
  streams_.transmitAudioToRobot(samples, sizeof samples);
  streams_.adjustments = {true, 2, 77};
  // The disconnect closes the writers first (as the call's end does): the stop still finds the
  // stores by the names kept from their creation.
  main_->stopVideoRecording();
  main_->stopAudioInRecording();
  main_->stopAudioOutRecording();
  EXPECT_FALSE(streams_.videoWriter || streams_.audioInWriter || streams_.audioOutWriter);
  ASSERT_EQ(send(requester, "STOP_RECORDING_REELWRIGHT").size(), 1u);
  ASSERT_TRUE(movieMakerStarted());
  EXPECT_FALSE(main_->isRecording());
  EXPECT_FALSE(main_->getCallToRobotHost()->isRecording());
  EXPECT_TRUE(main_->FRecordingInProgress);  // until the movie maker ends

  // The program's one argument: job= and the path, no quotes (there is no shell).
  EXPECT_EQ(readFile(programFolder_ + "/arguments"), "job=" + main_->FJobFileName + "\n");
  EXPECT_EQ(main_->FJobFileName, getJobsFolder() + "ReelwrightMaker.jbx");
  struct stat st {};
  ASSERT_EQ(::stat(main_->FJobFileName.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  TJvVigenereCipher cipher;
  cipher.setKey(std::string(kJobFileKey));
  TReelwrightMakerJobRec job;
  loadReelwrightMakerFromFile(&cipher, main_->FJobFileName, job);
  EXPECT_EQ(job.videoInFileName, main_->FVideoStoreFileName);
  EXPECT_EQ(job.audioInFileName, main_->FAudioInStoreFileName);
  EXPECT_EQ(job.audioOutFileName, main_->FAudioOutStoreFileName);
  for (const std::string& store : {job.videoInFileName, job.audioInFileName, job.audioOutFileName})
    EXPECT_TRUE(FileExists(store)) << store;
  EXPECT_GT(getFileSize64(job.audioOutFileName), int64_t(sizeof samples));
  EXPECT_EQ(job.outputMovieFileName.rfind(getAppDataSubFolder("recordings"), 0), 0u);
  EXPECT_NE(job.outputMovieFileName.find("Reelwright"), std::string::npos);
  EXPECT_EQ(job.logFileName, getFullLogFilePath() + "reelwright.log");
  EXPECT_FALSE(job.emailMovie);
  EXPECT_TRUE(job.ftpMovie);
  // The FTP details carry the request whole, its sign-in fields included, in the companion
  // file's cipher.
  const std::string details = loadCompanionFile(job.ftpDetailsFileName);
  EXPECT_NE(details.find("noteTitle=Reelwright - between host"), std::string::npos) << details;
  EXPECT_NE(details.find("tok&en"), std::string::npos) << details;
  // The request is in the wire form the movie maker reads back: every field whole.
  const std::string label = "startRecoReelwrightSerialized=";
  ASSERT_NE(details.find(label), std::string::npos) << details;
  IPtr<TStartRecordingReelwright> back(new TStartRecordingReelwright());
  EXPECT_NO_THROW(back->setFromNvp2String(details.substr(details.find(label) + label.size())));
  EXPECT_EQ(back->getOAuthToken(), "tok&en");
  EXPECT_EQ(back->getOAuthVerifier(), "a verifier = with spaces");
  EXPECT_TRUE(back->getFtpDeliveryRequested());
  ASSERT_EQ(::stat(job.ftpDetailsFileName.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The movie of 1,000,001 bytes is 2 MB; the guest hears of it.
  writeFile(job.outputMovieFileName, aviOfSize(1000001));
  ASSERT_EQ(getFileSize64(job.outputMovieFileName), 1000001);
  letMovieMakerEnd();
  EXPECT_TRUE(guestToldOf("Your Reelwright has been created successfully and has been uploaded "
                          "to your Evernote account.It should be visible in your Evernote account "
                          "shortly."));
  EXPECT_TRUE(guestToldOf("Final movie size: 2 MB."));
  EXPECT_TRUE(guestToldOf("Duration: "));
  EXPECT_NE(log().find("Final movie size: 2 MB."), std::string::npos) << log();
  EXPECT_NE(log().find("Launching ReelwrightMaker to make a movie with your current compression "
                       "settings, please wait.  This will take a few minutes..."),
            std::string::npos);
  EXPECT_EQ(errors(), "");
}

TEST_F(MovieRecordingTest, DeliveriesByEmailFtpBothAndTheCommandLinesEmailFalse) {
  installFakeMovieMaker(0);
  configureRecording(true);
  fs::create_directories(getReelwrightTemplatesFolder());
  writeFile(getReelwrightTemplatesFolder() + REELWRIGHT_NOTE_TEMPLATE_FILE,
            "<p>%ORPHAN_TAGS_INCLUDE%</p><p>%USER_COMMENT%</p><table>%SKYPE_CHATS%</table>");
  const Params email = {{"EMAIL_DELIVERY_REQUESTED", Variant(true)},
                        {"DEST_EMAIL_ADDRESS", Variant("notes@example.org")},
                        {"EVERNOTE_NOTEBOOK", Variant("  Trips ")},
                        {"EVERNOTE_TAGS", Variant("robot,Robot,zoo")},
                        {"EVERNOTE_COMMENT", Variant("%SKYPE_CHATS% <b>&")}};
  struct Case {
    std::string name;
    Params params;
    std::vector<std::string> commandLine;
    bool launched, emailMovie, ftpMovie;
  };
  Params both = email;
  both.push_back({"FTP_DELIVERY_REQUESTED", Variant(true)});
  const Case cases[] = {
      {"e-mail", email, {}, true, true, false},
      {"both", both, {}, false, false, false},
      // email=false: the e-mail request falls through to the FTP check; none: no delivery.
      {"email=false", email, {"email=false"}, true, false, false},
  };
  // The movie maker's SMTP TLS mode, a setting of the server, travels in the job.
  saveSmtpTlsMode(MOVIE_MAKER_APPLICATION_NAME, ttmRequired);
  const std::vector<std::string> arguments = getCommandLineArguments();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = arguments;
    args.insert(args.end(), c.commandLine.begin(), c.commandLine.end());
    setCommandLineArgumentsOverride(args);
    installFakeMovieMaker(0);
    fs::remove(programFolder_ + "/arguments");
    PipeRequester requester;
    EXPECT_EQ(describe(send(requester, "START_RECORDING_REELWRIGHT", c.params)),
              describe({Reply{"simple", "Movie recording has begun.", "", false}}));
    EXPECT_EQ(describe(send(requester, "STOP_RECORDING_REELWRIGHT")),
              describe({Reply{"simple", "Movie recording has halted.", "", false}}));
    if (!c.launched) {
      EXPECT_FALSE(main_->FRecordingInProgress);
      EXPECT_TRUE(guestToldOf("You can not specify both E-mail and FTP delivery."));
      EXPECT_NE(errors().find("An error occurred during an attempt to create a Reelwright."),
                std::string::npos);
      EXPECT_FALSE(FileExists(programFolder_ + "/arguments"));
      continue;
    }
    ASSERT_TRUE(movieMakerStarted());
    EXPECT_EQ(main_->FJobRec.emailMovie, c.emailMovie);
    EXPECT_EQ(main_->FJobRec.ftpMovie, c.ftpMovie);
    if (c.emailMovie) {
      EXPECT_EQ(main_->FJobRec.emailAddress, "notes@example.org");
      EXPECT_EQ(main_->FJobRec.emailSubject,
                "Reelwright - between host bob and guest alice. @Trips #robot #zoo");
      EXPECT_STREQ(main_->FJobRec.emailServerSettings.userName, "hub");
      EXPECT_EQ(main_->FJobRec.smtpTlsMode, uint8_t(ttmRequired));
      const std::string body = loadCompanionFile(main_->FJobRec.emailBodyFileName);
      // The comment stays text: its label-like part is no label, its markup no markup.
      EXPECT_NE(body.find("<p>&#37;SKYPE_CHATS&#37; &lt;b&gt;&amp;</p>"), std::string::npos)
          << body;
      EXPECT_NE(body.find("<p><!-- NO ORPHAN TAGS --></p>"), std::string::npos) << body;
    }
    writeFile(main_->FJobRec.outputMovieFileName, aviOfSize(5000));
    letMovieMakerEnd();
    if (!c.emailMovie) {
      EXPECT_TRUE(guestToldOf(
          "Your Reelwright has been created successfully and is kept on the robot's server."));
    }
  }
  setCommandLineArgumentsOverride(arguments);
}

// Each exit code of the movie maker and what the guest, the Errors and the Log get;
// no dialog (the dialog script expects none).
TEST_F(MovieRecordingTest, EachExitCodeOfTheMovieMakerReachesTheGuestAndTheErrorsTab) {
  configureRecording(false);
  const std::string failed =
      "The compression test failed with the following error message from ReelwrightMaker: ";
  const struct {
    int code;
    std::string text;
  } cases[] = {{1, "Job file not found"},
               {2, "Movie creation process failed"},
               {3, "Unable to E-mail movie"},
               {4, "Operation succeeded but logging failed"},
               {9, "(invalid exit code)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    installFakeMovieMaker(c.code);
    fs::remove(programFolder_ + "/arguments");
    main_->memoErrors->Lines()->Clear();
    PipeRequester requester;
    send(requester, "START_RECORDING_REELWRIGHT");
    send(requester, "STOP_RECORDING_REELWRIGHT");
    ASSERT_TRUE(movieMakerStarted());
    writeFile(main_->FJobRec.logFileName, "job log of code " + std::to_string(c.code));
    letMovieMakerEnd();
    EXPECT_TRUE(guestToldOf(failed + c.text));
    EXPECT_NE(errors().find(failed + c.text), std::string::npos) << errors();
    EXPECT_NE(errors().find("Details: "), std::string::npos);
    EXPECT_NE(errors().find("job log of code " + std::to_string(c.code)), std::string::npos);
    EXPECT_NE(log().find(failed + c.text), std::string::npos);
    if (c.code == 1) {
      EXPECT_NE(errors().find(main_->FJobFileName), std::string::npos);
    }
  }
  // A movie maker that is not there: the designed message, to the guest as well.
  fs::remove(programFolder_ + "/reelwrightmaker");
  PipeRequester requester;
  send(requester, "START_RECORDING_REELWRIGHT");
  send(requester, "STOP_RECORDING_REELWRIGHT");
  EXPECT_FALSE(main_->FRecordingInProgress);
  EXPECT_TRUE(guestToldOf("Unable to find ReelwrightMaker: " + programFolder_ + "/reelwrightmaker"));
}

// --- the note body ---

// The server ships the note templates a mailed movie's body is made from: installed where the
// body is made, they hold every label in order; a second install writes nothing, and an owner's
// own copy stays.
TEST_F(MovieRecordingTest, TheShippedNoteTemplatesMakeTheMailedBodyAndTheOwnersCopyStays) {
  EXPECT_EQ(installShippedNoteTemplates(), 2);
  EXPECT_EQ(installShippedNoteTemplates(), 0);
  const std::string folder = hubtest::testTempPath("body") + "/";
  fs::create_directories(folder);
  const std::string file = makeEmailBody(
      folder, {"zoo"}, false, "hubpilot: left & <right> (Movie index: 00:00:05)\n", "hubpilot",
      "100% mine");
  std::ifstream in(file, std::ios::binary);
  const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* part :
       {"<li>zoo</li>", "100&#37; mine",
        "<TR><TD BGCOLOR=\"#ffcccc\">hubpilot</TD><TD class=\"chatMessage\">left &amp; "
        "&lt;right&gt;</TD><TD class=\"movieTimeIndex\">00:00:05</TD></TR>"})
    EXPECT_NE(body.find(part), std::string::npos) << part << "\n" << body;
  for (const char* label : {"%ORPHAN_TAGS_INCLUDE%", "%ORPHAN_TAGS%", "%USER_COMMENT%",
                            "%SKYPE_CHATS%"})
    EXPECT_EQ(body.find(label), std::string::npos) << label;

  const std::string own = getReelwrightEvernoteNoteTemplateFilename();
  writeFile(own, "<p>%ORPHAN_TAGS_INCLUDE% %USER_COMMENT% %SKYPE_CHATS%</p>");
  EXPECT_EQ(installShippedNoteTemplates(), 0);
  std::ifstream kept(own, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()),
            "<p>%ORPHAN_TAGS_INCLUDE% %USER_COMMENT% %SKYPE_CHATS%</p>");
}

TEST(ReelwrightNoteBodyTest, ChatRowsMarkTheGuestAndKeepOtherLinesWhole) {
  const std::string rows = buildChatRows(
      "alice: hi <there> (Movie index: 00:00:05)\n\n  bob:  ok %X% (Movie index: 00:01:00)  \n"
      "a line without an index\n",
      "alice");
  EXPECT_EQ(rows,
            "<TR><TD BGCOLOR=\"#ffcccc\">alice</TD><TD class=\"chatMessage\">hi &lt;there&gt;</TD>"
            "<TD class=\"movieTimeIndex\">00:00:05</TD></TR>"
            "<TR><TD BGCOLOR=\"#ccffcc\">bob</TD><TD class=\"chatMessage\">ok &#37;X&#37;</TD>"
            "<TD class=\"movieTimeIndex\">00:01:00</TD></TR>"
            "<TR><TD class=\"none\"></TD><TD class=\"chatMessage\">a line without an index</TD>"
            "<TD class=\"movieTimeIndex\"></TD></TR>");
}

TEST(ReelwrightNoteBodyTest, ASubstitutionNeedsItsLabelWithCaseAndReplacesAnyCase) {
  std::string text = "a %USER_COMMENT% b %user_comment%";
  doOneTemplateSubstitution(text, "%USER_COMMENT%", "x");
  EXPECT_EQ(text, "a x b x");
  std::string lower = "only %user_comment%";
  try {
    doOneTemplateSubstitution(lower, "%USER_COMMENT%", "x");
    ADD_FAILURE() << "no raise";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message,
              "(doOneTemplateSubstitution) Unable to find the substitution "
              "label(%USER_COMMENT%) in the target string.");
  }
  EXPECT_EQ(escapeNoteValue("100% \"a\" & <b>"), "100&#37; &quot;a&quot; &amp; &lt;b&gt;");
}

}  // namespace

namespace {

// The options wizard as the switch opens it: only whether it was shown modally.
class ShownWizard : public TForm {
 public:
  using TForm::TForm;
  int ShowModal() override {
    ++shown;
    return mrCancel;
  }
  int shown = 0;
};

// Turned on before recording is configured, the switch tells the person what is missing, goes
// off again and opens the options wizard; once configured it stays on and shows nothing.
TEST_F(MovieRecordingTest, TheSwitchOpensTheOptionsWizardUntilRecordingIsConfigured) {
  const std::string rest =
      "  The wizard that will help\r\nyou do that will be launched now.  Please complete the "
      "wizard before attempting to\r\nturn on recording.";
  ShownWizard wizard(nullptr);
  main_->setMovieMakerOptionsWizard(&wizard);
  struct Case {
    const char* what;
    std::function<void()> before;
    std::string text;  // "" for no box
    bool on;
  } cases[] = {
      {"no compressors", nullptr, "You have not configured Hubrion to create movies yet." + rest,
       false},
      {"e-mail untested", [&] { configureRecording(false); },
       "You have not configured Hubrion to deliver movies by E-mail yet." + rest, false},
      {"configured", [&] { testedEmailSettings(); }, "", true},
  };
  int opened = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main_->switchRecordingOnOff_->SetChecked(false);  // the form starts with it on
    if (c.before) c.before();
    vcl::ScopedDialogScript dialogs;
    if (!c.text.empty())
      dialogs.expect("Movie Creation Configuration Required").withText(c.text).answer(mrOk);
    main_->switchRecordingOnOff_->SetChecked(true);
    EXPECT_EQ(main_->switchRecordingOnOff_->Checked(), c.on);
    if (!c.on) ++opened;
    EXPECT_EQ(wizard.shown, opened);
  }
  main_->setMovieMakerOptionsWizard(nullptr);
}

}  // namespace
