// The mask edit that empties itself when clicked.
#include "shellkit/mask_edit_fixed.h"

#include <gtest/gtest.h>

#include "vcl/support/form_fixture.h"

namespace {

using MaskEditFixed = vcltest::FormTest;

// Checks that a click first runs the ordinary mouse-up handling with the old text and only then
// clears the text and selection, so that text set afterwards stays.
TEST_F(MaskEditFixed, AClickEmptiesTheEditWithTheCaretAtTheStart) {
  auto* edit = make<TJvMaskEditFixed>();
  edit->SetEditMask("!99:99;1;_");
  edit->SetText("12:45 \x93old\x94");
  // The selection starts away from zero, so the zeros checked after the click must come from the
  // click.
  edit->SetSelStart(2);
  edit->SetSelLength(3);
  int ups = 0;
  edit->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
    ++ups;
    EXPECT_EQ(edit->Text(), "12:45 \x93old\x94");  // the usual handling sees the old text
  };
  ASSERT_TRUE(edit->click());
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(edit->Text(), "");
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), 0);
}

TEST_F(MaskEditFixed, TypingAfterTheClickKeepsWhatIsTyped) {
  auto* edit = make<TJvMaskEditFixed>();
  edit->SetText("old");
  ASSERT_TRUE(edit->click());
  edit->SetText("new");
  EXPECT_EQ(edit->Text(), "new");
}

}  // namespace
