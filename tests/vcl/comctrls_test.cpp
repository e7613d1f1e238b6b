/*
 * Drives the common controls through their public interface on a form, then compares their state,
 * painting and events with what is expected. The fixtures are layered: ComCtrlsTest sizes the form
 * it gets from FormTest, and two further fixtures put a ready control on it. Many tests collect
 * events in a string or vector and compare it whole, so the order, number and absence of events
 * all count. Setters such as SetActivePage stand for changes made by code, while lowercase methods
 * such as selectPage, selectItem and keyDown stand for the user's actions. The two routes often
 * differ in the events they fire.
 */
#include "vcl/comctrls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "plat/clock.h"
#include "vcl/application.h"
#include "vcl/forms.h"
#include "vcl/support/form_fixture.h"

namespace {

// Gives the form a fixed size of 500 by 400. Expected rectangles of aligned controls depend on it,
// for example the status bar's top edge at 400 - 19 = 381.
class ComCtrlsTest : public vcltest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    form->SetBounds(0, 0, 500, 400);
  }
};

// ---- Page controls ----

class PageControlTest : public ComCtrlsTest {
 protected:
  // The handlers are attached after the four sheets have joined, so log holds what happens from
  // then on and nothing from building the control.
  void SetUp() override {
    ComCtrlsTest::SetUp();
    pc = make<TPageControl>();
    pc->SetBounds(0, 0, 300, 200);
    for (const char* caption : {"One", "Two", "Three", "Four"}) {
      // The form owns each sheet, while SetPageControl makes it a page of pc. The two relations
      // are separate, so a sheet can leave the control and still exist.
      auto* s = new TTabSheet(form);
      s->SetCaption(caption);
      s->SetPageControl(pc);
      sheets.push_back(s);
    }
    pc->OnChanging = [this](TObject* s, bool& allow) {
      EXPECT_EQ(s, pc);
      log += "changing;";
      allow = allowChange;
    };
    pc->OnChange = [this](TObject*) { log += "change;"; };
  }
  // Looks a sheet up by creation order, not by its present page index. After
  // sheet(3)->SetPageIndex(0), sheet(3) is still the one captioned "Four". A sheet that a test has
  // freed must not be fetched and used again.
  TTabSheet* sheet(int i) const { return sheets[size_t(i)]; }

  TPageControl* pc = nullptr;
  std::vector<TTabSheet*> sheets;
  std::string log;
  // The answer OnChanging gives. A test sets it to false to refuse the user's next page change.
  bool allowChange = true;
};

TEST_F(PageControlTest, TheFirstPageBecomesActiveAndOnlyTheActivePageIsVisible) {
  EXPECT_EQ(pc->PageCount(), 4);
  EXPECT_EQ(pc->ActivePage(), sheet(0));
  EXPECT_EQ(pc->ActivePageIndex(), 0);
  EXPECT_EQ(pc->TabIndex(), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(sheet(i)->Visible(), i == 0) << i;
    EXPECT_EQ(sheet(i)->PageIndex(), i);
    EXPECT_EQ(pc->Pages(i), sheet(i));
  }
  // Four pages have the indices 0 to 3, so 4 is the first one out of range.
  EXPECT_THROW(pc->Pages(4), EListError);
  EXPECT_EQ(log, "");
}

TEST_F(PageControlTest, CodeChangesFireNothingAndTheUsersChangeCanBeRefused) {
  pc->SetActivePage(sheet(2));
  EXPECT_EQ(pc->ActivePageIndex(), 2);
  EXPECT_TRUE(sheet(2)->Visible());
  EXPECT_FALSE(sheet(0)->Visible());
  pc->SetActivePageIndex(3);
  // All four tabs are showing here, so tab index 1 and page index 1 mean the same sheet. They part
  // as soon as a tab is hidden.
  pc->SetTabIndex(1);
  EXPECT_EQ(pc->ActivePage(), sheet(1));
  EXPECT_EQ(log, "");

  // The user's route: OnChanging is asked first, then the page changes and OnChange reports it.
  // The result is true when the page really changed, so selecting the active page again gives
  // false and adds nothing to the log.
  EXPECT_TRUE(pc->selectPage(sheet(3)));
  EXPECT_EQ(log, "changing;change;");
  EXPECT_FALSE(pc->selectPage(sheet(3)));  // already there
  log.clear();
  // A refusal ends the sequence after "changing;". There is no OnChange, the result is false and
  // sheet 3 stays both active and visible.
  allowChange = false;
  EXPECT_FALSE(pc->selectTab(0));
  EXPECT_EQ(log, "changing;");
  EXPECT_EQ(pc->ActivePage(), sheet(3));
  EXPECT_TRUE(sheet(3)->Visible());

  TPageControl other(nullptr);
  auto* stranger = new TTabSheet(form);
  stranger->SetPageControl(&other);
  pc->SetActivePage(stranger);  // not one of ours: ignored
  EXPECT_EQ(pc->ActivePage(), sheet(3));
  // Freed while other still exists, because a page control takes its pages with it when it goes.
  stranger->Free();
}

