/*
 * Prepares a recorded session on disk and runs the movie maker on it in a separate environment.
 * makeSession runs the session tool, turns its printed lines into a map of paths and adds the
 * compressor options files. The fixture's SetUp has to come before runMaker and jobsLog, which
 * both depend on the folders it sets under root_.
 */
#include "moviemaker/support/movie_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/temp_root.h"
#include "media/compressor_options_file.h"
#include "moviemaker/support/movie_files.h"
#include "plat/files.h"

namespace movietest {

namespace fs = std::filesystem;

SessionFiles makeSession(const std::string& folder, const SessionOptions& options,
                         FOURCC videoHandler) {
  const char* dir = std::getenv("HUB_TEST_BINARY_DIR");
  std::string command = quoted(std::string(dir ? dir : ".") + "/hub-make-session") +
                        " --seconds " + std::to_string(options.seconds) + " --camera-fps " +
                        std::to_string(options.cameraFps) + " --flash-every " +
                        std::to_string(options.flashEvery);
  if (!options.start.empty()) command += " --start " + quoted(options.start);
  const CommandResult r = runCommand(command + " " + quoted(folder));
  SessionFiles files;
  // A failed tool is recorded but does not stop the function, so the map may lack the tool's
  // entries.
  EXPECT_EQ(r.status, 0) << r.output;
  size_t start = 0;
  while (start < r.output.size()) {
    size_t end = r.output.find('\n', start);
    if (end == std::string::npos) end = r.output.size();
    const std::string line = r.output.substr(start, end - start);
    // Splits at the first '=', so a path may contain more of them; lines without one, such as
    // messages, are passed over.
    const size_t eq = line.find('=');
    if (eq != std::string::npos) files[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  files["out"] = folder;
  // The job's log goes into the folder the server keeps for it.
  fs::create_directories(folder + "/log");
  fs::create_directories(folder + "/options");
  AVICOMPRESSOPTIONS audio;
  audio.fccType = streamtypeAUDIO;
  EXPECT_EQ(saveCompressorOptionsToFile(folder + "/options/audio.opt", audio), 0);
  AVICOMPRESSOPTIONS video;
  video.fccType = streamtypeVIDEO;
  video.fccHandler = videoHandler;
  video.dwKeyFrameEvery = 15;
  video.dwQuality = 7500;
  // The key frame interval of 15 takes effect only with the KEYFRAMES flag.
  video.dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID;
  EXPECT_EQ(saveCompressorOptionsToFile(folder + "/options/video.opt", video), 0);
  return files;
}

void MovieMakerProcessTest::SetUp() {
  PrivateDesktopTest::SetUp();
  root_ = hubtest::testTempPath("maker");
  for (const char* sub : {"appdata", "home", "tmp"}) fs::create_directories(root_ + "/" + sub);
  settings_ = root_ + "/appdata/VeltraneSystemsInc/ReelwrightMaker/";
}

int MovieMakerProcessTest::runMaker(const std::vector<std::string>& arguments, int limitMs) {
  std::vector<std::string> all{"SDGBPUCFZKWR=kscesgdfs", "--ui=console"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  // A maker that cannot be started gives -1, the same value as one that runs past the limit.
  if (!maker_.start(all, {"PLAT_APPDATA=" + root_ + "/appdata", "HOME=" + root_ + "/home",
                          "TMPDIR=" + root_ + "/tmp"}))
    return -1;
  return maker_.waitExit(limitMs);
}

std::string MovieMakerProcessTest::jobsLog() const {
  std::string text;
  // A log that cannot be read looks the same as an empty one.
  return plat::readWholeFile(settings_ + "logs/ReelwrightMakerJobs.log", text) ? text : "";
}

int MovieMakerProcessTest::count(const std::string& text, const std::string& part) {
  int n = 0;
  // Moves on by one character, so overlapping matches count: "aa" is found twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace movietest
