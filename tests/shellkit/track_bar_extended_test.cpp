// The persistent slider: its reading of vertical bars, the value kept in the ini file under the
// control's dotted path, the chained change event and the linked label.
#include "shellkit/track_bar_extended.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "rtl/sysutils.h"
#include "vcl/extctrls.h"
#include "vcl/support/form_fixture.h"

namespace {

// Exercises a slider that turns its thumb position into a value and keeps that value in the ini
// file. The fixture nests the bar in a named panel on a named form, because those names make up
// the key it is stored under. Loading is the turning point: before it the bar uses its bare name
// and stores nothing, and during it the stored value or the default is taken over. Tests therefore
// set range, orientation and default first, call load, and then compare the position, the stored
// value and the linked label.
class TrackBarExtended : public vcltest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    form->SetName("frmMain");
    panel = make<TPanel>();
    panel->SetName("Panel1");
    bar = make<TJvTrackBarExtended>(panel);
    bar->SetName("Bar1");
  }
  // As the form's resources were read: the bar is loaded.
  void load() {
    form->BeginLoading();
    form->EndLoading();
  }
  // The fallback -999 lies outside the values used here, so a missing entry can be told from a
  // stored 0.
  static int stored(const std::string& key, int absent = -999) {
    return quickLoadIniVar_integer(TJvTrackBarExtended::kIniSection, key, absent);
  }
  TPanel* panel = nullptr;
  TJvTrackBarExtended* bar = nullptr;
};

