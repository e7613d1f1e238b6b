/*
 * Keeps a position inside a range and reports its changes. Range setters, dragging and keys all
 * end in SetPosition, which clamps the value and fires OnChange only if the result differs.
 */
#include "vcl/track_bar.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "rtl/sysutils.h"

// ---- TTrackBar ----

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 150, 45);
  SetTabStop(true);
}

void TTrackBar::Changed() {
  if (OnChange) OnChange(this);
}

// Max is raised before the position is set again, because std::clamp needs min_ <= max_. With
// range 0 to 10 and position 3, SetMin(20) gives range 20 to 20 and position 20, and OnChange
// fires.
void TTrackBar::SetMin(int v) {
  if (v == min_) return;
  min_ = v;
  if (max_ < v) max_ = v;
  PropertyChanged("Range");
  SetPosition(position_);
}

void TTrackBar::SetMax(int v) {
  if (v == max_) return;
  max_ = v;
  if (min_ > v) min_ = v;
  PropertyChanged("Range");
  SetPosition(position_);
}

void TTrackBar::SetPosition(int v) {
  v = std::clamp(v, min_, max_);
  if (v == position_) return;
  position_ = v;
  PropertyChanged("Position");
  Changed();
}

void TTrackBar::SetOrientation(TTrackBarOrientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  PropertyChanged("Orientation");
  // While loading, the bounds are left as they are instead of being swapped.
  if (!HasState(csLoading)) SetBounds(Left(), Top(), Height(), Width());
}

void TTrackBar::SetFrequency(int v) {
  if (v == frequency_) return;
  frequency_ = v;
  PropertyChanged("Frequency");
}

void TTrackBar::SetTickStyle(TTickStyle v) {
  if (v == tickStyle_) return;
  tickStyle_ = v;
  PropertyChanged("TickStyle");
}

void TTrackBar::SetTickMarks(TTickMark v) {
  if (v == tickMarks_) return;
  tickMarks_ = v;
  PropertyChanged("TickMarks");
}

void TTrackBar::SetSelStart(int v) {
  if (v == selStart_) return;
  selStart_ = v;
  PropertyChanged("Selection");
}

void TTrackBar::SetSelEnd(int v) {
  if (v == selEnd_) return;
  selEnd_ = v;
  PropertyChanged("Selection");
}

void TTrackBar::SetThumbLength(int v) {
  if (v == thumbLength_) return;
  thumbLength_ = v;
  PropertyChanged("ThumbLength");
}

void TTrackBar::SetSliderVisible(bool v) {
  if (v == sliderVisible_) return;
  sliderVisible_ = v;
  PropertyChanged("SliderVisible");
}

void TTrackBar::SetShowSelRange(bool v) {
  if (v == showSelRange_) return;
  showSelRange_ = v;
  PropertyChanged("ShowSelRange");
}

void TTrackBar::SetTick(int Value) {
  if (Value <= min_ || Value >= max_) return;  // the ends always have ticks
  // The binary search finds the insertion point that keeps the ticks sorted and also reveals a
  // duplicate, which is dropped.
  auto it = std::lower_bound(ticks_.begin(), ticks_.end(), Value);
  if (it != ticks_.end() && *it == Value) return;
  ticks_.insert(it, Value);
  PropertyChanged("Ticks");
}

void TTrackBar::ClearTicks() {
  if (ticks_.empty()) return;
  ticks_.clear();
  PropertyChanged("Ticks");
}

// True means the input was accepted, even if the clamped position stayed the same.
bool TTrackBar::dragThumb(int v) {
  if (!AcceptsInput()) return false;
  SetPosition(v);
  return true;
}

// The base call runs first and gets Key by reference, so the switch acts on the value it leaves.
// Steps past an end are clamped: position 9 plus a page of 2 stops at Max 10.
void TTrackBar::KeyDown(WORD& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  switch (Key) {
    case VK_LEFT:
    case VK_UP: SetPosition(position_ - lineSize_); break;
    case VK_RIGHT:
    case VK_DOWN: SetPosition(position_ + lineSize_); break;
    case VK_PRIOR: SetPosition(position_ - pageSize_); break;
    case VK_NEXT: SetPosition(position_ + pageSize_); break;
    case VK_HOME: SetPosition(min_); break;
    case VK_END: SetPosition(max_); break;
    default: break;
  }
}
