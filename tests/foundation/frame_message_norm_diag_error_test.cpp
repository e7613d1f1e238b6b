// The log frame: its three tabs, the shared attribute table and the clearing of its logs.
#include "foundation/logs/frame_message_norm_diag_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "vcl/application.h"
#include "vcl/clipboard.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

// Drives the log frame on a real form and checks what its memos, events and dialogs show
// afterwards. SetUp makes a new form and frame for each test. The tests add lines through the
// frame's add methods, by tab or by message type number, then read the memos directly. Failures
// are compared by their exact message text through raisedMessage. The 0x80 and 0xff bytes in some
// lines check that text outside ASCII comes through unchanged.
class NDEFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vcl::resetApplication();
    form = Construct<TForm>(nullptr);
    // The form owns the frame, so freeing the form in TearDown destroys the frame too; a test must
    // not free it itself. Ownership does not place it on the form, which is why the parent is set
    // separately.
    frame = new TframeMessageNormDiagError(form);
    frame->SetParent(form);
  }
  void TearDown() override {
    form->Free();
    vcl::resetApplication();
  }
  TForm* form = nullptr;
  TframeMessageNormDiagError* frame = nullptr;
};

TEST_F(NDEFrameTest, ThreeTabsInOrderWithMessagesInFront) {
  ASSERT_EQ(frame->pagMain->PageCount(), 3);
  EXPECT_EQ(frame->pagMain->Pages(0)->Caption(), "Messages");
  EXPECT_EQ(frame->pagMain->Pages(1)->Caption(), "Diagnostic");
  EXPECT_EQ(frame->pagMain->Pages(2)->Caption(), "Errors");
  EXPECT_EQ(frame->memoMessages->Parent(), frame->tabMessages);
  EXPECT_EQ(frame->memoDiagnosticMessages->Parent(), frame->tabDiagnostic);
  EXPECT_EQ(frame->memoErrorMessages->Parent(), frame->tabErrors);
  // Another tab is brought to the front first, so the final check cannot pass merely because
  // Messages was already there.
  frame->pagMain->SetActivePage(frame->tabErrors);
  frame->showMessagesTab();
  EXPECT_EQ(frame->pagMain->ActivePage(), frame->tabMessages);
}

TEST_F(NDEFrameTest, ClearingEmptiesOneOrAllLogs) {
  for (TJvRichEdit_exttext* memo :
       {frame->memoMessages, frame->memoDiagnosticMessages, frame->memoErrorMessages})
    memo->Lines()->Add("line \x80");
  frame->clearMessages();
  EXPECT_EQ(frame->memoMessages->Lines()->Count(), 0);
  // The other logs must survive clearMessages; their single line is removed by clearAllLogs below.
  EXPECT_EQ(frame->memoDiagnosticMessages->Lines()->Count(), 1);
  frame->clearAllLogs();
  EXPECT_EQ(frame->memoDiagnosticMessages->Lines()->Count(), 0);
  EXPECT_EQ(frame->memoErrorMessages->Lines()->Count(), 0);
}

// The frame refers to an attribute table that another component owns. Null is refused when
// setting, yet getExtText returns null once the table has been destroyed, so callers of the getter
// must expect it.
TEST_F(NDEFrameTest, AttributeTableIsRequiredAndForgottenWhenFreed) {
  EXPECT_EQ(raisedMessage([&] { frame->setExtText_all(nullptr); }),
            "(TframeMessageNormDiagError.setExtText_all) The extended text attributes control is "
            "unassigned.");
  // A second form owns the table, so it can be destroyed while the frame is still alive.
  auto* elsewhere = Construct<TForm>(nullptr);
  auto* table = new TJvExtendedTextAttributes(elsewhere);
  EXPECT_EQ(table->font_backcolor[9], clWhite);
  frame->setExtText_all(table);
  EXPECT_EQ(frame->getExtText(), table);
  elsewhere->Free();
  EXPECT_EQ(frame->getExtText(), nullptr);
}

// A table whose slot 0 colours "Execute" in red on silver, delimiter ":".
TJvExtendedTextAttributes* executeInRed(TComponent* owner) {
  // The owner frees the table; the caller must not.
  auto* table = new TJvExtendedTextAttributes(owner);
  table->delimiter = ":";
  table->font_src[0] = "Execute";
  table->GetFont(0)->SetColor(clRed);
  table->font_backcolor[0] = clSilver;
  return table;
}

