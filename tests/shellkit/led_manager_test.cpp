// The LED manager on the virtual clock: the checks of a new LED, one LED per image name, the
// flashing rhythm on the 50 ms tick for several flash intervals, stopping, repaints only on a
// change, and the unknown-name errors.
#include "shellkit/led_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "support/led_pictures.h"
#include "vcl/application.h"

namespace {

using servertest::fillNumberedPictures;
using servertest::shownPicture;

class LEDManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fillNumberedPictures(list, 4);
    image.SetName("imgBusy");
    t0 = plat::clock().ticks();
  }
  void TearDown() override { vcl::resetApplication(); }

  plat::Ticks now() const { return plat::clock().ticks() - t0; }
  // Advances tick by tick for `ms` and notes each change of the picture shown, with its time.
  std::vector<std::pair<plat::Ticks, int>> changesOver(plat::Ticks ms) {
    std::vector<std::pair<plat::Ticks, int>> changes;
    int last = shownPicture(image, list);
    for (plat::Ticks end = now() + ms; now() < end;) {
      clock_->advance(LED_MANAGER_TIMER_INTERVAL_MS);
      const int shown = shownPicture(image, list);
      if (shown != last) changes.emplace_back(now(), shown);
      last = shown;
    }
    return changes;
  }

  hubtest::VirtualTime clock_;
  plat::Ticks t0 = 0;
  TImageList list{nullptr};
  TImage image{nullptr};
  TLEDManager manager{nullptr};
};

TEST_F(LEDManagerTest, TheTimerRunsEvery50msFromCreation) {
  EXPECT_EQ(manager.timer()->Interval(), 50u);
  EXPECT_TRUE(manager.timer()->Running());
}

