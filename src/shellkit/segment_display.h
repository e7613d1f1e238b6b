#pragma once
// TSegmentDisplay: a seven-segment style read-out of a short text (a count, a rate). The
// headless model keeps the text (the control's Text, reported as "Text"); nothing is drawn.
// GUI thread only; it never interprets what it shows.
#include <cstdint>
#include <string>

#include "vcl/controls.h"

class TSegmentDisplay : public TGraphicControl {
 public:
  // Shows "0" from creation.
  explicit TSegmentDisplay(TComponent* AOwner);
  RTL_CLASS_NAME(TSegmentDisplay, TGraphicControl)

  void SetValue(int64_t v) { SetText(std::to_string(v)); }
};
