// The training button frame and the user profiles: a training cycle from the button through the
// publisher, the worker and the engine stand-in with its 8 s countdown, a refused second
// training, erasing; new user names that would reach outside the profiles folder refused, a
// profile made, listed and loaded through the modal profiles form.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/data_folders.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/emotiv_profile_files.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/frame_emo_load_user.h"
#include "headset/frame_emo_train_button_with_status.h"
#include "headset/frm_emotiv_user_profiles.h"
#include "headset_test_folder.h"
#include "plat/files.h"
#include "plat/windows.h"
#include "shellkit/prompt_for_input.h"
#include "vcl/application.h"
#include "vcl/forms.h"
#include "vcl/support/scoped_dialog_script.h"
#include "vcl/timer.h"

namespace {

using hubtest::HeadsetTestFolder;

class HeadsetTrainingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors);
    Application->CreateForm(mainForm);
    mainForm->SetName("frmMain");
    ForceDirectories(getSettingsFolder());
    // The flush on a temporary stream leaves an empty blank profile file on disk. The settings
    // folder has to be forced first, since opening a stream does not create missing folders.
    std::ofstream(userProfileFileName(BLANK_USER_PROFILE_FILE_NAME)).flush();
  }
  // The order matters: the frames go first, while the global Emotiv objects they work with still
  // exist, then those globals, and collecting stops last so that errors raised during the cleanup
  // are still caught. It must stop before loopErrors is destroyed with the fixture.
  void TearDown() override {
    for (TControl* f : frames) f->Free();
    frames.clear();
    finalizeGlobalEmotivObjects();
    // The streamed front() is evaluated only when the expectation fails, which is when the vector
    // has an element, so an empty vector is no problem here.
    EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
    hubtest::stopCollectingLoopErrors();
  }

  // Builds a frame the way a form would: name, parent and hint are set first, then the startup
  // message is posted and pumped, because the frame reads its training ID from the hint while
  // handling that message. The parent also has to be there before Handle() is asked for. A null
  // parent means the main form. The frame is kept in frames for TearDown to free.
  TframeEmoTrainButtonWithStatus* newTrainingFrame(const std::string& name, const std::string& hint,
                                                   TWinControl* parent = nullptr) {
    auto* f = new TframeEmoTrainButtonWithStatus(mainForm);
    f->SetName(name);
    f->SetParent(parent ? parent : mainForm);
    f->SetHint(hint);
    frames.push_back(f);
    PostMessage(f->Handle(), WM_FRAMESTARTUP, 0, 0);
    hubtest::pumpUntilIdle();
    return f;
  }

  hubtest::VirtualTime clock_;
  HeadsetTestFolder folder;
  TForm* mainForm = nullptr;
  std::vector<TControl*> frames;
  std::vector<std::string> loopErrors;
};

