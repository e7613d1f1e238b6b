// The wizard control: pages and navigation over enabled pages, the button bar's state and
// layout, the order of the page-change events, button clicks with their Stop flags and modal
// results, and the route map.
#include "vcl/wizard.h"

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
#include "vcl/stdctrls.h"

namespace {

using Log = std::vector<std::string>;
using Kind = TJvWizardButtonKind;
using enum TJvWizardButtonKind;  // the test does not use the bitmap buttons' kinds

// Loops over this array also visit the buttons a page does not show, so one left visible or
// enabled by mistake fails the test too.
constexpr Kind kAllKinds[] = {bkStart, bkLast, bkBack, bkNext, bkFinish, bkCancel, bkHelp, bkRetry};

// Null becomes "nil", so a missing page can stand in a log like any other, as in "changing
// nil->wizPageWelcome".
std::string nameOf(const TComponent* c) { return c ? c->Name() : "nil"; }

// A wizard form built the way the system builds them: everything made in the constructor with
// the form as owner. Pages: a welcome page, three interior pages of which the middle one is
// disabled, and a closing page; a route map beside the pages.
class TfrmProbeWizard : public TForm {
 public:
  // The order of the page calls fixes the page indexes the tests use: welcome 0, p1 1, p2 2, p3 3,
  // done 4. The route map is also a child of the wizard but does not count as a page. No page is
  // active when the constructor returns.
  explicit TfrmProbeWizard(TComponent* owner) : TForm(owner) {
    SetName("frmProbeWizard");
    SetBounds(0, 0, 500, 360);
    wiz = new TJvWizard(this);
    wiz->SetName("wiz");
    wiz->SetParent(this);
    map = new TJvWizardRouteMapNodes(this);
    map->SetName("map");
    map->SetParent(wiz);
    welcome = page<TJvWizardWelcomePage>("wizPageWelcome");
    p1 = page<TJvWizardInteriorPage>("wizPage1");
    p2 = page<TJvWizardInteriorPage>("wizPage2");
    p2->SetEnabled(false);
    p3 = page<TJvWizardInteriorPage>("wizPage3");
    done = page<TJvWizardWelcomePage>("wizPageDone");
    // Without Next here, clickNext returns false on this page, which is what ends a forward walk.
    done->SetVisibleButtons({bkBack, bkFinish, bkCancel});
    edt1 = edit(p1, "edt1");
    edt3 = edit(p3, "edt3");
  }
  RTL_CLASS_NAME(TfrmProbeWizard, TForm)

  template <class P>
  P* page(const std::string& name) {
    // The form is the owner, so nobody deletes the page by hand, and the raw pointers kept in the
    // fields do not own anything.
    auto* p = new P(this);
    p->SetName(name);
    // Joining the wizard appends the page to its list, so a page created later gets a higher
    // index.
    p->SetWizard(wiz);
    return p;
  }
  TEdit* edit(TWinControl* parent, const std::string& name) {
    auto* e = new TEdit(this);
    e->SetName(name);
    e->SetParent(parent);
    e->SetBounds(20, 90, 121, 21);
    return e;
  }

  // Logs every page-change event of the wizard and its pages.
  void record(Log& log) {
    // Each assignment replaces the handler set before, so a test that needs its own handler
    // installs it after record(). The log is held by reference and must outlive the handlers.
    // Pages added after this call are not logged.
    wiz->OnActivePageChanging = [this, &log](TObject* sender, TJvWizardCustomPage*& to) {
      EXPECT_EQ(sender, wiz);
      // While this handler runs the old page is still active, so the entry reads old->new. The
      // target is logged as first proposed, before a wrapping handler changes it.
      log.push_back("changing " + nameOf(wiz->ActivePage()) + "->" + nameOf(to));
    };
    wiz->OnActivePageChanged = [this, &log](TObject*) {
      // By now the change is complete, so the same call to ActivePage() names the new page.
      log.push_back("changed " + nameOf(wiz->ActivePage()));
    };
    for (int i = 0; i < wiz->PageCount(); ++i) {
      TJvWizardCustomPage* p = wiz->Pages(i);
      p->OnExitPage = [&log](TObject* s, TJvWizardCustomPage* to) {
        // The cast is unchecked and relies on the sender being the page itself, which is a
        // component.
        log.push_back("exit " + nameOf(static_cast<TComponent*>(s)) + " to " + nameOf(to));
      };
      p->OnEnterPage = [&log](TObject* s, TJvWizardCustomPage* from) {
        log.push_back("enter " + nameOf(static_cast<TComponent*>(s)) + " from " + nameOf(from));
      };
      p->OnPage = [&log](TObject* s) {
        log.push_back("page " + nameOf(static_cast<TComponent*>(s)));
      };
    }
  }

  TJvWizard* wiz;
  TJvWizardRouteMapNodes* map;
  TJvWizardWelcomePage* welcome;
  TJvWizardInteriorPage* p1;
  TJvWizardInteriorPage* p2;
  TJvWizardInteriorPage* p3;
  TJvWizardWelcomePage* done;
  TEdit* edt1;
  TEdit* edt3;
};

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset has to come before the form is made, since Application is passed as the form's
    // owner on the next line.
    vcl::resetApplication();
    form = new TfrmProbeWizard(Application);
    wiz = form->wiz;
  }
  // GoogleTest runs TearDown before it destroys the fixture's members, so the clock and the log
  // still exist while the application is reset.
  void TearDown() override { vcl::resetApplication(); }

  std::string active() const { return nameOf(wiz->ActivePage()); }

  // Declared first, so it is constructed before the other members and destroyed after them.
  hubtest::VirtualTime clock_;
  TfrmProbeWizard* form = nullptr;
  // A plain copy of form->wiz. Neither pointer is cleared when a test frees the wizard, so both
  // must be left alone after that.
  TJvWizard* wiz = nullptr;
  Log log;
};

// ---- Buttons as made ----

