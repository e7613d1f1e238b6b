#pragma once
// The fixture of the stand-in tests: a desktop of the test's own, joined by the test process,
// and helpers that start stand-ins on it and attach a program window to one.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/joined_desktop.h"
#include "common/skype_standin_process.h"
#include "standins/support/program_window.h"

namespace standintest {

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts a stand-in for the account (asserting it got ready).
  hubtest::SkypeStandinProcess& startStandin(const std::string& account,
                                             std::vector<std::string> options = {});
  // A program window attached to that stand-in (auto policy), its greeting texts read.
  ProgramWindow& attachedProgram(hubtest::SkypeStandinProcess& standin);

  std::optional<hubtest::JoinedDesktop> joinedDesktop_;
  std::string desktop_;
  std::vector<std::unique_ptr<hubtest::SkypeStandinProcess>> standins_;
  std::vector<std::unique_ptr<ProgramWindow>> programs_;
};

}  // namespace standintest
