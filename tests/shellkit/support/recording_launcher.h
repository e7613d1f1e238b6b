#pragma once
// A shell launcher for tests: records each request as "operation|file|parameters" and reports
// success, starting nothing. Install it with plat::setShellLauncher.
#include <cstdint>
#include <string>
#include <vector>

#include "plat/shell.h"

namespace hubtest {

class RecordingLauncher : public plat::ShellLauncher {
 public:
  std::vector<std::string> calls;
  intptr_t execute(const std::string& operation, const std::string& file,
                   const std::string& parameters, const std::string&, int) override {
    calls.push_back(operation + "|" + file + "|" + parameters);
    return 42;
  }
};

}  // namespace hubtest
