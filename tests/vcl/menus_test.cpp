/*
 * Checks a menu tree hung on a form: order and lookup of items, click rules, radio groups,
 * shortcuts, change reports, ownership and popup menus. The fixture builds the same File and View
 * menus for each of its tests, and each item made by its helper appends its caption to a shared
 * log when clicked, so tests read the log to see which handlers ran. Click stands for code and
 * lower-case click for a person, and the two obey different rules. Items are owned by the form,
 * which is freed after each test, while the property observer is shared by the items and has to be
 * reset as well.
 */
#include "vcl/menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/virtual_clock.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "vcl/application.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

namespace {

// A form with a main menu File (Open, -, Exit) and View (Large, Small radio items).
class MenusTest : public ::testing::Test {
 protected:
  // The form is created first because the menu and the items are constructed with it as their
  // owner.
  void SetUp() override {
    form = Construct<TForm>(nullptr);
    menu = new TMainMenu(form);
    file = item("&File", menu->Items());
    open = item("&Open...", file);
    sep = item("-", file);
    exitItem = item("E&xit", file);
    view = item("&View", menu->Items());
    large = item("&Large", view);
    small = item("&Small", view);
    // Both items share group 1, so checking one unchecks the other. AutoCheck makes a click do the
    // checking without help from a handler.
    for (TMenuItem* i : {large, small}) {
      i->SetRadioItem(true);
      i->SetGroupIndex(1);
      i->SetAutoCheck(true);
    }
  }
  // The observer goes first: it is shared by the items and may hold references to a finished
  // test's locals, which must not be called while the form frees its items.
  void TearDown() override {
    TMenuItem::PropertyObserver() = nullptr;
    FreeAndNil(form);
    vcl::resetApplication();
  }
  // The handler captures the caption by value when the item is made, so a later SetCaption does
  // not alter what is logged. An item made as "E&xit" logs "Exit;".
  TMenuItem* item(const std::string& caption, TMenuItem* parent) {
    auto* i = new TMenuItem(form);
    i->SetCaption(caption);
    parent->Add(i);
    i->OnClick = [this, caption](TObject* s) {
      EXPECT_NE(dynamic_cast<TMenuItem*>(s), nullptr);
      log += StripHotkey(caption) + ";";
    };
    return i;
  }

