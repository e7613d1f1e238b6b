/*
 * Checks the dialog functions against two replaceable services: a script that answers from queued
 * expectations, and a console service that answers with defaults and writes each dialog to the
 * debug output. A dialog call builds a request, the installed service records or prints it and
 * returns an answer, and the caller turns that into a button code, a text or a path. Expectations
 * are taken in the order they were queued, so a test must queue them before it shows the dialogs.
 * The service and the application title are global state, which the fixtures save and restore
 * around each test.
 */
#include "vcl/dialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plat/debug_output.h"
#include "plat/messages.h"
#include "vcl/dialog_script.h"
#include "vcl/support/scoped_dialog_script.h"

using vcl::DialogIcon;
using vcl::DialogKind;
using vcl::DialogScript;

// The set operators are constant expressions, so a mistake in them stops the build rather than a
// test: + and | join sets, - removes members.
static_assert((mbYes | mbNo) == mbYesNo);
static_assert(mbYesNo + mbCancel == mbYesNoCancel);
static_assert((mbYesNoCancel - mbCancel) == mbYesNo);
static_assert(mbOKCancel.contains(mbOK) && !mbOKCancel.contains(mbYes));
static_assert(TMsgDlgButtons{}.empty());

namespace {

// A script installed as the service, the application title fixed, both restored afterwards.
class DialogsTest : public ::testing::Test {
 protected:
  // The title is fixed because it serves as the caption of some dialogs, and the captions are what
  // the script matches.
  void SetUp() override {
    savedTitle_ = vcl::applicationTitle();
    vcl::setApplicationTitle("Hubrion Test");
    script = std::make_shared<DialogScript>();
    previous_ = vcl::setDialogService(script);
  }
  void TearDown() override {
    vcl::setDialogService(previous_);
    vcl::setApplicationTitle(savedTitle_);
  }

  // Shared with the installed service, so a test can queue answers before a dialog and read the
  // records after it.
  std::shared_ptr<DialogScript> script;

