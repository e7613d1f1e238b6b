// Request-step error details in exception messages: an exception leaving a step's handler
// carries "RQS_ERROR_DETAILS_PREFIX|" and the details' NVP2 text; processing it logs the details,
// restores the first message and hands the error to the main form's error handler. Also the
// texts of error objects for display.
#include "requests/rqs_error_details.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/logs/component_log.h"
#include "foundation/records/exception_classes.h"
#include "plat/windows.h"
#include "requests/formatted_error_message.h"
#include "requests/support/parms_fakes.h"

namespace {

using parmstest::LogLine;
using Lines = std::vector<LogLine>;

// Fills each field with a fixed value except the original message, so a test varies only the text
// that processing has to put back. The component name "rqsDrive" is the value expected later in
// the componentName output.
IPtr<IRQSErrorDetails> stepDetails(const std::string& originalMessage) {
  IPtr<IRQSErrorDetails> details(new TRQSErrorDetails());
  details->setRequestID("{REQ-1}");
  details->setRequestType("DRIVE");
  details->setClassName("TRequestStep_generic");
  details->setEventName("OnProcessResults");
  details->setDescription("drive forward");
  details->setAdditionalErrorInfo("");
  details->setOrgExceptMsg(originalMessage);
  details->setComponentName("rqsDrive");
  details->setIsTimeOut(false);
  return details;
}

class RqsErrorDetailsTest : public ::testing::Test {
 protected:
  // The destructor body runs before the members are destroyed, so the log capture and the virtual
  // clock still exist while the window is taken down.
  ~RqsErrorDetailsTest() override { DeallocateHWnd(mainWindow); }

