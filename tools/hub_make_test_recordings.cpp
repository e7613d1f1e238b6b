// hub-make-test-recordings: writes the test recordings the movie maker options wizard's
// compression test needs from the installation: the robot camera's JPEG frame store
// testVideoIn.jpx (the Rovio stand-in's own 320x240 picture at 10 pictures a second), the sound
// stores testAudioIn.wax (a 440 Hz tone from the robot's microphone) and testAudioOut.wax (a
// quieter 880 Hz tone to its speaker), both PCM 16-bit mono 8000 Hz, all through the server's
// own store writers; then test-settings-q-medium.mixed.avi, the source movie of the compressor
// choice, by running the movie maker itself on those stores (Motion JPEG at medium quality,
// the sound in GSM 6.10).
//
//   hub-make-test-recordings [--seconds S] [--maker PATH] [--no-movie] OUT
//
// S seconds of recording (default 5); the movie maker is PATH (default: "reelwrightmaker"
// beside this program), run as its own process on a settings root, desktop, HOME and TMPDIR of
// its own under OUT/.work, which is removed afterwards. Prints one line per file written
// ("name=path"). Exit code 0, or 1 with a message.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "camera_pictures.h"
#include "foundation/audio/audio_formats.h"
#include "media/compression_test_files.h"
#include "media/compressor_options_file.h"
#include "media/movie_job_file.h"
#include "media/movie_storage_writer.h"
#include "rtl/exception.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 240, kResolution = 1;
constexpr int kPicturesPerSecond = 10;
constexpr int kSampleRate = 8000;
constexpr int kRecordSamples = 800;  // 100 ms a record
// The camera delivers (and the server stamps) a picture this long after the moment it shows.
constexpr double kPictureDelayMs = 500;
constexpr uint32_t kMediumQuality = 5000;

struct Options {
  double seconds = 5;
  std::string out, maker;
  bool movie = true;
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "hub-make-test-recordings: " << message << "\n";
  std::exit(1);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--seconds" || a == "--maker") && i + 1 >= argc) fail(a + " wants a value");
    if (a == "--seconds")
      o.seconds = std::atof(argv[++i]);
    else if (a == "--maker")
      o.maker = argv[++i];
    else if (a == "--no-movie")
      o.movie = false;
    else if (!a.empty() && a[0] == '-')
      fail("unknown option " + a);
    else if (o.out.empty())
      o.out = a;
    else
      fail("one output folder only");
  }
  if (o.out.empty()) fail("no output folder");
  if (!(o.seconds > 0)) fail("--seconds must be above 0");
  o.out = fs::absolute(o.out).lexically_normal().string();
  if (o.out.size() > 1 && o.out.back() == '/') o.out.pop_back();
  if (o.maker.empty())
    o.maker = (fs::canonical("/proc/self/exe").parent_path() / "reelwrightmaker").string();
  return o;
}

TDateTime after(TDateTime start, double ms) { return start + ms / MSecsPerDay; }

// The store the writer made, under its designed test name.
std::string renamed(const std::string& written, const std::string& folder, const char* name) {
  const fs::path target = fs::path(folder) / name;
  fs::rename(written, target);
  return target.string();
}

std::string writeFrameStore(const Options& o, TDateTime start) {
  const std::string picture = rvstandin::embeddedPicture(kResolution);
  TMovieStorageJpeg_writer writer({kWidth, kHeight, kPicturesPerSecond}, "camera", o.out);
  const long count = std::lround(o.seconds * kPicturesPerSecond);
  for (long i = 0; i < count; ++i)
    writer.addRecord(picture.data(), int32_t(picture.size()),
                     after(start, 1000.0 * double(i) / kPicturesPerSecond + kPictureDelayMs));
  writer.close();
  return renamed(writer.fileName(), o.out, TEST_VIDEO_IN_FILE);
}

