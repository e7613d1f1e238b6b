// The component log viewer: the program's component-log window, the combined tab and a tab per
// component (any name), the "ALL" and "Have Errors" lists, the combined-log marker, timestamps,
// lines from a worker, "Clear All Logs for ALL Tabs" and "Save To File".
#include "shellkit/component_logs_form.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/virtual_time.h"
#include "foundation/logs/component_log.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/win_handle_stable.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/settings/app_settings.h"
#include "plat/debug_output.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "shellkit/help_frames.h"
#include "vcl/application.h"
#include "vcl/button_controls.h"
#include "vcl/combo_box.h"
#include "vcl/status_bar.h"
#include "vcl/support/scoped_dialog_script.h"
#include "vcl/tab_controls.h"

namespace {

using hubtest::pumpUntilIdle;
using Lines = std::vector<std::string>;

// Copies the list into a plain vector so that one EXPECT_EQ checks content, order and count
// together and prints both sides on a mismatch. An empty list gives an empty vector, which differs
// from a list holding one empty line.
Lines linesOf(const TStrings& list) {
  Lines out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}
Lines linesOf(TCustomMemo* memo) { return linesOf(*memo->Lines()); }
// The items come in the control's own order, so expectations on the two sorted lists are written
// in sorted order, not in the order the lines were posted.
Lines itemsOf(TComboBox* list) { return linesOf(*list->Items()); }

// A line object that does everything the form asks, with any component name (the real record
// refuses an empty one).
class TFakeLogLine : public TPostMessageUserData, public virtual IComponentLogMessage {
 public:
  // The name is kept exactly as given, neither trimmed nor checked, so a blank one travels as far
  // as the form's own test of it.
  explicit TFakeLogLine(std::string name)
      : TPostMessageUserData("TFakeLogLine"), name_(std::move(name)) {}
  std::string getMessage() override { return message_; }
  void setMessage(const std::string& m) override { message_ = m; }
  uint8_t getKind() override { return 0; }
  std::string getComponentName() override { return name_; }
  TDateTime getTimestamp() override { return 0; }
  std::string getTimeText() override { return "00:00:00:000"; }

 private:
  std::string name_;
  std::string message_ = "line";
};

// Holds one form per test through a raw pointer. A test that needs the form gone earlier uses
// FreeAndNil, which leaves the pointer null, so TearDown does not free it a second time.
class ComponentLogsFormTest : public msgtest::MessagingTest {
 protected:
  // The error collector and the capturing sink are in place before any form exists, so whatever
  // its construction reports is caught too. The form itself is left to each test, because some
  // check the state before start-up.
  void SetUp() override {
    msgtest::MessagingTest::SetUp();
    hubtest::collectLoopErrors(handlerErrors);
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    sink = std::make_shared<plat::CapturingDebugSink>();
    previousSink = plat::setDebugSink(sink);
  }
  void TearDown() override {
    // Lines still queued are delivered while the form and its window exist; the form is freed only
    // after that.
    pumpUntilIdle();
    FreeAndNil(logs);
    // This flag is global and one test sets it. Left true, it would make the form drop the lines
    // of every test that follows.
    applicationClosing = false;
    // Collection ends before the fixture, and with it the handlerErrors vector that receives the
    // messages, is destroyed.
    hubtest::stopCollectingLoopErrors();
    plat::setDebugSink(previousSink);
    vcl::resetApplication();
    msgtest::MessagingTest::TearDown();
  }
  // Only constructs the form. Its log window exists from here on, so lines can be posted and
  // pumped, but start-up has not run and "COMBINED LOGS" is not yet in the component list.
  void openLogs() { logs = Construct<TfrmComponentLogs>(nullptr); }
  // Shows the form and lets its start-up run.
  void showLogs() {
    openLogs();
    logs->Show();
    pumpUntilIdle();
    // A failed ASSERT leaves only this helper, not the calling test, which would go on with a form
    // that has not started.
    ASSERT_TRUE(logs->started());
  }
  HWND logWindow() const { return logs->WinHandleStable1_->winHandle_stable(); }
  // Posts an arbitrary object straight to the log window, past the checks of the normal posting
  // functions. The queued message holds its own reference, so a caller may pass an object from a
  // temporary IPtr that dies at the end of the statement.
  void postRaw(IPostMessageUserData* obj) {
    PostMessageWithUserDataIntf(logWindow(), WM_COMPONENT_LOG_MESSAGE, POSTED_WPARAM_INTERFACE,
                                obj);
  }
  TframeMessageNormDiagError* combined() const { return logs->frameMessageNormDiagError_combined; }
  TframeMessageNormDiagError* frameOf(const std::string& name) const {
    // A missing frame is recorded with its name, but the test goes on and null is returned. Tests
    // that read several members of the frame therefore assert on it first.
    TframeMessageNormDiagError* frame = logs->findComponentLogFrame(name);
    EXPECT_NE(frame, nullptr) << name;
    return frame;
  }
  static TTabSheet* tabOf(TframeMessageNormDiagError* frame) {
    // Gives null when the frame's parent is not a tab sheet, so a comparison with the expected tab
    // fails instead of reading a wrong type.
    return dynamic_cast<TTabSheet*>(frame->Parent());
  }
  // Captions are taken in page order, which is "Combined" first and then the components in the
  // order of their first lines.
  Lines tabCaptions() const {
    Lines out;
    for (int i = 0; i < logs->pagMain->PageCount(); ++i)
      out.push_back(logs->pagMain->Pages(i)->Caption());
    return out;
  }

