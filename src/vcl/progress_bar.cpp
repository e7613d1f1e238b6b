/*
 * Holds a progress bar's values as data and reports changes through PropertyChanged. Position
 * changes end in SetPosition, which clamps and ignores a value already held. SetRange ends there
 * too, so a narrowed range pulls the position in.
 */
#include "vcl/progress_bar.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "rtl/sysutils.h"

// ---- TProgressBar ----

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 150, 16); }

// A reversed range raises before a field is written. At position 80, the new range 0 to 50 reports
// Range, then Position with 50.
void TProgressBar::SetRange(int AMin, int AMax) {
  if (AMax < AMin) throw EInvalidOperation(ClassName() + " property out of range");
  if (AMin != min_ || AMax != max_) {
    min_ = AMin;
    max_ = AMax;
    PropertyChanged("Range");
  }
  SetPosition(position_);
}

void TProgressBar::SetPosition(int v) {
  v = std::clamp(v, min_, max_);
  if (v == position_) return;
  position_ = v;
  PropertyChanged("Position");
}

// The sum is 64-bit, so it cannot overflow. At 95 of 100 a step of 10 gives 105 and restarts at
// Min; a negative step wraps to Max.
void TProgressBar::StepIt() {
  int64_t p = int64_t(position_) + step_;
  if (p > max_) p = min_;
  if (p < min_) p = max_;
  SetPosition(int(p));
}

void TProgressBar::StepBy(int Delta) {
  int64_t p = int64_t(position_) + Delta;
  SetPosition(int(std::clamp<int64_t>(p, min_, max_)));
}

void TProgressBar::SetSmooth(bool v) {
  if (v == smooth_) return;
  smooth_ = v;
  PropertyChanged("Smooth");
}

void TProgressBar::SetOrientation(TProgressBarOrientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  PropertyChanged("Orientation");
}

void TProgressBar::SetStyle(TProgressBarStyle v) {
  if (v == style_) return;
  style_ = v;
  PropertyChanged("Style");
}

void TProgressBar::SetState(TProgressBarState v) {
  if (v == state_) return;
  state_ = v;
  PropertyChanged("State");
}

void TProgressBar::SetBarColor(TColor v) {
  if (v == barColor_) return;
  barColor_ = v;
  PropertyChanged("BarColor");
}

void TProgressBar::SetBackgroundColor(TColor v) {
  if (v == backgroundColor_) return;
  backgroundColor_ = v;
  PropertyChanged("BackgroundColor");
}
