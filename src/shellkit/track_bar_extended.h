#pragma once
// TJvTrackBarExtended: a track bar that keeps its position in the program's ini file (section
// "TJvTrackBarExtended", key the control's dotted path through its parents), reads a vertical
// bar with its top as the high end, and shows its value on a linked label.
// GUI thread only. A position set by code before loading is not stored.
#include <functional>
#include <string>

#include "rtl/object.h"
#include "vcl/label.h"
#include "vcl/track_bar.h"

class TJvTrackBarExtended;

// Turns the slider's value into the linked label's text.
using TInterpretValueToStringFunc = std::function<std::string(TJvTrackBarExtended* Sender)>;

class TJvTrackBarExtended : public TTrackBar {
 public:
  static constexpr const char* kIniSection = "TJvTrackBarExtended";

  explicit TJvTrackBarExtended(TComponent* AOwner);
  RTL_CLASS_NAME(TJvTrackBarExtended, TTrackBar)

  // Max - Min + 1.
  int vsi_Range() const { return Max() - Min() + 1; }
  // The bar's position; a vertical bar reads Max + Min - position, so its top end is Max and
  // its bottom end Min. Setting applies the inverse, and once loaded stores the value.
  int vsi_Position() const;
  void setVsi_Position(int value);

  int vsi_DefaultValue = 0;
  TLabel* vsi_LinkedLabel = nullptr;
  TInterpretValueToStringFunc vsi_OnLinkedLabelUpdate;
  bool vsi_IsAutoLoadDisabled = false;

  // The key of the value: the dotted path built at loading, or the control's name before.
  std::string iniName() const { return iniName_.empty() ? Name() : iniName_; }
  // Reads the stored value (default vsi_DefaultValue) into vsi_Position; updates the label.
  void loadPosition();
  void updateLinkedLabel();

 protected:
  void Loaded() override;
  void Changed() override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  void savePosition() const;

  std::string iniName_;
  bool loaded_ = false;
  bool settingByCode_ = false;
};
