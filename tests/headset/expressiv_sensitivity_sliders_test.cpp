/*
 * Checks that a threshold record is copied onto the track bars found below a parent control. The
 * hint of each bar names its algorithm, and that text picks the threshold that becomes the bar's
 * position. The fixture supplies the form and the helper that builds such bars, at the top level
 * or inside a panel.
 */
#include "headset/expressiv_sensitivity_sliders.h"

#include <gtest/gtest.h>

#include "common/raised.h"
#include "vcl/extctrls.h"
#include "vcl/support/form_fixture.h"
#include "vcl/track_bar.h"

namespace {

class SensitivitySliders : public vcltest::FormTest {
 protected:
  TTrackBar* slider(const char* algorithm, TWinControl* parent = nullptr) {
    auto* bar = make<TTrackBar>(parent);
    // Matches the highest threshold, so that a position of 1000 fits the bar.
    bar->SetMax(1000);
    bar->SetHint(algorithm);
    return bar;
  }
};

TEST_F(SensitivitySliders, EverySliderAtAnyDepthTakesItsAlgorithmsThreshold) {
  TExpressivThresholdsRec thresholds;
  initExpressivThresholdsRec(thresholds);
  setExpressivThresholdInRec(thresholds, EXP_SMILE, 300);
  setExpressivThresholdInRec(thresholds, EXP_CLENCH, 1000);
  TTrackBar* smile = slider("EXP_SMILE");
  auto* panel = make<TPanel>();
  TTrackBar* clench = slider("exp_clench", panel);
  TTrackBar* blink = slider("EXP_BLINK", panel);
  // Moved off zero first, so the 0 expected later proves that an unset threshold is written too.
  blink->SetPosition(50);
  updateExpressivSensitivitySliders(form, thresholds);
  EXPECT_EQ(smile->Position(), 300);
  EXPECT_EQ(clench->Position(), 1000);
  EXPECT_EQ(blink->Position(), 0);
  slider("EXP_FROWN");
  EXPECT_EQ(raisedMessage([&] { updateExpressivSensitivitySliders(form, thresholds); }),
            "(stringEnumToExpressivAlgo) Invalid string: exp_frown");
}

TEST_F(SensitivitySliders, AParentIsNeededWithSlidersInIt) {
  // Left without initialisation, as both calls raise before there is a slider to set.
  TExpressivThresholdsRec thresholds;
  EXPECT_EQ(raisedMessage([&] { updateExpressivSensitivitySliders(nullptr, thresholds); }),
            "(updateExpressivSensitivitySliders) The parent windowed control is unassigned.");
  auto* panel = make<TPanel>();
  EXPECT_EQ(raisedMessage([&] { updateExpressivSensitivitySliders(panel, thresholds); }),
            "(updateExpressivSensitivitySliders) No trackbar sliders found.");
}

}  // namespace
