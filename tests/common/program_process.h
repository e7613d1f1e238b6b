#pragma once
// One of the build's programs (hubrion, remlink) as a process of its own, for the program tests:
// it runs on a private desktop of the test's own, which the test process joins too, its debug
// output (stderr) read as its output. Starting, output, waits and the exit code are
// StandinProcess's (standin_process.h); every wait is a real-time wait on the processes.
//
// Threads: the test thread. It never leaves a process running past its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/joined_desktop.h"
#include "common/skype_standin_process.h"
#include "common/standin_process.h"
#include "plat/desktop.h"

namespace hubtest {

class ProgramProcess : public StandinProcess {
 public:
  // The program `name` of this build, else the one the environment variable names.
  ProgramProcess(std::string name, const char* variable)
      : name_(std::move(name)), variable_(variable) {}

  // Each "NAME=value" of environment replaces that variable of the test process's (a settings
  // root of the program's own).
  bool start(const std::vector<std::string>& arguments = {},
             const std::vector<std::string>& environment = {}) {
    std::vector<std::string> argv{"sh", "-c", "exec \"$0\" \"$@\" 2>&1",
                                  standinProgram(name_, variable_)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The debug lines go to stderr: the shell hands them to the output this harness reads.
    return spawn("/bin/sh", argv, environment);
  }
  // Whether an output line equals the text.
  bool printed(const std::string& line) const {
    for (const std::string& out : output())
      if (out == line) return true;
    return false;
  }
  // The output so far, one line each, for a failure's message.
  std::string outputText() const {
    std::string text;
    for (const std::string& line : output()) text += line + "\n";
    return text;
  }

 private:
  std::string name_;
  const char* variable_;
};

// A fresh private desktop, named after the test, joined by the test process for the test's
// length; the programs and stand-ins the test starts find it through PLAT_DESKTOP.
class PrivateDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    joinedDesktop_.emplace(::testing::UnitTest::GetInstance()->current_test_info()->name());
    desktop_ = joinedDesktop_->folder();
    ASSERT_TRUE(joinedDesktop_->joined());
  }
  void TearDown() override {
    joinedDesktop_->leave(HasFailure());
    joinedDesktop_.reset();
  }
  std::optional<JoinedDesktop> joinedDesktop_;
  std::string desktop_;
};

}  // namespace hubtest