TEST_F(PageControlTest, HiddenTabsAreNotSelectableButTheirPagesCanBeShownByCode) {
  // Hiding a tab takes it out of the tab numbering but not out of the pages. Sheet 1 gets tab
  // index -1 and sheet 2 moves from tab 1 to tab 1's old place, while the page indices stay.
  sheet(1)->SetTabVisible(false);
  EXPECT_EQ(pc->TabCount(), 3);
  EXPECT_EQ(sheet(1)->TabIndex(), -1);
  EXPECT_EQ(sheet(2)->TabIndex(), 1);
  // The user can't reach a page without a tab, and the attempt is turned down before OnChanging is
  // asked.
  EXPECT_FALSE(pc->selectPage(sheet(1)));
  EXPECT_EQ(log, "");
  pc->SetActivePage(sheet(1));
  EXPECT_EQ(pc->ActivePage(), sheet(1));
  EXPECT_TRUE(sheet(1)->Visible());
  EXPECT_EQ(pc->TabIndex(), -1);
  // Tab 1 is now sheet 2, since sheet 1 has no tab to count.
  pc->SetTabIndex(1);
  EXPECT_EQ(pc->ActivePage(), sheet(2));

  // Every tab hidden (a wizard's pages): code still moves between pages.
  for (TTabSheet* s : sheets) s->SetTabVisible(false);
  // Hiding tabs one after another passes the active page on, here from sheet 2 to sheet 3, until
  // no tab is left to take over. Then there is no active page.
  EXPECT_EQ(pc->ActivePage(), nullptr);
  pc->SetActivePage(sheet(3));
  EXPECT_TRUE(sheet(3)->Visible());
  EXPECT_EQ(pc->DisplayRect(), pc->ClientRect());  // no tab strip
  sheet(0)->SetTabVisible(true);                   // the only tab, but a page is active: no change
  EXPECT_EQ(pc->ActivePage(), sheet(3));
}

TEST_F(PageControlTest, HidingTheActiveTabActivatesTheTabInItsPlace) {
  struct Case {
    int active, hide, expected;  // -1: none
  };
  // With tabs 0 to 3, hiding active tab 1 gives its place to sheet 2. Hiding active tab 3 leaves
  // nothing after it, so sheet 2 before it takes over. In the last case a tab that isn't active
  // goes, and sheet 2 stays active.
  const Case cases[] = {{1, 1, 2}, {3, 3, 2}, {0, 0, 1}, {2, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "active " << c.active << " hide " << c.hide);
    // Each case leaves one tab hidden, so all of them are shown again before the next one starts.
    for (TTabSheet* s : sheets) s->SetTabVisible(true);
    pc->SetActivePage(sheet(c.active));
    sheet(c.hide)->SetTabVisible(false);
    EXPECT_EQ(pc->ActivePage(), sheet(c.expected));
  }
  for (TTabSheet* s : sheets) s->SetTabVisible(true);
  pc->SetActivePage(sheet(0));
  // The active page moves along 0, 1, 2, 3 as each one loses its tab, and ends as null.
  for (int i = 0; i < 4; ++i) sheet(i)->SetTabVisible(false);
  EXPECT_EQ(pc->ActivePage(), nullptr);
  sheet(2)->SetTabVisible(true);  // the only tab of a control without a page
  EXPECT_EQ(pc->ActivePage(), sheet(2));
  // None of these moves fired an event: a page that changes because a tab was hidden or shown
  // counts as a change by code.
  EXPECT_EQ(log, "");
}

// With tab 1 hidden, forward from 0 lands on 2, forward from 3 wraps to 0 and backward from 0
// wraps to 3. SelectNextPage asks and reports like a user's change, so its three moves log three
// pairs, while the SetActivePage between them logs nothing.
TEST_F(PageControlTest, SelectNextPageWrapsAndSkipsHiddenTabs) {
  sheet(1)->SetTabVisible(false);
  pc->SelectNextPage(true);
  EXPECT_EQ(pc->ActivePage(), sheet(2));
  pc->SetActivePage(sheet(3));
  pc->SelectNextPage(true);
  EXPECT_EQ(pc->ActivePage(), sheet(0));
  pc->SelectNextPage(false);
  EXPECT_EQ(pc->ActivePage(), sheet(3));
  EXPECT_EQ(log, "changing;change;changing;change;changing;change;");
  // With the last argument false, hidden tabs are not skipped, so sheet 1 is found. The call looks
  // a page up without activating it.
  EXPECT_EQ(pc->FindNextPage(sheet(0), true, false), sheet(1));
}

TEST_F(PageControlTest, FreeingPagesKeepsTheControlConsistent) {
  pc->SetActivePage(sheet(1));
  // From here on sheet(1) points to a freed object, so the rest of the test leaves it alone.
  sheet(1)->Free();
  EXPECT_EQ(pc->PageCount(), 3);
  EXPECT_EQ(pc->ActivePage(), sheet(2));  // the next page
  // Detaching takes the sheet out of the page list but keeps it alive. When it joins again it goes
  // to the end, giving the order 0, 2, 3, and it stays hidden because sheet 2 is active.
  sheet(3)->SetPageControl(nullptr);
  EXPECT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(sheet(3)->PageControl(), nullptr);
  sheet(3)->SetPageControl(pc);
  EXPECT_EQ(pc->Pages(2), sheet(3));
  EXPECT_FALSE(sheet(3)->Visible());
  // Moves sheet 3 to the front. The order becomes 3, 0, 2, which pushes sheet 0 to index 1.
  sheet(3)->SetPageIndex(0);
  EXPECT_EQ(pc->Pages(0), sheet(3));
  EXPECT_EQ(sheet(0)->PageIndex(), 1);
  pc->Free();  // its pages go with it
  // The form owned the sheets too, so a count of zero shows that they were freed and also left
  // their owner's list.
  EXPECT_EQ(form->ComponentCount(), 0);
}