 private:
  std::string savedTitle_;
  std::shared_ptr<vcl::DialogService> previous_;
};

// True when at least one line contains the part; false for an empty list.
bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// Shows one dialog of each of four kinds in the queued order, and checks both the answers given to
// the callers and the requests recorded by the script.
TEST_F(DialogsTest, ScriptedAnswersComeInOrderAcrossKinds) {
  script->expect("Rovio Is Not Connected").answer(IDRETRY);
  script->expect("Confirm").answer(mrNo);
  script->expect("Prompt For Input").answerText("bob");
  script->expect("Emotiv User Profiles").answerFile("/tmp/profiles/bob.emu");

  EXPECT_EQ(IDRETRY,
            MessageBox(0, std::string("Connect first."), std::string("Rovio Is Not Connected"),
                       MB_RETRYCANCEL | MB_ICONWARNING));
  EXPECT_EQ(mrNo, MessageDlg("Delete the user?", mtConfirmation, mbYesNo, 0));
  std::string name = "default";
  EXPECT_TRUE(InputQuery("Prompt For Input", "User name:", name));
  EXPECT_EQ("bob", name);
  std::string file;
  EXPECT_TRUE(
      PromptForFileName(file, "Emotiv Profile files (*.emu)|*.EMU", "emu", "Emotiv User Profiles"));
  EXPECT_EQ("/tmp/profiles/bob.emu", file);

  EXPECT_TRUE(vcl::DialogsAsScripted(*script));
  auto shown = script->shown();
  // Stops the test here on a wrong count, because the lines below index into shown.
  ASSERT_EQ(4u, shown.size());
  std::vector<DialogKind> kinds;
  for (const auto& s : shown) {
    EXPECT_TRUE(s.expected);
    kinds.push_back(s.request.kind);
  }
  EXPECT_EQ((std::vector<DialogKind>{DialogKind::MessageBox, DialogKind::MessageDlg,
                                     DialogKind::Prompt, DialogKind::OpenFile}),
            kinds);
  EXPECT_EQ("Connect first.", shown[0].request.text);
  EXPECT_EQ(DialogIcon::Warning, shown[0].request.icon);
  // The MB_RETRYCANCEL flag is recorded as the list of its buttons, in display order.
  EXPECT_EQ((std::vector<int>{IDRETRY, IDCANCEL}), shown[0].request.buttons);
  // The request keeps the text the prompt started with, not the answer "bob".
  EXPECT_EQ("default", shown[2].request.value);
  EXPECT_EQ("emu", shown[3].request.file.defaultExt);
  EXPECT_EQ("Emotiv Profile files (*.emu)|*.EMU", shown[3].request.file.filter);
}

TEST_F(DialogsTest, OrderMattersSameDialogsSwappedAreUnexpected) {
  script->expect("First").answer(mrOk);
  script->expect("Second").answer(mrOk);
  MessageBox(0, "b", "Second", MB_OK);
  MessageBox(0, "a", "First", MB_OK);
  MessageBox(0, "b", "Second", MB_OK);
  // "Second" first is unexpected and leaves "First" in place; the rest then match.
  auto failures = script->failures();
  ASSERT_EQ(1u, failures.size());
  // The failure names the expectation that was next in line, numbered from 1. The script does not
  // search further down the queue for a match.
  EXPECT_NE(std::string::npos, failures[0].find("expected next: #1 caption \"First\""));
  EXPECT_TRUE(script->unmet().empty());
  auto shown = script->shown();
  ASSERT_EQ(3u, shown.size());
  EXPECT_FALSE(shown[0].expected);
  EXPECT_TRUE(shown[1].expected);
  EXPECT_TRUE(shown[2].expected);
}

// Runs the same message box against a new script for each way of narrowing an expectation. A text
// or kind that differs must prevent the match even though the caption is right.
TEST_F(DialogsTest, TextAndKindMatching) {
  struct Case {
    const char* name;
    std::function<void(DialogScript::Expectation&)> refine;
    bool matches;
  };
  const std::string text = "The robot at 192.168.1.20 does not answer.";
  std::vector<Case> cases = {
      {"exact text", [&](auto& e) { e.withText(text); }, true},
      {"exact text differs", [](auto& e) { e.withText("The robot does not answer."); }, false},
      {"text is case-sensitive", [](auto& e) { e.textContains("ROBOT"); }, false},
      {"text part", [](auto& e) { e.textContains("192.168.1.20"); }, true},
      {"kind matches", [](auto& e) { e.kind(DialogKind::MessageBox); }, true},
      {"kind differs", [](auto& e) { e.kind(DialogKind::MessageDlg); }, false},
      {"text part and kind", [](auto& e) { e.textContains("answer").kind(DialogKind::MessageBox); },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = std::make_shared<DialogScript>();
    // Takes the place of the fixture's script, so failures and leftovers of one case do not reach
    // the next.
    vcl::setDialogService(s);
    // The expectation is already queued at this point; refining and answering it through e still
    // affects the queued entry.
    auto e = s->expect("Rovio");
    c.refine(e);
    e.answer(IDCANCEL);
    int r = MessageBox(0, text, "Rovio", MB_OKCANCEL);
    // IDCANCEL is not the default button, so getting it proves the scripted answer was used. A
    // mismatch gives the default, IDOK, records one failure and leaves the expectation in the
    // queue.
    EXPECT_EQ(c.matches ? IDCANCEL : IDOK, r);
    EXPECT_EQ(c.matches, s->failures().empty());
    EXPECT_EQ(c.matches ? 0u : 1u, s->remaining());
  }
  // Puts the fixture's own script back in place of the last one made in the loop.
  vcl::setDialogService(script);
}

// Different letter case and a trailing space each prevent a match. Both dialogs are failures, and
// the one expectation is still waiting afterwards.
TEST_F(DialogsTest, CaptionMustMatchExactly) {
  script->expect("Rovio Is Not Connected");
  MessageBox(0, "x", "Rovio is not connected", MB_OK);
  MessageBox(0, "x", "Rovio Is Not Connected ", MB_OK);
  EXPECT_EQ(2u, script->failures().size());
  EXPECT_EQ(1u, script->remaining());
}

TEST_F(DialogsTest, UnexpectedDialogIsRecordedInFullAndAnsweredByDefault) {
  int r = MessageBox(HWND(0x2A), "Line one\r\nLine two", "Surprise",
                     MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
  // MB_DEFBUTTON2 selects the second of Yes, No and Cancel, so the unexpected box is answered No.
  EXPECT_EQ(IDNO, r);  // the default button
  auto failures = script->failures();
  ASSERT_EQ(1u, failures.size());
  const std::string& f = failures[0];
  // The report has to be enough to find the dialog from a log: the answer given, both lines of the
  // text, the icon, the buttons with the default in brackets, the owner as eight hex digits and
  // the thread.
  for (const char* part : {"Unexpected dialog (no expectation left), answered No",
                           "message box \"Surprise\"", "Line one", "Line two", "Icon: question",
                           "Buttons: Yes [No] Cancel", "Owner: $0000002A", "Thread: "})
    EXPECT_NE(std::string::npos, f.find(part)) << part << "\nin: " << f;
  // No expectation was queued, so verify has nothing to add to the recorded failures.
  EXPECT_EQ(failures, script->verify());
  ASSERT_EQ(1u, script->shown().size());
  EXPECT_FALSE(script->shown()[0].expected);
  EXPECT_EQ(IDNO, script->shown()[0].answer.result);
}

// An unexpected prompt counts as cancelled: the call returns false, the caller's variable keeps
// its value, and the script notes a failure.
TEST_F(DialogsTest, UnexpectedPromptIsCancelledAndLeavesTheValue) {
  std::string value = "keep";
  EXPECT_FALSE(InputQuery("Who?", "Name:", value));
  EXPECT_EQ("keep", value);
  EXPECT_EQ(1u, script->failures().size());
}

// Shows no dialog at all. Each leftover is reported with its number in the queue and the
// conditions set on it, and leftovers alone are enough to make ok false.
TEST_F(DialogsTest, UnmetExpectationsAreReported) {
  script->expect("Never").withText("shown");
  script->expect("Also never").kind(DialogKind::Prompt);
  auto unmet = script->unmet();
  ASSERT_EQ(2u, unmet.size());
  EXPECT_EQ("Expected dialog not shown: #1 caption \"Never\", text \"shown\"", unmet[0]);
  EXPECT_EQ("Expected dialog not shown: #2 caption \"Also never\", kind prompt", unmet[1]);
  EXPECT_FALSE(script->ok());
  EXPECT_FALSE(vcl::DialogsAsScripted(*script));
}

// The captions match here, but the answers do not suit the dialogs: a button that is not there, a
// text for a message box, two files for a single choice. Each expectation is used up, so unmet is
// empty, yet a failure is recorded and the caller gets the default.
TEST_F(DialogsTest, UnfitAnswersAreFailuresAndGiveTheDefault) {
  script->expect("Only OK").answer(IDYES);
  script->expect("Text for a box").answerText("nope");
  script->expect("Two files").answerFiles({"/a", "/b"});
  EXPECT_EQ(IDOK, MessageBox(0, "", "Only OK", MB_OK));
  EXPECT_EQ(IDOK, MessageBox(0, "", "Text for a box", MB_OK));
  vcl::FileDialogRequest single;
  single.title = "Two files";
  // The request has no ofAllowMultiSelect, so the two scripted files cannot be delivered and the
  // dialog ends as cancelled.
  EXPECT_FALSE(vcl::dialogs()->openFile(single).ok);
  auto failures = script->failures();
  ASSERT_EQ(3u, failures.size());
  EXPECT_NE(std::string::npos, failures[0].find("the dialog has no button Yes"));
  EXPECT_NE(std::string::npos, failures[1].find("a message box takes no text answer"));
  EXPECT_NE(std::string::npos, failures[2].find("does not take several files"));
  EXPECT_TRUE(script->unmet().empty());
}

// With multiple selection allowed, files holds the whole list and fileName its first entry. The
// filter index of the request comes back unchanged.
TEST_F(DialogsTest, MultiSelectOpenDialogGivesAllFiles) {
  script->expect("Pick").answerFiles({"/m/a.wav", "/m/b.wav"});
  vcl::FileDialogRequest req;
  req.title = "Pick";
  req.options = ofAllowMultiSelect | ofFileMustExist;
  req.filterIndex = 2;
  auto res = vcl::dialogs()->openFile(req);
  EXPECT_TRUE(res.ok);
  EXPECT_EQ("/m/a.wav", res.fileName);
  EXPECT_EQ((std::vector<std::string>{"/m/a.wav", "/m/b.wav"}), res.files);
  EXPECT_EQ(2, res.filterIndex);
  EXPECT_TRUE(script->ok());
}

// Without a title, the last argument decides the caption: "Open" by default, "Save As" when it is
// true. Cancelling keeps the name, and so does a plain OK, which accepts the name already shown.
TEST_F(DialogsTest, FileDialogCaptionsAndCancel) {
  script->expect("Open").cancel();
  script->expect("Save As").answer(mrOk);  // OK on the name shown
  script->expect("Save all logs").answerFile("/tmp/logs.txt");
  std::string name = "start.txt";
  EXPECT_FALSE(PromptForFileName(name));
  EXPECT_EQ("start.txt", name);
  EXPECT_TRUE(PromptForFileName(name, "", "txt", "", "", true));
  EXPECT_EQ("start.txt", name);
  EXPECT_TRUE(PromptForFileName(name, "*.txt", "txt", "Save all logs", "c:\\temp", true));
  EXPECT_EQ("/tmp/logs.txt", name);
  auto shown = script->shown();
  ASSERT_EQ(3u, shown.size());
  EXPECT_EQ(DialogKind::OpenFile, shown[0].request.kind);
  EXPECT_EQ(DialogKind::SaveFile, shown[1].request.kind);
  EXPECT_EQ("c:\\temp", shown[2].request.file.initialDir);
  EXPECT_TRUE(script->ok());
}

// The folder variable is both input and output: its value at the call is recorded as the starting
// value, a choice overwrites it, and a cancel leaves the earlier choice.
TEST_F(DialogsTest, SelectFolder) {
  script->expect("Choose the movie folder").answerFolder("/home/u/movies");
  script->expect("Choose the movie folder").cancel();
  std::string dir = "/home/u";
  EXPECT_TRUE(SelectDirectory("Choose the movie folder", "/", dir));
  EXPECT_EQ("/home/u/movies", dir);
  EXPECT_FALSE(SelectDirectory("Choose the movie folder", "/", dir));
  EXPECT_EQ("/home/u/movies", dir);
  EXPECT_EQ("/home/u", script->shown()[0].request.value);
  EXPECT_EQ("/", script->shown()[0].request.file.initialDir);
}

// InputQuery reports a cancel by returning false and leaves the value alone. InputBox has no such
// signal and returns its default instead.
TEST_F(DialogsTest, InputQueryValueAndCancel) {
  script->expect("Prompt For Input").withText("User name:").answerText("alice");
  script->expect("Prompt For Input").cancel();
  script->expect("Prompt For Input").answer(mrOk);  // OK on the default shown
  script->expect("Rename").cancel();
  script->expect("Rename").answerText("");
  std::string v = "old";
  EXPECT_TRUE(InputQuery("Prompt For Input", "User name:", v));
  EXPECT_EQ("alice", v);
  EXPECT_FALSE(InputQuery("Prompt For Input", "User name:", v));
  EXPECT_EQ("alice", v);
  EXPECT_TRUE(InputQuery("Prompt For Input", "User name:", v));
  EXPECT_EQ("alice", v);
  EXPECT_EQ("fallback", InputBox("Rename", "New name:", "fallback"));
  // An empty text that was confirmed is a real answer, so the fallback is not used.
  EXPECT_EQ("", InputBox("Rename", "New name:", "fallback"));
  EXPECT_TRUE(script->ok());
  auto shown = script->shown();
  EXPECT_EQ("User name:", shown[0].request.text);
  EXPECT_EQ("old", shown[0].request.value);
  EXPECT_EQ("fallback", shown[3].request.value);
}

// Each dialog type brings its own caption and icon. mtCustom has no standard caption and takes the
// application title, with no icon.
TEST_F(DialogsTest, MessageDlgStandardCaptionsAndIcons) {
  struct Case {
    TMsgDlgType type;
    const char* caption;
    DialogIcon icon;
  };
  const Case cases[] = {
      {mtWarning, "Warning", DialogIcon::Warning},
      {mtError, "Error", DialogIcon::Error},
      {mtInformation, "Information", DialogIcon::Information},
      {mtConfirmation, "Confirm", DialogIcon::Question},
      {mtCustom, "Hubrion Test", DialogIcon::None},
  };
  // Queued from the same table and in the same order as the dialogs below, since the script
  // matches in turn. No answer is set, as OK is the only button.
  for (const auto& c : cases)
    script->expect(c.caption).withText("All fields must contain valid values.");
  for (const auto& c : cases)
    MessageDlg("All fields must contain valid values.", c.type, {mbOK}, 0);
  EXPECT_TRUE(vcl::DialogsAsScripted(*script));
  auto shown = script->shown();
  ASSERT_EQ(std::size(cases), shown.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].icon, shown[i].request.icon) << cases[i].caption;
    EXPECT_EQ(cases[i].type, shown[i].request.dlgType);
  }
}

TEST_F(DialogsTest, ShowMessageAndApplicationMessageBox) {
  script->expect("Hubrion Test").withText("Saved 3 files").kind(DialogKind::ShowMessage);
  script->expect("Test").withText("Test.").kind(DialogKind::MessageBox).answer(IDOK);
  script->expect("").withText("Blank").answer(IDNO);
  ShowMessageFmt("Saved %d files", {3});
  EXPECT_EQ(IDOK,
            vcl::applicationMessageBox("Test.", "Test", MB_OK | MB_ICONWARNING | MB_TASKMODAL));
  // Yes would be the default of this box, so No can only have come from the script.
  EXPECT_EQ(IDNO, MessageBox(0, "Blank", "", MB_YESNO));
  EXPECT_TRUE(script->ok());
  auto shown = script->shown();
  EXPECT_EQ((std::vector<int>{mrOk}), shown[0].request.buttons);
  // The flags are recorded as passed in, including those that do not affect the buttons or the
  // icon.
  EXPECT_EQ(MB_OK | MB_ICONWARNING | MB_TASKMODAL, shown[1].request.flags);
  EXPECT_EQ(0u, shown[1].request.owner);
}

// A null caption becomes "Error" and a null text an empty one, instead of being dereferenced.
TEST_F(DialogsTest, MessageBoxWithNullTextsLikeWin32) {
  script->expect("Error").withText("").answer(IDOK);
  EXPECT_EQ(IDOK, MessageBox(0, nullptr, nullptr, MB_OK));
  EXPECT_TRUE(script->ok());
}

// Covers both ways in, the free function and the service method. The caption is the application
// title, or "Error" when the title is empty, and the request carries the class name of the
// exception beside its message.
TEST_F(DialogsTest, ExceptionDialogRequest) {
  script->expect("Hubrion Test").kind(DialogKind::Exception);
  script->expect("Error").kind(DialogKind::Exception);
  vcl::showExceptionDialog(EConvertError("'abc' is not a valid integer value"));
  // Set in the middle of the test to reach the empty-title case; TearDown puts the saved title
  // back.
  vcl::setApplicationTitle("");
  vcl::dialogs()->showException(Exception("(TFoo.bar) Broken"));
  EXPECT_TRUE(vcl::DialogsAsScripted(*script));
  auto shown = script->shown();
  ASSERT_EQ(2u, shown.size());
  const vcl::DialogRequest& r = shown[0].request;
  EXPECT_EQ("'abc' is not a valid integer value", r.text);
  EXPECT_EQ("EConvertError", r.exceptionClass);
  EXPECT_EQ(DialogIcon::Error, r.icon);
  EXPECT_EQ(MB_OK | MB_ICONERROR, r.flags);
  EXPECT_EQ((std::vector<int>{IDOK}), r.buttons);
  EXPECT_EQ(GetCurrentThreadId(), r.threadId);
  EXPECT_EQ("(TFoo.bar) Broken", shown[1].request.text);
  EXPECT_EQ("Exception", shown[1].request.exceptionClass);
}

// A message box on a worker is answered on that worker: the recorded thread is the worker's and
// not the main one.
TEST_F(DialogsTest, WorkerThreadMessageBoxIsAnsweredByTheScript) {
  script->expect("Worker").withText("from the worker").answer(IDNO);
  std::atomic<DWORD> workerId{0};
  int result = 0;
  std::thread t([&] {
    workerId = GetCurrentThreadId();
    result = MessageBox(0, "from the worker", "Worker", MB_YESNO);
  });
  // The join makes the plain int written by the worker readable here without further locking.
  t.join();
  EXPECT_EQ(IDNO, result);
  EXPECT_TRUE(script->ok());
  ASSERT_EQ(1u, script->shown().size());
  EXPECT_EQ(workerId.load(), script->shown()[0].request.threadId);
  EXPECT_NE(MainThreadID(), script->shown()[0].request.threadId);
}

// The callback runs while the dialog counts as shown and holds the worker inside MessageBox until
// the test releases it. This shows that a worker does not run on before its dialog is answered.
TEST_F(DialogsTest, WorkerIsHeldWhileTheDialogIsShown) {
  std::promise<void> shownSignal, release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> returned{false};
  DWORD shownOn = 0;
  script->expect("Hold").answer(IDOK).whileShown([&](const vcl::DialogRequest&) {
    shownOn = GetCurrentThreadId();
    shownSignal.set_value();
    released.wait();
  });
  DWORD workerId = 0;
  std::thread t([&] {
    workerId = GetCurrentThreadId();
    MessageBox(0, "", "Hold", MB_OK);
    returned = true;
  });
  // Waits until the callback has started, so the check that MessageBox has not returned is made
  // while the dialog is really open.
  shownSignal.get_future().wait();
  EXPECT_FALSE(returned.load());
  // Must come before the join: the worker waits for this signal, and joining first would block
  // both threads for good.
  release.set_value();
  t.join();
  EXPECT_TRUE(returned.load());
  // Both ids are plain variables written by the worker, so they are read only after the join.
  EXPECT_EQ(workerId, shownOn);
}

// Eight threads compete for eight equal expectations, and none may be used twice or lost.
TEST_F(DialogsTest, ConcurrentWorkersAreEachAnsweredOnce) {
  constexpr int kThreads = 8;
  for (int i = 0; i < kThreads; ++i) script->expect("Busy").answer(IDRETRY);
  std::vector<std::thread> threads;
  std::atomic<int> retries{0};
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      if (MessageBox(0, "busy", "Busy", MB_RETRYCANCEL) == IDRETRY) ++retries;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(kThreads, retries.load());
  // IDRETRY is also the default of a retry box, so the count alone would not show that the answers
  // were scripted. This check does.
  EXPECT_TRUE(script->ok());
  EXPECT_EQ(size_t(kThreads), script->shown().size());
}

// The callback opens a second dialog from inside the first. "Outer" has already left the queue by
// then, so "Inner" is next, and the records follow the order in which the dialogs opened.
TEST_F(DialogsTest, DialogShownWhileAnotherIsShownIsMatchedInTurn) {
  script->expect("Outer").answer(IDOK).whileShown(
      [](const vcl::DialogRequest&) { EXPECT_EQ(IDYES, MessageBox(0, "", "Inner", MB_YESNO)); });
  script->expect("Inner").answer(IDYES);
  EXPECT_EQ(IDOK, MessageBox(0, "", "Outer", MB_OK));
  EXPECT_TRUE(vcl::DialogsAsScripted(*script));
  auto shown = script->shown();
  ASSERT_EQ(2u, shown.size());
  EXPECT_EQ("Outer", shown[0].request.caption);
}

// ---- ScopedDialogScript ----

TEST(ScopedDialogScriptTest, UnexpectedDialogFailsTheTest) {
  // The macro expects exactly one non-fatal failure with the given text from the block. The scope
  // ends inside the block, so a failure raised by its destructor is caught as well.
  EXPECT_NONFATAL_FAILURE(
      {
        vcl::ScopedDialogScript dialogs;
        ShowMessage("Nobody expects me");
      },
      "Nobody expects me");
}

// Nothing is shown here, so the failure has to come from the end of the scope, when the leftover
// expectation is noticed.
TEST(ScopedDialogScriptTest, UnmetExpectationFailsAtTheEndOfTheScope) {
  EXPECT_NONFATAL_FAILURE(
      {
        vcl::ScopedDialogScript dialogs;
        dialogs.expect("Rovio Is Not Connected").answer(mrOk);
      },
      "Expected dialog not shown: #1 caption \"Rovio Is Not Connected\"");
}

TEST(ScopedDialogScriptTest, UnexpectedDialogOnAWorkerFailsTheTest) {
  // The all-threads form is needed because the plain macro catches failures of the calling thread
  // alone, and the dialog is shown on a worker.
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
      {
        vcl::ScopedDialogScript dialogs;
        std::thread t([] { MessageBox(0, "worker text", "Worker", MB_OK); });
        t.join();
      },
      "worker text");
}

