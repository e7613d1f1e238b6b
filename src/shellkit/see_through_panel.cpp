/*
 * Works out where a panel's glyph goes and draws it there: glyphRects turns the style, the glyph's
 * size and the area inside the bevels into rectangles, and paintGlyph draws one image in each.
 */
#include "shellkit/see_through_panel.h"

#include <algorithm>

TSeeThroughPanel::TSeeThroughPanel(TComponent* AOwner) : TPanel(AOwner) {}

void TSeeThroughPanel::SetGlyph(const TBitmap& glyph) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  glyph_.Assign(glyph);
  PropertyChanged("Glyph");
}

void TSeeThroughPanel::SetGlyphStyle(TFpGlyphStyle v) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread());
  if (glyphStyle_ == v) return;
  glyphStyle_ = v;
  PropertyChanged("Glyph");
}

TRect TSeeThroughPanel::innerRect() const {
  // A border of 2 with both bevels 1 wide insets each side by 4.
  int inset = BorderWidth();
  if (BevelInner() != bvNone) inset += BevelWidth();
  if (BevelOuter() != bvNone) inset += BevelWidth();
  return Rect(inset, inset, ClientWidth() - inset, ClientHeight() - inset);
}

std::vector<TRect> TSeeThroughPanel::glyphRects() const {
  std::vector<TRect> rects;
  const int gw = glyph_.Width(), gh = glyph_.Height();
  // An empty glyph has nothing to draw, and a step of 0 would keep the tile loops from ending.
  if (gw <= 0 || gh <= 0) return rects;
  const TRect inner = innerRect();
  switch (glyphStyle_) {
    case fpTile:
      // Tiles keep their full size and may pass the edge: from 0 to 100, a glyph 50 wide starts at
      // 0, 50 and 100.
      for (int top = inner.Top; top <= inner.Bottom; top += gh)
        for (int left = inner.Left; left <= inner.Right; left += gw)
          rects.push_back(Rect(left, top, left + gw, top + gh));
      break;
    case fpLeft: {
      const int innerHeight = inner.Bottom - inner.Top;
      // Centred: an inner height of 21 and a glyph 10 high give 11 - 5 = 6 below the top.
      int top = inner.Top + (innerHeight + 1) / 2 - gh / 2;
      if (top < inner.Top) top = inner.Top;
      rects.push_back(Rect(inner.Left, top, std::min(inner.Left + gw, inner.Right),
                           std::min(top + gh, inner.Bottom)));
      break;
    }
    case fpStretch: rects.push_back(inner); break;
  }
  return rects;
}

void TSeeThroughPanel::paintGlyph(TCanvas& canvas) const {
  for (const TRect& r : glyphRects()) {
    // A rectangle cut down by fpLeft differs from the glyph's size, so the glyph is shrunk into
    // it, not cropped.
    const bool ownSize = r.Right - r.Left == glyph_.Width() && r.Bottom - r.Top == glyph_.Height();
    if (ownSize)
      canvas.Draw(r.Left, r.Top, &glyph_);
    else
      canvas.StretchDraw(r, &glyph_);
  }
}
