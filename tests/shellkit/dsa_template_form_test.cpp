/*
 * Tests a notice form that the user can switch off with a check box, and the flag in the settings
 * file that remembers the choice. Showing it blocks in a modal loop, so the fixture plays the user
 * through a hidden window: a message posted when the form shows is handled inside that loop and
 * ticks the box and presses OK. The form's life runs from show through start-up to its close
 * routine, and only a form that has started stores its flag on closing. Most checks therefore
 * compare the stored flag, or the saved position, before and after such a round.
 */
#include "shellkit/dsa_template_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/debug_capture.h"
#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "plat/files.h"
#include "plat/ini_file.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "rtl/sysutils.h"
#include "shellkit/help_documents.h"
#include "shellkit/help_frames.h"
#include "vcl/application.h"
#include "vcl/button_controls.h"
#include "vcl/extctrls.h"
#include "vcl/status_bar.h"
#include "vcl/tab_controls.h"

namespace {

// A message number for the fixture's own window; the handler ignores everything else that arrives
// there.
constexpr UINT WM_ACT = WM_USER + 77;

class DsaTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    form = Construct<TfrmTemplateForDSAs>(nullptr);
    user_ = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != WM_ACT) return;
      // The user acts once the form has started, as a person would after it appeared.
      if (!form->started()) {
        // Posting the message again, instead of waiting here, lets the loop go on and run the
        // form's start-up. The action follows in a later round, once started() is true.
        PostMessage(user_, WM_ACT, 0, 0);
        return;
      }
      if (act_) act_();
    });
  }
  void TearDown() override {
    // The form goes first, because its OnShow handler posts to the window that is released next.
    FreeAndNil(form);
    DeallocateHWnd(user_);
    vcl::resetApplication();
  }
  // Each time the form shows, `act` runs once its start-up has run.
  void whenStarted(std::function<void()> act) {
    act_ = std::move(act);
    // Posts instead of calling the action directly: at OnShow the start-up has not run yet, and
    // pressing OK then would close a form that has not started.
    form->OnShow = [this](TObject*) { PostMessage(user_, WM_ACT, 0, 0); };
  }
  // Shows the notice as the programs do; the user ticks the box (or not) and presses OK.
  int showAndAnswer(bool tick, bool force) {
    // The result is mrOk whether the notice was shown or skipped, so only this counter can tell
    // the two apart.
    int shows = shows_;
    whenStarted([this, tick] {
      ++shows_;
      form->chkDSA->SetChecked(tick);
      form->btnOK_normal->Click();
    });
    int result = showDSAFormIfEnabled(form, force);
    lastShown_ = shows_ > shows;
    return result;
  }
  // The default "?" marks a flag that was never stored, which would otherwise look like one of the
  // real values "0" and "1". It needs a living form for the name; tests that have freed theirs
  // spell the name out.
  std::string storedFlag() { return quickLoadIniVar("DSA_FORM_VARIABLES", form->Name(), "?"); }

  hubtest::VirtualTime clock_;
  TfrmTemplateForDSAs* form = nullptr;
  HWND user_ = 0;
  std::function<void()> act_;
  int shows_ = 0;
  bool lastShown_ = false;
};

TEST_F(DsaTemplateTest, DesignedLayout) {
  EXPECT_EQ(form->Name(), "frmTemplateForDSAs");
  EXPECT_EQ(form->Caption(), "DSA Form Template");
  EXPECT_EQ(form->Color(), clWhite);
  EXPECT_EQ(form->Position(), poDesktopCenter);
  EXPECT_EQ(form->chkDSA->Caption(), "Don't Show This To Me Again");
  EXPECT_EQ(form->chkDSA->Parent(), static_cast<TWinControl*>(form->pnlButtons_normal));
  EXPECT_EQ(form->btnOK_normal->ModalResult(), mrOk);
  EXPECT_EQ(form->btnOK_firsttime->ModalResult(), mrOk);
  EXPECT_EQ(form->tabNormal->PageControl(), form->pagMain);
  EXPECT_EQ(form->tabFirstTimeRun->PageControl(), form->pagMain);
  EXPECT_EQ(form->pagMain->Parent(), form->pnlHelp);
  EXPECT_EQ(form->pnlHelp->BorderWidth(), 3);
  EXPECT_EQ(form->pnlHelp->BevelInner(), bvRaised);
  EXPECT_TRUE(form->StatusBar1->SimplePanel());
  EXPECT_FALSE(form->firstRun());
  EXPECT_EQ(form->frameHelpInstructions_normal->Parent(),
            static_cast<TWinControl*>(form->tabNormal));
  EXPECT_EQ(form->frameHelpInstructions_normal->Align(), alClient);
  EXPECT_EQ(form->frameHelpInstructions_firsttime->Parent(),
            static_cast<TWinControl*>(form->tabFirstTimeRun));
  EXPECT_EQ(form->frameHelpInstructions_firsttime->Align(), alClient);
}

