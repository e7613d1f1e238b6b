/*
 * Narrows the area for aligned controls to the inside of the frame, then lets the base class place
 * them.
 */
#include "vcl/group_box.h"

#include <algorithm>

#include "rtl/sysutils.h"

// ---- TCustomGroupBox ----

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 105);
  SetColor(clBtnFace);
}

void TCustomGroupBox::AlignControls(TRect& Rect) {
  // Clamped so the edges never cross: 0..3 across becomes 2..2.
  Rect.Left = std::min(Rect.Right, Rect.Left + kFrame);
  Rect.Top = std::min(Rect.Bottom, Rect.Top + kCaptionHeight);
  Rect.Right = std::max(Rect.Left, Rect.Right - kFrame);
  Rect.Bottom = std::max(Rect.Top, Rect.Bottom - kFrame);
  TCustomControl::AlignControls(Rect);
}
