#pragma once
// The camera-reader stand-in in another process, its output collected on the test's thread
// (which pumps while it waits). The stand-in is the build's camera-reader (common/build_folder.h).
// Waits for the other process run on real time, bounded only so that a lost reader cannot hang.
#include <memory>
#include <string>
#include <vector>

#include "common/build_folder.h"
#include "common/pumps.h"
#include "plat/process.h"
#include "plat/support/messaging.h"

namespace cameratest {

class CameraReaderProcess {
 public:
  explicit CameraReaderProcess(const std::string& args) {
    plat::ProcessStartInfo info;
    info.applicationPath = hubtest::buildFile("camera-reader");
    info.commandLine = "camera-reader " + args;
    info.redirectOutput = true;
    process_ = plat::Process::start(info);
    process_->onOutput([this](const std::string& chunk) { output_ += chunk; });
    process_->onExit([this](DWORD code) {
      exited_ = true;
      code_ = code;
    });
  }
  ~CameraReaderProcess() {
    if (!exited_) process_->terminate(99);
  }
  CameraReaderProcess(const CameraReaderProcess&) = delete;
  CameraReaderProcess& operator=(const CameraReaderProcess&) = delete;

  bool waitForLine(const std::string& line) {
    return hubtest::pumpMessagesUntil([&] { return hasLine(line); }, 30000);
  }
  // The exit code, -1 when it has not ended.
  int waitExit() {
    return hubtest::pumpMessagesUntil([&] { return exited_; }, 30000) ? int(code_) : -1;
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = output_.find('\n', start)) != std::string::npos; start = nl + 1)
      out.push_back(output_.substr(start, nl - start));
    return out;
  }

 private:
  bool hasLine(const std::string& line) const {
    for (const auto& l : lines())
      if (l == line) return true;
    return false;
  }
  std::unique_ptr<plat::Process> process_;
  std::string output_;
  bool exited_ = false;
  DWORD code_ = 0;
};

// The line the stand-in writes for a picture it read.
inline std::string pictureLine(int64_t writeCount, size_t length, int adjust = 0, int contrast = 0,
                               int boost = 0, bool whole = true) {
  return "picture writeCount=" + std::to_string(writeCount) +
         " dataLength=" + std::to_string(length) + " adjust=" + std::to_string(adjust) +
         " contrast=" + std::to_string(contrast) + " brightnessBoost=" + std::to_string(boost) +
         " whole=" + (whole ? "yes" : "no");
}

}  // namespace cameratest