TEST_F(DsaTemplateTest, CreationRecordsTheGuiThreadAndKeepsAHiddenWindowUntilClosed) {
  // Starts after the fixture's form was built, so only the second form's line is captured and the
  // count must be exactly 1.
  hubtest::DebugCapture debug;
  TfrmTemplateForDSAs* other = Construct<TfrmTemplateForDSAs>(nullptr);
  // The stored settings go by the form's name, so the second form gets a name of its own.
  other->SetName("frmOtherNotice");
  EXPECT_EQ(other->mainThreadID(), GetCurrentThreadId());
  ASSERT_EQ(debug.lines().size(), 1u);
  EXPECT_EQ(debug.lines()[0],
            "Main thread ID is :" + IntToStr(int64_t(GetCurrentThreadId())) + ".");
  // The handle is kept in a local because the form reports 0 after closing, and the test still has
  // to ask Windows whether the old window is gone.
  HWND hidden = other->hiddenWindow();
  ASSERT_NE(hidden, 0);
  EXPECT_TRUE(IsWindow(hidden));
  other->Close();
  EXPECT_EQ(other->hiddenWindow(), 0);
  EXPECT_FALSE(IsWindow(hidden));
  other->Free();
}

struct FlagCase {
  const char* name;
  // The flag means "show it again": "1" for yes and "0" for no, the opposite of the check box.
  const char* before;  // stored flag before the show ("" none)
  bool tick;
  const char* after;
  bool shownNextTime;
};

TEST_F(DsaTemplateTest, ClosingAStartedNoticeStoresTheNegationOfTheBox) {
  const FlagCase cases[] = {
      {"ticked", "", true, "0", false},
      {"unticked writes True", "", false, "1", true},
      {"unticked keeps True", "1", false, "1", true},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous case stored, so that an empty "before" really means that there is
    // no flag.
    TIniFile(getSettingsIniFileName()).EraseSection("DSA_FORM_VARIABLES");
    if (*c.before) quickSaveIniVar("DSA_FORM_VARIABLES", form->Name(), c.before);
    EXPECT_EQ(showAndAnswer(c.tick, false), mrOk);
    EXPECT_TRUE(lastShown_);
    EXPECT_EQ(storedFlag(), c.after);
    EXPECT_EQ(isDSAFormEnabled(form), c.shownNextTime);
    // The second round shows what the stored flag does. After "0" the notice is skipped but still
    // answers mrOk, so a calling program goes on as if OK had been pressed.
    EXPECT_EQ(showAndAnswer(c.tick, false), mrOk);
    EXPECT_EQ(lastShown_, c.shownNextTime);
  }
}

TEST_F(DsaTemplateTest, ATickedNoticeIsShownOnlyWhenForced) {
  showAndAnswer(true, false);
  ASSERT_EQ(storedFlag(), "0");
  // The box would be unticked this time, but the form never appears, so nothing is stored and the
  // flag stays "0".
  EXPECT_EQ(showAndAnswer(false, false), mrOk);
  EXPECT_FALSE(lastShown_);
  EXPECT_EQ(storedFlag(), "0");
  EXPECT_EQ(showAndAnswer(false, true), mrOk);
  EXPECT_TRUE(lastShown_);
  EXPECT_EQ(storedFlag(), "1");  // shown by force and closed unticked: shown again
}

TEST_F(DsaTemplateTest, ANoticeNeverShownKeepsItsFlag) {
  quickSaveIniVar_boolean("DSA_FORM_VARIABLES", form->Name(), false);
  // An unticked box would store "1" if closing wrote the flag. It stays "0" because this form was
  // never started, and freeing it changes nothing either.
  form->chkDSA->SetChecked(false);
  form->Close();
  EXPECT_EQ(storedFlag(), "0");
  FreeAndNil(form);
  EXPECT_EQ(quickLoadIniVar("DSA_FORM_VARIABLES", "frmTemplateForDSAs", "?"), "0");
}

TEST_F(DsaTemplateTest, TheCloseRoutineRunsOncePerShow) {
  showAndAnswer(true, true);
  ASSERT_EQ(storedFlag(), "0");
  // If destroying the form ran the close routine again, the box, now unticked, would turn the
  // stored "0" into "1".
  form->chkDSA->SetChecked(false);  // after the close: destroying stores nothing more
  FreeAndNil(form);
  EXPECT_EQ(quickLoadIniVar("DSA_FORM_VARIABLES", "frmTemplateForDSAs", "?"), "0");
}

