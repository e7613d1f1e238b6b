/*
 * Tests the helpers that search, name, inspect and adjust controls, forms and windows. Before each
 * test the fixture builds one application form with a small tree, in which owner and parent differ
 * on purpose: some helpers follow ownership, others follow parents. Tests use that tree, extend
 * it, or make loose controls with no owner. Timers and waits run on a virtual clock that the tests
 * advance by hand. Bad arguments are expected to raise, and the message texts are compared
 * exactly.
 */
#include "foundation/system/controls_windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plat/clock.h"
#include "plat/desktop.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "plat/sync.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"
#include "vcl/application.h"
#include "vcl/comctrls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

// A subclass keeps the base's behaviour but has its own class name.
class TMyEdit : public TEdit {
 public:
  explicit TMyEdit(TComponent* owner) : TEdit(owner) {}
  // Registers the runtime name TMyEdit, so a search by the name TEdit passes this class over while
  // a search by the class TEdit includes it.
  RTL_CLASS_NAME(TMyEdit, TEdit)
};

// Implemented by just the two probe classes below, so a search for it finds nothing in the
// standard tree.
class IShutdownProbe : public virtual IInterface {
 public:
  RTL_INTERFACE(IShutdownProbe, "{5B8A1F0C-0C61-4D6B-9E0B-3F7A4C2D9E11}")
  virtual void probe() = 0;
};

// The windowed probe, which a walk through parents and children can reach.
class TProbeFrame : public TFrame, public IShutdownProbe {
 public:
  explicit TProbeFrame(TComponent* owner) : TFrame(owner) {}
  RTL_CLASS_NAME(TProbeFrame, TFrame)
  void probe() override {}
};

// The probe without a window or parent: it can be reached only through its owner's component list.
class TProbeComponent : public TComponent, public IShutdownProbe {
 public:
  explicit TProbeComponent(TComponent* owner) : TComponent(owner) {}
  RTL_CLASS_NAME(TProbeComponent, TComponent)
  void probe() override {}
};

