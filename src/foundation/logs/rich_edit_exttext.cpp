/*
 * Appends log lines to a rich edit, coloured by the first matching rule of a table, and reads text
 * from the caret. Both ways of adding a line start with beginAppend, which moves the caret to the
 * end and resets the attributes, so one line's colours do not carry into the next; the text then
 * goes in through the selection.
 */
#include "foundation/logs/rich_edit_exttext.h"

#include <algorithm>

namespace {

constexpr size_t kMaxCurrentLine = 10000;

}  // namespace

void TJvRichEdit_exttext::SetVsi_ExtTextAttr(TJvExtendedTextAttributes* attributes) {
  if (extTextAttr_ == attributes) return;
  if (extTextAttr_) extTextAttr_->RemoveFreeNotification(this);
  extTextAttr_ = attributes;
  if (extTextAttr_) extTextAttr_->FreeNotification(this);
}

void TJvRichEdit_exttext::Notification(TComponent* AComponent, TOperation Operation) {
  TRichEdit::Notification(AComponent, Operation);
  // Without this, addLine would go on reading a table that has been freed.
  if (Operation == opRemove && AComponent == extTextAttr_) extTextAttr_ = nullptr;
}

void TJvRichEdit_exttext::beginAppend() {
  const int len = GetTextLen();
  SetSelStart(len);
  SelAttributes()->Assign(*DefAttributes());
  // Only the text's last two characters are looked at: a long log is never copied per line.
  if (len > 0 && (len < 2 || storedRange(len - 2, 2) != "\r\n")) SetSelText("\r\n");
}

void TJvRichEdit_exttext::addPlainLine(const std::string& text) {
  beginAppend();
  SetSelText(text + "\r\n");
}

void TJvRichEdit_exttext::addLine(const std::string& text) {
  if (!extTextAttr_) return addPlainLine(text);
  // Kept in a local because pair points into it until the last insertion.
  const TDynamicSrcFontPairArray pairs = extTextAttr_->getSrcFontPairs();
  auto pair = std::find_if(pairs.begin(), pairs.end(), [&text](const TSrcFontPair& p) {
    return text.find(p.src) != std::string::npos;
  });
  if (pair == pairs.end()) return addPlainLine(text);

  // Without a delimiter in the text the head stays empty and the whole line takes the rule's font.
  // With delimiter ": ", "12:00: ok" splits into "12:00: " and "ok".
  std::string head, tail = text;
  const std::string& delimiter = extTextAttr_->delimiter;
  const size_t at = delimiter.empty() ? std::string::npos : text.find(delimiter);
  if (at != std::string::npos) {
    head = text.substr(0, at + delimiter.size());
    tail = text.substr(at + delimiter.size());
  }
  beginAppend();
  SelAttributes()->SetBackColor(pair->backColor);
  if (!head.empty()) SetSelText(head);
  SelAttributes()->Assign(*pair->font);
  // Set again so that the rule's back colour holds whatever the font assignment brought with it.
  SelAttributes()->SetBackColor(pair->backColor);
  SetSelText(tail + "\r\n");
}

std::string TJvRichEdit_exttext::getCurrentLine() const {
  const std::string text = GetText();
  // Clamped because substr throws for a start beyond the text's size. In "ab", CR LF, "cd", a
  // caret at 1 gives "b" and one at 5 gives "d".
  const size_t from = std::min(size_t(SelStart()), text.size());
  size_t end = text.find("\r\n", from);
  if (end == std::string::npos) end = text.size();
  return text.substr(from, std::min(end - from, kMaxCurrentLine));
}
