/*
 * Checks a message window that never blocks its caller and exists once per program, held in the
 * global frmSafeMessageDialog. showSafeMessageDialog makes the window or takes the one there, sets
 * its caption and shows it at once. The message reaches the help frame when the form starts, which
 * waits for the message loop, so the tests call ProcessMessages before they read the text. OK
 * hides the window and stores its place, while closeSafeMessageDialog, or freeing its owner,
 * destroys it and clears the global.
 */
#include "shellkit/safe_message_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "plat/ini_file.h"
#include "shellkit/help_frames.h"
#include "vcl/application.h"
#include "vcl/button_controls.h"
#include "vcl/forms.h"

namespace {

class SafeMessageDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialog writes its place to the settings file in this folder when OK is clicked.
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    owner = Construct<TForm>(nullptr);
    owner->SetName("frmDriving");
  }
  void TearDown() override {
    // The dialog goes before the owner that may own it, and the Application is reset last. A test
    // that has already freed the owner leaves both pointers null, and then the first two steps do
    // nothing.
    closeSafeMessageDialog();
    FreeAndNil(owner);
    vcl::resetApplication();
  }
  static int dialogsOnScreen() {
    int n = 0;
    // Counts by type over all forms on the screen, so a second dialog is found even if the global
    // does not point to it.
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (dynamic_cast<TfrmSafeMessageDialog*>(Screen->Forms(i))) ++n;
    return n;
  }

  // The lines the help frame's memo shows, one per line.
  static std::string shown(TfrmSafeMessageDialog* dialog) {
    TStrings* lines = dialog->frameHelpInstructionsLite1->memoInstructions->Lines();
    std::string text;
    // The bar after each line makes the count visible: "text|" means exactly one line.
    for (int i = 0; i < lines->Count(); ++i) text += lines->Strings(i) + "|";
    return text;
  }

  hubtest::VirtualTime clock_;
  TForm* owner = nullptr;
};

TEST_F(SafeMessageDialogTest, ShowsModelessAndOnTopWithTheMessage) {
  // The literal is split after \xDF because the e that follows would be read as part of the hex
  // escape.
  const std::string message =
      "Stra\xDF"
      "e \x80 10 \xE9t\xE9";                                // 8-bit text
  showSafeMessageDialog(owner, "Rovio \xC4rger", message);  // returns: nothing blocks
  TfrmSafeMessageDialog* dialog = frmSafeMessageDialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Owner(), owner);
  EXPECT_EQ(dialog->Position(), poOwnerFormCenter);
  EXPECT_TRUE(dialog->Visible());
  EXPECT_FALSE(dialog->IsShowingModal());
  EXPECT_EQ(Application->ModalLevel(), 0);
  EXPECT_EQ(dialog->Caption(), "Rovio \xC4rger");
  // Visible but not yet started: the start comes with ProcessMessages below, and the stay-on-top
  // style and the message are checked after it.
  EXPECT_FALSE(dialog->started());
  EXPECT_EQ(dialog->btnOK->Caption(), "&OK");

  Application->ProcessMessages();
  EXPECT_TRUE(dialog->started());
  EXPECT_EQ(dialog->FormStyle(), fsStayOnTop);
  EXPECT_NE(dialog->ExStyle() & WS_EX_TOPMOST, 0);
  EXPECT_EQ(dialog->frameHelpInstructionsLite1->fixedText, message);
  EXPECT_TRUE(dialog->frameHelpInstructionsLite1->isInitialized());
  EXPECT_EQ(shown(dialog), message + "|");
}

TEST_F(SafeMessageDialogTest, OkHidesItAndTheNextRequestShowsItsOwnMessage) {
  showSafeMessageDialog(owner, "First", "the first message");
  Application->ProcessMessages();
  TfrmSafeMessageDialog* dialog = frmSafeMessageDialog;
  // A place unlike the ini defaults of 0 below, so that the values read can come from nowhere but
  // the click on OK.
  dialog->SetBounds(15, 25, 320, 140);
  dialog->btnOK->Click();
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(dialog->started());
  EXPECT_EQ(frmSafeMessageDialog, dialog);  // hidden, not destroyed
  {
    TIniFile ini(getSettingsIniFileName());
    EXPECT_EQ(ini.ReadInteger("frmSafeMessageDialog", "Left", 0), 15);
    EXPECT_EQ(ini.ReadInteger("frmSafeMessageDialog", "Top", 0), 25);
    EXPECT_EQ(ini.ReadInteger("frmSafeMessageDialog", "Width", 0), 320);
    EXPECT_EQ(ini.ReadInteger("frmSafeMessageDialog", "Height", 0), 140);
  }

  showSafeMessageDialog(owner, "Second", "the second message");
  Application->ProcessMessages();
  // The same window serves again. OK ended its started state, so this showing starts it anew, and
  // that start loads the second message.
  EXPECT_EQ(frmSafeMessageDialog, dialog);
  EXPECT_TRUE(dialog->Visible());
  EXPECT_TRUE(dialog->started());
  EXPECT_EQ(dialog->Caption(), "Second");
  EXPECT_EQ(dialog->frameHelpInstructionsLite1->fixedText, "the second message");
  EXPECT_EQ(shown(dialog), "the second message|");  // in place of the first
}