// The message an exception carries, or "" when none was raised.
std::string raised(const std::function<void()>& fn) {
  // Exceptions of other types pass through and fail the test. A message that is itself empty would
  // look like no exception, so the texts compared with this result are not empty where a raise is
  // expected.
  try {
    fn();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "";
}

// Shortens the expected lists. Comparing with it checks the order of the results as well as their
// content.
TDynamicObjectArray objs(std::initializer_list<TObject*> l) { return TDynamicObjectArray(l); }

// A form of the application with a small tree:
//   F (form) - Panel1 (panel) - OuterFrame (frame, owned by F)
//                                 - InnerFrame (frame, owned by OuterFrame) - Edit1 (TEdit)
//            - Edit2 (TMyEdit)
//            Timer1 (owned by F, no parent)
class ControlsTest : public msgtest::MessagingTest {
 protected:
  void SetUp() override {
    MessagingTest::SetUp();
    // CreateForm makes the form one of the application's own, which the application-wide searches
    // depend on.
    Application->CreateForm(form);
    form->SetName("F");
    form->SetBounds(0, 0, 400, 300);
    panel = make<TPanel>(form, form, "Panel1");
    // Owned by the form but parented by the panel. The tests that tell component searches from
    // control searches rest on this split.
    outer = make<TFrame>(form, panel, "OuterFrame");
    inner = make<TFrame>(outer, outer, "InnerFrame");
    edit1 = make<TEdit>(inner, inner, "Edit1");
    edit2 = make<TMyEdit>(form, form, "Edit2");
    // Built without make because a timer has no parent to set; make calls SetParent and would not
    // compile for it.
    timer = new TTimer(form);
    timer->SetName("Timer1");
  }
  void TearDown() override {
    // The tree hangs from the form by ownership, so the tests delete none of it by hand. The
    // application is reset while the messaging base is still up.
    vcl::resetApplication();
    MessagingTest::TearDown();
  }
  // The owner decides lifetime and the owner chain, the parent decides the place in the window
  // tree. A null parent is allowed and leaves the control unparented.
  template <class T>
  T* make(TComponent* owner, TWinControl* parent, const std::string& name) {
    T* c = new T(owner);
    c->SetName(name);
    if (parent) c->SetParent(parent);
    return c;
  }

  TForm* form = nullptr;
  TPanel* panel = nullptr;
  TFrame* outer = nullptr;
  TFrame* inner = nullptr;
  TEdit* edit1 = nullptr;
  TMyEdit* edit2 = nullptr;
  TTimer* timer = nullptr;
};

// ---- searches ----

TEST_F(ControlsTest, ChildControlsByClassNameAreExactAndDepthFirst) {
  // Edit2 is missing from this list because its class name is TMyEdit, and names are compared
  // exactly, case included.
  EXPECT_EQ(findAllChildControlsByClassName(form, "TEdit"), objs({edit1}));
  EXPECT_EQ(findAllChildControlsByClassName(form, "TFrame"), objs({outer, inner}));
  // The control passed in is itself a candidate, so the form is found when searching from the
  // form.
  EXPECT_EQ(findAllChildControlsByClassName(form, "TForm"), objs({form}));
  EXPECT_TRUE(findAllChildControlsByClassName(form, "tedit").empty());
}

TEST_F(ControlsTest, ChildControlsByClassIncludeDerivedAndParentOnce) {
  // By class, descendants count as well: Edit2 is a TMyEdit and therefore also a TEdit.
  EXPECT_EQ(findAllChildControls(form, classOf<TEdit>()), objs({edit1, edit2}));
  EXPECT_EQ(findAllChildControls(form, classOf<TMyEdit>()), objs({edit2}));
  // An edit that matches two of the classes is listed once, in the first class's pass.
  EXPECT_EQ(
      findAllChildControls(panel, TDynamicClassArray{classOf<TCustomEdit>(), classOf<TEdit>()}),
      objs({edit1}));
  // Results are grouped by class in the order the classes are given, not by place in the tree:
  // edit1 comes first although both frames enclose it.
  EXPECT_EQ(findAllChildControls(panel, TDynamicClassArray{classOf<TEdit>(), classOf<TFrame>()}),
            objs({edit1, outer, inner}));
  // The panel matches its own search and is listed once, ahead of its descendants.
  EXPECT_EQ(findAllChildControls(panel, classOf<TWinControl>()),
            objs({panel, outer, inner, edit1}));
}

TEST_F(ControlsTest, ChildComponentsAreOwnedNotParented) {
  // Panel1 parents OuterFrame, but the form owns it.
  EXPECT_TRUE(findChildComponents(panel, classOf<TFrame>()).empty());
  EXPECT_EQ(findChildComponents(outer, classOf<TFrame>()), objs({inner}));
  // Ownership also reaches objects without a parent, such as the timer.
  EXPECT_EQ(findChildComponents(form, classOf<TTimer>()), objs({timer}));
}

TEST_F(ControlsTest, ChildControlByClassTypeFirstNoneOrUnique) {
  // With false the first match is returned, here edit1. With true a second match raises: the form
  // holds two objects that are a TEdit but just one TMyEdit.
  EXPECT_EQ(findChildControlByClassType(form, classOf<TEdit>(), false), edit1);
  EXPECT_EQ(findChildControlByClassType(form, classOf<TMyEdit>(), true), edit2);
  // Finding nothing gives null even when uniqueness is asked for; only a second match is an error.
  EXPECT_EQ(findChildControlByClassType(inner, classOf<TCustomMemo>(), true), nullptr);
  EXPECT_EQ(
      raised([&] { findChildControlByClassType(form, classOf<TEdit>(), true); }),
      "(findChildControlByClassType) More than one object of the given class type was found.");
}

TEST_F(ControlsTest, UnassignedArgumentsRaiseTheirTexts) {
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  TDynamicObjectArray results;
  // Each row pairs a call with the exact text it must raise. Note that isListBoxSelectionValid is
  // expected to report under the name isListBoxIndexValid, so the two share that check and its
  // wording.
  const Case cases[] = {
      {[] { findAllChildControlsByClassName(nullptr, "TEdit"); },
       "(findAllChildControlsByClassName) The parent control is nil."},
      {[] { findAllChildControls(nullptr, classOf<TEdit>()); },
       "(findAllChildControls) The parent control is unassigned."},
      {[&] { addResultIfValid(nullptr, classOf<TEdit>(), results); },
       "(addResultIfValid) The control is unassigned."},
      {[] { findChildComponents(nullptr, classOf<TEdit>()); },
       "(findChildComponents) The parent control is unassigned."},
      {[] { findChildControlByClassType(nullptr, classOf<TEdit>(), false); },
       "(findChildControlByClassType) The parent control is unassigned."},
      {[] { findAllComponentsAndControlsByTypeExtended(TDynamicClassArray{}); },
       "(findAllComponentsAndControlsByTypeExtended) No class types provided."},
      {[] { findAllComponentsAndControlsByTypeExtended(TDynamicGUIDArray{}); },
       "(findAllComponentsAndControlsByTypeExtended) No class types provided."},
      {[] { IsWinControlVisible(nullptr); },
       "(IsWinControlVisible) The windowed control is unassigned."},
      {[] { isWinControlParentFormShowing(nullptr); },
       "(isWinControlParentFormShowing) The windowed control is unassigned."},
      {[] { getWindowTitle(0); }, "(getWindowTitle) The window handle is 0."},
      {[] { getWindowClassName(0); }, "(getWindowClassName) The window handle is zero."},
      {[] { findWindowByTitlePrefixAndClassName("", "X"); },
       "(findWindowByTitlePrefixAndClassName) The prefix is empty."},
      {[] { findWindowByTitlePrefixAndClassName("X", ""); },
       "(findWindowByTitlePrefixAndClassName) The class name is empty."},
      {[] { setMemoMargins_horizontal(nullptr, 4); },
       "(setMemoMargins_horizontal) The memo control is unassigned."},
      {[] { isListBoxIndexValid(nullptr, 0); },
       "(isListBoxIndexValid) The listbox object is unassigned."},
      {[] { isListBoxSelectionValid(nullptr); },
       "(isListBoxIndexValid) The listbox object is unassigned."},
      {[] { timerRestart(nullptr); }, "(timerRestart) The Timer object is unassigned."},
      {[] { isComponentLoadingOrDesigning(nullptr); },
       "(isComponentLoadingOrDesigning) The component is unassigned."},
      {[] { alwaysOnTop(nullptr, true); }, "(alwaysOnTop) The form is not assigned."},
      {[] { disableCloseButton(nullptr); }, "(disableCloseButton) The form is unassigned."},
      {[] { getAllFieldsHaveValues(nullptr); },
       "(getAllFieldsHaveValues) The owner component is not assigned."},
  };
  // raised gives an empty string when nothing is thrown, so a helper that lost its check shows up
  // as a mismatch.
  for (const Case& c : cases) EXPECT_EQ(raised(c.call), c.message);
}

TEST_F(ControlsTest, ApplicationWideSearchCoversFormsTreesAndOwnedComponents) {
  TForm* second = nullptr;
  Application->CreateForm(second);
  second->SetName("G");
  TEdit* edit3 = make<TEdit>(second, second, "Edit3");
  // Forms are visited in the order they were created, so the edits of F come before the one on G.
  EXPECT_EQ(findAllComponentsAndControlsByType(classOf<TEdit>()), objs({edit1, edit2, edit3}));
  // A form's own components count, even without a parent; the timer has no parent tree.
  EXPECT_EQ(findAllComponentsAndControlsByTypeExtended(
                TDynamicClassArray{classOf<TFrame>(), classOf<TTimer>()}),
            objs({outer, inner, timer}));
  // Both forms are TForm objects, found here through their base class.
  EXPECT_EQ(findAllComponentsAndControlsByType(classOf<TCustomForm>()), objs({form, second}));
}

TEST_F(ControlsTest, ApplicationWideSearchByInterface) {
  auto* probeFrame = make<TProbeFrame>(outer, inner, "ProbeFrame");
  auto* probeComponent = new TProbeComponent(form);
  auto* deepComponent = new TProbeComponent(outer);  // owned by a frame, not by the form
  (void)deepComponent;
  // The search covers the parent tree and the components a form owns directly. deepComponent has
  // no parent and belongs to a frame, so it lies outside both and is left out.
  EXPECT_EQ(findAllComponentsAndControlsByInterface(IShutdownProbe::IID),
            objs({probeFrame, probeComponent}));
  // An identifier that nothing implements gives an empty list, not an exception.
  EXPECT_TRUE(findAllComponentsAndControlsByInterface(
                  TGUID::Literal("{11111111-2222-3333-4444-555555555555}"))
                  .empty());
}

// ---- names and parents ----

TEST_F(ControlsTest, ParentFormFollowsOwners) {
  EXPECT_EQ(getParentForm(edit1), form);  // owner InnerFrame -> OuterFrame -> F
  EXPECT_EQ(getParentForm(timer), form);
  EXPECT_EQ(getParentForm(form), nullptr);  // the application owns it
  // The nearest owner wins: InnerFrame is returned although OuterFrame further up matches too.
  EXPECT_EQ(findOwnerOfClass(edit1, classOf<TFrame>()), inner);
  // With no owner the walk ends at once and the answer is null.
  TPanel loose(nullptr);
  EXPECT_EQ(getParentForm(&loose), nullptr);
}

TEST_F(ControlsTest, ParentByClassNameWalksParentsOfWindowedControls) {
  // Panel1 owns nothing in this tree, so reaching it from Edit1 proves that the walk goes by
  // parent.
  EXPECT_EQ(findParentByClassName(edit1, "TPanel"), panel);
  EXPECT_EQ(findParentByClassName(edit1, "TFrame"), inner);
  EXPECT_EQ(findParentByClassName(edit1, "TForm"), form);
  // The walk starts above the control, so Edit1 does not match itself.
  EXPECT_EQ(findParentByClassName(edit1, "TEdit"), nullptr);
  EXPECT_EQ(findParentByClassName(edit1, "TCustomFrame"), nullptr);  // exact names only
  // A non-windowed component walks its owners.
  EXPECT_EQ(findParentByClassName(timer, "TForm"), form);
}

TEST_F(ControlsTest, OwnerAndAncestorChains) {
  // Owners are listed outermost first and the control itself is left out. The panel is absent
  // because it owns neither frame.
  EXPECT_EQ(buildWinControlOwnerChain(inner, true), "F.OuterFrame");
  EXPECT_EQ(buildWinControlOwnerChain(outer, true), "F");
  // By parent the panel does appear. The path below is this same chain with the control's own name
  // added at the end.
  EXPECT_EQ(buildWinControlAncestorChain(edit1, true), "F.Panel1.OuterFrame.InnerFrame");
  EXPECT_EQ(buildWinControlPath(edit1, true), "F.Panel1.OuterFrame.InnerFrame.Edit1");
  EXPECT_EQ(buildWinControlPath(edit2, true), "F.Edit2");

  // A tree with no form above it. The frame is declared first and so destroyed last, which lets
  // the child leave its owner before the owner goes.
  TFrame loose(nullptr);
  loose.SetName("Loose");
  TEdit child(&loose);
  child.SetName("Child");
  child.SetParent(&loose);
  EXPECT_EQ(
      raised([&] { buildWinControlOwnerChain(&child, true); }),
      "(buildWinControlOwnerChain) Unable to find the parent form for the TComponent named: Child");
  EXPECT_EQ(raised([&] { buildWinControlAncestorChain(&child, true); }),
            "(buildWinControlAncestorChain) Unable to find the parent form for the TWinControl "
            "named: Child");
  // With false a missing form is accepted and the chain starts at the topmost object; with true
  // the same tree raises, as above.
  EXPECT_EQ(buildWinControlOwnerChain(&child, false), "Loose");
  EXPECT_EQ(buildWinControlPath(&child, false), "Loose.Child");
  // With nothing above the control the path is its bare name, without a leading dot.
  EXPECT_EQ(buildWinControlPath(&loose, false), "Loose");
}

TEST_F(ControlsTest, VisibilityOfControlsAndTheirForm) {
  // Edit2 was never hidden, yet it counts as not visible because its form has not been shown.
  EXPECT_FALSE(IsWinControlVisible(edit2));
  EXPECT_FALSE(isWinControlParentFormShowing(edit1));
  form->Show();
  EXPECT_TRUE(IsWinControlVisible(edit2));
  EXPECT_TRUE(isWinControlParentFormShowing(edit1));
  edit2->Hide();
  EXPECT_FALSE(IsWinControlVisible(edit2));
  // A control without any form gives false here and not an exception.
  TPanel loose(nullptr);
  EXPECT_FALSE(isWinControlParentFormShowing(&loose));
}

// ---- windows ----

TEST_F(ControlsTest, WindowTitleAndClassOfAControl) {
  form->SetCaption("Main window");
  EXPECT_EQ(getWindowTitle(form->Handle()), "Main window");
  EXPECT_EQ(getWindowClassName(form->Handle()), "TForm");
  form->SetCaption(std::string(1500, 'x'));
  // Longer titles are cut to 1023 characters, as many as a 1024-character buffer holds beside its
  // terminating zero.
  EXPECT_EQ(getWindowTitle(form->Handle()), std::string(1023, 'x'));
}

TEST_F(ControlsTest, FindsTopLevelWindowByTitlePrefixAndExactClass) {
  // Both decoys break a rule. The first has a matching title, but its class name differs in letter
  // case; the last has the right class, but its title is shorter than the prefix.
  WindowParams wrongCase{"TSKMAINFORM", "Skype - other", 0, nullptr, false};
  WindowParams right{"tSkMainForm", "Skype - user", 0, nullptr, false};
  WindowParams shortTitle{"tSkMainForm", "Sky", 0, nullptr, false};
  HWND a = CreateWindowPlat(wrongCase);
  HWND b = CreateWindowPlat(right);
  HWND c = CreateWindowPlat(shortTitle);
  ASSERT_NE(b, 0u);
  // The title prefix is compared without regard to case, the class name with it.
  EXPECT_EQ(findWindowByTitlePrefixAndClassName("skype", "tSkMainForm"), b);
  EXPECT_EQ(findWindowByTitlePrefixAndClassName("SKYPE - U", "tSkMainForm"), b);
  EXPECT_EQ(findWindowByTitlePrefixAndClassName("skype - x", "tSkMainForm"), 0u);
  EXPECT_EQ(findWindowByTitlePrefixAndClassName("skype", "TSkMainForm"), 0u);
  DestroyWindow(a);
  DestroyWindow(b);
  DestroyWindow(c);
  EXPECT_EQ(findWindowByTitlePrefixAndClassName("skype", "tSkMainForm"), 0u);
}

TEST_F(ControlsTest, WindowTextWithTimeoutOnAnAnsweringWindow) {
  form->SetCaption("Ready");
  // Both outputs start with the opposite of what is expected, so the call has to set them itself.
  bool timedOut = true;
  std::string text = "old";
  EXPECT_EQ(getWindowTextTimeout(form->Handle(), 1000, timedOut, text), 5);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(text, "Ready");
  form->SetCaption("");
  // An empty title is a valid answer: 0 with the text cleared. In the failures of the next test
  // the result is 0 as well, but the text stays as it was.
  EXPECT_EQ(getWindowTextTimeout(form->Handle(), 1000, timedOut, text), 0);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(text, "");
  form->SetCaption(std::string(1200, 'y'));
  // This route cuts at 998 characters, a lower limit than the 1023 of getWindowTitle.
  EXPECT_EQ(getWindowTextTimeout(form->Handle(), 1000, timedOut, text), 998);
  EXPECT_EQ(text, std::string(998, 'y'));
}

TEST_F(ControlsTest, WindowTextWithTimeoutTellsHungFromGone) {
  // The window has to belong to another thread: on Windows a message sent to a window of the
  // calling thread is handled directly and cannot time out.
  msgtest::Worker worker;
  HWND h = 0;
  worker.call([&] { h = CreateWindowPlat({"THungWindow", "busy", 0, nullptr, false}); });
  ASSERT_NE(h, 0u);
  // Stops pumping in a wait the clock sees (a bare future's wait would keep virtual time still).
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  // Queued with post, since call waits for its job to finish and this one ends only when the event
  // is set, further down.
  worker.post([release] { WaitForSingleObject(release, INFINITE); });
  clock_->advance(6000);  // hung: no pump for more than 5 s

  bool timedOut = false;
  std::string text = "unchanged";
  EXPECT_EQ(getWindowTextTimeout(h, 1000, timedOut, text), 0);
  EXPECT_TRUE(timedOut);
  // A timeout leaves the caller's text alone, so the result 0 has to be read together with
  // timedOut.
  EXPECT_EQ(text, "unchanged");

  // The worker must be let go first, or the next job would never run. A window has to be destroyed
  // by the thread that created it, hence the call on the worker.
  SetEvent(release);
  worker.call([&] { DestroyWindow(h); });
  CloseHandle(release);
  // Preset to true to see it cleared: a window that no longer exists is a plain failure, not a
  // timeout.
  timedOut = true;
  EXPECT_EQ(getWindowTextTimeout(h, 1000, timedOut, text), 0);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(text, "unchanged");
}

TEST_F(ControlsTest, RecreateAndResizeMessages) {
  // Reading Handle makes sure a window exists, so there is an old one to compare with and to find
  // destroyed.
  HWND before = edit2->Handle();
  recreateWindow(edit2);
  EXPECT_NE(edit2->Handle(), before);
  EXPECT_FALSE(IsWindow(before));

  LPARAM seen = -1;
  // The bounds are set before the handler is attached, so a size message caused by this line
  // cannot be mistaken for the posted one.
  panel->SetBounds(0, 0, 321, 123);
  panel->SetMessageHandler(WM_SIZE, TWndMethod([&](TMessage& m) { seen = m.LParam; }));
  postResizeMessage(panel);
  EXPECT_EQ(seen, -1);  // posted, not sent
  Application->ProcessMessages();
  // WM_SIZE carries the height in the high word and the width in the low word, here 123 and 321.
  EXPECT_EQ(seen, LPARAM((123 << 16) | 321));
}

// ---- controls ----

TEST_F(ControlsTest, TrackbarArithmetic) {
  auto* bar = make<TTrackBar>(form, form, "Bar");
  bar->SetMin(10);
  bar->SetMax(20);
  bar->SetPosition(15);
  EXPECT_EQ(invertTrackbarPosition(bar), 6);
  // The ratio is measured from the minimum: (15 - 10) / (20 - 10) = 0.5.
  EXPECT_DOUBLE_EQ(trackbarPositionToRatio(bar), 0.5);
  EXPECT_DOUBLE_EQ(trackBarToFraction(bar), 0.5);
  struct Case {
    double ratio;
    int position;
  };
  // Halves round to the even position: 0.25 gives 12.5 and becomes 12, while 0.35 gives 13.5 and
  // becomes 14. 0.26 gives 12.6 and simply rounds up to 13.
  for (const Case& c :
       {Case{0.0, 10}, Case{1.0, 20}, Case{0.25, 12}, Case{0.35, 14}, Case{0.26, 13}}) {
    ratioToTrackbarPosition(bar, c.ratio);
    EXPECT_EQ(bar->Position(), c.position) << c.ratio;
  }
  // Ratios outside 0 to 1 are refused, not clamped, and the message carries the value.
  EXPECT_EQ(raised([&] { ratioToTrackbarPosition(bar, 1.5); }),
            "(ratioToTrackbarPosition) Invalid ratio: 1.5");
  EXPECT_EQ(raised([&] { ratioToTrackbarPosition(bar, -0.25); }),
            "(ratioToTrackbarPosition) Invalid ratio: -0.25");

  // Minimum and maximum are both 10 now, so dividing by their difference would divide by zero. The
  // three conversions each refuse with their own text.
  bar->SetMax(10);  // empty range
  EXPECT_EQ(
      raised([&] { trackbarPositionToRatio(bar); }),
      "(trackbarPositionToRatio) The trackbar range is virtually zero (zero divide protection).");
  EXPECT_EQ(
      raised([&] { ratioToTrackbarPosition(bar, 0.5); }),
      "(ratioToTrackbarPosition) The trackbar range is virtually zero (zero divide protection).");
  EXPECT_EQ(raised([&] { trackBarToFraction(bar); }),
            "(trackBarToFraction) The trackbar's minimum value is greater than or equal to it's "
            "maximum.");
}

TEST_F(ControlsTest, MemoLogsTrimFromTheTop) {
  auto* memo = make<TMemo>(form, form, "Log");
  for (int i = 1; i <= 5; ++i) memo->Lines()->Add("line " + std::to_string(i));
  // Trimming comes before adding: five lines are cut to the last three, then the new one makes
  // four, one more than the limit passed.
  addToMemoLog(memo, "new", 3);
  ASSERT_EQ(memo->Lines()->Count(), 4);
  EXPECT_EQ(memo->Lines()->Get(0), "line 3");
  EXPECT_EQ(memo->Lines()->Get(2), "line 5");
  EXPECT_EQ(memo->Lines()->Get(3), "new");
  trimJvMemoLog(memo, 2);
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Get(0), "line 5");
  // A limit above the current count changes nothing.
  trimMemoLog(memo, 10);
  EXPECT_EQ(memo->Lines()->Count(), 2);

  auto* rich = make<TRichEdit>(form, form, "Rich");
  addToRichEditLog(rich, "a", 1);
  addToRichEditLog(rich, "b", 1);
  // Before "c" is added, "a" and "b" are cut to "b", so a limit of 1 again leaves two lines.
  addToRichEditLog(rich, "c", 1);
  ASSERT_EQ(rich->Lines()->Count(), 2);
  EXPECT_EQ(rich->Lines()->Get(0), "b");

  EXPECT_EQ(raised([&] { trimMemoLog(memo, 0); }),
            "(doTrimMemoLog) The maximum number of log lines was less than 1.");
  // The adding helper trims first, so a limit below 1 raises with the trimming text.
  EXPECT_EQ(raised([&] { addToJvMemoLog(memo, "x", 0); }),
            "(doTrimMemoLog) The maximum number of log lines was less than 1.");
  EXPECT_EQ(raised([&] { trimRichEditLog(rich, 0); }),
            "(trimRichEditLog) The maximum number of log lines was less than 1.");
}

