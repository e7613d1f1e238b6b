/*
 * Keeps a track bar's value in the ini file and mirrors it on a label. Values go through
 * vsi_Position and its setter, which flip a vertical bar. The setter raises settingByCode_ so that
 * Changed can tell code from the user.
 */
#include "shellkit/track_bar_extended.h"

#include "foundation/settings/app_settings.h"
#include "foundation/system/controls_windows.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

TJvTrackBarExtended::TJvTrackBarExtended(TComponent* AOwner) : TTrackBar(AOwner) {}

int TJvTrackBarExtended::vsi_Position() const {
  // With Min 0 and Max 10, position 3 reads as 7, and setting 7 gives position 3 again.
  if (Orientation() == trVertical) return Max() + Min() - Position();
  return Position();
}

void TJvTrackBarExtended::setVsi_Position(int value) {
  settingByCode_ = true;
  try {
    SetPosition(Orientation() == trVertical ? Max() + Min() - value : value);
  } catch (...) {
    // Left set, the flag would keep the user's later moves from the handler.
    settingByCode_ = false;
    throw;
  }
  settingByCode_ = false;
  if (loaded_) savePosition();
}

void TJvTrackBarExtended::loadPosition() {
  // Once loaded_ is true the setter also stores the value, so a missing entry is written with the
  // default.
  setVsi_Position(quickLoadIniVar_integer(kIniSection, iniName(), vsi_DefaultValue));
  updateLinkedLabel();
}

void TJvTrackBarExtended::updateLinkedLabel() {
  if (!vsi_LinkedLabel) return;
  vsi_LinkedLabel->SetCaption(vsi_OnLinkedLabelUpdate ? vsi_OnLinkedLabelUpdate(this)
                                                      : IntToStr(vsi_Position()));
}

void TJvTrackBarExtended::Loaded() {
  TTrackBar::Loaded();
  if (!Owner()) throw Exception("(TJvTrackBarExtended.Loaded) Our owner is not assigned.");
  // The key must be built before loadPosition, which reads and stores under it.
  iniName_ = buildWinControlPath(this, false);
  loaded_ = true;
  if (!vsi_IsAutoLoadDisabled) loadPosition();
}

void TJvTrackBarExtended::Changed() {
  // The design-time handler hears the user's moves, not the positions set by code.
  if (!settingByCode_) TTrackBar::Changed();
  updateLinkedLabel();
}

void TJvTrackBarExtended::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Changed stores nothing; a drag is stored here, on release.
  savePosition();
  TTrackBar::MouseUp(Button, Shift, X, Y);
  updateLinkedLabel();
}

void TJvTrackBarExtended::savePosition() const {
  quickSaveIniVar_integer(kIniSection, iniName(), vsi_Position());
}
