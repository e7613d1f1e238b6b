#pragma once
// Track bars: a position in [Min, Max] with ticks, moved by code or dragged as the user.
// GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/strings.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"
#include "vcl/standard_control_types.h"

// ---- TTrackBar ----

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickStyle { tsNone, tsAuto, tsManual };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };

// Position is kept in [Min, Max]; OnChange fires whenever it changes (by code too). Setting
// Min above Max raises Max with it (and Max below Min lowers Min). A vertical bar grows
// downward: Down and PageDown add. dragThumb acts as the user dragging the thumb.
class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* AOwner);
  RTL_CLASS_NAME(TTrackBar, TWinControl)

  int Min() const { return min_; }
  void SetMin(int v);
  int Max() const { return max_; }
  void SetMax(int v);
  int Position() const { return position_; }
  void SetPosition(int v);
  TTrackBarOrientation Orientation() const { return orientation_; }
  // Swaps width and height.
  void SetOrientation(TTrackBarOrientation v);
  int Frequency() const { return frequency_; }
  void SetFrequency(int v);
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle v);
  TTickMark TickMarks() const { return tickMarks_; }
  void SetTickMarks(TTickMark v);
  int LineSize() const { return lineSize_; }
  void SetLineSize(int v) { lineSize_ = v; }
  int PageSize() const { return pageSize_; }
  void SetPageSize(int v) { pageSize_ = v; }
  int SelStart() const { return selStart_; }
  void SetSelStart(int v);
  int SelEnd() const { return selEnd_; }
  void SetSelEnd(int v);
  int ThumbLength() const { return thumbLength_; }
  void SetThumbLength(int v);
  bool SliderVisible() const { return sliderVisible_; }
  void SetSliderVisible(bool v);
  bool ShowSelRange() const { return showSelRange_; }
  void SetShowSelRange(bool v);
  // Manual ticks (tsManual), sorted.
  void SetTick(int Value);
  void ClearTicks();
  const std::vector<int>& Ticks() const { return ticks_; }

  TNotifyEvent OnChange;

  bool dragThumb(int v);

 protected:
  virtual void Changed();
  void KeyDown(WORD& Key, TShiftState Shift) override;

 private:
  int min_ = 0, max_ = 10, position_ = 0;
  TTrackBarOrientation orientation_ = trHorizontal;
  int frequency_ = 1;
  TTickStyle tickStyle_ = tsAuto;
  TTickMark tickMarks_ = tmBottomRight;
  int lineSize_ = 1, pageSize_ = 2;
  int selStart_ = 0, selEnd_ = 0;
  int thumbLength_ = 20;
  bool sliderVisible_ = true;
  bool showSelRange_ = true;
  std::vector<int> ticks_;
};