// Compares the service before, inside and after the scope: a different one while the scope lives,
// the very same one afterwards.
TEST(ScopedDialogScriptTest, PassesWhenScriptedAndRestoresTheService) {
  auto before = vcl::dialogs();
  {
    vcl::ScopedDialogScript dialogs;
    EXPECT_NE(before, vcl::dialogs());
    dialogs.expect("Confirm").answer(mrYes);
    EXPECT_EQ(mrYes, MessageDlg("Sure?", mtConfirmation, mbYesNoCancel, 0));
    EXPECT_EQ(1u, dialogs.shown().size());
  }
  EXPECT_EQ(before, vcl::dialogs());
}

// ---- ConsoleDialogService ----

class ConsoleDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test keeps its own pointer to the sink, so it can read the captured lines after the
    // dialogs.
    sink = std::make_shared<plat::CapturingDebugSink>();
    previousSink_ = plat::setDebugSink(sink);
    previous_ = vcl::setDialogService(std::make_shared<vcl::ConsoleDialogService>());
    savedTitle_ = vcl::applicationTitle();
    vcl::setApplicationTitle("Console Test");
  }
  void TearDown() override {
    vcl::setDialogService(previous_);
    plat::setDebugSink(previousSink_);
    vcl::setApplicationTitle(savedTitle_);
  }
  std::shared_ptr<plat::CapturingDebugSink> sink;

 private:
  std::shared_ptr<plat::DebugSink> previousSink_;
  std::shared_ptr<vcl::DialogService> previous_;
  std::string savedTitle_;
};

