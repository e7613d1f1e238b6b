#pragma once
// TRoundLED: a round dot for the headset screens (an electrode of the sensor map, an event LED of
// the set-up wizard): its own colour is the outline, a child one pixel in from each side holds
// the fill colour. An LED that is switched on and off shows its ON or OFF colour as the fill.
// Whatever draws the model draws it from its bounds and the two colours.
//
// GUI thread only, like every control. It never paints by itself.
#include "vcl/controls.h"

// The fill of a TRoundLED (round as well).
class TInnerLED : public TCustomControl {
 public:
  RTL_CLASS_NAME(TInnerLED, TCustomControl)
  explicit TInnerLED(TComponent* AOwner) : TCustomControl(AOwner) {}
};

class TRoundLED : public TCustomControl {
 public:
  RTL_CLASS_NAME(TRoundLED, TCustomControl)
  explicit TRoundLED(TComponent* AOwner);

  TInnerLED* fill;
  void setColors(TColor fillColor, TColor outlineColor);
  TColor fillColor() const { return fill->Color(); }
  TColor outlineColor() const { return Color(); }

  // The switched LED: lit shows colorOn, dark colorOff.
  void setOnOffColors(TColor on, TColor off);
  void setLit(bool lit);
  bool isLit() const { return lit_; }

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 private:
  TColor on_ = clLime;
  TColor off_ = clGreen;
  bool lit_ = false;
};
