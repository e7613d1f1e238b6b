// The colour buttons: hover colour, repaint on changes, and the start/stop button's two states.
#include "shellkit/color_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/support/form_fixture.h"

namespace {

class ColorButtons : public vcltest::FormTest {
 protected:
  // Counts the repaints the renderer is asked for.
  void watch(TControl* c) {
    // This takes over the control's only OnPropertyChanged handler, and changes made before
    // watch() are not counted.
    c->OnPropertyChanged = [this](TControl&, const char* p) {
      if (std::string(p) == "Invalidate") ++repaints;
    };
  }
  int repaints = 0;
};

TEST_F(ColorButtons, HoverShowsItsColourAndLeavingRestoresTheBackColour) {
  auto* b = make<TColorButton>();
  EXPECT_EQ(b->BackColor(), clBtnFace);
  EXPECT_EQ(b->ForeColor(), clBtnText);
  EXPECT_EQ(b->HoverColor(), clBtnFace);
  b->SetBackColor(clNavy);
  b->SetHoverColor(clYellow);
  watch(b);
  ASSERT_TRUE(b->mouseEnter());
  EXPECT_EQ(b->faceColor(), clYellow);
  b->SetBackColor(clGreen);  // changed while hovered: shown once the mouse leaves
  EXPECT_EQ(b->faceColor(), clYellow);
  ASSERT_TRUE(b->mouseLeave());
  EXPECT_EQ(b->faceColor(), clGreen);
  // The total over entering, the back colour change while hovered, and leaving; the two colours
  // set before watch() add nothing.
  EXPECT_EQ(repaints, 3);
}

TEST_F(ColorButtons, ColourAndEnabledChangesRepaint) {
  auto* b = make<TColorButton>();
  watch(b);
  b->SetForeColor(clRed);
  b->SetForeColor(clRed);  // unchanged: no repaint
  b->SetEnabled(false);
  b->SetEnabled(false);
  b->SetHoverColor(clLime);  // not hovered: nothing shows it
  // One for the first colour change and one for the first disabling; the repeats and the hover
  // colour add none.
  EXPECT_EQ(repaints, 2);
}

TEST_F(ColorButtons, StartStopButtonFlipsAndResetsWithoutTellingTheOwner) {
  auto* b = make<TStartStopBitBtn>();
  b->SetCaption("Designed");
  b->vsi_onCaption = "Stop Recording";
  b->vsi_offCaption = "Start Recording";
  b->vsi_BackColorOn = clRed;
  b->vsi_FontColorOn = clWhite;
  b->vsi_BackColorOff = clGreen;
  b->vsi_FontColorOff = clBlack;
  b->vsi_onHint = "Stops the recording";
  // Bytes above ASCII must come through to Hint() unchanged. The space after \x96 also ends the
  // escape; without it the letters of "caf" would be read as further hex digits.
  b->vsi_offHint = "Starts a recording \x96 caf\xE9";
  std::vector<bool> told;
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  b->vsi_OnClick = [&](TStartStopBitBtn* sender, bool on) {
    EXPECT_EQ(sender, b);
    // The button has already flipped when the handler runs, so isOn() agrees with the state passed
    // in.
    EXPECT_EQ(sender->isOn(), on);
    told.push_back(on);
  };
  // Loading puts the off state's caption, colours and hint in place, replacing "Designed".
  form->BeginLoading();
  form->EndLoading();
  EXPECT_FALSE(b->isOn());
  EXPECT_EQ(b->Caption(), "Start Recording");
  EXPECT_EQ(b->BackColor(), clGreen);
  EXPECT_EQ(b->ForeColor(), clBlack);
  EXPECT_EQ(b->Hint(), "Starts a recording \x96 caf\xE9");

  ASSERT_TRUE(b->click());
  EXPECT_TRUE(b->isOn());
  EXPECT_EQ(b->Caption(), "Stop Recording");
  EXPECT_EQ(b->BackColor(), clRed);
  EXPECT_EQ(b->ForeColor(), clWhite);
  EXPECT_EQ(b->Hint(), "Stops the recording");
  ASSERT_TRUE(b->click());
  EXPECT_FALSE(b->isOn());
  ASSERT_TRUE(b->click());
  // Called while the button is on after the third click, so there is a real change to keep quiet
  // about: clicks stays at 3 and told gets no fourth entry.
  b->resetToOff();
  EXPECT_FALSE(b->isOn());
  EXPECT_EQ(b->BackColor(), clGreen);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
}

// An unset state caption must not blank the button's own when a click flips it.
TEST_F(ColorButtons, StartStopButtonWithoutCaptionsKeepsItsOwn) {
  auto* b = make<TStartStopBitBtn>();
  b->SetCaption("Go");
  ASSERT_TRUE(b->click());
  EXPECT_EQ(b->Caption(), "Go");
}

}  // namespace
