// The gyro menu against the engine stand-in's script on the virtual clock: a sweep of the head
// to the right and a triple blink choose the right-hand button (the menu stays open; with
// autoCloseOnSelect it closes 2 s later with OK); a head shake NO cancels at once; 700 ms
// without a change of focus aligns the cursor on the button's centre; the inactivity close; a
// mouse click, a disabled choice and a triple blink before any gyro line; and the Plimsy
// meters' countdown and the event LEDs that the menu embeds.
#include "headset/frm_emotiv_horz_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/loop_errors.h"
#include "common/virtual_time.h"
#include "foundation/settings/app_settings.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "headset/emotiv_profile_files.h"
#include "headset/emotiv_vocabulary.h"
#include "headset/frame_emo_plimsy_meters.h"
#include "headset/frame_emo_search_parameters.h"
#include "headset/frame_emo_ui_events.h"
#include "headset/frame_emotiv_menu_choice.h"
#include "headset/round_led.h"
#include "headset/virtual_cursor.h"
#include "headset_test_folder.h"
#include "plat/files.h"
#include "shellkit/track_bar_extended.h"
#include "shellkit/zmeter_vertical_frame.h"
#include "vcl/application.h"

namespace {

using hubtest::HeadsetTestFolder;

constexpr const char* kMenuName = "GyroMenuTest";
constexpr const char* kTwoChoices =
    "// two choices: OK goes between them\n"
    "left,Go left,emcText,FALSE,Turn the robot left\n"
    "right,Go right,emcText,FALSE,Turn the robot right\n";

// Four blinks, 300 ms apart: a triple blink.
std::string blinks() {
  std::string s;
  for (int i = 0; i < 4; ++i)
    s += "state blink=1 expressiv-active=EXP_BLINK\nafter 150\n"
         "state blink=0 expressiv-active=EXP_BLINK\nafter 150\n";
  return s;
}

// Six half waves of a head shake on X, one value per gyro read.
std::string shakeNo() {
  std::string s;
  for (int half = 0; half < 6; ++half)
    for (int i = 0; i < 10; ++i)
      s += std::string(half % 2 ? "-" : "") + (i == 0 || i == 9 ? "10," : "60,");
  return "gyro-seq dx=" + s + "0,0,0 dy=0";
}

class GyroMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors);
    ForceDirectories(getSettingsFolder() + "menu");
    std::ofstream(userProfileFileName(BLANK_USER_PROFILE_FILE_NAME)).flush();
  }
  void TearDown() override {
    delete menu;
    finalizeGlobalEmotivObjects();
    EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
    hubtest::stopCollectingLoopErrors();
  }
  void menuFile(const std::string& text) {
    std::ofstream(getSettingsFolder() + "menu/" + kMenuName + ".txt") << text;
  }
  // The menu made, named, shown and started; the engine's script runs from its connect.
  void openMenu() {
    menu = new TfrmEmotivHorzMenu(nullptr);
    menu->SetName(kMenuName);
    menu->Show();
    clock_->advance(20);
    ASSERT_TRUE(menu->initialised());
    start = plat::clock().ticks();
  }
  // Moves time to ms after the start.
  void at(int64_t ms) { clock_->advance(ms - int64_t(plat::clock().ticks() - start)); }
  std::string focusedID() const {
    TMenuChoiceExtended* f = menu->choices()->focused();
    return f ? f->ID : "(none)";
  }
  std::string selectedID() const { return menu->selected() ? menu->selected()->ID : "(none)"; }
  TColor colorOf(const std::string& id) const { return menu->buttonOf(id)->getColor(); }

  hubtest::VirtualTime clock_;
  HeadsetTestFolder folder;
  TfrmEmotivHorzMenu* menu = nullptr;
  std::vector<std::string> loopErrors;
  plat::Ticks start = 0;
};

