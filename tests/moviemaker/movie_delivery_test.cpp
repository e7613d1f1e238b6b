// The movie maker's delivery against real peers in their own processes: an SMTP server
// (aiosmtpd), FTP servers (pyftpdlib, plain and with TLS) and the note-service stand-in. The
// movie is one ffmpeg makes and the sound file a GSM WAV of the test's own, handed to the
// delivery as the pipeline would hand them. By e-mail: the designed message read back with
// Python's email package, the refusals before anything is sent, STARTTLS by the job's byte. By
// FTP: both files byte-identical on the server, the note request's thirteen fields in order each
// decoded equal, the service's "!ERROR!" failing after both uploads, AUTH TLS by the FTP mode.
// The details file's reading is a table of cases.
#include "moviemaker/movie_delivery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/delivery_peers.h"
#include "common/raised.h"
#include "common/temp_root.h"
#include "foundation/settings/app_settings.h"
#include "media/movie_job_companion_files.h"
#include "media/movie_job_record.h"
#include "moviemaker/ftp_details.h"
#include "moviemaker/main_moviemaker_form.h"
#include "moviemaker/movie_job_arguments.h"
#include "rtl/exception.h"
#include "support/movie_files.h"
#include "transport/skype_records.h"
#include "vcl/application.h"
#include "vcl/label.h"
#include "vcl/memo.h"
#include "vcl/progress_bar.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

namespace fs = std::filesystem;

// The sign-in values the note-service stand-in hands out (its account).
constexpr const char* kUserId = "4711";
// The service's journal shows these two only as "<hidden> ok", so the FTP test compares that
// marker and never the values themselves.
constexpr const char* kToken = "S=s1:U=4711:E=standin-token";
constexpr const char* kVerifier = "standin-verifier-0815";

// The class name and the message of what fn raises.
std::string raisedClass(const std::function<void()>& fn, std::string& message) {
  // Only Exception and its descendants are caught; anything else passes through to the test
  // framework. When nothing is raised, message keeps its old value and the returned text matches
  // no class name, so a comparison with an expected class fails.
  try {
    fn();
  } catch (const Exception& e) {
    message = e.Message;
    return e.ClassName();
  }
  return "<no exception>";
}

// A making port that hands over the movie and the sound file made beforehand.
class MadeBeforehand : public IMovieMaking {
 public:
  // makeMovie returns only the sound file's path; the movie's own path travels in the job record
  // as outputMovieFileName. This lets doJob run its delivery step without making a movie.
  explicit MadeBeforehand(std::string sound) : sound_(std::move(sound)) {}
  std::string makeMovie(TfrmMain_moviemaker_&, const TReelwrightMakerJobRec&) override { return sound_; }

 private:
  std::string sound_;
};

