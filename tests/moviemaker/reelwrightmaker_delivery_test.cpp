// The delivery of a real job by the real movie maker: a session written by build/hub-make-session
// (the server's own store writers and job file), its job given the e-mail delivery the recorder
// fills (the address, the subject, the enciphered body file, the SMTP settings), and
// build/reelwrightmaker run on it as its own process on a private desktop, mailing to the SMTP
// helper (aiosmtpd, its own process). The message is read back with Python's email package. A
// build whose movie maker has no pipeline yet makes no movie and delivers nothing: the test then
// says so and stops (the delivery itself is tested on a movie made by ffmpeg beside it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/delivery_peers.h"
#include "common/program_process.h"
#include "common/temp_root.h"
#include "media/compressor_options_file.h"
#include "media/fourcc.h"
#include "media/movie_job_companion_files.h"
#include "media/movie_job_file.h"
#include "foundation/text/vigenere_cipher.h"
#include "media/movie_job_keys.h"
#include "plat/files.h"
#include "support/movie_files.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> makeSession(const std::string& folder) {
  const char* dir = std::getenv("HUB_TEST_BINARY_DIR");
  const movietest::CommandResult r = movietest::runCommand(
      movietest::quoted(std::string(dir ? dir : ".") + "/hub-make-session") +
      " --seconds 15 " + movietest::quoted(folder));
  EXPECT_EQ(r.status, 0) << r.output;
  std::map<std::string, std::string> files;
  size_t start = 0;
  while (start < r.output.size()) {
    size_t end = r.output.find('\n', start);
    if (end == std::string::npos) end = r.output.size();
    const std::string line = r.output.substr(start, end - start);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) files[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return files;
}

class ReelwrightMakerDelivery : public hubtest::PrivateDesktopTest {
 protected:
  void SetUp() override {
    PrivateDesktopTest::SetUp();
    root_ = hubtest::testTempPath("maker");
    for (const char* sub : {"appdata", "home", "tmp"}) fs::create_directories(root_ + "/" + sub);
  }
  std::string root_;
  hubtest::ProgramProcess maker_{"reelwrightmaker", "HUB_REELWRIGHTMAKER"};
};

TEST_F(ReelwrightMakerDelivery, AMadeMovieIsMailedWithItsSoundToTheJobsAddress) {
  hubtest::SmtpPeerProcess peer;
  ASSERT_TRUE(peer.start(hubtest::testTempPath("mail"), "hub", "secret"));
  const std::string session = root_ + "/session";
  std::map<std::string, std::string> files = makeSession(session);
  ASSERT_TRUE(files.count("job"));
  fs::create_directories(session + "/log");
  fs::create_directories(session + "/options");
  AVICOMPRESSOPTIONS audio;
  audio.fccType = streamtypeAUDIO;
  ASSERT_EQ(saveCompressorOptionsToFile(session + "/options/audio.opt", audio), 0);
  AVICOMPRESSOPTIONS video;
  video.fccType = streamtypeVIDEO;
  video.fccHandler = mmioFOURCC('X', 'V', 'I', 'D');
  video.dwKeyFrameEvery = 15;
  video.dwQuality = 7500;
  video.dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID;
  ASSERT_EQ(saveCompressorOptionsToFile(session + "/options/video.opt", video), 0);

  // The e-mail delivery as the recorder fills it.
  TJvVigenereCipher cipher;
  cipher.setKey(std::string(kJobFileKey));
  TReelwrightMakerJobRec job;
  loadReelwrightMakerFromFile(&cipher, files["job"], job);
  job.emailMovie = true;
  job.emailAddress = "notes.4711@m.example.com";
  job.emailSubject = "Reelwright - between host hubhost and guest bob.";
  job.emailBodyFileName = session + "/jobs/" + kEmailBodyFileName;
  const std::string body = "<html><body><table><tr BGCOLOR=\"#ffcccc\"><td>bob</td>"
                           "<td>left &amp; right</td></tr></table></body></html>";
  saveCompanionFile(body, job.emailBodyFileName);
  TEmailServerSettingsRecord& s = job.emailServerSettings;
  setFixedText(s.applicationName, "ReelwrightMaker");
  setFixedText(s.host, "127.0.0.1");
  s.port = peer.port();
  setFixedText(s.userName, "hub");
  setFixedText(s.password, "secret");
  s.tested = true;
  TReelwrightMakerJob().saveToFile(job, files["job"]);

  ASSERT_TRUE(maker_.start({"SDGBPUCFZKWR=kscesgdfs", "--ui=console", "job=" + files["job"]},
                           {"PLAT_APPDATA=" + root_ + "/appdata", "HOME=" + root_ + "/home",
                            "TMPDIR=" + root_ + "/tmp"}));
  const int code = maker_.waitExit(180000);
  std::string log;
  plat::readWholeFile(job.logFileName, log);
  if (code == 2 && log.find("movie making is not in this build") != std::string::npos)
    GTEST_SKIP() << "this build's movie maker makes no movie yet: nothing to deliver";
  ASSERT_EQ(code, 0) << log << maker_.outputText();

  ASSERT_TRUE(peer.waitForMessages(1));
  const hubtest::MailSummary m = hubtest::readMail(peer.messages()[0], hubtest::testTempPath("read"));
  ASSERT_TRUE(m.ok);
  EXPECT_EQ(m.contentType, "multipart/mixed");
  EXPECT_EQ(m.from, "\"ReelwrightMaker\" <hub>");
  EXPECT_EQ(m.subject, "Reelwright - between host hubhost and guest bob.");
  ASSERT_EQ(m.parts.size(), 4u);
  EXPECT_EQ(m.parts[0].data, "An HTML viewer is required to see this message");
  EXPECT_EQ(m.parts[1].data, body);
  const std::string movie = job.outputMovieFileName;
  EXPECT_EQ(fs::path(m.parts[2].fileName).extension(), ".wav");
  EXPECT_TRUE(m.parts[2].data ==
              hubtest::fileBytes((fs::path(movie).parent_path() / m.parts[2].fileName).string()));
  EXPECT_EQ(m.parts[3].fileName, fs::path(movie).filename().string());
  EXPECT_TRUE(m.parts[3].data == hubtest::fileBytes(movie));
  const std::string attached = hubtest::testTempPath("attached.avi");
  plat::writeWholeFile(attached, m.parts[3].data);
  EXPECT_EQ(movietest::runCommand("ffprobe -v error " + movietest::quoted(attached)).status, 0);
  EXPECT_TRUE(peer.saw("AUTH LOGIN ok user=hub"));
  // The companion file went after the delivery.
  EXPECT_FALSE(fs::exists(job.emailBodyFileName));
}

}  // namespace
