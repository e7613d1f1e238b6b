/*
 * Setters of a level bar without drawing code: a value equal to the stored one returns silently,
 * so listeners hear of real changes.
 */
#include "shellkit/peak_meter.h"

#include <algorithm>

TPeakMeter::TPeakMeter(TComponent* AOwner) : TGraphicControl(AOwner) {}

void TPeakMeter::SetRange(int AMin, int AMax) {
  // std::clamp in SetPosition needs min_ <= max_; otherwise its behaviour is undefined.
  AMax = std::max(AMin, AMax);
  if (AMin == min_ && AMax == max_) return;
  min_ = AMin;
  max_ = AMax;
  PropertyChanged("Range");
  // Pulls the old position inside: at 80, a new range of 0 to 50 reports "Range", then "Position"
  // with 50.
  SetPosition(position_);
}

void TPeakMeter::SetPosition(int v) {
  v = std::clamp(v, min_, max_);
  if (v == position_) return;
  position_ = v;
  PropertyChanged("Position");
}

void TPeakMeter::SetColor2Position(int v) {
  if (v == color2Position_) return;
  color2Position_ = v;
  PropertyChanged("ColorPositions");
}

void TPeakMeter::SetColor3Position(int v) {
  if (v == color3Position_) return;
  color3Position_ = v;
  PropertyChanged("ColorPositions");
}

void TPeakMeter::SetOrientation(TPeakMeterOrientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  PropertyChanged("Orientation");
}
