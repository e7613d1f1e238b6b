/*
 * Keeps two nested controls in step, so that colour and size changes on the outer one reach the
 * fill.
 */
#include "headset/round_led.h"

#include <algorithm>

namespace {
constexpr TColor kLedOutline = TColor(0x404040);
}

TRoundLED::TRoundLED(TComponent* AOwner) : TCustomControl(AOwner) {
  fill = new TInnerLED(this);
  fill->SetParent(this);
  setColors(clBlack, clBlack);
}

void TRoundLED::setColors(TColor fillColor, TColor outlineColor) {
  SetColor(outlineColor);
  fill->SetColor(fillColor);
}

void TRoundLED::setOnOffColors(TColor on, TColor off) {
  // Going through setLit shows the new pair at once and also resets the outline to kLedOutline.
  on_ = on;
  off_ = off;
  setLit(lit_);
}

void TRoundLED::setLit(bool lit) {
  lit_ = lit;
  setColors(lit ? on_ : off_, kLedOutline);
}

void TRoundLED::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // A 12 by 12 LED gets a 10 by 10 fill; below 2 pixels the size stops at 0 instead of going
  // negative.
  fill->SetBounds(1, 1, std::max(0, AWidth - 2), std::max(0, AHeight - 2));
}