  // Members are built in the order written, so the virtual clock is in place before the log
  // capture and the window are created.
  hubtest::VirtualTime clock_;
  parmstest::CapturedComponentLog log;
  // The window procedure is empty: messages that reach this window have no effect, and the tests
  // judge the hand-over to the main form by its log line. What matters is that the handle is a
  // valid one, because the error handler refuses handles of 0 or below.
  HWND mainWindow = AllocateHWnd([](TMessage&) {});
};

TEST_F(RqsErrorDetailsTest, AStepExceptionIsSplitLoggedAndGetsItsFirstMessageBack) {
  // The bytes 0x80 and 0xE9 lie outside ASCII, so the later equality check also shows that they
  // survive the trip through the NVP2 text. A hex escape runs on for as long as hex digits follow;
  // here the space and the letter t end the two escapes.
  const std::string original = "(TfrmDrive.OnProcessResults) Motor \x80 stalled at 3 \xe9tapes";
  IPtr<IRQSErrorDetails> sent = stepDetails(original);
  std::string nvp2;
  sent->getAsNvp2String(nvp2);
  Exception E(requestStepErrorDetailsMessage(sent));
  // Fixes the layout of the message: prefix, one delimiter, then the NVP2 text unchanged. It is an
  // ASSERT because the steps below depend on this layout.
  ASSERT_EQ(E.Message, "RQS_ERROR_DETAILS_PREFIX|" + nvp2);

  IPtr<IRQSErrorDetails> details;
  // Starts with a wrong value so that the check for "rqsDrive" proves the output was written.
  std::string componentName = "stale";
  processRequestStepErrorDetails(mainWindow, E, details, componentName);

  EXPECT_EQ(E.Message, original);
  ASSERT_TRUE(details);
  EXPECT_EQ(details->getRequestID(), "{REQ-1}");
  EXPECT_EQ(details->getEventName(), "OnProcessResults");
  EXPECT_EQ(componentName, "rqsDrive");
  // The expected report comes from the object that was sent. Comparing it with the report of the
  // details parsed back from the message shows that the fields it displays came through the text
  // form.
  const std::string report = sent->getErrorDetailsText();
  EXPECT_EQ(details->getErrorDetailsText(), report);
  // The order counts as well as the content: the report goes out as a diagnostic and then as an
  // error under "rqsErrors", and the main form's line comes last. That last line holds the
  // original message, neither the prefixed text nor the report.
  EXPECT_EQ(log.lines(), (Lines{{"rqsErrors", COMPONENT_LOG_KIND_DIAGNOSTIC, report},
                                {"rqsErrors", COMPONENT_LOG_KIND_ERROR, report},
                                {"mainFormErrorHandler", COMPONENT_LOG_KIND_ERROR, original}}));
}

TEST_F(RqsErrorDetailsTest, TheShortFormRestoresTheMessageToo) {
  // This overload has no outputs for the details or the component name, so the restored message is
  // the effect a caller sees on the exception itself.
  Exception E(requestStepErrorDetailsMessage(stepDetails("first")));
  processRequestStepErrorDetails(mainWindow, E);
  EXPECT_EQ(E.Message, "first");
}

TEST_F(RqsErrorDetailsTest, ExtractFindsNothingWithoutThePrefixAndRefusesAPrefixWithoutDelimiter) {
  // Starts out assigned, so finding it empty after the call proves that a message without the
  // prefix clears the output instead of leaving the old details in it.
  IPtr<IRQSErrorDetails> details = stepDetails("x");
  Exception plain("(TfrmMain.x) nothing special");
  extractErrorDetailsIntf(&plain, details);
  EXPECT_FALSE(details);
  // A missing prefix is an ordinary case and returns quietly, but a prefix without the "|" after
  // it means the details cannot be split off, and that raises.
  Exception noDelimiter("RQS_ERROR_DETAILS_PREFIX without its delimiter");
  EXPECT_EQ(raisedMessage([&] { extractErrorDetailsIntf(&noDelimiter, details); }),
            "(extractErrorDetailsIntf) The Request Step error details prefix delimiter could not "
            "be found.");
  EXPECT_EQ(raisedMessage([&] { extractErrorDetailsIntf(nullptr, details); }),
            "(extractErrorDetailsIntf) The Exception object is unassigned.");
}

TEST_F(RqsErrorDetailsTest,
       AComponentErrorIsLoggedUnderItsComponentAndItsErrorObjectGoesToTheMainForm) {
  // The name given to the constructor is the one that comes back in componentName and heads the
  // log lines. The message has no details prefix, so it stays as it was.
  EComponentWithErrorObject E("rqsCamera", "(TfrmCamera.x) exception text");
  // The error object's text deliberately differs from the exception's message, so the log lines
  // show which of the two is used.
  E.ErrorObject = new TErrorObject("the error object's text");
  IPtr<IRQSErrorDetails> details;
  std::string componentName;
  processRequestStepErrorDetails(mainWindow, E, details, componentName);
  EXPECT_FALSE(details);
  EXPECT_EQ(componentName, "rqsCamera");
  EXPECT_EQ(E.Message, "(TfrmCamera.x) exception text");
  // The same diagnostic and error pair as for a step, but under the component's own name. The
  // third line carries the error object's text too, so the exception's message appears in none of
  // them.
  EXPECT_EQ(log.lines(),
            (Lines{{"rqsCamera", COMPONENT_LOG_KIND_DIAGNOSTIC, "the error object's text"},
                   {"rqsCamera", COMPONENT_LOG_KIND_ERROR, "the error object's text"},
                   {"mainFormErrorHandler", COMPONENT_LOG_KIND_ERROR, "the error object's text"}}));
}

TEST_F(RqsErrorDetailsTest, OtherExceptionsReachTheMainFormWithTheirOwnMessage) {
  IPtr<IErrorObject> carried(new TErrorObject("carried error"));
  struct Case {
    const char* name;
    // Held by pointer to keep the real class of each exception. Storing a plain Exception by value
    // would cut an EHasErrorObject down to its base and lose the error object it carries.
    std::unique_ptr<Exception> E;
    std::string logged;
  };
  std::vector<Case> cases;
  // The cases are added one at a time because a unique_ptr can only be moved, while a braced
  // initializer list would have to copy its elements.
  cases.push_back({"error object", std::make_unique<EHasErrorObject>(carried), "carried error"});
  // With no error object to take the text from, the exception's own message is expected in the
  // log.
  cases.push_back({"without its error object", std::make_unique<EHasErrorObject>("bare"), "bare"});
  cases.push_back(
      {"plain", std::make_unique<EConvertError>("(StrToInt) 'x' is not"), "(StrToInt) 'x' is not"});
  cases.push_back({"blank message", std::make_unique<Exception>(""), ""});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log keeps growing over the cases, so each one is measured against the count taken before
    // its call.
    const size_t before = log.lines().size();
    std::string componentName = "stale";
    IPtr<IRQSErrorDetails> details;
    EXPECT_NO_THROW(processRequestStepErrorDetails(mainWindow, *c.E, details, componentName));
    // An exception that names no component empties the output, so the name from an earlier call
    // cannot linger.
    EXPECT_EQ(componentName, "");
    const Lines& lines = log.lines();
    if (c.logged.empty()) {
      EXPECT_EQ(lines.size(), before);  // the component log takes no blank line
      continue;
    }
    // Exactly one line is expected: without step details or a component there is no diagnostic and
    // error pair, just the main form's entry.
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), (LogLine{"mainFormErrorHandler", COMPONENT_LOG_KIND_ERROR, c.logged}));
  }
}

