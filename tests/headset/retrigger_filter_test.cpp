/*
 * Drives the retrigger filters on a virtual clock, so waits of seconds pass at once and limits can
 * be checked to the millisecond. A table feeds timed ons and offs through a collection, which
 * finds the filter by its owner's GUID; the other cases check that timestamps don't affect the
 * wait, the collection's errors and the tie to one thread.
 */
#include "headset/retrigger_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"

namespace {

const TGUID kNo = TGUID::Literal("{11111111-2222-3333-4444-555555555555}");
const TGUID kYes = TGUID::Literal("{11111111-2222-3333-4444-666666666666}");

struct Call {
  plat::Ticks atMs;  // since the start of the case
  bool on;
  // What eventOn or eventOff must return for this call.
  bool expected;
};

TEST(HeadsetRetriggerFilter, OnsAndOffsAtTheirTimes) {
  // An off ends even a suppressed on, returns true and restarts the wait. In the third case the on
  // at 1999 comes 999 ms after the off at 1000 and fails; the off at 2000 restarts the wait, so
  // 2999 fails too, though 1999 ms have passed since the first off. Only 4000, a full 1000 ms
  // after the off at 3000, fires.
  struct Case {
    const char* name;
    int32_t waitMs;
    std::vector<Call> calls;
  } cases[] = {
      {"an on soon after an off is suppressed, a later one fires",
       1000,
       {{0, true, true}, {300, false, true}, {800, true, false}, {900, false, true},
        {2000, true, true}}},
      {"an on after an on without an off never fires",
       1000,
       {{0, true, true}, {500, true, false}, {5000, true, false}, {6000, false, true},
        {7000, true, true}}},
      {"the wait counts from the end of the accepted event",
       1000,
       {{0, true, true}, {1000, false, true}, {1999, true, false}, {2000, false, true},
        {2999, true, false}, {3000, false, true}, {4000, true, true}}},
      {"exactly the wait fires",
       1000,
       {{0, true, true}, {100, false, true}, {1100, true, true}}},
      {"an off first is not pending, the first on still fires",
       1000,
       {{0, false, false}, {100, true, true}, {200, false, true}}},
      {"no wait", 0, {{0, true, true}, {0, false, true}, {0, true, true}}},
  };
  for (const Case& c : cases) {
    hubtest::VirtualTime clock;
    TRetriggerFilterCollection filters;
    filters.add(kNo, c.waitMs);
    filters.add(kYes, c.waitMs);
    const plat::Ticks start = plat::clock().ticks();
    for (const Call& call : c.calls) {
      clock->advanceTo(start + call.atMs);
      // The off passes 0 as its timestamp, yet the waits still run from the moment of the call.
      const bool fired = call.on ? filters.eventOn(kNo, Now()) : filters.eventOff(kNo, 0);
      EXPECT_EQ(fired, call.expected) << c.name << " at " << call.atMs;
    }
    // The other owner's filter is untouched: its first on fires.
    EXPECT_TRUE(filters.eventOn(kYes, 0)) << c.name;
  }
}

TEST(HeadsetRetriggerFilter, TheWaitIsNotFooledByTheWallClock) {
  hubtest::VirtualTime clock;
  TRetriggerFilter filter(kNo, 1000);
  EXPECT_TRUE(filter.eventOn(Now()));
  EXPECT_TRUE(filter.eventOff(Now()));
  clock->advance(500);
  // A timestamp an hour old or an hour ahead changes nothing: the wait is measured on the clock.
  EXPECT_FALSE(filter.eventOn(Now() - 1.0 / 24));
  // Ends the suppressed on and restarts the wait at 500 ms, so the on at 1500 ms just meets it.
  EXPECT_TRUE(filter.eventOff(Now() + 1.0 / 24));
  clock->advance(1000);
  EXPECT_TRUE(filter.eventOn(Now() - 1.0 / 24));
}

TEST(HeadsetRetriggerFilter, CollectionErrors) {
  TRetriggerFilterCollection filters;
  filters.add(kNo, 1000);
  EXPECT_EQ(raisedMessage([&] { filters.add(kNo, 10); }),
            "(TRetriggerFilterCollection.add) Duplicate objects are not allowed.");
  EXPECT_EQ(raisedMessage([&] { filters.add(kYes, -1); }),
            "(TRetriggerFilter.Create) The minimum inter-event wait time is negative.");
  // Both failed adds left the collection as it was, so kYes is still unknown to the calls below.
  EXPECT_EQ(filters.count(), 1);
  EXPECT_EQ(raisedMessage([&] { filters.eventOn(kYes, 0); }),
            "(TRetriggerFilterCollection.eventOn) Unable to find a TRetriggerFilter object for the "
            "specified owner object.");
  EXPECT_EQ(raisedMessage([&] { filters.eventOff(kYes, 0); }),
            "(TRetriggerFilterCollection.eventOff) Unable to find a TRetriggerFilter object for "
            "the specified owner object.");
}

// A filter belongs to the GUI thread that made it: another thread's event stops the program.
TEST(HeadsetRetriggerFilter, AnEventOffItsThreadStopsTheProgram) {
  // The threadsafe style runs the statement in a freshly started test process, since forking alone
  // is unreliable once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TRetriggerFilter filter(kNo, 1000);
        std::thread other([&] { filter.eventOn(0); });
        other.join();
      },
      "eventOn called on thread [0-9]+, not on its owner thread");
}

}  // namespace