// Shared ground for the delivery tests: one form per test, a session folder, and builders for jobs
// and settings. The builders read movie, so a test calls makeMovieAndSound before emailJob or
// ftpJob; otherwise the job would carry an empty movie name.
class MovieDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    // The override comes first so that the settings folder and the form, both made below, already
    // see this program path.
    setProgramFilePathOverride("/opt/veltrane/ReelwrightMaker");
    fs::create_directories(getSettingsFolder());
    // CreateForm fills the form pointer. The fixture never deletes the form; TearDown resets the
    // Application that created it.
    Application->CreateForm(form);
    folder = hubtest::testTempPath("session");
    fs::create_directories(folder);
  }
  void TearDown() override {
    vcl::resetApplication();
    setProgramFilePathOverride("");
  }

  // A movie of `seconds` by ffmpeg and a GSM WAV of the same length beside it.
  void makeMovieAndSound(double seconds = 2, const std::string& extraArgs = "") {
    // The sound's name is the movie's full name with .wav appended, and the delivery tests expect
    // both base names unchanged on the far side.
    movie = folder + "/reelwright-2026-12-19.avi";
    sound = folder + "/reelwright-2026-12-19.avi.wav";
    // With the default 2 seconds this makes 20 frames at 10 a second, and the tone below gets
    // int(2 * 8000) = 16000 samples. extraArgs stands after the input, so ffmpeg reads it as
    // options of the output file. ASSERT_ returns from the function it stands in, which is why
    // this helper must stay void.
    const movietest::CommandResult made = movietest::runCommand(
        "ffmpeg -v error -y -f lavfi -i testsrc=duration=" + std::to_string(seconds) +
        ":size=320x240:rate=10 " + extraArgs + " -c:v mjpeg " + movietest::quoted(movie));
    ASSERT_EQ(made.status, 0) << made.output;
    ASSERT_TRUE(movietest::writeGsmWav(sound, movietest::tone(int(seconds * 8000))));
  }

  // A complete job that the delivery accepts; the refusal cases each spoil one thing in it. Every
  // call writes the body file again, so the HTML is on disk before the job is used.
  TReelwrightMakerJobRec emailJob(int smtpPort) {
    TReelwrightMakerJobRec job;
    job.outputMovieFileName = movie;
    job.emailMovie = true;
    job.emailAddress = "notes.4711@m.example.com";
    job.emailSubject = "Reelwright - between host hubhost and guest bob.";
    job.emailBodyFileName = folder + "/" + kEmailBodyFileName;
    saveCompanionFile(body, job.emailBodyFileName);
    // A reference into the job, so the settings below land in the record that is returned. User
    // name and password must equal the ones the tests start the SMTP peer with.
    TEmailServerSettingsRecord& s = job.emailServerSettings;
    setFixedText(s.applicationName, "ReelwrightMaker");
    setFixedText(s.host, "127.0.0.1");
    s.port = smtpPort;
    setFixedText(s.userName, "hub");
    setFixedText(s.password, "secret");
    s.tested = true;
    return job;
  }

  // The recording request as name-value text, the way it is embedded in the FTP details file. The
  // blanks around the user ID are deliberate input: the service must receive plain "4711". The
  // comment text holds %, & and =, which a form-encoded request has to escape to keep its fields
  // apart.
  std::string serializedRequest() {
    IPtr<TStartRecordingReelwright> r(new TStartRecordingReelwright());
    r->setOAuthUserID(std::string(" ") + kUserId + " ");
    r->setOAuthToken(kToken);
    r->setOAuthVerifier(kVerifier);
    r->setEvernoteNotebook("Reelwrights");
    r->setEvernoteComment("Kitchen run, 100% fun & more = joy");
    r->setEvernoteTags({"reelwright", "robots"});
    r->setEvernoteOrphanTags({"kitchen"});
    r->setDestSkypeHandle("bob");
    std::string text;
    r->getAsNvp2String(text);
    return text;
  }

  // Writes the details file afresh on each call and stores only its path in the job; the chats,
  // host, title and serialized request reach the delivery through that file.
  TReelwrightMakerJobRec ftpJob() {
    TReelwrightMakerJobRec job;
    job.outputMovieFileName = movie;
    job.ftpMovie = true;
    job.ftpDetailsFileName = folder + "/" + kFtpDetailsFileName;
    saveCompanionFile(buildFtpDetailsText(chatLines, "hubhost", noteTitle, serializedRequest()),
                      job.ftpDetailsFileName);
    return job;
  }

  // Host and port travel as one "host:port" text. The TLS mode stays at its default here; the TLS
  // test sets it on the returned copy.
  TMovieDeliverySettings ftpSettings(int ftpPort, const std::string& noteAddress) {
    TMovieDeliverySettings s;
    s.ftpHost = "127.0.0.1:" + std::to_string(ftpPort);
    s.ftpUserName = "hub";
    s.ftpPassword = "secret";
    s.noteServiceAddress = noteAddress;
    return s;
  }

  // A copy of the form's log lines, so a later change of the memo does not disturb a comparison.
  std::vector<std::string> memo() const {
    std::vector<std::string> lines;
    for (int i = 0; i < form->memoLog->Lines()->Count(); ++i) lines.push_back(form->memoLog->Lines()->Strings(i));
    return lines;
  }

  // As a fixture member it exists before SetUp creates the form and is destroyed after TearDown
  // has reset the application, so it spans the form's whole life.
  vcl::ScopedDialogScript dialogs_;
  TfrmMain_moviemaker_* form = nullptr;
  std::string folder, movie, sound;
  const std::string body =
      "<html><body><table><tr BGCOLOR=\"#ffcccc\"><td>bob</td><td>turn left &amp; go</td></tr>"
      "</table></body></html>";
  // These lines also carry &, = and %, and they must arrive as a single field, joined by "~!@".
  const std::vector<std::string> chatLines = {"bob: left & right = both", "host: 50% done"};
  const std::string noteTitle = "Reelwright - between host hubhost and guest bob.";
};

