// The options wizard's compression test, from "Test Compression Settings" to the results box
// (the job filled and written, the movie maker started as its own process, its end, the movie
// measured and the settings stored), against running the movie maker directly on the same job
// file and the same recordings in the same run:
//   build/reelwrightmaker SDGBPUCFZKWR=kscesgdfs job=<the job file>
// Both on test recordings of --seconds (default 60) made by hub-make-test-recordings, Motion JPEG
// at quality 75 with GSM 6.10 sound; wall time of each, the two taken in turn, best of --runs
// (default 5).
//
//   compression_test_bench [--seconds 60] [--runs 5]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bench_run.h"
#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/app_settings.h"
#include "foundation/support/csv_header.h"
#include "media/compression_test_files.h"
#include "media/compressor_options_file.h"
#include "media/compressor_settings.h"
#include "media/gsm_track_format.h"
#include "media/movie_job_file.h"
#include "plat/messages.h"
#include "server/compressor_options_dialog.h"
#include "server/movie_maker_options_wizard.h"
#include "shellkit/wizard_assistant.h"
#include "shellkit/wizard_button_icons.h"
#include "vcl/application.h"
#include "vcl/button_controls.h"
#include "vcl/dialogs.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Answers the results box with Cancel (no movie opened) and notes when it came.
class ResultsBox : public vcl::DialogService {
 public:
  vcl::DialogAnswer execute(const vcl::DialogRequest& request) override {
    shownAt = Clock::now();
    caption = request.caption;
    vcl::DialogAnswer answer;
    answer.result = IDCANCEL;
    return answer;
  }
  Clock::time_point shownAt;
  std::string caption;
};

// Serves the bench's (GUI) thread until cond holds, waiting for input between rounds.
void pumpUntil(const std::function<bool()>& cond) {
  while (!cond()) {
    plat::ProcessPendingMessages();
    if (cond()) return;
    WaitMessage();
  }
}

double secondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The movie maker run directly on the job file; its wall time.
double runDirectly(const std::string& jobFile) {
  const std::string maker = hubtest::buildFile("reelwrightmaker");
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    // The argument as the process component hands it on: its quotes taken off.
    const std::string job = "job=" + jobFile;
    execl(maker.c_str(), maker.c_str(), "SDGBPUCFZKWR=kscesgdfs", job.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "compression_test_bench: the movie maker failed\n");
    std::exit(1);
  }
  return secondsBetween(start, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  int runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--seconds") seconds = std::atof(argv[i + 1]);
    if (a == "--runs") runs = std::atoi(argv[i + 1]);
  }
  benchrun::TBenchRun benchRun;
  setProgramFilePathOverride(hubtest::buildFile("hubrion"));
  fs::create_directories(getSettingsFolder());
  installWizardButtonIcons();
  foundationtest::writeCatalogueTables({});
  frmD = new TfrmD(nullptr);
  frmD->initializeDatasets();
  const std::string tool = hubtest::buildFile("hub-make-test-recordings");
  if (std::system(("'" + tool + "' --seconds " + std::to_string(seconds) + " --no-movie '" +
                   testRecordingsFolder() + "' > /dev/null")
                      .c_str()) != 0)
    return 1;
  // The choice as the chooser files it.
  AVICOMPRESSOPTIONS audio;
  audio.fccType = streamtypeAUDIO;
  audio.dwFlags = AVICOMPRESSF_VALID;
  audio.format = gsmTrackWaveFormat();
  AVICOMPRESSOPTIONS video;
  video.fccType = streamtypeVIDEO;
  video.fccHandler = mmioFOURCC('M', 'J', 'P', 'G');
  video.dwQuality = 7500;
  video.dwFlags = AVICOMPRESSF_VALID;
  saveCompressorOptionsToFile(getCompressorOptionsFileName(FOURCC_FAKE_AUDIO), audio);
  saveCompressorOptionsToFile(getCompressorOptionsFileName(video.fccHandler), video);
  saveAudioCompressorFOURCC(FOURCC_FAKE_AUDIO);
  saveVideoCompressorFOURCC(video.fccHandler);

  auto box = std::make_shared<ResultsBox>();
  vcl::setDialogService(box);
  auto* wizard = new TfrmWizardMovieMakerOptions(nullptr);
  initializeAllWizards(wizard);
  wizard->Show();
  pumpUntil([&] { return wizard->wizMovieMakerOptions->isInitialized(); });

  double bestWizard = 1e9, bestDirect = 1e9;
  for (int r = 0; r < runs; ++r) {
    box->caption.clear();
    const Clock::time_point start = Clock::now();
    wizard->cmdTestCompressionSettings_->Click();
    pumpUntil([&] { return !box->caption.empty(); });
    if (box->caption != "Compression Test Results") {
      std::fprintf(stderr, "compression_test_bench: the test did not pass (%s)\n",
                   box->caption.c_str());
      return 1;
    }
    bestWizard = std::min(bestWizard, secondsBetween(start, box->shownAt));
    // The same job again (the movie maker deletes the job file once read).
    TReelwrightMakerJob().saveToFile(wizard->testJob(), wizard->jobFileName());
    bestDirect = std::min(bestDirect, runDirectly(wizard->jobFileName()));
  }
  std::printf("recordings: %.0f s; best of %d runs\n", seconds, runs);
  std::printf("compression test (button to results box): %.3f s\n", bestWizard);
  std::printf("reelwrightmaker run directly:            %.3f s\n", bestDirect);
  std::printf("ratio: %.3f (target <= 1.2)\n", bestWizard / bestDirect);
  delete wizard;
  delete frmD;
  vcl::resetApplication();
  vcl::setDialogService(nullptr);
  setProgramFilePathOverride("");
  return 0;
}