TEST(WizardButtons, MadeWithTheDesignedClassCaptionWidthStateAndModalResult) {
  struct Case {
    Kind kind;
    const char* cls;
    const char* caption;
    int width;
    bool visible, enabled, cancel;
    TModalResult modal;
  };
  // Visible and enabled are separate flags: Back and Next start shown but disabled, Cancel starts
  // shown and enabled, and the other five start hidden but enabled. Just Finish and Cancel carry a
  // modal result, and just Cancel answers as the cancel button.
  const Case cases[] = {
      {bkStart, "TJvWizardStartButton", "To &Start Page", 85, false, true, false, mrNone},
      {bkLast, "TJvWizardLastButton", "To &Last Page", 85, false, true, false, mrNone},
      {bkBack, "TJvWizardBackButton", "< &Back", 75, true, false, false, mrNone},
      {bkNext, "TJvWizardNextButton", "&Next >", 75, true, false, false, mrNone},
      {bkFinish, "TJvWizardFinishButton", "&Finish", 75, false, true, false, mrOk},
      {bkCancel, "TJvWizardCancelButton", "Cancel", 75, true, true, true, mrCancel},
      {bkHelp, "TJvWizardButtonControl", "", 75, false, true, false, mrNone},
      {bkRetry, "TJvWizardRetryButton", "&Retry", 75, false, true, false, mrNone},
  };
  // This is a plain TEST without the fixture, so it has to reset the application itself.
  vcl::resetApplication();
  TJvWizard wiz(nullptr);  // no parent: the buttons keep their first state
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    TJvWizardButtonControl* b = wiz.Buttons(c.kind);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ClassName(), c.cls);
    EXPECT_TRUE(b->InheritsFromName("TButton"));
    EXPECT_EQ(b->ButtonKind(), c.kind);
    EXPECT_EQ(b->Parent(), &wiz);
    EXPECT_EQ(b->Caption(), c.caption);
    EXPECT_EQ(b->Width(), c.width);
    EXPECT_EQ(b->Height(), 25);
    EXPECT_EQ(b->Visible(), c.visible);
    EXPECT_EQ(b->Enabled(), c.enabled);
    EXPECT_EQ(b->Cancel(), c.cancel);
    EXPECT_EQ(b->ModalResult(), c.modal);
  }
  // The named accessors must hand out the same objects as Buttons(kind), not further buttons of
  // that kind.
  EXPECT_EQ(wiz.ButtonNext(), wiz.Buttons(bkNext));
  EXPECT_EQ(wiz.ButtonRetry(), wiz.Buttons(bkRetry));
  EXPECT_EQ(wiz.Align(), alClient);
  EXPECT_EQ(wiz.ButtonBarHeight(), 42);
  EXPECT_TRUE(wiz.AutoHideButtonBar());
  EXPECT_TRUE(wiz.ShowDivider());
  EXPECT_TRUE(wiz.DefaultButtons());
  // With no pages the active page is null and its index is -1, the same pair of values that stands
  // for "no page" in the rest of the tests.
  EXPECT_EQ(wiz.ActivePage(), nullptr);
  EXPECT_EQ(wiz.ActivePageIndex(), -1);
}

TEST(WizardButtons, SetsHaveOneBitPerOrdinal) {
  // Eight kinds fill bits 0 to 7, which gives 255.
  EXPECT_EQ(TJvWizardButtonSet::All().Bits(), 255u);
  // Back has ordinal 2, Next 3 and Cancel 5, so the bits are 1 << 2, 1 << 3 and 1 << 5. Reordering
  // the enumeration would change these values.
  EXPECT_EQ((TJvWizardButtonSet{bkBack, bkNext, bkCancel}).Bits(), 4u + 8u + 32u);
  EXPECT_EQ(TJvWizardButtonSet(bkRetry).Bits(), 128u);
  // Plus is union and minus is difference, taken from left to right: Back and Next give 12, adding
  // Retry gives 140, removing Back leaves 136, which is Next and Retry.
  TJvWizardButtonSet s = TJvWizardButtonSet{bkBack, bkNext} + bkRetry - bkBack;
  EXPECT_EQ(s, (TJvWizardButtonSet{bkNext, bkRetry}));
  // The star is intersection, and Retry is the one kind both sets share.
  EXPECT_EQ(s * (TJvWizardButtonSet{bkRetry, bkHelp}), TJvWizardButtonSet(bkRetry));
  EXPECT_TRUE(TJvWizardButtonSet().Empty());
}

// ---- Pages and navigation ----

TEST_F(WizardTest, PagesAreTheWizardsChildrenInOrderAndOnlyTheActiveOneShows) {
  ASSERT_EQ(wiz->PageCount(), 5);
  EXPECT_EQ(wiz->Pages(0), form->welcome);
  EXPECT_EQ(wiz->Pages(4), form->done);
  EXPECT_EQ(form->p3->PageIndex(), 3);
  EXPECT_EQ(form->p3->Wizard(), wiz);
  // Valid indexes are 0 to 4, and reading past them throws. SetActivePageIndex is more lenient and
  // takes an index out of range as "no page".
  EXPECT_THROW(wiz->Pages(5), EListError);
  // Nothing has been activated yet, so even the first page is still hidden.
  for (int i = 0; i < wiz->PageCount(); ++i) EXPECT_FALSE(wiz->Pages(i)->Visible());

  wiz->SetActivePageIndex(1);
  EXPECT_EQ(active(), "wizPage1");
  EXPECT_TRUE(form->p1->Visible());
  EXPECT_FALSE(form->welcome->Visible());
  wiz->SetActivePage(form->p3);
  EXPECT_FALSE(form->p1->Visible());
  EXPECT_TRUE(form->p3->Visible());

  // Moving a page reorders the list; taking it off the wizard removes it.
  form->done->SetPageIndex(0);
  // The order is now done, welcome, p1, p2, p3, so the pages that stood before the moved one each
  // gain one index.
  EXPECT_EQ(wiz->Pages(0), form->done);
  EXPECT_EQ(form->welcome->PageIndex(), 1);
  // The form still owns the page, so it lives on without a wizard and can be asked for its state
  // below.
  form->done->SetParent(nullptr);
  EXPECT_EQ(wiz->PageCount(), 4);
  EXPECT_EQ(form->done->Wizard(), nullptr);
  EXPECT_EQ(form->done->PageIndex(), -1);
}

TEST_F(WizardTest, NextAndBackSkipTheDisabledPageBothWays) {
  wiz->goToFirstPage();
  // The limit of 10 entries in both walks keeps the test from running forever if a click went on
  // succeeding without reaching an end.
  std::vector<std::string> path{active()};
  while (path.size() < 10 && wiz->clickNext()) path.push_back(active());
  // The last page shows no Next button, so the walk ends there.
  EXPECT_EQ(path,
            (std::vector<std::string>{"wizPageWelcome", "wizPage1", "wizPage3", "wizPageDone"}));
  // The walk back ends on the welcome page because Back is disabled there and clickBack returns
  // false.
  path = {active()};
  while (path.size() < 10 && wiz->clickBack()) path.push_back(active());
  EXPECT_EQ(path,
            (std::vector<std::string>{"wizPageDone", "wizPage3", "wizPage1", "wizPageWelcome"}));
  EXPECT_FALSE(wiz->ButtonBack()->Enabled());  // first enabled page

  // A disabled page cannot be made active.
  wiz->SetActivePage(form->p2);
  // The request is dropped without an error, and the page that was active stays so.
  EXPECT_EQ(active(), "wizPageWelcome");
}

