// The headset basic configuration wizard against the engine stand-in's script: the profile
// page's two refusals, the contact check of the status page (all good passes silently, a poor
// sensor warns and goes on), head shakes and a triple blink lighting their LEDs (with their
// sounds) and the blink-timing LEDs stepping on the events page, a training cycle making the
// neutral page valid and saving the profile, the gas pedal page refused untrained, and leaving
// the wizard: the meter, the training frames and the headset component off, and the engine's
// journal holding what leaving asks (no Cognitiv action active; a profile save only after a
// threshold change).
#include "headset/wizard_emo_basic_config_form.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/data_folders.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/emotiv_profile_files.h"
#include "headset/shipped_graphics.h"
#include "headset/shipped_sound_fx.h"
#include "headset/sound_fx.h"
#include "headset_test_folder.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "shellkit/wizard_assistant.h"
#include "shellkit/wizard_button_icons.h"
#include "vcl/application.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

using hubtest::HeadsetTestFolder;

class WizardSoundPlayer : public TSoundFXPlayer {
 public:
  bool play(const std::string& path, bool loop) override {
    calls.push_back(ExtractFileName(path) + (loop ? " loop" : ""));
    return true;
  }
  void stop() override {}
  std::vector<std::string> calls;
};

// Six half waves of a head shake, one value per gyro read.
std::string shake() {
  std::string s;
  for (int half = 0; half < 6; ++half)
    for (int i = 0; i < 10; ++i)
      s += std::string(half % 2 ? "-" : "") + (i == 0 || i == 9 ? "10," : "60,");
  return s + "0,0,0";
}

std::string cq(int poorIndex) {
  std::string s = "cq=0,0,0";
  for (int i = 3; i < 17; ++i) s += i == poorIndex ? ",2" : ",4";
  return s;
}

class EmoBasicConfigWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors);
    ForceDirectories(getSettingsFolder());
    installShippedSoundFX();
    installShippedGraphics();
    ASSERT_TRUE(installWizardButtonIcons());
    std::ofstream(userProfileFileName(BLANK_USER_PROFILE_FILE_NAME)).flush();
    log_ = folder.root() + "/engine.log";
    ::setenv("HEADSET_STANDIN_LOG", log_.c_str(), 1);
    setSoundFXPlayer(player);
  }
  void TearDown() override {
    if (form) {
      form->wizardSetLeave();
      delete form;
    }
    finalizeGlobalEmotivObjects();
    setSoundFXPlayer(nullptr);
    ::unsetenv("HEADSET_STANDIN_LOG");
    EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
    hubtest::stopCollectingLoopErrors();
  }

  void showWizard() {
    form = new TfrmWizardEmoBasicConfig(nullptr);
    initializeAllWizards(form);
    form->Show();
    form->wizardSetEnter();
    clock_->advance(50);
    ASSERT_TRUE(wiz()->isInitialized());
  }
  TJvWizardExtended* wiz() const { return form->wizBasicConfiguration_; }
  // A profile on disk that the start-up loads (the last one used).
  void lastProfile(const std::string& name) {
    std::ofstream(userProfileFileName(name)).flush();
    quickSaveIniVar(EMO_WIZARD_PROFILES_SECTION, EMO_WIZARD_PROFILE_LAST_KEY, name);
  }
  // Welcome -> pre-check -> (the headset starts) -> profile page.
  void toProfilePage() {
    wiz()->clickNext();
    wiz()->clickNext();
    clock_->advance(300);
    ASSERT_EQ(wiz()->ActivePage(), form->wizPageUserName_);
  }
  std::vector<std::string> journalSince(size_t from) {
    std::string text;
    plat::readWholeFile(log_, text);
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t n; (n = text.find('\n', at)) != std::string::npos; at = n + 1)
      lines.push_back(text.substr(at, n - at));
    return std::vector<std::string>(lines.begin() + std::min(from, lines.size()), lines.end());
  }
  static size_t count(const std::vector<std::string>& lines, const std::string& part) {
    size_t n = 0;
    for (const std::string& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }

  hubtest::VirtualTime clock_;
  HeadsetTestFolder folder;
  std::shared_ptr<WizardSoundPlayer> player = std::make_shared<WizardSoundPlayer>();
  TfrmWizardEmoBasicConfig* form = nullptr;
  std::string log_;
  std::vector<std::string> loopErrors;
};

