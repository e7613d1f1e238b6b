// The help frames: their document on start-up, Ctrl+click and Shift+click on the text, the
// registry and the start-up barrier.
#include "shellkit/help_frames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/messaging/object_registry.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "plat/files.h"
#include "plat/shell.h"
#include "rtl/interfaces.h"
#include "shellkit/help_documents.h"
#include "shellkit/support/recording_launcher.h"
#include "vcl/application.h"

namespace {

// The form is named because the default help document takes its name from the owner chain, and
// frmWizard is the first part of it. Frames are created by the tests themselves, as most cases
// need their own owners and names.
class HelpFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    vcl::resetApplication();
    resetHelpDocumentCaches();
    helpFolder = getSettingsFolder() + DEFAULT_HELP_FOLDER;
    ASSERT_TRUE(ForceDirectories(helpFolder));
    form = Construct<TForm>(nullptr);
    form->SetName("frmWizard");
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, where the form may not have been created
    // yet.
    if (form) form->Free();
    plat::setShellLauncher(nullptr);
    vcl::resetApplication();
  }
  // Owner and parent are passed apart on purpose: the owner chain decides the name of the default
  // document, while the parent is the form in each case, whatever the owner.
  template <class F>
  F* frameOn(TComponent* owner, const std::string& name) {
    F* frame = new F(owner);
    frame->SetName(name);
    frame->SetParent(form);
    return frame;
  }
  std::string file(const std::string& name) { return loadStringFromFile(helpFolder + name); }
  void write(const std::string& name, const std::string& text) {
    saveStringToFile(text, helpFolder + name);
  }

  std::string helpFolder;
  TForm* form = nullptr;
};

TEST_F(HelpFrames, BothFramesShowAGroupBoxHelpWithAReadOnlyMemo) {
  auto* lite = frameOn<TframeHelpInstructionsLite>(form, "frameLite");
  auto* full = frameOn<TframeHelpInstructions>(form, "frameFull");
  for (auto [grp, memo] : {std::pair{lite->grpHelp, lite->memoInstructions},
                           std::pair{full->grpHelp, full->memoInstructions}}) {
    EXPECT_EQ(grp->Caption(), "Help");
    EXPECT_EQ(grp->Align(), alClient);
    EXPECT_EQ(memo->Parent(), grp);
    EXPECT_TRUE(memo->ReadOnly());
    EXPECT_EQ(memo->ScrollBars(), ssBoth);
  }
  EXPECT_EQ(lite->timBlink->Interval(), 333u);
  EXPECT_FALSE(lite->timBlink->Enabled());
}