// The control is 300 by 200 and the strip takes 20 from one side. A top strip leaves y from 20 to
// 200, a left strip leaves x from 20 to 300, and a bottom strip leaves y from 0 to 180.
TEST_F(PageControlTest, PagesFillTheDisplayAreaAndShowAndHideWithTheirTurn) {
  pc->SetTabHeight(20);
  EXPECT_EQ(sheet(0)->BoundsRect(), (TRect{0, 20, 300, 200}));
  pc->SetTabPosition(tpLeft);
  EXPECT_EQ(sheet(0)->BoundsRect(), (TRect{20, 0, 300, 200}));
  pc->SetTabPosition(tpBottom);
  EXPECT_EQ(sheet(0)->BoundsRect(), (TRect{0, 0, 300, 180}));

  std::string shows;
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value, since the loop variable is gone by the time a handler runs.
    // The string is shared by reference, so events of all sheets land in one sequence.
    sheet(i)->OnShow = [&shows, i](TObject*) { shows += "show" + std::to_string(i) + ";"; };
    sheet(i)->OnHide = [&shows, i](TObject*) { shows += "hide" + std::to_string(i) + ";"; };
  }
  form->Show();
  EXPECT_EQ(shows, "show0;");
  // The new page is shown before the old one is hidden, so the log has show2 ahead of hide0.
  pc->selectPage(sheet(2));
  EXPECT_EQ(shows, "show0;show2;hide0;");
  form->Hide();
  EXPECT_EQ(shows, "show0;show2;hide0;hide2;");
  // The handlers write to a string local to this test, while the form and its sheets live on into
  // the fixture's teardown. Clearing them keeps a late show or hide from writing to a dead string.
  for (TTabSheet* s : sheets) s->OnShow = s->OnHide = nullptr;
}

TEST_F(PageControlTest, TheFocusLeavesAPageThatIsHidden) {
  auto* edit = new TEdit(form);
  edit->SetParent(sheet(0));
  form->Show();
  form->SetActiveControl(edit);
  // Hiding sheet 0 would leave the form's active control on an invisible page. The focus goes to
  // the newly shown page itself, and the edit refuses input although it is still enabled as a
  // control of its own.
  pc->SetActivePage(sheet(1));
  EXPECT_NE(form->ActiveControl(), edit);
  EXPECT_EQ(form->ActiveControl(), sheet(1));
  EXPECT_FALSE(edit->AcceptsInput());  // on a hidden page
  EXPECT_FALSE(edit->pasteText("x"));
}

TEST_F(PageControlTest, OwnerDrawnTabsAreDrawnThroughOnDrawTab) {
  sheet(1)->SetTabVisible(false);
  pc->SetTabWidth(60);
  pc->SetTabHeight(20);
  pc->SetActivePage(sheet(2));
  std::vector<std::tuple<int, TRect, bool>> calls;
  // The index passed is the tab index, not the page index. Sheet 2 is active and sheet 1 has no
  // tab, so the active call is the one for index 1.
  pc->OnDrawTab = [&](TCustomTabControl* c, int i, const TRect& r, bool active) {
    EXPECT_EQ(c, pc);
    calls.emplace_back(i, r, active);
  };
  // paint returns the number of tabs drawn: four pages less the hidden one.
  EXPECT_EQ(pc->paint(), 3);
  EXPECT_TRUE(calls.empty());  // not owner-drawn: the control draws its tabs
  pc->SetOwnerDraw(true);
  pc->paint();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], std::make_tuple(0, TRect{0, 0, 60, 20}, false));
  EXPECT_EQ(calls[1], std::make_tuple(1, TRect{60, 0, 120, 20}, true));
  EXPECT_EQ(calls[2], std::make_tuple(2, TRect{120, 0, 180, 20}, false));
  calls.clear();
  pc->SetTabPosition(tpRight);
  pc->paint();
  // On the right the strip is 20 wide, from x 280 to 300. The tab width of 60 now runs downward,
  // which puts tab 1 at y 60 to 120.
  EXPECT_EQ(std::get<1>(calls[1]), (TRect{280, 60, 300, 120}));
}

// ---- Track bars, progress bars ----

TEST_F(ComCtrlsTest, TrackBarClampsPositionAndFiresOnChangeOnEveryChange) {
  auto* tb = make<TTrackBar>();
  std::vector<int> seen;
  tb->OnChange = [&](TObject*) { seen.push_back(tb->Position()); };
  struct Case {
    int set, expected;
  };
  // The starting range is 0 to 10, so 11 becomes 10 and -3 becomes 0. The second 5 changes nothing
  // and fires nothing, which is why five settings leave four entries in seen.
  const Case cases[] = {{5, 5}, {5, 5}, {11, 10}, {-3, 0}, {7, 7}};
  for (const Case& c : cases) {
    tb->SetPosition(c.set);
    EXPECT_EQ(tb->Position(), c.expected) << c.set;
  }
  EXPECT_EQ(seen, (std::vector<int>{5, 10, 0, 7}));
  // The position was 7 and is pulled down to the new maximum of 4.
  tb->SetMax(4);  // the position follows the range
  EXPECT_EQ(tb->Position(), 4);
  tb->SetMin(6);  // above Max: Max goes along
  EXPECT_EQ(tb->Max(), 6);
  EXPECT_EQ(tb->Position(), 6);
  // Widening the range moves nothing, so the last value reported is still 6.
  tb->SetMin(-10);
  tb->SetMax(10);
  EXPECT_EQ(seen.back(), 6);

  tb->SetOrientation(trVertical);  // width and height swap
  EXPECT_EQ(tb->Width(), 45);
  EXPECT_EQ(tb->Height(), 150);
  tb->keyDown(VK_DOWN);  // downward grows
  EXPECT_EQ(tb->Position(), 7);
  // VK_PRIOR is Page Up and goes back by one page: 7 - 5 = 2.
  tb->SetPageSize(5);
  tb->keyDown(VK_PRIOR);
  EXPECT_EQ(tb->Position(), 2);
  tb->keyDown(VK_END);
  EXPECT_EQ(tb->Position(), 10);
  // The thumb is dragged far below the range and stops at the minimum of -10. The result is true
  // because the position changed.
  EXPECT_TRUE(tb->dragThumb(-99));
  EXPECT_EQ(tb->Position(), -10);
  // Ticks are kept sorted and without repeats. The second 3 is dropped, and so is 10, as it equals
  // the maximum.
  tb->SetTick(3);
  tb->SetTick(-4);
  tb->SetTick(3);
  tb->SetTick(10);  // the ends have their own ticks
  EXPECT_EQ(tb->Ticks(), (std::vector<int>{-4, 3}));
}

