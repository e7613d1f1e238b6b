/*
 * Scrolls a container by moving its children: changing a bar's position shifts each child by the
 * same amount the other way. Child coordinates are therefore relative to the visible area, and
 * ContentExtent adds the positions back so that the measured extent does not depend on how far the
 * box is scrolled. Range falls back on that extent, and ScrollInView works by setting the bars'
 * positions.
 */
#include "vcl/scrollbox.h"

#include <algorithm>

// ---- TControlScrollBar ----

int TControlScrollBar::Range() const {
  if (range_ > 0) return range_;
  TPoint e = owner_.ContentExtent();
  return kind_ == sbHorizontal ? e.X : e.Y;
}

void TControlScrollBar::SetRange(int v) {
  v = std::max(v, 0);
  if (v == range_) return;
  range_ = v;
  owner_.PropertyChanged("ScrollBars");
  // Clamps the position again, since a smaller range can leave it past the new end.
  SetPosition(position_);
}

int TControlScrollBar::visibleExtent() const {
  return kind_ == sbHorizontal ? owner_.ClientWidth() : owner_.ClientHeight();
}

bool TControlScrollBar::IsScrollBarVisible() const { return visible_ && Range() > visibleExtent(); }

void TControlScrollBar::SetPosition(int v) {
  v = std::clamp(v, 0, std::max(0, Range() - visibleExtent()));
  if (v == position_) return;
  // Children move the other way (the model keeps positions relative to the visible area).
  const int delta = position_ - v;
  position_ = v;
  // Alignment is held off so that it does not rearrange the children halfway through the move.
  owner_.DisableAlign();
  for (int i = 0; i < owner_.ControlCount(); ++i) {
    TControl* c = owner_.Controls(i);
    if (kind_ == sbHorizontal)
      c->SetLeft(c->Left() + delta);
    else
      c->SetTop(c->Top() + delta);
  }
  owner_.EnableAlign();
  owner_.PropertyChanged("ScrollBars");
}

void TControlScrollBar::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  owner_.PropertyChanged("ScrollBars");
}

// ---- TScrollBox ----

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  SetBounds(0, 0, 185, 41);
  SetTabStop(true);
  SetAutoScroll(true);
}

void TScrollBox::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  PropertyChanged("BorderStyle");
}

TPoint TScrollBox::ContentExtent() const {
  TPoint e;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    e.X = std::max(e.X, c->Left() + c->Width() + horz_.Position());
    e.Y = std::max(e.Y, c->Top() + c->Height() + vert_.Position());
  }
  return e;
}

void TScrollBox::ScrollInView(TControl* AControl) {
  if (!AControl || !ContainsControl(AControl) || AControl == this) return;
  TPoint origin = AControl->ClientToScreen({0, 0});
  TPoint mine = ClientToScreen({0, 0});
  const int left = origin.X - mine.X, top = origin.Y - mine.Y;
  const int right = left + AControl->Width(), bottom = top + AControl->Height();
  // A control wider than the box shows its left edge: with left 30, right 250 and a client width
  // of 200, min(30, 50) scrolls by 30.
  if (left < 0)
    horz_.SetPosition(horz_.Position() + left);
  else if (right > ClientWidth())
    horz_.SetPosition(horz_.Position() + std::min(left, right - ClientWidth()));
  if (top < 0)
    vert_.SetPosition(vert_.Position() + top);
  else if (bottom > ClientHeight())
    vert_.SetPosition(vert_.Position() + std::min(top, bottom - ClientHeight()));
}
