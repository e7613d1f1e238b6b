#pragma once
// A shell launcher for tests that opens nothing: it keeps the file (document, folder or URL) of
// every "open" asked of the shell, in order, and answers success. Install it with
// plat::setShellLauncher and take it out (nullptr) when the test ends. Test thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "plat/shell.h"

namespace hubtest {

class RecordingShellLauncher : public plat::ShellLauncher {
 public:
  std::vector<std::string> opened;
  intptr_t execute(const std::string&, const std::string& file, const std::string&,
                   const std::string&, int) override {
    opened.push_back(file);
    return 42;
  }
};

}  // namespace hubtest