// StepIt and StepBy treat the end differently. StepIt starts over once the position stands at the
// maximum, while StepBy stops there: 0 + 250 gives 100, and 100 - 30 gives 70.
TEST_F(ComCtrlsTest, ProgressBarStepsAndClamps) {
  auto* pb = make<TProgressBar>();
  EXPECT_EQ(pb->Step(), 10);
  for (int i = 0; i < 9; ++i) pb->StepIt();
  EXPECT_EQ(pb->Position(), 90);
  pb->StepIt();
  EXPECT_EQ(pb->Position(), 100);
  pb->StepIt();  // past the end: starts over
  EXPECT_EQ(pb->Position(), 0);
  pb->StepBy(250);
  EXPECT_EQ(pb->Position(), 100);
  pb->StepBy(-30);
  EXPECT_EQ(pb->Position(), 70);
  pb->SetMax(50);
  EXPECT_EQ(pb->Position(), 50);
  pb->SetPosition(-1);
  EXPECT_EQ(pb->Position(), 0);
  // A try block is used because the message matters as well as the type. FAIL ends the test if
  // nothing is thrown.
  try {
    pb->SetRange(10, 5);
    FAIL();
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message, "TProgressBar property out of range");
  }
}

// ---- Status bars ----

TEST_F(ComCtrlsTest, StatusBarShowsSimpleTextOrPanels) {
  auto* sb = make<TStatusBar>();
  EXPECT_EQ(sb->Align(), alBottom);
  // Bottom alignment gives the bar the form's full width of 500 and keeps its own height of 19.
  EXPECT_EQ(sb->BoundsRect(), (TRect{0, 381, 500, 400}));
  std::vector<std::string> props;
  // Collects the names of changed properties in the order they are reported. Setting the same
  // simple text twice adds one entry, since the second call changes nothing.
  sb->OnPropertyChanged = [&](TControl&, const char* p) { props.push_back(p); };
  sb->SetSimplePanel(true);
  sb->SetSimpleText("Requesting status update.  Update count: 1");
  sb->SetSimpleText("Requesting status update.  Update count: 1");
  sb->Font().SetColor(clRed);
  EXPECT_EQ(props, (std::vector<std::string>{"SimplePanel", "SimpleText", "Font"}));
  EXPECT_EQ(sb->paint(), 1);
  ASSERT_EQ(sb->Canvas()->Ops().size(), 2u);
  EXPECT_EQ(sb->Canvas()->Ops()[1].text, "Requesting status update.  Update count: 1");
  EXPECT_EQ(sb->Canvas()->Ops()[1].fontColor, clRed);

  sb->SetSimplePanel(false);
  // The widths add up to 500, exactly the bar's width, so every panel still has its own width
  // here.
  for (int w : {225, 225, 50}) sb->Panels()->Add()->SetWidth(w);
  sb->Panels()->Items(1)->SetText("middle");
  EXPECT_EQ(props.back(), "Panels");
  EXPECT_EQ(sb->PanelRect(1), (TRect{225, 0, 450, 19}));
  EXPECT_EQ(sb->PanelRect(2), (TRect{450, 0, 500, 19}));
  // Alignment has to go first, because a bottom-aligned bar takes its width from the form. At 600
  // wide the last panel grows from 50 to 150.
  sb->SetAlign(alNone);
  sb->SetWidth(600);
  EXPECT_EQ(sb->PanelRect(2), (TRect{450, 0, 600, 19}));  // the last reaches the edge
  EXPECT_EQ(sb->paint(), 3);
  EXPECT_EQ(sb->Canvas()->Ops()[3].text, "middle");

  sb->Panels()->Items(2)->SetStyle(psOwnerDraw);
  TStatusPanel* drawn = nullptr;
  // Remembers the last panel handed over. Only the third panel is owner-drawn, so that is the one
  // expected here.
  sb->OnDrawPanel = [&](TStatusBar* bar, TStatusPanel* p, const TRect&) {
    EXPECT_EQ(bar, sb);
    drawn = p;
  };
  sb->paint();
  EXPECT_EQ(drawn, sb->Panels()->Items(2));
  EXPECT_EQ(drawn->Index(), 2);
  props.clear();
  // Two text changes inside the update come out as a single "Panels" report at EndUpdate.
  sb->Panels()->BeginUpdate();
  sb->Panels()->Items(0)->SetText("a");
  sb->Panels()->Items(0)->SetText("b");
  sb->Panels()->EndUpdate();
  EXPECT_EQ(props, std::vector<std::string>{"Panels"});
  sb->Panels()->Delete(0);
  EXPECT_EQ(sb->Panels()->Count(), 2);
  EXPECT_THROW(sb->Panels()->Items(2), EListError);
}

// ---- Rich edits ----

class RichEditTest : public ComCtrlsTest {
 protected:
  void SetUp() override {
    ComCtrlsTest::SetUp();
    re = make<TRichEdit>();
  }
  // Value-initialised attributes, which the tests compare with text that has had no formatting
  // applied.
  static TTextAttributesData plain() { return {}; }
  TRichEdit* re = nullptr;
};