TEST_F(RqsErrorDetailsTest, TheMainFormHandlerRefusesAnInvalidWindow) {
  IPtr<IErrorObject> error(new TErrorObject("m"));
  // Zero and a negative value are both tried because the rule covers every handle at or below 0,
  // with the handle read as a signed number.
  for (HWND invalid : {HWND(0), HWND(intptr_t(-5))}) {
    EXPECT_EQ(
        raisedMessage([&] { PostMessageToMainFormErrorHandler(invalid, error); }),
        "(PostMessageToMainFormErrorHandler) The main form window handle is less than or equal "
        "to 0 (invalid).");
  }
  Exception E("m");
  // Checks only that some exception leaves the call, since "<no exception>" is what raisedMessage
  // gives when nothing is thrown. The wording is pinned by the direct calls above.
  EXPECT_NE(raisedMessage([&] { processRequestStepErrorDetails(0, E); }), "<no exception>");
  // With a valid window this plain exception would log one line, "m", for the main form. The
  // refusal leaves no such line.
  EXPECT_TRUE(log.lines().empty());
}

TEST(FormattedErrorMessage, ShowsTypeFlagsAndDetails) {
  std::string text;
  // An error object made from its text alone shows as GENERAL_ERROR with both flags false.
  buildFormattedErrorMessage(IPtr<IErrorObject>(new TErrorObject("m")), text);
  EXPECT_EQ(text,
            "     -> Type: GENERAL_ERROR, is Exception(false), time out related(false)\r\n"
            "     -> Details: m\r\n");
  // The same string is passed in again, and the result holds only the new text, so the builder
  // replaces its output and does not append. The class name "ETimeOut" is not part of the display.
  buildFormattedErrorMessage(
      IPtr<IErrorObject>(new TErrorObject("late", ERROR_TIME_OUT, true, true, "ETimeOut", nullptr)),
      text);
  EXPECT_EQ(text,
            "     -> Type: ERROR_TIME_OUT, is Exception(true), time out related(true)\r\n"
            "     -> Details: late\r\n");
  EXPECT_EQ(raisedMessage([&] { buildFormattedErrorMessage(nullptr, text); }),
            "(buildFormattedErrorMessage) The error object is unassigned.");
}

TEST(FormattedErrorMessage, AnyRecordGetsALineOfHyphensAndItsTextOrName) {
  std::string text;
  // An error object passed as a general record is still recognised: below the hyphens comes the
  // same text that buildFormattedErrorMessage gives.
  TbuildFormattedErrorMessage(IPtr<IPostMessageUserData>(new TErrorObject("m")), text);
  EXPECT_EQ(text,
            "-----------------------\r\n"
            "     -> Type: GENERAL_ERROR, is Exception(false), time out related(false)\r\n"
            "     -> Details: m\r\n");
  // A record that is no error object shows its name instead, with no line break after it.
  TbuildFormattedErrorMessage(
      IPtr<IPostMessageUserData>(new TPostMessageUserData("TSkypeCallStatus")), text);
  EXPECT_EQ(text, "-----------------------\r\nTSkypeCallStatus");
  EXPECT_EQ(raisedMessage([&] { TbuildFormattedErrorMessage(nullptr, text); }),
            "(TbuildFormattedErrorMessage) Received interface pointer was unassigned.");
}

}  // namespace