TEST_F(ControlsTest, MemoMarginsAndScrollToEnd) {
  auto* memo = make<TMemo>(form, form, "Memo");
  memo->SetBounds(0, 0, 200, 60);
  setMemoMargins_horizontal(memo, 8);
  // The margin applies left and right only: 8 and 200 - 8 = 192. Top and bottom stay 2 pixels from
  // the edges of the 60-pixel height.
  EXPECT_EQ(memo->FormatRect(), (TRect{8, 2, 192, 58}));

  for (int i = 0; i < 40; ++i) memo->Lines()->Add("l" + std::to_string(i));
  // Adding lines may have moved the view already; going back to the top makes the scrolling below
  // the helper's own work.
  memo->SetSelStart(0);
  memo->SetTopLine(0);
  scrollMemoToEnd(memo);
  EXPECT_GT(memo->TopLine(), 0);
  // First visible line plus visible lines must reach 40, so the last line is in view.
  EXPECT_GE(memo->TopLine() + memo->VisibleLineCount(), 40);
}

TEST_F(ControlsTest, ListBoxHelpers) {
  auto* list = make<TListBox>(form, form, "List");
  list->Items()->Add("old");
  // The three strings replace the old item, so the count is 3 and not 4.
  stringArrayToListBox({"a", "b", "c"}, list);
  ASSERT_EQ(list->Items()->Count(), 3);
  EXPECT_EQ(list->Items()->Get(0), "a");
  // Nothing is selected in a fresh list. That is an invalid selection with an empty text, not an
  // error.
  EXPECT_FALSE(isListBoxSelectionValid(list));
  EXPECT_EQ(getListBoxSelectedText(list), "");
  list->SetItemIndex(2);
  EXPECT_TRUE(isListBoxSelectionValid(list));
  EXPECT_EQ(getListBoxSelectedText(list), "c");
  // Valid indexes run from 0 to count - 1, here 0 to 2. These two loops probe both ends and the
  // values just outside.
  for (int i : {-1, 3}) EXPECT_FALSE(isListBoxIndexValid(list, i)) << i;
  for (int i : {0, 2}) EXPECT_TRUE(isListBoxIndexValid(list, i)) << i;
}