// A vertical bar reads min + max - position: in 5..15 a thumb at 5 reads 15, and in 0..9 a thumb
// at 4 reads 5. A horizontal bar reads its position unchanged.
TEST_F(TrackBarExtended, VerticalBarsReadTheirTopAsTheHighEnd) {
  struct Case {
    TTrackBarOrientation orientation;
    int min, max, barPosition, reads;
  };
  const Case cases[] = {
      {trHorizontal, 0, 100, 30, 30}, {trVertical, 0, 100, 0, 100},
      {trVertical, 0, 100, 70, 30},   {trVertical, 0, 9, 9, 0},
      {trVertical, 0, 9, 0, 9},       {trVertical, 0, 9, 4, 5},
      {trVertical, 5, 15, 5, 15},     {trVertical, 5, 15, 15, 5},
      {trVertical, -10, 10, -10, 10}, {trHorizontal, -10, 10, -10, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(IntToStr(c.min) + ".." + IntToStr(c.max) + " at " + IntToStr(c.barPosition));
    bar->SetOrientation(c.orientation);
    // The bounds go in before the position, so the position is set against this case's range and
    // not the previous one's.
    bar->SetMin(c.min);
    bar->SetMax(c.max);
    bar->SetPosition(c.barPosition);
    EXPECT_EQ(bar->vsi_Position(), c.reads);
    // Both ends count, so 0..100 has a range of 101 and -10..10 has 21.
    EXPECT_EQ(bar->vsi_Range(), c.max - c.min + 1);
    // Setting what it reads puts the thumb back where it was.
    bar->SetPosition(c.min == c.barPosition ? c.max : c.min);
    bar->setVsi_Position(c.reads);
    EXPECT_EQ(bar->Position(), c.barPosition);
  }
}

TEST_F(TrackBarExtended, ValueIsKeptUnderTheDottedPathOnceLoaded) {
  bar->SetMax(9);
  bar->SetOrientation(trVertical);
  bar->setVsi_Position(4);  // before loading: nothing stored
  EXPECT_EQ(stored("Bar1"), -999);
  EXPECT_EQ(stored("frmMain.Panel1.Bar1"), -999);
  EXPECT_EQ(bar->iniName(), "Bar1");

  // Loading replaces the 4 set earlier with this default, and on the vertical 0..9 bar the value 2
  // puts the thumb at 9 - 2 = 7.
  bar->vsi_DefaultValue = 2;
  load();
  EXPECT_EQ(bar->iniName(), "frmMain.Panel1.Bar1");
  EXPECT_EQ(bar->vsi_Position(), 2);  // the default, nothing being stored yet
  EXPECT_EQ(bar->Position(), 7);
  EXPECT_EQ(stored("frmMain.Panel1.Bar1"), 2);

  bar->setVsi_Position(0);  // the bottom end
  EXPECT_EQ(bar->Position(), 9);
  EXPECT_EQ(stored("frmMain.Panel1.Bar1"), 0);
  std::string ini;
  ASSERT_TRUE(plat::readWholeFile(getSettingsIniFileName(), ini));
  EXPECT_NE(ini.find("[TJvTrackBarExtended]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("frmMain.Panel1.Bar1=0"), std::string::npos) << ini;

  // Another bar at the same place reads it back.
  TForm* other = Construct<TForm>(nullptr);
  other->SetName("frmMain");
  auto* p = new TPanel(other);
  p->SetName("Panel1");
  p->SetParent(other);
  // The form owns this bar while the panel is only its parent, so the Panel1 part of the key has
  // to come from the parent.
  auto* again = new TJvTrackBarExtended(other);
  again->SetName("Bar1");
  again->SetParent(p);
  again->SetMax(9);
  again->SetOrientation(trVertical);
  // Differs from the stored 0, so reading 0 after loading shows that a stored zero is not mistaken
  // for a missing entry.
  again->vsi_DefaultValue = 5;
  other->BeginLoading();
  other->EndLoading();
  EXPECT_EQ(again->vsi_Position(), 0);
  EXPECT_EQ(again->Position(), 9);
  FreeAndNil(other);
}

TEST_F(TrackBarExtended, AutoLoadDisabledWaitsForLoadPosition) {
  quickSaveIniVar_integer(TJvTrackBarExtended::kIniSection, "frmMain.Panel1.Bar1", 6);
  bar->SetPosition(3);
  bar->vsi_IsAutoLoadDisabled = true;
  load();
  EXPECT_EQ(bar->vsi_Position(), 3);
  bar->loadPosition();
  EXPECT_EQ(bar->vsi_Position(), 6);
}

TEST_F(TrackBarExtended, DesignHandlerHearsTheUserNotTheCode) {
  int changes = 0;
  // Counts only changes made by dragging; setting the value in code updates the label but leaves
  // this handler uncalled.
  bar->OnChange = [&](TObject*) { ++changes; };
  TLabel* label = make<TLabel>();
  bar->vsi_LinkedLabel = label;
  load();
  EXPECT_EQ(changes, 0);
  bar->setVsi_Position(5);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(label->Caption(), "5");
  ASSERT_TRUE(bar->dragThumb(8));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(label->Caption(), "8");

  // Once assigned, this function supplies the whole label text, so the value 3 appears as "30 %"
  // instead of "3".
  bar->vsi_OnLinkedLabelUpdate = [](TJvTrackBarExtended* s) {
    return IntToStr(s->vsi_Position() * 10) + " %";
  };
  bar->setVsi_Position(3);
  EXPECT_EQ(label->Caption(), "30 %");
  EXPECT_EQ(changes, 1);
}

TEST_F(TrackBarExtended, ReleasingTheMouseStoresTheValue) {
  load();
  bar->OnChange = nullptr;
  ASSERT_TRUE(bar->dragThumb(6));
  EXPECT_EQ(stored("frmMain.Panel1.Bar1"), 0);  // a drag alone stores nothing
  // Storing happens when the button is released, which spares the ini file a write for each
  // movement of a drag.
  ASSERT_TRUE(bar->mouseDown(mbLeft, 0, 1, 1));
  ASSERT_TRUE(bar->mouseUp(mbLeft, 0, 1, 1));
  EXPECT_EQ(stored("frmMain.Panel1.Bar1"), 6);
}

// The bar stands alone with a null owner, and loading raises instead of falling back to the bare
// name as its key.
TEST(TrackBarExtendedAlone, LoadingWithoutOwnerRaises) {
  TJvTrackBarExtended bar(nullptr);
  bar.BeginLoading();
  EXPECT_EQ(raisedMessage([&] { bar.EndLoading(); }),
            "(TJvTrackBarExtended.Loaded) Our owner is not assigned.");
}

}  // namespace
