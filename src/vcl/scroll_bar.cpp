/*
 * Keeps a scroll position inside a range, whether code sets it or the user moves it. SetPosition,
 * SetPageSize and scroll() all end in SetParams, which clamps through clampPos, stores the value
 * and then reports it, so growing the page can move the position too.
 */
#include "vcl/scroll_bar.h"

#include <algorithm>

#include "rtl/sysutils.h"

// ---- TScrollBar ----

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 17);
  SetTabStop(true);
}

void TScrollBar::SetKind(TScrollBarKind v) {
  if (v == kind_) return;
  kind_ = v;
  PropertyChanged("Kind");
  SetBounds(Left(), Top(), Height(), Width());
}

int TScrollBar::clampPos(int p) const {
  // With a range of 0 to 100 and a page of 10 the highest position is 91, so the last page ends at
  // 100; a page of 0 counts as 1.
  int hi = max_ - std::max(pageSize_ - 1, 0);
  if (hi < min_) hi = min_;
  return std::clamp(p, min_, hi);
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
  if (AMax < AMin) throw EInvalidOperation("Scrollbar property out of range");
  if (AMin != min_ || AMax != max_) {
    min_ = AMin;
    max_ = AMax;
    PropertyChanged("Range");
  }
  int p = clampPos(APosition);
  if (p == position_) return;
  position_ = p;
  PropertyChanged("Position");
  if (OnChange) OnChange(this);
}

void TScrollBar::SetPageSize(int v) {
  if (v == pageSize_ || v < 0 || v > max_ - min_ + 1) return;
  pageSize_ = v;
  PropertyChanged("PageSize");
  SetParams(position_, min_, max_);
}

bool TScrollBar::scroll(TScrollCode Code, int TrackPos) {
  if (!AcceptsInput()) return false;
  int p = position_;
  switch (Code) {
    case scLineUp: p -= smallChange_; break;
    case scLineDown: p += smallChange_; break;
    case scPageUp: p -= largeChange_; break;
    case scPageDown: p += largeChange_; break;
    case scPosition:
    case scTrack: p = TrackPos; break;
    case scTop: p = min_; break;
    case scBottom: p = max_; break;
    case scEndScroll: break;
  }
  p = clampPos(p);
  if (OnScroll) OnScroll(this, Code, p);
  SetPosition(p);
  return true;
}