TEST_F(ControlsTest, CheckListBoxesCopyAndCompare) {
  auto* source = make<TCheckListBox>(form, form, "Source");
  auto* copy = make<TCheckListBox>(form, form, "Copy");
  copy->Items()->Add("stale");
  source->SetSorted(true);
  for (const char* s : {"pear", "apple", "fig"}) source->Items()->Add(s);  // apple, fig, pear
  // A sorted list moves items as they are added, so positions are looked up by text once the list
  // is filled.
  source->SetChecked(source->Items()->IndexOf("fig"), true);
  source->SetState(source->Items()->IndexOf("pear"), cbGrayed);
  source->SetItemIndex(1);

  // Besides the items, the sorted flag, the selection and all three check states, grayed included,
  // have to carry over, and the stale item has to go.
  copyCheckListBox(source, copy);
  ASSERT_EQ(copy->Items()->Count(), 3);
  EXPECT_TRUE(copy->Sorted());
  EXPECT_EQ(copy->ItemIndex(), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy->Items()->Get(i), source->Items()->Get(i));
    EXPECT_EQ(copy->State(i), source->State(i)) << i;
  }
  EXPECT_TRUE(equalJvCheckListBoxes(source, copy));

  copy->Items()->Put(0, "APPLE");  // texts compare without regard to case
  EXPECT_TRUE(equalJvCheckListBoxes(source, copy));
  copy->SetChecked(0, true);
  EXPECT_FALSE(equalJvCheckListBoxes(source, copy));
  // Unchecked again, so the extra item added next is the one remaining difference apart from
  // letter case.
  copy->SetChecked(0, false);
  copy->Items()->Add("zucchini");
  EXPECT_FALSE(equalJvCheckListBoxes(source, copy));

  // An unsorted list is refused with an exception; it does not merely count as unequal.
  copy->SetSorted(false);
  EXPECT_EQ(raised([&] { equalJvCheckListBoxes(source, copy); }),
            "(equalJvCheckListBoxes) Both check list boxes must be sorted.");
}