// Type 0 goes to Messages, 1 to Diagnostic and 2 to Errors; 3 is the first number out of range and
// raises instead of falling back to a tab.
TEST_F(NDEFrameTest, MessagesAndDiagnosticAreColouredErrorsAreNot) {
  frame->setExtText_all(executeInRed(form));
  frame->addMessage("Execute: normal", 0);
  frame->addMessage("Execute: diagnostic", 1);
  frame->addMessage("Execute: error", 2);
  EXPECT_EQ(raisedMessage([&] { frame->addMessage("x", 3); }),
            "(TframeMessageNormDiagError.addMessage) Invalid log message type.");
  for (TJvRichEdit_exttext* edit : {frame->memoMessages, frame->memoDiagnosticMessages}) {
    std::vector<TRichEditRun> runs = edit->lineAttributes(0);
    // The line splits into two runs, and the second carries the table's red on silver.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].Attributes.Color, clRed);
    EXPECT_EQ(runs[1].Attributes.BackColor, clSilver);
  }
  std::vector<TRichEditRun> runs = frame->memoErrorMessages->lineAttributes(0);
  // The same leading word stays uncoloured here: one run covers the whole line with the memo's
  // default attributes, although the table was set for the frame.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Attributes, frame->memoErrorMessages->DefAttributes()->data());
  EXPECT_EQ((*frame->memoErrorMessages->Lines())[0], "Execute: error");
}

TEST_F(NDEFrameTest, EachTabKeepsItsFirst2001LinesThenDropsTheOldestBeforeEachNewOne) {
  using Add = void (TframeMessageNormDiagError::*)(const std::string&);
  // Pairs each add method with the memo it must fill, so the same sequence runs against the three
  // tabs.
  const struct {
    Add add;
    TJvRichEdit_exttext* edit;
  } tabs[] = {{&TframeMessageNormDiagError::addNormalMessage, frame->memoMessages},
              {&TframeMessageNormDiagError::addDiagnosticMessage, frame->memoDiagnosticMessages},
              {&TframeMessageNormDiagError::addErrorMessage, frame->memoErrorMessages}};
  for (const auto& tab : tabs) {
    SCOPED_TRACE(tab.edit->Name());
    TStrings* lines = tab.edit->Lines();
    for (int i = 1; i <= 2001; ++i) (frame->*tab.add)("line " + std::to_string(i));
    ASSERT_EQ(lines->Count(), 2001);
    EXPECT_EQ((*lines)[0], "line 1");
    (frame->*tab.add)("line 2002");
    ASSERT_EQ(lines->Count(), 2001);
    EXPECT_EQ((*lines)[0], "line 2");
    EXPECT_EQ((*lines)[2000], "line 2002");
    (frame->*tab.add)("line 2003");
    EXPECT_EQ(lines->Count(), 2001);
    EXPECT_EQ((*lines)[0], "line 3");
  }
}

TEST_F(NDEFrameTest, AFullLogAddsAndDropsLinesWithoutJoiningItsWholeText) {
  // Both logs are filled first, so that each add in the later loop also has to drop a line.
  for (int i = 1; i <= 2001; ++i) {
    frame->addNormalMessage("line " + std::to_string(i));
    frame->addErrorMessage("error \x80 " + std::to_string(i));
  }
  std::vector<std::string> reports;
  // Attached after the filling, so it counts the text change reports of the 99 later adds and none
  // from the first 2001.
  frame->memoErrorMessages->OnPropertyChanged = [&](TControl&, const char* p) {
    if (std::string(p) == "Text") reports.push_back(p);
  };
  // Starting values of the counters; the test is about their growth while lines are added to a
  // full log, not about their size.
  const int64_t joins[] = {frame->memoMessages->wholeTextJoins(),
                           frame->memoErrorMessages->wholeTextJoins()};
  for (int i = 2002; i <= 2100; ++i) {
    frame->addNormalMessage("line " + std::to_string(i));
    frame->addErrorMessage("error \x80 " + std::to_string(i));
  }
  EXPECT_EQ(frame->memoMessages->wholeTextJoins(), joins[0]);
  EXPECT_EQ(frame->memoErrorMessages->wholeTextJoins(), joins[1]);
  EXPECT_EQ(reports.size(), 2u * 99);  // the oldest line dropped, the new one added
  ASSERT_EQ(frame->memoErrorMessages->Lines()->Count(), 2001);
  // 2100 lines were added and 2001 are kept, so 99 were dropped and the oldest one left is number
  // 100.
  EXPECT_EQ((*frame->memoErrorMessages->Lines())[0], "error \x80 100");
  EXPECT_EQ((*frame->memoErrorMessages->Lines())[2000], "error \x80 2100");
  // Asks for the whole text, so it comes after the counters have been compared.
  EXPECT_EQ(frame->memoMessages->Text().substr(0, 10), "line 100\r\n");
}