TEST_F(WizardTest, FindingPagesAndTheFirstAndLastEnabledOnes) {
  // The search begins beside the given index, not on it, and moves by the step. From 1 going
  // forward it meets index 2, which is disabled, and returns index 3. With the last argument false
  // the disabled page counts as well.
  EXPECT_EQ(wiz->findPageFrom(1, 1, true), form->p3);
  EXPECT_EQ(wiz->findPageFrom(1, 1, false), form->p2);
  EXPECT_EQ(wiz->findPageFrom(3, -1, true), form->p1);
  // The positions just outside the list, -1 and PageCount(), are valid starts, so the same search
  // also finds the first and the last enabled page.
  EXPECT_EQ(wiz->findPageFrom(-1, 1, true), form->welcome);
  EXPECT_EQ(wiz->findPageFrom(wiz->PageCount(), -1, true), form->done);
  // Running off either end gives null and no error.
  EXPECT_EQ(wiz->findPageFrom(4, 1, true), nullptr);
  EXPECT_EQ(wiz->findPageFrom(0, -1, true), nullptr);
  // A step of 0 would stay on the same index for good, so it is rejected with an exception.
  EXPECT_THROW(wiz->findPageFrom(0, 0, true), EJvWizardError);

  EXPECT_TRUE(wiz->isFirstEnabledPage(form->welcome));
  EXPECT_FALSE(wiz->isFirstEnabledPage(form->p1));
  // The answer depends on the pages' present state: with index 0 disabled, p1 at index 1 becomes
  // the first enabled page.
  form->welcome->SetEnabled(false);
  EXPECT_TRUE(wiz->isFirstEnabledPage(form->p1));
  EXPECT_TRUE(wiz->isLastEnabledPage(form->done));
  form->done->SetEnabled(false);
  EXPECT_TRUE(wiz->isLastEnabledPage(form->p3));
  EXPECT_FALSE(wiz->isLastEnabledPage(form->p1));

  TJvWizard empty(nullptr);
  // A wizard without pages answers true for whatever it is asked about, be it null or a page of
  // another wizard.
  EXPECT_TRUE(empty.isFirstEnabledPage(nullptr));
  EXPECT_TRUE(empty.isLastEnabledPage(form->p1));
}

TEST_F(WizardTest, StartAndLastGoToTheFirstAndLastEnabledPages) {
  form->welcome->SetEnabled(false);
  form->done->SetEnabled(false);
  // Index 4 is disabled, so the search from the end stops at index 3.
  wiz->goToLastPage();
  EXPECT_EQ(active(), "wizPage3");
  // The default set shows neither Start nor Last, so each page gets a set with both before they
  // are clicked on it.
  form->p3->SetVisibleButtons({bkStart, bkLast, bkBack, bkNext, bkCancel});
  EXPECT_TRUE(wiz->clickStart());
  EXPECT_EQ(active(), "wizPage1");
  form->p1->SetVisibleButtons({bkStart, bkLast, bkBack, bkNext, bkCancel});
  EXPECT_TRUE(wiz->clickLast());
  EXPECT_EQ(active(), "wizPage3");
}

TEST_F(WizardTest, SelectEventsMayRedirectOrClearTheTarget) {
  wiz->goToFirstPage();
  Log seen;
  wiz->OnSelectNextPage = [&](TObject*, TJvWizardCustomPage* from, TJvWizardCustomPage*& to) {
    seen.push_back(nameOf(from) + "->" + nameOf(to));
    // The target is passed by reference, and what the handler leaves in it is where the wizard
    // goes: p1 was proposed, p3 becomes active.
    if (to == form->p1) to = form->p3;
  };
  wiz->goToNextPage();
  EXPECT_EQ(active(), "wizPage3");
  // This replaces the first handler, which is why the list of seen moves ends with one entry
  // although Next is asked for twice.
  wiz->OnSelectNextPage = [&](TObject*, TJvWizardCustomPage*, TJvWizardCustomPage*& to) {
    to = nullptr;
  };
  int changes = 0;
  wiz->OnActivePageChanging = [&](TObject*, TJvWizardCustomPage*&) { ++changes; };
  wiz->goToNextPage();
  EXPECT_EQ(active(), "wizPage3");
  // A target cleared here ends the move before the page change begins, so not even the changing
  // event runs.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(seen, (Log{"wizPageWelcome->wizPage1"}));

  Log prior;
  wiz->OnSelectPriorPage = [&](TObject*, TJvWizardCustomPage* from, TJvWizardCustomPage*& to) {
    prior.push_back(nameOf(from) + "->" + nameOf(to));
  };
  wiz->goToPriorPage();
  // This handler leaves the target alone, so it shows the proposal itself: from index 3 back past
  // the disabled index 2 to index 1.
  EXPECT_EQ(prior, (Log{"wizPage3->wizPage1"}));
  EXPECT_EQ(active(), "wizPage1");
}

TEST_F(WizardTest, APageThatMayNotBeJumpedToMakesTheSearchGoOnOnce) {
  // welcome, p1, (p2 disabled), p3, done: p1 and p3 refuse jumps.
  form->p1->SetEnableJumpToPage(false);
  wiz->goToFirstPage();
  wiz->goToNextPage();
  EXPECT_EQ(active(), "wizPage3");  // p1 passed over
  // All three interior pages now refuse jumps. A search that went on to a willing page would reach
  // done at index 4, so stopping at index 2 shows that the second find is taken without asking it.
  form->p3->SetEnableJumpToPage(false);
  form->p2->SetEnabled(true);
  form->p2->SetEnableJumpToPage(false);
  wiz->goToFirstPage();
  wiz->goToNextPage();
  EXPECT_EQ(active(), "wizPage2");  // one more search only: p1 skipped, p2 taken
}

TEST_F(WizardTest, DisablingTheActivePageMovesOnOrElseBack) {
  wiz->SetActivePage(form->p3);
  // The search goes forward first: from index 3 the next enabled page is index 4.
  form->p3->SetEnabled(false);
  EXPECT_EQ(active(), "wizPageDone");
  // Nothing follows index 4, so the search turns back, passes the disabled indexes 3 and 2 and
  // stops at 1.
  form->done->SetEnabled(false);
  EXPECT_EQ(active(), "wizPage1");  // nothing enabled after it: the nearest before
  // Enabling a page makes navigation reach it again.
  form->p2->SetEnabled(true);
  EXPECT_TRUE(wiz->clickNext());
  EXPECT_EQ(active(), "wizPage2");
}