TEST_F(GyroMenuTest, ASweepRightAndATripleBlinkChooseTheRightButtonAndTheMenuStaysOpen) {
  menuFile(kTwoChoices);
  folder.script("user-added user=0\nat 1000\ngyro dx=40 dy=0 count=12\nat 2000\n" + blinks() +
                "at 4000\n" + blinks());
  openMenu();
  EXPECT_EQ(menu->Caption(), "GyroMenu");
  std::vector<std::string> ids;
  for (int i = 0; i < menu->choices()->getCount(); ++i)
    ids.push_back(menu->choices()->getMenuChoiceExtendedByNdx(i)->ID);
  EXPECT_EQ(ids, (std::vector<std::string>{"left", "emcOK", "right"}));
  EXPECT_EQ(menu->buttonOf("emcOK")->lblCaption->Caption(), "OK");
  EXPECT_TRUE(menu->pnlVirtCursorParms->Visible());
  EXPECT_EQ(menu->lblWarpRatio->Caption(), "0.700");
  // Still head: the cursor rests in the middle, on OK.
  at(900);
  EXPECT_EQ(focusedID(), "emcOK");
  at(1300);
  EXPECT_EQ(focusedID(), "right");
  EXPECT_EQ(menu->StatusBar1->Panels()->Items(2)->Text(), "Turn the robot right");
  EXPECT_EQ(colorOf("left"), GYRO_MENU_CREAM);
  EXPECT_NE(colorOf("right"), GYRO_MENU_CREAM);
  EXPECT_EQ(menu->StatusBar1->Panels()->Items(0)->Text().rfind("Gyro Delta X(", 0), 0u);
  at(3500);
  EXPECT_EQ(selectedID(), "right");
  EXPECT_TRUE(menu->selectionMade());
  EXPECT_EQ(menu->ModalResult(), mrNone);
  EXPECT_TRUE(menu->Visible());
  // The triple blink lit the event LED for half a second (long gone by now).
  EXPECT_FALSE(menu->frameEmoUIEvents1->ledTripleBlink->isLit());
  // A second triple blink changes nothing: only the first choice of a showing counts.
  at(7000);
  EXPECT_EQ(selectedID(), "right");
  EXPECT_EQ(menu->ModalResult(), mrNone);
}

TEST_F(GyroMenuTest, WithAutoCloseOnSelectTheSameGesturesCloseTwoSecondsLaterWithOK) {
  menuFile(std::string("SETTINGS: autoCloseOnSelect(TRUE)\n") + kTwoChoices);
  folder.script("user-added user=0\nat 1000\ngyro dx=40 dy=0 count=12\nat 2000\n" + blinks() +
                "at 3400\n" + shakeNo());
  openMenu();
  EXPECT_TRUE(menu->choices()->autoCloseOnSelect);
  // The triple blink completes within the blinks' 1200 ms.
  TModalResult before = mrNone;
  int64_t chosenAt = -1;
  for (int64_t t = 2000; t <= 3300; t += 10) {
    at(t);
    if (menu->selectionMade()) {
      chosenAt = t;
      before = menu->ModalResult();
      break;
    }
  }
  ASSERT_GE(chosenAt, 0) << "no triple blink";
  EXPECT_EQ(selectedID(), "right");
  EXPECT_EQ(before, mrNone);
  EXPECT_EQ(menu->lastExitTrigger(), "TripleBlink");
  EXPECT_EQ(menu->pnlMain->Color(), GYRO_MENU_GREY);
  EXPECT_EQ(colorOf("right"), GYRO_MENU_WHITE);
  EXPECT_TRUE(menu->ignoreLines());
  // A head shake during the delayed close cancels nothing.
  at(chosenAt + 1990);
  EXPECT_EQ(menu->ModalResult(), mrNone);
  at(chosenAt + 2010);
  EXPECT_EQ(menu->ModalResult(), mrOk);
  EXPECT_EQ(selectedID(), "right");
}

TEST_F(GyroMenuTest, AHeadShakeNoCancelsAtOnce) {
  menuFile(kTwoChoices);
  folder.script("user-added user=0\nat 1000\n" + shakeNo());
  openMenu();
  for (int64_t t = 1000; t <= 3000 && menu->ModalResult() == mrNone; t += 16) at(t);
  EXPECT_EQ(menu->ModalResult(), mrCancel);
  EXPECT_EQ(selectedID(), "(none)");
  EXPECT_EQ(menu->lastExitTrigger(), "HeadshakeNO");
}

