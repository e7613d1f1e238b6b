#pragma once
// TColorButton: a button drawn in its own colours (BackColor behind the caption, ForeColor for
// the caption), showing HoverColor while the mouse is over it. TStartStopBitBtn: a colour
// button with an on and an off state, each with its own caption, colours and hint.
// GUI thread only. The model keeps the colours and tells the renderer through Invalidate.
#include <functional>
#include <string>

#include "rtl/object.h"
#include "vcl/button_controls.h"

class TColorButton : public TButton {
 public:
  explicit TColorButton(TComponent* AOwner);
  RTL_CLASS_NAME(TColorButton, TButton)

  TColor BackColor() const { return backColor_; }
  void SetBackColor(TColor v);
  TColor ForeColor() const { return foreColor_; }
  void SetForeColor(TColor v);
  TColor HoverColor() const { return hoverColor_; }
  void SetHoverColor(TColor v);

  bool hovered() const { return hovered_; }
  // The colour the face is filled with now: HoverColor while the mouse is over the button, else
  // BackColor (a BackColor set while hovered shows once the mouse leaves).
  TColor faceColor() const { return hovered_ ? hoverColor_ : backColor_; }

  void SetEnabled(bool v) override;

 protected:
  void MouseEnter() override;
  void MouseLeave() override;

 private:
  TColor backColor_ = clBtnFace;
  TColor foreColor_ = clBtnText;
  TColor hoverColor_ = clBtnFace;
  bool hovered_ = false;
};

class TStartStopBitBtn;
using TStartStopBitBtnOnClick = std::function<void(TStartStopBitBtn* Sender, bool buttonIsOn)>;

// Starts off. A click flips the state, shows the new state's look and calls vsi_OnClick with
// it; a state's caption applies only when it is set.
class TStartStopBitBtn : public TColorButton {
 public:
  explicit TStartStopBitBtn(TComponent* AOwner);
  RTL_CLASS_NAME(TStartStopBitBtn, TColorButton)

  std::string vsi_onCaption, vsi_offCaption;
  TColor vsi_BackColorOn = clBtnFace, vsi_FontColorOn = clBtnText;
  TColor vsi_BackColorOff = clBtnFace, vsi_FontColorOff = clBtnText;
  std::string vsi_onHint, vsi_offHint;
  TStartStopBitBtnOnClick vsi_OnClick;

  bool isOn() const { return on_; }
  // The off state and its look, without calling vsi_OnClick.
  void resetToOff();

  void Click() override;

 protected:
  void Loaded() override;

 private:
  void applyState();

  bool on_ = false;
};
