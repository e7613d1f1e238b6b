#pragma once
// TCheckBoxExtended: a check box that keeps its ticked state in the program's ini file (section
// "TCheckBoxExtended", key the control's dotted path through its parents).
// GUI thread only. A state set before loading is not stored.
#include <string>

#include "rtl/object.h"
#include "vcl/button_controls.h"

class TCheckBoxExtended : public TCheckBox {
 public:
  static constexpr const char* kIniSection = "TCheckBoxExtended";

  explicit TCheckBoxExtended(TComponent* AOwner);
  RTL_CLASS_NAME(TCheckBoxExtended, TCheckBox)

  // The state when nothing is stored yet.
  bool vsi_DefaultValue = false;

  // Sets the ticked state; once loaded the new state is stored.
  void setChecked(bool value);
  // The dotted path built at loading, or the control's name before.
  std::string iniName() const { return iniName_.empty() ? Name() : iniName_; }

 protected:
  void Loaded() override;
  void Click() override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  void saveState() const;

  std::string iniName_;
  bool loaded_ = false;
};
