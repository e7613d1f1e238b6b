#pragma once
// The server side of a cross-process bench as a process of its own: the bench's program started
// again with "--serve" on the bench's desktop, ready when it writes "ready window=<hex>" (the
// window it serves). The bench's own thread only.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/standin_process.h"
#include "plat/windows.h"

namespace benchround {

class TServerProcess : public hubtest::StandinProcess {
 public:
  bool start(const std::string& desktop) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    if (!spawn(self, {self, "--serve"}, {"PLAT_DESKTOP=" + desktop})) return false;
    return waitForOutput("ready ", 30000);
  }
  HWND window() const {
    const std::string line = lastOutput("ready ");
    const size_t at = line.find("window=");
    return at == std::string::npos ? HWND(0)
                                   : HWND(std::strtoull(line.c_str() + at + 7, nullptr, 16));
  }
};

}  // namespace benchround
