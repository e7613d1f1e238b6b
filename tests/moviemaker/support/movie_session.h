#pragma once
// A recorded session made by build/hub-make-session (run as its own process) for the movie
// maker's end-to-end tests, with the compressor options files its job names, and
// build/reelwrightmaker run on it as its own process: each run with its own settings root, HOME
// and TMPDIR on the test's private desktop.
//
// Threads: the test's thread. Never leaves a process running.
#include <map>
#include <string>
#include <vector>

#include "common/program_process.h"
#include "media/fourcc.h"

namespace movietest {

struct SessionOptions {
  int seconds = 20;
  int cameraFps = 10;
  int flashEvery = 2;
  std::string start;  // "YYYY-MM-DD HH:MM:SS[.mmm]"; empty: now
};

// The session's files: "video", "audioIn", "audioOut", "job" and the folder "out".
using SessionFiles = std::map<std::string, std::string>;

// Writes the session into `folder`; the options files OUT/options/{audio,video}.opt name the
// video handler (key frame every 15, quality 7500) and the sound (GSM 6.10 for the track).
SessionFiles makeSession(const std::string& folder, const SessionOptions& options,
                         FOURCC videoHandler);

class MovieMakerProcessTest : public hubtest::PrivateDesktopTest {
 protected:
  void SetUp() override;
  // Runs the maker with the dummy first token, the console face and these arguments; its exit
  // code (-1 when it did not end within the limit).
  int runMaker(const std::vector<std::string>& arguments, int limitMs = 120000);
  std::string jobsLog() const;
  static int count(const std::string& text, const std::string& part);

  hubtest::ProgramProcess maker_{"reelwrightmaker", "HUB_REELWRIGHTMAKER"};
  std::string root_, settings_;
};

}  // namespace movietest
