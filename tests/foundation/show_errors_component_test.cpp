// The "View Errors" indicator: what it draws in each phase, its blinking on the virtual clock,
// the click that hands the errors over, and its colours and timer at load time.
#include "foundation/logs/show_errors_component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/virtual_time.h"
#include "plat/clock.h"
#include "vcl/application.h"
#include "vcl/forms.h"

namespace {

// What the indicator drew last: the prompt and its colour, or nothing.
struct Drawn {
  bool prompt = false;
  std::string text;
  TColor color = clNone;
};

class ShowErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vcl::resetApplication();
    form = Construct<TForm>(nullptr);
    // The form owns the indicator, so freeing the form in TearDown frees it too and no test
    // deletes it.
    indicator = new TShowErrorsComponent(form);
    indicator->SetName("showErrors");
    indicator->SetParent(form);
    indicator->SetBounds(0, 0, 120, 30);
    // Two different colours are needed here: drawn() can tell the blink phases apart by colour
    // alone.
    indicator->setActiveColor(clRed);
    indicator->setInactiveColor(clBlue);
  }
  void TearDown() override {
    form->Free();
    vcl::resetApplication();
  }
  Drawn drawn() {
    const std::vector<TCanvasOp>& ops = indicator->Canvas()->Ops();
    Drawn d;
    // The last TextOut wins and fills are skipped. Without a TextOut, prompt stays false and the
    // colour stays clNone.
    for (const TCanvasOp& op : ops) {
      if (op.kind != TCanvasOp::TextOut) continue;
      d.prompt = true;
      d.text = op.text;
      d.color = op.fontColor;
    }
    return d;
  }
  // The prompt colour after each second, over `seconds` seconds (clNone: nothing drawn).
  std::vector<TColor> colorsOver(int seconds) {
    std::vector<TColor> colors;
    for (int i = 0; i < seconds; ++i) {
      // One step equals one timer interval, so each sample is taken right after one tick.
      clock_->advance(1000);
      colors.push_back(drawn().prompt ? drawn().color : clNone);
    }
    return colors;
  }

  // As a fixture member the virtual clock outlives TearDown, so it is still there while the form
  // and its timer are freed.
  hubtest::VirtualTime clock_;
  TForm* form = nullptr;
  TShowErrorsComponent* indicator = nullptr;
};

TEST_F(ShowErrorsTest, MadeWithItsNamedDisabledOneSecondTimerAndNothingPending) {
  // SetUp names the component after constructing it, so the timer's name has to reflect a name
  // given later.
  EXPECT_EQ(indicator->blinkTimer()->Name(), "showErrors_timer");
  EXPECT_EQ(indicator->blinkTimer()->Interval(), 1000u);
  EXPECT_FALSE(indicator->blinkTimer()->Enabled());
  EXPECT_EQ(indicator->prompt(), "View Errors");
  indicator->Paint();
  EXPECT_FALSE(drawn().prompt);
  // With nothing pending, a paint is a single background fill over the full bounds.
  ASSERT_EQ(indicator->Canvas()->Ops().size(), 1u);
  EXPECT_EQ(indicator->Canvas()->Ops()[0].kind, TCanvasOp::FillRect);
  EXPECT_EQ(indicator->Canvas()->Ops()[0].rect, (TRect{0, 0, 120, 30}));
  EXPECT_EQ(colorsOver(3), (std::vector<TColor>{clNone, clNone, clNone}));
}

TEST_F(ShowErrorsTest, PendingErrorsBlinkOnceASecondStartingInTheOffPhase) {
  // The \x80 is a single byte outside ASCII and must reach the canvas unchanged.
  indicator->setPrompt("Errors \x80");
  indicator->setActive(true);
  EXPECT_TRUE(indicator->blinkTimer()->Running());
  EXPECT_EQ(drawn().text, "Errors \x80");
  // Activation draws at once, before a tick has happened, so the inactive colour shows first.
  EXPECT_EQ(drawn().color, clBlue);
  // 999 ms is just short of the interval and changes nothing. The next millisecond completes 1000
  // and flips the phase.
  clock_->advance(999);
  EXPECT_EQ(drawn().color, clBlue);
  clock_->advance(1);
  EXPECT_EQ(drawn().color, clRed);
  // Red was reached at 1000 ms, so the ticks at 2000, 3000 and 4000 give blue, red, blue.
  EXPECT_EQ(colorsOver(3), (std::vector<TColor>{clBlue, clRed, clBlue}));
  indicator->setActive(false);
  EXPECT_FALSE(indicator->blinkTimer()->Running());
  EXPECT_FALSE(drawn().prompt);
  EXPECT_EQ(colorsOver(2), (std::vector<TColor>{clNone, clNone}));
}

TEST_F(ShowErrorsTest, ClickHandsTheErrorsOverAndStopsUnlessTheHandlerKeepsThem) {
  int calls = 0;
  bool keep = false;
  indicator->OnViewErrors = [&](TShowErrorsComponent* sender, bool& bClear) {
    // The flag arrives as true, so a handler that ignores it clears the errors. It must set false
    // to keep them.
    EXPECT_EQ(sender, indicator);
    EXPECT_TRUE(bClear);
    ++calls;
    if (keep) bClear = false;
  };
  indicator->Click();
  EXPECT_EQ(calls, 0) << "no errors pending: the click does nothing";

  indicator->setActive(true);
  keep = true;
  indicator->Click();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(indicator->errorsPending());
  // Kept errors go on blinking: the first tick after activation is red, the second blue.
  EXPECT_EQ(colorsOver(2), (std::vector<TColor>{clRed, clBlue}));

  keep = false;
  indicator->Click();
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(indicator->errorsPending());
  EXPECT_EQ(colorsOver(1), (std::vector<TColor>{clNone}));
}

TEST_F(ShowErrorsTest, LoadingIgnoresSetActiveAndEqualColoursBecomeMaroonAndBlack) {
  // Owned by the form but without a parent, and freed together with it.
  auto* loaded = new TShowErrorsComponent(form);
  loaded->BeginLoading();
  loaded->setActiveColor(clGreen);
  loaded->setInactiveColor(clGreen);
  // The call is dropped while loading is in progress, so nothing is pending afterwards.
  loaded->setActive(true);
  EXPECT_FALSE(loaded->errorsPending());
  loaded->EndLoading();
  // With two equal colours the blinking could not be seen, so the end of loading replaces both.
  // The pair is judged then, not in the setters.
  EXPECT_EQ(loaded->activeColor(), clMaroon);
  EXPECT_EQ(loaded->inactiveColor(), clBlack);

  indicator->BeginLoading();
  indicator->EndLoading();
  EXPECT_EQ(indicator->activeColor(), clRed) << "different colours stay";
  EXPECT_EQ(indicator->inactiveColor(), clBlue);
}

TEST_F(ShowErrorsTest, AZeroSizeIsPaintedAs200) {
  indicator->SetBounds(0, 0, 0, 0);
  // Activation causes the paint whose fill is checked below. Width and height of 0 are each
  // replaced by 200.
  indicator->setActive(true);
  ASSERT_FALSE(indicator->Canvas()->Ops().empty());
  EXPECT_EQ(indicator->Canvas()->Ops()[0].rect, (TRect{0, 0, 200, 200}));
}

}  // namespace