TEST_F(HeadsetTrainingTest, ATrainingCycleFromTheButtonWithItsCountdown) {
  folder.script("user-added user=0\ntraining next=succeeded ms=8000");
  TframeEmoTrainButtonWithStatus* push = newTrainingFrame("frameTrainPush", "COG_PUSH");
  EXPECT_EQ(push->cmdTrain->Caption(), "TRAIN Push");
  EXPECT_EQ(push->cognitivAction(), COG_PUSH);
  EXPECT_FALSE(push->isActive());
  push->setActive(true);
  // Gives the worker time to start and take in the scripted user before training begins.
  clock_->advance(100);
  EXPECT_FALSE(push->isTrained());
  std::vector<std::string> started;
  // The handler checks the sender and records the switch, so the order of start and stop notices
  // can be compared as a list.
  push->onTrainingStarted = [&](TframeEmoTrainButtonWithStatus* sender, bool on) {
    EXPECT_EQ(sender, push);
    started.push_back(on ? "on" : "off");
  };

  // The answer is queued before the click because the question appears while the clock is being
  // advanced, and nothing in the test could answer it then. The whileShown check runs with the
  // dialog open, which is the one moment the SUCCEEDED status can be seen before the Yes moves it
  // on.
  vcl::ScopedDialogScript dialogs;
  dialogs.expect("Confirm")
      .withText("Do you want to accept this training session?")
      .whileShown([&](const vcl::DialogRequest&) {
        EXPECT_EQ(push->getStatusText(), "Training SUCCEEDED");
      })
      .answer(mrYes);
  push->cmdTrain->Click();
  EXPECT_TRUE(push->cmdTrain->isOn());
  EXPECT_EQ(push->cmdTrain->Caption(), "STOP TRAINING");
  // No time has passed since the click, so this is the button's own state and the notice it sent
  // at once. The text changes to "Training..." after the clock has moved and the start has been
  // reported back.
  EXPECT_EQ(push->getStatusText(), "Starting Training ");
  EXPECT_EQ(started, (std::vector<std::string>{"on"}));
  clock_->advance(50);
  EXPECT_EQ(push->getStatusText(), "Training...");
  EXPECT_TRUE(push->frameLEDWithStatus_all->isBlinking());
  EXPECT_EQ(push->frameLEDWithStatus_all->getBlinkSpeed(), 1);
  EXPECT_TRUE(getGlobalEmoStatePublisher()->isTrainingInProgress(0));
  // One tick a second: 7 down to 0, eight ticks for the 8 s of the training.
  std::vector<std::string> countdown;
  // The 50 ms already spent shift the readings to 1050, 2050 and so on up to 8050 ms after the
  // click, so a reading does not fall on the same instant as a tick. The first shows 8 - 1 = 7.
  for (int second = 1; second <= 8; ++second) {
    clock_->advance(1000);
    countdown.push_back(push->frameLEDWithStatus_all->segCountdown->Text());
  }
  EXPECT_EQ(countdown, (std::vector<std::string>{"7", "6", "5", "4", "3", "2", "1", "0"}));
  // This brings the total to 50 + 8 * 1000 + 200 = 8250 ms after the click, past the scripted 8000
  // ms, with room for the accept to go to the engine and its completion to come back.
  clock_->advance(200);
  EXPECT_FALSE(push->timCountdownTimerForTraining->Enabled());
  // Accepted, then completed by the engine; the action is trained now.
  EXPECT_EQ(push->getStatusText(), "Training COMPLETED");
  EXPECT_TRUE(push->trainingCompleted());
  EXPECT_FALSE(push->cmdTrain->isOn());
  EXPECT_EQ(push->cmdTrain->Caption(), "TRAIN Push");
  EXPECT_FALSE(push->frameLEDWithStatus_all->isBlinking());
  EXPECT_TRUE(push->isTrained());
  EXPECT_TRUE(getGlobalEmoStatePublisher()->isCognitivActionTrained(COG_PUSH, 0));
  EXPECT_FALSE(getGlobalEmoStatePublisher()->isTrainingInProgress(0));

  // Erasing: "No" keeps the training, "Yes" has the worker erase it.
  dialogs.expect("Confirm").withText("Clear all training data?").answer(mrNo);
  push->cmdEraseTraining->Click();
  // Time has to pass after the No as well; otherwise an erase wrongly handed to the worker would
  // not have run yet and the check below would pass regardless.
  clock_->advance(200);
  EXPECT_TRUE(push->isTrained());
  dialogs.expect("Confirm").withText("Clear all training data?").answer(mrYes);
  push->cmdEraseTraining->Click();
  clock_->advance(200);
  EXPECT_EQ(push->getStatusText(), "Training ERASED");
  EXPECT_FALSE(push->isTrained());
  EXPECT_FALSE(getGlobalEmoStatePublisher()->isCognitivActionTrained(COG_PUSH, 0));
}

