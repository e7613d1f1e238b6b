/*
 * Drives the standard controls both as code would, through setters, and as a person would, through
 * calls such as click, check, selectItem, typeText, pasteText and keyDown, and checks which of
 * them change state and which fire events. Controls are made on the fixture's form, and results
 * are read back through getters, counters and event logs. Work that must happen inside a modal
 * loop is posted as a message before ShowModal, since that call returns only once a result is set.
 * The list box tests share one box with ten items.
 */
#include "vcl/stdctrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "plat/clock.h"
#include "plat/messages.h"
#include "vcl/application.h"
#include "vcl/buttons.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/mask.h"
#include "vcl/scrollbox.h"
#include "vcl/support/form_fixture.h"

namespace {

class StdCtrlsTest : public vcltest::FormTest {
 protected:
  // Runs fn inside the form's message loop (a posted message).
  void whenPumped(std::function<void()> fn) {
    // Kept in a member because the handler runs later, after this call has returned. There is one
    // slot, so a second call before the message is handled replaces the first function.
    pending_ = std::move(fn);
    form->SetMessageHandler(WM_USER + 77, TWndMethod([this](TMessage&) { pending_(); }));
    // Posted and not sent: a sent message would run the function at once, before the modal loop
    // exists.
    PostMessage(form->Handle(), WM_USER + 77, 0, 0);
  }