TEST_F(MovieDelivery, ByEmailTheSoundThenTheMovieGoToTheJobsAddress) {
  makeMovieAndSound();
  // The peer runs in its own process, so the test learns what arrived only through its log and the
  // stored messages.
  hubtest::SmtpPeerProcess peer;
  ASSERT_TRUE(peer.start(hubtest::testTempPath("mail"), "hub", "secret"));
  TMovieDelivery delivery{TMovieDeliverySettings{}};
  delivery.sendMovieViaEmail(*form, emailJob(peer.port()), sound);

  // The message may be stored slightly after the client has finished, hence the wait; the
  // assertion also keeps messages()[0] from being read on an empty list.
  ASSERT_TRUE(peer.waitForMessages(1));
  const hubtest::MailSummary m = hubtest::readMail(peer.messages()[0], hubtest::testTempPath("read"));
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.contentType, "multipart/mixed");
  // The sender is put together from the server settings: applicationName gives the display name
  // and userName the address, here just "hub" with no domain.
  EXPECT_EQ(m.from, "\"ReelwrightMaker\" <hub>");
  EXPECT_EQ(m.to, "<notes.4711@m.example.com>");
  EXPECT_EQ(m.subject, "Reelwright - between host hubhost and guest bob.");
  // Four parts are required before any is indexed: the plain-text notice, the HTML body, the
  // sound, then the movie. Swapping the two attachments would fail the name checks below.
  ASSERT_EQ(m.parts.size(), 4u);
  EXPECT_EQ(m.parts[0].contentType, "text/plain");
  EXPECT_EQ(m.parts[0].data, "An HTML viewer is required to see this message");
  EXPECT_EQ(m.parts[1].contentType, "text/html");
  EXPECT_EQ(m.parts[1].data, body);
  EXPECT_EQ(m.parts[2].fileName, "reelwright-2026-12-19.avi.wav");
  // Compared inside EXPECT_TRUE so that a mismatch does not print the binary contents of both
  // files.
  EXPECT_TRUE(m.parts[2].data == hubtest::fileBytes(sound));
  EXPECT_EQ(m.parts[3].fileName, "reelwright-2026-12-19.avi");
  EXPECT_TRUE(m.parts[3].data == hubtest::fileBytes(movie));
  // The attached movie is a movie.
  const std::string attached = hubtest::testTempPath("attached.avi");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before ffprobe opens it.
  std::ofstream(attached, std::ios::binary) << m.parts[3].data;
  EXPECT_EQ(movietest::runCommand("ffprobe -v error " + movietest::quoted(attached)).status, 0);
  EXPECT_TRUE(peer.saw("AUTH LOGIN ok user=hub"));

  const std::vector<std::string> lines = memo();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Please check the E-mail account associated with "
                          "\"notes.4711@m.example.com\" to see if the movie arrived properly.");
  EXPECT_EQ(form->lblCurrentOperation->Caption(),
            "Current Operation: Reelwright created and E-mailed successfull. Done!");
}