TEST_F(SafeMessageDialogTest, ARequestWhileVisibleChangesTheCaptionNowAndTheMessageAtTheNextStart) {
  showSafeMessageDialog(owner, "First", "the first message");
  Application->ProcessMessages();
  // The dialog is still started, so this request causes no new start: the caption changes, but
  // "the newer message" never appears. It takes OK and another request to load a new text.
  showSafeMessageDialog(owner, "Update", "the newer message");
  Application->ProcessMessages();
  TfrmSafeMessageDialog* dialog = frmSafeMessageDialog;
  EXPECT_EQ(dialog->Caption(), "Update");
  EXPECT_EQ(dialog->frameHelpInstructionsLite1->fixedText, "the first message");
  EXPECT_EQ(shown(dialog), "the first message|");
  dialog->btnOK->Click();
  showSafeMessageDialog(owner, "Update", "the newest message");
  Application->ProcessMessages();
  EXPECT_EQ(dialog->frameHelpInstructionsLite1->fixedText, "the newest message");
  EXPECT_EQ(shown(dialog), "the newest message|");
}

TEST_F(SafeMessageDialogTest, OneDialogPerProgram) {
  TForm* otherOwner = Construct<TForm>(nullptr);
  showSafeMessageDialog(owner, "A", "a");
  TfrmSafeMessageDialog* dialog = frmSafeMessageDialog;
  // A request from another owner reuses the window and does not change who owns it, so its
  // lifetime still hangs on the first owner.
  showSafeMessageDialog(otherOwner, "B", "b");
  EXPECT_EQ(frmSafeMessageDialog, dialog);
  EXPECT_EQ(dialog->Owner(), owner);
  EXPECT_EQ(dialogsOnScreen(), 1);
  otherOwner->Free();

  // Made with the program's forms at start-up, the same one serves every request.
  closeSafeMessageDialog();
  // CreateForm stores the new form in the global and makes the Application its owner, so the
  // request below finds a dialog and makes none of its own.
  Application->CreateForm(frmSafeMessageDialog);
  dialog = frmSafeMessageDialog;
  showSafeMessageDialog(owner, "C", "c");
  EXPECT_EQ(frmSafeMessageDialog, dialog);
  EXPECT_EQ(dialog->Owner(), static_cast<TComponent*>(Application));
  EXPECT_EQ(dialogsOnScreen(), 1);
}

TEST_F(SafeMessageDialogTest, ClosingDestroysTheDialogAndClearsTheReference) {
  closeSafeMessageDialog();  // no dialog: nothing happens
  EXPECT_EQ(frmSafeMessageDialog, nullptr);
  EXPECT_EQ(dialogsOnScreen(), 0);

  showSafeMessageDialog(owner, "A", "a");
  Application->ProcessMessages();
  closeSafeMessageDialog();
  EXPECT_EQ(frmSafeMessageDialog, nullptr);
  EXPECT_EQ(dialogsOnScreen(), 0);
  closeSafeMessageDialog();

  showSafeMessageDialog(owner, "B", "b");  // a new one after the last was destroyed
  ASSERT_NE(frmSafeMessageDialog, nullptr);
  EXPECT_EQ(dialogsOnScreen(), 1);
}

TEST_F(SafeMessageDialogTest, FreeingTheOwnerClearsTheReference) {
  showSafeMessageDialog(owner, "A", "a");
  // An owner destroys the components it owns, the dialog among them. The global has to be cleared
  // with it, or the next request would use a destroyed window; here it makes a new one.
  FreeAndNil(owner);
  EXPECT_EQ(frmSafeMessageDialog, nullptr);
  EXPECT_EQ(dialogsOnScreen(), 0);
  TForm* next = Construct<TForm>(nullptr);
  showSafeMessageDialog(next, "B", "b");
  EXPECT_EQ(frmSafeMessageDialog->Owner(), next);
  // This dialog belongs to next, so it is closed while its owner still exists.
  closeSafeMessageDialog();
  next->Free();
}

}  // namespace