TEST_F(ControlsTest, TimerRestartStartsTheIntervalAgain) {
  int ticks = 0;
  timer->SetInterval(1000);
  timer->OnTimer = [&](TObject*) { ++ticks; };
  clock_->advance(600);
  // The interval starts over at 600 ms, so the tick is due at 1600 instead of 1000. At 1200 there
  // must be none yet, and 400 ms later exactly one.
  timerRestart(timer);
  EXPECT_TRUE(timer->Enabled());
  clock_->advance(600);
  EXPECT_EQ(ticks, 0);
  clock_->advance(400);
  EXPECT_EQ(ticks, 1);
}

TEST_F(ControlsTest, ResizeControlToOwner) {
  panel->SetBounds(0, 0, 300, 200);
  resizeControlToOwner(outer, 10);
  // The size follows Panel1, the frame's parent, and not the 400 by 300 form that owns it: 300 -
  // 10 = 290 and 200 - 10 = 190.
  EXPECT_EQ(outer->BoundsRect(), (TRect{10, 10, 290, 190}));
  TPanel loose(nullptr);
  EXPECT_EQ(raised([&] { resizeControlToOwner(&loose, 1); }),
            "(resizeControlToOwner) The owner is unassigned.");
  EXPECT_EQ(raised([&] { resizeControlToOwner(outer, -1); }),
            "(resizeControlToOwner) The margin value is negative.");
}

