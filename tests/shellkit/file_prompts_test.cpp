// The open and save file prompts through the dialog service.
#include "shellkit/file_prompts.h"

#include <gtest/gtest.h>

#include <string>

#include "vcl/support/scoped_dialog_script.h"

namespace {

TEST(FilePrompts, OpenAsksWithTheGivenDetailsAndTakesTheChoice) {
  // The script answers the prompts in place of a real dialog, so the owner handle 42 is only
  // compared.
  vcl::ScopedDialogScript dialogs;
  dialogs.expect("Choose A Job")
      .kind(vcl::DialogKind::OpenFile)
      .whileShown([](const vcl::DialogRequest& r) {
        EXPECT_EQ(r.file.owner, HWND(42));
        EXPECT_EQ(r.file.defaultExt, "job");
        EXPECT_EQ(r.file.filter, "Jobs|*.job|All|*.*");
        EXPECT_EQ(r.file.fileName, "old.job");
        EXPECT_EQ(r.file.initialDir, "/tmp/jobs/");
        EXPECT_EQ(r.file.options, 0u);
      })
      .answerFile("/tmp/jobs/caf\xE9.job");
  // The name goes in as the suggested file and comes back as the chosen one.
  std::string name = "old.job";
  EXPECT_TRUE(promptForOpenFileName(HWND(42), "job", "Jobs|*.job|All|*.*", name, "Choose A Job",
                                    "/tmp/jobs/"));
  EXPECT_EQ(name, "/tmp/jobs/caf\xE9.job");
}

TEST(FilePrompts, CancelOrAnOverlongChoiceLeavesTheNameUnchanged) {
  vcl::ScopedDialogScript dialogs;
  // The three expectations answer the three calls below in order. With the slash, the second
  // answer is exactly kFileDialogNameBuffer characters, one too many once the closing null is
  // counted, and is treated like a cancel. The third is one shorter and just fits.
  dialogs.expect("Save Movie").kind(vcl::DialogKind::SaveFile).cancel();
  dialogs.expect("Save Movie")
      .kind(vcl::DialogKind::SaveFile)
      .answerFile("/" + std::string(kFileDialogNameBuffer - 1, 'm'));
  dialogs.expect("Save Movie")
      .whileShown([](const vcl::DialogRequest& r) {
        EXPECT_EQ(r.file.fileName.size(), kFileDialogNameBuffer - 1);  // the start name is cut
      })
      .answerFile("/" + std::string(kFileDialogNameBuffer - 2, 'm'));
  std::string name = "movie.avi";
  EXPECT_FALSE(promptForSaveFileName(0, "avi", "Movies|*.avi", name, "Save Movie", ""));
  EXPECT_EQ(name, "movie.avi");
  EXPECT_FALSE(promptForSaveFileName(0, "avi", "Movies|*.avi", name, "Save Movie", ""));
  EXPECT_EQ(name, "movie.avi");
  // The 300 characters exceed the buffer. The prompt must start with the first
  // kFileDialogNameBuffer - 1 of them instead of failing.
  name = std::string(300, 'x');
  EXPECT_TRUE(promptForSaveFileName(0, "avi", "Movies|*.avi", name, "Save Movie", ""));
  EXPECT_EQ(name.size(), kFileDialogNameBuffer - 1);
}

}  // namespace
