/*
 * Walks the control tree below the parent depth first, gathers its track bars, then gives each one
 * the threshold of the algorithm named in its hint.
 */
#include "headset/expressiv_sensitivity_sliders.h"

#include <vector>

#include "rtl/exception.h"
#include "vcl/controls.h"
#include "vcl/track_bar.h"

namespace {

void collectTrackBars(TWinControl* parent, std::vector<TTrackBar*>& found) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (auto* bar = dynamic_cast<TTrackBar*>(c)) found.push_back(bar);
    if (auto* inner = dynamic_cast<TWinControl*>(c)) collectTrackBars(inner, found);
  }
}

}  // namespace

void updateExpressivSensitivitySliders(TWinControl* parent,
                                       const TExpressivThresholdsRec& thresholds) {
  if (!parent)
    throw Exception(
        "(updateExpressivSensitivitySliders) The parent windowed control is unassigned.");
  std::vector<TTrackBar*> bars;
  collectTrackBars(parent, bars);
  if (bars.empty())
    throw Exception("(updateExpressivSensitivitySliders) No trackbar sliders found.");
  // Hints are resolved one bar at a time, so a hint that names no algorithm raises after the bars
  // before it have already moved.
  for (TTrackBar* bar : bars)
    bar->SetPosition(
        getExpressivThresholdInRec(thresholds, stringEnumToExpressivAlgo(bar->Hint())));
}