// "world" covers positions 6 to 11 and turns red, then positions 3 to 8 turn bold. The overlap
// cuts the line into four runs: 0-3 plain, 3-6 bold, 6-8 red and bold, 8-11 red. Each setter
// changes one attribute and leaves the others as they were.
TEST_F(RichEditTest, SelAttributesFormatTheSelectionOneAttributeAtATime) {
  re->SetText("hello world");
  re->SetSelStart(6);
  re->SetSelLength(5);
  re->SelAttributes()->SetColor(clRed);
  EXPECT_EQ(re->SelAttributes()->Color(), clRed);
  re->SetSelStart(3);
  re->SetSelLength(5);
  re->SelAttributes()->SetStyle(fsBold);
  std::vector<TRichEditRun> runs = re->lineAttributes(0);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(std::make_pair(runs[0].Start, runs[0].Length), std::make_pair(0, 3));
  EXPECT_EQ(runs[0].Attributes, plain());
  EXPECT_EQ(std::make_pair(runs[1].Start, runs[1].Length), std::make_pair(3, 3));
  EXPECT_EQ(runs[1].Attributes.Style, fsBold);
  EXPECT_EQ(runs[1].Attributes.Color, clWindowText);
  EXPECT_EQ(std::make_pair(runs[2].Start, runs[2].Length), std::make_pair(6, 2));
  EXPECT_EQ(runs[2].Attributes.Color, clRed);  // the colour stays
  EXPECT_EQ(runs[2].Attributes.Style, fsBold);
  EXPECT_EQ(runs[3].Attributes.Color, clRed);
  EXPECT_EQ(runs[3].Attributes.Style, 0u);
  EXPECT_EQ(re->charAttributes(7).Style, fsBold);
  // Typing inside a run takes the character before.
  re->SetSelStart(7);
  // The caret stands between the "w" at 6 and the "o" at 7, so the new letter copies the red and
  // bold of the "w".
  re->typeText("X");
  EXPECT_EQ(re->Text(), "hello wXorld");
  EXPECT_EQ(re->charAttributes(7).Color, clRed);
  EXPECT_EQ(re->charAttributes(7).Style, fsBold);
  EXPECT_THROW(re->lineAttributes(1), EListError);
}

// Without a selection, SelAttributes sets what the next text inserted at the caret will get.
// Several attributes can be set one after the other, here colour and size, before a line is added.
TEST_F(RichEditTest, AttributesSetAtTheCaretColourTheLinesAddedThere) {
  re->Lines()->Add("normal");
  re->SetSelStart(re->GetTextLen());
  re->SelAttributes()->SetColor(clRed);
  re->SelAttributes()->SetSize(10);
  re->Lines()->Add("error one");
  re->Lines()->Add("error two");  // goes on after the red text
  re->SetSelStart(re->GetTextLen());
  re->SelAttributes()->SetColor(clGreen);
  re->Lines()->Add("fine");
  ASSERT_EQ(re->Lines()->Count(), 4);
  EXPECT_EQ(re->lineAttributes(0)[0].Attributes, plain());
  EXPECT_EQ(re->lineAttributes(1)[0].Attributes.Color, clRed);
  EXPECT_EQ(re->lineAttributes(1)[0].Attributes.Size, 10);
  EXPECT_EQ(re->lineAttributes(2)[0].Attributes.Color, clRed);
  EXPECT_EQ(re->lineAttributes(3)[0].Attributes.Color, clGreen);
  EXPECT_EQ(re->lineAttributes(3)[0].Attributes.Size, 10);
  EXPECT_EQ(re->lineAttributes(1).size(), 1u);

  // Trimming the log from the top keeps each line's attributes.
  re->Lines()->Delete(0);
  re->Lines()->Delete(0);
  EXPECT_EQ(re->Lines()->Strings(0), "error two");
  EXPECT_EQ(re->lineAttributes(0)[0].Attributes.Color, clRed);
  EXPECT_EQ(re->lineAttributes(1)[0].Attributes.Color, clGreen);

  // Moving the caret away forgets attributes set at the caret.
  re->SetSelStart(0);
  re->SelAttributes()->SetColor(clBlue);
  re->SetSelStart(re->GetTextLen());
  re->Lines()->Add("after");
  // The added line continues the green of "fine" before it. The blue set at position 0 was dropped
  // when the caret moved.
  EXPECT_EQ(re->lineAttributes(2)[0].Attributes.Color, clGreen);
}

TEST_F(RichEditTest, BackColorIsKeptApartFromTheFont) {
  EXPECT_EQ(re->DefAttributes()->BackColor(), clWindow);
  re->SelAttributes()->SetBackColor(clSilver);
  TFont font;
  font.SetColor(clRed);
  font.SetSize(12);
  re->SelAttributes()->Assign(font);  // a font carries no back colour: it stays
  re->SetSelText("coloured");
  // Copying from other text attributes, unlike copying from a font, brings the back colour along.
  // That is why the second run equals the defaults in full.
  re->SelAttributes()->Assign(*re->DefAttributes());
  re->SetSelText(" plain");
  std::vector<TRichEditRun> runs = re->lineAttributes(0);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Attributes.BackColor, clSilver);
  EXPECT_EQ(runs[0].Attributes.Color, clRed);
  EXPECT_EQ(runs[0].Attributes.Size, 12);
  EXPECT_EQ(runs[1].Attributes, re->DefAttributes()->data());
  TFont out;
  // The selection spans both runs, and the font receives the colour of the first one.
  re->SelectAll();
  re->SelAttributes()->AssignTo(out);
  EXPECT_EQ(out.Color(), clRed);
}