// The default document is named after the owners from the form down and the frame itself; it is
// made "(EMPTY DOCUMENT)" on the first start-up and loaded once.
TEST_F(HelpFrames, StartUpLoadsTheDefaultDocumentMadeOnce) {
  // The chain is form, framePage, help frame, which gives frmWizard-framePage-frameHelpLite.rtf.
  // The help frame's parent is the form, so framePage can have got into the name only through
  // ownership.
  TFrame* outer = frameOn<TFrame>(form, "framePage");
  auto* lite = frameOn<TframeHelpInstructionsLite>(outer, "frameHelpLite");
  auto* full = frameOn<TframeHelpInstructions>(outer, "frameHelp");
  lite->substitutions = {{"%X%", "y"}};
  lite->Perform(WM_FRAMESTARTUP);
  full->Perform(WM_FRAMESTARTUP);
  EXPECT_TRUE(lite->isInitialized());
  EXPECT_TRUE(full->isInitialized());
  // Start-up uses up the pairs set before it; they do not stay for a later reload.
  EXPECT_TRUE(lite->substitutions.empty());
  for (auto [name, memo] :
       {std::pair{std::string("frmWizard-framePage-frameHelpLite.rtf"), lite->memoInstructions},
        std::pair{std::string("frmWizard-framePage-frameHelp.rtf"), full->memoInstructions}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(file(name), EMPTY_HELP_DOCUMENT_TEXT);
    EXPECT_EQ(memo->Text(), EMPTY_HELP_DOCUMENT_TEXT);
    EXPECT_EQ(memo->Hint(), name);
    // Changes the file behind the frame's back. A second load would show "edited" and a second
    // creation would overwrite it, so the checks below rule out both.
    write(name, "edited");
  }
  lite->Perform(WM_FRAMESTARTUP);  // once only
  full->Perform(WM_FRAMESTARTUP);
  EXPECT_EQ(lite->memoInstructions->Text(), EMPTY_HELP_DOCUMENT_TEXT);
  EXPECT_EQ(full->memoInstructions->Text(), EMPTY_HELP_DOCUMENT_TEXT);
  EXPECT_EQ(file("frmWizard-framePage-frameHelp.rtf"), "edited");
  // The text is inset by 3 pixels at the sides and 2 at top and bottom, measured against the
  // client area of the memo.
  const TRect margins = lite->memoInstructions->FormatRect();
  EXPECT_EQ(margins.Left, 3);
  EXPECT_EQ(margins.Top, 2);
  EXPECT_EQ(margins.Right, lite->memoInstructions->ClientWidth() - 3);
  EXPECT_EQ(margins.Bottom, lite->memoInstructions->ClientHeight() - 2);
}

TEST_F(HelpFrames, TheMemosHintNamesTheDocument) {
  write("chosen.rtf", "the chosen text");
  auto* full = frameOn<TframeHelpInstructions>(form, "frameHelp");
  // A hint set before start-up replaces the default name, so no document is created under the
  // default one.
  full->memoInstructions->SetHint("chosen.rtf");
  full->Perform(WM_FRAMESTARTUP);
  EXPECT_EQ(full->memoInstructions->Text(), "the chosen text");
  EXPECT_FALSE(FileExists(helpFolder + "frmWizard-frameHelp.rtf"));
}

TEST_F(HelpFrames, AFrameWithoutAFormHasNoDefaultDocument) {
  // With no owner the chain never reaches a form, so no name can be built. For the same reason
  // nothing else frees the frame, and the test has to do it.
  auto* lite = new TframeHelpInstructionsLite(nullptr);
  lite->SetName("frameAlone");
  EXPECT_EQ(raisedMessage([&] { lite->initializeFrame(); }),
            "(buildWinControlOwnerChain) Unable to find the parent form for the TComponent "
            "named: frameAlone");
  lite->Free();
}

TEST_F(HelpFrames, TheLiteFrameShowsAFixedTextInsteadOfADocument) {
  auto* lite = frameOn<TframeHelpInstructionsLite>(form, "frameHelp");
  lite->fixedText = "Fixed \xe9 text";
  // The page exists and could be loaded, so the result shows that the fixed text takes precedence
  // over it.
  write("page.rtf", "document");
  lite->loadInstructions("page.rtf");
  EXPECT_EQ(lite->memoInstructions->Lines()->Count(), 1);
  EXPECT_EQ(lite->memoInstructions->Lines()->Strings(0), "Fixed \xe9 text");
}

TEST_F(HelpFrames, ANewFixedTextReplacesTheShownOneOnceStarted) {
  auto* lite = frameOn<TframeHelpInstructionsLite>(form, "frameHelp");
  // Before start-up the text is only stored and the memo stays empty; afterwards the same call
  // updates the memo at once.
  lite->setFixedText("before start-up");
  EXPECT_EQ(lite->memoInstructions->Lines()->Count(), 0);  // shown at start-up
  lite->Perform(WM_FRAMESTARTUP);
  ASSERT_EQ(lite->memoInstructions->Lines()->Count(), 1);
  EXPECT_EQ(lite->memoInstructions->Lines()->Strings(0), "before start-up");
  lite->setFixedText("Sp\xE4ter \x80");
  EXPECT_EQ(lite->fixedText, "Sp\xE4ter \x80");
  ASSERT_EQ(lite->memoInstructions->Lines()->Count(), 1);
  EXPECT_EQ(lite->memoInstructions->Lines()->Strings(0), "Sp\xE4ter \x80");
  lite->setFixedText("");
  EXPECT_EQ(lite->memoInstructions->Lines()->Count(), 0);
}

TEST_F(HelpFrames, CtrlClickReloadsShiftClickEdits) {
  auto launcher = std::make_shared<hubtest::RecordingLauncher>();
  plat::setShellLauncher(launcher);
  form->Show();
  auto* lite = frameOn<TframeHelpInstructionsLite>(form, "frameLite");
  auto* full = frameOn<TframeHelpInstructions>(form, "frameFull");
  write("page.rtf", "one %WHO%");
  lite->loadInstructions("page.rtf");
  // Set after the first load, so that one still shows %WHO% unreplaced and only the reload uses
  // the pair. The full frame gets no pairs and keeps %WHO% throughout.
  lite->substitutions = {{"%WHO%", "lite"}};
  full->loadOrCreateInstructions("page.rtf");
  write("page.rtf", "two %WHO%");
  for (TRichEdit* memo : {lite->memoInstructions, full->memoInstructions}) {
    memo->mouseDown(mbLeft, ssLeft, 1, 1);  // a plain click changes nothing
    EXPECT_EQ(memo->Text(), "one %WHO%");
  }
  lite->memoInstructions->mouseDown(mbLeft, ssLeft | ssCtrl, 1, 1);
  // With both keys held, Ctrl wins: the document is reloaded and no editor is opened.
  full->memoInstructions->mouseDown(mbLeft, ssLeft | ssCtrl | ssShift, 1, 1);
  EXPECT_EQ(lite->memoInstructions->Text(), "two lite");
  EXPECT_EQ(full->memoInstructions->Text(), "two %WHO%");
  EXPECT_TRUE(launcher->calls.empty());  // Ctrl with Shift reloads only

  lite->memoInstructions->mouseDown(mbLeft, ssLeft | ssShift, 1, 1);
  full->memoInstructions->mouseDown(mbLeft, ssLeft | ssShift, 1, 1);
  const std::string call = "open|wordpad|\"" + helpFolder + "page.rtf\"";
  // One call from each frame, both for the same document.
  EXPECT_EQ(launcher->calls, (std::vector<std::string>{call, call}));
}

TEST_F(HelpFrames, TheFullFrameIsRegisteredAndAnswersTheStartUpBarrier) {
  auto* full = frameOn<TframeHelpInstructions>(form, "frameHelp");
  // An entry may remain in the registry marked as unregistered, so finding the frame is not enough
  // and the flag is tested too. After the frame is freed its address is only compared, not
  // followed.
  auto registered = [&] {
    for (const TRegFrameHolder& h : globalRegisteredFrames())
      if (h.frame == full && !h.unregistered) return true;
    return false;
  };
  EXPECT_TRUE(registered());
  IPtr<INeedsGlobalInitialization> participant;
  ASSERT_TRUE(Supports<INeedsGlobalInitialization>(full, participant));
  EXPECT_FALSE(participant->isInitialized());
  full->Perform(WM_FRAMESTARTUP);
  EXPECT_TRUE(participant->isInitialized());
  // The interface pointer refers to the frame itself, so it has to be cleared before the frame is
  // freed.
  participant = nullptr;
  full->Free();
  EXPECT_FALSE(registered());
}

TEST_F(HelpFrames, TheBlinkTimerSwapsTheGroupBoxColourWithMaroon) {
  auto* lite = frameOn<TframeHelpInstructionsLite>(form, "frameHelp");
  const TColor initial = lite->grpHelp->Color();
  // The handler is called directly, so the test needs neither an enabled timer nor its 333 ms.
  lite->timBlink->OnTimer(lite->timBlink);
  // A TColor holds blue, green and red from the high byte down, so 0x000080 is half-strength red.
  // The second tick must bring back the colour the box had before, not a fixed one.
  EXPECT_EQ(lite->grpHelp->Color(), TColor(0x000080));
  lite->timBlink->OnTimer(lite->timBlink);
  EXPECT_EQ(lite->grpHelp->Color(), initial);
}

}  // namespace