TEST_F(ControlsTest, LoadingAndDesigningStates) {
  EXPECT_FALSE(isComponentLoadingOrDesigning(timer));
  timer->BeginLoading();
  EXPECT_TRUE(isComponentLoadingOrDesigning(timer));
  // Loading alone satisfies the combined check, while the check for designing stays false.
  EXPECT_FALSE(isComponentDesigning(timer));
  timer->EndLoading();
  EXPECT_FALSE(isComponentLoadingOrDesigning(timer));
}

// ---- forms ----

TEST_F(ControlsTest, AlwaysOnTopTogglesOnlyTheTopmostStyle) {
  // A style that is already set shows that the toggle adds and removes one bit and leaves its
  // neighbours alone.
  form->SetExStyle(WS_EX_APPWINDOW);
  form->SetBounds(5, 6, 300, 200);
  alwaysOnTop(form, true);
  EXPECT_EQ(form->ExStyle(), WS_EX_APPWINDOW | WS_EX_TOPMOST);
  // The form must not move or resize. The next lines add that its FormStyle stays normal and that
  // it is not activated.
  EXPECT_EQ(form->BoundsRect(), (TRect{5, 6, 305, 206}));
  EXPECT_EQ(form->FormStyle(), fsNormal);
  EXPECT_FALSE(form->Active());
  alwaysOnTop(form, false);
  EXPECT_EQ(form->ExStyle(), WS_EX_APPWINDOW);
}

