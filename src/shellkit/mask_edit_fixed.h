#pragma once
// TJvMaskEditFixed: a mask edit that empties itself when clicked, the caret at the start and
// nothing selected, so a fresh entry never mixes with the old one. GUI thread only.
#include "rtl/object.h"
#include "vcl/mask.h"

class TJvMaskEditFixed : public TMaskEdit {
 public:
  explicit TJvMaskEditFixed(TComponent* AOwner) : TMaskEdit(AOwner) {}
  RTL_CLASS_NAME(TJvMaskEditFixed, TMaskEdit)

 protected:
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
};
