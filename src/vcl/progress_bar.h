#pragma once
// Progress bars: a position in [Min, Max], stepped by code. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/strings.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"
#include "vcl/standard_control_types.h"

// ---- TProgressBar ----

enum TProgressBarOrientation { pbHorizontal, pbVertical };
enum TProgressBarStyle { pbstNormal, pbstMarquee };
enum TProgressBarState { pbsNormal, pbsError, pbsPaused };

// Position is kept in [Min, Max]. StepIt adds Step and starts over from Min when it passes Max
// (as the system control does); StepBy adds its delta, clamped. Min above Max raises
// EInvalidOperation "TProgressBar property out of range" (SetRange).
class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* AOwner);
  RTL_CLASS_NAME(TProgressBar, TWinControl)

  int Min() const { return min_; }
  void SetMin(int v) { SetRange(v, max_); }
  int Max() const { return max_; }
  void SetMax(int v) { SetRange(min_, v); }
  void SetRange(int AMin, int AMax);
  int Position() const { return position_; }
  void SetPosition(int v);
  int Step() const { return step_; }
  void SetStep(int v) { step_ = v; }
  void StepIt();
  void StepBy(int Delta);
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool v);
  TProgressBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TProgressBarOrientation v);
  TProgressBarStyle Style() const { return style_; }
  void SetStyle(TProgressBarStyle v);
  TProgressBarState State() const { return state_; }
  void SetState(TProgressBarState v);
  TColor BarColor() const { return barColor_; }
  void SetBarColor(TColor v);
  TColor BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(TColor v);
  int MarqueeInterval() const { return marqueeInterval_; }
  void SetMarqueeInterval(int v) { marqueeInterval_ = v; }

 private:
  int min_ = 0, max_ = 100, position_ = 0, step_ = 10;
  bool smooth_ = false;
  TProgressBarOrientation orientation_ = pbHorizontal;
  TProgressBarStyle style_ = pbstNormal;
  TProgressBarState state_ = pbsNormal;
  TColor barColor_ = clDefault;
  TColor backgroundColor_ = clDefault;
  int marqueeInterval_ = 10;
};