TEST_F(ControlsTest, DisableCloseButtonIsReportedOnce) {
  std::vector<std::string> changes;
  form->OnPropertyChanged = [&](TControl&, const char* p) { changes.push_back(p); };
  EXPECT_FALSE(isCloseButtonDisabled(form));
  disableCloseButton(form);
  disableCloseButton(form);
  EXPECT_TRUE(isCloseButtonDisabled(form));
  // Two calls give one notification: the second finds the button disabled already and changes
  // nothing.
  EXPECT_EQ(std::count(changes.begin(), changes.end(), "SystemMenu"), 1);
  // The handler refers to the local vector, while the form lives on into TearDown, so it is
  // detached here.
  form->OnPropertyChanged = nullptr;
}

TEST_F(ControlsTest, ModalAndSavedWindowStates) {
  EXPECT_FALSE(isShowingModal(form));
  // Null simply gives false here, unlike the helpers that raise on an unassigned form.
  EXPECT_FALSE(isShowingModal(nullptr));
  TForm* second = nullptr;
  TForm* third = nullptr;
  Application->CreateForm(second);
  Application->CreateForm(third);
  second->SetWindowState(wsMinimized);
  third->SetWindowState(wsMinimized);
  // The last argument names a form to leave out: third stays minimized although the list holds
  // wsNormal for it.
  showAllOpenForms({{form, wsMaximized}, {second, wsNormal}, {third, wsNormal}}, third);
  EXPECT_EQ(form->WindowState(), wsMaximized);
  EXPECT_EQ(second->WindowState(), wsNormal);
  EXPECT_EQ(third->WindowState(), wsMinimized);

  bool modalSeen = false;
  // The modal state can be seen only while ShowModal is running, so it is read from OnShow.
  // Setting the result there lets ShowModal return; otherwise the test would wait in it.
  second->OnShow = [&](TObject*) {
    modalSeen = isShowingModal(second);
    second->SetModalResult(mrOk);
    PostMessage(second->Handle(), WM_NULL, 0, 0);  // wakes the modal loop
  };
  second->SetWindowState(wsNormal);
  second->ShowModal();
  EXPECT_TRUE(modalSeen);
}

