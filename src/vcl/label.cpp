/*
 * Keeps a label's bounds fitted to its caption. Changes of text, font, word wrap, accelerator
 * display or AutoSize lead to AdjustBounds, which splits the caption into lines, measures them and
 * calls SetBounds. It returns at once when AutoSize is off or the label is loading or being
 * destroyed. The focus control is a plain pointer, cleared through Notification.
 */
#include "vcl/label.h"

#include <algorithm>

#include "rtl/sysutils.h"

namespace {

// Caption lines as drawn: CR LF / LF separate lines; "&&" shows "&", a single "&" nothing.
std::vector<std::string> captionLines(const std::string& text, bool accel) {
  // Starts with one line, so an empty caption still measures one line high.
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Skipping the CR lets the LF that follows make the only break; a lone CR breaks too.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      lines.emplace_back();
    } else if (accel && c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        lines.back() += '&';
        ++i;
      }
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

}  // namespace

// ---- TCustomLabel ----

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 65, 17);
  SetColor(clBtnFace);
  // Calls the base directly, because this class's override would adjust the bounds before the font
  // handler is in place.
  TControl::SetAutoSize(true);
  // The earlier handler is chained, not replaced, so whatever listened to the font before still
  // hears of changes.
  auto previous = Font().OnChange;
  Font().OnChange = [this, previous](TObject* s) {
    if (previous) previous(s);
    AdjustBounds();
  };
  AdjustBounds();
}

void TCustomLabel::AdjustBounds() {
  if (!AutoSize() || HasState(csLoading) || HasState(csDestroying)) return;
  std::vector<std::string> lines = captionLines(GetText(), showAccelChar_);
  TSize one = TextExtentOf(Font(), "");
  int width = 0, count = 0;
  if (wordWrap_) {
    width = Width();
    for (const std::string& line : lines) {
      // Greedy wrap at blanks; a word wider than the label stands alone on its line.
      std::string current;
      // Starts at 1, so a blank line still takes up height. At 5 pixels a character and width 65,
      // "Hello big world" (75) breaks before "world" and n becomes 2.
      int n = 1;
      size_t i = 0;
      while (i < line.size()) {
        size_t j = line.find(' ', i);
        std::string word = line.substr(i, j == std::string::npos ? std::string::npos : j - i);
        std::string candidate = current.empty() ? word : current + " " + word;
        if (!current.empty() && TextExtentOf(Font(), candidate).cx > width) {
          ++n;
          current = word;
        } else {
          current = candidate;
        }
        if (j == std::string::npos) break;
        i = j + 1;
      }
      count += n;
    }
  } else {
    for (const std::string& line : lines) width = std::max(width, TextExtentOf(Font(), line).cx);
    count = int(lines.size());
  }
  int height = count * one.cy;
  int left = Left();
  // Holds the right edge still: Left 10 and Width 65 shrinking to 40 gives Left 35, with the edge
  // still at 75.
  if (alignment_ == taRightJustify && !wordWrap_) left = Left() + Width() - width;
  SetBounds(left, Top(), width, height);
}

void TCustomLabel::SetAutoSize(bool v) {
  if (v == AutoSize()) return;
  TGraphicControl::SetAutoSize(v);
  AdjustBounds();
}

void TCustomLabel::TextChanged() {
  TGraphicControl::TextChanged();
  AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  PropertyChanged("Alignment");
}

void TCustomLabel::SetLayout(TTextLayout v) {
  if (v == layout_) return;
  layout_ = v;
  PropertyChanged("Layout");
}

void TCustomLabel::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  PropertyChanged("WordWrap");
  AdjustBounds();
}

void TCustomLabel::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  PropertyChanged("Transparent");
}

void TCustomLabel::SetShowAccelChar(bool v) {
  if (v == showAccelChar_) return;
  showAccelChar_ = v;
  PropertyChanged("ShowAccelChar");
  AdjustBounds();
}

void TCustomLabel::SetFocusControl(TWinControl* v) {
  if (v == focusControl_) return;
  if (focusControl_) RemoveFreeNotification(focusControl_);
  focusControl_ = v;
  if (v) v->FreeNotification(this);
  PropertyChanged("FocusControl");
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  // Without this the label would keep a dangling pointer once the control it asked to be told
  // about is freed.
  if (Operation == opRemove && AComponent && AComponent == focusControl_) focusControl_ = nullptr;
}
