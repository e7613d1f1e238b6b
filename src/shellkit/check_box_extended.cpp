/*
 * Restores the tick from the ini file when loading ends and saves it after later changes. loaded_
 * holds back saving in setChecked and Click until then; MouseUp saves without asking it.
 */
#include "shellkit/check_box_extended.h"

#include "foundation/settings/app_settings.h"
#include "foundation/system/controls_windows.h"
#include "rtl/exception.h"

TCheckBoxExtended::TCheckBoxExtended(TComponent* AOwner) : TCheckBox(AOwner) {}

void TCheckBoxExtended::setChecked(bool value) {
  SetChecked(value);
  if (loaded_) saveState();
}

void TCheckBoxExtended::Loaded() {
  TCheckBox::Loaded();
  if (!Owner()) throw Exception("(TCheckBoxExtended.Loaded) Our owner is not assigned.");
  // Built before the read below, since iniName() would otherwise give the bare name as key.
  iniName_ = buildWinControlPath(this, false);
  loaded_ = true;
  // loaded_ is already true, so the value read, or the default, is written straight back.
  setChecked(quickLoadIniVar_boolean(kIniSection, iniName(), vsi_DefaultValue));
}

void TCheckBoxExtended::Click() {
  // The user's toggle is a new state like one set by code.
  TCheckBox::Click();
  if (loaded_) saveState();
}

void TCheckBoxExtended::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  saveState();
  TCheckBox::MouseUp(Button, Shift, X, Y);
}

void TCheckBoxExtended::saveState() const {
  quickSaveIniVar_boolean(kIniSection, iniName(), Checked());
}