TEST_F(MovieDelivery, ByEmailEachRefusalComesBeforeAnythingIsSent) {
  makeMovieAndSound(1);
  hubtest::SmtpPeerProcess peer;
  ASSERT_TRUE(peer.start(hubtest::testTempPath("mail"), "hub", "secret"));
  const std::string empty = folder + "/empty.wav";
  // Opening the stream already creates the file; with nothing written it stays zero bytes long, as
  // the last case needs.
  std::ofstream(empty, std::ios::binary).flush();
  const std::string p = "(TfrmMain_moviemaker_.sendMovieViaEmail) ";
  // Each change gets the job and the sound path by reference, because the empty-sound case alters
  // the path and leaves the job alone. The address and subject cases use blanks instead of empty
  // text, so a value of only spaces must count as empty too.
  struct Case {
    const char* name;
    std::function<void(TReelwrightMakerJobRec&, std::string&)> change;
    std::string message;
  } cases[] = {
      {"no movie", [&](TReelwrightMakerJobRec& j, std::string&) { j.outputMovieFileName = folder + "/none.avi"; },
       p + "The video output file does not exist: " + folder + "/none.avi"},
      {"not marked", [](TReelwrightMakerJobRec& j, std::string&) { j.emailMovie = false; },
       p + "The job is not marked for E-mail delivery."},
      {"no address", [](TReelwrightMakerJobRec& j, std::string&) { j.emailAddress = "  "; },
       p + "The E-mail destination address is empty."},
      {"no dot after the at sign", [](TReelwrightMakerJobRec& j, std::string&) { j.emailAddress = "notes@example"; },
       p + "The E-mail destination address is invalid."},
      {"no subject", [](TReelwrightMakerJobRec& j, std::string&) { j.emailSubject = " "; },
       p + "The E-mail subject line is empty."},
      {"no body file", [&](TReelwrightMakerJobRec& j, std::string&) { j.emailBodyFileName = folder + "/gone.html"; },
       p + "The E-mail body file does not exist."},
      {"an empty sound file", [&](TReelwrightMakerJobRec&, std::string& s) { s = empty; },
       p + "The size of the wav file is zero."},
  };
  TMovieDelivery delivery{TMovieDeliverySettings{}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Job and sound path are built anew in each pass, so a case differs from a valid delivery by
    // its own change alone and the expected message can come from nothing else.
    TReelwrightMakerJobRec job = emailJob(peer.port());
    std::string soundFile = sound;
    c.change(job, soundFile);
    EXPECT_EQ(raisedMessage([&] { delivery.sendMovieViaEmail(*form, job, soundFile); }), c.message);
  }
  // One peer serves the whole table, so this single check after the loop covers every case. The
  // STARTTLS test shows that a client reaching this peer does leave an EHLO in its log.
  EXPECT_FALSE(peer.sawNow("EHLO")) << "a refused job reached the server";
}

TEST_F(MovieDelivery, AJobThatRequiresStartTlsEndsWith3AgainstAPlainServerWithNoCredentialSent) {
  makeMovieAndSound(1);
  hubtest::SmtpPeerProcess peer;
  ASSERT_TRUE(peer.start(hubtest::testTempPath("mail"), "hub", "secret"));
  // The form takes ownership of both ports. The making port returns the finished sound, so doJob
  // goes on to the real e-mail delivery.
  form->setMovieMaking(std::make_unique<MadeBeforehand>(sound));
  form->setMovieDelivery(newMovieDelivery(TMovieDeliverySettings{}));
  TReelwrightMakerJobRec job = emailJob(peer.port());
  // The job file's byte 2852: 2 = STARTTLS required.
  TReelwrightMakerJobImage image = jobRecordToImage(job);
  // The mode is set in the job's byte image and converted back, so the test also proves that this
  // byte is read into the record.
  image[jobrec::kSmtpTlsMode] = 2;
  // doJob does not let the transfer error escape: it returns 3 and writes the exception's class
  // and message to the memo, which is searched below.
  EXPECT_EQ(form->doJob(jobImageToRecord(image)), 3);
  // Checked before the missing AUTH: with the greeting seen, the absent login means the client
  // stopped by itself, not that it never connected.
  EXPECT_TRUE(peer.saw("EHLO"));
  EXPECT_FALSE(peer.saw("AUTH", 1000)) << "the password crossed the network in clear";
  bool logged = false;
  // rfind with position 0 matches only at the start of the line. The port and the reason after it
  // are left out, since the port differs from run to run.
  for (const std::string& line : memo())
    if (line.rfind("EXCEPTION occurred while sending movie via E-mail(ETransferError), details: "
                   "(TframeEmailServerSettings.easySendEmail_attachplain) Unable to log in to the "
                   "SMTP server 127.0.0.1:", 0) == 0)
      logged = true;
  EXPECT_TRUE(logged) << form->memoLog->Lines()->Text();
}

