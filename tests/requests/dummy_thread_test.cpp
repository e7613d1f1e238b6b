// The "anything" test thread: it starts by itself, makes its parameter record on its own thread
// and lets go of it before it ends (the record's hold on the manager is gone); a record that
// refuses to be made is the thread's failure, and the thread still ends.
#include "requests/dummy_thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/virtual_time.h"
#include "foundation/records/identity_records.h"
#include "requests/support/parms_fakes.h"

namespace {

struct DummyThreadCase {
  const char* what;
  bool withIdentity;
  bool dropped;
  std::string failure;
};

class DummyThreadTest : public ::testing::TestWithParam<DummyThreadCase> {
 protected:
  hubtest::VirtualTime clock_;
};

TEST_P(DummyThreadTest, MakesItsRecordOnItsOwnThreadAndLetsGoOfIt) {
  const DummyThreadCase& c = GetParam();
  TExtendedResourceID identity;
  if (c.withIdentity) newLocalExtendedResourceID(identity);
  IPtr<parmstest::TNullRequestStepManager> manager(new parmstest::TNullRequestStepManager());
  const int heldByTest = manager->RefCount();

  auto thread = std::make_unique<TDummyThread>(identity, IPtr<IManageRequestSteps>(manager));
  EXPECT_FALSE(thread->Suspended()) << "it starts by itself";
  thread->WaitFor();
  EXPECT_EQ(thread->droppedParms(), c.dropped);
  EXPECT_EQ(thread->FatalException() ? thread->FatalException()->Message : "", c.failure);
  // Only the thread itself still holds the manager: no record outlived its run.
  EXPECT_EQ(manager->RefCount(), heldByTest + 1);
  thread.reset();
  EXPECT_EQ(manager->RefCount(), heldByTest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DummyThreadTest,
    ::testing::Values(DummyThreadCase{"an identity", true, true, ""},
                      DummyThreadCase{
                          "no identity", false, false,
                          "(TSimulateAProceduralCallParms.Create) The extended resource ID is "
                          "empty."}),
    [](const auto& info) { return std::string(info.param.withIdentity ? "Made" : "Refused"); });

// Freed at once, the thread is waited for: it never runs on a freed object.
TEST(DummyThreadEnd, FreedAtOnceItIsWaitedFor) {
  hubtest::VirtualTime clock;
  TExtendedResourceID identity;
  newLocalExtendedResourceID(identity);
  for (int i = 0; i < 20; ++i) {
    auto thread = std::make_unique<TDummyThread>(identity, nullptr);
    thread.reset();
  }
  SUCCEED();
}

}  // namespace