// Two frames share one engine, so the limit of one training at a time must hold across frames and
// not just within a button. The second frame falls back to its off state, while the first goes on
// to its own result.
TEST_F(HeadsetTrainingTest, ARunningTrainingRefusesASecondAndARejectionEndsIt) {
  folder.script("user-added user=0\ntraining next=succeeded ms=1000");
  TframeEmoTrainButtonWithStatus* push = newTrainingFrame("frameTrainPush", "COG_PUSH");
  TframeEmoTrainButtonWithStatus* neutral = newTrainingFrame("frameTrainNeutral", "COG_NEUTRAL");
  push->setActive(true);
  clock_->advance(100);
  vcl::ScopedDialogScript dialogs;
  push->cmdTrain->Click();
  clock_->advance(100);
  dialogs.expect("").withText("Please wait until the last training session has expired.");
  neutral->cmdTrain->Click();
  EXPECT_EQ(neutral->getStatusText(), "Training ABORTED.");
  EXPECT_FALSE(neutral->cmdTrain->isOn());
  // Looks at the latest dialog shown, so it has to come before the clock moves on and the Confirm
  // question takes that place.
  EXPECT_EQ(dialogs.shown().back().request.icon, vcl::DialogIcon::Warning);
  // The user says no to the result.
  dialogs.expect("Confirm").withText("Do you want to accept this training session?").answer(mrNo);
  // 100 + 1000 = 1100 ms after the click, so the scripted 1000 ms run out inside this call and the
  // question is asked and answered in it. The engine reports success, yet the user's No decides:
  // the action stays untrained.
  clock_->advance(1000);
  EXPECT_EQ(push->getStatusText(), "Training REJECTED");
  EXPECT_FALSE(push->cmdTrain->isOn());
  EXPECT_FALSE(push->trainingCompleted());
  EXPECT_FALSE(getGlobalEmoStatePublisher()->isCognitivActionTrained(COG_PUSH, 0));
  EXPECT_FALSE(getGlobalEmoStatePublisher()->isTrainingInProgress(0));
}

// Covers how the startup message turns the hint into a training ID and a caption. A Cognitiv ID
// gets a readable name (COG_PUSH gave "TRAIN Push" above), while an Expressiv ID is put in the
// caption as it is.
TEST_F(HeadsetTrainingTest, TheHintNamesTheTraining) {
  TframeEmoTrainButtonWithStatus* smile = newTrainingFrame("frameTrainSmile", "EXP_SMILE");
  EXPECT_EQ(smile->cmdTrain->Caption(), "TRAIN EXP_SMILE");
  EXPECT_EQ(smile->expressivAlgorithm(), EXP_SMILE);
  // A caption set at design stays.
  auto* own = new TframeEmoTrainButtonWithStatus(mainForm);
  own->SetName("frameTrainOwn");
  own->SetParent(mainForm);
  own->SetHint(" COG_LIFT ");
  own->cmdTrain->vsi_offCaption = "LIFT IT";
  own->cmdTrain->resetToOff();
  // Registers the frame for TearDown, which newTrainingFrame would otherwise have done.
  frames.push_back(own);
  PostMessage(own->Handle(), WM_FRAMESTARTUP, 0, 0);
  hubtest::pumpUntilIdle();
  EXPECT_EQ(own->cmdTrain->Caption(), "LIFT IT");
  EXPECT_EQ(own->cognitivAction(), COG_LIFT);

  newTrainingFrame("frameTrainOdd", "COG_SWIM");
  // Blanks alone count as an empty hint, which gives a different message from an unknown ID such
  // as COG_SWIM.
  newTrainingFrame("frameTrainNone", "  ");
  EXPECT_EQ(loopErrors,
            (std::vector<std::string>{
                "(TframeEmoTrainButtonWithStatus.WMInitialize) The training ID found in the "
                "frame's Hint property is neither a Cognitiv or Expressiv training ID. Frame "
                "name: frameTrainOdd",
                "(TframeEmoTrainButtonWithStatus.WMInitialize) The frame's Hint property is "
                "empty. Frame name: frameTrainNone"}));
  // The two errors were expected; left in place they would fail the check in TearDown.
  loopErrors.clear();
}

