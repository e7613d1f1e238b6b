/*
 * Holds the state and click rules of push buttons, check boxes and radio buttons. A click enters
 * through the virtual Click: a push button first passes its modal result to the form, while the
 * other two turn the click into a state change. That change then calls TButtonControl::Click
 * itself, so clicks and changes by code report through the same path.
 */
#include "vcl/button_controls.h"

#include <algorithm>

#include "rtl/sysutils.h"

// ---- TButtonControl ----

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetColor(clBtnFace);
}

void TButtonControl::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  PropertyChanged("WordWrap");
}

void TButtonControl::KeyUp(WORD& Key, TShiftState Shift) {
  TWinControl::KeyUp(Key, Shift);
  // The base runs first and gets Key by reference, so if it changes Key, no click follows. Space
  // with a modifier held does not click either.
  if (Key == VK_SPACE && Shift == 0) Click();
}

// ---- TButton ----

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 75, 25); }

void TButton::SetModalResult(TModalResult v) { modalResult_ = v; }

void TButton::SetDefault(bool v) {
  if (v == default_) return;
  default_ = v;
  PropertyChanged("Default");
}

void TButton::SetCancel(bool v) {
  if (v == cancel_) return;
  cancel_ = v;
  PropertyChanged("Cancel");
}

void TButton::Click() {
  if (modalResult_ != mrNone) {
    // The result is stored before OnClick fires, so a handler can still change it.
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  }
  TButtonControl::Click();
}

void TButton::DefaultHandler(TMessage& Message) {
  if (Message.Msg == CM_DIALOGKEY) {
    const WORD key = WORD(Message.WParam);
    const TShiftState shift = TShiftState(Message.LParam);
    // Exactly one button should answer Return. With OK as default and Help focused, OK finds
    // another TButton focused and stands back, while Help answers; with the focus on another kind
    // of control, default_ decides. Escape ignores the focus.
    bool active = default_;
    if (TCustomForm* form = GetParentForm(this)) {
      TWinControl* focused = form->ActiveControl();
      if (focused == this)
        active = true;
      else if (dynamic_cast<TButton*>(focused))
        active = false;
    }
    if (shift == 0 && ((key == VK_RETURN && active) || (key == VK_ESCAPE && cancel_)) &&
        CanFocus()) {
      Click();
      Message.Result = 1;
      return;
    }
  }
  TButtonControl::DefaultHandler(Message);
}

// ---- TCustomCheckBox ----

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 97, 17);
}

void TCustomCheckBox::SetState(TCheckBoxState v) {
  if (v == state_) return;
  state_ = v;
  PropertyChanged("State");
  // The qualified call is needed: the virtual Click would toggle the state again.
  if (!ClicksDisabled) TButtonControl::Click();
}

void TCustomCheckBox::SetAllowGrayed(bool v) {
  if (v == allowGrayed_) return;
  allowGrayed_ = v;
  PropertyChanged("AllowGrayed");
}

void TCustomCheckBox::SetAlignment(TLeftRight v) {
  if (v == alignment_) return;
  alignment_ = v;
  PropertyChanged("Alignment");
}

void TCustomCheckBox::Click() { Toggle(); }

void TCustomCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

bool TCustomCheckBox::check(bool Value) {
  if (!AcceptsInput()) return false;
  // Two clicks can be needed: with AllowGrayed, unchecked goes to grayed, then to checked. The
  // bound ends the loop if a handler keeps changing the state back.
  for (int i = 0; i < 3 && Checked() != Value; ++i) click();
  return true;
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 113, 17);
  // Undoes the base's tab stop, because SetChecked gives it only to the checked button.
  SetTabStop(false);
}

void TRadioButton::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  SetTabStop(v);
  PropertyChanged("Checked");
  if (!v) return;
  if (TWinControl* p = Parent()) {
    for (int i = 0; i < p->ControlCount(); ++i) {
      auto* sibling = dynamic_cast<TRadioButton*>(p->Controls(i));
      // The siblings are cleared before OnClick fires, and their own call returns at the !v test,
      // so it does not walk the parent's controls again.
      if (sibling && sibling != this) sibling->SetChecked(false);
    }
  }
  if (!ClicksDisabled) TButtonControl::Click();
}

void TRadioButton::SetAlignment(TLeftRight v) {
  if (v == alignment_) return;
  alignment_ = v;
  PropertyChanged("Alignment");
}

// Clicking a button that is already checked changes nothing and fires no OnClick.
void TRadioButton::Click() { SetChecked(true); }
