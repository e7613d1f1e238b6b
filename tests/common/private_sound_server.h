#pragma once
// A real sound server of a test program's own, for the tests of the sound devices and chains:
// pulseaudio with null sinks and its native socket in a private runtime folder, reached through
// ALSA's "default" device, which a private .asoundrc in a home folder of the program's own points
// at the server's ALSA plugin; PULSE_SINK and PULSE_SOURCE choose the sinks the program plays on
// and records from. Start it before anything reads ALSA's configuration (once per process), on
// the thread that lives as long as the server should (the test's own). Also the frequency
// measure the sound tests share.
//
// Threads: the test thread. Every wait here is real time (the server's clock is the point).
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/standin_process.h"
#include "plat/program_search.h"

namespace hubtest {

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kSoundServerUnderThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kSoundServerUnderThreadSanitizer = true;
#else
inline constexpr bool kSoundServerUnderThreadSanitizer = false;
#endif
#else
inline constexpr bool kSoundServerUnderThreadSanitizer = false;
#endif

// A program of the sound server's (pulseaudio, paplay, parec) run with its arguments.
class SoundToolProcess : public StandinProcess {
 public:
  bool start(const std::vector<std::string>& argv) { return spawn(argv[0], argv); }
};

class PrivateSoundServer {
 public:
  PrivateSoundServer() = default;
  ~PrivateSoundServer() { stop(); }
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

  // Starts the server in a fresh folder under TMPDIR with one null sink per name, the program's
  // environment pointed at it, playing on `sink` and recording from `source`. skipReason() says
  // why the machine cannot have one (the programs are not installed, or the sandbox ends the
  // server at once); a server that runs but does not answer is for the test to find
  // (answers()).
  void start(const std::vector<std::string>& sinks, const std::string& sink,
             const std::string& source) {
    const std::string pulseaudio = plat::findProgramOnPath("pulseaudio");
    pactl_ = plat::findProgramOnPath("pactl");
    if (pulseaudio.empty() || pactl_.empty()) {
      skipReason_ = "the sound server is not installed (scripts/setup)";
      return;
    }
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "hub-sound-server-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      skipReason_ = "no temporary folder for the sound server";
      return;
    }
    root_ = tmpl;
    std::filesystem::create_directories(root_ / "run");
    std::filesystem::create_directories(root_ / "home");
    std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
    std::ofstream(root_ / "home" / ".asoundrc") << "pcm.!default { type pulse }\n"
                                                   "ctl.!default { type pulse }\n";
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", (root_ / "run" / "pulse").c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + (root_ / "run" / "pulse" / "native").string()).c_str(), 1);
    setenv("PULSE_SINK", sink.c_str(), 1);
    setenv("PULSE_SOURCE", source.c_str(), 1);
    std::vector<std::string> argv{pulseaudio,
                                  "-n",
                                  "--daemonize=no",
                                  "--exit-idle-time=-1",
                                  "--disallow-exit",
                                  "-L",
                                  "module-native-protocol-unix"};
    for (const std::string& name : sinks) {
      argv.push_back("-L");
      argv.push_back("module-null-sink sink_name=" + name);
    }
    server_.start(argv);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!answers() && server_.running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!server_.running()) {
      skipReason_ = "the sound server cannot run on this machine:\n";
      for (const std::string& line : server_.output()) skipReason_ += line + "\n";
    }
  }
  bool answers() const {
    return !pactl_.empty() && std::system((pactl_ + " info >/dev/null 2>&1").c_str()) == 0;
  }
  const std::string& skipReason() const { return skipReason_; }
  // Ends the server and removes its folder (kept with HUB_KEEP_TEST_TMP).
  void stop() {
    server_.kill();
    std::error_code ec;
    if (!root_.empty() && !getenv("HUB_KEEP_TEST_TMP")) std::filesystem::remove_all(root_, ec);
    root_.clear();
  }

 private:
  std::filesystem::path root_;
  SoundToolProcess server_;
  std::string pactl_;
  std::string skipReason_;
};

// The strongest frequency of the samples between from and to Hz, in 1 Hz steps.
inline int peakFrequency(const std::vector<int16_t>& s, int rate, int from = 300, int to = 600) {
  int best = 0;
  double bestPower = -1;
  for (int f = from; f <= to; ++f) {
    double re = 0, im = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const double phase = 2 * M_PI * f * double(i) / rate;
      re += s[i] * std::cos(phase);
      im += s[i] * std::sin(phase);
    }
    if (re * re + im * im > bestPower) {
      bestPower = re * re + im * im;
      best = f;
    }
  }
  return best;
}

}  // namespace hubtest