// Three pages give the three cases of the single search: one frame is returned, none gives a null
// pointer, and two raise because the choice would be ambiguous. The search for all frames looks
// below the panels too, since the form itself holds no frame directly yet three are found.
TEST_F(HeadsetTrainingTest, FindingAndDeactivatingTheTrainingFrames) {
  auto* page1 = new TPanel(mainForm);
  page1->SetName("page1");
  page1->SetParent(mainForm);
  auto* page2 = new TPanel(mainForm);
  page2->SetName("page2");
  page2->SetParent(mainForm);
  auto* page3 = new TPanel(mainForm);
  page3->SetName("page3");
  page3->SetParent(mainForm);
  TframeEmoTrainButtonWithStatus* a = newTrainingFrame("frameA", "COG_PUSH", page1);
  TframeEmoTrainButtonWithStatus* b = newTrainingFrame("frameB", "COG_NEUTRAL", page2);
  newTrainingFrame("frameC", "COG_LIFT", page2);
  EXPECT_EQ(findEmoTraininggButtonWithStatusFrame(page1), a);
  EXPECT_EQ(findEmoTraininggButtonWithStatusFrame(page3), nullptr);
  EXPECT_EQ(raisedMessage([&] { findEmoTraininggButtonWithStatusFrame(page2); }),
            "(findEmoTraininggButtonWithStatusFrame) There is more than one "
            "TframeEmoTrainButtonWithStatus frame on the parent control named: page2");
  EXPECT_EQ(findAllEmoTrainButtonWithStatusFrames(mainForm).size(), 3u);
  EXPECT_EQ(raisedMessage([] { findAllEmoTrainButtonWithStatusFrames(nullptr); }),
            "(findAllEmoTrainButtonWithStatusFrames) The parent control is unassigned.");
  a->setActive(true);
  b->setActive(true);
  deactivateAllTrainingFrames(mainForm);
  EXPECT_FALSE(a->isActive());
  EXPECT_FALSE(b->isActive());
  // Unlike the single search, which returns null for page3, deactivating treats a parent without
  // frames as an error.
  EXPECT_EQ(raisedMessage([&] { deactivateAllTrainingFrames(page3); }),
            "(deactivateAllTrainingFrames) There are no TframeEmoTrainButtonWithStatus frames on "
            "the parent control named: page3");
}

// --- user profiles ---

TEST(HeadsetUserNames, ANameIsANameAndGetsItsExtension) {
  // An empty problem means the name is accepted. The pairs sit on the limits: 64 characters pass
  // and 65 don't, a single dot passes and two in a row don't, even inside a name such as "x..emu".
  // Bytes above 0x7F are allowed, but 0x7F itself counts as a control character.
  struct Case {
    std::string name;
    std::string problem;
  } cases[] = {
      {"anna", ""},
      {"J\xF6rg M\xFCller", ""},
      {"Dr. Who", ""},
      {std::string(64, 'a'), ""},
      {std::string(65, 'a'), "A user name can not be longer than 64 characters."},
      {"../x", "A user name can not contain \"/\" or \"\\\"."},
      {"a/b", "A user name can not contain \"/\" or \"\\\"."},
      {"a\\b", "A user name can not contain \"/\" or \"\\\"."},
      {"..", "A user name can not contain \"..\"."},
      {"x..emu", "A user name can not contain \"..\"."},
      {"tab\there", "A user name can not contain control characters."},
      {"del\x7F", "A user name can not contain control characters."},
  };
  for (const Case& c : cases) EXPECT_EQ(userProfileNameProblem(c.name), c.problem) << c.name;
  EXPECT_EQ(userNameToProfileFileName("anna"), "anna.emu");
  // The extension is recognised in either letter case and kept as typed. It counts only at the
  // end, so "anna.emu.old" still gets one added.
  EXPECT_EQ(userNameToProfileFileName("anna.EMU"), "anna.EMU");
  EXPECT_EQ(userNameToProfileFileName("anna.emu.old"), "anna.emu.old.emu");
  // The way back drops the folder and one extension, so inner dots and an inner ".emu" survive.
  EXPECT_EQ(profileFileNameToUserName("/p/anna.emu.old.emu"), "anna.emu.old");
  EXPECT_EQ(profileFileNameToUserName("Dr. Who.emu"), "Dr. Who");
}