TEST_F(WizardTest, ActivePageIndexOutOfRangeSelectsNoPage) {
  form->record(log);
  wiz->SetActivePageIndex(3);
  // Drops the entries of the change to p3, so the log holds just the step to no page.
  log.clear();
  wiz->SetActivePageIndex(17);
  EXPECT_EQ(wiz->ActivePage(), nullptr);
  EXPECT_FALSE(form->p3->Visible());
  // There is no new page, so neither an enter nor a page event appears between exit and changed.
  EXPECT_EQ(log, (Log{"changing wizPage3->nil", "exit wizPage3 to nil", "changed nil"}));
  // Without an active page: Back, Next and Cancel shown, none enabled.
  for (Kind k : kAllKinds) {
    SCOPED_TRACE(int(k));
    // Cancel differs from its first state here: a new wizard has it enabled, while a wizard that
    // has lost its active page disables it.
    const bool shown = k == bkBack || k == bkNext || k == bkCancel;
    EXPECT_EQ(wiz->Buttons(k)->Visible(), shown);
    EXPECT_FALSE(wiz->Buttons(k)->Enabled());
  }
}

TEST_F(WizardTest, FreeingTheActivePageLeavesNoActivePage) {
  wiz->SetActivePage(form->p3);
  // Unlike disabling, freeing the active page does not move on to a neighbour.
  form->p3->Free();
  EXPECT_EQ(wiz->ActivePage(), nullptr);
  EXPECT_EQ(wiz->PageCount(), 4);
  EXPECT_FALSE(wiz->ButtonNext()->Enabled());
  // The wizard stays usable after losing its active page, and the list it searches has closed up
  // to four pages.
  wiz->goToLastPage();
  EXPECT_EQ(active(), "wizPageDone");
  // Freeing the wizard frees its pages even though the form owns them.
  wiz->Free();
  // The page pointers dangle by now, so the check goes by name through the form. Null shows that
  // the freed components also left their owner's list and will not be freed a second time by the
  // form.
  EXPECT_EQ(form->FindComponent("wizPage1"), nullptr);
  EXPECT_EQ(form->FindComponent("map"), nullptr);
}

TEST_F(WizardTest, LoadingIgnoresPageChangesAndEndsOnTheFirstEnabledPage) {
  form->welcome->SetEnabled(false);
  form->BeginLoading();
  // The request is not kept for later either: after loading p1 is active, not p3.
  wiz->SetActivePage(form->p3);
  EXPECT_EQ(wiz->ActivePage(), nullptr);
  form->EndLoading();
  EXPECT_EQ(active(), "wizPage1");
  // p1 has index 1 but is the first enabled page, and that is what turns Back off.
  EXPECT_FALSE(wiz->ButtonBack()->Enabled());
}

TEST_F(WizardTest, AWizardBuiltInCodeShowsItsFirstPageWhenItFirstShows) {
  form->record(log);
  EXPECT_EQ(wiz->ActivePage(), nullptr);
  form->Show();
  EXPECT_EQ(active(), "wizPageWelcome");
  // No page was active before, so the sequence has no exit entry.
  EXPECT_EQ(log, (Log{"changing nil->wizPageWelcome", "enter wizPageWelcome from nil",
                      "page wizPageWelcome", "changed wizPageWelcome"}));
  wiz->SetActivePage(form->p3);
  form->Hide();
  form->Show();
  EXPECT_EQ(active(), "wizPage3");  // only when no page is active
}

// ---- Buttons per page ----

TEST_F(WizardTest, ButtonStateFollowsTheActivePagesSetsAndPosition) {
  // Each button is shown when in VisibleButtons and enabled when in EnabledButtons (hidden ones
  // included); on the first enabled page Back is taken out of EnabledButtons.
  struct Case {
    const char* what;
    int page;
    TJvWizardButtonSet visibleSet, enabledSet;
    // The expected set is compared with both the page's own EnabledButtons and the real buttons.
    TJvWizardButtonSet enabled;
    Kind defaultKind;  // bkHelp: no default button
  };
  const TJvWizardButtonSet standard{bkBack, bkNext, bkCancel};
  const TJvWizardButtonSet finish{bkBack, bkFinish, bkCancel};
  const TJvWizardButtonSet both{bkBack, bkNext, bkFinish, bkCancel};
  const TJvWizardButtonSet all = TJvWizardButtonSet::All();
  const TJvWizardButtonSet noNext = all - bkNext;
  const TJvWizardButtonSet backCancel{bkBack, bkCancel};
  // The default button is Next if it is shown and enabled, otherwise Finish if it is shown and
  // enabled, otherwise none. In the third row Next is enabled but hidden, so Finish gets it. In
  // the sixth row Next is hidden and Finish disabled, so no button does.
  const Case cases[] = {
      {"first page: Back off even though enabled", 0, standard, all, all - bkBack, bkNext},
      {"middle page", 1, standard, all, all, bkNext},
      {"Next hidden, Finish shown", 3, finish, all, all, bkFinish},
      {"Next disabled, Finish enabled", 3, both, noNext, noNext, bkFinish},
      {"Next and Finish both on", 3, both, all, all, bkNext},
      {"Finish shown but disabled", 3, finish, backCancel, backCancel, bkHelp},
      {"nothing enabled but Cancel", 3, standard, {bkCancel}, {bkCancel}, bkHelp},
      {"every kind", 3, all, all, all, bkNext},
      {"last page keeps Next when enabled", 4, standard, all, all, bkNext},
  };
  // The third row makes page 3 active, so in the five rows after it the sets change under the
  // active page, and the buttons must follow the setters alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TJvWizardCustomPage* page = wiz->Pages(c.page);
    page->SetVisibleButtons(c.visibleSet);
    page->SetEnabledButtons(c.enabledSet);
    wiz->SetActivePage(page);
    // For the first row the page was given the full set, 255, and reports it back without Back,
    // 251. The restriction shows in the page's property and not just in the button.
    EXPECT_EQ(page->EnabledButtons(), c.enabled);
    for (Kind k : kAllKinds) {
      SCOPED_TRACE(int(k));
      EXPECT_EQ(wiz->Buttons(k)->Visible(), c.visibleSet.Contains(k));
      EXPECT_EQ(wiz->Buttons(k)->Enabled(), c.enabled.Contains(k));
      // bkHelp serves as the mark for "no default", so it is excluded here and the help button
      // itself is expected not to be the default.
      EXPECT_EQ(wiz->Buttons(k)->Default(), k == c.defaultKind && k != bkHelp);
    }
  }
  // The last row left Next as the default, so this shows that switching the property off takes
  // effect at once.
  wiz->SetDefaultButtons(false);
  EXPECT_FALSE(wiz->ButtonNext()->Default());
}

