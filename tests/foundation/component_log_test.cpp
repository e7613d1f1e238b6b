// The component log: the line record, posting with and without a component-log window, and the
// component-log window that sorts the lines into the combined log, per-component logs and the
// "Have Errors" list.
#include "foundation/logs/component_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/virtual_time.h"
#include "foundation/logs/component_log_window.h"
#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/win_handle_stable.h"
#include "foundation/messaging/window_messages.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "vcl/application.h"

namespace {

using hubtest::pumpUntilIdle;

std::vector<std::string> linesOf(const TStrings& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

using Lines = std::vector<std::string>;

// A line object that does everything the form asks, with any component name (the real record
// refuses an empty one).
class TFakeLogLine : public TPostMessageUserData, public virtual IComponentLogMessage {
 public:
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

class ComponentLogTest : public msgtest::MessagingTest {
 protected:
  void SetUp() override {
    msgtest::MessagingTest::SetUp();
    hubtest::collectLoopErrors(handlerErrors);
    sink = std::make_shared<plat::CapturingDebugSink>();
    previousSink = plat::setDebugSink(sink);
  }
  void TearDown() override {
    pumpUntilIdle();
    FreeAndNil(logs);
    applicationClosing = false;
    hubtest::stopCollectingLoopErrors();
    plat::setDebugSink(previousSink);
    msgtest::MessagingTest::TearDown();
  }
  void openLogs() { logs = Construct<TfrmComponentLogs>(nullptr); }
  HWND logWindow() const { return logs->WinHandleStable1_->winHandle_stable(); }
  void postRaw(IPostMessageUserData* obj) {
    PostMessageWithUserDataIntf(logWindow(), WM_COMPONENT_LOG_MESSAGE, POSTED_WPARAM_INTERFACE,
                                obj);
  }

  std::shared_ptr<plat::CapturingDebugSink> sink;
  std::shared_ptr<plat::DebugSink> previousSink;
  TfrmComponentLogs* logs = nullptr;
  std::vector<std::string> handlerErrors;
};

TEST_F(ComponentLogTest, LineRecordKeepsItsFieldsAndTrimsTheComponentName) {
  clock_->advance(1234);
  IPtr<TComponentLogMessage> line(new TComponentLogMessage("  text  ", "  Skype ", 2));
  EXPECT_EQ(line->getName(), "TComponentLogMessage");
  EXPECT_EQ(line->ClassName(), "TComponentLogMessage");
  EXPECT_EQ(line->getMessage(), "  text  ");
  EXPECT_EQ(line->getComponentName(), "Skype");
  EXPECT_EQ(line->getKind(), 2);
  EXPECT_EQ(line->getTimestamp(), Now());
  EXPECT_EQ(line->getTimeText(), "10:00:01:234");
  line->setMessage("other");
  EXPECT_EQ(line->getMessage(), "other");

  IPtr<IComponentLogMessage> asLine;
  EXPECT_TRUE(Supports<IComponentLogMessage>(line, asLine));
  EXPECT_EQ(GUIDToString(IComponentLogMessage::IID), "{2045B840-23D7-4A63-A661-FE6B877D04BA}");
}

TEST_F(ComponentLogTest, LineRecordRefusesAnEmptyComponentName) {
  for (const char* name : {"", "   "}) {
    try {
      IPtr<TComponentLogMessage> line(new TComponentLogMessage("text", name, 0));
      ADD_FAILURE() << "no exception for '" << name << "'";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "(TComponentLogMessage.Create) The component name must not be empty.");
    }
  }
}

TEST_F(ComponentLogTest, WithoutALogWindowTheLineGoesToTheDebugOutput) {
  ASSERT_EQ(getComponentLogWindowHandle(), HWND(0));
  EXPECT_NO_THROW(postComponentErrorMessage("it broke", "TMovieMaker"));
  EXPECT_EQ(sink->lines(),
            Lines{"(postComponentLogMessage - II) The global component log form reference is "
                  "unassigned.  Attempting to post the log message: (Component name: TMovieMaker) "
                  "message: it broke"});
}

TEST_F(ComponentLogTest, VanishedLogWindowDoesNotRaiseEither) {
  HWND gone = AllocateHWnd([](TMessage&) {});
  DeallocateHWnd(gone);
  setComponentLogWindowHandle(gone);
  EXPECT_NO_THROW(postComponentLogMessage("late line", 0, "TShutdown"));
  setComponentLogWindowHandle(0);
  ASSERT_EQ(sink->lines().size(), 1u);
  EXPECT_TRUE(sink->contains("(Component name: TShutdown) message: late line"));
}

TEST_F(ComponentLogTest, EmptyMessageRaises) {
  openLogs();
  try {
    postComponentLogMessage("   ", 0, "TSkype");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(postComponentLogMessage) Empty log message sent by component named: TSkype");
  }
}

TEST_F(ComponentLogTest, FormBecomesTheLogWindowAndLetsGoWhenFreed) {
  openLogs();
  EXPECT_NE(getComponentLogWindowHandle(), HWND(0));
  EXPECT_EQ(getComponentLogWindowHandle(), logWindow());
  FreeAndNil(logs);
  EXPECT_EQ(getComponentLogWindowHandle(), HWND(0));
  EXPECT_NO_THROW(postComponentLogMessage("after", 0, "TLate"));
  EXPECT_TRUE(sink->contains("(Component name: TLate) message: after"));
}

TEST_F(ComponentLogTest, LinesFromAWorkerReachTheWindowOnTheGuiThread) {
  openLogs();
  clock_->advance(5);  // 10:00:00.005
  msgtest::Worker worker;
  worker.call([] {
    postComponentLogMessage("normal line", COMPONENT_LOG_KIND_NORMAL, " TSkype ");
    postComponentDiagnosticMessage("diagnostic line", "TSkype");
    postComponentErrorMessage("error line", "TSkype");
    postComponentLogMessage(std::string(COMBINED_LOG_MARKER) + "cpu 12%", 0, "TCpuUsage");
  });
  EXPECT_EQ(logs->frameMessageNormDiagError_combined->memoMessages.Count(), 0);  // not yet pumped
  pumpUntilIdle();
  EXPECT_TRUE(handlerErrors.empty());

  TComponentLogFrame* combined = logs->frameMessageNormDiagError_combined;
  EXPECT_EQ(linesOf(combined->memoMessages), Lines{"{TSkype}10:00:00:005 - normal line"});
  EXPECT_EQ(linesOf(combined->memoDiagnosticMessages),
            Lines{"{TSkype}10:00:00:005 - diagnostic line"});
  EXPECT_EQ(linesOf(combined->memoErrorMessages), Lines{"{TSkype}10:00:00:005 - error line"});

  TComponentLogFrame* skype = logs->findComponentLogFrame("TSkype");
  ASSERT_NE(skype, nullptr);
  EXPECT_EQ(skype->Name(), "TSkype_ndeFrame");
  EXPECT_EQ(linesOf(skype->memoMessages), Lines{"normal line"});
  EXPECT_EQ(linesOf(skype->memoDiagnosticMessages), Lines{"diagnostic line"});
  EXPECT_EQ(linesOf(skype->memoErrorMessages), Lines{"error line"});

  // The marked line shows only under its component, without the marker.
  TComponentLogFrame* cpu = logs->findComponentLogFrame("TCpuUsage");
  ASSERT_NE(cpu, nullptr);
  EXPECT_EQ(linesOf(cpu->memoMessages), Lines{"cpu 12%"});
  EXPECT_EQ(combined->memoMessages.Count(), 1);

  EXPECT_EQ(linesOf(logs->comboComponentList), (Lines{"TCpuUsage", "TSkype"}));
  EXPECT_EQ(logs->comboComponentList.Objects(1), skype);
  EXPECT_EQ(linesOf(logs->comboComponentList_errors), (Lines{"Combined", "TSkype"}));
}

TEST_F(ComponentLogTest, TimestampSettingsDecideWhichLogsShowTheTime) {
  struct Case {
    bool timestamp, allLogs;
    std::string combined, component;
  };
  const std::vector<Case> cases = {
      {true, false, "{TRovio}10:00:00:000 - moved", "moved"},
      {true, true, "{TRovio}10:00:00:000 - moved", "10:00:00:000 - moved"},
      {false, false, "moved", "moved"},
      {false, true, "moved", "moved"},
  };
  for (const Case& c : cases) {
    openLogs();
    logs->chkTimestamp = c.timestamp;
    logs->radAllLogs = c.allLogs;
    postComponentLogMessage("moved", 0, "TRovio");
    pumpUntilIdle();
    EXPECT_EQ(linesOf(logs->frameMessageNormDiagError_combined->memoMessages), Lines{c.combined})
        << c.timestamp << c.allLogs;
    EXPECT_EQ(linesOf(logs->findComponentLogFrame("TRovio")->memoMessages), Lines{c.component})
        << c.timestamp << c.allLogs;
    FreeAndNil(logs);
  }
}

TEST_F(ComponentLogTest, LaterLinesReuseTheComponentsLogAndErrorsAreListedOnce) {
  openLogs();
  logs->chkTimestamp = false;
  for (int i = 0; i < 3; ++i) postComponentErrorMessage("e" + std::to_string(i), "TSkype");
  pumpUntilIdle();
  EXPECT_EQ(linesOf(logs->findComponentLogFrame("TSkype")->memoErrorMessages),
            (Lines{"e0", "e1", "e2"}));
  EXPECT_EQ(linesOf(logs->comboComponentList), Lines{"TSkype"});
  EXPECT_EQ(linesOf(logs->comboComponentList_errors), (Lines{"Combined", "TSkype"}));
}

TEST_F(ComponentLogTest, WindowRefusesWhatIsNoComponentLogLine) {
  openLogs();
  const std::string where = "(TfrmComponentLogs.WinHandleStable1_WndProc) ";

  ASSERT_TRUE(PostMessage(logWindow(), WM_COMPONENT_LOG_MESSAGE, POSTED_WPARAM_NOTIFICATION, 0));
  postRaw(IPtr<IPostMessageUserData>(new TPostMessageUserData("plain")).get());
  postRaw(IPtr<IComponentLogMessage>(new TFakeLogLine("  ")).get());
  (new TComponent(logs))->SetName("TBusy_ndeFrame");
  postComponentLogMessage("text", 0, "TBusy");
  pumpUntilIdle();

  EXPECT_EQ(handlerErrors,
            (Lines{where + "Received an unassigned post message user data object.",
                   where + "Received a post message user data object that was not a component log "
                           "message object.",
                   where + "The provided component name is empty.",
                   where + "The component named(TBusy is not a component log form (NDE)."}));
}

TEST_F(ComponentLogTest, LinesAreDroppedWhileTheApplicationCloses) {
  openLogs();
  IPtr<TComponentLogMessage> line(new TComponentLogMessage("bye", "TMain", 0));
  applicationClosing = true;
  postRaw(line.get());
  pumpUntilIdle();
  EXPECT_TRUE(handlerErrors.empty());
  EXPECT_EQ(logs->findComponentLogFrame("TMain"), nullptr);
  EXPECT_EQ(logs->frameMessageNormDiagError_combined->memoMessages.Count(), 0);
  EXPECT_EQ(line->RefCount(), 1);  // the message's reference went back
}

TEST_F(ComponentLogTest, LogFrameKeepsAtMostItsMaximumLines) {
  TComponentLogFrame frame(nullptr);
  for (int i = 0; i <= TComponentLogFrame::kMaxLines; ++i) frame.addMessage(std::to_string(i), 1);
  ASSERT_EQ(frame.memoDiagnosticMessages.Count(), TComponentLogFrame::kMaxLines);
  EXPECT_EQ(frame.memoDiagnosticMessages[0], "1");
  EXPECT_EQ(frame.memoMessages.Count(), 0);
}

}  // namespace