  hubtest::VirtualTime clock_;
  TForm* form = nullptr;
  TMainMenu* menu = nullptr;
  TMenuItem *file, *open, *sep, *exitItem, *view, *large, *small;
  std::string log;
};

TEST_F(MenusTest, ItemsKeepTheirOrderAndAreFoundByCaption) {
  EXPECT_EQ(menu->Items()->Count(), 2);
  EXPECT_EQ(file->Count(), 3);
  EXPECT_EQ(file->Items(2), exitItem);
  EXPECT_EQ((*file)[1], sep);
  EXPECT_TRUE(sep->IsLine());
  EXPECT_EQ(open->Parent(), file);
  EXPECT_EQ(exitItem->MenuIndex(), 2);
  EXPECT_EQ(open->GetParentMenu(), menu);
  // Lookup ignores letter case and the accelerator mark in the item's own caption, so "exit" finds
  // "E&xit".
  EXPECT_EQ(file->Find("exit"), exitItem);
  EXPECT_EQ(file->Find("Open..."), open);
  EXPECT_EQ(file->Find("&Open..."), nullptr);  // the argument is not stripped
  EXPECT_EQ(menu->Items()->Find("nothing"), nullptr);
  EXPECT_EQ(menu->Form(), form);
  EXPECT_EQ(GetFormMenu(form), menu);
  // Seven is File with its three items plus View with its two; the root that holds File and View
  // is not counted.
  EXPECT_EQ(menu->AllItems().size(), 7u);

  auto* recent = new TMenuItem(form);
  recent->SetCaption("Recent");
  // The order becomes Open, Recent, separator, Exit. Moving Exit to 0 then gives Exit, Open,
  // Recent, separator, which is why Recent is found at 2.
  file->Insert(1, recent);
  EXPECT_EQ(file->IndexOf(recent), 1);
  EXPECT_EQ(sep->MenuIndex(), 2);
  exitItem->SetMenuIndex(0);
  EXPECT_EQ(file->Items(0), exitItem);
  EXPECT_EQ(file->IndexOf(recent), 2);
  file->Delete(2);  // taken out, not freed
  EXPECT_EQ(recent->Parent(), nullptr);
  EXPECT_EQ(file->Count(), 3);
  // Only possible because Delete cleared the parent; an item that still sits in a menu is refused,
  // as the checks below show.
  view->Add(recent);
  EXPECT_EQ(recent->Parent(), view);

  // Compares the message as well as the type, because the different mistakes all raise EMenuError.
  // The failure after f() catches a call that throws nothing.
  auto expectMenuError = [](const std::function<void()>& f, const std::string& message) {
    try {
      f();
      ADD_FAILURE() << "no exception";
    } catch (const EMenuError& e) {
      EXPECT_EQ(e.Message, message);
    }
  };
  // Recent now sits under View, so File can neither add it again nor remove it. An item cannot be
  // added to itself either, and gets the same message.
  expectMenuError([&] { file->Add(recent); }, "Menu inserted twice");
  expectMenuError([&] { view->Add(view); }, "Menu inserted twice");
  expectMenuError([&] { file->Items(9); }, "Menu index out of range");
  expectMenuError([&] { file->Delete(-1); }, "Menu index out of range");
  expectMenuError([&] { file->Remove(recent); }, "Sub-menu is not in menu");
}

TEST_F(MenusTest, ClickRulesForDisabledInvisibleAndSeparatorItems) {
  open->Click();
  EXPECT_EQ(log, "Open...;");
  open->SetEnabled(false);
  open->Click();
  // The lower-case call reports whether the click was allowed. A disabled item stops both forms,
  // so the log does not grow.
  EXPECT_FALSE(open->click());
  EXPECT_EQ(log, "Open...;");

  log.clear();
  exitItem->SetVisible(false);
  EXPECT_FALSE(exitItem->click());  // a person cannot reach it
  exitItem->Click();                // code can, as the class library allows
  EXPECT_EQ(log, "Exit;");
  exitItem->SetVisible(true);
  file->SetEnabled(false);
  // A person's click looks at the parents too: Exit is enabled itself, but File is not.
  EXPECT_FALSE(exitItem->click());  // under a disabled parent
  file->SetEnabled(true);
  EXPECT_TRUE(exitItem->click());
  EXPECT_FALSE(sep->click());
  EXPECT_EQ(log, "Exit;Exit;");
}

TEST_F(MenusTest, AutoCheckAndRadioGroups) {
  // This item joins no radio group, so AutoCheck toggles it on and off, whereas a radio item can
  // only be switched on by a click.
  auto* wrap = new TMenuItem(form);
  wrap->SetCaption("Word wrap");
  wrap->SetAutoCheck(true);
  view->Add(wrap);
  wrap->Click();
  EXPECT_TRUE(wrap->Checked());
  wrap->Click();
  EXPECT_FALSE(wrap->Checked());

  large->click();
  EXPECT_TRUE(large->Checked());
  small->click();
  EXPECT_TRUE(small->Checked());
  EXPECT_FALSE(large->Checked());
  small->click();  // a radio item stays checked
  EXPECT_TRUE(small->Checked());

  auto* other = new TMenuItem(form);  // another group
  other->SetRadioItem(true);
  other->SetGroupIndex(2);
  view->Add(other);
  // Same parent but group 2, so Small in group 1 stays checked.
  other->SetChecked(true);
  EXPECT_TRUE(small->Checked());
  large->SetChecked(true);  // by code the same rule
  EXPECT_FALSE(small->Checked());
  EXPECT_TRUE(other->Checked());
  EXPECT_FALSE(wrap->Checked());  // not a radio item
}

TEST_F(MenusTest, ShortCutsReadWriteAndClick) {
  struct Case {
    WORD key;
    TShiftState shift;
    const char* text;
  };
  const Case cases[] = {
      {'S', ssCtrl, "Ctrl+S"},
      {VK_F1 + 1, ssShift | ssCtrl, "Shift+Ctrl+F2"},
      {VK_DELETE, ssAlt, "Alt+Del"},
      {VK_RETURN, 0, "Enter"},
      {'7', 0, "7"},
      {VK_PRIOR, ssCtrl, "Ctrl+PgUp"},
  };
  // Each row goes full circle: key and shift to a code, the code to text, the text back to the
  // same code, and the code back to key and shift. VK_F1 + 1, for instance, must be written as F2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TShortCut sc = ShortCut(c.key, c.shift);
    EXPECT_EQ(ShortCutToText(sc), c.text);
    EXPECT_EQ(TextToShortCut(c.text), sc);
    WORD key;
    TShiftState shift;
    ShortCutToKey(sc, key, shift);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(shift, c.shift);
  }
  EXPECT_EQ(TextToShortCut("ctrl+s"), ShortCut('S', ssCtrl));
  // An unknown modifier gives 0, meaning no shortcut, and does not fall back to plain Q.
  EXPECT_EQ(TextToShortCut("Hyper+Q"), 0);