  std::shared_ptr<plat::CapturingDebugSink> sink;
  std::shared_ptr<plat::DebugSink> previousSink;
  TfrmComponentLogs* logs = nullptr;
  // Messages of exceptions that reach the message loop while posted lines are handled. Such an
  // exception never arrives at the test's own code, so a test must look here to learn that a line
  // was refused.
  Lines handlerErrors;
};

// The form registers its window as the log target while it is constructed and withdraws it when
// destroyed. Without a target, posting must still not throw, and the line goes to the debug output
// with its component name.
TEST_F(ComponentLogsFormTest, FormBecomesTheLogWindowAndLetsGoWhenFreed) {
  openLogs();
  EXPECT_NE(getComponentLogWindowHandle(), HWND(0));
  EXPECT_EQ(getComponentLogWindowHandle(), logWindow());
  FreeAndNil(logs);
  EXPECT_EQ(getComponentLogWindowHandle(), HWND(0));
  EXPECT_NO_THROW(postComponentLogMessage("after", 0, "TLate"));
  EXPECT_TRUE(sink->contains("(Component name: TLate) message: after"));
}

TEST_F(ComponentLogsFormTest, MadeWithTheDesignedControlsAndDefaults) {
  openLogs();
  EXPECT_EQ(logs->Name(), "frmComponentLogs");
  EXPECT_EQ(logs->Caption(), "Component Logs");
  EXPECT_EQ(logs->Position(), poMainFormCenter);
  EXPECT_EQ(logs->grpComponentLists->Caption(), "Component Lists");
  // Both lists are still empty here because the form has not been shown; start-up adds the
  // combined entry to the first one.
  for (TComboBox* list : {logs->comboComponentList, logs->comboComponentList_errors}) {
    EXPECT_TRUE(list->Sorted());
    EXPECT_EQ(list->DropDownCount(), 40);
    EXPECT_EQ(list->Items()->Count(), 0);
  }
  EXPECT_EQ(tabCaptions(), Lines{"Combined"});
  EXPECT_EQ(logs->tabCombinedLogs->Name(), "tabCombinedLogs");
  EXPECT_EQ(tabOf(combined()), logs->tabCombinedLogs);
  // The two pointers are equal: the frame uses the form's own colouring table, not a copy, so a
  // change to the table reaches the frame.
  EXPECT_EQ(combined()->getExtText(), logs->extText_complogs);
  EXPECT_TRUE(logs->chkTimestamp->Checked());
  EXPECT_EQ(logs->chkTimestamp->Caption(), "Add Timestamp To Log Messages");
  EXPECT_TRUE(logs->radCombinedOnly->Checked());
  EXPECT_FALSE(logs->radAllLogs->Checked());
  EXPECT_EQ(logs->radCombinedOnly->Caption(), "Combined Only");
  EXPECT_EQ(logs->radAllLogs->Caption(), "All Logs");
  EXPECT_EQ(logs->btnSaveToFile->Caption(), "Save To File");
  EXPECT_EQ(logs->btnClearAllLogs->Caption(), "Clear All Logs for ALL Tabs");
  EXPECT_EQ(logs->btnPlaybackLog->Caption(), "PLAYBACK LOG");
  EXPECT_NO_THROW(logs->btnPlaybackLog->Click());  // without effect
  EXPECT_NE(logs->frameHelpInstructionsLite1, nullptr);

  // The colouring table, slot by slot: source, font (colour, size, style) and back colour.
  TJvExtendedTextAttributes* table = logs->extText_complogs;
  EXPECT_EQ(table->delimiter, ":");
  struct Slot {
    std::string source;
    TColor color;
    int size;
    TFontStyles style;
    TColor back;
  };
  // The position in this list is the slot number in the table, so moving an entry changes what is
  // tested. Sizes and styles are spelled out even where they match the neighbours, since each slot
  // carries its own font.
  const std::vector<Slot> slots = {
      {"RESULT_RETURNED_BY_STEP", clBlue, 8, 0, clWhite},
      {"processFailure", clRed, 8, 0, clSilver},
      {"Execute", clOlive, 10, fsItalic, clSilver},
      {"Failed", clMaroon, 8, fsBold | fsItalic, clSilver},
      {"TimeOut", clWhite, 8, 0, clMaroon},
      {"STATE MACHINE COMPLETED", RGB(51, 153, 0), 8, fsBold | fsItalic, clSilver},
      {"Triggering step execution.  Bookmark", clBlue, 8, 0, clSilver},
      {"LATE DELIVERY FROM ZIREDU", clOlive, 8, fsBold | fsItalic, clWhite},
      {"TErrorObject", clWindowText, 8, 0, RGB(255, 153, 153)},
      {"", clWindowText, 8, 0, clWhite},
  };
  for (size_t i = 0; i < slots.size(); ++i) {
    // Adds the slot number to any failure below, which would otherwise not tell which row was
    // wrong.
    SCOPED_TRACE(i);
    EXPECT_EQ(table->font_src[i], slots[i].source);
    EXPECT_EQ(table->font_backcolor[i], slots[i].back);
    const TFont* font = table->GetFont(int32_t(i));
    EXPECT_EQ(font->Color(), slots[i].color);
    EXPECT_EQ(font->Size(), slots[i].size);
    EXPECT_EQ(font->Style(), slots[i].style);
  }

  // The byte E9 has to come back unchanged, which shows that the status text is not converted on
  // its way to the control.
  logs->setStatusText("saved \xE9", clRed);
  EXPECT_EQ(logs->StatusBar1->SimpleText(), "saved \xE9");
  EXPECT_EQ(logs->StatusBar1->Font().Color(), clRed);
}

TEST_F(ComponentLogsFormTest, StartUpEntersTheCombinedTabAndShowsItsDiagnostic) {
  showLogs();
  EXPECT_EQ(itemsOf(logs->comboComponentList), Lines{"COMBINED LOGS"});
  // Each entry carries its tab sheet as the attached object. Choosing an entry finds the page
  // through this object, not through the text, which here differs from the tab's caption
  // "Combined".
  EXPECT_EQ(logs->comboComponentList->Items()->Objects(0), logs->tabCombinedLogs);
  EXPECT_EQ(combined()->pagMain->TabPosition(), tpLeft);
  EXPECT_EQ(combined()->pagMain->ActivePage(), combined()->tabDiagnostic);
  EXPECT_TRUE(sink->contains("EXITING WMStartup for: frmComponentLogs"));
  EXPECT_TRUE(handlerErrors.empty());
}

TEST_F(ComponentLogsFormTest, LinesFromAWorkerReachTheWindowOnTheGuiThread) {
  openLogs();
  // Moves the clock off the full second so that the milliseconds in the expected stamps are not
  // all zero.
  clock_->advance(5);  // 10:00:00.005
  msgtest::Worker worker;
  worker.call([] {
    // The blanks around the name are trimmed, so this line lands in the same log as the two that
    // follow under "TSkype".
    postComponentLogMessage("normal line", COMPONENT_LOG_KIND_NORMAL, " TSkype ");
    postComponentDiagnosticMessage("diagnostic line", "TSkype");
    postComponentErrorMessage("error line", "TSkype");
    postComponentLogMessage(std::string(COMBINED_LOG_MARKER) + "cpu 12%", 0, "TCpuUsage");
  });
  // The worker has finished posting, yet nothing is shown. The lines wait in the queue of the GUI
  // thread, and only that thread touches the controls.
  EXPECT_EQ(combined()->memoMessages->Lines()->Count(), 0);  // not yet pumped
  pumpUntilIdle();
  EXPECT_TRUE(handlerErrors.empty());

  // The combined log puts the component name in braces and the time before the text, and each kind
  // goes to its own memo. The component's own frame below shows the bare text, because "Combined
  // Only" is the default choice for timestamps.
  EXPECT_EQ(linesOf(combined()->memoMessages), Lines{"{TSkype}10:00:00:005 - normal line"});
  EXPECT_EQ(linesOf(combined()->memoDiagnosticMessages),
            Lines{"{TSkype}10:00:00:005 - diagnostic line"});
  EXPECT_EQ(linesOf(combined()->memoErrorMessages), Lines{"{TSkype}10:00:00:005 - error line"});

  TframeMessageNormDiagError* skype = frameOf("TSkype");
  ASSERT_NE(skype, nullptr);
  EXPECT_EQ(skype->Name(), "TSkype_ndeFrame");
  EXPECT_EQ(linesOf(skype->memoMessages), Lines{"normal line"});
  EXPECT_EQ(linesOf(skype->memoDiagnosticMessages), Lines{"diagnostic line"});
  EXPECT_EQ(linesOf(skype->memoErrorMessages), Lines{"error line"});

  // The marked line shows only under its component, without the marker.
  TframeMessageNormDiagError* cpu = frameOf("TCpuUsage");
  ASSERT_NE(cpu, nullptr);
  EXPECT_EQ(linesOf(cpu->memoMessages), Lines{"cpu 12%"});
  // Only the line from TSkype is counted. The marked one would have made this 2.
  EXPECT_EQ(combined()->memoMessages->Lines()->Count(), 1);

  // There is no "COMBINED LOGS" entry because the form was never shown. Sorting puts TCpuUsage
  // first although it was posted last, so TSkype is at index 1.
  EXPECT_EQ(itemsOf(logs->comboComponentList), (Lines{"TCpuUsage", "TSkype"}));
  EXPECT_EQ(logs->comboComponentList->Items()->Objects(1), tabOf(skype));
  // The first error brings in "Combined" as well as the component, because the combined log then
  // holds an error too. TCpuUsage sent no error and is missing.
  EXPECT_EQ(itemsOf(logs->comboComponentList_errors), (Lines{"Combined", "TSkype"}));
}

TEST_F(ComponentLogsFormTest, TimestampSettingsDecideWhichLogsShowTheTime) {
  struct Case {
    bool timestamp, allLogs;
    std::string combined, component;
  };
  // The check box rules over both logs: when it is off, the combined log loses the name in braces
  // along with the time, and the radio buttons make no difference. When it is on, they decide only
  // whether the component's log gets the time as well.
  const std::vector<Case> cases = {
      {true, false, "{TRovio}10:00:00:000 - moved", "moved"},
      {true, true, "{TRovio}10:00:00:000 - moved", "10:00:00:000 - moved"},
      {false, false, "moved", "moved"},
      {false, true, "moved", "moved"},
  };
  for (const Case& c : cases) {
    // A new form for each case keeps every memo at exactly one line and starts from the default
    // settings.
    openLogs();
    logs->chkTimestamp->SetChecked(c.timestamp);
    (c.allLogs ? logs->radAllLogs : logs->radCombinedOnly)->SetChecked(true);
    postComponentLogMessage("moved", 0, "TRovio");
    pumpUntilIdle();
    EXPECT_EQ(linesOf(combined()->memoMessages), Lines{c.combined}) << c.timestamp << c.allLogs;
    EXPECT_EQ(linesOf(frameOf("TRovio")->memoMessages), Lines{c.component})
        << c.timestamp << c.allLogs;
    FreeAndNil(logs);
  }
}

TEST_F(ComponentLogsFormTest, LaterLinesReuseTheComponentsLogAndErrorsAreListedOnce) {
  openLogs();
  logs->chkTimestamp->SetChecked(false);
  // The first line creates the tab and its list entries and the next two must find them again. A
  // failed lookup would show up as a second TSkype tab or a repeated entry.
  for (int i = 0; i < 3; ++i) postComponentErrorMessage("e" + std::to_string(i), "TSkype");
  pumpUntilIdle();
  EXPECT_EQ(linesOf(frameOf("TSkype")->memoErrorMessages), (Lines{"e0", "e1", "e2"}));
  EXPECT_EQ(itemsOf(logs->comboComponentList), Lines{"TSkype"});
  EXPECT_EQ(itemsOf(logs->comboComponentList_errors), (Lines{"Combined", "TSkype"}));
  EXPECT_EQ(tabCaptions(), (Lines{"Combined", "TSkype"}));
}

// Any trimmed name gets its tab, captioned with the name, in the order of first lines; the
// designed tab and frame names are kept where the name is an identifier the form does not use.
TEST_F(ComponentLogsFormTest, EveryComponentNameGetsItsOwnTab) {
  struct Case {
    std::string posted, name, tabName, frameName;
  };
  // An empty tabName or frameName means that the control stays unnamed, because a component name
  // must be a valid and unused identifier. For "7up" the tab can be called "tab7up", but
  // "7up_ndeFrame" starts with a digit, so that frame has no name. "robot.arm" fails for both
  // because of the dot.
  const std::vector<Case> cases = {
      {"TSkype", "TSkype", "tabTSkype", "TSkype_ndeFrame"},
      {" Skype Comm Manager ", "Skype Comm Manager", "", ""},
      {"robot.arm", "robot.arm", "", ""},
      {"caf\xE9 \x80", "caf\xE9 \x80", "", ""},
      {"CombinedLogs", "CombinedLogs", "", "CombinedLogs_ndeFrame"},  // tabCombinedLogs is taken
      {"7up", "7up", "tab7up", ""},
  };
  openLogs();
  logs->chkTimestamp->SetChecked(false);
  for (const Case& c : cases) postComponentDiagnosticMessage("hello " + c.name, c.posted);
  // Neither the tab nor the frame of "robot.arm" has a component name, so this second line proves
  // that an existing log is found by the name its lines carry.
  postComponentDiagnosticMessage("again", "robot.arm");
  pumpUntilIdle();
  // The first collected error is printed, since one refused name would make the checks below fail
  // in less obvious ways.
  ASSERT_TRUE(handlerErrors.empty()) << handlerErrors.front();

  Lines captions = {"Combined"};
  for (const Case& c : cases) {
    captions.push_back(c.name);
    TframeMessageNormDiagError* frame = frameOf(c.name);
    ASSERT_NE(frame, nullptr);
    TTabSheet* tab = tabOf(frame);
    ASSERT_NE(tab, nullptr) << c.name;
    EXPECT_EQ(tab->Caption(), c.name);
    EXPECT_EQ(tab->Name(), c.tabName) << c.name;
    EXPECT_EQ(frame->Name(), c.frameName) << c.name;
    EXPECT_EQ(frame->getExtText(), logs->extText_complogs);
    EXPECT_EQ(frame->pagMain->ActivePage(), frame->tabDiagnostic);
    const Lines expected =
        c.name == "robot.arm" ? Lines{"hello robot.arm", "again"} : Lines{"hello " + c.name};
    EXPECT_EQ(linesOf(frame->memoDiagnosticMessages), expected) << c.name;
    // The list is sorted while the tabs follow the order of posting, so the entry is looked up by
    // its text instead of by the loop's position.
    const int entry = logs->comboComponentList->Items()->IndexOf(c.name);
    ASSERT_GE(entry, 0) << c.name;
    EXPECT_EQ(logs->comboComponentList->Items()->Objects(entry), tab);
  }
  EXPECT_EQ(tabCaptions(), captions);
  // Equal to the number of cases because the form has not been shown, so there is no combined
  // entry to add one.
  EXPECT_EQ(logs->comboComponentList->Items()->Count(), int(cases.size()));
  // Without timestamps the combined tab shows the bare message.
  EXPECT_EQ(combined()->memoDiagnosticMessages->Lines()->Strings(1), "hello Skype Comm Manager");
}

TEST_F(ComponentLogsFormTest, ClearingAFramesErrorsTakesOnlyItsTabOffHaveErrors) {
  showLogs();
  postComponentErrorMessage("broke", "TSkype");
  postComponentErrorMessage("broke too", "robot arm");
  pumpUntilIdle();
  // The order ignores case: "robot arm" stands before "TSkype", although a capital T sorts before
  // a small r by byte value.
  EXPECT_EQ(itemsOf(logs->comboComponentList_errors), (Lines{"Combined", "robot arm", "TSkype"}));
  EXPECT_EQ(logs->comboComponentList_errors->Items()->Objects(0), logs->tabCombinedLogs);

  TframeMessageNormDiagError* skype = frameOf("TSkype");
  // Emptying the other two logs must leave the entry alone, since the list depends on the error
  // log only.
  skype->clearMessages();
  skype->clearDiagnostic();
  EXPECT_EQ(itemsOf(logs->comboComponentList_errors), (Lines{"Combined", "robot arm", "TSkype"}));
  skype->clearErrors();
  EXPECT_EQ(itemsOf(logs->comboComponentList_errors), (Lines{"Combined", "robot arm"}));
  // The combined entry goes with the combined log's own errors, even though "robot arm" still has
  // one in its frame.
  combined()->clearErrors();
  EXPECT_EQ(itemsOf(logs->comboComponentList_errors), Lines{"robot arm"});
  frameOf("robot arm")->clearAllLogs();
  EXPECT_EQ(itemsOf(logs->comboComponentList_errors), Lines{});

  // A new error enters the tab again.
  postComponentErrorMessage("again", "TSkype");
  pumpUntilIdle();
  EXPECT_EQ(itemsOf(logs->comboComponentList_errors), (Lines{"Combined", "TSkype"}));
}

TEST_F(ComponentLogsFormTest, OnlyAnExactLeadingMarkerKeepsALineOffTheCombinedTab) {
  const std::string marker = COMBINED_LOG_MARKER;
  std::string lower = marker;
  // tolower is defined only for values of unsigned char and EOF, so the cast is needed where plain
  // char is signed.
  for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  struct Case {
    std::string message, onComponent;
    bool onCombined;
  };
  // The marker must stand at the very start and match in case; otherwise it is ordinary text and
  // stays in the line. A message that is nothing but the marker still adds one line to the
  // component's log, an empty one, and none to the combined log.
  const std::vector<Case> cases = {
      {marker + "cpu 12%", "cpu 12%", false},
      {marker, "", false},
      {lower + "cpu", lower + "cpu", true},
      {"cpu " + marker, "cpu " + marker, true},
  };
  for (const Case& c : cases) {
    openLogs();
    logs->chkTimestamp->SetChecked(false);
    postComponentErrorMessage(c.message, "TCpuUsage");
    pumpUntilIdle();
    // For the bare marker this expects a vector with one empty string, which is not the same as an
    // empty vector: the line must exist.
    EXPECT_EQ(linesOf(frameOf("TCpuUsage")->memoErrorMessages), Lines{c.onComponent});
    EXPECT_EQ(linesOf(combined()->memoErrorMessages), c.onCombined ? Lines{c.message} : Lines{});
    // An error line lists the combined tab either way.
    EXPECT_EQ(itemsOf(logs->comboComponentList_errors), (Lines{"Combined", "TCpuUsage"}));
    FreeAndNil(logs);
  }
}

TEST_F(ComponentLogsFormTest, WindowRefusesWhatIsNoComponentLogLine) {
  openLogs();
  // The method name that starts each expected message, here the handler of the log window.
  const std::string where = "(TfrmComponentLogs.WinHandleStable1_WndProc) ";

  // Says that no object comes with the message: the second parameter is 0, so the form has nothing
  // to read a line from.
  ASSERT_TRUE(PostMessage(logWindow(), WM_COMPONENT_LOG_MESSAGE, POSTED_WPARAM_NOTIFICATION, 0));
  // This object can be posted but does not offer the log line interface, so the form has to refuse
  // it after receiving it.
  postRaw(IPtr<IPostMessageUserData>(new TPostMessageUserData("plain")).get());
  postRaw(IPtr<IComponentLogMessage>(new TFakeLogLine("  ")).get());
  (new TComponent(logs))->SetName("TBusy_ndeFrame");
  // The component created just above already holds the name "TBusy_ndeFrame", which the frame for
  // TBusy would get. The form finds it under that name and refuses the line because it is not a
  // log frame.
  postComponentLogMessage("text", 0, "TBusy");
  pumpUntilIdle();

  // Messages leave the queue in the order they were posted, so the errors are compared as a list.
  // Each bad message gives exactly one error and does not stop the next from being handled.
  EXPECT_EQ(handlerErrors,
            (Lines{where + "Received an unassigned post message user data object.",
                   where + "Received a post message user data object that was not a component log "
                           "message object.",
                   where + "The provided component name is empty.",
                   where + "The component named(TBusy is not a component log form (NDE)."}));
  // The form stays usable.
  handlerErrors.clear();
  postComponentLogMessage("fine", 0, "TOther");
  pumpUntilIdle();
  EXPECT_TRUE(handlerErrors.empty());
  EXPECT_NE(logs->findComponentLogFrame("TOther"), nullptr);
}

TEST_F(ComponentLogsFormTest, LinesAreDroppedWhileTheApplicationCloses) {
  openLogs();
  // The test keeps its own reference, so the object outlives the message and its count can be read
  // at the end.
  IPtr<TComponentLogMessage> line(new TComponentLogMessage("bye", "TMain", 0));
  // Set before the pump, because the form checks it when the line arrives and not when it is
  // posted.
  applicationClosing = true;
  postRaw(line.get());
  pumpUntilIdle();
  EXPECT_TRUE(handlerErrors.empty());
  EXPECT_EQ(logs->findComponentLogFrame("TMain"), nullptr);
  EXPECT_EQ(combined()->memoMessages->Lines()->Count(), 0);
  EXPECT_EQ(line->RefCount(), 1);  // the message's reference went back
}

TEST_F(ComponentLogsFormTest, ChoosingAListEntryBringsItsTabAndLogToTheFront) {
  showLogs();
  postComponentErrorMessage("broke", "TSkype");
  postComponentLogMessage("fine", 0, "TRovio");
  pumpUntilIdle();
  TframeMessageNormDiagError* skype = frameOf("TSkype");
  TframeMessageNormDiagError* rovio = frameOf("TRovio");

  TComboBox* all = logs->comboComponentList;
  // selectItem acts like a user's choice and fires the selection handler. IndexOf supplies the
  // position because the list is sorted.
  ASSERT_TRUE(all->selectItem(all->Items()->IndexOf("TRovio")));
  EXPECT_EQ(logs->pagMain->ActivePage(), tabOf(rovio));
  EXPECT_EQ(rovio->pagMain->ActivePage(), rovio->tabDiagnostic);

  TComboBox* errors = logs->comboComponentList_errors;
  // Moves the frame to another page first, so that the errors page can only be in front because of
  // the choice. The same tab chosen from the full list would open its diagnostic page.
  skype->showMessagesTab();
  ASSERT_TRUE(errors->selectItem(errors->Items()->IndexOf("TSkype")));
  EXPECT_EQ(logs->pagMain->ActivePage(), tabOf(skype));
  EXPECT_EQ(skype->pagMain->ActivePage(), skype->tabErrors);
  ASSERT_TRUE(all->selectItem(all->Items()->IndexOf("COMBINED LOGS")));
  EXPECT_EQ(logs->pagMain->ActivePage(), logs->tabCombinedLogs);
  EXPECT_TRUE(handlerErrors.empty());
}

TEST_F(ComponentLogsFormTest, ChoosingWithoutEntryOrTabRaises) {
  openLogs();
  TComboBox* all = logs->comboComponentList;
  // Runs the action and returns the exception's message, or a fixed text when nothing was thrown,
  // so a missing exception fails the comparison. The handlers are called directly here, so
  // exceptions reach the test instead of the loop's collector.
  const auto messageOf = [](const std::function<void()>& action) {
    try {
      action();
    } catch (const Exception& e) {
      return e.Message;
    }
    return std::string("no exception");
  };
  // The handler is called by hand because an empty list offers nothing to select.
  EXPECT_EQ(messageOf([&] { all->OnSelect(all); }),
            "(TfrmComponentLogs.doSelectTab) No item is currently selected in the combo list box "
            "named: comboComponentList");
  // An entry with no attached tab sheet cannot lead to a page, and the form must say so instead of
  // using the null object.
  all->Items()->AddObject("ghost", nullptr);
  EXPECT_EQ(messageOf([&] { all->selectItem(0); }),
            "(TfrmComponentLogs.doSelectTab) No tab sheet associated with the component "
            "name(ghost) is unassigned.");
  // Owned by the form and freed with it. The page is real but holds no frame, so the tab is found
  // and the search for its frame fails.
  auto* bare = new TTabSheet(logs);
  bare->SetName("tabBare");
  bare->SetPageControl(logs->pagMain);
  all->Items()->AddObject("bare", bare);
  // "bare" sorts before "ghost", so its index is looked up and not assumed to be the last one.
  EXPECT_EQ(messageOf([&] { all->selectItem(all->Items()->IndexOf("bare")); }),
            "(TfrmComponentLogs.getNDEFrame) The tab sheet named(tabBare) does not contain an "
            "NDE frame.");
}

TEST_F(ComponentLogsFormTest, ClearAllLogsAsksAndOnYesEmptiesEveryFrame) {
  showLogs();
  postComponentErrorMessage("broke", "TSkype");
  postComponentDiagnosticMessage("note", "TRovio");
  pumpUntilIdle();
  const auto totalLines = [this] {
    int n = 0;
    for (TframeMessageNormDiagError* f : {combined(), frameOf("TSkype"), frameOf("TRovio")})
      for (TCustomMemo* m : {f->memoMessages, f->memoDiagnosticMessages, f->memoErrorMessages})
        n += m->Lines()->Count();
    return n;
  };
  // Two lines were posted and each appears in its component's log and in the combined log, which
  // makes 4.
  ASSERT_EQ(totalLines(), 4);

  // The script answers the dialogs in the order given here: the first click gets No and must
  // change nothing, the second gets Yes.
  vcl::ScopedDialogScript dialogs;
  dialogs.expect("Confirm")
      .kind(vcl::DialogKind::MessageDlg)
      .withText("Are you sure you want to clear ALL the logs?")
      .answer(mrNo);
  dialogs.expect("Confirm").withText("Are you sure you want to clear ALL the logs?").answer(mrYes);
  logs->btnClearAllLogs->Click();
  EXPECT_EQ(totalLines(), 4);
  EXPECT_EQ(itemsOf(logs->comboComponentList_errors), (Lines{"Combined", "TSkype"}));
  logs->btnClearAllLogs->Click();
  EXPECT_EQ(totalLines(), 0);
  EXPECT_EQ(itemsOf(logs->comboComponentList_errors), Lines{});
  EXPECT_EQ(tabCaptions(), (Lines{"Combined", "TSkype", "TRovio"}));  // the tabs stay
}

TEST_F(ComponentLogsFormTest, SaveToFileWritesAllTabsInTheDesignedLayout) {
  openLogs();
  // The literal is split because a hex escape takes in every hex digit that follows: without the
  // break, the "e" would be read as part of the escape.
  postComponentErrorMessage(
      "Stra\xDF"
      "e \x80 broke",
      "TSkype");
  postComponentLogMessage(std::string(COMBINED_LOG_MARKER) + "cpu 3%", 0, "Cpu Usage");
  pumpUntilIdle();
  // A tab without a frame adds nothing.
  auto* bare = new TTabSheet(logs);
  bare->SetPageControl(logs->pagMain);
  bare->SetCaption("bare");
  // Start-of-test lines keep the stamp 10:00:00:000 while the header shows 10:01:01. The
  // difference proves that the Date line is taken at saving time; its quarter of a second is not
  // printed.
  clock_->advance(61 * 1000 + 250);  // 10:01:01.250

  const std::string fileName = getSettingsFolder() + "all logs.txt";
  // The old content serves two checks: a cancelled dialog must leave it as it is, and a real save
  // must replace it, not append to it.
  ASSERT_TRUE(plat::writeWholeFile(fileName, "old content that is longer than nothing"));
  vcl::ScopedDialogScript dialogs;
  dialogs.expect("Save all logs").cancel();
  dialogs.expect("Save all logs")
      .kind(vcl::DialogKind::SaveFile)
      .whileShown([](const vcl::DialogRequest& r) {
        EXPECT_EQ(r.file.defaultExt, "txt");
        EXPECT_EQ(r.file.filter, "*.txt");
        EXPECT_EQ(r.file.initialDir, "c:\\temp");
        EXPECT_EQ(r.file.fileName, "");
      })
      .answerFile(fileName);
  logs->btnSaveToFile->Click();  // cancelled: nothing written
  std::string written;
  ASSERT_TRUE(plat::readWholeFile(fileName, written));
  EXPECT_EQ(written, "old content that is longer than nothing");

  logs->btnSaveToFile->Click();
  ASSERT_TRUE(plat::readWholeFile(fileName, written));
  // Tabs follow in page order, each with its diagnostic, error and message part even when empty,
  // and lines are indented by four blanks. The marked "cpu 3%" appears only under its component
  // and without the marker. Bytes above 7F are written unchanged.
  const std::string expected =
      "============================= ~~~BEGIN: TfrmComponentLogs ========================\r\n"
      "\r\n"
      "    Date: 01/05/26 10:01:01\r\n"
      "\r\n"
      "----------------------- TframeMessageNormDiagError: Combined----------------------- \r\n"
      "    ~~~ DIAGNOSTIC\r\n\r\n\r\n"
      "    ~~~ ERROR\r\n\r\n"
      "    {TSkype}10:00:00:000 - Stra\xDF"
      "e \x80 broke\r\n\r\n"
      "    ~~~ MESSAGES\r\n\r\n\r\n"
      "\r\n"
      "----------------------- TframeMessageNormDiagError: TSkype----------------------- \r\n"
      "    ~~~ DIAGNOSTIC\r\n\r\n\r\n"
      "    ~~~ ERROR\r\n\r\n"
      "    Stra\xDF"
      "e \x80 broke\r\n\r\n"
      "    ~~~ MESSAGES\r\n\r\n\r\n"
      "\r\n"
      "----------------------- TframeMessageNormDiagError: Cpu Usage----------------------- \r\n"
      "    ~~~ DIAGNOSTIC\r\n\r\n\r\n"
      "    ~~~ ERROR\r\n\r\n\r\n"
      "    ~~~ MESSAGES\r\n\r\n"
      "    cpu 3%\r\n\r\n"
      "\r\n"
      "============================= ~~~END: TfrmComponentLogs ========================\r\n";
  EXPECT_EQ(written, expected);
  // The clock has not been moved since the save, so building the text again gives the same Date
  // line.
  EXPECT_EQ(logs->getLogContents_all(), expected);
}

TEST_F(ComponentLogsFormTest, TwoFramesOnOneTabCannotBeSaved) {
  openLogs();
  // The form owns the second frame, so it is freed with the form. Its parent is the combined tab,
  // which then holds two frames, and it is unclear whose logs belong to the tab.
  auto* second = new TframeMessageNormDiagError(logs);
  second->SetParent(logs->tabCombinedLogs);
  try {
    logs->getLogContents_all();
    // Without this line the test would pass when nothing is thrown, as the only check sits in the
    // handler.
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(TfrmComponentLogs.getLogContents_all::doOneTab) There is more than one NDE frame "
              "on this tab: Combined");
  }
}

}  // namespace