TEST_F(EmoBasicConfigWizardTest, TheProfilePageWantsAProfile) {
  folder.script("user-added user=0");
  showWizard();
  EXPECT_EQ(form->Caption(), "Emotiv Configuration Wizard");
  EXPECT_FALSE(form->cmdForceGasPedal->Visible());
  EXPECT_FALSE(form->cmdCalibrateGyro->Enabled());
  toProfilePage();
  EXPECT_EQ(form->lblCurrentProfileName->Caption(), "(none)");
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("New User Profile Required")
        .withText("Please create a new Emotiv user profile now.");
    wiz()->clickNext();
    EXPECT_EQ(wiz()->ActivePage(), form->wizPageUserName_);
  }
  std::ofstream(userProfileFileName("anna")).flush();
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Emotiv User Profile Needed")
        .withText("Please select an existing Emotiv user profile or create a new one now.");
    wiz()->clickNext();
    EXPECT_EQ(wiz()->ActivePage(), form->wizPageUserName_);
  }
  // Loaded from the list: the label follows, and the page lets the user on.
  form->frameEmoLoadUser1->refreshProfileList();
  form->frameEmoLoadUser1->lstUserProfileNames->SetItemIndex(0);
  form->cmdLoadUser->Click();
  clock_->advance(200);
  EXPECT_EQ(form->lblCurrentProfileName->Caption(), "anna");
  wiz()->clickNext();
  EXPECT_EQ(wiz()->ActivePage(), form->wizPageHeadsetStatus);
  // "Calibrate Gyro" only after the profile page.
  EXPECT_TRUE(form->cmdCalibrateGyro->Enabled());
  wiz()->clickBack();
  EXPECT_FALSE(form->cmdCalibrateGyro->Enabled());
}

TEST_F(EmoBasicConfigWizardTest, TheStatusPageWarnsOfAPoorSensorAndGoesOn) {
  lastProfile("anna");
  folder.script("user-added user=0\nat 100\nstate " + cq(-1));
  showWizard();
  toProfilePage();
  EXPECT_EQ(form->lblCurrentProfileName->Caption(), "anna");
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), form->wizPageHeadsetStatus);
  TframeEmotivSensorMap* map = form->frameEmotivSensorMap2_1->frameEmotivSensorMap1;
  EXPECT_EQ(map->electrode("ED_P7")->fillColor(), contactQualityToColor(4));
  {
    vcl::ScopedDialogScript dialogs;  // every sensor good: no box
    wiz()->clickNext();
    EXPECT_EQ(wiz()->ActivePage(), form->wizpageTestEvents_);
    EXPECT_TRUE(dialogs.shown().empty());
  }
  wiz()->clickBack();
  // One sensor (ED_P7, index 8) at poor.
  folder.script("state " + cq(8));
  clock_->advance(200);
  EXPECT_EQ(map->electrode("ED_P7")->fillColor(), contactQualityToColor(2));
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("").withText(
        "Some of the EEG sensors are not making good contact.  You might want to go back and "
        "correct this problem.");
    wiz()->clickNext();
  }
  EXPECT_EQ(wiz()->ActivePage(), form->wizpageTestEvents_);
}