TEST_F(RichEditTest, WholeTextTakesDefAttributes) {
  re->DefAttributes()->SetColor(clBlue);
  re->DefAttributes()->SetName("Courier New");
  re->SetText("x\r\ny");
  EXPECT_EQ(re->lineAttributes(1)[0].Attributes.Color, clBlue);
  EXPECT_EQ(re->lineAttributes(1)[0].Attributes.Name, "Courier New");
  re->SetSelStart(0);
  re->SetSelLength(1);
  re->SelAttributes()->SetColor(clRed);
  // Replacing the whole text drops the red given to the first character and starts again from the
  // defaults.
  re->SetText("fresh");
  EXPECT_EQ(re->charAttributes(0).Color, clBlue);
  re->Clear();
  re->DefAttributes()->SetSize(12);  // an empty text types in the defaults
  re->typeText("a");
  EXPECT_EQ(re->charAttributes(0).Size, 12);
  EXPECT_EQ(re->lineAttributes(0).size(), 1u);
  TFont f;
  f.SetColor(clPurple);
  f.SetStyle(fsItalic);
  re->SelectAll();
  // Assigning a font takes over its name too. The untouched name of a new TFont, Tahoma, replaces
  // the Courier New that came from the defaults.
  re->SelAttributes()->Assign(f);
  EXPECT_EQ(re->charAttributes(0).Color, clPurple);
  EXPECT_EQ(re->charAttributes(0).Name, "Tahoma");
  TFont back;
  re->SelAttributes()->AssignTo(back);
  EXPECT_EQ(back.Style(), fsItalic);
}

TEST_F(RichEditTest, ARichTextDocumentIsReadIntoFormattedLinesUnlessPlainText) {
  // \fs counts half points, so \fs24 is size 12. \cf1 picks the entry after the empty first one in
  // the colour table, and \'e9 is the byte E9. The raw line break in the source adds nothing to
  // the text; each \par does.
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Tahoma;}}{\\colortbl ;\\red128\\green0\\blue0;}"
      "\\pard\\f0\\fs16 Caf\\'e9 {\\b bold}\\par\r\n\\cf1\\fs24 big red\\par}";
  re->DefAttributes()->SetColor(clBlue);
  re->SetText(rtf);
  EXPECT_EQ(re->GetText(), "Caf\xE9 bold\r\nbig red\r\n");
  // Two \par marks make two line breaks, so an empty third line follows "big red".
  ASSERT_EQ(re->LineCount(), 3);
  const std::vector<TRichEditRun> first = re->lineAttributes(0);
  ASSERT_EQ(first.size(), 2u);
  // "Caf\xE9 " with its space is five characters long, and the bold run starts right after it.
  EXPECT_EQ(std::make_pair(first[0].Start, first[0].Length), std::make_pair(0, 5));
  EXPECT_EQ(first[0].Attributes.Color, clBlue);  // no colour given: the default's
  EXPECT_EQ(first[0].Attributes.Style, 0u);
  EXPECT_EQ(first[1].Attributes.Style, fsBold);
  const std::vector<TRichEditRun> second = re->lineAttributes(1);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].Attributes.Color, RGB(128, 0, 0));
  EXPECT_EQ(second[0].Attributes.Size, 12);
  // Text typed at the end takes what the document ended with.
  re->SetSelStart(re->GetTextLen());
  re->typeText("!");
  EXPECT_EQ(re->charAttributes(re->GetTextLen() - 1).Size, 12);

  // With PlainText on, the same string is no longer parsed and is stored as it stands, braces
  // included.
  re->SetPlainText(true);
  re->SetText(rtf);
  EXPECT_EQ(re->GetText(), rtf);
}

TEST_F(RichEditTest, AnUpdateThatTakesInADocumentReportsOnlyANetChange) {
  const std::string rtf = "{\\rtf1\\ansi\\pard Caf\\'e9\\par}";
  re->SetText("x");
  int texts = 0;
  // Counts the reports for "Text" alone; each match adds one.
  re->OnPropertyChanged = [&](TControl&, const char* p) { texts += std::string(p) == "Text"; };
  re->Lines()->BeginUpdate();
  re->SetText(rtf);  // the stored text is the document's, not its source
  re->Lines()->Add("more");
  // Brings the text back to what it was before BeginUpdate. EndUpdate compares the start with the
  // end, so the steps between go unreported.
  re->SetText("x");
  re->Lines()->EndUpdate();
  EXPECT_EQ(texts, 0);
  re->Lines()->BeginUpdate();
  re->SetText(rtf);
  re->Lines()->EndUpdate();
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(re->GetText(), "Caf\xE9\r\n");
}

TEST_F(RichEditTest, ParagraphAttributesApplyToTheSelectedLines) {
  re->SetText("one\r\ntwo\r\nthree");
  re->SetSelStart(re->LineIndex(1) + 1);
  re->SetSelLength(4);  // into line 2
  re->Paragraph()->SetAlignment(taCenter);
  re->Paragraph()->SetNumbering(nsBullet);
  // Paragraph() reads the line the caret is on, so the caret is moved to each line that is to be
  // checked.
  re->SetSelStart(0);
  EXPECT_EQ(re->Paragraph()->Alignment(), taLeftJustify);
  re->SetSelStart(re->LineIndex(2));
  EXPECT_EQ(re->Paragraph()->Alignment(), taCenter);
  EXPECT_EQ(re->Paragraph()->Numbering(), nsBullet);
  re->Lines()->Add("four");  // a new line carries its paragraph on
  re->SetSelStart(re->LineIndex(3));
  EXPECT_EQ(re->Paragraph()->Alignment(), taCenter);
}