TEST_F(MovieDelivery, ByFtpBothFilesArriveWholeAndTheNoteIsAskedForWithTheThirteenFields) {
  makeMovieAndSound();
  // The server's root folder, which the test reads directly from disk, so the comparison does not
  // depend on a second transfer.
  const std::string ftpDir = hubtest::testTempPath("ftp");
  hubtest::FtpServerProcess ftp;
  ASSERT_TRUE(ftp.startPlain(ftpDir, "hub", "secret")) << "pyftpdlib did not start";
  hubtest::NoteServiceProcess notes;
  ASSERT_TRUE(notes.start(hubtest::testTempPath("notes.log")));
  TMovieDelivery delivery(ftpSettings(ftp.port(), notes.address()));
  delivery.sendMovieViaFtp(*form, ftpJob(), sound);

  EXPECT_TRUE(hubtest::fileBytes(ftpDir + "/reelwright-2026-12-19.avi") == hubtest::fileBytes(movie));
  EXPECT_TRUE(hubtest::fileBytes(ftpDir + "/reelwright-2026-12-19.avi.wav") == hubtest::fileBytes(sound));

  // Sorts the service's journal into three piles: decoded fields, create-note summaries and the
  // request line.
  std::vector<std::string> fields, notesLines;
  std::string request;
  for (const std::string& line : notes.journal()) {
    const size_t at = line.find(" field ");
    // 7 is the length of " field ", so what is kept starts at the name: a line ending in " field
    // title=T" gives "title=T".
    if (at != std::string::npos) fields.push_back(line.substr(at + 7));
    if (line.find("create-note fields=") != std::string::npos) notesLines.push_back(line);
    if (line.find("POST /create-evernote-note.php") != std::string::npos) request = line;
  }
  // One summary line means the note was asked for once; a repeated request would also double the
  // collected fields.
  ASSERT_EQ(notesLines.size(), 1u);
  EXPECT_NE(notesLines[0].find("create-note fields=13 user_id,oauth_token,oauth_verifier,title,"
                               "notebook,comment,tags,orphan_tags,skype_chats,skype_host,"
                               "skype_guest,avi_name,wav_name"),
            std::string::npos)
      << notesLines[0];
  // Compared as a whole list, so order counts as well as content. The user ID has lost its blanks,
  // tags are joined by commas and chat lines by "~!@". In the journal a percent sign appears as
  // %25, while & and = appear as themselves.
  const std::vector<std::string> expected = {
      "user_id=4711",
      "oauth_token=<hidden> ok",
      "oauth_verifier=<hidden> ok",
      "title=" + noteTitle,
      "notebook=Reelwrights",
      "comment=Kitchen run, 100%25 fun & more = joy",
      "tags=reelwright,robots",
      "orphan_tags=kitchen",
      "skype_chats=bob: left & right = both~!@host: 50%25 done",
      "skype_host=hubhost",
      "skype_guest=bob",
      "avi_name=reelwright-2026-12-19.avi",
      "wav_name=reelwright-2026-12-19.avi.wav",
  };
  EXPECT_EQ(fields, expected);
  // The charset is on the content type; no content coding is claimed.
  EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded; charset=windows-1252"),
            std::string::npos)
      << request;
  EXPECT_EQ(request.find("Content-Encoding"), std::string::npos) << request;
  EXPECT_NE(request.find("User-Agent: Kinetrove"), std::string::npos);

  const std::vector<std::string> lines = memo();
  // The minimum keeps the end iterator inside the list when the log has fewer than six lines.
  const std::vector<std::string> steps(lines.begin(), lines.begin() + std::min<size_t>(6, lines.size()));
  // Five lines have fixed text. The sixth holds the service's reply, so it is compared with itself
  // here and by its prefix below. With only four lines, steps has four entries against six
  // expected, and the check fails without reading past the end.
  EXPECT_EQ(steps, (std::vector<std::string>{"Connecting to upload server.", "Uploading movie.",
                                             "Uploading WAV file.", "Files uploaded.",
                                             "Requesting note creation with new Note details.",
                                             lines.size() > 5 ? lines[5] : ""}));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[5].rfind("Response from the script that creates the Evernote note: ", 0), 0u);
}