TEST_F(LEDManagerTest, ANewLEDIsCheckedWithTheDesignedTexts) {
  TImage* img = &image;
  TImageList* lst = &list;
  struct Case {
    TImage* image;
    TImageList* list;
    int32_t interval, off, on;
    const char* message;
  };
  const Case cases[] = {
      {img, lst, 99, 0, 1,
       "(TLEDDetails.Create) Flash interval must be 100 milliseconds or greater."},
      {nullptr, lst, 200, 0, 1, "(TLEDDetails.Create) The LED control was unassigned."},
      {img, nullptr, 200, 0, 1, "(TLEDDetails.Create) The LED image listcontrol was unassigned."},
      {img, lst, 200, -1, 1, "(TLEDDetails.Create) The index for the OFF image was less than 0."},
      {img, lst, 200, 0, -1, "(TLEDDetails.Create) The index for the ON image was less than 0."},
      {img, lst, 200, 2, 2,
       "(TLEDDetails.Create) The indices for the OFF and ON images were identical."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(raisedMessage<EAssertionFailed>(
                  [&] { manager.addLED(c.image, c.list, c.interval, c.off, c.on); }),
              c.message);
  }
  EXPECT_EQ(manager.count(), 0);
  EXPECT_EQ(shownPicture(image, list), -1);  // nothing was shown by a refused LED
}

TEST_F(LEDManagerTest, AddingShowsTheOffPictureAndASecondLEDOfTheSameNameIsIgnored) {
  manager.addLED(&image, &list, 200, 1, 0);
  EXPECT_EQ(shownPicture(image, list), 1);
  manager.addLED(&image, &list, 500, 3, 2);
  EXPECT_EQ(manager.count(), 1);
  EXPECT_EQ(shownPicture(image, list), 1);
  ASSERT_NE(manager.findLED("imgBusy"), nullptr);
  EXPECT_EQ(manager.findLED("imgBusy")->flashIntervalMS(), 200);
  EXPECT_EQ(manager.findLED("imgBusy")->onImageIndex(), 0);
}

// A started LED changes once more than its interval has passed since its last change, so on
// the 50 ms tick it changes at the first tick after each interval.
TEST_F(LEDManagerTest, AStartedLEDAlternatesAtTheFirstTickPastItsInterval) {
  struct Case {
    int32_t interval;
    std::vector<std::pair<plat::Ticks, int>> changes;  // over 1100 ms
  };
  const Case cases[] = {
      {100, {{150, 1}, {300, 0}, {450, 1}, {600, 0}, {750, 1}, {900, 0}, {1050, 1}}},
      {200, {{250, 1}, {500, 0}, {750, 1}, {1000, 0}}},
      {1000, {{1050, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    TImage led(nullptr);
    led.SetName("imgLED" + std::to_string(c.interval));
    TLEDManager m(nullptr);
    const plat::Ticks start = now();
    m.addLED(&led, &list, c.interval, 0, 1);
    m.startLED(led.Name());
    std::vector<std::pair<plat::Ticks, int>> changes;
    int last = shownPicture(led, list);
    while (now() - start < 1100) {
      clock_->advance(LED_MANAGER_TIMER_INTERVAL_MS);
      const int shown = shownPicture(led, list);
      if (shown != last) changes.emplace_back(now() - start, shown);
      last = shown;
    }
    EXPECT_EQ(changes, c.changes);
  }
}

TEST_F(LEDManagerTest, AStoppedLEDShowsOffAtTheNextTick) {
  manager.addLED(&image, &list, 200, 0, 1);
  manager.startLED("imgBusy");
  EXPECT_EQ(changesOver(250), (std::vector<std::pair<plat::Ticks, int>>{{250, 1}}));
  manager.stopLED("imgBusy");
  EXPECT_EQ(shownPicture(image, list), 1);  // nothing changes before the tick
  EXPECT_EQ(changesOver(50), (std::vector<std::pair<plat::Ticks, int>>{{300, 0}}));
  EXPECT_TRUE(changesOver(1000).empty());
  EXPECT_FALSE(manager.findLED("imgBusy")->flashing);
}

TEST_F(LEDManagerTest, OnlyAChangeOfPictureRepaints) {
  int repaints = 0;
  image.OnPropertyChanged = [&](TControl&, const char* property) {
    if (std::string(property) == "Invalidate") ++repaints;
  };
  manager.addLED(&image, &list, 200, 0, 1);
  EXPECT_EQ(repaints, 1);
  clock_->advance(1000);  // stopped: OFF at every tick, already shown
  EXPECT_EQ(repaints, 1);
  manager.startLED("imgBusy");
  clock_->advance(500);  // ON at 1050, OFF at 1300
  EXPECT_EQ(repaints, 3);
}

TEST_F(LEDManagerTest, EachLEDKeepsItsOwnRhythm) {
  TImage other(nullptr);
  other.SetName("imgAlpha");
  manager.addLED(&image, &list, 200, 0, 1);
  manager.addLED(&other, &list, 500, 2, 3);
  EXPECT_EQ(manager.count(), 2);
  manager.startLED("imgAlpha");
  clock_->advance(550);
  EXPECT_EQ(shownPicture(other, list), 3);
  EXPECT_EQ(shownPicture(image, list), 0);
}

TEST_F(LEDManagerTest, AnUnknownNameRaisesWithTheName) {
  manager.addLED(&image, &list, 200, 0, 1);
  EXPECT_EQ(raisedMessage([&] { manager.startLED("imgbusy"); }),
            "(TLEDManager.startLED) Invalid LED Name: imgbusy");
  EXPECT_EQ(raisedMessage([&] { manager.stopLED("img\xE9\x80"); }),
            "(TLEDManager.stopLED) Invalid LED Name: img\xE9\x80");
}

// An LED belongs to the GUI thread that made it: a tick from another thread stops the program.
TEST_F(LEDManagerTest, ATickOffTheLEDsThreadStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TLEDDetails led(&image, &list, 200, 0, 1);
        std::thread other([&] { led.tick(0); });
        other.join();
      },
      "tick called on thread [0-9]+, not on its owner thread");
}

}  // namespace