TEST_F(NDEFrameTest, DoAddLineChecksItsControlAndMaximum) {
  EXPECT_EQ(raisedMessage([&] { frame->doAddLine(nullptr, "x", false, 10); }),
            "(TframeMessageNormDiagError.doAddLine) The extended rich edit control is unassigned.");
  // The maximum is checked by trimRichEditLog, which doAddLine reaches after accepting the
  // control; hence the different name in the message.
  EXPECT_EQ(raisedMessage([&] { frame->doAddLine(frame->memoMessages, "x", false, 0); }),
            "(trimRichEditLog) The maximum number of log lines was less than 1.");
  // Trimming comes before adding, so a log can hold one line more than its maximum. With a maximum
  // of 1, the third add cuts two lines to one and then appends, giving two again.
  for (int i = 0; i < 5; ++i) frame->doAddLine(frame->memoMessages, "x", false, 1);
  EXPECT_EQ(frame->memoMessages->Lines()->Count(), 2);
}

// Sections come in the order diagnostic, error, messages, which is not the tab order. An empty log
// keeps its heading. Headings and log lines are indented by four blanks, and a blank line closes
// each section.
TEST_F(NDEFrameTest, AllLogsTextHasItsExactLayout) {
  EXPECT_EQ(frame->getAllLogsText(),
            "    ~~~ DIAGNOSTIC\r\n\r\n\r\n"
            "    ~~~ ERROR\r\n\r\n\r\n"
            "    ~~~ MESSAGES\r\n\r\n\r\n");
  frame->addNormalMessage("m1");
  frame->addNormalMessage("m2 \x80");
  frame->addDiagnosticMessage("d1");
  frame->addErrorMessage("e1");
  EXPECT_EQ(frame->getAllLogsText(),
            "    ~~~ DIAGNOSTIC\r\n\r\n    d1\r\n\r\n"
            "    ~~~ ERROR\r\n\r\n    e1\r\n\r\n"
            "    ~~~ MESSAGES\r\n\r\n    m1\r\n    m2 \x80\r\n\r\n");
}

TEST_F(NDEFrameTest, CopyToClipboardCopiesTheFrontTabAndKeepsIt) {
  frame->addDiagnosticMessage("diag \x80\xff");
  frame->addDiagnosticMessage("second");
  // Goes to a tab that is behind, so it must not reach the clipboard.
  frame->addNormalMessage("not in front");
  frame->showDiagnosticTab();
  EXPECT_EQ(frame->cmdCopyToClipboard->Caption(), "Copy To Clipboard");
  frame->cmdCopyToClipboard->Click();
  // The copy ends with a line break after its last line too, just as the memo's own text does.
  EXPECT_EQ(Clipboard()->AsText(), "diag \x80\xff\r\nsecond\r\n");
  EXPECT_EQ(frame->memoDiagnosticMessages->Lines()->Count(), 2);
  EXPECT_EQ(frame->memoDiagnosticMessages->GetText(), "diag \x80\xff\r\nsecond\r\n");
  EXPECT_EQ(frame->memoMessages->Lines()->Count(), 1);
}

// The mask has one bit per log: 1 for messages, 2 for diagnostic, 4 for errors. Clearing the three
// together reports once with 1 + 2 + 4 = 7, not three times.
TEST_F(NDEFrameTest, ClearingTellsTheParentTabWhichLogsWereCleared) {
  auto* pages = new TPageControl(form);
  pages->SetParent(form);
  auto* sheet = new TTabSheet(form);
  sheet->SetPageControl(pages);
  // The event hands over the tab sheet that holds the frame, so the frame has to move from the
  // form onto a sheet.
  frame->SetParent(sheet);
  std::vector<int32_t> masks;
  frame->OnLogsCleared = [&](TframeMessageNormDiagError* f, TTabSheet* tab, int32_t mask) {
    EXPECT_EQ(f, frame);
    EXPECT_EQ(tab, sheet);
    masks.push_back(mask);
  };
  frame->clearMessages();
  frame->clearDiagnostic();
  frame->clearErrors();
  frame->clearAllLogs();
  frame->cmdClearAllLogs->Click();
  const struct {
    void (TframeMessageNormDiagError::*show)();
    int32_t mask;
  } fronts[] = {{&TframeMessageNormDiagError::showMessagesTab, 1},
                {&TframeMessageNormDiagError::showDiagnosticTab, 2},
                {&TframeMessageNormDiagError::showErrorsTab, 4}};
  for (const auto& front : fronts) {
    frame->addMessage("a", 0);
    frame->addMessage("b", 1);
    frame->addMessage("c", 2);
    (frame->*front.show)();
    frame->cmdClearLog->Click();
    EXPECT_EQ(frame->getFrontMost()->Lines()->Count(), 0);
    // Three lines were added and the button cleared the front log alone, so two remain.
    EXPECT_EQ(frame->memoMessages->Lines()->Count() +
                  frame->memoDiagnosticMessages->Lines()->Count() +
                  frame->memoErrorMessages->Lines()->Count(),
              2);
    frame->clearAllLogs();
    // The clearAllLogs call just above empties the logs for the next round but also reports a 7;
    // it is removed so that the button's own mask stays last.
    masks.pop_back();
  }
  EXPECT_EQ(masks, (std::vector<int32_t>{1, 2, 4, 7, 7, 1, 2, 4}));
}