// "cat" stands at 4, inside "scattered" at 9, and as "CAT" at 21. An end of -1 searches to the end
// of the text. Whole-word search passes over 9 and finds 21, and matching case as well leaves
// nothing. With the range 0 to 6, the match at 4 would end at 7, so it is refused.
TEST_F(RichEditTest, FindTextSearchesARange) {
  re->SetText("The cat scattered; a CAT.");
  EXPECT_EQ(re->FindText("cat", 0, -1, 0), 4);
  EXPECT_EQ(re->FindText("cat", 5, -1, 0), 9);
  EXPECT_EQ(re->FindText("cat", 5, -1, stWholeWord), 21);
  EXPECT_EQ(re->FindText("cat", 5, -1, stWholeWord | stMatchCase), -1);
  EXPECT_EQ(re->FindText("cat", 0, 6, 0), -1);  // must end inside the range
  EXPECT_EQ(re->FindText("", 0, -1, 0), -1);
}

// ---- Tree views ----

TEST_F(ComCtrlsTest, TreeNodesKeepTheirOrderAndPlaces) {
  auto* tv = make<TTreeView>();
  TTreeNodes* n = tv->Items();
  int data = 7;
  TTreeNode* a = n->AddObject(nullptr, "A", &data);
  // The first argument fixes the place: Add makes a last sibling, AddFirst a first sibling, Insert
  // a sibling right before the node, and the AddChild calls go one level down. Together they give
  // Z, A with A0 and A1, X, B.
  TTreeNode* b = n->Add(a, "B");
  TTreeNode* a1 = n->AddChild(a, "A1");
  TTreeNode* a0 = n->AddChildFirst(a, "A0");
  TTreeNode* z = n->AddFirst(b, "Z");
  TTreeNode* x = n->Insert(b, "X");
  EXPECT_EQ(n->Count(), 6);
  std::string order;
  for (int i = 0; i < n->Count(); ++i) order += n->Item(i)->Text() + " ";
  EXPECT_EQ(order, "Z A A0 A1 X B ");
  EXPECT_EQ(a1->Level(), 1);
  EXPECT_EQ(a1->Index(), 1);
  EXPECT_EQ(a1->Parent(), a);
  EXPECT_EQ(a->Data(), &data);
  EXPECT_EQ(a->Count(), 2);
  EXPECT_EQ(a->getFirstChild(), a0);
  EXPECT_EQ(a0->getNextSibling(), a1);
  // GetNext follows the order of the whole tree, so from the last child of A it climbs out to X.
  // getNextSibling stays within one level.
  EXPECT_EQ(a1->GetNext(), x);
  EXPECT_EQ(x->AbsoluteIndex(), 4);
  EXPECT_EQ(z->getPrevSibling(), nullptr);
  EXPECT_EQ(n->GetFirstNode(), z);
  EXPECT_THROW(n->Item(6), EListError);
  std::vector<std::string> deleted;
  tv->OnDeletion = [&](TObject*, TTreeNode* node) { deleted.push_back(node->Text()); };
  // Deleting a node takes its subtree along, children before their parent. OnDeletion comes while
  // the node's text can still be read.
  a->Delete();
  EXPECT_EQ(deleted, (std::vector<std::string>{"A0", "A1", "A"}));
  EXPECT_EQ(n->Count(), 3);
  n->Clear();
  EXPECT_EQ(n->Count(), 0);
  EXPECT_EQ(n->GetFirstNode(), nullptr);
}

TEST_F(ComCtrlsTest, TreeSelectionAsksOnChangingAndReportsOnChange) {
  auto* tv = make<TTreeView>();
  TTreeNode* a = tv->Items()->Add(nullptr, "A");
  TTreeNode* b = tv->Items()->Add(nullptr, "B");
  TTreeNode* b1 = tv->Items()->AddChild(b, "B1");
  TTreeNode* c = tv->Items()->Add(nullptr, "C");
  std::string log;
  bool allow = true;
  tv->OnChanging = [&](TObject*, TTreeNode* node, bool& ok) {
    log += "changing " + node->Text() + ";";
    ok = allow;
  };
  tv->OnChange = [&](TObject*, TTreeNode* node) {
    log += "change " + (node ? node->Text() : std::string("-")) + ";";
  };
  // Unlike a page control, a tree asks and reports for changes made by code as well.
  tv->SetSelected(b);  // by code too
  EXPECT_TRUE(b->Selected());
  allow = false;
  // The refused move leaves "changing C;" in the log with no matching change, and B stays
  // selected.
  EXPECT_FALSE(tv->selectNode(c));
  EXPECT_EQ(tv->Selected(), b);
  allow = true;
  EXPECT_TRUE(tv->selectNode(b1));
  EXPECT_EQ(log, "changing B;change B;changing C;changing B1;change B1;");

  // Deleting the selection moves it: next sibling, previous one, then the parent.
  log.clear();
  tv->SetSelected(b);
  log.clear();
  // B has C after it, so C takes over. When C goes there is no next sibling, and the selection
  // falls back to A.
  b->Delete();  // B1 goes with it
  EXPECT_EQ(tv->Selected(), c);
  c->Delete();
  EXPECT_EQ(tv->Selected(), a);
  TTreeNode* a1 = tv->Items()->AddChild(a, "A1");
  tv->SetSelected(a1);
  log.clear();
  a1->Delete();
  EXPECT_EQ(tv->Selected(), a);
  a->Delete();
  EXPECT_EQ(tv->Selected(), nullptr);
  // Deletions report the new selection but don't ask OnChanging, as a refusal would leave a
  // deleted node selected. The "-" stands for the null node passed once the tree is empty.
  EXPECT_EQ(log, "change A;change -;");
  tv->Items()->Add(nullptr, "D")->SetSelected(true);
  log.clear();
  tv->Items()->Clear();  // quietly
  EXPECT_EQ(tv->Selected(), nullptr);
  EXPECT_EQ(log, "");
}