// Adds the prompt and the profiles form to the training fixture. Both are made without an owner,
// so the fixture has to free them itself. The base SetUp runs first because it prepares the main
// form and the settings folder.
class HeadsetProfilesTest : public HeadsetTrainingTest {
 protected:
  void SetUp() override {
    HeadsetTrainingTest::SetUp();
    prompt = Construct<TfrmPromptForInput>(nullptr);
    profiles = Construct<TfrmEmotivUserProfiles>(nullptr);
    folder.script("user-added user=0");
    profilesFolder = getEmotivProfilesFolder(true);
  }
  // Mirror image of SetUp: the forms, with the Emotiv component on one of them, go before the base
  // class finalizes the global objects.
  void TearDown() override {
    FreeAndNil(profiles);
    FreeAndNil(prompt);
    HeadsetTrainingTest::TearDown();
  }
  // Returns the names in list order. Callers sort or search the result, so they don't depend on
  // that order.
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    TStrings* items = profiles->frameEmoLoadUser1->lstUserProfileNames->Items();
    for (int i = 0; i < items->Count(); ++i) names.push_back(items->Get(i));
    return names;
  }

  TfrmPromptForInput* prompt = nullptr;
  TfrmEmotivUserProfiles* profiles = nullptr;
  std::string profilesFolder;
};