TEST_F(GyroMenuTest, SevenHundredMillisecondsWithoutMovementAlignOnTheButtonsCentre) {
  menuFile(kTwoChoices);
  folder.script("user-added user=0\nat 1000\ngyro dx=40 dy=0 count=12");
  openMenu();
  at(1200);
  ASSERT_EQ(focusedID(), "right");
  const int width = menu->pnlMain->Width();
  const TMenuChoiceExtended* right = menu->choices()->getMenuChoiceExtendedByID("right");
  const double centre = 2.0 * right->centerX() / width - 1;
  EXPECT_NE(menu->cursor()->getPosition(), centre);
  EXPECT_FALSE(menu->ledAutoAlignOccurred->isLit());
  // The focus came within the sweep (1000 to 1200); 700 ms after it a tick aligns.
  at(1700);
  EXPECT_NE(colorOf("right"), GYRO_MENU_RED);
  at(1900);
  EXPECT_DOUBLE_EQ(menu->cursor()->getPosition(), centre);
  EXPECT_EQ(colorOf("right"), GYRO_MENU_RED);
  EXPECT_TRUE(menu->ledAutoAlignOccurred->isLit());
  EXPECT_EQ(focusedID(), "right");
  // Its LED goes off 2 s after the last alignment; the alignment repeats while the focus stays.
  at(4000);
  EXPECT_TRUE(menu->ledAutoAlignOccurred->isLit());
  EXPECT_EQ(colorOf("right"), GYRO_MENU_RED);
}

TEST_F(GyroMenuTest, InactivityClosesWithCancelOrWithOKAfterASelection) {
  menuFile(std::string("SETTINGS: autoCloseOnInActivity(TRUE), autoCloseDelay(3000)\n") +
           kTwoChoices);
  folder.script("user-added user=0");
  openMenu();
  ASSERT_TRUE(menu->timAutoClose->Enabled());
  at(2900);
  EXPECT_EQ(menu->ModalResult(), mrNone);
  at(3100);
  EXPECT_EQ(menu->ModalResult(), mrCancel);
  EXPECT_EQ(menu->lastExitTrigger(), "Inactivity:CANCEL");

  // Shown again: a click on a caption chooses; 3 s on the same button close with OK.
  menu->Close();
  menu->SetModalResult(mrNone);
  menu->Show();
  clock_->advance(10);
  start = plat::clock().ticks();
  menu->buttonOf("left")->lblCaption->OnMouseUp(menu->buttonOf("left")->lblCaption, mbLeft, 0, 1,
                                                1);
  EXPECT_EQ(selectedID(), "left");
  EXPECT_EQ(menu->lastExitTrigger(), "Inactivity:CANCEL");
  at(3100);
  EXPECT_EQ(menu->ModalResult(), mrOk);
  EXPECT_EQ(menu->lastExitTrigger(), "Inactivity:OK");
}

// Each button fills the button panel's height once the parameter panel has taken its room
// below (and as it is hidden and shown again), its caption's room spans the button (the page's
// font may draw it wider than the model measures) and a check box sits inside it, after that
// room.
TEST_F(GyroMenuTest, TheButtonsFillTheirPanelAndKeepTheirCaptionsAndCheckBoxesInside) {
  menuFile("left,Go left,emcText,FALSE,Turn the robot left\n"
           "lamp,Headlight,emcCheckBox,TRUE,Turns the headlight on or off\n");
  folder.script("user-added user=0");
  openMenu();
  ASSERT_TRUE(menu->pnlVirtCursorParms->Visible());
  for (int shown = 0; shown < 3; ++shown) {
    SCOPED_TRACE(shown);
    for (const char* id : {"left", "emcOK", "lamp"}) {
      SCOPED_TRACE(id);
      TframeEmotivMenuChoice* b = menu->buttonOf(id);
      EXPECT_EQ(b->Top(), 0);
      EXPECT_EQ(b->Height(), menu->pnlMain->Height());
      EXPECT_EQ(menu->choices()->getMenuChoiceExtendedByID(id)->bottom, b->Height());
      const bool box = std::string(id) == "lamp";
      EXPECT_EQ(b->chkCheckBox->Visible(), box);
      EXPECT_EQ(b->lblCaption->Left(), box ? b->chkCheckBox->Width() + 5 : 0);
      EXPECT_EQ(b->lblCaption->Left() + b->lblCaption->Width(),
                b->Width() - b->lblCaption->Left());
      EXPECT_EQ(b->lblCaption->Alignment(), taCenter);
      if (box) {
        EXPECT_EQ(b->chkCheckBox->Left(), b->lblCaption->Left() + b->lblCaption->Width() + 5);
        EXPECT_LE(b->chkCheckBox->Left() + b->chkCheckBox->Width(), b->Width());
      }
    }
    menu->toggleParameters();
  }
}