TEST_F(NDEFrameTest, ParentTabAndFrontMostRaiseWhenThereIsNone) {
  frame->SetName("frameLogs");
  EXPECT_EQ(raisedMessage([&] { frame->getParentTab(); }),
            "(TframeMessageNormDiagError.getParentTab) Our parent not a TTabSheet.  Frame name: "
            "frameLogs");
  // With a handler attached, clearing needs the parent tab and raises on a plain form. Without
  // one, as in the earlier clearing test, the same parent causes no error.
  frame->OnLogsCleared = [](TframeMessageNormDiagError*, TTabSheet*, int32_t) {};
  EXPECT_EQ(raisedMessage([&] { frame->clearErrors(); }),
            "(TframeMessageNormDiagError.getParentTab) Our parent not a TTabSheet.  Frame name: "
            "frameLogs");
  frame->SetParent(nullptr);
  EXPECT_EQ(raisedMessage([&] { frame->getParentTab(); }),
            "(TframeMessageNormDiagError.getParentTab) Our parent is unassigned.  Frame name: "
            "frameLogs");
  // Switching tabs and finding the front memo work without a parent; getFrontMost fails when no
  // page is active.
  frame->showErrorsTab();
  EXPECT_EQ(frame->getFrontMost(), frame->memoErrorMessages);
  frame->pagMain->SetActivePage(nullptr);
  EXPECT_EQ(raisedMessage([&] { frame->getFrontMost(); }),
            "(TframeMessageNormDiagError.getFrontMost) Unknown tab.");
}

TEST_F(NDEFrameTest, PrettyStackShowsTheStackListOfTheCurrentLineOrWarns) {
  vcl::ScopedDialogScript dialogs;
  // The tags are found whatever their letter case, and the arrows between the names become line
  // breaks in the dialog.
  frame->addNormalMessage("failed <StackList>main -> run -> STEP</stacklist> at once");
  frame->addNormalMessage("a line without one");
  frame->addNormalMessage("empty <stacklist></stacklist>");
  dialogs.expect(vcl::applicationTitle())
      .kind(vcl::DialogKind::ShowMessage)
      .withText("main\r\nrun\r\nSTEP");
  // The button works on the line that holds the caret; position 0 is in the first line.
  frame->memoMessages->SetSelStart(0);
  frame->cmdPrettyStack->Click();
  for (int line : {1, 2}) {
    dialogs.expect("No stack list found")
        .withText("The current line does not contain a stack list.");
    frame->memoMessages->SetSelStart(frame->memoMessages->LineIndex(line));
    frame->cmdPrettyStack->Click();
  }
  std::vector<vcl::ShownDialog> shown = dialogs.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].request.icon, vcl::DialogIcon::Warning);
}

TEST_F(NDEFrameTest, FindAllNDEFramesWalksTheTabInControlOrder) {
  auto* pages = new TPageControl(form);
  pages->SetParent(form);
  auto* sheet = new TTabSheet(form);
  sheet->SetPageControl(pages);
  // A tab without frames and a null tab both give an empty list, not an error.
  EXPECT_TRUE(findAllNDEFrames(sheet).empty());
  EXPECT_TRUE(findAllNDEFrames(nullptr).empty());
  auto* first = new TframeMessageNormDiagError(form);
  first->SetName("first");
  first->SetParent(sheet);
  auto* panel = new TPanel(form);
  panel->SetParent(sheet);
  // Sits one level deeper, on a panel placed between the two direct children. It must come out
  // second, so the search goes down into a control before moving to the next; a search level by
  // level would return it last.
  auto* nested = new TframeMessageNormDiagError(form);
  nested->SetName("nested");
  nested->SetParent(panel);
  auto* last = new TframeMessageNormDiagError(form);
  last->SetName("last");
  last->SetParent(sheet);
  EXPECT_EQ(findAllNDEFrames(sheet), (TDynamicFrameMessageNormDiagErrorArray{first, nested, last}));
}

}  // namespace
