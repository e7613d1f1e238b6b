#pragma once
// TSeeThroughPanel: a panel that paints a picture (its Glyph) over its own face inside its
// borders and bevels: tiled from the top-left corner, at the left edge centred in height
// (squeezed where it would pass the inner rectangle), or stretched over the inner rectangle. A
// panel with an empty glyph paints as a plain panel. A glyph or style change repaints ("Glyph").
//
// GUI thread only. It never changes its borders or bevels itself.
#include <vector>

#include "vcl/extctrls.h"
#include "vcl/graphics.h"

enum TFpGlyphStyle { fpTile, fpLeft, fpStretch };

class TSeeThroughPanel : public TPanel {
 public:
  explicit TSeeThroughPanel(TComponent* AOwner);
  RTL_CLASS_NAME(TSeeThroughPanel, TPanel)

  const TBitmap& Glyph() const { return glyph_; }
  // Copies the picture.
  void SetGlyph(const TBitmap& glyph);
  TFpGlyphStyle GlyphStyle() const { return glyphStyle_; }
  void SetGlyphStyle(TFpGlyphStyle v);

  // The client rectangle less the border width, the inner bevel's width (when there is one) and
  // the outer bevel's width (when there is one) on every side.
  TRect innerRect() const;
  // Where the glyph goes, in client coordinates: one rectangle per tile, or the one rectangle of
  // fpLeft and fpStretch; none with an empty glyph.
  std::vector<TRect> glyphRects() const;
  // Draws the glyph on the canvas (after the panel's own face) at glyphRects.
  void paintGlyph(TCanvas& canvas) const;

 private:
  TBitmap glyph_;
  TFpGlyphStyle glyphStyle_ = fpLeft;
};
