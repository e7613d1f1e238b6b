/*
 * Holds the colours and the on/off state, and requests a repaint when the look changes.
 */
#include "shellkit/color_button.h"

TColorButton::TColorButton(TComponent* AOwner) : TButton(AOwner) {}

void TColorButton::SetBackColor(TColor v) {
  if (v == backColor_) return;
  backColor_ = v;
  Invalidate();
}

void TColorButton::SetForeColor(TColor v) {
  if (v == foreColor_) return;
  foreColor_ = v;
  Invalidate();
}

void TColorButton::SetHoverColor(TColor v) {
  if (v == hoverColor_) return;
  hoverColor_ = v;
  // The hover colour is visible only under the mouse, so otherwise no repaint is needed.
  if (hovered_) Invalidate();
}

void TColorButton::SetEnabled(bool v) {
  // Compared before the base call, which changes what Enabled() returns.
  const bool changed = v != Enabled();
  TButton::SetEnabled(v);
  if (changed) Invalidate();
}

void TColorButton::MouseEnter() {
  TButton::MouseEnter();
  hovered_ = true;
  Invalidate();
}

void TColorButton::MouseLeave() {
  TButton::MouseLeave();
  hovered_ = false;
  Invalidate();
}

TStartStopBitBtn::TStartStopBitBtn(TComponent* AOwner) : TColorButton(AOwner) {}

void TStartStopBitBtn::Loaded() {
  TColorButton::Loaded();
  resetToOff();
}

void TStartStopBitBtn::Click() {
  TColorButton::Click();
  // Flipped before vsi_OnClick runs, so isOn() inside the handler agrees with its argument.
  on_ = !on_;
  applyState();
  if (vsi_OnClick) vsi_OnClick(this, on_);
}

void TStartStopBitBtn::resetToOff() {
  on_ = false;
  applyState();
}

void TStartStopBitBtn::applyState() {
  const std::string& caption = on_ ? vsi_onCaption : vsi_offCaption;
  // An empty caption keeps the text already shown: with only vsi_onCaption set, that text stays
  // after switching off.
  if (!caption.empty()) SetCaption(caption);
  SetBackColor(on_ ? vsi_BackColorOn : vsi_BackColorOff);
  SetForeColor(on_ ? vsi_FontColorOn : vsi_FontColorOff);
  SetHint(on_ ? vsi_onHint : vsi_offHint);
  Invalidate();
}
