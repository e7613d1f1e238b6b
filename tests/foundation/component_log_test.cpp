// The component log: the line record, posting with and without a component-log window.
#include "foundation/logs/component_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/virtual_time.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/support/component_log_capture.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "plat/windows.h"
#include "rtl/exception.h"
#include "rtl/strings.h"

namespace {

using hubtest::pumpUntilIdle;
using Lines = std::vector<std::string>;

// Redirects the debug output into a capturing sink, where lines without a log window end up. The
// log window is opened separately by openLogs because some tests need it to be absent.
class ComponentLogTest : public msgtest::MessagingTest {
 protected:
  void SetUp() override {
    msgtest::MessagingTest::SetUp();
    sink = std::make_shared<plat::CapturingDebugSink>();
    previousSink = plat::setDebugSink(sink);
  }
  void TearDown() override {
    // Queued lines are delivered while the log window still exists. Then the window goes, the old
    // sink returns, and the messaging base, set up first, is torn down last.
    pumpUntilIdle();
    logs.reset();
    plat::setDebugSink(previousSink);
    msgtest::MessagingTest::TearDown();
  }
  void openLogs() { logs = std::make_unique<foundationtest::ComponentLogCapture>(); }

  std::shared_ptr<plat::CapturingDebugSink> sink;
  std::shared_ptr<plat::DebugSink> previousSink;
  std::unique_ptr<foundationtest::ComponentLogCapture> logs;
};

TEST_F(ComponentLogTest, LineRecordKeepsItsFieldsAndTrimsTheComponentName) {
  // The clock is virtual: it starts at 10:00:00, so 1234 ms later the time text reads
  // 10:00:01:234.
  clock_->advance(1234);
  IPtr<TComponentLogMessage> line(new TComponentLogMessage("  text  ", "  Skype ", 2));
  EXPECT_EQ(line->getName(), "TComponentLogMessage");
  EXPECT_EQ(line->ClassName(), "TComponentLogMessage");
  // The message keeps its outer blanks; only the component name is trimmed.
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
  // Three blanks are refused like an empty name, so the check applies to the trimmed text.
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
  // A handle left over from another test would take the line and hide the fallback checked here.
  ASSERT_EQ(getComponentLogWindowHandle(), HWND(0));
  EXPECT_NO_THROW(postComponentErrorMessage("it broke", "TMovieMaker"));
  EXPECT_EQ(sink->lines(),
            Lines{"(postComponentLogMessage - II) The global component log form reference is "
                  "unassigned.  Attempting to post the log message: (Component name: TMovieMaker) "
                  "message: it broke"});
}

TEST_F(ComponentLogTest, VanishedLogWindowDoesNotRaiseEither) {
  // Allocating and at once freeing a window leaves a nonzero handle that is no longer valid. The
  // line gets past the check for a missing window, and the post itself is what fails.
  HWND gone = AllocateHWnd([](TMessage&) {});
  DeallocateHWnd(gone);
  setComponentLogWindowHandle(gone);
  EXPECT_NO_THROW(postComponentLogMessage("late line", 0, "TShutdown"));
  // The handle outlives the test, so it is cleared for those that expect no log window.
  setComponentLogWindowHandle(0);
  ASSERT_EQ(sink->lines().size(), 1u);
  EXPECT_TRUE(sink->contains("(Component name: TShutdown) message: late line"));
}

TEST_F(ComponentLogTest, EmptyMessageRaises) {
  // With a window open, the exception can be put down to the blank text and not to a missing
  // destination.
  openLogs();
  try {
    postComponentLogMessage("   ", 0, "TSkype");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(postComponentLogMessage) Empty log message sent by component named: TSkype");
  }
}

TEST_F(ComponentLogTest, PostedLinesReachTheLogWindowWithTheirKind) {
  openLogs();
  // A byte above the ASCII range must arrive unchanged. The blanks around the name are trimmed,
  // since the lookup below finds the line under TSkype.
  postComponentLogMessage("normal \x80", COMPONENT_LOG_KIND_NORMAL, " TSkype ");
  postComponentDiagnosticMessage("diagnostic", "TSkype");
  postComponentErrorMessage("error", "TSkype");
  // Lines are posted, not sent, so the capture has nothing to show until the queue is pumped.
  pumpUntilIdle();
  EXPECT_EQ(logs->lines("TSkype", COMPONENT_LOG_KIND_NORMAL), Lines{"normal \x80"});
  EXPECT_EQ(logs->lines("TSkype", COMPONENT_LOG_KIND_DIAGNOSTIC), Lines{"diagnostic"});
  EXPECT_EQ(logs->lines("TSkype", COMPONENT_LOG_KIND_ERROR), Lines{"error"});
  // An empty sink shows that none of the three lines took the fallback route.
  EXPECT_TRUE(sink->lines().empty());
}

}  // namespace
