#pragma once
// Bitmap buttons and speed buttons as headless state. GUI thread only.
#include <string>

#include "vcl/graphics.h"
#include "vcl/stdctrls.h"

enum TBitBtnKind {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll
};
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
using TNumGlyphs = int;  // 1 to 4

// A button with a glyph. Kind sets the caption, ModalResult, Default and Cancel of a standard
// button ("OK" mrOk default, "Cancel" mrCancel cancel, "&Yes" mrYes default, "&No" mrNo
// cancel, "&Help", "&Close", "Abort", "&Retry", "&Ignore", "&All"); clicking a bkClose button
// closes its form. The glyph is a copy (SetGlyph assigns).
class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* AOwner);
  RTL_CLASS_NAME(TBitBtn, TButton)

  TBitBtnKind Kind() const { return kind_; }
  void SetKind(TBitBtnKind v);
  TBitmap* Glyph() { return &glyph_; }
  void SetGlyph(const TBitmap* v);
  TNumGlyphs NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(TNumGlyphs v);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout v);
  int Spacing() const { return spacing_; }
  void SetSpacing(int v);
  int Margin() const { return margin_; }  // -1: centred
  void SetMargin(int v);

  void Click() override;

 private:
  TBitBtnKind kind_ = bkCustom;
  TBitmap glyph_;
  TNumGlyphs numGlyphs_ = 1;
  TButtonLayout layout_ = blGlyphLeft;
  int spacing_ = 4;
  int margin_ = -1;
};

// A windowless button. With GroupIndex 0 it is a plain button (never Down); otherwise a user
// click puts it Down and the others of its group (same parent, same GroupIndex) up; a Down
// button comes up again only when AllowAllUp (shared by the group). Setting Down by code
// follows the same rules and fires nothing. Click() fires OnClick only.
class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);
  RTL_CLASS_NAME(TSpeedButton, TGraphicControl)

  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int v);
  bool Down() const { return down_; }
  void SetDown(bool v);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  TBitmap* Glyph() { return &glyph_; }
  void SetGlyph(const TBitmap* v);
  TNumGlyphs NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(TNumGlyphs v);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout v);
  int Spacing() const { return spacing_; }
  void SetSpacing(int v);
  int Margin() const { return margin_; }
  void SetMargin(int v);

  void Click() override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  void updateExclusive();
  template <class F>
  void forEachInGroup(F f);

  int groupIndex_ = 0;
  bool down_ = false;
  bool allowAllUp_ = false;
  bool flat_ = false;
  bool transparent_ = true;
  bool pressed_ = false;
  TBitmap glyph_;
  TNumGlyphs numGlyphs_ = 1;
  TButtonLayout layout_ = blGlyphLeft;
  int spacing_ = 4;
  int margin_ = -1;
};