TEST_F(WizardTest, ChangingTheActivePagesSetsUpdatesTheButtonsAtOnce) {
  wiz->SetActivePage(form->p1);
  EXPECT_FALSE(wiz->ButtonRetry()->Visible());
  form->p1->SetVisibleButtons(form->p1->VisibleButtons() + bkRetry);
  EXPECT_TRUE(wiz->ButtonRetry()->Visible());
  // Next stays shown but loses the default role along with its enabled state, and this page shows
  // no Finish to take it over.
  form->p1->SetEnabledButtons(form->p1->EnabledButtons() - bkNext);
  EXPECT_FALSE(wiz->ButtonNext()->Enabled());
  EXPECT_FALSE(wiz->ButtonNext()->Default());
  // Another page's sets leave the buttons alone.
  form->p3->SetVisibleButtons({});
  EXPECT_TRUE(wiz->ButtonRetry()->Visible());
}

// ---- Layout ----

TEST_F(WizardTest, ButtonsSitInTheBarAtTheDesignedPositions) {
  // The wizard fills the 500 x 360 form; the bar is 42 high, buttons 25 high at 360 - 42 + 10.
  ASSERT_EQ(wiz->Width(), 500);
  ASSERT_EQ(wiz->Height(), 360);
  struct Case {
    const char* what;
    TJvWizardButtonSet visible;
    std::vector<std::pair<Kind, int>> lefts;
  };
  // Cancel ends 8 short of the right edge: 500 - 8 - 75 = 417. Next lies 10 to the left of it: 417
  // - 10 - 75 = 332. Finish also keeps that gap when alone, but beside Next it moves to 1 from
  // Cancel, 417 - 1 - 75 = 341, and Next keeps the 10 towards Finish, at 256. On the left, Start
  // at 8 is 85 wide, so Last begins at 94.
  const Case cases[] = {
      {"standard", {bkBack, bkNext, bkCancel}, {{bkCancel, 417}, {bkNext, 332}, {bkBack, 255}}},
      {"with Retry",
       {bkBack, bkNext, bkCancel, bkRetry},
       {{bkCancel, 417}, {bkNext, 332}, {bkRetry, 255}, {bkBack, 179}}},
      {"Next and Finish",
       {bkBack, bkNext, bkFinish, bkCancel},
       {{bkCancel, 417}, {bkFinish, 341}, {bkNext, 256}, {bkBack, 179}}},
      {"Finish alone",
       {bkBack, bkFinish, bkCancel},
       {{bkCancel, 417}, {bkFinish, 332}, {bkBack, 256}}},
      {"Start and Last",
       {bkStart, bkLast, bkCancel},
       {{bkStart, 8}, {bkLast, 94}, {bkCancel, 417}}},
      {"Last alone", {bkLast}, {{bkLast, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->p1->SetVisibleButtons(c.visible);
    wiz->SetActivePage(form->p1);
    for (auto [kind, left] : c.lefts) {
      SCOPED_TRACE(int(kind));
      TJvWizardButtonControl* b = wiz->Buttons(kind);
      EXPECT_EQ(b->Left(), left);
      EXPECT_EQ(b->Top(), 328);
      EXPECT_EQ(b->Height(), 25);
    }
    // Leaving p1 means the next row's set is stored on an inactive page and reaches the buttons
    // through a page change.
    wiz->SetActivePage(form->p3);
  }
  // The help button is never placed.
  form->p1->SetVisibleButtons(TJvWizardButtonSet::All());
  wiz->SetActivePage(form->p1);
  EXPECT_EQ(wiz->ButtonHelp()->BoundsRect(), (TRect{0, 0, 75, 25}));
  // The buttons follow a resize.
  form->SetBounds(0, 0, 600, 400);
  // Measured from the new edges: 600 - 8 - 75 = 517 across and 400 - 42 + 10 = 368 down.
  EXPECT_EQ(wiz->ButtonCancel()->Left(), 517);
  EXPECT_EQ(wiz->ButtonCancel()->Top(), 368);
}

TEST_F(WizardTest, TheBarHidesWithoutButtonsAndALowBarEmptiesTheButtons) {
  // Route map 145 wide on the left; pages fill the rest above the bar.
  wiz->SetActivePage(form->p1);
  EXPECT_EQ(form->map->BoundsRect(), (TRect{0, 0, 145, 318}));
  EXPECT_EQ(form->p1->BoundsRect(), (TRect{145, 0, 500, 318}));
  EXPECT_EQ(wiz->ButtonBarRect(), (TRect{0, 318, 500, 360}));

  // The default is to hide an empty bar, so its 42 go to the page, which grows from 318 to 360.
  form->p1->SetVisibleButtons({});
  EXPECT_EQ(wiz->ButtonBarRect().Height(), 0);
  EXPECT_EQ(form->p1->BoundsRect(), (TRect{145, 0, 500, 360}));
  wiz->SetAutoHideButtonBar(false);
  EXPECT_EQ(wiz->ButtonBarRect().Height(), 42);
  EXPECT_EQ(form->p1->Height(), 318);

  form->p1->SetVisibleButtons({bkBack, bkNext, bkCancel});
  // A bar no higher than a button, 25, gives all buttons an empty rectangle, the hidden ones
  // included. A height of 30 brings them back with their full height of 25, at a top of 360 - 30 +
  // 10 = 340.
  wiz->SetButtonBarHeight(25);
  for (Kind k : kAllKinds) EXPECT_EQ(wiz->Buttons(k)->BoundsRect(), TRect{}) << int(k);
  wiz->SetButtonBarHeight(30);
  EXPECT_EQ(wiz->ButtonNext()->BoundsRect(), (TRect{332, 340, 407, 365}));

  wiz->SetShowRouteMap(false);
  EXPECT_FALSE(wiz->ShowRouteMap());
  // The page also takes over the 145 the route map held on the left.
  EXPECT_EQ(form->p1->Left(), 0);
}

TEST_F(WizardTest, PagePartsHaveTheirDefaultsAndNarrowTheClientArea) {
  const TJvWizardPageHeader& h = form->p1->Header();
  EXPECT_EQ(h.Title().Text(), "Title");
  EXPECT_EQ(h.Title().Font().Style(), fsBold);
  EXPECT_EQ(h.Title().Font().Size(), 12);
  EXPECT_EQ(h.Subtitle().Text(), "Subtitle");
  EXPECT_EQ(h.ImageIndex(), -1);
  EXPECT_EQ(h.Height(), 70);
  EXPECT_EQ(h.Color(), clWindow);
  EXPECT_TRUE(h.ShowDivider());
  EXPECT_FALSE(form->p1->Panel().Visible());
  EXPECT_EQ(form->p1->Panel().BorderWidth(), 7);
  // By default all kinds are enabled but three are shown, so showing another button is enough to
  // make it work.
  EXPECT_EQ(form->p1->EnabledButtons(), TJvWizardButtonSet::All());
  EXPECT_EQ(form->p1->VisibleButtons(), (TJvWizardButtonSet{bkBack, bkNext, bkCancel}));
  EXPECT_TRUE(form->p1->EnableJumpToPage());
  EXPECT_EQ(form->welcome->Header().Title().Text(), "Welcome");
  EXPECT_EQ(form->welcome->Color(), clWindow);
  EXPECT_EQ(form->welcome->Watermark().Width(), 164);
  EXPECT_EQ(form->welcome->Watermark().BorderWidth(), 1);
  EXPECT_EQ(form->welcome->Watermark().Align(), alLeft);

  // A client-aligned child sits below the header, and right of the watermark.
  auto* fill = new TPanel(form);
  fill->SetAlign(alClient);
  fill->SetParent(form->welcome);
  wiz->SetActivePage(form->welcome);
  // The values count from the page's own corner. The watermark takes 164 on the left and the
  // header 70 at the top. The page is 500 - 145 = 355 wide beside the route map and 318 high above
  // the bar.
  EXPECT_EQ(fill->BoundsRect(), (TRect{164, 70, 355, 318}));
  form->welcome->Watermark().SetVisible(false);
  EXPECT_EQ(fill->Left(), 0);
  Log reports;
  form->welcome->OnPropertyChanged = [&](TControl&, const char* p) { reports.push_back(p); };
  form->welcome->Header().Subtitle().SetText("Hello");
  form->welcome->Header().SetHeight(50);
  EXPECT_EQ(fill->Top(), 50);
  // A change deep inside the header is reported under the name of the page's property, so the
  // subtitle's text and the header's height both arrive as "Header".
  EXPECT_EQ(reports, (Log{"Header", "Header"}));
}

// ---- Events ----

TEST_F(WizardTest, APageChangeRunsChangingExitEnterPageAndChangedInThatOrder) {
  wiz->SetActivePage(form->p1);
  form->record(log);
  // What the handlers see while they run.
  form->p3->OnEnterPage = [&](TObject*, TJvWizardCustomPage* from) {
    log.push_back("enter wizPage3 from " + nameOf(from) + ", active " + active());
  };
  form->p3->OnPage = [&](TObject*) {
    log.push_back("page wizPage3, active " + active() +
                  (form->p3->Visible() ? ", shown" : ", hidden") +
                  (wiz->ButtonBack()->Enabled() ? ", Back on" : ", Back off"));
  };
  form->p1->OnNextButtonClick = [&](TObject* sender, bool& stop) {
    // The flag arrives as false, so a handler that leaves it alone lets the click go on.
    EXPECT_FALSE(stop);
    log.push_back("page next " + nameOf(static_cast<TComponent*>(sender)));
  };
  wiz->OnNextButtonClick = [&](TObject* sender) {
    EXPECT_EQ(sender, wiz->ButtonNext());
    log.push_back("wizard next");
  };
  ASSERT_TRUE(wiz->clickNext());
  // The click's own events come first, the page's before the wizard's, and navigation starts after
  // both.
  EXPECT_EQ(log, (Log{"page next wizPage1", "wizard next", "changing wizPage1->wizPage3",
                      "exit wizPage1 to wizPage3", "enter wizPage3 from wizPage1, active wizPage1",
                      "page wizPage3, active wizPage3, shown, Back on", "changed wizPage3"}));

  log.clear();
  ASSERT_TRUE(wiz->clickBack());
  EXPECT_EQ(log, (Log{"changing wizPage3->wizPage1", "exit wizPage3 to wizPage1",
                      "enter wizPage1 from wizPage3", "page wizPage1", "changed wizPage1"}));
}

TEST_F(WizardTest, TheChangingHandlerRefusesByKeepingTheActivePage) {
  wiz->SetActivePage(form->p1);
  form->record(log);
  // Kept as a copy so that the wrapper can still log the proposal before it overrides the target.
  auto logged = wiz->OnActivePageChanging;
  wiz->OnActivePageChanging = [&](TObject* s, TJvWizardCustomPage*& to) {
    logged(s, to);
    to = wiz->ActivePage();
  };
  // True means that the button took the click, not that the page changed.
  EXPECT_TRUE(wiz->clickNext());
  EXPECT_EQ(active(), "wizPage1");
  EXPECT_TRUE(form->p1->Visible());
  EXPECT_EQ(log, (Log{"changing wizPage1->wizPage3"}));
}

TEST_F(WizardTest, TheChangingHandlerRedirects) {
  wiz->SetActivePage(form->p1);
  form->record(log);
  auto logged = wiz->OnActivePageChanging;
  // The handlers hold this variable by reference, so assigning another page later changes the
  // target without installing them again.
  TJvWizardCustomPage* redirect = form->done;
  wiz->OnActivePageChanging = [&](TObject* s, TJvWizardCustomPage*& to) {
    logged(s, to);
    to = redirect;
  };
  wiz->goToNextPage();
  EXPECT_EQ(active(), "wizPageDone");
  EXPECT_EQ(log,
            (Log{"changing wizPage1->wizPage3", "exit wizPage1 to wizPageDone",
                 "enter wizPageDone from wizPage1", "page wizPageDone", "changed wizPageDone"}));

  // To a disabled page: the next enabled page after the old one, in the direction of the move
  // from the old page to the disabled one.
  auto from = [&](TJvWizardCustomPage* page) {
    // The handler is taken off first; otherwise the move to the starting page would be redirected
    // as well.
    wiz->OnActivePageChanging = nullptr;
    wiz->SetActivePage(page);
    wiz->OnActivePageChanging = [&](TObject*, TJvWizardCustomPage*& to) { to = redirect; };
  };
  // The search starts at the old page, not at the disabled one. From welcome, index 0, towards
  // index 2 it goes forward and stops at 1. From done, index 4, it goes backward and stops at 3.
  redirect = form->p2;
  from(form->welcome);
  wiz->goToLastPage();
  EXPECT_EQ(active(), "wizPage1");
  from(form->done);
  wiz->goToFirstPage();
  EXPECT_EQ(active(), "wizPage3");
  // Prior aims at index 0, but the redirect names index 2, which lies after index 1. The direction
  // becomes forward, and past the disabled page the search reaches index 3.
  from(form->p1);
  wiz->goToPriorPage();  // a move back that the redirect turned forward
  EXPECT_EQ(active(), "wizPage3");

  // To a page of another wizard: refused with an error, nothing changed.
  TJvWizard other(nullptr);
  auto* foreign = new TJvWizardInteriorPage(form);
  foreign->SetWizard(&other);
  redirect = foreign;
  log.clear();
  try {
    wiz->goToNextPage();
    ADD_FAILURE() << "no error";
  } catch (const EJvWizardError& e) {
    EXPECT_EQ(e.Message, "The pages belong to another wizard");
  }
  EXPECT_EQ(active(), "wizPage3");
  EXPECT_TRUE(form->p3->Visible());
  // The changing handler no longer logs at this point, so the empty log speaks for the exit,
  // enter, page and changed events.
  EXPECT_TRUE(log.empty());
}

TEST_F(WizardTest, AChangeStartedFromAPageEventTakesOver) {
  wiz->SetActivePage(form->welcome);
  form->record(log);
  // p1 moves on by itself when reached (as a step that succeeded at once).
  form->p1->OnPage = [&](TObject*) {
    log.push_back("page wizPage1");
    wiz->goToNextPage();
  };
  wiz->goToNextPage();
  EXPECT_EQ(active(), "wizPage3");
  // The inner change runs to its end, and the outer one then leaves out its own changed event, so
  // "changed" appears once, for the page that stayed.
  EXPECT_EQ(log, (Log{"changing wizPageWelcome->wizPage1", "exit wizPageWelcome to wizPage1",
                      "enter wizPage1 from wizPageWelcome", "page wizPage1",
                      "changing wizPage1->wizPage3", "exit wizPage1 to wizPage3",
                      "enter wizPage3 from wizPage1", "page wizPage3", "changed wizPage3"}));
  EXPECT_FALSE(form->p1->Visible());
  EXPECT_TRUE(form->p3->Visible());
}

TEST_F(WizardTest, StopInAPageButtonEventEndsTheClick) {
  wiz->SetActivePage(form->p1);
  bool stopNext = true;
  int wizardNext = 0;
  form->p1->OnNextButtonClick = [&](TObject*, bool& stop) { stop = stopNext; };
  wiz->OnNextButtonClick = [&](TObject*) { ++wizardNext; };
  // A stopped click still counts as taken and returns true. What the flag prevents is the wizard's
  // event and the navigation after it.
  EXPECT_TRUE(wiz->clickNext());
  EXPECT_EQ(active(), "wizPage1");
  EXPECT_EQ(wizardNext, 0);
  stopNext = false;
  EXPECT_TRUE(wiz->clickNext());
  EXPECT_EQ(active(), "wizPage3");
  EXPECT_EQ(wizardNext, 1);

  form->p3->OnBackButtonClick = [&](TObject*, bool& stop) { stop = true; };
  EXPECT_TRUE(wiz->clickBack());
  EXPECT_EQ(active(), "wizPage3");
}

TEST_F(WizardTest, HelpIsAPlainButton) {
  wiz->SetActivePage(form->p1);
  form->p1->SetVisibleButtons(form->p1->VisibleButtons() + bkHelp);
  bool pageAsked = false;
  int helped = 0;
  // The page's help event is set to show that it does not run: Help goes straight to the wizard's
  // handler, and no page change follows.
  form->p1->OnHelpButtonClick = [&](TObject*, bool&) { pageAsked = true; };
  wiz->OnHelpButtonClick = [&](TObject*) { ++helped; };
  EXPECT_TRUE(wiz->clickHelp());
  EXPECT_FALSE(pageAsked);
  EXPECT_EQ(helped, 1);
  EXPECT_EQ(active(), "wizPage1");
}

// ---- On a modal form ----

constexpr UINT WM_ACT = WM_USER + 301;

TEST_F(WizardTest, FinishEndsTheModalFormWithOkAfterTheEvents) {
  form->record(log);
  form->done->OnFinishButtonClick = [&](TObject*, bool& stop) {
    EXPECT_FALSE(stop);
    log.push_back("page finish");
  };
  wiz->OnFinishButtonClick = [&](TObject*) {
    log.push_back("wizard finish, result " + std::to_string(form->ModalResult()));
  };
  // ShowModal does not return until the form has a result, so the clicks cannot follow it in the
  // test. They are posted while the form shows and run inside its message loop.
  form->OnShow = [&](TObject*) { PostMessage(form->Handle(), WM_ACT, 0, 0); };
  form->SetMessageHandler(WM_ACT, [&](TMessage&) {
    // Showing the form made welcome active, so three clicks lead over p1 and p3 to done. The log
    // is then cleared to leave just the entries of Finish.
    wiz->clickNext();
    wiz->clickNext();
    wiz->clickNext();
    log.clear();
    wiz->clickFinish();
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  // The modal result is already mrOk, which is 1, when the wizard's handler runs, yet the form
  // stays open until the handlers are done.
  EXPECT_EQ(log, (Log{"page finish", "wizard finish, result 1"}));
  EXPECT_EQ(active(), "wizPageDone");  // Finish does not navigate
}

TEST_F(WizardTest, CancelEndsTheModalFormWithCancelUnlessAPageStopsIt) {
  int attempts = 0;
  // True for the first attempt and false for the second, so one click is stopped and the next goes
  // through.
  form->p1->OnCancelButtonClick = [&](TObject*, bool& stop) { stop = ++attempts == 1; };
  int cancelled = 0;
  wiz->OnCancelButtonClick = [&](TObject*) { ++cancelled; };
  form->OnShow = [&](TObject*) { PostMessage(form->Handle(), WM_ACT, 0, 0); };
  form->SetMessageHandler(WM_ACT, [&](TMessage&) {
    // Moves to p1, the page with the stopping handler. On the second message p1 is already active
    // and the step is skipped.
    if (!wiz->ActivePage() || wiz->ActivePage() == form->welcome) wiz->clickNext();
    wiz->clickCancel();
    // A stopped Cancel leaves the result at mrNone, so the message is posted again; without this
    // the modal loop would have nothing left to end it.
    if (form->ModalResult() == mrNone) PostMessage(form->Handle(), WM_ACT, 0, 0);
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(cancelled, 1);
}

TEST_F(WizardTest, ReturnClicksNextOrFinishAndEscapeClicksCancel) {
  form->Show();
  ASSERT_EQ(active(), "wizPageWelcome");
  EXPECT_EQ(form->ActiveControl(), form->welcome);  // the new page takes the focus
  form->welcome->keyDown(VK_RETURN);
  EXPECT_EQ(active(), "wizPage1");
  EXPECT_EQ(form->ActiveControl(), form->edt1);  // and gives it to its first control
  form->edt1->keyDown(VK_RETURN);
  EXPECT_EQ(active(), "wizPage3");
  EXPECT_EQ(form->ActiveControl(), form->edt3);
  form->edt3->keyDown(VK_RETURN);
  EXPECT_EQ(active(), "wizPageDone");
  EXPECT_TRUE(wiz->ButtonFinish()->Default());
  form->done->keyDown(VK_RETURN);
  EXPECT_EQ(form->ModalResult(), mrOk);

  // Clears the mrOk left by Finish, so that mrCancel below can come from Escape alone.
  form->SetModalResult(mrNone);
  int cancelled = 0;
  wiz->OnCancelButtonClick = [&](TObject*) { ++cancelled; };
  form->done->keyDown(VK_ESCAPE);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(form->ModalResult(), mrCancel);
}

TEST_F(WizardTest, FocusOnTheOldPageLeavesItWhenThePageChanges) {
  form->Show();
  wiz->SetActivePage(form->p1);
  // Puts the focus on a control of the page about to be hidden; it must end up on p3's first
  // control and not stay on an invisible one.
  form->edt1->SetFocus();
  wiz->clickNext();
  EXPECT_FALSE(form->p1->Visible());
  EXPECT_EQ(form->ActiveControl(), form->edt3);
}

// ---- Route map ----

TEST_F(WizardTest, TheRouteMapListsThePagesAndMarksTheActiveOne) {
  TJvWizardRouteMapNodes* map = form->map;
  EXPECT_EQ(wiz->RouteMap(), map);
  EXPECT_TRUE(wiz->ShowRouteMap());
  EXPECT_EQ(map->Width(), 145);
  EXPECT_EQ(map->Align(), alLeft);
  ASSERT_EQ(map->PageCount(), 5);
  EXPECT_EQ(map->Pages(2), form->p2);  // disabled pages are listed too
  EXPECT_EQ(map->PageIndex(), -1);
  Log reports;
  map->OnPropertyChanged = [&](TControl&, const char* p) {
    if (std::string(p) == "Nodes") reports.push_back(nameOf(wiz->ActivePage()));
  };
  wiz->SetActivePage(form->p3);
  EXPECT_EQ(map->PageIndex(), 3);
  form->p1->SetCaption("Step 1");  // captions are the nodes' texts
  form->p2->SetEnabled(true);
  // One entry each for the activation, the caption and the enabling. The first already names p3,
  // so the map reports after the active page has been switched.
  EXPECT_EQ(reports, (Log{"wizPage3", "wizPage3", "wizPage3"}));
}

TEST_F(WizardTest, RouteMapClicksStepOrJumpThroughTheSamePageChange) {
  wiz->SetActivePage(form->welcome);
  Log selected;
  wiz->OnSelectNextPage = [&](TObject*, TJvWizardCustomPage*, TJvWizardCustomPage*& to) {
    selected.push_back("next " + nameOf(to));
  };
  wiz->OnSelectPriorPage = [&](TObject*, TJvWizardCustomPage*, TJvWizardCustomPage*& to) {
    selected.push_back("prior " + nameOf(to));
  };
  form->record(log);

  EXPECT_TRUE(wiz->clickNode(1));  // the node after the active one: Next
  EXPECT_EQ(active(), "wizPage1");
  EXPECT_TRUE(wiz->clickNode(4));  // further on: straight there
  EXPECT_EQ(active(), "wizPageDone");
  EXPECT_TRUE(wiz->clickNode(3));  // the node before: Back
  EXPECT_EQ(active(), "wizPage3");
  // The jump from index 1 to 4 leaves no entry, so the select events belong to single steps and a
  // handler there cannot redirect a jump.
  EXPECT_EQ(selected, (Log{"next wizPage1", "prior wizPage3"}));
  EXPECT_EQ(log[0], "changing wizPageWelcome->wizPage1");
  // One change writes five entries, 0 to 4, so index 5 opens the second click's change.
  EXPECT_EQ(log[5], "changing wizPage1->wizPageDone");

  EXPECT_FALSE(wiz->clickNode(2));  // disabled page
  form->welcome->SetEnableJumpToPage(false);
  // This page is enabled but refuses jumps, and from index 3 it can be reached by a jump alone.
  EXPECT_FALSE(wiz->clickNode(0));
  // An index past the last node is answered with false, not with an exception.
  EXPECT_FALSE(wiz->clickNode(9));
  form->map->SetAllowClickableNodes(false);
  EXPECT_FALSE(wiz->clickNode(1));
  EXPECT_EQ(active(), "wizPage3");
  // Switched on again so that the changing handler is the one thing left to hold back the next
  // click.
  form->map->SetAllowClickableNodes(true);

  // The changing handler can refuse a click as any other change.
  wiz->OnActivePageChanging = [&](TObject*, TJvWizardCustomPage*& to) { to = wiz->ActivePage(); };
  EXPECT_TRUE(wiz->clickNode(1));
  EXPECT_EQ(active(), "wizPage3");
}

TEST_F(WizardTest, AMouseClickOnTheRouteMapHitsTheNodeBelowIt) {
  wiz->SetActivePage(form->p3);
  TRect r = form->map->NodeRect(1);
  EXPECT_EQ(r, (TRect{0, 33, 145, 58}));
  form->Show();
  // The point is 3 below the top of the node, at y = 36, inside its range of 33 to 58.
  EXPECT_TRUE(form->map->mouseDown(mbLeft, 0, 10, r.Top + 3));
  form->map->mouseUp(mbLeft, 0, 10, r.Top + 3);
  EXPECT_EQ(active(), "wizPage1");
  form->map->mouseDown(mbLeft, 0, 10, 300);  // below the last node
  EXPECT_EQ(active(), "wizPage1");
}

TEST_F(WizardTest, TheRouteMapBelongsToTheWizardOrOneOfItsPages) {
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  auto* loose = new TJvWizardRouteMapNodes(form);
  try {
    loose->SetParent(panel);
    ADD_FAILURE() << "no error";
  } catch (const EJvWizardError& e) {
    EXPECT_EQ(e.Message, "The Parent should be TJvWizard or a descendant");
  }
  // The refused parent leaves no trace: the map has neither a parent nor a wizard and can be
  // attached elsewhere.
  EXPECT_EQ(loose->Parent(), nullptr);
  EXPECT_EQ(loose->Wizard(), nullptr);

  // On a page: it serves the page's wizard.
  loose->SetParent(form->p1);
  EXPECT_EQ(loose->Wizard(), wiz);
  // A wizard serves one route map at a time, so the newcomer takes the place and the earlier map
  // loses its wizard.
  EXPECT_EQ(wiz->RouteMap(), loose);
  EXPECT_EQ(form->map->Wizard(), nullptr);
  loose->Free();
  // The first map does not come back when its successor is freed, and without a map clicking a
  // node returns false.
  EXPECT_EQ(wiz->RouteMap(), nullptr);
  EXPECT_FALSE(wiz->clickNode(1));
}

}  // namespace
