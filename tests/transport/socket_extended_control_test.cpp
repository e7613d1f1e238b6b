// The extended socket control: its report, its memo log and what each event does with and
// without a user handler, over loopback on the virtual clock.
#include "transport/socket_extended_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/logs/errors_log.h"
#include "foundation/messaging/application_closing.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "plat/socket_server.h"
#include "rtl/strings.h"
#include "transport/socket_error_texts.h"
#include "transport/support/loopback_fixture.h"

namespace {

// Exposes the background-exception step.
class TTestControl : public TWSocketExtendedControl {
 public:
  using TWSocketExtendedControl::HandleBackgroundException;
};

std::string readLog() {
  std::string data;
  plat::readWholeFile(errorsLogFileName(), data);
  return data;
}

// The control writes its log into a string list owned by the fixture, so tests read the outcome of
// each event from there. The control keeps a plain pointer to that list.
class ExtendedControlTest : public sockettest::LoopbackTest {
 protected:
  void SetUp() override { control.memoLog = &memo; }
  // applicationClosing is global. Left true by one test, it would silence the logging that later
  // tests wait for.
  void TearDown() override {
    applicationClosing = false;
    LoopbackTest::TearDown();
  }
  bool memoHas(const std::string& text) const {
    for (int i = 0; i < memo.Count(); ++i)
      if (memo[i].find(text) != std::string::npos) return true;
    return false;
  }