TEST_F(EmoBasicConfigWizardTest, HeadShakesAndATripleBlinkLightTheLeds) {
  lastProfile("anna");
  std::string blinks;
  for (int i = 0; i < 4; ++i)
    blinks += "state blink=1 expressiv-active=EXP_BLINK\nafter 150\n"
              "state blink=0 expressiv-active=EXP_BLINK\nafter 150\n";
  folder.script("user-added user=0\nat 100\nstate " + cq(-1) +
                "\nat 1500\n"
                "gyro-seq dx=" + shake() + " dy=0\nafter 3000\ngyro-seq dx=0 dy=" + shake() +
                "\nafter 3000\n" + blinks);
  showWizard();
  toProfilePage();
  wiz()->clickNext();
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), form->wizpageTestEvents_);
  EXPECT_TRUE(form->timTripleBlinkLEDs->Enabled());
  // The blink-timing LEDs: 350 ms, then one LED each 250 ms, a 1000 ms pause on the third.
  clock_->advance(360);
  EXPECT_TRUE(form->ledBlink1->isLit());
  clock_->advance(250);
  EXPECT_TRUE(form->ledBlink2->isLit());
  EXPECT_FALSE(form->ledBlink1->isLit());
  bool sawNo = false, sawYes = false, sawBlink = false;
  for (int i = 0; i < 200; ++i) {
    clock_->advance(50);
    sawNo = sawNo || form->ledHeadshakeNO->isLit();
    sawYes = sawYes || form->ledHeadshakeYES->isLit();
    sawBlink = sawBlink || form->ledTripleBlink->isLit();
  }
  EXPECT_TRUE(sawNo);
  EXPECT_TRUE(sawYes);
  EXPECT_TRUE(sawBlink);
  EXPECT_EQ(std::count(player->calls.begin(), player->calls.end(), "headshake_no_1.wav"), 1);
  EXPECT_EQ(std::count(player->calls.begin(), player->calls.end(), "headshake_yes_1.wav"), 1);
  // On the events page a triple blink only lights its LED: the "no toggle" sound.
  EXPECT_EQ(std::count(player->calls.begin(), player->calls.end(), "blinking_disconnected_1.wav"),
            1);
  clock_->advance(2100);
  EXPECT_FALSE(form->ledTripleBlink->isLit());
  // Leaving the page darkens the blink-timing LEDs.
  wiz()->clickNext();
  EXPECT_FALSE(form->timTripleBlinkLEDs->Enabled());
  EXPECT_FALSE(form->ledBlink1->isLit() || form->ledBlink2->isLit() || form->ledBlink3->isLit());
}

TEST_F(EmoBasicConfigWizardTest, ATrainingMakesThePageValidAndLeavingTurnsItAllOff) {
  lastProfile("anna");
  folder.script("user-added user=0\nat 100\nstate " + cq(-1) + "\ntraining next=succeeded ms=1000");
  showWizard();
  toProfilePage();
  // On to the neutral page (the slow-blink page shows the avatar's tab).
  wiz()->clickNext();
  wiz()->clickNext();
  wiz()->clickNext();
  EXPECT_EQ(form->pagHelpOrBlueGuy_->ActivePage(), form->tabBlueGuy);
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), form->wizpageCalibrate_);
  EXPECT_EQ(form->pagHelpOrBlueGuy_->ActivePage(), form->tabHelp);
  EXPECT_TRUE(form->frameEmoGyroLeftRightTurn_calibrate_->isActive());
  wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), form->wizPageTrainNeutral_);
  EXPECT_TRUE(form->frameEmoTrainNeutral_->isActive());
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Neutral Training Required")
        .withText("Please do at least one or more Neutral training sessions.");
    wiz()->clickNext();
    EXPECT_EQ(wiz()->ActivePage(), form->wizPageTrainNeutral_);
  }
  const size_t before = journalSince(0).size();
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Confirm").withText("Do you want to accept this training session?").answer(mrYes);
    form->frameEmoTrainNeutral_->cmdTrain->Click();
    clock_->advance(1300);
    clock_->advance(200);
  }
  ASSERT_TRUE(form->frameEmoTrainNeutral_->isTrained());
  wiz()->clickNext();
  clock_->advance(100);
  ASSERT_EQ(wiz()->ActivePage(), form->wizPageTrainGasPedal_);
  // The page's validation had the profile saved.
  EXPECT_EQ(count(journalSince(before), "EE_GetUserProfile(0)"), 1u);
  EXPECT_TRUE(form->frameEmoCogActWithThresh_gaspedal_1_->isActive());
  EXPECT_FALSE(form->frameEmoTrainNeutral_->isActive());
  EXPECT_TRUE(form->frameEmoTrainGasPedal_->isActive());
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Gas Pedal Training Required")
        .withText("Please do at least one or more Gas Pedal training sessions.");
    wiz()->clickNext();
    EXPECT_EQ(wiz()->ActivePage(), form->wizPageTrainGasPedal_);
  }

  // Leaving without a threshold change: no Cognitiv action active, no profile save.
  const size_t left = journalSince(0).size();
  form->wizardSetLeave();
  clock_->advance(200);
  EXPECT_FALSE(form->frameEmoCogActWithThresh_gaspedal_1_->isActive());
  EXPECT_FALSE(form->frameEmoTrainGasPedal_->isActive());
  EXPECT_FALSE(form->emoComponent_basicconf->isActive());
  EXPECT_FALSE(form->frameEmoGyroLeftRightTurn_live_->isActive());
  EXPECT_FALSE(form->timTripleBlinkLEDs->Enabled());
  EXPECT_FALSE(TfrmWizardEmoBasicConfig::isHeadsetWizardShowing());
  std::vector<std::string> j = journalSince(left);
  EXPECT_EQ(count(j, "EE_CognitivSetActiveActions(0, 0) = 0"), 1u) << ::testing::PrintToString(j);
  EXPECT_EQ(count(j, "EE_GetUserProfile"), 0u);

  // Entered again, a threshold changed, left: the profile is saved once.
  form->wizardSetEnter();
  EXPECT_TRUE(TfrmWizardEmoBasicConfig::isHeadsetWizardShowing());
  clock_->advance(100);
  form->trkSmile->SetPosition(650);
  clock_->advance(100);
  EXPECT_TRUE(form->expressivThresholdsChanged());
  const size_t second = journalSince(0).size();
  form->wizardSetLeave();
  form->wizardSetLeave();  // once only
  clock_->advance(200);
  j = journalSince(second);
  EXPECT_EQ(count(j, "EE_GetUserProfile(0)"), 1u) << ::testing::PrintToString(j);
  // (the worker's save reloads the profile and sets the actions again after it)
  EXPECT_GE(count(j, "EE_CognitivSetActiveActions(0, 0) = 0"), 1u) << ::testing::PrintToString(j);
  EXPECT_EQ(getGlobalEmoStatePublisher()->getExpressivThreshold(EXP_SMILE, 0), 650);
}