TEST_F(HeadsetProfilesTest, NewUsersAreRefusedOutsideTheFolderMadeListedAndLoaded) {
  TframeEmoLoadUser* frame = profiles->frameEmoLoadUser1;
  // Two decoys: the blank profile is a template and not a user, and the text file has the wrong
  // extension. Neither may be counted, which also leaves the Load button disabled.
  std::ofstream(profilesFolder + "BLANK.emu").flush();
  std::ofstream(profilesFolder + "notes.txt").flush();
  // The engine runs (a component keeps the worker of engine 0 going).
  profiles->VSI_EmotivComponent1->setActive(true);
  clock_->advance(100);
  frame->refreshProfileList();
  EXPECT_EQ(frame->getProfileCount(), 0);
  EXPECT_FALSE(frame->cmdLoadUserProfile->Enabled());

  {
    vcl::ScopedDialogScript dialogs;
    const std::string refused = "A user name can not contain \"/\" or \"\\\".";
    dialogs.expect("Enter a New User Name ")
        .withText("Enter the user name here")
        .whileShown([&](const vcl::DialogRequest&) {
          EXPECT_EQ(prompt->memInstructions->Text(),
                    "Enter the name of the new User in the box below.");
        })
        .answerText("../x");
    dialogs.expect("").withText(refused).answer(IDOK);
    dialogs.expect("Enter a New User Name ").answerText("a/b");
    dialogs.expect("").withText(refused).answer(IDOK);
    dialogs.expect("Enter a New User Name ").answerText(std::string(65, 'z'));
    dialogs.expect("").withText("A user name can not be longer than 64 characters.").answer(IDOK);
    dialogs.expect("Enter a New User Name ").answerText("  anna ");
    // This one click runs through the whole script: a refused name brings its warning and then the
    // prompt again, so three refusals make four prompts and three warnings before "  anna " is
    // accepted and trimmed. The answers must be queued beforehand, since the call does not return
    // until the last dialog is closed.
    frame->cmdNewUserProfile->Click();
  }
  EXPECT_EQ(frame->lastChosenProfile(), "anna");
  // The choice is known as soon as the click returns, but the file is made by the worker, so the
  // clock has to move before looking for it. The new profile also becomes the current one.
  clock_->advance(100);
  EXPECT_TRUE(FileExists(profilesFolder + "anna.emu"));
  EXPECT_FALSE(FileExists(profilesFolder + "../x.emu"));
  EXPECT_FALSE(FileExists(profilesFolder + "a/b.emu"));
  EXPECT_EQ(getGlobalEmoStatePublisher()->getCurrentUserProfile(0), profilesFolder + "anna.emu");

  // An 8-bit name, and one that names its extension itself.
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Enter a New User Name ").answerText("J\xF6rg");
    frame->cmdNewUserProfile->Click();
    clock_->advance(100);
    dialogs.expect("Enter a New User Name ").answerText("bob.emu");
    frame->cmdNewUserProfile->Click();
    clock_->advance(100);
    // An empty answer does nothing.
    dialogs.expect("Enter a New User Name ").answerText("");
    frame->cmdNewUserProfile->Click();
    // An existing profile is not made again.
    dialogs.expect("Enter a New User Name ").answerText("ANNA");
    dialogs.expect("Error").withText("FILE: " + profilesFolder +
                                     "ANNA.emu\r\nAlready exists.  Please choose "
                                     "another user name or load the existing profile.");
    frame->cmdNewUserProfile->Click();
  }
  EXPECT_TRUE(FileExists(profilesFolder + "J\xF6rg.emu"));
  EXPECT_TRUE(FileExists(profilesFolder + "bob.emu"));
  EXPECT_FALSE(FileExists(profilesFolder + "bob.emu.emu"));
  frame->refreshProfileList();
  std::vector<std::string> names = listed();
  std::sort(names.begin(), names.end());
  // The sort compares bytes, so the capital J (0x4A) comes before the small a (0x61).
  EXPECT_EQ(names, (std::vector<std::string>{"J\xF6rg", "anna", "bob"}));
  EXPECT_TRUE(frame->cmdLoadUserProfile->Enabled());

  // A listed name is its file without the last ".emu": "x.emu" is the file x.emu.emu.
  {
    vcl::ScopedDialogScript dialogs;
    // Making "x" first puts x.emu beside x.emu.emu. If the listed name "x.emu" were turned back
    // into a file name by the rule for typed names, it would keep its extension and load x.emu, an
    // existing but different profile.
    dialogs.expect("Enter a New User Name ").answerText("x");
    frame->cmdNewUserProfile->Click();
    clock_->advance(100);
    dialogs.expect("Enter a New User Name ").answerText("x.emu.emu");
    frame->cmdNewUserProfile->Click();
    clock_->advance(100);
  }
  frame->refreshProfileList();
  names = listed();
  const auto x = std::find(names.begin(), names.end(), "x.emu");
  ASSERT_NE(x, names.end());
  frame->lstUserProfileNames->selectItem(int(x - names.begin()));
  frame->cmdLoadUserProfile->Click();
  clock_->advance(100);
  EXPECT_EQ(getGlobalEmoStatePublisher()->getCurrentUserProfile(0), profilesFolder + "x.emu.emu");
  // Switched off so that the modal form has to activate the component itself, which the handler
  // below waits for.
  profiles->VSI_EmotivComponent1->setActive(false);

  // Load User without a choice warns.
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("No Profile Name Selected")
        .withText("Please select a user profile name from the list first.");
    frame->lstUserProfileNames->SetItemIndex(-1);
    frame->cmdLoadUserProfile->Click();
  }

  // The modal form: a profile loaded closes it with OK.
  HWND user = 0;
  // The modal call blocks the test, so the user's clicks are played by a hidden window whose
  // messages the modal loop dispatches. Until the form has started and its component is active,
  // the handler posts the message to itself again. The handle is captured by reference because it
  // is assigned only after AllocateHWnd returns.
  user = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_USER + 1) return;
    if (!profiles->started() || !profiles->VSI_EmotivComponent1->isActive()) {
      PostMessage(user, WM_USER + 1, 0, 0);
      return;
    }
    const std::vector<std::string> shown = listed();
    const auto at = std::find(shown.begin(), shown.end(), "J\xF6rg");
    // Within the lambda a failed ASSERT leaves just the handler, not the test; the guard timer
    // then ends the modal form.
    ASSERT_NE(at, shown.end());
    frame->lstUserProfileNames->selectItem(int(at - shown.begin()));
    frame->cmdLoadUserProfile->Click();
  });
  TTimer guard(nullptr);  // a form that never closes would hold the test
  guard.SetInterval(30000);
  guard.OnTimer = [&](TObject*) { profiles->SetModalResult(mrAbort); };
  // Clears the choice left from the loads above, so the name checked afterwards must come from
  // this showing.
  frame->forgetLastChoice();
  // Posted before the form is shown, because the next call returns only after the form has closed.
  PostMessage(user, WM_USER + 1, 0, 0);
  EXPECT_TRUE(showEmotivUserProfiles());
  guard.SetEnabled(false);
  DeallocateHWnd(user);
  EXPECT_EQ(frame->lastChosenProfile(), "J\xF6rg");
  EXPECT_EQ(profiles->lastLoadedProfile(), profilesFolder + "J\xF6rg.emu");
  EXPECT_EQ(getGlobalEmoStatePublisher()->getCurrentUserProfile(0), profilesFolder + "J\xF6rg.emu");
  // Closing deactivated the form's component.
  EXPECT_FALSE(profiles->VSI_EmotivComponent1->isActive());

  // Cancel closes it without a profile.
  HWND cancel = 0;
  // Cancelling needs no engine, so this handler waits just for the form to have started.
  cancel = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_USER + 2) return;
    if (!profiles->started()) {
      PostMessage(cancel, WM_USER + 2, 0, 0);
      return;
    }
    profiles->btnCancel->Click();
  });
  PostMessage(cancel, WM_USER + 2, 0, 0);
  EXPECT_FALSE(showEmotivUserProfiles());
  DeallocateHWnd(cancel);
  // The earlier choice must not outlive a cancelled showing, or a caller could take the old name
  // for a new one.
  EXPECT_EQ(profiles->frameEmoLoadUser1->lastChosenProfile(), "");
}