std::string writeToneStore(const Options& o, TDateTime start, const std::string& owner,
                           double hertz, double amplitude, const char* name) {
  WAVEFORMATEX format{};
  waveFormatExBuilder(1, 16, kSampleRate, format);
  TMovieStorageWav_writer writer(format, owner, o.out);
  const long total = std::lround(o.seconds * kSampleRate);
  std::vector<int16_t> block(kRecordSamples);
  for (long first = 0; first < total; first += kRecordSamples) {
    for (int j = 0; j < kRecordSamples; ++j) {
      const double t = double(first + j) / kSampleRate;
      block[size_t(j)] = int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * hertz * t)));
    }
    writer.addRecord(block.data(), int32_t(block.size() * 2),
                     after(start, 1000.0 * double(first) / kSampleRate));
  }
  writer.close();
  return renamed(writer.fileName(), o.out, name);
}

// Runs the movie maker on the job file; its exit code.
int runMaker(const Options& o, const fs::path& work, const std::string& jobFile) {
  for (const char* sub : {"appdata", "home", "tmp", "desktop"}) fs::create_directories(work / sub);
  // A desktop serves only when closed to other users.
  fs::permissions(work / "desktop", fs::perms::owner_all);
  const pid_t child = fork();
  if (child < 0) fail("cannot start " + o.maker);
  if (child == 0) {
    ::setenv("PLAT_APPDATA", (work / "appdata").c_str(), 1);
    ::setenv("HOME", (work / "home").c_str(), 1);
    ::setenv("TMPDIR", (work / "tmp").c_str(), 1);
    ::setenv("PLAT_DESKTOP", (work / "desktop").c_str(), 1);
    const std::string job = "job=" + jobFile;
    std::vector<std::string> args{o.maker, "SDGBPUCFZKWR=kscesgdfs", "--ui=console", job};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string makeMovie(const Options& o, const std::string& videoIn, const std::string& audioIn,
                      const std::string& audioOut) {
  const fs::path work = fs::path(o.out) / ".work";
  fs::remove_all(work);
  fs::create_directories(work / "log");
  TReelwrightMakerJobRec job;
  initReelwrightMakerJobRec(job);
  job.audioInFileName = audioIn;
  job.audioOutFileName = audioOut;
  job.videoInFileName = videoIn;
  job.outputMovieFileName = (work / TEST_SOURCE_MOVIE_FILE).string();
  job.audioCompressorOptionsFileName = (work / "audio.opt").string();
  job.videoCompressorOptionsFileName = (work / "video.opt").string();
  job.logFileName = (work / "log" / "movie.log").string();
  AVICOMPRESSOPTIONS audio;
  audio.fccType = streamtypeAUDIO;
  audio.dwFlags = AVICOMPRESSF_VALID;
  AVICOMPRESSOPTIONS video;
  video.fccType = streamtypeVIDEO;
  video.fccHandler = mmioFOURCC('M', 'J', 'P', 'G');
  video.dwQuality = kMediumQuality;
  video.dwFlags = AVICOMPRESSF_VALID;
  if (saveCompressorOptionsToFile(job.audioCompressorOptionsFileName, audio) != 0 ||
      saveCompressorOptionsToFile(job.videoCompressorOptionsFileName, video) != 0)
    fail("cannot write the options files in " + work.string());
  const std::string jobFile = (work / MOVIE_JOB_FILE).string();
  TReelwrightMakerJob().saveToFile(job, jobFile);
  const int code = runMaker(o, work, jobFile);
  if (code != 0) {
    std::ifstream log(job.logFileName);
    fail("the movie maker ended with " + std::to_string(code) + ":\n" +
         std::string(std::istreambuf_iterator<char>(log), {}));
  }
  const fs::path movie = fs::path(o.out) / TEST_SOURCE_MOVIE_FILE;
  fs::rename(job.outputMovieFileName, movie);
  fs::remove_all(work);
  return movie.string();
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  try {
    fs::create_directories(o.out);
    const TDateTime start = Now();
    const std::string video = writeFrameStore(o, start);
    const std::string audioIn = writeToneStore(o, start, "robot microphone", 440, 9000,
                                               TEST_AUDIO_IN_FILE);
    const std::string audioOut = writeToneStore(o, start, "robot speaker", 880, 4000,
                                                TEST_AUDIO_OUT_FILE);
    std::cout << "videoIn=" << video << "\naudioIn=" << audioIn << "\naudioOut=" << audioOut
              << "\n";
    if (o.movie) std::cout << "movie=" << makeMovie(o, video, audioIn, audioOut) << "\n";
  } catch (const std::exception& e) {
    fail(e.what());
  }
  return 0;
}