TEST_F(GyroMenuTest, TextsDisabledChoicesAndABlinkBeforeAnyGyroLine) {
  folder.script("user-added user=0\nat 2000\ngyro dx=-40 dy=0 count=12\nat 2500\n" + blinks());
  menu = new TfrmEmotivHorzMenu(nullptr);
  menu->SetName(kMenuName);
  menu->menuTextArray = {"back", "stay", "forward"};
  menu->disabledChoiceIDs = {"back"};
  menu->autoCloseOnSelect = true;
  menu->Show();
  clock_->advance(20);
  start = plat::clock().ticks();
  ASSERT_EQ(menu->choices()->getCount(), 3);
  EXPECT_TRUE(menu->choices()->autoCloseOnSelect);
  EXPECT_FALSE(menu->choices()->getMenuChoiceExtendedByID("back")->enabled);
  EXPECT_EQ(menu->buttonOf("back")->lblCaption->Font().Style(), fsItalic | fsStrikeOut);
  // A triple blink before the first gyro line of a showing: nothing has the focus, nothing
  // happens.
  menu->Close();
  menu->Show();
  EXPECT_EQ(focusedID(), "(none)");
  menu->doSelection("TripleBlink");
  EXPECT_EQ(selectedID(), "(none)");
  EXPECT_FALSE(menu->selectionMade());
  // The disabled choice takes the focus; choosing it sets selected but closes nothing.
  at(2300);
  EXPECT_EQ(focusedID(), "back");
  at(3900);
  EXPECT_EQ(focusedID(), "back");
  EXPECT_EQ(selectedID(), "back");
  EXPECT_FALSE(menu->selectionMade());
  at(6000);
  EXPECT_EQ(menu->ModalResult(), mrNone);
}

TEST_F(GyroMenuTest, AnEmotionThresholdClosesWithOKAndTheSearchParametersFollowEverywhere) {
  menuFile(kTwoChoices);
  folder.script("user-added user=0");
  openMenu();
  ASSERT_TRUE(menu->frameEmoPlimsyMeters1->isActive());
  // Another instance of the search parameters, elsewhere.
  TForm* other = nullptr;
  Application->CreateForm(other);
  auto* elsewhere = new TframeEmoSearchParameters_123_(other);
  elsewhere->SetParent(other);
  // The meters' host callback, as the Plimsy countdown calls it.
  menu->frameEmoPlimsyMeters1->onEmotionTrigger(menu->frameEmoPlimsyMeters1, tcidFunny, nullptr, 50,
                                                80);
  EXPECT_EQ(menu->emotionChoice()->caption, "funny");
  EXPECT_EQ(TframeEmoSearchParameters_123_::searchEmotionID(), tcidFunny);
  EXPECT_EQ(menu->frameEmoSearchParameters_123_horzmenu->lblEmotionID->Caption(), "funny");
  EXPECT_EQ(elsewhere->lblEmotionID->Caption(), "funny");
  EXPECT_EQ(elsewhere->pnlEmotion->Color(), emotionIDToTColor(tcidFunny));
  EXPECT_EQ(menu->lastExitTrigger(), "EmotionThreshold");
  // A second crossing changes nothing.
  menu->emotionThresholdCrossed(tcidGrin);
  EXPECT_EQ(menu->emotionChoice()->caption, "funny");
  at(1990);
  EXPECT_EQ(menu->ModalResult(), mrNone);
  at(2100);
  EXPECT_EQ(menu->ModalResult(), mrOk);
  elsewhere->setSearchEmotionID(0);
  EXPECT_EQ(menu->frameEmoSearchParameters_123_horzmenu->lblEmotionID->Caption(), "(none)");
  delete other;
}

}  // namespace
