// The movie maker's delivery against real loopback servers (the SMTP helper on aiosmtpd, the FTP
// server on pyftpdlib, each its own process), beside the curl program doing the same transfer (the
// baselines, in the same run). Mailing: a 20 MB movie and its sound through
// easySendEmail_attachplain, against `curl --url smtp://... --upload-file msg.eml` of a prepared
// message of the same size. FTP: the FTP delivery of the same movie (with its small sound file
// and the note request to the note-service stand-in), against `curl -T movie.avi ftp://...`.
// Each side's time is the whole transfer, its process start included for curl.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_run.h"
#include "common/delivery_peers.h"
#include "common/temp_root.h"
#include "foundation/settings/app_settings.h"
#include "media/movie_job_companion_files.h"
#include "moviemaker/main_moviemaker_form.h"
#include "moviemaker/movie_delivery.h"
#include "shellkit/easy_smtp.h"
#include "transport/skype_records.h"
#include "vcl/application.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMovieBytes = 20u << 20;
constexpr size_t kSoundBytes = 300u << 10;

struct World {
  hubtest::TempRoot root;
  std::string folder, movie, sound, message;
  hubtest::SmtpPeerProcess smtp;
  hubtest::FtpServerProcess ftp;
  hubtest::NoteServiceProcess notes;
  TfrmMain_moviemaker_* form = nullptr;

  World() {
    root.make();
    folder = hubtest::testTempPath("delivery-bench");
    fs::create_directories(folder);
    movie = folder + "/movie.avi";
    sound = folder + "/movie.avi.wav";
    write(movie, kMovieBytes);
    write(sound, kSoundBytes);
    // The prepared message of the same size: the two files Base64-encoded in one MIME message.
    const std::string command = "/usr/bin/python3 -c \"import email.message,sys\n"
                                "m=email.message.EmailMessage()\nm['From']='hub'\nm['To']='a@y.com'\n"
                                "m['Subject']='bench'\nm.set_content('An HTML viewer is required')\n"
                                "for p in sys.argv[2:]:\n m.add_attachment(open(p,'rb').read(),"
                                "maintype='application',subtype='octet-stream',filename=p)\n"
                                "open(sys.argv[1],'wb').write(m.as_bytes(policy=m.policy.clone(linesep='\\r\\n')))\" " +
                                folder + "/msg.eml " + sound + " " + movie;
    if (std::system(command.c_str()) != 0) fail("the prepared message could not be made");
    message = folder + "/msg.eml";
    if (!smtp.start(folder + "/mail", "hub", "secret")) fail("the SMTP helper did not start");
    if (!ftp.startPlain(folder + "/ftp", "hub", "secret")) fail("pyftpdlib did not start");
    if (!notes.start()) fail("the note-service stand-in did not start");
    setProgramFilePathOverride("/opt/veltrane/ReelwrightMaker");
    fs::create_directories(getSettingsFolder());
    Application->CreateForm(form);
  }
  ~World() {
    vcl::resetApplication();
    setProgramFilePathOverride("");
    root.remove();
  }
  [[noreturn]] static void fail(const char* what) {
    std::fprintf(stderr, "delivery_bench: %s\n", what);
    std::exit(1);
  }
  static void write(const std::string& path, size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = char((i * 2654435761u) >> 13);
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void clearMail() { fs::remove_all(folder + "/mail"); fs::create_directories(folder + "/mail"); }
};

// Made in main and gone before main returns: the forms and the peers end while the program's
// threads and statics still stand.
World* theWorld = nullptr;
World& world() { return *theWorld; }

bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

void BM_MailMovieAndSound(benchmark::State& state) {
  World& w = world();
  TEmailServerSettingsRecord s{};
  setFixedText(s.host, "127.0.0.1");
  s.port = w.smtp.port();
  setFixedText(s.userName, "hub");
  setFixedText(s.password, "secret");
  TEasySmtp smtp(nullptr);
  for (auto _ : state) {
    easySendEmail_attachplain(&smtp, "a@y.com", "bench", "<p>b</p>", s, {w.sound, w.movie}, 15000);
    state.PauseTiming();
    w.clearMail();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMovieBytes + kSoundBytes));
}
BENCHMARK(BM_MailMovieAndSound)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_CurlMailPreparedMessage(benchmark::State& state) {
  World& w = world();
  const std::string command = "curl -s --url smtp://127.0.0.1:" + std::to_string(w.smtp.port()) +
                              " --mail-from hub@x --mail-rcpt a@y --user hub:secret "
                              "--login-options AUTH=LOGIN --upload-file " + w.message;
  for (auto _ : state) {
    if (!run(command)) {
      state.SkipWithError("curl failed");
      break;
    }
    state.PauseTiming();
    w.clearMail();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMovieBytes + kSoundBytes));
}
BENCHMARK(BM_CurlMailPreparedMessage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_FtpDeliveryOfTheMovie(benchmark::State& state) {
  World& w = world();
  TReelwrightMakerJobRec job;
  job.outputMovieFileName = w.movie;
  job.ftpMovie = true;
  job.ftpDetailsFileName = w.folder + "/" + kFtpDetailsFileName;
  IPtr<TStartRecordingReelwright> request(new TStartRecordingReelwright());
  request->setOAuthUserID("4711");
  request->setOAuthToken("t");
  request->setOAuthVerifier("v");
  request->setEvernoteNotebook("Reelwrights");
  request->setEvernoteComment("c");
  request->setEvernoteTags({"reelwright"});
  request->setEvernoteOrphanTags({});
  request->setDestSkypeHandle("bob");
  std::string serialized;
  request->getAsNvp2String(serialized);
  saveCompanionFile(buildFtpDetailsText({"bob: hi"}, "host", "title", serialized),
                    job.ftpDetailsFileName);
  TMovieDeliverySettings settings;
  settings.ftpHost = "127.0.0.1:" + std::to_string(w.ftp.port());
  settings.ftpUserName = "hub";
  settings.ftpPassword = "secret";
  settings.noteServiceAddress = w.notes.address();
  TMovieDelivery delivery(settings);
  for (auto _ : state) delivery.sendMovieViaFtp(*w.form, job, w.sound);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMovieBytes + kSoundBytes));
}
BENCHMARK(BM_FtpDeliveryOfTheMovie)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_CurlFtpUploadOfTheMovie(benchmark::State& state) {
  World& w = world();
  const std::string command =
      "curl -s -T " + w.movie + " ftp://hub:secret@127.0.0.1:" + std::to_string(w.ftp.port()) + "/";
  for (auto _ : state)
    if (!run(command)) {
      state.SkipWithError("curl failed");
      break;
    }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMovieBytes));
}
BENCHMARK(BM_CurlFtpUploadOfTheMovie)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  benchrun::TBenchRun benchRun;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    World w;
    theWorld = &w;
    benchmark::RunSpecifiedBenchmarks();
    theWorld = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}
