#include "headset/frame_emotiv_menu_choice.h"

#include <algorithm>

#include "foundation/text/text_filters.h"
#include "rtl/exception.h"
#include "vcl/named_child.h"

namespace {

std::string validName(const char* function, const std::string& prefix, const std::string& ID) {
  const std::string name = makeIdentifierFromText(ID, 0);
  if (name.empty()) throw Exception(std::string("(") + function + ") the menu choice ID is empty.");
  return prefix + name;
}

}  // namespace

std::string makeFrameEmotivMenuChoiceName(const std::string& ID) {
  return validName("makeFrameEmotivMenuChoiceName", "frameEmotivMenuChoice_", ID);
}

std::string makeTabSheetName(const std::string& ID) {
  return validName("makeTabSheetName", "tab_", ID);
}

std::string makeframeHelpInstructionsLiteName(const std::string& ID) {
  return validName("makeframeHelpInstructionsLiteName", "frameHelpInstructionsLite_", ID);
}

TframeEmotivMenuChoice::TframeEmotivMenuChoice(TComponent* AOwner) : TFrame(AOwner) {
  SetWidth(309);
  SetHeight(29);
  lblCaption = newNamedChild<TLabel>(this, this, "lblCaption");
  // The caption's room is the button's width, its text centred there: a measured text width
  // is only the model's, and the page's font may draw it wider.
  lblCaption->SetAutoSize(false);
  lblCaption->SetAlignment(taCenter);
  // On the button's highlight colour.
  lblCaption->SetTransparent(true);
  lblCaption->SetTop(7);
  chkCheckBox = newNamedChild<TCheckBox>(this, this, "chkCheckBox");
  chkCheckBox->SetBounds(0, 6, 17, 17);
  chkCheckBox->SetCaption("");
  chkCheckBox->SetVisible(false);
  OnResize = [this](TObject*) { placeCaption(); };
}

void TframeEmotivMenuChoice::placeCaption() {
  // A check box shows right of the caption's room, the room as far from the other side.
  const int box = chkCheckBox->Visible() ? chkCheckBox->Width() + 5 : 0;
  lblCaption->SetBounds(box, lblCaption->Top(), std::max(0, Width() - 2 * box),
                        lblCaption->Height());
  chkCheckBox->SetLeft(lblCaption->Left() + lblCaption->Width() + 5);
}

void TframeEmotivMenuChoice::setCaption(const std::string& text) {
  lblCaption->SetCaption(Trim(text));
  placeCaption();
}

void TframeEmotivMenuChoice::setChoiceType(TMenuChoiceType type) {
  chkCheckBox->SetVisible(type == emcCheckBox);
  placeCaption();
}

void TframeEmotivMenuChoice::setChecked(bool checked) { chkCheckBox->SetChecked(checked); }

void TframeEmotivMenuChoice::setEnabled(bool enabled) {
  lblCaption->Font().SetStyle(enabled ? 0 : (fsItalic | fsStrikeOut));
}
