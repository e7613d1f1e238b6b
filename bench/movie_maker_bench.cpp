// The movie maker's pipeline on a recorded session (hub-make-session: camera pictures at 10 a
// second, 320x240, both sound stores), made into an XVID movie by makeMovie, against ffmpeg
// making the same movie in the same run from the same N frames (the pictures the movie's frames
// show, repeats as files) and the same merged sound, both extracted beforehand and not timed:
//   ffmpeg -v error -framerate 15 -i frames/%06d.jpg -i merged.wav -c:v mpeg4 -vtag XVID -q:v 5
//          -g 15 -c:a libgsm_ms -ar 8000 -ac 1 out.avi
// Wall time of each, best of --runs (default 3). With --peak-minutes M, the peak resident memory
// of a child process making the movie of an M-minute session.
//
//   movie_maker_bench [--minutes 10] [--runs 3] [--peak-minutes 0]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_run.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/vigenere_cipher.h"
#include "media/compressor_options_file.h"
#include "media/movie_job_file.h"
#include "moviemaker/main_moviemaker_form.h"
#include "moviemaker/movie_frame_loop.h"
#include "moviemaker/movie_making_pipeline.h"
#include "moviemaker/movie_storage_reader.h"
#include "plat/files.h"
#include "vcl/application.h"

namespace {

namespace fs = std::filesystem;

int run(const std::string& command) { return std::system(command.c_str()); }

double secondsOf(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// hub-make-session's session in `folder` and its job record, with the XVID options at ffmpeg's
// -q:v 5 (quality 8666) and a key frame every 15.
TReelwrightMakerJobRec makeSession(const std::string& folder, int minutes, int flashEvery = 2) {
  fs::remove_all(folder);
  const std::string tool = hubtest::buildFile("hub-make-session");
  if (run("'" + tool + "' --seconds " + std::to_string(minutes * 60) + " --flash-every " +
          std::to_string(flashEvery) + " '" + folder +
          "' > /dev/null") != 0)
    std::abort();
  fs::create_directories(folder + "/options");
  fs::create_directories(folder + "/log");
  AVICOMPRESSOPTIONS audio, video;
  audio.fccType = streamtypeAUDIO;
  video.fccType = streamtypeVIDEO;
  video.fccHandler = mmioFOURCC('X', 'V', 'I', 'D');
  video.dwKeyFrameEvery = 15;
  video.dwQuality = 8666;
  saveCompressorOptionsToFile(folder + "/options/audio.opt", audio);
  saveCompressorOptionsToFile(folder + "/options/video.opt", video);
  TJvVigenereCipher cipher;
  TReelwrightMakerJobRec job;
  loadReelwrightMakerFromFile(&cipher, folder + "/jobs/ReelwrightMaker.jbx", job);
  return job;
}

// makeMovie on a form of its own; the test run's road (no job on the command line), which makes
// the same files and mixes the audio-only file instead of the GSM file.
double makeMovieSeconds(const TReelwrightMakerJobRec& job) {
  TfrmMain_moviemaker_* form = nullptr;
  Application->CreateForm(form);
  TMovieMakingPipeline pipeline;
  const double seconds = secondsOf([&] { pipeline.makeMovie(*form, job); });
  vcl::resetApplication();
  return seconds;
}

// The pictures of the movie's frames as files, as the frame loop picks them.
int extractFrames(const TReelwrightMakerJobRec& job, int frameCount, const std::string& folder) {
  fs::create_directories(folder);
  TMovieStorageJpeg_reader reader(job.videoInFileName);
  int32_t n = 0;
  TDateTime sync = 0;
  std::vector<uint8_t> first;
  reader.readNextRecord(n, sync, first);
  reader.rewind();
  int written = 0;
  TMovieFrameLoopHooks hooks;
  hooks.addFrame = [&](const TMovieFramePicture& p, bool) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06d.jpg", ++written);
    std::ofstream(folder + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(p.data.data()), std::streamsize(p.data.size()));
  };
  runMovieFrameLoop(reader, frameCount, int64_t(frameCount) * 1000 / 15, sync, hooks);
  return written;
}

std::string argument(int argc, char** argv, const std::string& name, const std::string& value) {
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == name) return argv[i + 1];
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string makeJob = argument(argc, argv, "--make-job", "");
  if (!makeJob.empty()) {
    // The movie of a session made before; prints this process's peak resident kilobytes.
    setProgramFilePathOverride(makeJob + "/program/ReelwrightMaker");
    fs::create_directories(getSettingsFolder());
    TJvVigenereCipher cipher;
    TReelwrightMakerJobRec job;
    loadReelwrightMakerFromFile(&cipher, makeJob + "/jobs/ReelwrightMaker.jbx", job);
    makeMovieSeconds(job);
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::printf("%ld\n", self.ru_maxrss);
    return 0;
  }
  // The job's own process (above) keeps this run's settings.
  benchrun::TBenchRun benchRun;
  const int minutes = std::stoi(argument(argc, argv, "--minutes", "10"));
  const int runs = std::stoi(argument(argc, argv, "--runs", "3"));
  const int peakMinutes = std::stoi(argument(argc, argv, "--peak-minutes", "0"));
  const std::string root =
      (fs::temp_directory_path() / ("movie-maker-bench-" + std::to_string(getpid()))).string();
  setProgramFilePathOverride(root + "/program/ReelwrightMaker");
  fs::create_directories(getSettingsFolder());

