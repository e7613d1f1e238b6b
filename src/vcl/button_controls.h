#pragma once
// Buttons, check boxes and radio buttons: clicks by code and by the user (click, check).
// GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/strings.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"
#include "vcl/standard_control_types.h"

// ---- Buttons ----

// Base of buttons, check boxes and radio buttons: a tab stop; Space released on it clicks it.
class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* AOwner);
  RTL_CLASS_NAME(TButtonControl, TWinControl)
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);

 protected:
  void KeyUp(WORD& Key, TShiftState Shift) override;
  // While set, a state change by code does not fire OnClick.
  bool ClicksDisabled = false;

 private:
  bool wordWrap_ = false;
};

// Clicking (by the user or Click()) sets the parent form's ModalResult when the button's
// ModalResult is not mrNone, then fires OnClick. On a showing form, Return clicks the default
// button (unless another button has the focus, which then takes Return) and Escape the cancel
// button, through the form's dialog keys.
class TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* AOwner);
  RTL_CLASS_NAME(TButton, TButtonControl)

  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult v);
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool v);

  void Click() override;

 protected:
  void DefaultHandler(TMessage& Message) override;

 private:
  TModalResult modalResult_ = mrNone;
  bool default_ = false;
  bool cancel_ = false;
};

// OnClick fires whenever State changes, by the user or by code (unless ClicksDisabled). A
// user click goes unchecked -> checked (-> grayed first with AllowGrayed) -> unchecked;
// grayed -> checked.
class TCustomCheckBox : public TButtonControl {
 public:
  explicit TCustomCheckBox(TComponent* AOwner);
  RTL_CLASS_NAME(TCustomCheckBox, TButtonControl)

  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState v);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool v);
  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight v);

  // As the user: clicks until Checked is Value (at most two clicks).
  bool check(bool Value = true);

 protected:
  // The user's click: toggles.
  void Click() override;
  virtual void Toggle();

 private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TLeftRight alignment_ = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
 public:
  explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
  RTL_CLASS_NAME(TCheckBox, TCustomCheckBox)
};

// Checking a radio button (by code or user) unchecks the radio buttons with the same parent
// and fires OnClick; unchecking fires nothing. A user click checks it.
class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  RTL_CLASS_NAME(TRadioButton, TButtonControl)

  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight v);

  // As the user: a click, which checks it.
  bool check() { return click(); }

 protected:
  void Click() override;

 private:
  bool checked_ = false;
  TLeftRight alignment_ = taRightJustify;
};