TEST_F(ComCtrlsTest, TreeExpansionReports) {
  auto* tv = make<TTreeView>();
  TTreeNode* a = tv->Items()->Add(nullptr, "A");
  TTreeNode* a1 = tv->Items()->AddChild(a, "A1");
  tv->Items()->AddChild(a1, "A11");
  std::string log;
  tv->OnExpanded = [&](TObject*, TTreeNode* n) { log += "+" + n->Text(); };
  tv->OnCollapsed = [&](TObject*, TTreeNode* n) { log += "-" + n->Text(); };
  // Parents are reported before their children. A11 has no children, so it adds nothing to the
  // log.
  tv->FullExpand();
  EXPECT_EQ(log, "+A+A1");
  // Passing false collapses this node alone. A1 keeps its expanded state although it is out of
  // sight.
  a->Collapse(false);
  EXPECT_TRUE(a1->Expanded());
  EXPECT_EQ(log, "+A+A1-A");
}

// ---- List views ----

TEST_F(ComCtrlsTest, ListViewSelectionEvents) {
  auto* lv = make<TListView>();
  lv->SetViewStyle(vsReport);
  lv->Columns()->Add()->SetCaption("Name");
  lv->Columns()->Add()->SetCaption("Status");
  for (const char* name : {"alpha", "beta", "gamma"}) {
    TListItem* it = lv->Items()->Add();
    it->SetCaption(name);
    it->SubItems()->Add("online");
  }
  std::vector<std::pair<int, bool>> selects;
  std::vector<TItemChange> changes;
  lv->OnSelectItem = [&](TObject*, TListItem* item, bool sel) {
    selects.emplace_back(item->Index(), sel);
  };
  lv->OnChange = [&](TObject*, TListItem*, TItemChange c) { changes.push_back(c); };
  int clicks = 0;
  lv->OnClick = [&](TObject*) { ++clicks; };

  lv->SetItemIndex(0);
  lv->Items()->Item(2)->SetSelected(true);  // single selection: 0 goes first
  EXPECT_EQ(selects, (std::vector<std::pair<int, bool>>{{0, true}, {0, false}, {2, true}}));
  EXPECT_EQ(lv->Selected(), lv->Items()->Item(2));
  EXPECT_EQ(lv->ItemFocused(), lv->Items()->Item(2));
  EXPECT_EQ(clicks, 0);
  selects.clear();
  // The user's route also counts as a click, whereas the two selections by code before it left
  // clicks at 0. As before, the old item is deselected first.
  EXPECT_TRUE(lv->selectItem(1));
  EXPECT_EQ(selects, (std::vector<std::pair<int, bool>>{{2, false}, {1, true}}));
  EXPECT_EQ(clicks, 1);
  lv->SetMultiSelect(true);
  // With multiple selection on, Ctrl adds item 2 to item 1. SetSelected from code then replaces
  // both with item 0.
  lv->selectItem(2, ssCtrl);
  EXPECT_EQ(lv->SelCount(), 2);
  lv->SetSelected(lv->Items()->Item(0));
  EXPECT_EQ(lv->SelCount(), 1);
  EXPECT_EQ(lv->ItemIndex(), 0);
  changes.clear();
  lv->Items()->Item(1)->SetCaption("BETA");
  EXPECT_EQ(changes, std::vector<TItemChange>{ctText});
  lv->ClearSelection();
  EXPECT_EQ(lv->Selected(), nullptr);
  EXPECT_EQ(lv->Items()->Item(0)->SubItems()->Strings(0), "online");
  // Later items move up by one, so "BETA" is now item 0. Two items remain, which puts index 5 out
  // of range.
  lv->Items()->Delete(0);
  EXPECT_EQ(lv->Items()->Item(0)->Caption(), "BETA");
  EXPECT_EQ(lv->Columns()->Items(1)->Caption(), "Status");
  EXPECT_THROW(lv->Items()->Item(5), EListError);
}

// ---- Up-down ----

TEST_F(ComCtrlsTest, UpDownMovesItsBuddysNumber) {
  auto* edit = make<TEdit>();
  edit->SetBounds(10, 10, 100, 21);
  auto* ud = make<TUpDown>();
  // The up-down takes its 17 pixels from the edit, which shrinks from 100 to 83. It sits at the
  // edit's new right edge, 10 + 83 = 93, and writes its position into the edit at once.
  ud->SetAssociate(edit);
  EXPECT_EQ(edit->Width(), 83);
  EXPECT_EQ(ud->Left(), 93);
  EXPECT_EQ(edit->Text(), "0");
  ud->SetMax(5000);
  ud->SetPosition(1234);
  EXPECT_EQ(edit->Text(), "1,234");
  ud->SetThousands(false);
  EXPECT_EQ(edit->Text(), "1234");
  ud->SetPosition(5000);
  std::vector<TUDBtnType> clicks;
  ud->OnClick = [&](TObject*, TUDBtnType b) { clicks.push_back(b); };
  // At the maximum without wrap the position can't move, yet the click is still reported.
  ud->clickButton(btNext);
  EXPECT_EQ(ud->Position(), 5000);  // no wrap: stays
  ud->SetWrap(true);
  ud->clickButton(btNext);
  EXPECT_EQ(ud->Position(), 0);
  ud->clickButton(btPrev);
  EXPECT_EQ(ud->Position(), 5000);
  // A refused change is not reported as a click either, so four button presses leave three entries
  // in clicks.
  ud->OnChanging = [](TObject*, bool& allow) { allow = false; };
  ud->clickButton(btPrev);
  EXPECT_EQ(ud->Position(), 5000);
  EXPECT_EQ(clicks, (std::vector<TUDBtnType>{btNext, btNext, btPrev}));
  // Once the buddy is freed the link must be cleared. The SetPosition that follows would otherwise
  // write its number into a dead edit.
  edit->Free();
  EXPECT_EQ(ud->Associate(), nullptr);
  ud->SetPosition(3);
}

}  // namespace
