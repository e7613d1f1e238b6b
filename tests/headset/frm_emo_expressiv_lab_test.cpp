// The Expressiv lab against the engine stand-in on the virtual clock: three slider moves send
// their thresholds and save the user profile once, 2.5 s after the last; a training line while
// the save waits cancels it and puts the engine's values on the sliders; a change of profile
// reloads the sliders without saving; "Save User" without a profile and without an answer
// sends nothing.
#include "headset/frm_emo_expressiv_lab.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "headset/emo_state_publisher.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/emotiv_profile_files.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/frame_emo_expressiv_sensitivities.h"
#include "headset/shipped_graphics.h"
#include "headset/vsi_emo_expressiv_component.h"
#include "headset_test_folder.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "shellkit/prompt_for_input.h"
#include "shellkit/track_bar_extended.h"
#include "vcl/support/scoped_dialog_script.h"
#include "vcl/timer.h"

namespace {

using hubtest::HeadsetTestFolder;

class ExpressivLabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors);
    ForceDirectories(getSettingsFolder());
    installShippedGraphics();
    std::ofstream(userProfileFileName(BLANK_USER_PROFILE_FILE_NAME)).flush();
    log_ = folder.root() + "/engine.log";
    ::setenv("HEADSET_STANDIN_LOG", log_.c_str(), 1);
    prompt = Construct<TfrmPromptForInput>(nullptr);
    start = plat::clock().ticks();
  }
  void TearDown() override {
    delete form;
    delete prompt;
    finalizeGlobalEmotivObjects();
    ::unsetenv("HEADSET_STANDIN_LOG");
    EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
    hubtest::stopCollectingLoopErrors();
  }
  // The lab shown and initialized, with the profile "anna" (the engine's defaults) loaded.
  void openLab(bool withProfile = true) {
    form = new TfrmEmoExpressivLab(nullptr);
    form->Show();
    clock_->advance(10);
    ASSERT_TRUE(form->started());
    EXPECT_EQ(form->pagMain->ActivePage(), form->tabMain);
    form->cmdInitializeEmotiv->Click();
    clock_->advance(300);
    ASSERT_TRUE(frame()->isActive());
    if (!withProfile) return;
    std::ofstream(userProfileFileName("anna.emu")).flush();
    getGlobalEmoStatePublisher()->loadUserProfile("anna.emu", 0);
    clock_->advance(300);
    ASSERT_EQ(ExtractFileName(getGlobalEmoStatePublisher()->getCurrentUserProfile(0)), "anna.emu");
  }
  TframeEmoExpressivSensitivities* frame() const { return form->frameEmoExpressivSensitivities1; }
  TJvTrackBarExtended* slider(const char* hint) const { return frame()->sliderFor(hint); }
  int64_t now() const { return int64_t(plat::clock().ticks() - start); }
  std::vector<std::string> journal() const {
    std::string text;
    plat::readWholeFile(log_, text);
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t n; (n = text.find('\n', at)) != std::string::npos; at = n + 1)
      lines.push_back(text.substr(at, n - at));
    return lines;
  }
  // The journal's lines that name the call, after the first `from` lines.
  std::vector<std::string> calls(const std::string& call, size_t from = 0) const {
    std::vector<std::string> out;
    const std::vector<std::string> all = journal();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].find(call) != std::string::npos) out.push_back(all[i]);
    return out;
  }
  // The time of a journal line, in ms since the engine's connect.
  static int64_t lineMs(const std::string& line) {
    return std::stoll(line.substr(0, line.find(' ')));
  }

  hubtest::VirtualTime clock_;
  HeadsetTestFolder folder;
  TfrmEmoExpressivLab* form = nullptr;
  TfrmPromptForInput* prompt = nullptr;
  std::string log_;
  std::vector<std::string> loopErrors;
  plat::Ticks start = 0;
};

