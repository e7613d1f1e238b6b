#pragma once
// TJvRichEdit_exttext: a rich edit that writes log lines coloured by a table of colouring rules
// (vsi_ExtTextAttr): the first rule whose source occurs in a line colours it; the line's head
// up to and including the table's delimiter keeps the default font, the rest takes the rule's
// font, both on the rule's back colour. It also reads the text from the caret to its line's end.
//
// GUI thread only. It never owns the table: a table that is freed is forgotten.
#include <string>

#include "foundation/logs/extended_text_attributes.h"
#include "vcl/rich_edit.h"

class TJvRichEdit_exttext : public TRichEdit {
 public:
  explicit TJvRichEdit_exttext(TComponent* AOwner) : TRichEdit(AOwner) {}
  RTL_CLASS_NAME(TJvRichEdit_exttext, TRichEdit)

  // None by default; not owned.
  TJvExtendedTextAttributes* vsi_ExtTextAttr() const { return extTextAttr_; }
  void SetVsi_ExtTextAttr(TJvExtendedTextAttributes* attributes);

  // Appends text as one line at the end, coloured by the table (see above); plain without a
  // table or a matching rule.
  void addLine(const std::string& text);
  // Appends text as one line at the end in the default attributes.
  void addPlainLine(const std::string& text);
  // The text from the caret up to its line's end (the first CR LF after it), at most 10000
  // characters.
  std::string getCurrentLine() const;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // Caret to the end, insertion attributes reset to the defaults; a line break first when the
  // text does not end in one.
  void beginAppend();

  TJvExtendedTextAttributes* extTextAttr_ = nullptr;
};
