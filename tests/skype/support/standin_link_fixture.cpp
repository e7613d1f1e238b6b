#include "skype/support/standin_link_fixture.h"

#include "common/real_time.h"
#include "foundation/settings/command_line_args.h"
#include "skype/support/standin_sound_and_journal.h"

namespace skypetest {

void StandinLinkTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  joinedDesktop_.emplace(std::string(info->test_suite_name()) + "-" + info->name());
  desktop_ = joinedDesktop_->folder();
  ASSERT_TRUE(joinedDesktop_->joined());
  time_.emplace();
  steps_ = IPtr<TRecordingStepManager>(new TRecordingStepManager());
  recorder_ = std::make_unique<TSubscriberRecorder>();
}

void StandinLinkTest::TearDown() {
  manager_ = nullptr;
  finalizeGlobalSkypeCommManager();
  // Advancing by 0 runs what is already due without moving virtual time, while the recorder and
  // the step manager given to the comm manager still exist.
  for (int i = 0; i < 4; ++i) (*time_)->advance(0);
  standins_.clear();
  recorder_.reset();
  steps_.reset();
  clearTestThreadState();
  time_.reset();
  joinedDesktop_->leave(HasFailure());
  joinedDesktop_.reset();
}

hubtest::SkypeStandinProcess& StandinLinkTest::startStandin(const std::string& account,
                                                            std::vector<std::string> options) {
  standins_.push_back(
      std::make_unique<hubtest::SkypeStandinProcess>(account, desktop_, std::move(options)));
  EXPECT_TRUE(standins_.back()->start()) << account;
  return *standins_.back();
}

void StandinLinkTest::makeManager(std::vector<std::string> arguments) {
  // Set first, so that the arguments are in place while the manager is being made.
  setCommandLineArgumentsOverride(std::move(arguments));
  manager_ = makeRecordedCommManager(steps_, *recorder_);
  ASSERT_NE(manager_, nullptr);
  ASSERT_TRUE(waitFor([&] { return manager_->getReceiveWindow() != 0; }));
}

bool StandinLinkTest::waitFor(const std::function<bool()>& condition, int ms) {
  return hubtest::eventually(
      [&] {
        (*time_)->advance(0);
        return condition();
      },
      ms);
}

std::string StandinLinkTest::waitForPartnerToHear(const std::string& pcmFile, size_t bytes,
                                                  int ms) {
  std::string heard;
  // The wait's result is dropped on purpose: after a timeout the caller gets the shorter sound
  // heard so far and must check its size.
  waitFor(
      [&] {
        heard = heardByPartner(pcmFile);
        return heard.size() >= bytes;
      },
      ms);
  return heard;
}

bool StandinLinkTest::attachTo(hubtest::SkypeStandinProcess& standin) {
  manager_->initiateSkype("test");
  return waitFor([&] {
    return manager_->getSkypeAPIWindow() == standin.apiWindow() &&
           manager_->getUserStatus() == "ONLINE";
  });
}

size_t StandinLinkTest::eventsWithSource(const std::string& source) const {
  size_t n = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const EventSeen& event : recorder_->events) n += event.source == source;
  return n;
}

}  // namespace skypetest