// Uses no fixture, so no form is constructed here. It also relies on the profiles fixture having
// freed its form if those tests ran earlier in the same process.
TEST(HeadsetProfilesForm, ShowingWithoutTheFormRaises) {
  EXPECT_EQ(raisedMessage([] { showEmotivUserProfiles(); }),
            "(showEmotivUserProfiles) The user profiles form has not been created yet.");
}

}  // namespace

namespace {

// Stopping ends the training for the user at once, but the engine can't be interrupted and runs
// its 8 s to the end. Until then a new training is refused, and the late result is rejected
// without a question although the script says it succeeded.
TEST_F(HeadsetTrainingTest, StoppingARunningTraining) {
  folder.script("user-added user=0\ntraining next=succeeded ms=8000");
  TframeEmoTrainButtonWithStatus* push = newTrainingFrame("frameTrainPush", "COG_PUSH");
  push->setActive(true);
  clock_->advance(100);
  // Kept to compare at the end: the same pointer shows that the stop did not cost the worker or
  // have it replaced.
  TEmoLinkWorkerThread* worker = getGlobalEmoStatePublisher()->getWorkerThread(0);
  vcl::ScopedDialogScript dialogs;  // no question comes
  push->cmdTrain->Click();
  clock_->advance(2000);
  push->cmdTrain->Click();  // STOP TRAINING
  EXPECT_EQ(push->getStatusText(), "Training ABORTED.");
  EXPECT_FALSE(push->cmdTrain->isOn());
  // Pressed again while the engine still trains: refused.
  dialogs.expect("").withText("Please wait until the last training session has expired.");
  push->cmdTrain->Click();
  EXPECT_FALSE(push->cmdTrain->isOn());
  // The engine's result is rejected when it comes; the worker goes on.
  clock_->advance(7000);
  EXPECT_EQ(push->getStatusText(), "Training REJECTED");
  EXPECT_FALSE(push->frameLEDWithStatus_all->isBlinking());
  // The cast goes from the publisher's interface to the class, where isWorkerFinished is called;
  // the ASSERT guards the dereference.
  auto* publisher = dynamic_cast<TEmoStatePublisher*>(getGlobalEmoStatePublisher().get());
  ASSERT_NE(publisher, nullptr);
  EXPECT_FALSE(publisher->isWorkerFinished(0));
  EXPECT_EQ(getGlobalEmoStatePublisher()->getWorkerThread(0), worker);
  EXPECT_FALSE(getGlobalEmoStatePublisher()->isCognitivActionTrained(COG_PUSH, 0));
  EXPECT_FALSE(getGlobalEmoStatePublisher()->isTrainingInProgress(0));
}

}  // namespace
