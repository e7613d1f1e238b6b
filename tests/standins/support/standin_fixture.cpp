#include "standins/support/standin_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "plat/desktop.h"

namespace standintest {

void StandinTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  desktop_ = hubtest::freshDesktopFolder(std::string(info->test_suite_name()) + "-" + info->name());
  plat::LeaveDesktop();
  ::setenv("PLAT_DESKTOP", desktop_.c_str(), 1);
  ASSERT_TRUE(plat::JoinDesktop());
}

void StandinTest::TearDown() {
  programs_.clear();
  standins_.clear();
  plat::LeaveDesktop();
  ::unsetenv("PLAT_DESKTOP");
  hubtest::removeDesktopFolder(desktop_, HasFailure());
}

hubtest::SkypeStandinProcess& StandinTest::startStandin(const std::string& account,
                                                        std::vector<std::string> options) {
  standins_.push_back(
      std::make_unique<hubtest::SkypeStandinProcess>(account, desktop_, std::move(options)));
  EXPECT_TRUE(standins_.back()->start()) << account;
  return *standins_.back();
}

ProgramWindow& StandinTest::attachedProgram(hubtest::SkypeStandinProcess& standin) {
  programs_.push_back(std::make_unique<ProgramWindow>());
  ProgramWindow& p = *programs_.back();
  EXPECT_TRUE(p.attachTo(standin.apiWindow()));
  EXPECT_NE(p.waitTextStarting(standin.apiWindow(), "USERSTATUS ONLINE"), "");
  return p;
}

}  // namespace standintest
