// hub-make-session: writes a recorded robot session as the server leaves it, for the movie
// maker's tests: a JPEG frame store of ffmpeg's moving test picture (a white picture at each
// flash), the robot microphone's sound store (a 1 kHz beep at each flash time over quiet noise),
// the robot speaker's sound store (speech-shaped noise) and the job file naming them, all
// through the server's own store writers and job file code.
//
//   hub-make-session [--seconds S] [--camera-fps F] [--flash-every E]
//                    [--start "YYYY-MM-DD HH:MM:SS[.mmm]"] [--movie PATH] [--log PATH]
//                    [--audio-options PATH] [--video-options PATH] OUT
//
// Times as the server stamps them: a sound record carries the time of its first sample; a
// picture arrives (and is stamped) 500 ms after the moment it shows, as the robot's camera
// delivers it. The session starts at --start (default: now) and lasts S seconds (default 20);
// F pictures a second (default 10); a flash every E seconds (default 2), at E, 2E, ... before S.
// The stores go into OUT, the job file to OUT/jobs/ReelwrightMaker.jbx; the movie defaults to
// OUT/movie.avi, the log to OUT/log/movie.log, the options files (not written here) to
// OUT/options/audio.opt and OUT/options/video.opt. Prints one line per written file:
// "video=", "audioIn=", "audioOut=", "job=" and the path. Exit code 0, or 1 with a message.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "foundation/audio/audio_formats.h"
#include "media/movie_job_file.h"
#include "media/movie_storage_writer.h"
#include "rtl/exception.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 240;
constexpr int kSampleRate = 8000;
constexpr int kRecordMs = 100;  // one sound record: 800 samples
constexpr double kPictureDelayMs = 500;
constexpr double kBeepMs = 200;

struct Options {
  double seconds = 20;
  int cameraFps = 10;
  double flashEvery = 2;
  TDateTime start = 0;
  std::string out, movie, log, audioOptions, videoOptions;
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "hub-make-session: " << message << "\n";
  std::exit(1);
}

// "YYYY-MM-DD HH:MM:SS" with optional ".mmm".
TDateTime parseStart(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  const int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d.%d", &y, &mo, &d, &h, &mi, &s, &ms);
  if (n < 6) fail("--start wants \"YYYY-MM-DD HH:MM:SS[.mmm]\", not \"" + text + "\"");
  return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail(a + " wants a value");
      return argv[++i];
    };
    if (a == "--seconds")
      o.seconds = std::stod(value());
    else if (a == "--camera-fps")
      o.cameraFps = std::stoi(value());
    else if (a == "--flash-every")
      o.flashEvery = std::stod(value());
    else if (a == "--start")
      o.start = parseStart(value());
    else if (a == "--movie")
      o.movie = value();
    else if (a == "--log")
      o.log = value();
    else if (a == "--audio-options")
      o.audioOptions = value();
    else if (a == "--video-options")
      o.videoOptions = value();
    else if (!a.empty() && a[0] == '-')
      fail("unknown option " + a);
    else if (o.out.empty())
      o.out = a;
    else
      fail("one output folder only");
  }
  if (o.out.empty()) fail("no output folder");
  if (o.seconds <= 0 || o.cameraFps <= 0 || o.flashEvery <= 0)
    fail("--seconds, --camera-fps and --flash-every must be above 0");
  o.out = fs::absolute(o.out).lexically_normal().string();
  if (o.out.size() > 1 && o.out.back() == '/') o.out.pop_back();
  if (o.start == 0) o.start = Now();
  if (o.movie.empty()) o.movie = o.out + "/movie.avi";
  if (o.log.empty()) o.log = o.out + "/log/movie.log";
  if (o.audioOptions.empty()) o.audioOptions = o.out + "/options/audio.opt";
  if (o.videoOptions.empty()) o.videoOptions = o.out + "/options/video.opt";
  return o;
}

