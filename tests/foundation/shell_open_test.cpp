// Opening through the shell: the launcher is asked, failures are shown and never raised.
#include "foundation/system/shell_open.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "plat/shell.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

// Stands in for the system launcher. The call is recorded before the throw, so a launch that fails
// by exception still shows up in calls.
class FakeLauncher : public plat::ShellLauncher {
 public:
  // Return values above 32 mean success for ShellExecute, so 42 lets a launch pass unless a test
  // sets another value.
  intptr_t result = 42;
  bool raise = false;
  std::vector<std::string> calls;
  intptr_t execute(const std::string& operation, const std::string& file,
                   const std::string& parameters, const std::string& directory,
                   int showCmd) override {
    calls.push_back(operation + "|" + file + "|" + parameters + "|" + directory + "|" +
                    std::to_string(showCmd));
    if (raise) throw std::runtime_error("launcher broke");
    return result;
  }
};

class ShellOpen : public ::testing::Test {
 protected:
  void SetUp() override { plat::setShellLauncher(fake); }
  // The fixture shares ownership of the fake, so the platform layer is told to drop it here,
  // before the next test installs its own.
  void TearDown() override { plat::setShellLauncher(nullptr); }
  std::shared_ptr<FakeLauncher> fake = std::make_shared<FakeLauncher>();
};

TEST_F(ShellOpen, AsksTheLauncherToOpen) {
  vcl::ScopedDialogScript none;
  shellOpenDocument("http://example.com/help");
  shellOpenWithParameters("/usr/bin/prog", "-x \"a b\"");
  // The fields are operation, file, parameters, directory and show command. Without parameters and
  // directory, three bars stand together, and the final 1 is SW_SHOWNORMAL.
  EXPECT_EQ(fake->calls, (std::vector<std::string>{"open|http://example.com/help|||1",
                                                   "open|/usr/bin/prog|-x \"a b\"||1"}));
}

TEST_F(ShellOpen, FailuresAreShownNotRaised) {
  // SE_ERR_NOASSOC is 31, which is why the dialog is expected to carry the text for 31.
  fake->result = SE_ERR_NOASSOC;
  {
    // The block ends this script before the second one is created, so the two never overlap.
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Error").withText(shellExecuteErrorText(31));
    shellOpenDocument("/tmp/file.unknown");
  }
  fake->raise = true;
  vcl::ScopedDialogScript dialogs;
  // The user sees a fixed text here, not the exception's own "launcher broke".
  dialogs.expect("Error").withText("The operating system is out of memory or resources.");
  EXPECT_NO_THROW(shellOpenDocument("x"));
}

TEST_F(ShellOpen, ErrorTexts) {
  EXPECT_EQ(shellExecuteErrorText(2), "The specified file was not found.");
  EXPECT_EQ(shellExecuteErrorText(31),
            "There is no application associated with the given file name extension. This error "
            "will also be "
            "returned if you attempt to print a file that is not printable.");
  // The \xae is one raw byte, so the text is not valid UTF-8 and has to be compared byte for byte.
  EXPECT_EQ(shellExecuteErrorText(11),
            "The .exe file is invalid (non-Win32\xae .exe or error in .exe image).");
  // Codes without a text of their own, such as 7, get the same answer as a success value like 42.
  EXPECT_EQ(shellExecuteErrorText(7), "No error.");
  EXPECT_EQ(shellExecuteErrorText(42), "No error.");
}

TEST(RealShellLauncher, MissingFilesAndFoldersAreReportedWithoutStartingAnything) {
  const std::string root = std::getenv("HUB_TEST_TMP");
  // Here the folder exists and just the file is missing. In the next call the folder itself is
  // missing, which gives a different code.
  EXPECT_EQ(ShellExecute(0, "open", root + "/missing.txt", "", "", SW_SHOWNORMAL), SE_ERR_FNF);
  EXPECT_EQ(ShellExecute(0, "open", root + "/no/such/folder/x.txt", "", "", SW_SHOWNORMAL),
            SE_ERR_PNF);
  EXPECT_EQ(ShellExecute(0, "open", "", "", "", SW_SHOWNORMAL), SE_ERR_FNF);
  EXPECT_EQ(ShellExecute(0, "print", root, "", "", SW_SHOWNORMAL), SE_ERR_NOASSOC);
}

}  // namespace
