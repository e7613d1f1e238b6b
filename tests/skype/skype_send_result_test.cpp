// The report of a command sent to Skype: its text, its post to the subscribers, and the report
// of a fault the link survives.
#include "skype/skype_send_result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/virtual_time.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "skype/support/link_recorder.h"

namespace {

using skypetest::LinkRecorder;

// The command always stands in parentheses, so an empty one leaves "()", while an empty detail
// adds no line break at all. Bytes of 0x80 and above must come through unchanged in the command
// and in the detail.
TEST(SkypeSendResultText, LabelOutcomeCommandAndDetailOnALineOfItsOwn) {
  struct Case {
    std::string label, command, detail;
    bool succeeded;
    std::string text;
  };
  // The literals break after \xDF because a hex escape takes every hex digit that follows: joined,
  // the "e" would be read as part of the escape.
  const Case cases[] = {
      {"TSkypeSendMessageThread.doExecute", "#12 GET USER bob FULLNAME", "", true,
       "(TSkypeSendMessageThread.doExecute) SUCCEEDED: Sending command to skype - (#12 GET USER "
       "bob FULLNAME)"},
      {"TSkypeSendMessageThread.doExecute", "", "", false,
       "(TSkypeSendMessageThread.doExecute) FAILED: Sending command to skype - ()"},
      {"TSkypeCommManager.doWndProc", "SkypeSelector",
       "Accepting desired Skype instance for user name: bob", true,
       "(TSkypeCommManager.doWndProc) SUCCEEDED: Sending command to skype - (SkypeSelector)\r\n"
       "Accepting desired Skype instance for user name: bob"},
      {"x",
       "MESSAGE bob Gr\xFC\xDF"
       "e \x80\x9F",
       "d\xE9tail", false,
       "(x) FAILED: Sending command to skype - (MESSAGE bob Gr\xFC\xDF"
       "e \x80\x9F)\r\nd\xE9tail"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(skypeSendCommandResultText(c.label, c.command, c.detail, c.succeeded), c.text);
}

// Members are built in the order declared and destroyed in reverse, so the virtual time is in
// place before the recorder exists and outlasts it.
class SkypeSendResultTest : public ::testing::Test {
 protected:
  hubtest::VirtualTime time_;
  LinkRecorder recorder_;
};

TEST_F(SkypeSendResultTest, PostsTheResultToTheSubscribersMarkedByItsPoster) {
  postSkypeSendCommandResult(
      &recorder_.subscribers(), "TSkypeCommManager.postSkypeSendCommandResult",
      "TSkypeCommManager.initiateSkype(succeeded)::x",
      "Sending BROADCAST message: BroadcastMessageSkypeControlAPIDiscover", "", true);
  // A null list must be harmless, which the single recorded result below proves.
  postSkypeSendCommandResult(nullptr, "nobody", "label", "command", "", true);  // no list: nothing
  hubtest::pumpUntilIdle();
  ASSERT_EQ(recorder_.results.size(), 1u);
  EXPECT_EQ(recorder_.results[0].text,
            "(TSkypeCommManager.initiateSkype(succeeded)::x) SUCCEEDED: Sending command to skype - "
            "(Sending BROADCAST message: BroadcastMessageSkypeControlAPIDiscover)");
  EXPECT_TRUE(recorder_.results[0].succeeded);
  EXPECT_EQ(recorder_.results[0].postedBy, "TSkypeCommManager.postSkypeSendCommandResult");
  EXPECT_TRUE(recorder_.logLines.empty());
}

TEST_F(SkypeSendResultTest, AFaultGoesAsItsTextToTheSubscribersAndToTheErrorLog) {
  reportSkypeLinkFault(&recorder_.subscribers(), "poster", "(A.b) It went wrong \x80.");
  reportSkypeLinkFault(nullptr, "poster", "(A.b) Only the log.");
  hubtest::pumpUntilIdle();
  // Two faults give one result but two log lines: a null list skips the subscribers and still
  // writes to the error log.
  ASSERT_EQ(recorder_.results.size(), 1u);
  EXPECT_EQ(recorder_.results[0].text, "(A.b) It went wrong \x80.");
  EXPECT_FALSE(recorder_.results[0].succeeded);
  EXPECT_EQ(recorder_.results[0].postedBy, "poster");
  ASSERT_EQ(recorder_.logLines.size(), 2u);
  EXPECT_EQ(recorder_.logLines[0].componentName, "SKYPE_COMM_MGR");
  EXPECT_EQ(recorder_.logLines[0].kind, 2);  // error
  EXPECT_EQ(recorder_.logLines[0].message, "(A.b) It went wrong \x80.");
  EXPECT_EQ(recorder_.logLines[1].message, "(A.b) Only the log.");
}

TEST_F(SkypeSendResultTest, ASubscriberWhoseQueueIsFullDoesNotStopTheReport) {
  // The subscriber's thread has not taken its messages for a while: its queue is full (1816).
  while (PostMessage(recorder_.window(), WM_NULL, 0, 0)) {
  }
  // The loop ends on the first refused post, and the error code has to be read before another call
  // can replace it.
  ASSERT_EQ(GetLastError(), 1816u);
  EXPECT_NO_THROW(postSkypeSendCommandResult(&recorder_.subscribers(), "p", "l", "c", "", true));
  EXPECT_NO_THROW(reportSkypeLinkFault(&recorder_.subscribers(), "p", "(A.b) x"));
  // Pumping drains the filler messages. Both reports made while the queue was full are lost, not
  // kept for a later try.
  hubtest::pumpUntilIdle();
  EXPECT_TRUE(recorder_.results.empty());
  // The failed posts must not cost the subscriber its place in the list: with room in the queue
  // again, the same list delivers this result.
  postSkypeSendCommandResult(&recorder_.subscribers(), "p", "l", "c", "", true);
  hubtest::pumpUntilIdle();
  EXPECT_EQ(recorder_.resultTexts(),
            std::vector<std::string>{"(l) SUCCEEDED: Sending command to skype - (c)"});
}

}  // namespace
