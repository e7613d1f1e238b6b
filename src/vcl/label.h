#pragma once
// Labels: a caption drawn on the parent, sized to the caption. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/strings.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"
#include "vcl/standard_control_types.h"

// ---- TLabel ----

// A caption drawn on its parent. With AutoSize (the default) the bounds follow the caption in
// the model's font metrics (graphics.h): one line per CR LF, or wrapped to Width with WordWrap;
// a right-justified label keeps its right edge.
class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(TComponent* AOwner);
  RTL_CLASS_NAME(TCustomLabel, TGraphicControl)

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool v);
  // The control that an accelerator of the caption focuses; cleared when it is freed.
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* v);

  void SetAutoSize(bool v) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void TextChanged() override;
  void AdjustBounds();

 private:
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool transparent_ = false;
  bool showAccelChar_ = true;
  TWinControl* focusControl_ = nullptr;
};

class TLabel : public TCustomLabel {
 public:
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
  RTL_CLASS_NAME(TLabel, TCustomLabel)
};
