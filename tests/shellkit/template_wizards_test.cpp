// The see-through panel's glyph placement (none, tiled, at the left, stretched) and the wizard
// forms the server makes but never shows: their layout, their assistants at start-up, and the
// audio-input page that takes no part in the step machinery.
#include "shellkit/template_wizards.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/loop_errors.h"
#include "common/virtual_time.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "shellkit/see_through_panel.h"
#include "shellkit/wizard_assistant.h"
#include "shellkit/wizard_button_icons.h"
#include "vcl/application.h"

namespace {

TBitmap glyphOf(int w, int h) { return TBitmap(w, h); }

class SeeThroughPanelTest : public ::testing::Test {
 protected:
  void SetUp() override { panel.SetBounds(0, 0, 100, 60); }
  void TearDown() override { vcl::resetApplication(); }
  TSeeThroughPanel panel{nullptr};
};

TEST_F(SeeThroughPanelTest, AnEmptyGlyphPaintsNothingOfItsOwn) {
  EXPECT_EQ(panel.GlyphStyle(), fpLeft);
  EXPECT_TRUE(panel.glyphRects().empty());
  TBitmap face(100, 60);
  panel.paintGlyph(*face.Canvas());
  EXPECT_EQ(face.PixelColor(10, 10), TBitmap(100, 60).PixelColor(10, 10));
}

TEST_F(SeeThroughPanelTest, TilesStartInsideTheBorderAndTheBevels) {
  panel.SetBevelOuter(bvNone);
  panel.SetBorderWidth(3);
  panel.SetBevelInner(bvRaised);
  panel.SetBevelWidth(1);
  panel.SetGlyph(glyphOf(40, 30));
  panel.SetGlyphStyle(fpTile);
  const std::vector<TRect> rects = panel.glyphRects();
  ASSERT_FALSE(rects.empty());
  EXPECT_EQ(rects.front(), Rect(4, 4, 44, 34));
  // Columns from 4 while a tile's left is not past 96, rows from 4 while its top is not past 56.
  EXPECT_EQ(rects.size(), 3u * 2u);
  EXPECT_EQ(rects.back(), Rect(84, 34, 124, 64));
}

TEST_F(SeeThroughPanelTest, LeftCentresInHeightAndSqueezesATallGlyph) {
  panel.SetBevelOuter(bvNone);
  panel.SetGlyph(glyphOf(20, 10));
  EXPECT_EQ(panel.glyphRects(), (std::vector<TRect>{Rect(0, 25, 20, 35)}));
  panel.SetGlyph(glyphOf(150, 90));
  EXPECT_EQ(panel.glyphRects(), (std::vector<TRect>{Rect(0, 0, 100, 60)}));
  panel.SetGlyphStyle(fpStretch);
  panel.SetBevelOuter(bvRaised);  // width 1
  EXPECT_EQ(panel.glyphRects(), (std::vector<TRect>{Rect(1, 1, 99, 59)}));
}

class TemplateWizardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hubtest::collectLoopErrors(loopErrors);
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    ASSERT_TRUE(installWizardButtonIcons());
  }
  void TearDown() override { hubtest::stopCollectingLoopErrors(); }
  hubtest::VirtualTime clock_;
  std::vector<std::string> loopErrors;
};

TEST_F(TemplateWizardsTest, TheThreeFormsStartUpWithAssistantsAndNoTest) {
  auto* dummy = new TfrmDummyWizard(Application);
  auto* plain = new TfrmDummyWizard2(Application);
  auto* configure = new TfrmWizardConfigure_quillax(Application);
  initializeAllWizards();
  for (TShellForm* form : {static_cast<TShellForm*>(dummy), static_cast<TShellForm*>(plain),
                           static_cast<TShellForm*>(configure)})
    form->Show();
  hubtest::pumpUntilIdle();
  EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
  for (TJvWizardExtended* w : {dummy->JvWizardExtended1, plain->JvWizardExtended1,
                               configure->wizConfigure}) {
    EXPECT_TRUE(w->isInitialized());
    EXPECT_EQ(w->ButtonBarHeight(), 42);
    EXPECT_EQ(w->ButtonNext()->Caption(), "&Next >");
    EXPECT_EQ(w->ButtonRetry()->Caption(), "&Retry");
    EXPECT_EQ(w->ButtonFinish()->ModalResult(), mrOk);
  }
  EXPECT_EQ(dummy->Caption(), "DUMMY WIZARD");
  EXPECT_EQ(plain->Caption(), "DUMMY WIZARD (plain form)");
  EXPECT_EQ(configure->Caption(), "Configuration Wizard");
  EXPECT_EQ(plain->JvWizardExtended1->PageCount(), 0);

  // The template's step is not auto-start: entering it starts no test.
  dummy->JvWizardExtended1->SetActivePage(dummy->JvWizardInteriorPage1.page);
  EXPECT_EQ(dummy->JvWizardInteriorPage1.page->CompletionStatus(), twiNone);
  EXPECT_TRUE(dummy->JvWizardExtended1->ButtonRetry()->Visible());
  // The audio-input page is no step: it is reached without a test and shows no Retry.
  configure->wizConfigure->clickNext();
  EXPECT_EQ(configure->wizConfigure->ActivePage(), configure->wizpageSelectAudioInput);
  EXPECT_FALSE(configure->wizConfigure->ButtonRetry()->Visible());
  EXPECT_TRUE(loopErrors.empty());
}

}  // namespace