// With no user to ask, the console service picks a button by the fixed order of the set. An empty
// set gives mrCancel, so the caller still gets a result.
TEST_F(ConsoleDialogsTest, MessageDlgAnswersTheFirstButtonOfTheSet) {
  struct Case {
    const char* name;
    TMsgDlgButtons buttons;
    TModalResult expected;
  };
  const Case cases[] = {
      {"OK", {mbOK}, mrOk},
      {"OKCancel", mbOKCancel, mrOk},
      {"YesNo", mbYesNo, mrYes},
      {"YesNoCancel", mbYesNoCancel, mrYes},
      {"AbortRetryIgnore", mbAbortRetryIgnore, mrAbort},
      {"Cancel then OK in the set", {mbCancel, mbOK}, mrOk},  // set order, not listing order
      {"Help first", {mbHelp, mbClose}, mrClose},
      {"NoToAll and YesToAll", {mbYesToAll, mbNoToAll}, mrNoToAll},
      {"no buttons", {}, mrCancel},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, MessageDlg("x", mtConfirmation, c.buttons, 0)) << c.name;
  EXPECT_EQ(mrNo, MessageDlg("x", mtConfirmation, mbYesNo, 0, mbNo));
  // A requested default that is not among the buttons is dropped, and the first button answers:
  // Yes, not Cancel.
  EXPECT_EQ(mrYes, MessageDlg("x", mtConfirmation, mbYesNo, 0, mbCancel));  // not in the set
}