TEST_F(MovieDelivery, TheServicesErrorFailsTheJobWith3AfterBothFilesWereUploaded) {
  makeMovieAndSound(1);
  const std::string ftpDir = hubtest::testTempPath("ftp");
  hubtest::FtpServerProcess ftp;
  ASSERT_TRUE(ftp.startPlain(ftpDir, "hub", "secret"));
  // The three blocks below share both servers, and each sets the fault it needs before delivering.
  hubtest::NoteServiceProcess notes;
  ASSERT_TRUE(notes.start());
  {
    SCOPED_TRACE("a reply holding !ERROR!");
    notes.fault("error");
    TMovieDelivery delivery(ftpSettings(ftp.port(), notes.address()));
    const std::string message = raisedMessage([&] { delivery.sendMovieViaFtp(*form, ftpJob(), sound); });
    // Only the fixed beginning is compared at position 0; the service's own text follows it and
    // must still contain the marker.
    EXPECT_EQ(message.rfind("(TfrmMain_moviemaker_.sendMovieViaFtp) The create-note service "
                            "returned the following error: ", 0),
              0u)
        << message;
    EXPECT_NE(message.find("!ERROR!"), std::string::npos);
    // Both files stay on the server, because the note is requested only after the uploads and a
    // failed note does not take them back.
    EXPECT_TRUE(fs::exists(ftpDir + "/reelwright-2026-12-19.avi"));
    EXPECT_TRUE(fs::exists(ftpDir + "/reelwright-2026-12-19.avi.wav"));
  }
  {
    SCOPED_TRACE("the same through the job run: code 3");
    // Emptied so that the movie found at the end of this block must come from this run, and
    // created again because the running server still uses it as its root.
    fs::remove_all(ftpDir);
    fs::create_directories(ftpDir);
    notes.fault("error");
    form->setMovieMaking(std::make_unique<MadeBeforehand>(sound));
    form->setMovieDelivery(newMovieDelivery(ftpSettings(ftp.port(), notes.address())));
    EXPECT_EQ(form->doJob(ftpJob()), 3);
    EXPECT_TRUE(fs::exists(ftpDir + "/reelwright-2026-12-19.avi"));
  }
  {
    SCOPED_TRACE("HTTP 500");
    notes.fault("500 match=/create-evernote-note.php");
    TMovieDelivery delivery(ftpSettings(ftp.port(), notes.address()));
    std::string message;
    // The class matters here as well as the text, so raisedClass is used; it fills message for the
    // next check.
    EXPECT_EQ(raisedClass([&] { delivery.sendMovieViaFtp(*form, ftpJob(), sound); }, message),
              "ETransferError");
    // The script name is appended directly to the address, so the address must already end in a
    // slash.
    EXPECT_NE(message.find("Unable to transfer to the note service " + notes.address() +
                           "create-evernote-note.php"),
              std::string::npos)
        << message;
  }
}