void run(const std::vector<std::string>& args) {
  const pid_t child = fork();
  if (child < 0) fail("cannot start " + args[0]);
  if (child == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fail(args[0] + " failed");
}

std::string fileBytes(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) fail("cannot read " + name.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TDateTime after(TDateTime start, double ms) { return start + ms / MSecsPerDay; }

std::vector<double> flashTimes(const Options& o) {
  std::vector<double> times;
  for (double t = o.flashEvery; t < o.seconds - 1e-9; t += o.flashEvery) times.push_back(t);
  return times;
}

std::string writeFrameStore(const Options& o, const std::vector<double>& flashes) {
  const fs::path frames = fs::path(o.out) / ".session-frames";
  fs::remove_all(frames);
  fs::create_directories(frames);
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  const int count = int(std::lround(o.seconds * o.cameraFps));
  run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
       "testsrc2=size=" + size + ":rate=" + std::to_string(o.cameraFps), "-frames:v",
       std::to_string(count), "-q:v", "5", (frames / "%06d.jpg").string()});
  run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=white:size=" + size,
       "-frames:v", "1", "-q:v", "5", (frames / "white.jpg").string()});
  const std::string white = fileBytes(frames / "white.jpg");
  std::vector<bool> isFlash(size_t(count), false);
  for (double t : flashes) {
    const long index = std::lround(t * o.cameraFps);
    if (index >= 0 && index < count) isFlash[size_t(index)] = true;
  }

  TMovieStorageJpeg_writer writer({kWidth, kHeight, o.cameraFps}, "camera", o.out);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.jpg", i + 1);
    const std::string picture = isFlash[size_t(i)] ? white : fileBytes(frames / name);
    const double shownMs = 1000.0 * i / o.cameraFps;
    writer.addRecord(picture.data(), int32_t(picture.size()),
                     after(o.start, shownMs + kPictureDelayMs));
  }
  writer.close();
  fs::remove_all(frames);
  return writer.fileName();
}

// One sample of the robot's microphone at t seconds: quiet noise, and a beep from each flash.
class Microphone {
 public:
  explicit Microphone(std::vector<double> flashes) : flashes_(std::move(flashes)) {}
  double operator()(double t) {
    double v = noise_(rng_);
    for (double f : flashes_)
      if (t >= f && t < f + kBeepMs / 1000)
        v += 12000 * std::sin(2 * std::numbers::pi * 1000 * (t - f));
    return v;
  }

 private:
  std::vector<double> flashes_;
  std::mt19937 rng_{20261219};
  std::normal_distribution<double> noise_{0, 150};
};

// Speech-shaped noise: noise through a low-pass, its level moving at a syllable rate.
class Speaker {
 public:
  double operator()(double t) {
    low_ += 0.25 * (noise_(rng_) - low_);
    const double syllables = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4 * t);
    const double phrases = std::sin(2 * std::numbers::pi * 0.3 * t) > -0.3 ? 1.0 : 0.1;
    return 9000 * low_ * syllables * phrases;
  }

 private:
  std::mt19937 rng_{19122026};
  std::normal_distribution<double> noise_{0, 1};
  double low_ = 0;
};

template <class Source>
std::string writeSoundStore(const Options& o, const std::string& owner, Source source) {
  WAVEFORMATEX format{};
  waveFormatExBuilder(1, 16, kSampleRate, format);
  TMovieStorageWav_writer writer(format, owner, o.out);
  const int samplesPerRecord = kSampleRate * kRecordMs / 1000;
  const long total = std::lround(o.seconds * kSampleRate);
  std::vector<int16_t> block(static_cast<size_t>(samplesPerRecord));
  for (long first = 0; first < total; first += samplesPerRecord) {
    for (int j = 0; j < samplesPerRecord; ++j) {
      const double v = source(double(first + j) / kSampleRate);
      block[size_t(j)] = int16_t(std::lround(std::clamp(v, -32767.0, 32767.0)));
    }
    writer.addRecord(block.data(), int32_t(block.size() * 2),
                     after(o.start, 1000.0 * double(first) / kSampleRate));
  }
  writer.close();
  return writer.fileName();
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  try {
    fs::create_directories(o.out);
    fs::create_directories(fs::path(o.out) / "jobs");
    const std::vector<double> flashes = flashTimes(o);
    TReelwrightMakerJobRec job;
    initReelwrightMakerJobRec(job);
    job.videoInFileName = writeFrameStore(o, flashes);
    job.audioInFileName = writeSoundStore(o, "robot microphone", Microphone(flashes));
    job.audioOutFileName = writeSoundStore(o, "robot speaker", Speaker());
    job.outputMovieFileName = o.movie;
    job.audioCompressorOptionsFileName = o.audioOptions;
    job.videoCompressorOptionsFileName = o.videoOptions;
    job.logFileName = o.log;
    const std::string jobFile = o.out + "/jobs/ReelwrightMaker.jbx";
    TReelwrightMakerJob().saveToFile(job, jobFile);
    std::cout << "video=" << job.videoInFileName << "\naudioIn=" << job.audioInFileName
              << "\naudioOut=" << job.audioOutFileName << "\njob=" << jobFile << "\n";
  } catch (const std::exception& e) {
    fail(e.what());
  }
  return 0;
}