TEST_F(DsaTemplateTest, StartUpRestoresThePlaceShowsTheNormalTabAndCloseSavesIt) {
  {
    // The block ends this object before the form opens the same file.
    TIniFile ini(getSettingsIniFileName());
    ini.WriteInteger("frmTemplateForDSAs", "Top", 40);
    ini.WriteInteger("frmTemplateForDSAs", "Left", 30);
    ini.WriteInteger("frmTemplateForDSAs", "Height", 300);
    ini.WriteInteger("frmTemplateForDSAs", "Width", 500);
  }
  // Brings the other tab to the front, so that the normal tab can be active later only because
  // start-up put it there.
  form->pagMain->SetActivePage(form->tabFirstTimeRun);
  whenStarted([this] {
    EXPECT_EQ(form->pagMain->ActivePage(), form->tabNormal);
    EXPECT_EQ(form->Left(), 30);
    EXPECT_EQ(form->Top(), 40);
    EXPECT_EQ(form->Width(), 500);
    EXPECT_EQ(form->Height(), 300);
    form->StatusBar1->SetSimpleText("Reading the notice");
    // The order is left, top, width, height. All four differ from the values loaded, so the file
    // must have been written again on closing.
    form->SetBounds(70, 80, 510, 310);
    form->btnOK_normal->Click();
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  // Closing resets the started state, so a later show runs the start-up again, and it also empties
  // the status bar.
  EXPECT_FALSE(form->started());
  EXPECT_EQ(form->StatusBar1->SimpleText(), "");
  TIniFile ini(getSettingsIniFileName());
  EXPECT_EQ(ini.ReadInteger("frmTemplateForDSAs", "Left", 0), 70);
  EXPECT_EQ(ini.ReadInteger("frmTemplateForDSAs", "Top", 0), 80);
  EXPECT_EQ(ini.ReadInteger("frmTemplateForDSAs", "Width", 0), 510);
  EXPECT_EQ(ini.ReadInteger("frmTemplateForDSAs", "Height", 0), 310);
}

TEST_F(DsaTemplateTest, StartUpMakesEachTabsHelpFrameLoadItsDocument) {
  const std::string helpFolder = getSettingsFolder() + DEFAULT_HELP_FOLDER;
  ASSERT_TRUE(ForceDirectories(helpFolder));
  saveStringToFile(
      "Stra\xDF"
      "e \x80 notice",
      helpFolder + "notice.rtf");
  // The hint names the document to load. The other frame has no hint set here and falls back to
  // its default document name.
  form->frameHelpInstructions_normal->memoInstructions->SetHint("notice.rtf");
  const std::string firstTimeDocument =
      helpFolder + defaultHelpDocumentName(form->frameHelpInstructions_firsttime);
  whenStarted([this] { form->btnOK_normal->Click(); });
  EXPECT_EQ(form->ShowModal(), mrOk);
  Application->ProcessMessages();
  EXPECT_TRUE(form->frameHelpInstructions_normal->isInitialized());
  EXPECT_TRUE(form->frameHelpInstructions_firsttime->isInitialized());
  EXPECT_EQ(form->frameHelpInstructions_normal->memoInstructions->Text(),
            "Stra\xDF"
            "e \x80 notice");
  // The first-run tab has no document yet: it gets the empty one.
  EXPECT_TRUE(FileExists(firstTimeDocument));
  EXPECT_EQ(form->frameHelpInstructions_firsttime->memoInstructions->Text(),
            EMPTY_HELP_DOCUMENT_TEXT);
}

TEST_F(DsaTemplateTest, ActivationStartsTheFormButNotWhileTheProgramEnds) {
  // Minimizing on close keeps the form visible although its close routine has run, so the next
  // activation comes without a new show.
  form->OnClose = [](TObject*, TCloseAction& action) { action = caMinimize; };
  TForm* other = Construct<TForm>(nullptr);
  form->Show();
  Application->ProcessMessages();
  EXPECT_TRUE(form->started());
  // Takes the activation away, so that SetFocus below really activates the form again.
  other->Show();
  form->Close();  // minimized: still visible, but its close routine has run
  EXPECT_TRUE(form->Visible());
  EXPECT_FALSE(form->started());
  form->SetFocus();
  Application->ProcessMessages();
  EXPECT_TRUE(form->started());
  // Without the handler the next Close hides the form, and Show further down is a real one.
  form->OnClose = nullptr;
  form->Close();
  other->Free();

  // Once the program is ending, showing the form must no longer start it, even when the messages
  // are pumped.
  Application->Terminate();
  form->Show();
  Application->ProcessMessages();
  EXPECT_FALSE(form->started());
}

}  // namespace