TEST_F(EmoBasicConfigWizardTest, ATripleBlinkOnTheCalibratePageTogglesTheMode) {
  lastProfile("anna");
  folder.script("user-added user=0\nat 100\nstate " + cq(-1));
  showWizard();
  toProfilePage();
  for (int i = 0; i < 4; ++i) wiz()->clickNext();
  ASSERT_EQ(wiz()->ActivePage(), form->wizpageCalibrate_);
  EXPECT_TRUE(form->frameEmoGyroLeftRightTurn_calibrate_->isActive());
  // The slow-blink page before it set the indicator's own mode to WEBCAM.
  EXPECT_EQ(form->frameRovioCommandMode1->commandMode(), ROVIO_COMMAND_MODE_WEBCAM);
  const auto blink = [&] { form->emoComponent_basicconf->vsi_OnTripleBlink(nullptr, nullptr); };
  player->calls.clear();
  blink();
  EXPECT_EQ(form->frameRovioCommandMode1->commandMode(), ROVIO_COMMAND_MODE_COMMAND);
  blink();
  EXPECT_EQ(form->frameRovioCommandMode1->commandMode(), ROVIO_COMMAND_MODE_WEBCAM);
  EXPECT_EQ(player->calls, (std::vector<std::string>{"blinking_on_1.wav", "blinking_off_1.wav"}));
  EXPECT_TRUE(form->ledTripleBlink->isLit());
  // Back on the events page a triple blink plays the "no toggle" sound only.
  for (int i = 0; i < 2; ++i) wiz()->clickBack();
  player->calls.clear();
  blink();
  EXPECT_EQ(player->calls, (std::vector<std::string>{"blinking_disconnected_1.wav"}));
  EXPECT_EQ(form->frameRovioCommandMode1->commandMode(), ROVIO_COMMAND_MODE_WEBCAM);
}

TEST_F(EmoBasicConfigWizardTest, TheAvatarFollowsTheStrongestFace) {
  TEmoStateFields f;
  EXPECT_EQ(TfrmWizardEmoBasicConfig::avatarForFace(f), EMO_AVATAR_NEUTRAL);
  f.clench = 0.2;
  EXPECT_EQ(TfrmWizardEmoBasicConfig::avatarForFace(f), EMO_AVATAR_CLENCH);
  f.eyebrow = 0.2;
  EXPECT_EQ(TfrmWizardEmoBasicConfig::avatarForFace(f), EMO_AVATAR_RAISE_BROW);
  f.furrow = 0.2;
  EXPECT_EQ(TfrmWizardEmoBasicConfig::avatarForFace(f), EMO_AVATAR_FURROW_BROW);
  f.smile = 0.2;
  EXPECT_EQ(TfrmWizardEmoBasicConfig::avatarForFace(f), EMO_AVATAR_SMILE);
  f.laugh = 0.2;
  EXPECT_EQ(TfrmWizardEmoBasicConfig::avatarForFace(f), EMO_AVATAR_LAUGH);
}

}  // namespace
