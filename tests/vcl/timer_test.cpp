/*
 * Drives TTimer from a virtual clock, so the tests can check to the millisecond when OnTimer runs
 * without waiting in real time. Handlers append the elapsed time to a vector in the fixture, and
 * each test moves the clock and compares that vector with the expected times. Advancing the clock
 * delivers due ticks itself, whereas a sleep only moves time and leaves delivery to a message
 * pump.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/virtual_clock.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "plat/messages.h"
#include "vcl/application.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"

namespace {

// Timers on the virtual clock: tick times are kept relative to the start.
class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { t0 = plat::clock().ticks(); }
  // Runs after the test body's locals are destroyed, but while clock_ still exists.
  void TearDown() override { vcl::resetApplication(); }
  plat::Ticks now() const { return plat::clock().ticks() - t0; }
  // The handler keeps a pointer to the fixture and only compares the sender's address, never
  // dereferencing it.
  TNotifyEvent recorder(TTimer* expectedSender) {
    return [this, expectedSender](TObject* s) {
      EXPECT_EQ(s, expectedSender);
      ticks.push_back(now());
    };
  }
  using Ticks = std::vector<plat::Ticks>;

  hubtest::VirtualTime clock_;
  plat::Ticks t0 = 0;
  Ticks ticks;
};

TEST_F(TimerTest, DefaultTimerFiresEveryIntervalExactly) {
  TTimer t(nullptr);
  EXPECT_EQ(t.Interval(), 1000u);
  EXPECT_TRUE(t.Enabled());
  EXPECT_FALSE(t.Running());  // no OnTimer yet
  t.OnTimer = recorder(&t);
  EXPECT_TRUE(t.Running());
  clock_->advance(999);
  EXPECT_TRUE(ticks.empty());
  clock_->advance(1);
  EXPECT_EQ(ticks, Ticks{1000});
  clock_->advance(1000);
  EXPECT_EQ(ticks, (Ticks{1000, 2000}));
  // One long step from 2000 to 5500 must yield three separate ticks, each stamped with its own due
  // time rather than 5500.
  clock_->advance(3500);
  EXPECT_EQ(ticks, (Ticks{1000, 2000, 3000, 4000, 5000}));
}

TEST_F(TimerTest, RunsOnlyWhenEnabledWithIntervalAndHandler) {
  struct Case {
    UINT interval;
    bool enabled;
    bool handler;
    bool runs;
  };
  const Case cases[] = {
      {1000, true, true, true},   {0, true, true, false},  {1000, false, true, false},
      {1000, true, false, false}, {250, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.interval << " " << c.enabled << " " << c.handler);
    // The vector is shared by all cases, so ticks left from an earlier one would make a stopped
    // timer look as if it ran.
    ticks.clear();
    TTimer t(nullptr);
    t.SetInterval(c.interval);
    t.SetEnabled(c.enabled);
    if (c.handler) t.OnTimer = [this](TObject*) { ticks.push_back(now()); };
    EXPECT_EQ(t.Running(), c.runs);
    clock_->advance(2000);
    EXPECT_EQ(!ticks.empty(), c.runs);
  }
}

TEST_F(TimerTest, ChangingEnabledIntervalOrHandlerRestartsTheInterval) {
  TTimer t(nullptr);
  t.OnTimer = recorder(&t);
  clock_->advance(600);
  t.SetEnabled(false);
  clock_->advance(5000);
  EXPECT_TRUE(ticks.empty());
  t.SetEnabled(true);  // at 5600
  clock_->advance(999);
  EXPECT_TRUE(ticks.empty());
  clock_->advance(1);
  EXPECT_EQ(ticks, Ticks{6600});

  clock_->advance(700);  // 7300
  // The tick pending for 7600 is dropped and counting starts again at 7300, giving 7800 and 8300.
  t.SetInterval(500);
  clock_->advance(1000);
  EXPECT_EQ(ticks, (Ticks{6600, 7800, 8300}));

  clock_->advance(300);  // 8600
  t.SetInterval(500);    // the same value: no restart
  t.SetEnabled(true);
  // The tick stays due at 8300 + 500 = 8800; a restart at 8600 would have moved it to 9100.
  clock_->advance(200);
  EXPECT_EQ(ticks.back(), 8800u);

  clock_->advance(100);  // 8900
  // Assigning a handler restarts the interval even while running: the tick due at 9300 moves to
  // 8900 + 500 = 9400.
  t.OnTimer = recorder(&t);
  clock_->advance(499);
  EXPECT_EQ(ticks.back(), 8800u);
  clock_->advance(1);
  EXPECT_EQ(ticks.back(), 9400u);

  t.OnTimer = nullptr;
  EXPECT_FALSE(t.Running());
  clock_->advance(5000);
  EXPECT_EQ(ticks.back(), 9400u);
}

TEST_F(TimerTest, ExceptionsFromOnTimerReachTheApplication) {
  std::vector<std::string> messages;
  TObject* sender = nullptr;
  Application->OnException = [&](TObject* s, const Exception& e) {
    sender = s;
    messages.push_back(e.ClassName() + ": " + e.Message);
  };
  TTimer t(nullptr);
  int calls = 0;
  t.OnTimer = [&](TObject*) {
    // Abort throws, so the second call never reaches the EConvertError below: three calls leave
    // two messages.
    if (++calls == 2) Abort();  // the abort family stays quiet
    throw EConvertError("(TTest.tick) bad value");
  };
  clock_->advance(3000);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(messages, (std::vector<std::string>{"EConvertError: (TTest.tick) bad value",
                                                "EConvertError: (TTest.tick) bad value"}));
  EXPECT_EQ(sender, &t);
  EXPECT_TRUE(t.Running());
}

TEST_F(TimerTest, ModalLoopsDispatchTicks) {
  TForm* form = Construct<TForm>(nullptr);
  TTimer* t = new TTimer(form);
  t->SetInterval(250);
  int n = 0;
  t->OnTimer = [&](TObject*) {
    ticks.push_back(now());
    if (++n == 3) form->SetModalResult(mrAbort);
  };
  // Nothing here advances the clock; the modal loop itself has to bring time to each tick until
  // the third sets the result.
  EXPECT_EQ(form->ShowModal(), mrAbort);
  EXPECT_EQ(ticks, (Ticks{250, 500, 750}));
  form->Free();  // its timer goes with it
  // At 250 per tick, a surviving timer would add four more entries.
  clock_->advance(1000);
  EXPECT_EQ(ticks.size(), 3u);
}

TEST_F(TimerTest, ApplicationProcessMessagesDispatchesADueTick) {
  TTimer t(nullptr);
  t.SetInterval(100);
  t.OnTimer = recorder(&t);
  clock_->advanceTo(clock_->ticks());  // nothing due yet
  Application->ProcessMessages();
  EXPECT_TRUE(ticks.empty());
  // A driving-thread sleep moves time without pumping; the next pump finds the tick due.
  Sleep(150);
  EXPECT_TRUE(ticks.empty());
  Application->ProcessMessages();
  // Only the tick due at 100 has passed by 150, so one pump delivers exactly one.
  EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(TimerTest, ATimerMayFreeItselfInItsOwnHandler) {
  TTimer* t = new TTimer(nullptr);
  int fired = 0;
  // The slot holds the address of the local t, so the handler can null it for the final check.
  t->OnTimer = [&fired, slot = &t](TObject*) {
    // Freeing the timer frees this closure too: read the captures first.
    int* count = &fired;
    TTimer* self = *slot;
    *slot = nullptr;
    ++*count;
    self->Free();
  };
  // Enough time for five default intervals, so a count of one shows that no tick outlives the
  // timer.
  clock_->advance(5000);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(t, nullptr);
}

}  // namespace