  TTestControl control;
  TStringList memo;
};

// Five lines with a limit of 3 lose "1" and "2", then the new line is added, which makes four. The
// limit therefore counts the old lines only.
TEST_F(ExtendedControlTest, LogLineKeepsAtMostTheLimitOfOldLinesPlusTheNewOne) {
  for (const char* l : {"1", "2", "3", "4", "5"}) memo.Add(l);
  control.maxMemoLogLines = 3;
  // Set beforehand so that the check below can show that logging an ordinary line clears the last
  // error.
  control.lastError = IPtr<IErrorObject>(new TErrorObject("old"));
  control.logLine("new");
  ASSERT_EQ(memo.Count(), 4);
  EXPECT_EQ(memo.Text(), "3\r\n4\r\n5\r\nnew\r\n");
  EXPECT_FALSE(control.lastError);
  control.maxMemoLogLines = 0;  // no limit: nothing is added either
  control.logLine("ignored");
  EXPECT_EQ(memo.Count(), 4);
  // The limit is raised above the current count, so only the closing flag can explain why the next
  // line is not added.
  control.maxMemoLogLines = 10;
  applicationClosing = true;
  control.logLine("closing");
  EXPECT_EQ(memo.Count(), 4);
}

// The first report is made before connectionType is touched, so it also fixes the default, which
// is incoming. An incoming report for 10061 leaves out the address, an outgoing one includes it.
TEST_F(ExtendedControlTest, ReportLayoutByConnectionType) {
  control.Addr = "10.0.0.9";
  control.Port = "81";
  const std::string tail =
      "\r\n Socket error.  Details below.\r\n\r\nException class name (if any): EX\r\nError "
      "Code: " +
      socketErrorToString(10061) + "\r\nError Message: msg\r\n";
  EXPECT_EQ(control.socketErrorReport("msg", "EX", 10061), "\r\nConnection Type: Incoming" + tail);
  control.connectionType = tsecOutgoing;
  EXPECT_EQ(control.socketErrorReport("msg", "EX", 10061),
            "\r\nConnection Type: Outgoing\r\n    --> Addr:Port = 10.0.0.9:81" + tail);
  control.connectionType = tsecNone;
  // 10049 (address not available) shows the address whatever the connection type.
  EXPECT_EQ(control.socketErrorReport("msg", "EX", 10049),
            "\r\nConnection Type: None\r\n    --> Addr:Port = 10.0.0.9:81\r\n Socket error.  "
            "Details below.\r\n\r\n"
            "Exception class name (if any): EX\r\nError Code: " +
                socketErrorToString(10049) + "\r\nError Message: msg\r\n");
}

TEST_F(ExtendedControlTest, ReportGoesToTheErrorsLogTheMemoAndLastError) {
  control.reportSocketError("Something failed", "EBoom", false, 10054);
  // Built again from the same message, class name and code, with the connection type unchanged, so
  // it must equal the text stored in lastError.
  const std::string report = control.socketErrorReport("Something failed", "EBoom", 10054);
  EXPECT_NE(readLog().find("Error Message: Something failed"), std::string::npos);
  EXPECT_TRUE(memoHas("Error Message: Something failed"));
  ASSERT_TRUE(control.lastError);
  std::string text;
  control.lastError->getErrorMessage(text);
  EXPECT_EQ(text, report);
  control.lastError->getErrorType(text);
  EXPECT_EQ(text, "ERROR_SOCKET");
  control.lastError->getExceptionClassName(text);
  EXPECT_EQ(text, "EBoom");
  EXPECT_TRUE(control.lastError->isException());
  EXPECT_FALSE(control.lastError->isTimeOut());
}

// Runs one control through a connect, a close by the server and a refused connect, with no user
// handlers set. The memo is then the only place where the events show.
TEST_F(ExtendedControlTest, WithoutHandlersSuccessIsLoggedAndErrorsAreReported) {
  startServer();
  control.Addr = "127.0.0.1";
  control.Port = port();
  control.Connect();
  // No message has been pumped yet, so the type is already set by Connect itself and not by the
  // connected event.
  EXPECT_EQ(control.connectionType, tsecOutgoing);
  // Both sides have to be ready: the memo line covers the control, and the client count makes
  // server.Client(0) valid further down.
  ASSERT_TRUE(hubtest::serveUntil(
      [&] { return server.ClientCount() == 1 && memoHas("OUTGOING session connected"); }));
  EXPECT_TRUE(control.sendText("abc"));
  server.Client(0)->Close();
  ASSERT_TRUE(hubtest::serveUntil([&] { return memoHas("Session closed"); }));
  EXPECT_FALSE(control.sendText("abc"));
  // A refused connection: both events report.
  const std::string refused = port();
  // With the listener closed nothing accepts on that port, so the next connect ends with 10061.
  // The port was saved first for this reason.
  server.Close();
  control.Port = refused;
  control.Connect();
  // The wait is for the report of the closed event. By then the report of the failed connected
  // event must be in the memo too, so it is checked without another wait.
  ASSERT_TRUE(hubtest::serveUntil([&] { return memoHas("Error during session closed event"); }));
  EXPECT_TRUE(memoHas("Error Message: Error during session connected event"));
  EXPECT_TRUE(memoHas("Error Code: " + socketErrorToString(10061)));
  EXPECT_TRUE(control.lastError);
}

TEST_F(ExtendedControlTest, DnsLookupResultIsLogged) {
  control.Addr = "127.0.0.1";
  // A numeric address keeps the result independent of any name server, and the same address comes
  // back.
  control.DnsLookup("127.0.0.1");
  ASSERT_TRUE(hubtest::serveUntil([&] { return memo.Count() > 0; }));
  EXPECT_EQ(memo[0], "Result of DNS lookup for host name(127.0.0.1) is : 127.0.0.1");
}

// An exception thrown in a data handler is logged with the name of its trigger, passed to
// OnBgException and followed by the close of the connection.
TEST_F(ExtendedControlTest, HandlerExceptionClosesLogsAndReachesTheBackgroundHandling) {
  startServer();
  std::vector<std::string> background;
  bool sessionClosed = false;
  control.OnDataAvailable = [&](TWSocket*, WORD) { throw Exception("boom"); };
  control.OnSessionClosed = [&](TWSocket*, WORD) { sessionClosed = true; };
  // The handler answers false for canClose, yet the state ends as wsClosed. The close after a
  // failed data handler does not depend on this answer.
  control.OnBgException = [&](TWSocket*, const Exception& e, bool& canClose) {
    background.push_back(e.Message);
    canClose = false;
  };
  control.Addr = "127.0.0.1";
  control.Port = port();
  control.Connect();
  ASSERT_TRUE(
      hubtest::serveUntil([&] { return server.ClientCount() == 1 && control.State() == wsConnected; }));
  server.Client(0)->SendStr("data");
  // Waits for both effects, so the test does not rely on which of them comes first.
  ASSERT_TRUE(hubtest::serveUntil([&] { return !background.empty() && sessionClosed; }));
  EXPECT_EQ(background, std::vector<std::string>{"boom"});
  EXPECT_TRUE(memoHas("(TriggerDataAvailable) Unhandled Exception: boom"));
  EXPECT_EQ(control.State(), wsClosed);
}

// Listen is called directly by the test, so the exception from the handler comes back to the
// caller after being logged, and the socket ends up closed.
TEST_F(ExtendedControlTest, ChangeStateHandlerExceptionIsLoggedWithItsTrigger) {
  control.OnChangeState = [&](TWSocket*, TSocketState, TSocketState n) {
    // Throws for the listening state only, so the later change to closed passes without a second
    // exception.
    if (n == wsListening) throw Exception("no listening");
  };
  control.Addr = "127.0.0.1";
  control.Port = "0";
  EXPECT_EQ(raisedMessage([&] { control.Listen(); }), "no listening");
  EXPECT_TRUE(memoHas("(TriggerChangeState) Unhandled Exception: no listening"));
  EXPECT_EQ(control.State(), wsClosed);
}

TEST_F(ExtendedControlTest, BackgroundExceptionReportsAbortsAndRaisesWhenAsked) {
  // isRaisingExceptions is still off here, so the call reports and returns normally.
  control.HandleBackgroundException(EConvertError("bad value"));
  EXPECT_TRUE(memoHas("Exception class name (if any): EConvertError"));
  EXPECT_TRUE(memoHas("Error Message: bad value"));
  control.isRaisingExceptions = true;
  // The raised exception keeps its own class, EConvertError, and its plain message without the
  // report text.
  EXPECT_EQ(raisedMessage<EConvertError>(
                [&] { control.HandleBackgroundException(EConvertError("again")); }),
            "again");
  // While the application closes nothing happens.
  applicationClosing = true;
  // Emptied so that a count of 0 proves the next call logged nothing.
  memo.Clear();
  // isRaisingExceptions is still true, so this also shows that closing suppresses the raise: an
  // exception escaping here would fail the test.
  control.HandleBackgroundException(Exception("late"));
  EXPECT_EQ(memo.Count(), 0);
}

}  // namespace