TEST_F(ExpressivLabTest, ThreeMovesSaveTheProfileOnce2500msAfterTheLast) {
  folder.script("user-added user=0");
  openLab();
  EXPECT_EQ(form->Caption(), "Emotiv Expressiv Lab");
  // The profile change reloaded the sliders (the engine's 500s) and saved nothing.
  EXPECT_EQ(slider("EXP_SMILE")->Position(), 500);
  EXPECT_FALSE(frame()->thresholdsChanged());
  const size_t before = journal().size();
  ASSERT_TRUE(calls("EE_GetUserProfile(", 0).empty());

  slider("EXP_SMILE")->SetPosition(650);
  clock_->advance(700);
  slider("EXP_CLENCH")->SetPosition(300);
  clock_->advance(700);
  slider("EXP_SMILE")->SetPosition(700);
  const plat::Ticks lastMove = plat::clock().ticks();
  EXPECT_TRUE(frame()->thresholdsChanged());
  clock_->advance(2400);
  EXPECT_TRUE(calls("EE_GetUserProfile(", before).empty()) << "saved before its time";
  clock_->advance(200);
  const std::vector<std::string> saves = calls("EE_GetUserProfile(", before);
  ASSERT_EQ(saves.size(), 1u) << ::testing::PrintToString(journal());
  clock_->advance(5000);
  EXPECT_EQ(calls("EE_GetUserProfile(", before).size(), 1u) << "saved once";
  EXPECT_FALSE(frame()->timSaveUserProfile_->Enabled());
  // The engine has the thresholds, and the profile file written holds them.
  EXPECT_EQ(getGlobalEmoStatePublisher()->getExpressivThreshold(EXP_SMILE, 0), 700);
  EXPECT_EQ(getGlobalEmoStatePublisher()->getExpressivThreshold(EXP_CLENCH, 0), 300);
  EXPECT_EQ(calls("EE_ExpressivSetThreshold", before).size(), 3u)
      << ::testing::PrintToString(journal());
  std::string saved;
  ASSERT_TRUE(plat::readWholeFile(userProfileFileName("anna.emu"), saved));
  EXPECT_NE(saved.find("700"), std::string::npos) << saved;
  // The save came 2.5 s after the last move (the worker's pass may add a few ms).
  const int64_t lastMoveMs = int64_t(lastMove - start);
  const int64_t savedAt = lineMs(saves.front());
  EXPECT_GE(savedAt, lastMoveMs + 2500 - 20);
  EXPECT_LE(savedAt, lastMoveMs + 2500 + 50);
  // After its reload the sliders still show what was set.
  EXPECT_EQ(slider("EXP_SMILE")->Position(), 700);
}

TEST_F(ExpressivLabTest, ATrainingLineCancelsAPendingSaveAndShowsTheEngineValues) {
  folder.script("user-added user=0");
  openLab();
  const size_t before = journal().size();
  slider("EXP_LAUGH")->SetPosition(900);
  clock_->advance(500);
  ASSERT_TRUE(frame()->timSaveUserProfile_->Enabled());
  // A training answer from the engine (the Cognitiv details) while the save waits.
  getGlobalEmoStatePublisher()->getCognitivActionDetails(0);
  clock_->advance(200);
  EXPECT_FALSE(frame()->timSaveUserProfile_->Enabled());
  EXPECT_EQ(slider("EXP_LAUGH")->Position(), 900);  // the engine took it
  clock_->advance(5000);
  EXPECT_TRUE(calls("EE_GetUserProfile(", before).empty()) << ::testing::PrintToString(journal());
}

TEST_F(ExpressivLabTest, SaveUserWithoutAProfileAndWithoutAnAnswerSendsNothing) {
  folder.script("user-added user=0");
  openLab(false);
  const size_t before = journal().size();
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Enter a New User Name ").cancel();
    form->cmdSaveUser->Click();
  }
  clock_->advance(500);
  EXPECT_EQ(form->messageText(), "Profile update aborted.");
  EXPECT_TRUE(calls("EE_GetUserProfile(", before).empty());
  // A name: saved as that profile, with its extension.
  {
    vcl::ScopedDialogScript dialogs;
    dialogs.expect("Enter a New User Name ").answerText("bruno");
    form->cmdSaveUser->Click();
  }
  clock_->advance(500);
  EXPECT_EQ(form->messageText(), "New user profile saved.");
  EXPECT_EQ(calls("EE_GetUserProfile(", before).size(), 1u);
  EXPECT_TRUE(FileExists(userProfileFileName("bruno.emu")));
  // With a profile: backed up, updated, and the panel names it.
  {
    vcl::ScopedDialogScript dialogs;
    form->cmdSaveUser->Click();
  }
  clock_->advance(500);
  EXPECT_EQ(form->messageText(), "User profile updated.");
  EXPECT_EQ(form->profileText(), "bruno.emu");
  EXPECT_EQ(calls("EE_GetUserProfile(", before).size(), 2u);
  form->Close();
  EXPECT_EQ(form->messageText(), "");
  EXPECT_FALSE(form->emoExpressiv1->isActive());
}

}  // namespace