// The MB_DEFBUTTON flags count positions, so the second button of OK and Cancel is Cancel. A
// position beyond the last button falls back to the first, and the other flags have no effect on
// the choice.
TEST_F(ConsoleDialogsTest, MessageBoxAnswersTheDefaultButton) {
  struct Case {
    UINT flags;
    int expected;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first
      {MB_RETRYCANCEL | MB_DEFBUTTON4, IDRETRY},
      {MB_RETRYCANCEL | MB_DEFBUTTON2 | MB_SYSTEMMODAL | MB_TOPMOST, IDCANCEL},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, MessageBox(0, "t", "c", c.flags)) << std::hex << c.flags;
}

// Anything that needs typed input or a path is answered as cancelled, so the callers' variables
// stay as they were and InputBox returns its default.
TEST_F(ConsoleDialogsTest, PromptsAndFileDialogsAnswerCancel) {
  std::string v = "unchanged";
  EXPECT_FALSE(InputQuery("Prompt", "Name:", v));
  EXPECT_EQ("unchanged", v);
  EXPECT_EQ("default", InputBox("Prompt", "Name:", "default"));
  std::string file = "a.txt";
  EXPECT_FALSE(PromptForFileName(file, "Text files|*.txt", "txt", "Open a text", "", false));
  EXPECT_EQ("a.txt", file);
  std::string dir = "/x";
  EXPECT_FALSE(SelectDirectory("Folder", "/", dir));
  EXPECT_EQ("/x", dir);
}