  if (minutes > 0) {
    const TReelwrightMakerJobRec job = makeSession(root + "/session", minutes);
    double maker = 1e9, baseline = 1e9;
    for (int r = 0; r < runs; ++r) maker = std::min(maker, makeMovieSeconds(job));
    const int frameCount = movieFrameCount(int64_t(minutes) * 60000);
    const int frames = extractFrames(job, frameCount, root + "/frames");
    const std::string audioOnly = fs::path(job.outputMovieFileName).replace_extension(".audioonly.avi");
    if (run("ffmpeg -v error -y -i '" + audioOnly + "' '" + root + "/merged.wav'") != 0) return 1;
    const std::string command = "ffmpeg -v error -y -framerate 15 -i '" + root +
                                "/frames/%06d.jpg' -i '" + root +
                                "/merged.wav' -c:v mpeg4 -vtag XVID -q:v 5 -g 15 -c:a libgsm_ms "
                                "-ar 8000 -ac 1 '" + root + "/out.avi'";
    for (int r = 0; r < runs; ++r)
      baseline = std::min(baseline, secondsOf([&] {
                            if (run(command) != 0) std::abort();
                          }));
    std::printf("session %d min, %d frames (%d extracted)\n", minutes, frameCount, frames);
    std::printf("makeMovie %.2f s, ffmpeg %.2f s, ratio %.2f (best of %d)\n", maker, baseline,
                maker / baseline, runs);
    fs::remove_all(root + "/session");
    fs::remove_all(root + "/frames");
  }

  if (peakMinutes > 0) {
    // A flash a minute: the tool's beeps cost it time per flash and sample.
    makeSession(root + "/long", peakMinutes, 60);
    // A process of its own measures itself (the session tool's and ffmpeg's processes would
    // count among this one's children).
    const std::string command = "'" + std::string(argv[0]) + "' --make-job '" + root + "/long'";
    FILE* child = popen(command.c_str(), "r");
    long maxKb = 0;
    if (!child || std::fscanf(child, "%ld", &maxKb) != 1) maxKb = -1;
    const int status = child ? pclose(child) : -1;
    std::printf("peak resident memory, %d-minute session: %.0f MB (exit status %d)\n", peakMinutes,
                double(maxKb) / 1024, status);
  }
  fs::remove_all(root);
  return 0;
}