TEST_F(MovieDelivery, FtpTlsRequiredUploadsOverTlsAndAPlainServerGetsNoLogin) {
  makeMovieAndSound(1);
  std::string cert, key;
  // Fills cert and key with the paths that the server below is started with.
  ASSERT_TRUE(hubtest::makeTestCertificate(hubtest::testTempPath("tls"), cert, key));
  hubtest::NoteServiceProcess notes;
  ASSERT_TRUE(notes.start());
  {
    SCOPED_TRACE("a server with TLS");
    const std::string ftpDir = hubtest::testTempPath("ftps");
    hubtest::FtpServerProcess ftp;
    ASSERT_TRUE(ftp.startTls(ftpDir, "hub", "secret", cert, key));
    TMovieDeliverySettings s = ftpSettings(ftp.port(), notes.address());
    s.ftpTlsMode = ttmRequired;
    // The server's own test certificate serves as the client's CA file, since no public authority
    // vouches for it.
    s.caCertificateFile = cert;
    TMovieDelivery delivery(s);
    delivery.sendMovieViaFtp(*form, ftpJob(), sound);
    EXPECT_TRUE(hubtest::fileBytes(ftpDir + "/reelwright-2026-12-19.avi") == hubtest::fileBytes(movie));
    // AUTH asks for TLS on the control connection and PROT sets the protection of the data
    // connections, so both are needed for login and files to travel encrypted.
    EXPECT_TRUE(ftp.sawCommand("AUTH"));
    EXPECT_TRUE(ftp.sawCommand("PROT"));
    // Only these two commands are kept, in the order received. AUTH in first place proves that no
    // user name was sent before TLS was requested.
    std::vector<std::string> order;
    for (const std::string& line : ftp.output())
      if (line == "CMD AUTH" || line == "CMD USER") order.push_back(line);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "CMD AUTH");
  }
  {
    SCOPED_TRACE("a server without TLS");
    hubtest::FtpServerProcess ftp;
    ASSERT_TRUE(ftp.startPlainLogged(hubtest::testTempPath("plain"), "hub", "secret"));
    TMovieDeliverySettings s = ftpSettings(ftp.port(), notes.address());
    s.ftpTlsMode = ttmRequired;
    TMovieDelivery delivery(s);
    const std::string message = raisedMessage([&] { delivery.sendMovieViaFtp(*form, ftpJob(), sound); });
    EXPECT_NE(message.find("Unable to log in to the FTP server 127.0.0.1:" + std::to_string(ftp.port())),
              std::string::npos)
        << message;
    // The client did ask for TLS; after the plain server's refusal it must give up instead of
    // falling back to an open login, which the next check confirms.
    EXPECT_TRUE(ftp.sawCommand("AUTH"));
    EXPECT_FALSE(ftp.waitForOutput("CMD USER", 1000)) << "the login crossed the network in clear";
  }
}

TEST_F(MovieDelivery, AThirtyMegabyteMovieRunsTheBarUpToItsEnd) {
  makeMovieAndSound(1);
  // 30 MB of movie: the ffmpeg movie padded at its end (the server takes the bytes as they are).
  {
    // Append mode keeps the real movie in front of the padding. The block closes the stream, so
    // the delivery finds all 31457280 added bytes on disk.
    std::ofstream out(movie, std::ios::binary | std::ios::app);
    out << std::string(30u << 20, 'x');
  }
  hubtest::SmtpPeerProcess peer;
  ASSERT_TRUE(peer.start(hubtest::testTempPath("mail"), "hub", "secret"));
  std::vector<int> positions;
  // Records the bar's value on every change of Position, giving the whole course of the delivery
  // and not just its end. It must be set before the delivery starts.
  form->JvProgressBar1->OnPropertyChanged = [&](TControl&, const char* property) {
    if (std::string(property) == "Position") positions.push_back(form->JvProgressBar1->Position());
  };
  TMovieDelivery delivery{TMovieDeliverySettings{}};
  delivery.sendMovieViaEmail(*form, emailJob(peer.port()), sound);
  ASSERT_TRUE(peer.waitForMessages(1));
  ASSERT_GE(positions.size(), 3u);
  // The bar may fall only to zero, which counts as a reset: 0, 40, 100, 0 passes, while 40, 30
  // fails.
  for (size_t i = 1; i < positions.size(); ++i)
    if (positions[i] != 0) {
      EXPECT_GE(positions[i], positions[i - 1]);
    }
  EXPECT_EQ(*std::max_element(positions.begin(), positions.end()), 100);
  for (int p : positions) EXPECT_LE(p, 100);
}