  open->SetShortCut(TextToShortCut("Ctrl+O"));
  // IsShortCut does more than ask: on a match it clicks the item, which is where the log entry
  // comes from.
  EXPECT_TRUE(menu->IsShortCut('O', ssCtrl));
  EXPECT_EQ(log, "Open...;");
  EXPECT_FALSE(menu->IsShortCut('O', 0));
  file->SetVisible(false);
  // Hiding File switches off the shortcuts of the items beneath it, so nothing is clicked and the
  // log stays as it was.
  EXPECT_FALSE(menu->IsShortCut('O', ssCtrl));
  EXPECT_EQ(log, "Open...;");
}

TEST_F(MenusTest, ChangesAreReportedToTheMenuAndTheObserver) {
  std::vector<std::string> seen;
  TMenuItem::PropertyObserver() = [&](TMenuItem& i, const char* p) {
    seen.push_back(i.Caption() + " " + p);
  };
  std::vector<bool> rebuilds;
  menu->OnChange = [&](TObject* s, TMenuItem* src, bool rebuild) {
    EXPECT_EQ(s, menu);
    EXPECT_NE(src, nullptr);
    rebuilds.push_back(rebuild);
  };
  open->SetCaption("&Open file...");
  open->SetEnabled(false);
  exitItem->SetVisible(false);
  // Setting the value it already has is no change, so neither list gains an entry.
  exitItem->SetVisible(false);
  EXPECT_EQ(seen, (std::vector<std::string>{"&Open file... Caption", "&Open file... Enabled",
                                            "E&xit Visible"}));
  // Caption and Enabled report false, while hiding an item reports true, as it alters which items
  // the menu shows.
  EXPECT_EQ(rebuilds, (std::vector<bool>{false, false, true}));
}

TEST_F(MenusTest, FreeingItemsFreesTheirChildrenAndLeavesTheParent) {
  const int before = form->ComponentCount();
  file->Free();  // Open, the separator and Exit go too
  // Four components go: File itself and its three children. Clearing View later frees Large and
  // Small, which makes six.
  EXPECT_EQ(form->ComponentCount(), before - 4);
  EXPECT_EQ(menu->Items()->Count(), 1);
  EXPECT_EQ(menu->Items()->Items(0), view);
  view->Clear();
  EXPECT_EQ(view->Count(), 0);
  EXPECT_EQ(form->ComponentCount(), before - 6);
  menu->Free();  // the rest with it
  EXPECT_EQ(form->ComponentCount(), 0);
}

TEST_F(MenusTest, PopupMenusPopUpForTheirControl) {
  auto* popup = new TPopupMenu(form);
  auto* copy = item("&Copy", popup->Items());
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  edit->SetBounds(10, 20, 100, 20);
  form->SetBounds(100, 200, 400, 300);
  edit->SetPopupMenu(popup);
  EXPECT_EQ(edit->PopupMenu(), popup);
  int popups = 0;
  popup->OnPopup = [&](TObject*) { ++popups; };
  EXPECT_TRUE(popup->popupFor(edit));
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(popup->PopupComponent(), edit);
  // The point is the middle of the edit in screen terms: 100 + 10 + 100 / 2 = 160 across and 200 +
  // 20 + 20 / 2 = 230 down.
  EXPECT_EQ(popup->PopupPoint(), (TPoint{160, 230}));
  copy->click();
  EXPECT_EQ(log, "Copy;");
  popup->Popup(5, 6);
  EXPECT_EQ(popup->PopupPoint(), (TPoint{5, 6}));
  // Menu and control refer to each other without owning each other, so freeing either one has to
  // clear the other's pointer. Both directions are checked here.
  edit->Free();
  EXPECT_EQ(popup->PopupComponent(), nullptr);
  auto* other = new TEdit(form);
  other->SetPopupMenu(popup);
  popup->Free();
  EXPECT_EQ(other->PopupMenu(), nullptr);
}

TEST(ShortCutTest, StripHotkeyRemovesAcceleratorMarks) {
  EXPECT_EQ(StripHotkey("&File"), "File");
  // A doubled mark stands for one literal ampersand and a single one vanishes, even at the end of
  // the text.
  EXPECT_EQ(StripHotkey("Save && E&xit"), "Save & Exit");
  EXPECT_EQ(StripHotkey("plain"), "plain");
  EXPECT_EQ(StripHotkey("end&"), "end");
}

}  // namespace
