#pragma once
// TframeEmotivMenuChoice: one button of the gyro menu: a caption centred across the button with
// a check box after it (shown only for a check-box choice); a disabled choice shows its caption
// in italics, struck out; the frame's colour is the button's highlight.
// Threads: the GUI thread only, like every control. It never decides anything: the menu does.
#include <string>

#include "headset/emotiv_menu_choices_from_file.h"
#include "vcl/button_controls.h"
#include "vcl/forms.h"
#include "vcl/label.h"

class TframeEmotivMenuChoice : public TFrame {
 public:
  RTL_CLASS_NAME(TframeEmotivMenuChoice, TFrame)
  explicit TframeEmotivMenuChoice(TComponent* AOwner);

  TLabel* lblCaption;
  TCheckBox* chkCheckBox;

  // Trims the text and centres it; the check box goes 5 pixels after the caption's room.
  void setCaption(const std::string& text);
  void setChoiceType(TMenuChoiceType type);
  void setChecked(bool checked);
  void setEnabled(bool enabled);
  TColor getColor() const { return Color(); }
  void setColor(TColor color) { SetColor(color); }

 private:
  // The caption's room and the check box after it, for the button's width.
  void placeCaption();
};

// "frameEmotivMenuChoice_" + the ID made a component name (letters, digits, blanks as "_"); an
// ID that ends up empty raises.
std::string makeFrameEmotivMenuChoiceName(const std::string& ID);
// "tab_" + the ID so made.
std::string makeTabSheetName(const std::string& ID);
// "frameHelpInstructionsLite_" + the ID so made.
std::string makeframeHelpInstructionsLiteName(const std::string& ID);