TEST_F(ConsoleDialogsTest, WritesTheDialogToTheDebugOutput) {
  MessageDlg("Please go back and recheck your entries.", mtWarning, mbOKCancel, 0);
  vcl::showExceptionDialog(EAbort("Operation aborted"));
  auto lines = sink->lines();
  // Each dialog is one captured entry, however many lines of text it holds: the first for the
  // message dialog, the second for the exception.
  ASSERT_EQ(2u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("message dialog \"Warning\""));
  EXPECT_NE(std::string::npos, lines[0].find("Please go back and recheck your entries."));
  EXPECT_NE(std::string::npos, lines[0].find("Buttons: [OK] Cancel"));
  EXPECT_NE(std::string::npos, lines[0].find("Answer: OK"));
  EXPECT_TRUE(anyContains(lines, "exception \"Console Test\""));
  EXPECT_TRUE(anyContains(lines, "Exception class: EAbort"));
}

// The expected default is the name of the test program, so renaming that program changes this test
// too. The title is put back by hand, because no fixture does it here.
TEST(ApplicationTitleTest, DefaultsToTheProgramName) {
  std::string saved = vcl::applicationTitle();
  EXPECT_EQ("vcl_dialogs_test", saved);  // the program file, without an extension
  vcl::setApplicationTitle("Hubrion");
  EXPECT_EQ("Hubrion", vcl::applicationTitle());
  vcl::setApplicationTitle(saved);
}

}  // namespace