  std::function<void()> pending_;
};

// ---- Labels ----

TEST_F(StdCtrlsTest, LabelAutoSizeFollowsCaptionAndRightJustifiedKeepsItsRightEdge) {
  auto* l = make<TLabel>();
  l->SetCaption("Hello");  // 5 characters of 5 pixels, one 13-pixel line in 8 pt
  EXPECT_EQ(l->Width(), 25);
  EXPECT_EQ(l->Height(), 13);
  l->SetCaption("Two\r\nlines&&more");
  // Two lines of 13 pixels make 26. The longer line decides the width: ten characters of 5 pixels
  // after the doubled mark collapses into one.
  EXPECT_EQ(l->Height(), 26);
  EXPECT_EQ(l->Width(), 50);  // "lines&more": the accelerator mark is not drawn
  l->SetAlignment(taRightJustify);
  l->SetLeft(100);
  // The right edge is 100 + 50 = 150, so the 5-pixel "x" must move the label's left side to 145.
  int right = l->Left() + l->Width();
  l->SetCaption("x");
  EXPECT_EQ(l->Left() + l->Width(), right);
  EXPECT_EQ(l->Width(), 5);
  l->Font().SetSize(16);  // 21 + 2 pixels a line
  EXPECT_EQ(l->Height(), 23);
  l->SetAutoSize(false);
  l->SetCaption("a much longer caption");
  // Still the width of "x" in the 16 point font, because without AutoSize a new caption no longer
  // resizes the label.
  EXPECT_EQ(l->Width(), 10);
}

TEST_F(StdCtrlsTest, LabelFocusControlIsClearedWhenTheControlIsFreed) {
  auto* l = make<TLabel>();
  auto* e = make<TEdit>();
  l->SetFocusControl(e);
  EXPECT_EQ(l->FocusControl(), e);
  // The label only refers to the edit, so freeing the edit has to clear the reference or it would
  // dangle.
  e->Free();
  EXPECT_EQ(l->FocusControl(), nullptr);
}

// ---- Buttons and the form ----

TEST_F(StdCtrlsTest, ButtonModalResultEndsShowModal) {
  auto* ok = make<TButton>();
  ok->SetModalResult(mrOk);
  int clicks = 0;
  ok->OnClick = [&](TObject* s) {
    EXPECT_EQ(s, ok);
    ++clicks;
  };
  // Has to be queued before ShowModal, which blocks. The click then runs inside the loop and its
  // modal result ends it.
  whenPumped([&] { EXPECT_TRUE(ok->click()); });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(form->IsShowingModal());
}

TEST_F(StdCtrlsTest, ButtonInsideAPanelReachesItsFormAndMrNoneLeavesTheLoopRunning) {
  auto* panel = make<TPanel>();
  auto* plain = make<TButton>(panel);
  auto* yes = make<TButton>(panel);
  yes->SetModalResult(mrYes);
  whenPumped([&] {
    plain->click();  // mrNone: the loop goes on
    EXPECT_EQ(form->ModalResult(), mrNone);
    // Posted from within the first handler, so it is only answered if the loop is still running
    // after the click on the plain button.
    PostMessage(form->Handle(), WM_USER + 78, 0, 0);
  });
  // Installing the handler after whenPumped is in time, as no message is handled before ShowModal
  // starts the loop.
  form->SetMessageHandler(WM_USER + 78, TWndMethod([&](TMessage&) { yes->click(); }));
  EXPECT_EQ(form->ShowModal(), mrYes);
}

TEST_F(StdCtrlsTest, ReturnAndEscapeClickTheDefaultAndCancelButtons) {
  std::string log;
  auto* def = make<TButton>();
  def->SetDefault(true);
  def->OnClick = [&](TObject*) { log += "default;"; };
  auto* cancel = make<TButton>();
  cancel->SetCancel(true);
  cancel->OnClick = [&](TObject*) { log += "cancel;"; };
  auto* other = make<TButton>();
  other->OnClick = [&](TObject*) { log += "other;"; };
  auto* edit = make<TEdit>();
  auto* memo = make<TMemo>();
  form->Show();

  struct Case {
    TWinControl* focus;
    WORD key;
    TShiftState shift;
    const char* expected;
  };
  // A focused button takes Return itself, ahead of the default button, while Escape goes to the
  // cancel button whatever has the focus in these rows. Return with Shift held clicks nothing.
  const Case cases[] = {
      {edit, VK_RETURN, 0, "default;"}, {edit, VK_ESCAPE, 0, "cancel;"},
      {other, VK_RETURN, 0, "other;"},  {other, VK_ESCAPE, 0, "cancel;"},
      {def, VK_RETURN, 0, "default;"},  {memo, VK_RETURN, 0, ""},  // a memo wants Return
      {memo, VK_ESCAPE, 0, "cancel;"},  {edit, VK_RETURN, ssShift, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus->ClassName() + " key " + std::to_string(c.key));
    log.clear();
    // The key is sent to the control that has the focus, so the active control is set before each
    // press.
    form->SetActiveControl(c.focus);
    c.focus->keyDown(c.key, c.shift);
    EXPECT_EQ(log, c.expected);
  }
  // A disabled default button does not take Return.
  def->SetEnabled(false);
  log.clear();
  form->SetActiveControl(edit);
  edit->keyDown(VK_RETURN);
  EXPECT_EQ(log, "");
}

TEST_F(StdCtrlsTest, SpaceReleasedOnAFocusedButtonClicksIt) {
  auto* b = make<TButton>();
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  // Pressing alone does not click; the click comes with the release.
  b->keyDown(VK_SPACE);
  EXPECT_EQ(clicks, 0);
  b->keyUp(VK_SPACE);
  EXPECT_EQ(clicks, 1);
}

TEST_F(StdCtrlsTest, BitBtnKindsSetCaptionResultAndKeys) {
  struct Case {
    TBitBtnKind kind;
    const char* caption;
    TModalResult result;
    bool isDefault, isCancel;
  };
  // OK and Yes also become the default button, and Cancel and No the cancel button. Help and Close
  // carry no modal result, so they do not end a modal loop by a result.
  const Case cases[] = {
      {bkOK, "OK", mrOk, true, false},
      {bkCancel, "Cancel", mrCancel, false, true},
      {bkYes, "&Yes", mrYes, true, false},
      {bkNo, "&No", mrNo, false, true},
      {bkAbort, "Abort", mrAbort, false, false},
      {bkRetry, "&Retry", mrRetry, false, false},
      {bkIgnore, "&Ignore", mrIgnore, false, false},
      {bkAll, "&All", mrAll, false, false},
      {bkHelp, "&Help", mrNone, false, false},
      {bkClose, "&Close", mrNone, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    auto* b = make<TBitBtn>();
    b->SetKind(c.kind);
    EXPECT_EQ(b->Caption(), c.caption);
    EXPECT_EQ(b->ModalResult(), c.result);
    EXPECT_EQ(b->Default(), c.isDefault);
    EXPECT_EQ(b->Cancel(), c.isCancel);
    // Freed before the next kind is tried, so that default and cancel buttons do not pile up on
    // the form.
    b->Free();
  }
}

TEST_F(StdCtrlsTest, BitBtnCloseClosesTheFormAndGlyphIsACopy) {
  auto* b = make<TBitBtn>();
  b->SetKind(bkClose);
  bool clicked = false;
  b->OnClick = [&](TObject*) { clicked = true; };
  form->Show();
  b->click();
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(clicked);  // the close takes the place of the click

  TBitmap glyph(2, 2);
  glyph.SetPixelColor(1, 1, clRed);
  b->SetGlyph(&glyph);
  // Changes the source after it was handed over; the button's pixel stays red because it holds its
  // own bitmap.
  glyph.SetPixelColor(1, 1, clBlue);
  EXPECT_EQ(b->Glyph()->PixelColor(1, 1), clRed);
  EXPECT_EQ(b->Glyph()->Width(), 2);
}

TEST_F(StdCtrlsTest, SpeedButtonGroupsAreExclusiveAndDownChangesBeforeOnClick) {
  auto* a = make<TSpeedButton>();
  auto* b = make<TSpeedButton>();
  auto* plain = make<TSpeedButton>();
  auto* panel = make<TPanel>();
  auto* elsewhere = make<TSpeedButton>(panel);
  // All three get the same index, but the third sits on a panel. A group is made of the buttons
  // with one index under one parent.
  for (TSpeedButton* s : {a, b, elsewhere}) s->SetGroupIndex(1);
  std::vector<bool> downAtClick;
  // Stores the state as the handler sees it. A true on the first click proves that Down changes
  // before the event fires.
  a->OnClick = [&](TObject*) { downAtClick.push_back(a->Down()); };

  a->click();
  EXPECT_EQ(downAtClick, std::vector<bool>{true});
  elsewhere->SetDown(true);  // another parent: another group
  EXPECT_TRUE(a->Down());
  b->click();
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  b->click();  // without AllowAllUp the down button stays down
  EXPECT_TRUE(b->Down());
  b->SetDown(false);  // nor by code
  EXPECT_TRUE(b->Down());

  // Set on one button and read from the other, since the group has to agree on whether it may have
  // no button down.
  a->SetAllowAllUp(true);  // shared by the group
  EXPECT_TRUE(b->AllowAllUp());
  b->click();
  EXPECT_FALSE(b->Down());

  plain->click();
  plain->SetDown(true);
  EXPECT_FALSE(plain->Down());  // GroupIndex 0 is never down

  // Unlike a person's click, this runs the handler without touching Down, so the second recorded
  // value is false.
  a->Click();  // by code: OnClick only
  EXPECT_EQ(downAtClick, (std::vector<bool>{true, false}));
  EXPECT_FALSE(a->Down());
}

// ---- Check boxes, radio buttons, radio groups ----

TEST_F(StdCtrlsTest, CheckBoxCycleAndOnClickOnEveryStateChange) {
  struct Case {
    bool allowGrayed;
    std::vector<TCheckBoxState> afterClicks;
  };
  // With AllowGrayed the cycle from unchecked is grayed, checked, unchecked; without it, grayed is
  // never reached by clicking.
  const Case cases[] = {
      {false, {cbChecked, cbUnchecked, cbChecked}},
      {true, {cbGrayed, cbChecked, cbUnchecked, cbGrayed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowGrayed);
    auto* box = make<TCheckBox>();
    box->SetAllowGrayed(c.allowGrayed);
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    for (size_t i = 0; i < c.afterClicks.size(); ++i) {
      EXPECT_TRUE(box->click());
      EXPECT_EQ(box->State(), c.afterClicks[i]);
    }
    EXPECT_EQ(clicks, int(c.afterClicks.size()));
    box->Free();
  }

  auto* box = make<TCheckBox>();
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  box->SetChecked(true);  // by code too
  box->SetChecked(true);  // no change, no event
  EXPECT_EQ(clicks, 1);
  box->SetState(cbGrayed);
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(clicks, 2);
  // Returns true although nothing happens, because the box is already not checked. The state stays
  // grayed and the click count stays at 2.
  EXPECT_TRUE(box->check(false));  // grayed is not checked: nothing to do
  EXPECT_EQ(box->State(), cbGrayed);
  EXPECT_TRUE(box->check(true));
  EXPECT_EQ(box->State(), cbChecked);
  EXPECT_TRUE(box->check(false));
  EXPECT_EQ(box->State(), cbUnchecked);
  // The four are checked by code, grayed, checked by the person and unchecked by the person. Calls
  // that changed nothing are not among them.
  EXPECT_EQ(clicks, 4);
  // A person cannot change a disabled box, so check reports false and leaves the state alone.
  box->SetEnabled(false);
  EXPECT_FALSE(box->check(true));
  EXPECT_FALSE(box->Checked());
}

TEST_F(StdCtrlsTest, RadioButtonsUncheckTheirSiblingsOnly) {
  auto* r1 = make<TRadioButton>();
  auto* r2 = make<TRadioButton>();
  auto* group = make<TGroupBox>();
  auto* g1 = make<TRadioButton>(group);
  auto* g2 = make<TRadioButton>(group);
  std::string log;
  // The handler keeps its own copy of the name, because the loop's variables are gone by the time
  // a button is clicked.
  for (auto [r, name] : {std::pair{r1, "r1"}, {r2, "r2"}, {g1, "g1"}, {g2, "g2"}})
    r->OnClick = [&log, n = std::string(name)](TObject*) { log += n + ";"; };

  r1->SetChecked(true);
  g1->check();
  EXPECT_TRUE(r1->Checked());
  EXPECT_TRUE(g1->Checked());
  // Unchecks r1, which has the same parent, but not g1, which lives in the group box.
  r2->check();
  EXPECT_FALSE(r1->Checked());
  EXPECT_TRUE(r2->Checked());
  EXPECT_TRUE(g1->Checked());
  r2->click();  // already checked: nothing
  g2->SetChecked(true);
  EXPECT_FALSE(g1->Checked());
  EXPECT_EQ(log, "r1;g1;r2;g2;");  // unchecking fires nothing
  // The Tab key stops at the checked button of a group only, so TabStop moves along with the
  // check.
  EXPECT_TRUE(r2->TabStop());
  EXPECT_FALSE(r1->TabStop());
}

TEST_F(StdCtrlsTest, RadioGroupItemIndexRules) {
  auto* rg = make<TRadioGroup>();
  int clicks = 0;
  rg->OnClick = [&](TObject*) { ++clicks; };
  rg->SetItemIndex(0);  // no items: stays -1
  EXPECT_EQ(rg->ItemIndex(), -1);
  rg->Items()->SetCommaText("Low,Medium,High");
  // Past the end is cut to the last item: 7 with three items gives 2. In the other direction -5
  // gives -1, and clearing the choice that way fires no event.
  rg->SetItemIndex(7);
  EXPECT_EQ(rg->ItemIndex(), 2);
  EXPECT_EQ(clicks, 1);  // by code too
  EXPECT_TRUE(rg->selectItem(1));
  EXPECT_EQ(clicks, 2);
  rg->selectItem(1);  // already chosen
  EXPECT_EQ(clicks, 2);
  rg->SetItemIndex(-5);
  EXPECT_EQ(rg->ItemIndex(), -1);
  EXPECT_EQ(clicks, 2);
  rg->SetItemIndex(2);
  // Deleting the chosen last item moves the choice to the new last one without an event; the third
  // click came from SetItemIndex(2) just before.
  rg->Items()->Delete(2);
  EXPECT_EQ(rg->ItemIndex(), 1);
  EXPECT_EQ(clicks, 3);
  rg->SetColumns(40);
  EXPECT_EQ(rg->Columns(), 16);
  // A person cannot choose an item that is not there, so this is refused and not cut to the range
  // as the setter does.
  EXPECT_FALSE(rg->selectItem(5));
}

// ---- Edits ----

TEST_F(StdCtrlsTest, EditOnChangeOnEveryChangeButNotForTheSameText) {
  auto* e = make<TEdit>();
  std::vector<std::string> seen;
  e->OnChange = [&](TObject* s) {
    EXPECT_EQ(s, e);
    seen.push_back(e->Text());
  };
  // Of these three calls only the first changes the text, so only one "abc" is recorded.
  // SetCaption reaches the same text as SetText.
  e->SetText("abc");
  e->SetText("abc");
  e->SetCaption("abc");
  e->SetSelStart(1);
  e->SetSelLength(1);
  EXPECT_EQ(e->SelText(), "b");
  e->SetSelText("XY");
  // The caret ends up behind the inserted text: start 1 plus two characters.
  EXPECT_EQ(e->SelStart(), 3);
  e->Clear();
  e->Clear();
  EXPECT_EQ(seen, (std::vector<std::string>{"abc", "aXYc", ""}));
  EXPECT_FALSE(e->Modified());
  // Input by a person marks the edit as modified, and setting the text by code takes the mark away
  // again.
  EXPECT_TRUE(e->pasteText("typed"));
  EXPECT_TRUE(e->Modified());
  e->SetText("code");
  EXPECT_FALSE(e->Modified());
  EXPECT_EQ(seen.back(), "code");
}

TEST_F(StdCtrlsTest, EditMaxLengthCutsWhatIsPutIn) {
  struct Case {
    const char* name;
    std::function<void(TEdit*)> act;
    const char* expected;
  };
  const Case cases[] = {
      {"SetText", [](TEdit* e) { e->SetText("abcdefgh"); }, "abcde"},
      {"pasteText", [](TEdit* e) { e->pasteText("abcdefgh"); }, "abcde"},
      {"typeText", [](TEdit* e) { e->typeText("abcdefgh"); }, "abcde"},
      {"SelText",
       [](TEdit* e) {
         e->SetText("abc");
         e->SetSelStart(1);
         e->SetSelText("WXYZ");
       },
       "aWXbc"},
      {"SelText over a selection",
       [](TEdit* e) {
         e->SetText("abcde");
         e->SetSelStart(1);
         e->SetSelLength(3);
         // The selected three characters are given up first, so 5 - 3 = 2 remain and there is room
         // for 3: "1234" is cut to "123". What stands after the selection is kept.
         e->SetSelText("1234");
       },
       "a123e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* e = make<TEdit>();
    e->SetMaxLength(5);
    c.act(e);
    EXPECT_EQ(e->Text(), c.expected);
    e->Free();
  }
  auto* e = make<TEdit>();
  e->SetText("longer than five");
  e->SetMaxLength(5);  // the limit does not cut what is there
  EXPECT_EQ(e->Text(), "longer than five");
}

TEST_F(StdCtrlsTest, EditCharCaseConvertsNewAndExistingText) {
  auto* e = make<TEdit>();
  int changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  e->SetText("Mixed \xC9t\xE9");  // "Mixed Été" in Windows-1252
  // Converts the existing text as well and counts as a change, the second after SetText. Accented
  // letters follow Windows-1252: 0xE9 becomes 0xC9.
  e->SetCharCase(ecUpperCase);
  EXPECT_EQ(e->Text(), "MIXED \xC9T\xC9");
  EXPECT_EQ(changes, 2);
  e->SetText("new");
  EXPECT_EQ(e->Text(), "NEW");
  e->SetSelStart(3);  // text set by code leaves the caret at 0
  e->typeText("er");
  EXPECT_EQ(e->Text(), "NEWER");
  e->SetCharCase(ecLowerCase);
  EXPECT_EQ(e->Text(), "newer");
  e->SetCharCase(ecNormal);
  int before = changes;
  e->SetCharCase(ecLowerCase);  // already lower case: no change
  EXPECT_EQ(changes, before);
}

TEST_F(StdCtrlsTest, EditTypingGoesThroughOnKeyPressAndRespectsReadOnly) {
  auto* e = make<TEdit>();
  // The handler gets the character by reference: setting it to 0 drops the key, and another value
  // is what gets typed.
  e->OnKeyPress = [](TObject*, char& k) {
    if (k >= '0' && k <= '9') k = 0;  // digits refused
    if (k == 'a') k = 'A';
  };
  e->typeText("a1b2c");
  EXPECT_EQ(e->Text(), "Abc");
  e->typeText("\b\b");
  EXPECT_EQ(e->Text(), "A");
  e->SetReadOnly(true);
  // Read-only stops typing and pasting, which report false, but not the setter used by code.
  EXPECT_FALSE(e->typeText("zz"));
  EXPECT_FALSE(e->pasteText("zz"));
  EXPECT_EQ(e->Text(), "A");
  e->SetText("code may");  // code still may
  EXPECT_EQ(e->Text(), "code may");
  e->SetReadOnly(false);
  // Delete removes the character after the caret, so the caret is put at the start to take the c.
  e->SetSelStart(0);
  e->keyDown(VK_DELETE);
  EXPECT_EQ(e->Text(), "ode may");
  e->SetEnabled(false);
  EXPECT_FALSE(e->typeText("x"));
}

TEST_F(StdCtrlsTest, EditAnswersEditMessagesAndAutoSelectsOnEnter) {
  auto* e = make<TEdit>();
  e->SetText("hello world");
  // An end of -1 means up to the end of the text, so characters 6 to 11 are selected.
  e->Perform(EM_SETSEL, 6, -1);
  EXPECT_EQ(e->SelText(), "world");
  DWORD start = 0, end = 0;
  LRESULT r = e->Perform(EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, 6u);
  EXPECT_EQ(end, 11u);
  // The return value packs both ends into one number, the start in the low word and the end in the
  // high word.
  EXPECT_EQ(r, LRESULT((11 << 16) | 6));
  const char* repl = "there";
  e->Perform(EM_REPLACESEL, 0, LPARAM(repl));
  EXPECT_EQ(e->Text(), "hello there");
  EXPECT_EQ(e->Perform(WM_GETTEXTLENGTH), 11);
  e->Perform(WM_SETTEXT, 0, LPARAM("via message"));
  EXPECT_EQ(e->Text(), "via message");
  char buf[4];
  // The buffer size includes the closing zero, so four bytes hold three characters, and the return
  // value counts only those three.
  EXPECT_EQ(e->Perform(WM_GETTEXT, sizeof buf, LPARAM(buf)), 3);
  EXPECT_STREQ(buf, "via");

  form->Show();
  auto* other = make<TEdit>();
  // The focus is moved away first so that coming back counts as entering the edit, which selects
  // its whole text of 11 characters.
  form->SetActiveControl(other);
  form->SetActiveControl(e);
  EXPECT_EQ(e->SelLength(), 11);
}

TEST_F(StdCtrlsTest, EditTextReachesItsWindow) {
  auto* e = make<TEdit>();
  e->SetText("before");
  // Asking for the handle brings the window into being with the text set earlier; later changes
  // have to be passed on to it.
  HWND h = e->Handle();
  EXPECT_EQ(GetWindowTextPlat(h), "before");
  e->SetText("after");
  EXPECT_EQ(GetWindowTextPlat(h), "after");
}

TEST_F(StdCtrlsTest, MaskEditKeepsTheMaskAndBehavesAsAnEdit) {
  auto* m = make<TMaskEdit>();
  int changes = 0;
  m->OnChange = [&](TObject*) { ++changes; };
  m->SetEditMask("!99/99/0000;1;_");
  EXPECT_TRUE(m->IsMasked());
  m->SetEditText("12/31/2025");
  EXPECT_EQ(m->Text(), "12/31/2025");
  EXPECT_EQ(m->EditText(), m->Text());
  // Setting the mask on the empty edit fires no change; the one report comes from the text.
  EXPECT_EQ(changes, 1);
}

// ---- Memos ----

TEST_F(StdCtrlsTest, MemoLinesKeepTheEditControlsText) {
  auto* m = make<TMemo>();
  // The lines are a view of the memo's text and not a separate list: edits on either side show up
  // on the other.
  TStrings* lines = m->Lines();
  lines->Add("one");
  lines->Add("two");
  EXPECT_EQ(m->Text(), "one\r\ntwo\r\n");
  EXPECT_EQ(lines->Count(), 2);
  EXPECT_EQ(lines->Text(), "one\r\ntwo\r\n");

  m->SetText("a\nb\rc");  // line breaks become CR LF
  EXPECT_EQ(m->Text(), "a\r\nb\r\nc");
  EXPECT_EQ(lines->Count(), 3);
  lines->Add("d");  // no final break: CR LF + line
  EXPECT_EQ(m->Text(), "a\r\nb\r\nc\r\nd");
  lines->Insert(0, "first");
  // Inserting at 0 has moved b from index 1 to 2.
  lines->Put(2, "B");
  EXPECT_EQ(m->Text(), "first\r\na\r\nB\r\nc\r\nd");
  lines->Delete(4);  // the last line leaves its break behind
  EXPECT_EQ(m->Text(), "first\r\na\r\nB\r\nc\r\n");
  EXPECT_EQ(lines->Count(), 4);
  lines->Delete(0);
  EXPECT_EQ(lines->Strings(0), "a");
  // After the deletion the lines are a, B and c, so 2 is the last valid index and 3 throws for
  // reading and deleting alike.
  EXPECT_THROW(lines->Strings(3), EStringListError);
  EXPECT_THROW(lines->Delete(3), EStringListError);
  lines->Clear();
  EXPECT_EQ(m->Text(), "");
  EXPECT_EQ(lines->Count(), 0);
  m->SetText("\r\n");
  EXPECT_EQ(lines->Count(), 1);
  EXPECT_EQ(lines->Strings(0), "");
  // The two counts differ on purpose: the list sees one empty line closed by a break, while the
  // edit control also counts the empty line after it.
  EXPECT_EQ(m->LineCount(), 2);
}

TEST_F(StdCtrlsTest, MemoLineChangesFireOnChangeAndUpdatesReportOnce) {
  auto* m = make<TMemo>();
  int changes = 0;
  m->OnChange = [&](TObject*) { ++changes; };
  for (int i = 0; i < 5; ++i) m->Lines()->Add("line " + std::to_string(i));
  EXPECT_EQ(changes, 5);
  // Trimming a log to at most 3 lines.
  while (m->Lines()->Count() > 3) m->Lines()->Delete(0);
  // Five additions plus two deletions, as trimming goes from five lines to three.
  EXPECT_EQ(changes, 7);
  EXPECT_EQ(m->Text(), "line 2\r\nline 3\r\nline 4\r\n");

  changes = 0;
  m->Lines()->BeginUpdate();
  m->Lines()->Add("x");
  m->Lines()->Delete(0);
  EXPECT_EQ(m->Text(), "line 3\r\nline 4\r\nx\r\n");  // readable inside the update
  m->Lines()->EndUpdate();
  EXPECT_EQ(changes, 1);
  m->Lines()->BeginUpdate();
  m->Lines()->Add("y");
  // Takes out the line just added. The text at the end of the update equals the text at its start,
  // so nothing is reported.
  m->Lines()->Delete(m->Lines()->Count() - 1);
  m->Lines()->EndUpdate();
  EXPECT_EQ(changes, 1);  // back where it was: no change
  m->Lines()->SetText("p\nq");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(m->Lines()->Count(), 2);
}

TEST_F(StdCtrlsTest, MemoUpdateReportsOnlyANetChangeOfTheText) {
  auto* m = make<TMemo>();
  m->SetText("ab\r\ncd\r\n");
  int texts = 0;
  // Adds 1 for reports named "Text" and 0 for others, so changes of other properties do not
  // disturb the count.
  m->OnPropertyChanged = [&](TControl&, const char* p) { texts += std::string(p) == "Text"; };
  TStrings* lines = m->Lines();
  const struct {
    const char* what;
    std::function<void()> edits;
    int reports;
    const char* text;
  } cases[] = {
      {"same length, other text", [&] { lines->Put(0, "xy"); }, 1, "xy\r\ncd\r\n"},
      {"same length, changed back", [&] { lines->Put(0, "ab"); lines->Put(0, "xy"); }, 0,
       "xy\r\ncd\r\n"},
      {"swapped lines", [&] { lines->Put(0, "cd"); lines->Put(1, "xy"); }, 1, "cd\r\nxy\r\n"},
      {"assigned and assigned back", [&] { m->SetText("other"); m->SetText("cd\r\nxy\r\n"); },
       0, "cd\r\nxy\r\n"},
      {"inserted, deleted", [&] { lines->Insert(1, "\x80\xff"); lines->Delete(1); }, 0,
       "cd\r\nxy\r\n"},
      {"another length", [&] { lines->Add("\x80"); }, 1, "cd\r\nxy\r\n\x80\r\n"},
  };
  // The rows build on each other: each starts with the text the row before it left, so their order
  // matters.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    texts = 0;
    lines->BeginUpdate();
    c.edits();
    lines->EndUpdate();
    EXPECT_EQ(texts, c.reports);
    EXPECT_EQ(m->Text(), c.text);
  }
}

TEST_F(StdCtrlsTest, MemoReadsAnyPartOfItsTextFromTheLinesItCovers) {
  auto* m = make<TMemo>();
  // The literal is split after \x80 because a following d would be read as a further hex digit.
  // The text has an empty line, a byte above 0x7F and no final break, 12 characters in all.
  const std::string text = "ab\r\n\r\nc\x80" "d\r\ne";
  for (int start = 0; start <= int(text.size()); ++start)
    for (int len = 0; start + len <= int(text.size()) + 1; ++len) {
      // Emptied first because setting an equal text is no change and would leave an already joined
      // text in place.
      m->SetText("");
      m->SetText(text);  // nothing joined since the change
      const int64_t joins = m->wholeTextJoins();
      m->SetSelStart(start);
      m->SetSelLength(len);
      // The length runs one past the end to test the cut. Only a selection that covers the whole
      // text may join the lines, and then once; a part must be put together from the lines it
      // touches.
      const bool whole = start == 0 && m->SelLength() == int(text.size());
      EXPECT_EQ(m->SelText(), text.substr(size_t(start), size_t(len))) << start << "+" << len;
      EXPECT_EQ(m->wholeTextJoins(), joins + (whole ? 1 : 0)) << start << "+" << len;
    }
  EXPECT_EQ(m->Text(), text);
}

TEST_F(StdCtrlsTest, MemoCaretStaysInViewAndScrollsToTheEnd) {
  auto* m = make<TMemo>();
  m->SetBounds(0, 0, 185, 78);  // 6 lines of 13 pixels
  EXPECT_EQ(m->VisibleLineCount(), 6);
  for (int i = 0; i < 10; ++i) m->Lines()->Add(std::to_string(i));
  EXPECT_EQ(m->CaretPos(), (TPoint{0, 10}));  // after the last added line
  // Ten added lines and the empty one after the last break make 11; with 6 visible, the last page
  // starts at 11 - 6 = 5.
  EXPECT_EQ(m->TopLine(), 5);
  m->SetSelStart(0);
  EXPECT_EQ(m->TopLine(), 0);
  m->scrollToEnd();
  EXPECT_EQ(m->TopLine(), 5);
  EXPECT_EQ(m->SelStart(), m->GetTextLen());
  m->Perform(EM_LINESCROLL, 0, -3);
  EXPECT_EQ(m->Perform(EM_GETFIRSTVISIBLELINE), 2);
  m->Perform(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(m->TopLine(), 0);
  m->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(m->TopLine(), 5);
  m->SetCaretPos({0, 3});
  EXPECT_EQ(m->Perform(EM_LINEFROMCHAR, WPARAM(-1)), 3);
  EXPECT_EQ(m->Perform(EM_LINEINDEX, 3), 9);  // "0\r\n1\r\n2\r\n"
  EXPECT_EQ(m->Perform(EM_GETLINECOUNT), 11);
  EXPECT_EQ(m->Perform(EM_LINEINDEX, 11), -1);
  TRect fr{4, 2, 100, 60};
  m->Perform(EM_SETRECT, 0, LPARAM(&fr));
  TRect got;
  m->Perform(EM_GETRECT, 0, LPARAM(&got));
  EXPECT_EQ(got, fr);
  // The new rectangle is 60 - 2 = 58 pixels high, and only four whole lines of 13 pixels fit.
  EXPECT_EQ(m->VisibleLineCount(), 4);
  m->SetText("x");
  EXPECT_EQ(m->TopLine(), 0);
}

TEST_F(StdCtrlsTest, MemoTypingReturnMakesALineAndMaxLengthKeepsBreaksWhole) {
  auto* m = make<TMemo>();
  m->typeText("ab\rc");
  EXPECT_EQ(m->Text(), "ab\r\nc");
  m->typeText("\b\b");  // c, then the line break as one
  EXPECT_EQ(m->Text(), "ab");
  m->SetWantReturns(false);
  m->typeText("\r");
  EXPECT_EQ(m->Text(), "ab");
  m->SetMaxLength(3);
  m->SetText("xy\r\nz");
  EXPECT_EQ(m->Text(), "xy");  // "xy\r" would split the break
  m->keyDown(VK_HOME);
  EXPECT_EQ(m->SelStart(), 0);
  // A limit of 0 means no limit, which the longer text below needs.
  m->SetMaxLength(0);
  m->SetText("one\r\ntwo");
  m->SetCaretPos({2, 0});
  m->keyDown(VK_DOWN);
  EXPECT_EQ(m->CaretPos(), (TPoint{2, 1}));
  m->keyDown(VK_END);
  EXPECT_EQ(m->CaretPos(), (TPoint{3, 1}));
}

// ---- List boxes ----

class ListBoxTest : public StdCtrlsTest {
 protected:
  // The base set-up runs first because the list box is made on the form it prepares.
  void SetUp() override {
    StdCtrlsTest::SetUp();
    lb = make<TListBox>();
    lb->SetBounds(0, 0, 120, 100);
    for (int i = 0; i < 10; ++i) lb->Items()->Add("item " + std::to_string(i));
  }
  TListBox* lb = nullptr;
};

TEST_F(ListBoxTest, OwnerDrawFixedCallsOnDrawItemForEachVisibleItem) {
  lb->SetStyle(lbOwnerDrawFixed);
  lb->SetItemHeight(20);
  lb->SetItemIndex(2);
  std::vector<std::tuple<int, TRect, TOwnerDrawState>> calls;
  std::vector<TColor> brushAtCall;
  lb->OnDrawItem = [&](TWinControl* c, int i, TRect r, TOwnerDrawState st) {
    EXPECT_EQ(c, lb);
    calls.emplace_back(i, r, st);
    // Read inside the callback, because the box sets the colours for each item before calling it:
    // highlight for the selected item, its own colour for the rest.
    brushAtCall.push_back(lb->Canvas()->Brush()->Color());
    lb->Canvas()->TextOut(r.Left + 2, r.Top, lb->Items()->Strings(i));
  };
  // Five rows of 20 pixels fill the height of 100. In this style the canvas records only what the
  // callback drew, one text per item.
  EXPECT_EQ(lb->paint(), 5);
  ASSERT_EQ(calls.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::get<0>(calls[size_t(i)]), i);
    EXPECT_EQ(std::get<1>(calls[size_t(i)]), (TRect{0, 20 * i, 120, 20 * i + 20}));
    EXPECT_EQ(std::get<2>(calls[size_t(i)]), i == 2 ? odSelected : 0u);
    EXPECT_EQ(brushAtCall[size_t(i)], i == 2 ? clHighlight : lb->Color());
  }
  ASSERT_EQ(lb->Canvas()->Ops().size(), 5u);
  EXPECT_EQ(lb->Canvas()->Ops()[2].text, "item 2");
  EXPECT_EQ(lb->Canvas()->Ops()[2].fontColor, clHighlightText);

  calls.clear();
  lb->SetTopIndex(7);
  // From item 7 only 7, 8 and 9 are left, and their rectangles count from the top of the box
  // again.
  EXPECT_EQ(lb->paint(), 3);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(std::get<0>(calls[0]), 7);
  EXPECT_EQ(std::get<1>(calls[0]), (TRect{0, 0, 120, 20}));
  EXPECT_EQ(std::get<1>(calls[2]), (TRect{0, 40, 120, 60}));
  EXPECT_EQ(lb->ItemRect(8), (TRect{0, 20, 120, 40}));
  EXPECT_EQ(lb->ItemAtPos({5, 45}, true), 9);
  EXPECT_EQ(lb->ItemAtPos({5, 65}, true), -1);
  // The spot lies below the last item. With false the answer is the position after the end, 10,
  // and with true it is -1.
  EXPECT_EQ(lb->ItemAtPos({5, 65}, false), 10);
}

TEST_F(ListBoxTest, OwnerDrawVariableMeasuresEachItem) {
  lb->SetStyle(lbOwnerDrawVariable);
  lb->SetItemHeight(10);
  lb->OnMeasureItem = [](TWinControl*, int i, int& h) {
    EXPECT_EQ(h, 10);  // starts from ItemHeight
    // Heights grow by 5, so the tops are running sums: 0, 10, 25, 45 and 70, and the fifth item
    // ends at exactly 100.
    h = 10 + 5 * i;
  };
  std::vector<TRect> rects;
  lb->OnDrawItem = [&](TWinControl*, int, TRect r, TOwnerDrawState) { rects.push_back(r); };
  EXPECT_EQ(lb->paint(), 5);  // 10 + 15 + 20 + 25 + 30 fills the 100 pixels
  ASSERT_EQ(rects.size(), 5u);
  EXPECT_EQ(rects[1], (TRect{0, 10, 120, 25}));
  EXPECT_EQ(rects[4], (TRect{0, 70, 120, 100}));
}

TEST_F(ListBoxTest, StandardStyleDrawsItselfWithoutTheCallback) {
  int calls = 0;
  lb->OnDrawItem = [&](TWinControl*, int, TRect, TOwnerDrawState) { ++calls; };
  lb->SetItemHeight(20);
  EXPECT_EQ(lb->paint(), 5);
  EXPECT_EQ(calls, 0);
  const auto& ops = lb->Canvas()->Ops();
  ASSERT_EQ(ops.size(), 10u);  // fill and text per item
  EXPECT_EQ(ops[0].kind, TCanvasOp::FillRect);
  EXPECT_EQ(ops[1].kind, TCanvasOp::TextOut);
  EXPECT_EQ(ops[1].text, "item 0");
}

TEST_F(ListBoxTest, SelectionFollowsItsItemAndOnlyTheUserFiresOnClick) {
  int clicks = 0;
  lb->OnClick = [&](TObject*) { ++clicks; };
  lb->SetItemIndex(3);
  EXPECT_EQ(clicks, 0);
  // The index moves from 3 to 4 so that the same item stays selected. Deleting the selected item
  // itself leaves -1 and does not pass the choice to a neighbour.
  lb->Items()->Insert(0, "new first");
  EXPECT_EQ(lb->ItemIndex(), 4);
  EXPECT_EQ(lb->Items()->Strings(lb->ItemIndex()), "item 3");
  lb->Items()->Delete(0);
  EXPECT_EQ(lb->ItemIndex(), 3);
  lb->Items()->Delete(3);
  EXPECT_EQ(lb->ItemIndex(), -1);
  lb->SetItemIndex(42);
  EXPECT_EQ(lb->ItemIndex(), -1);
  EXPECT_TRUE(lb->selectItem(5));
  EXPECT_EQ(lb->ItemIndex(), 5);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(lb->selectItem(99));
  lb->keyDown(VK_DOWN);
  EXPECT_EQ(lb->ItemIndex(), 6);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(lb->Selected(6));
  // A box with single selection has no count to give and answers -1.
  EXPECT_EQ(lb->SelCount(), -1);
  EXPECT_THROW(lb->Selected(10), EListError);
  lb->Items()->Clear();
  EXPECT_EQ(lb->ItemIndex(), -1);
}

TEST_F(ListBoxTest, MultiSelectKeepsSelectedApartFromItemIndex) {
  lb->SetMultiSelect(true);
  // The plain choice selects 1 alone, Ctrl adds 3 and 5, and the second Ctrl on 3 takes it out
  // again, leaving 1 and 5. The focus still rests on 3.
  lb->selectItem(1);
  lb->selectItem(3, ssCtrl);
  lb->selectItem(5, ssCtrl);
  lb->selectItem(3, ssCtrl);
  EXPECT_EQ(lb->SelCount(), 2);
  EXPECT_TRUE(lb->Selected(1));
  EXPECT_FALSE(lb->Selected(3));
  EXPECT_EQ(lb->ItemIndex(), 3);  // the focused item
  // Moves the focus only; in a multi-select box this does not select. The deletion therefore takes
  // items 1 and 5 but not 8.
  lb->SetItemIndex(8);
  EXPECT_FALSE(lb->Selected(8));
  lb->DeleteSelected();
  EXPECT_EQ(lb->Count(), 8);
  EXPECT_EQ(lb->Items()->Strings(1), "item 2");
  lb->selectItem(0);
  EXPECT_EQ(lb->SelCount(), 1);
}

TEST_F(ListBoxTest, SortedBoxesAddInOrderAndKeepObjects) {
  lb->Clear();
  lb->SetSorted(true);
  TObject tag;
  lb->Items()->Add("pear");
  lb->Items()->AddObject("Apple", &tag);
  lb->Items()->Add("banana");
  EXPECT_EQ(lb->Items()->CommaText(), "Apple,banana,pear");
  EXPECT_EQ(lb->Items()->Objects(0), &tag);
  lb->SetSorted(false);
  lb->Items()->Add("cherry");
  EXPECT_EQ(lb->Items()->Strings(3), "cherry");
  lb->SetItemIndex(3);
  // Sorting moves cherry from index 3 to 2, between banana and pear, and the selection has to go
  // with it.
  lb->SetSorted(true);
  EXPECT_EQ(lb->Items()->Strings(lb->ItemIndex()), "cherry");
}

TEST_F(StdCtrlsTest, CheckListBoxTogglesByTheUserOnly) {
  auto* cl = make<TCheckListBox>();
  cl->Items()->SetCommaText("a,b,c");
  int clickChecks = 0;
  cl->OnClickCheck = [&](TObject*) { ++clickChecks; };
  cl->SetChecked(0, true);
  EXPECT_EQ(clickChecks, 0);
  EXPECT_TRUE(cl->toggleCheck(1));
  EXPECT_TRUE(cl->Checked(1));
  cl->SetAllowGrayed(true);
  // With AllowGrayed the first toggle of an unchecked item gives grayed. It is the second event;
  // SetChecked by code fired none.
  cl->toggleCheck(2);
  EXPECT_EQ(cl->State(2), cbGrayed);
  EXPECT_EQ(clickChecks, 2);
  cl->SetItemEnabled(0, false);
  EXPECT_FALSE(cl->toggleCheck(0));
  // The two false arguments keep grayed and disabled items out, so of the three only item 1
  // changes.
  cl->CheckAll(cbUnchecked, false, false);
  EXPECT_TRUE(cl->Checked(0));  // disabled: kept
  EXPECT_FALSE(cl->Checked(1));
  EXPECT_EQ(cl->State(2), cbGrayed);  // grayed: kept
  cl->Items()->Insert(0, "new");
  EXPECT_FALSE(cl->Checked(0));
  EXPECT_TRUE(cl->Checked(1));  // the state moves with its item
  EXPECT_THROW(cl->Checked(9), EListError);
}

// ---- Combo boxes ----

TEST_F(StdCtrlsTest, ComboBoxCodeChangesAreSilentAndUserChoicesFireEvents) {
  auto* cb = make<TComboBox>();
  cb->Items()->SetCommaText("red,green,blue");
  std::string log;
  cb->OnChange = [&](TObject*) { log += "change;"; };
  cb->OnClick = [&](TObject*) { log += "click;"; };
  cb->SetItemIndex(1);
  EXPECT_EQ(cb->Text(), "green");
  // Setting a text that equals an item also chooses that item, and one that matches none clears
  // the choice but keeps the text.
  cb->SetText("blue");
  EXPECT_EQ(cb->ItemIndex(), 2);
  cb->SetText("purple");
  EXPECT_EQ(cb->ItemIndex(), -1);
  EXPECT_EQ(cb->Text(), "purple");
  EXPECT_EQ(log, "");

  EXPECT_TRUE(cb->selectItem(0));
  EXPECT_EQ(cb->Text(), "red");
  EXPECT_EQ(log, "click;change;");  // without OnSelect the choice is a change
  cb->OnSelect = [&](TObject*) { log += "select;"; };
  log.clear();
  cb->selectItem(2);
  EXPECT_EQ(log, "click;select;");
  log.clear();
  cb->pasteText("gre");
  EXPECT_EQ(log, "change;");
  EXPECT_EQ(cb->ItemIndex(), -1);
  cb->pasteText("green");
  // The completed text matches an item again, so typing or pasting keeps the index in step just as
  // the setter does.
  EXPECT_EQ(cb->ItemIndex(), 1);
  cb->SetItemIndex(-1);
  EXPECT_EQ(cb->Text(), "");
}

TEST_F(StdCtrlsTest, ComboBoxDropDownListShowsOnlyItems) {
  auto* cb = make<TComboBox>();
  cb->SetStyle(csDropDownList);
  cb->Items()->SetCommaText("Alpha,Beta");
  cb->SetText("beta");  // found without regard to case
  EXPECT_EQ(cb->ItemIndex(), 1);
  EXPECT_EQ(cb->Text(), "Beta");
  cb->SetText("Gamma");
  EXPECT_EQ(cb->ItemIndex(), -1);
  // In this style only an item can be shown, so an unknown text leaves the box empty, unlike in
  // the style with an edit.
  EXPECT_EQ(cb->Text(), "");
  EXPECT_FALSE(cb->pasteText("Alpha"));  // no typing into a list
  cb->SetItemIndex(1);
  cb->Items()->Insert(0, "Zero");  // the selection follows its item
  EXPECT_EQ(cb->ItemIndex(), 2);
  cb->Items()->Delete(2);
  EXPECT_EQ(cb->ItemIndex(), -1);
  EXPECT_EQ(cb->Text(), "");
  std::string log;
  cb->OnDropDown = [&](TObject*) { log += "down;"; };
  cb->OnCloseUp = [&](TObject*) { log += "up;"; };
  cb->dropDown();
  // Choosing an item also closes the open list, which is why the close event is logged without a
  // separate call.
  cb->selectItem(0);
  EXPECT_EQ(log, "down;up;");
  EXPECT_FALSE(cb->DroppedDown());
}

// ---- Scroll bars, splitters, panels ----

TEST_F(StdCtrlsTest, ScrollBarClampsAndReportsChanges) {
  auto* sb = make<TScrollBar>();
  std::vector<int> seen;
  sb->OnChange = [&](TObject*) { seen.push_back(sb->Position()); };
  sb->SetPosition(150);
  sb->SetPageSize(21);
  // 150 was first cut to the maximum of 100. A page of 21 then lowers the highest position to 100
  // - 21 + 1 = 80.
  EXPECT_EQ(sb->Position(), 80);
  sb->SetLargeChange(30);
  sb->scroll(scPageUp);
  // The handler may change the position before it takes effect: a line down from 50 proposes 51,
  // and 9 more gives the 60 recorded last.
  sb->OnScroll = [](TObject*, TScrollCode code, int& pos) {
    if (code == scLineDown) pos += 9;
  };
  sb->scroll(scLineDown);
  EXPECT_EQ(seen, (std::vector<int>{100, 80, 50, 60}));
  EXPECT_THROW(sb->SetParams(0, 10, 5), EInvalidOperation);
  sb->SetKind(sbVertical);
  EXPECT_EQ(sb->Height(), 121);
}

TEST_F(StdCtrlsTest, SplitterResizesTheControlItTouches) {
  form->SetBounds(0, 0, 400, 300);
  auto* left = make<TPanel>();
  left->SetAlign(alLeft);
  left->SetWidth(100);
  auto* split = make<TSplitter>();
  // Alignment goes by the current position, so a place to the right of the panel puts the splitter
  // after it, where it finds the panel as the control to size.
  split->SetLeft(200);  // aligned after the panel
  auto* client = make<TPanel>();
  client->SetAlign(alClient);
  ASSERT_EQ(split->Left(), 100);
  ASSERT_EQ(split->SizedControl(), left);
  int moved = 0;
  split->OnMoved = [&](TObject*) { ++moved; };

  EXPECT_TRUE(split->moveBy(50));
  EXPECT_EQ(left->Width(), 150);
  EXPECT_EQ(split->Left(), 150);
  EXPECT_EQ(client->Left(), 153);
  EXPECT_EQ(moved, 1);
  split->moveBy(1000);  // the rest keeps MinSize
  // The client keeps the minimum of 30 and the splitter takes 3, so the left panel stops at 400 -
  // 3 - 30 = 367.
  EXPECT_EQ(client->Width(), 30);
  split->OnCanResize = [](TObject*, int& size, bool& accept) {
    if (size < 60) accept = false;
  };
  split->moveBy(-400);  // MinSize would snap to 0: refused
  EXPECT_EQ(left->Width(), 367);
  split->OnCanResize = nullptr;
  // Without snapping, a size below the minimum is raised to 30 and does not collapse to 0.
  split->SetAutoSnap(false);
  split->moveBy(-400);
  EXPECT_EQ(left->Width(), 30);
}

TEST_F(StdCtrlsTest, ScrollBoxScrollsItsChildrenIntoView) {
  auto* box = make<TScrollBox>();
  box->SetBounds(0, 0, 100, 50);
  auto* a = make<TButton>(box);
  a->SetBounds(10, 10, 50, 20);
  auto* b = make<TButton>(box);
  b->SetBounds(20, 120, 50, 20);
  TControlScrollBar* vert = box->VertScrollBar();
  // The range reaches the lowest edge among the children: 120 + 20 = 140.
  EXPECT_EQ(vert->Range(), 140);
  EXPECT_TRUE(vert->IsScrollBarVisible());
  EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
  box->ScrollInView(b);
  // Scrolls just far enough to show the bottom of b: 140 - 50 = 90. The children really move, so b
  // goes from 120 to 30 and a from 10 to -80.
  EXPECT_EQ(vert->Position(), 90);
  EXPECT_EQ(b->Top(), 30);
  EXPECT_EQ(a->Top(), -80);
  EXPECT_EQ(vert->Range(), 140);  // scrolling does not change the content
  box->ScrollInView(a);           // just far enough: its top at the top
  EXPECT_EQ(vert->Position(), 10);
  EXPECT_EQ(a->Top(), 0);
  vert->SetPosition(500);
  EXPECT_EQ(vert->Position(), 90);
  // A range set by hand replaces the one worked out from the children, so position 500 is now
  // allowed and b lands at 120 - 500 = -380.
  vert->SetRange(1000);
  vert->SetPosition(500);
  EXPECT_EQ(b->Top(), -380);
}

// ---- Change reports ----

TEST_F(StdCtrlsTest, VisiblePropertiesReportTheirChanges) {
  std::vector<std::string> seen;
  TControl::PropertyObserver() = [&](TControl&, const char* p) { seen.push_back(p); };
  auto* e = make<TEdit>();
  auto* c = make<TCheckBox>();
  auto* lb = make<TListBox>();
  auto* p = make<TPanel>();
  // Drops whatever was reported while the controls were being made, so that only the changes below
  // are compared.
  seen.clear();
  e->SetText("x");
  e->SetReadOnly(true);
  c->SetChecked(true);
  lb->Items()->Add("a");
  lb->SetItemIndex(0);
  p->SetBevelOuter(bvLowered);
  p->SetCaption("P");
  // Reports carry the name of the underlying property: checking the box is reported as "State" and
  // a panel's caption as "Text".
  EXPECT_EQ(seen, (std::vector<std::string>{"Text", "ReadOnly", "State", "Items", "ItemIndex",
                                            "BevelOuter", "Text"}));
  seen.clear();
  e->SetReadOnly(true);  // no change, no report
  EXPECT_TRUE(seen.empty());
}

}  // namespace