TEST_F(ControlsTest, FormBecomesAChildOfATabSheet) {
  auto* pages = make<TPageControl>(form, form, "Pages");
  pages->SetBounds(0, 0, 300, 200);
  auto* sheet = new TTabSheet(form);
  sheet->SetPageControl(pages);
  form->Show();
  TForm* child = nullptr;
  Application->CreateForm(child);
  int shown = 0;
  // Counts the messages that announce showing, where WParam is 1, and ignores those for hiding.
  child->SetMessageHandler(WM_SHOWWINDOW, TWndMethod([&](TMessage& m) {
                             if (m.WParam == 1) ++shown;
                           }));
  makeFormAChildOf(child, sheet, true);
  // The form gives up its life as a separate window: it takes the sheet as parent, fills it and
  // loses its border.
  EXPECT_EQ(child->Parent(), sheet);
  EXPECT_EQ(child->Align(), alClient);
  EXPECT_EQ(child->BorderStyle(), bsNone);
  EXPECT_TRUE(child->Visible());
  EXPECT_EQ(shown, 1);  // posted and processed before it returned
  makeFormAChildOf(child, sheet, false);
  // Attaching to the same sheet again is allowed and announces showing once more, also with false
  // as the last argument.
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(raised([&] { makeFormAChildOf(nullptr, sheet, true); }),
            "(makeFormAChildOf) The candidate child form is unassigned.");
  EXPECT_EQ(raised([&] { makeFormAChildOf(child, nullptr, true); }),
            "(makeFormAChildOf) The candidate parent form is unassigned.");
}

TEST_F(ControlsTest, AllFieldsHaveValuesWarnsOnAnEmptyEdit) {
  edit2->SetText("filled");
  auto* blank = make<TEdit>(form, form, "Blank");
  // Blanks alone count as no value.
  blank->SetText("   ");
  {
    // The script answers the warning in place of a user. The block ends it before the second
    // script is created below.
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Warning")
        .withText("All fields must contain valid values.  Please go back and recheck your entries.")
        .answer(mrOk);
    EXPECT_FALSE(getAllFieldsHaveValues(form));
  }
  blank->SetText("x");
  vcl::ScopedDialogScript none;  // an unexpected dialog fails the test
  EXPECT_TRUE(getAllFieldsHaveValues(form));
  // Edit1 is empty but owned by InnerFrame, not by the form.
  EXPECT_TRUE(edit1->Text().empty());
}

TEST_F(ControlsTest, ControlBannerFramesTheText) {
  const std::string begin = "============================= ~~~BEGIN: ";
  const std::string end = "============================= ~~~END: ";
  const std::string tail = " ========================";
  // The heading names the owner, then the class and name of the control. The text stands between
  // blank lines, and line breaks are CR LF throughout.
  EXPECT_EQ(wrapInControlBanner(edit1, "body"), "\r\n" + begin + "InnerFrame-> TEdit::Edit1" +
                                                    tail + "\r\n\r\nbody\r\n\r\n" + end +
                                                    "InnerFrame-> TEdit::Edit1" + tail + "\r\n");
  TPanel loose(nullptr);
  loose.SetName("P");
  // A control without an owner shows (none). An empty text keeps the line breaks on both sides,
  // which makes four in a row.
  EXPECT_EQ(wrapInControlBanner(&loose, ""), "\r\n" + begin + "(none)-> TPanel::P" + tail +
                                                 "\r\n\r\n\r\n\r\n" + end + "(none)-> TPanel::P" +
                                                 tail + "\r\n");
}

}  // namespace
