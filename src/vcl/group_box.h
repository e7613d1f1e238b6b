#pragma once
// Group boxes: a captioned frame that holds other controls. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/strings.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"
#include "vcl/standard_control_types.h"

class TCustomGroupBox : public TCustomControl {
 public:
  explicit TCustomGroupBox(TComponent* AOwner);
  RTL_CLASS_NAME(TCustomGroupBox, TCustomControl)

  // The room aligned controls share: inside the frame and below the caption.
  static constexpr int kFrame = 2, kCaptionHeight = 16;

 protected:
  void AlignControls(TRect& Rect) override;
};

class TGroupBox : public TCustomGroupBox {
 public:
  explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
  RTL_CLASS_NAME(TGroupBox, TCustomGroupBox)
};
