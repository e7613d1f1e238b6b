// The errors log and posting an error text to the main form.
#include "foundation/logs/errors_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/virtual_clock.h"
#include "common/virtual_time.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/settings/app_settings.h"
#include "plat/clock.h"
#include "plat/debug_output.h"
#include "plat/files.h"
#include "plat/messages.h"
#include "vcl/application.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

// Each log entry starts with this 56-character line. The expected texts are built from it, so
// another length or character in the log fails the full comparisons below.
const std::string kRule(56, '=');

// Resets the application before and after each test, so that a main form created by one test is
// not there when another expects none.
class ErrorsLogTest : public ::testing::Test {
 protected:
  void SetUp() override { vcl::resetApplication(); }
  void TearDown() override { vcl::resetApplication(); }
  static std::string readLog(const std::string& suffix) {
    std::string data;
    // A failed read is reported with the file name but does not stop the test; the caller then
    // compares whatever is in data, which starts empty.
    EXPECT_TRUE(plat::readWholeFile(errorsLogFileName(suffix), data)) << errorsLogFileName(suffix);
    return data;
  }
  // The log stamps come from this fixed start, which lets the tests compare them exactly: month
  // first and a two-digit year, 03/04/26 05:06:07.
  hubtest::VirtualTime clock_{EncodeDateTime(2026, 3, 4, 5, 6, 7, 0)};
};

}  // namespace

TEST_F(ErrorsLogTest, SuffixNamesTheLogAndEachCallAppendsOneEntry) {
  vcl::ScopedDialogScript dialogs;  // no dialog is expected
  EXPECT_EQ(errorsLogFileName("sk"), getSettingsFolder() + "log/errors-sk.log");
  EXPECT_EQ(errorsLogFileName(""), getSettingsFolder() + "log/errors.log");

  ShowErrorMessage("first problem", false, "sk");
  // 61000 ms is one minute and one second, so 05:06:07 becomes 05:07:08. The second entry must
  // take a fresh time.
  clock_->advance(61000);
  ShowErrorMessage("second\r\nproblem", false, "sk");

  EXPECT_EQ(readLog("sk"),
            kRule + "\r\nError occurred at [03/04/26 05:06:07] Message:\r\nfirst problem\r\n" +
                kRule +
                "\r\nError occurred at [03/04/26 05:07:08] Message:\r\nsecond\r\nproblem\r\n");
  // Writing to the suffixed log must not create the plain one as well.
  EXPECT_FALSE(FileExists(errorsLogFileName("")));
}

TEST_F(ErrorsLogTest, AppendsToAnExistingLogWithoutASuffix) {
  vcl::ScopedDialogScript dialogs;
  ASSERT_TRUE(ForceDirectories(getSettingsFolder() + "log/"));
  // Earlier content has to survive: the new entry follows it and does not replace the file.
  ASSERT_TRUE(plat::writeWholeFile(errorsLogFileName(""), "earlier\r\n"));
  ShowErrorMessage("x", false, "");
  EXPECT_EQ(readLog(""),
            "earlier\r\n" + kRule + "\r\nError occurred at [03/04/26 05:06:07] Message:\r\nx\r\n");
}

TEST_F(ErrorsLogTest, ShowsTheMessageFirstWhenAsked) {
  vcl::ScopedDialogScript dialogs;
  dialogs.expect(vcl::applicationTitle()).withText("Robot lost").answer(mrOk);
  ShowErrorMessage("Robot lost", true, "");
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_NE(readLog("").find("Robot lost"), std::string::npos);
}

TEST_F(ErrorsLogTest, ReportsItsOwnFailuresByDialogAndNeverRaises) {
  // A file where the log folder should be: neither the folder nor the file can be made.
  ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
  std::string folder = getSettingsFolder() + "log/";
  ASSERT_TRUE(plat::writeWholeFile(getSettingsFolder() + "log", "not a folder"));
  std::string path = errorsLogFileName("sk");

  vcl::ScopedDialogScript dialogs;
  dialogs.expect(vcl::applicationTitle())
      .withText("(ShowErrorMessage) Unable to create error log path:\r\n" + folder +
                "\r\nPlease report this error to Veltrane Systems, Inc.")
      .answer(mrOk);
  // Matched by part of the text, because the message ends with error details that the test does
  // not fix.
  dialogs.expect(vcl::applicationTitle())
      .textContains("(ShowErrorMessage) Unable to create or write to error log file:\r\n" + path +
                    "\r\nPlease report this error to Veltrane Systems, Inc.\r\nAdditional error "
                    "information: ")
      .answer(mrOk);
  EXPECT_NO_THROW(ShowErrorMessage("lost", false, "sk"));
  // Two dialogs show that failing to make the folder does not end the call: it still tries the
  // file and reports that failure separately.
  EXPECT_EQ(dialogs.shown().size(), 2u);
}

TEST_F(ErrorsLogTest, ADialogThatFailsDoesNotMakeItRaise) {
  class TFailingDialogs : public vcl::DialogService {
   public:
    vcl::DialogAnswer execute(const vcl::DialogRequest&) override { throw Exception("no display"); }
  };
  // The dialog service and debug sink outlive the test, so both are put back. The check in between
  // is an EXPECT, which does not leave the function, so the restoring lines are reached.
  auto previous = vcl::setDialogService(std::make_shared<TFailingDialogs>());
  auto sink = std::make_shared<plat::CapturingDebugSink>();
  auto previousSink = plat::setDebugSink(sink);
  EXPECT_NO_THROW(ShowErrorMessage("still logged", true, ""));
  plat::setDebugSink(previousSink);
  vcl::setDialogService(previous);
  // The text must reach the log although showing the dialog threw.
  EXPECT_NE(readLog("").find("still logged"), std::string::npos);
}

TEST_F(ErrorsLogTest, PostErrorToMainFormPostsTheTextAsAnObject) {
  TForm* mainForm = nullptr;
  Application->CreateForm(mainForm);
  ASSERT_EQ(Application->MainForm(), mainForm);
  HWND window = mainForm->Handle();

  postErrorToMainForm("Headset failed");

  MSG msg{};
  // The same value as lower and upper bound filters out other messages, and PM_REMOVE takes this
  // one off the queue.
  ASSERT_TRUE(PeekMessage(&msg, window, WM_ERROR_TO_MAIN_FORM, WM_ERROR_TO_MAIN_FORM, PM_REMOVE));
  // Pins the number itself; the filter above would still match if the constant were renumbered.
  EXPECT_EQ(msg.message, 1038u);
  EXPECT_EQ(msg.wParam, POSTED_WPARAM_INTERFACE);
  IPtr<IPostMessageUserData> obj;
  // The object travels in lParam and is turned back into an interface pointer here. The error text
  // is carried as its name.
  doPostedMessageToUserDataIntf(msg.lParam, obj);
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->getName(), "Headset failed");
  EXPECT_EQ(obj->getObjectInstance()->ClassName(), "TPostMessageUserData");
}

TEST_F(ErrorsLogTest, PostErrorToMainFormWithoutAMainFormGoesToTheDebugOutput) {
  auto sink = std::make_shared<plat::CapturingDebugSink>();
  auto previousSink = plat::setDebugSink(sink);
  EXPECT_NO_THROW(postErrorToMainForm("nowhere to go"));
  plat::setDebugSink(previousSink);
  // With no window to post to, the text must come out as exactly one debug line, without an
  // exception.
  ASSERT_EQ(sink->lines().size(), 1u);
  EXPECT_NE(sink->lines()[0].find("nowhere to go"), std::string::npos);
}
