#include "standins/support/standin_fixture.h"

namespace standintest {

void StandinTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  joinedDesktop_.emplace(std::string(info->test_suite_name()) + "-" + info->name());
  desktop_ = joinedDesktop_->folder();
  ASSERT_TRUE(joinedDesktop_->joined());
}

void StandinTest::TearDown() {
  programs_.clear();
  standins_.clear();
  joinedDesktop_->leave(HasFailure());
  joinedDesktop_.reset();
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