TEST_F(MovieDelivery, ByFtpNothingGoesOutWhileAServerIsNotSet) {
  makeMovieAndSound(1);
  hubtest::FtpServerProcess ftp;
  ASSERT_TRUE(ftp.startPlainLogged(hubtest::testTempPath("ftp"), "hub", "secret"));
  const std::string p = "(TfrmMain_moviemaker_.sendMovieViaFtp) ";
  // The note address only has to be non-empty, so that the cleared FTP host is the one thing
  // missing in the first check.
  TMovieDeliverySettings noFtp = ftpSettings(ftp.port(), "http://127.0.0.1:9/");
  noFtp.ftpHost.clear();
  EXPECT_EQ(raisedMessage([&] { TMovieDelivery(noFtp).sendMovieViaFtp(*form, ftpJob(), sound); }),
            p + "The FTP server is not configured.");
  // Here the FTP server is complete and running. The note address must be checked before the
  // login, otherwise files would be uploaded for a note that cannot be requested.
  EXPECT_EQ(raisedMessage([&] {
              TMovieDelivery(ftpSettings(ftp.port(), "")).sendMovieViaFtp(*form, ftpJob(), sound);
            }),
            p + "The note service is not configured.");
  EXPECT_FALSE(ftp.sawCommandNow("USER")) << "a delivery that could not end went out";
}

TEST(FtpDetailsText, TheEntriesAndTheRequestAreReadAsDesigned) {
  const std::string p = "(TfrmMain_moviemaker_.sendMovieViaFtp) ";
  // An empty error selects the comparison with read; otherwise only the message is compared and
  // read stays empty. The initializers of read follow the order title, chats, host, request.
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // "" when it reads
    TFtpDetails read;
  } cases[] = {
      {"the four entries, the request over several lines",
       "skypeChats=a & b = c~!@d\r\nhostSkypeHandle=host\r\nnoteTitle=T\r\n"
       "startRecoReelwrightSerialized=A=1\r\nnoteComment=not an entry\r\nB=2",
       "",
       {"T", "a & b = c~!@d", "host", "A=1\r\nnoteComment=not an entry\r\nB=2"}},
      {"an unknown name", "skypeChats=x\r\nnoteComment=hi\r\nstartRecoReelwrightSerialized=A=1",
       p + "Unexpected field name in FTP details file: noteComment", {}},
      {"a name in another case", "NoteTitle=x\r\nstartRecoReelwrightSerialized=A=1",
       p + "Unexpected field name in FTP details file: NoteTitle", {}},
      {"an entry without a name", "=x\r\nstartRecoReelwrightSerialized=A=1",
       p + "Missing NAME field in the FTP body details file: =x", {}},
      {"no request", "noteTitle=x",
       p + "Unable to find the \"start\" lable in the serialized start-recording object's source string.", {}},
      {"an empty request", "noteTitle=x\r\nstartRecoReelwrightSerialized=",
       p + "The serialized start-recording object's source string is empty.", {}},
  };
  // In the first case a value keeps its later equals signs ("a & b = c~!@d"), and everything after
  // the request's label belongs to the request, even a noteComment line that is refused when it
  // stands before the label. Names are case-sensitive.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error.empty()) {
      const TFtpDetails d = parseFtpDetailsText(c.text);
      EXPECT_EQ(d.noteTitle, c.read.noteTitle);
      EXPECT_EQ(d.skypeChats, c.read.skypeChats);
      EXPECT_EQ(d.hostSkypeHandle, c.read.hostSkypeHandle);
      EXPECT_EQ(d.serializedRequest, c.read.serializedRequest);
    } else {
      // The whole message is compared, including the offending name or line, so the details text
      // must be quoted back unchanged.
      EXPECT_EQ(raisedMessage([&] { parseFtpDetailsText(c.text); }), c.error);
    }
  }
}

}  // namespace
