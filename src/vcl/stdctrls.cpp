/*
 * Implements the state and behaviour of labels, buttons, check boxes, edits, memos, list boxes,
 * combo boxes and scroll bars. Property setters mostly return early on an equal value, and
 * otherwise store it before reporting it, so handlers see the new state. Edits change their text
 * through assignText or replaceRange, which write by storedAssign and storedReplace; the memo
 * overrides these to keep an array of lines instead of one string. The strings classes are views
 * that work on the data of their memo or list box. Entry points that act as the user test
 * AcceptsInput first.
 */
#include "vcl/stdctrls.h"

#include <algorithm>

#include "rtl/sysutils.h"

namespace {

// Lone CR or LF become CR LF.
std::string adjustLineBreaks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r') {
      out += "\r\n";
      // Skips the LF of a pair already written, so "a\r\nb" keeps one break while "a\n\rb" gets
      // two.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Gives at least one piece: "" yields one empty view, and "a\r\n" yields "a" and "", which is how
// a final break becomes an empty last line. The views point into s, so its characters must outlive
// them.
std::vector<std::string_view> splitCrLf(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find("\r\n", start);
    if (p == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, p - start));
    start = p + 2;
  }
}

// Caption lines as drawn: CR LF / LF separate lines; "&&" shows "&", a single "&" nothing.
std::vector<std::string> captionLines(const std::string& text, bool accel) {
  // Starts with one line so that an empty caption still measures one line high.
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The CR of a pair is dropped and the LF after it opens the new line; a CR on its own opens
    // one itself.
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

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// ---- TCustomLabel ----

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 65, 17);
  SetColor(clBtnFace);
  TControl::SetAutoSize(true);
  // Chains to the handler already on the font, so that it still runs, and does so before the label
  // is measured again.
  auto previous = Font().OnChange;
  Font().OnChange = [this, previous](TObject* s) {
    if (previous) previous(s);
    AdjustBounds();
  };
  AdjustBounds();
}

// Fits the bounds to the caption. Without wrapping the width becomes that of the widest line; with
// wrapping the present width is kept and the height follows the number of wrapped lines. Nothing
// is resized while the component is loading or being destroyed.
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
      int n = 1;
      size_t i = 0;
      while (i < line.size()) {
        size_t j = line.find(' ', i);
        std::string word = line.substr(i, j == std::string::npos ? std::string::npos : j - i);
        std::string candidate = current.empty() ? word : current + " " + word;
        // A word moves to a new line only when the current one already holds something. With room
        // for ten characters of equal width, "hello big world" first joins to "hello big" (nine);
        // adding "world" would make fifteen, so it opens line two.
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
  // Keeps the right edge still: with left 10 and width 50, a new width of 30 moves left to 30.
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
  // The label does not own the control it points to. It asks the new one to announce its
  // destruction, and Notification then clears the pointer before it can dangle.
  if (focusControl_) RemoveFreeNotification(focusControl_);
  focusControl_ = v;
  if (v) v->FreeNotification(this);
  PropertyChanged("FocusControl");
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == focusControl_) focusControl_ = nullptr;
}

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
  // The click comes when Space is released with no modifier held. The inherited call gets Key by
  // reference, so if it changes Key there is no click.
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

// Sets the form's result before the inherited Click, so code run by that click sees the result and
// can still change it.
void TButton::Click() {
  if (modalResult_ != mrNone) {
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  }
  TButtonControl::Click();
}

// Return clicks this button if it has the focus, or if it is the default one and no other TButton
// has the focus. Escape clicks the cancel button wherever the focus is. Both need an empty shift
// state and CanFocus, and Result 1 marks the key as handled.
void TButton::DefaultHandler(TMessage& Message) {
  if (Message.Msg == CM_DIALOGKEY) {
    const WORD key = WORD(Message.WParam);
    const TShiftState shift = TShiftState(Message.LParam);
    bool active = default_;
    if (TCustomForm* form = GetParentForm(this)) {
      TWinControl* focused = form->ActiveControl();
      if (focused == this)
        active = true;
      else if (dynamic_cast<TButton*>(focused))
        active = false;
    }
    if (shift == 0 && ((key == VK_RETURN && active) || (key == VK_ESCAPE && cancel_)) && CanFocus()) {
      Click();
      Message.Result = 1;
      return;
    }
  }
  TButtonControl::DefaultHandler(Message);
}

// ---- TCustomCheckBox ----

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 97, 17); }

void TCustomCheckBox::SetState(TCheckBoxState v) {
  if (v == state_) return;
  state_ = v;
  PropertyChanged("State");
  // A state change made by code clicks too, unless ClicksDisabled is set. The inherited Click is
  // named explicitly because this class's own Click toggles, and would change the state again from
  // here.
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

// With graying allowed the cycle is unchecked, grayed, checked, unchecked; without it the first
// two steps become one. A box that is grayed goes to checked in either case.
void TCustomCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

bool TCustomCheckBox::check(bool Value) {
  if (!AcceptsInput()) return false;
  // One click may not be enough: with graying allowed, unchecked to checked takes two. The bound
  // of three ends the loop even if a handler keeps changing the state back.
  for (int i = 0; i < 3 && Checked() != Value; ++i) click();
  return true;
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 113, 17);
  SetTabStop(false);
}

// Checking a button unchecks the other radio buttons among the direct children of its parent. The
// nested calls pass false and return before the loop, so they cannot come back here. The tab stop
// follows the check, and unchecking raises no click.
void TRadioButton::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  SetTabStop(v);
  PropertyChanged("Checked");
  if (!v) return;
  if (TWinControl* p = Parent()) {
    for (int i = 0; i < p->ControlCount(); ++i) {
      auto* sibling = dynamic_cast<TRadioButton*>(p->Controls(i));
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

void TRadioButton::Click() { SetChecked(true); }

// ---- TCustomGroupBox ----

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 105);
  SetColor(clBtnFace);
}

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
}

std::string TCustomEdit::GetText() const { return storedRange(0, storedLength()); }

int TCustomEdit::GetTextLen() const { return storedLength(); }

void TCustomEdit::SetText(const std::string& v) { assignText(v, false); }

// start and len must already lie inside the text, as replaceRange makes sure; string::replace
// throws when start is past the end.
void TCustomEdit::storedReplace(int start, int len, std::string_view s) {
  text_.replace(size_t(start), size_t(len), s);
}

std::string TCustomEdit::adjustInput(std::string_view s) const {
  switch (charCase_) {
    case ecUpperCase: return AnsiUpperCase(s);
    case ecLowerCase: return AnsiLowerCase(s);
    default: return std::string(s);
  }
}

// Reports a change of text, or inside an update block notes that one is due and leaves it to
// endTextUpdate. Change comes last, so OnChange runs when the window text already matches.
void TCustomEdit::textChangedNotify() {
  if (updating_ > 0) {
    pendingChange_ = true;
    return;
  }
  PropertyChanged("Text");
  if (HandleAllocated()) SetWindowTextPlat(Handle(), GetText());
  TextChanged();
  Change();
}

void TCustomEdit::beginTextUpdate() {
  // Blocks nest, and the outermost one remembers the text it started from.
  if (updating_++ == 0) {
    pendingChange_ = false;
    updateStartText_ = GetText();
  }
}

void TCustomEdit::endTextUpdate() {
  if (updating_ == 0 || --updating_ > 0) return;
  // A block that ends on the text it began with reports nothing: "a" to "b" and back to "a" is
  // silent. The block's state is cleared before the report, so a handler may open a new block.
  bool changed = pendingChange_ && GetText() != updateStartText_;
  pendingChange_ = false;
  updateStartText_.clear();
  if (changed) textChangedNotify();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

// Replaces the whole text. From the user it sets the modified flag and puts the caret at the end;
// from code it clears the flag and puts the caret at 0. A text equal to the present one returns
// early and leaves the flag and selection as they are.
void TCustomEdit::assignText(std::string_view s, bool byUser) {
  std::string t = adjustInput(s);
  if (maxLength_ > 0 && int(t.size()) > maxLength_) {
    t.resize(size_t(maxLength_));
    // Cutting at the limit can split a CR LF, and the CR left over is dropped: "ab\r\n" with a
    // limit of 3 becomes "ab".
    if (!t.empty() && t.back() == '\r' && isMultiLine()) t.pop_back();
  }
  if (t == GetText()) return;
  storedAssign(t);
  if (byUser) {
    modified_ = true;
    selStart_ = int(t.size());
  } else {
    modified_ = false;
    selStart_ = 0;
  }
  selLength_ = 0;
  textChangedNotify();
  caretMoved();
}

// The path for partial changes: it clamps the range, adapts and cuts s, stores it and puts the
// caret after the inserted text. If the range already holds that text, just the selection moves
// and the result is false. A change by code leaves the modified flag alone, unlike assignText,
// which clears it.
bool TCustomEdit::replaceRange(int start, int len, std::string_view s, bool byUser) {
  const int total = storedLength();
  start = clampInt(start, 0, total);
  len = clampInt(len, 0, total - start);
  std::string t = adjustInput(s);
  if (maxLength_ > 0) {
    // The room includes what the replaced part frees: a limit of 10, with 9 characters stored and
    // 3 of them replaced, leaves 4. The room is 0 when the text is already over the limit, which
    // happens if the limit was lowered later.
    int room = std::max(0, maxLength_ - (total - len));
    if (int(t.size()) > room) {
      t.resize(size_t(room));
      if (!t.empty() && t.back() == '\r' && isMultiLine()) t.pop_back();
    }
  }
  if (storedRange(start, len) == t) {
    setSelection(start + int(t.size()), 0);
    return false;
  }
  storedReplace(start, len, t);
  selStart_ = start + int(t.size());
  selLength_ = 0;
  if (byUser) modified_ = true;
  textChangedNotify();
  caretMoved();
  return true;
}

// Keeps the selection inside the text by clamping the start first and then the length to what is
// left: in a text of 10, start 8 and length 5 become 8 and 2.
void TCustomEdit::setSelection(int start, int len) {
  const int total = storedLength();
  start = clampInt(start, 0, total);
  len = clampInt(len, 0, total - start);
  if (start == selStart_ && len == selLength_) return;
  selStart_ = start;
  selLength_ = len;
  PropertyChanged("Selection");
  caretMoved();
}

// Setting the start drops the selected length, so a caller selecting a range must set SelStart
// before SelLength.
void TCustomEdit::SetSelStart(int v) { setSelection(v, 0); }
void TCustomEdit::SetSelLength(int v) { setSelection(selStart_, v); }
std::string TCustomEdit::SelText() const { return storedRange(selStart_, selLength_); }
void TCustomEdit::SetSelText(const std::string& v) { replaceRange(selStart_, selLength_, v, false); }
void TCustomEdit::SelectAll() { setSelection(0, storedLength()); }

// 0 means no limit, and negative values become 0. A text that is already longer is not cut here;
// the limit acts on later changes.
void TCustomEdit::SetMaxLength(int v) {
  v = std::max(v, 0);
  if (v == maxLength_) return;
  maxLength_ = v;
  PropertyChanged("MaxLength");
}

void TCustomEdit::SetCharCase(TEditCharCase v) {
  if (v == charCase_) return;
  charCase_ = v;
  PropertyChanged("CharCase");
  std::string now = GetText();
  std::string t = adjustInput(now);
  // Writes through storedAssign because assignText would clear the modified flag and move the
  // caret to 0.
  if (t != now) {
    storedAssign(t);  // same length: the selection stays
    textChangedNotify();
  }
}

void TCustomEdit::SetPasswordChar(char v) {
  if (v == passwordChar_) return;
  passwordChar_ = v;
  PropertyChanged("PasswordChar");
}

void TCustomEdit::SetReadOnly(bool v) {
  if (v == readOnly_) return;
  readOnly_ = v;
  PropertyChanged("ReadOnly");
}

void TCustomEdit::SetHideSelection(bool v) {
  if (v == hideSelection_) return;
  hideSelection_ = v;
  PropertyChanged("HideSelection");
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  PropertyChanged("BorderStyle");
}

// Replaces the text as the user would: refused when read-only, and a change sets the modified
// flag. SetText is the way for code and checks neither.
bool TCustomEdit::setText(const std::string& v) {
  if (!AcceptsInput() || readOnly_) return false;
  replaceRange(0, storedLength(), v, true);
  return true;
}

bool TCustomEdit::typeText(const std::string& s) {
  if (!AcceptsInput() || readOnly_) return false;
  for (char c : s) keyPress(c);
  return true;
}

void TCustomEdit::KeyPress(char& Key) {
  // The inherited call gets Key by reference, so it can put another character in its place or set
  // it to 0 to swallow it.
  TWinControl::KeyPress(Key);
  if (Key == 0 || !canType()) return;
  insertTyped(Key);
}

void TCustomEdit::insertTyped(char Key) {
  if (Key == '\b') {
    if (selLength_ > 0) {
      replaceRange(selStart_, selLength_, "", true);
    } else if (selStart_ > 0) {
      // A CR LF before the caret goes as one unit, so that Backspace does not leave half a break
      // behind.
      int n = selStart_ >= 2 && storedRange(selStart_ - 2, 2) == "\r\n" ? 2 : 1;
      replaceRange(selStart_ - n, n, "", true);
    }
    return;
  }
  // Drops the remaining control characters. The cast matters for bytes above 127, which are
  // negative where char is signed and would be dropped too.
  if (static_cast<unsigned char>(Key) < 32) return;
  replaceRange(selStart_, selLength_, std::string(1, Key), true);
}

void TCustomEdit::KeyDown(WORD& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  switch (Key) {
    case VK_DELETE:
      if (!canType()) break;
      if (selLength_ > 0) {
        replaceRange(selStart_, selLength_, "", true);
      } else if (selStart_ < storedLength()) {
        int n = storedRange(selStart_, 2) == "\r\n" ? 2 : 1;
        replaceRange(selStart_, n, "", true);
      }
      break;
    // With a selection, Left collapses it to its start and Right to its end. Otherwise the caret
    // moves by one character, or by two over a CR LF. Steps beyond either end of the text are
    // caught by the clamping in setSelection.
    case VK_LEFT: {
      int n = selStart_ >= 2 && storedRange(selStart_ - 2, 2) == "\r\n" ? 2 : 1;
      setSelection(selLength_ > 0 ? selStart_ : selStart_ - n, 0);
      break;
    }
    case VK_RIGHT: {
      int n = storedRange(selStart_, 2) == "\r\n" ? 2 : 1;
      setSelection(selLength_ > 0 ? selStart_ + selLength_ : selStart_ + n, 0);
      break;
    }
    case VK_HOME: setSelection(0, 0); break;
    case VK_END: setSelection(storedLength(), 0); break;
    default: break;
  }
}

void TCustomEdit::DoEnter() {
  // A multi-line edit keeps its selection when it is entered.
  if (autoSelect_ && !isMultiLine()) SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case EM_GETSEL: {
      DWORD start = DWORD(selStart_), end = DWORD(selStart_ + selLength_);
      if (Message.WParam) *reinterpret_cast<DWORD*>(Message.WParam) = start;
      if (Message.LParam) *reinterpret_cast<DWORD*>(Message.LParam) = end;
      // Each end gets 16 bits here, so positions above 65535 come back whole only through the two
      // pointers.
      Message.Result = LRESULT((end << 16) | (start & 0xFFFF));
      return;
    }
    case EM_SETSEL: {
      int start = int(intptr_t(Message.WParam)), end = int(Message.LParam);
      // A start of -1 drops the selection and keeps its start as the caret. An end of -1 stands
      // for the end of the text, so 0 and -1 select everything. Ends given in reverse are swapped.
      if (start == -1) {
        setSelection(selStart_, 0);
        return;
      }
      if (end == -1) end = storedLength();
      if (end < start) std::swap(start, end);
      setSelection(start, end - start);
      return;
    }
    case EM_REPLACESEL: {
      const char* p = reinterpret_cast<const char*>(Message.LParam);
      // A null pointer counts as an empty text and so deletes the selection.
      replaceRange(selStart_, selLength_, p ? p : "", false);
      return;
    }
    case EM_GETMODIFY: Message.Result = modified_ ? 1 : 0; return;
    case EM_SETMODIFY: modified_ = Message.WParam != 0; return;
    case EM_LIMITTEXT: SetMaxLength(int(Message.WParam)); return;
    case EM_SETREADONLY:
      SetReadOnly(Message.WParam != 0);
      Message.Result = 1;
      return;
    case WM_GETTEXTLENGTH: Message.Result = storedLength(); return;
    case WM_GETTEXT: {
      char* buf = reinterpret_cast<char*>(Message.LParam);
      size_t cap = size_t(Message.WParam);
      if (!buf || cap == 0) {
        Message.Result = 0;
        return;
      }
      std::string t = GetText();
      // Keeps one byte for the terminator, which the result does not count: a buffer of 4 takes
      // "hel" from "hello" and the result is 3.
      size_t n = std::min(cap - 1, t.size());
      std::copy_n(t.data(), n, buf);
      buf[n] = 0;
      Message.Result = LRESULT(n);
      return;
    }
    default: break;
  }
  TWinControl::DefaultHandler(Message);
}

// ---- TMemoStrings ----

int TMemoStrings::GetCount() const { return memo_.memoCount(); }

std::string TMemoStrings::Get(int index) const {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  return memo_.lines_[size_t(index)].text;
}

void TMemoStrings::Put(int index, std::string_view s) {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  // Replaces what stands between the line's breaks, so a break inside s turns one line into
  // several.
  memo_.replaceRange(memo_.lineStart(index), int(memo_.lines_[size_t(index)].text.size()), s, false);
}

void TMemoStrings::Insert(int index, std::string_view s) {
  if (index < 0 || index > GetCount()) ListIndexError(index);
  // Before a stored line the new text brings its break along behind it; past the last one the
  // break goes in front. The test uses lines_, which also holds the empty line after a final
  // break: adding "b" at 1 turns "a" into "a\r\nb", but "a\r\n" into "a\r\nb\r\n".
  if (index < int(memo_.lines_.size()))
    memo_.replaceRange(memo_.lineStart(index), 0, std::string(s) + "\r\n", false);
  else
    memo_.replaceRange(memo_.storedLength(), 0, "\r\n" + std::string(s), false);
}

void TMemoStrings::Delete(int index) {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  int len = int(memo_.lines_[size_t(index)].text.size());
  // Takes the line's own break as well. The last line has none, so there the break before it
  // stays.
  if (index + 1 < int(memo_.lines_.size())) len += 2;
  memo_.replaceRange(memo_.lineStart(index), len, "", false);
}

void TMemoStrings::Clear() { memo_.assignText("", false); }

void TMemoStrings::SetUpdateState(bool updating) {
  if (updating)
    memo_.beginTextUpdate();
  else
    memo_.endTextUpdate();
}

// ---- TCustomMemo ----

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), lines_(1), linesView_(*this) {
  SetBounds(0, 0, 185, 89);
}

TCustomMemo::~TCustomMemo() = default;

// Leaves an empty last line out of the count: "" has 0 lines and "a\r\n" has 1, though lines_
// holds one and two. The constructor, splice and storedAssign leave at least one stored line,
// which back() needs.
int TCustomMemo::memoCount() const {
  int n = int(lines_.size());
  return lines_.back().text.empty() ? n - 1 : n;
}

// Builds the full text when it is first asked for and keeps it until splice or storedAssign marks
// it stale. The reference shows the text of that moment; do not hold it across a change.
const std::string& TCustomMemo::joined() const {
  if (!joinedValid_) {
    joined_.clear();
    joined_.reserve(size_t(totalLength_));
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (i) joined_ += "\r\n";
      joined_ += lines_[i].text;
    }
    joinedValid_ = true;
  }
  return joined_;
}

std::string TCustomMemo::storedRange(int start, int len) const {
  const std::string& t = joined();
  // Gives "" past the end, where substr would throw. A length that runs over the end is cut by
  // substr, so callers can ask for two characters at the last one.
  if (start >= int(t.size())) return {};
  return t.substr(size_t(start), size_t(len));
}

void TCustomMemo::locate(int pos, int& line, int& col) const {
  const int n = int(lines_.size());
  pos = clampInt(pos, 0, totalLength_);
  if (pos * 2 <= totalLength_) {
    int off = 0;
    for (int i = 0; i < n; ++i) {
      int len = int(lines_[size_t(i)].text.size());
      if (pos <= off + len) {
        line = i;
        col = pos - off;
        return;
      }
      off += len + 2;
      if (pos < off) {  // inside the CR LF
        line = i;
        col = len;
        return;
      }
    }
  } else {
    int end = totalLength_;
    for (int i = n - 1; i >= 0; --i) {
      int len = int(lines_[size_t(i)].text.size());
      int start = end - len;
      if (pos >= start) {
        line = i;
        col = pos - start;
        return;
      }
      end = start - 2;
      if (pos > end) {  // inside the CR LF after line i - 1
        line = i - 1;
        col = int(lines_[size_t(i - 1)].text.size());
        return;
      }
    }
  }
  line = n - 1;
  col = int(lines_.back().text.size());
}

int TCustomMemo::lineStart(int line) const {
  const int n = int(lines_.size());
  line = clampInt(line, 0, n - 1);
  if (line * 2 <= n) {
    int off = 0;
    for (int i = 0; i < line; ++i) off += int(lines_[size_t(i)].text.size()) + 2;
    return off;
  }
  int off = totalLength_;
  for (int i = n - 1; i >= line; --i) {
    off -= int(lines_[size_t(i)].text.size());
    if (i > line) off -= 2;
  }
  return off;
}

// The attribute index that inserted text takes. storedReplace asks for it just when keepAttrs_ is
// set; here the answer is 0 whatever the range.
uint16_t TCustomMemo::insertAttr(int, int) const { return 0; }

// Replaces len characters at start by rebuilding the lines they touch. The first piece of s is
// joined to what stands before the range, and the last piece to what stands after it. Replacing 5
// characters at 1 in "abc\r\ndef" with "X\r\nY" gives the lines "aX" and "Yef".
void TCustomMemo::splice(int start, int len, std::string_view s, uint16_t attr) {
  int l0, c0, l1, c1;
  locate(start, l0, c0);
  locate(start + len, l1, c1);
  if (l1 < l0 || (l1 == l0 && c1 < c0)) {
    l1 = l0;
    c1 = c0;
  }
  // Counted from the located ends and not taken from len, because locate moves a position inside a
  // CR LF to the end of its line. totalLength_ must match what is really cut from the lines.
  const int removed = (lineStart(l1) + c1) - (lineStart(l0) + c0);
  std::vector<std::string_view> pieces = splitCrLf(s);
  // Both references point into lines_, so repl has to be finished before the erase below.
  const Line& first = lines_[size_t(l0)];
  const Line& last = lines_[size_t(l1)];
  std::vector<Line> repl(pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    Line& L = repl[k];
    L.para = first.para;
    L.breakAttr = attr;
    if (k == 0) {
      L.text = first.text.substr(0, size_t(c0));
      // attrs holds one entry for each character of text, so prefix, pieces and tail are added to
      // both in the same order and number.
      if (keepAttrs_) L.attrs.assign(first.attrs.begin(), first.attrs.begin() + c0);
    }
    L.text += pieces[k];
    if (keepAttrs_) L.attrs.insert(L.attrs.end(), pieces[k].size(), attr);
    if (k + 1 == pieces.size()) {
      L.text += last.text.substr(size_t(c1));
      if (keepAttrs_) L.attrs.insert(L.attrs.end(), last.attrs.begin() + c1, last.attrs.end());
      // The line that receives the tail also keeps the tail's break attribute; breaks that came in
      // with s carry attr.
      L.breakAttr = last.breakAttr;
    }
  }
  lines_.erase(lines_.begin() + l0, lines_.begin() + l1 + 1);
  lines_.insert(lines_.begin() + l0, std::make_move_iterator(repl.begin()),
                std::make_move_iterator(repl.end()));
  totalLength_ += int(s.size()) - removed;
  joinedValid_ = false;
}

void TCustomMemo::storedReplace(int start, int len, std::string_view s) {
  splice(start, len, s, keepAttrs_ ? insertAttr(start, len) : 0);
}

// Builds new lines with default paragraph data and, if attributes are kept, one attribute for the
// whole text. The view goes back to the top, as the old top line may lie past the new end.
void TCustomMemo::storedAssign(std::string_view s) {
  const uint16_t a = keepAttrs_ ? defaultAttr() : 0;
  std::vector<std::string_view> pieces = splitCrLf(s);
  std::vector<Line> next(pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    next[k].text = std::string(pieces[k]);
    if (keepAttrs_) next[k].attrs.assign(pieces[k].size(), a);
    next[k].breakAttr = a;
  }
  lines_ = std::move(next);
  totalLength_ = int(s.size());
  joinedValid_ = false;
  SetTopLine(0);
}

// Text arriving by assignText or replaceRange gets CR LF breaks here, and splitCrLf and the
// two-character steps over a break rely on that. It can grow the text, and both callers apply the
// length limit afterwards.
std::string TCustomMemo::adjustInput(std::string_view s) const {
  return adjustLineBreaks(TCustomEdit::adjustInput(s));
}

bool TCustomMemo::WantsSpecialKey(WORD Key) const {
  if (Key == VK_RETURN) return wantReturns_;
  if (Key == VK_TAB) return wantTabs_;
  return false;
}

// Return and Tab are handled here because the inherited method drops characters below 32. When the
// memo does not want them they are swallowed.
void TCustomMemo::insertTyped(char Key) {
  if (Key == '\r') {
    if (wantReturns_) replaceRange(SelStart(), SelLength(), "\r\n", true);
    return;
  }
  if (Key == '\t') {
    if (wantTabs_) replaceRange(SelStart(), SelLength(), "\t", true);
    return;
  }
  TCustomEdit::insertTyped(Key);
}

void TCustomMemo::KeyDown(WORD& Key, TShiftState Shift) {
  if (Key == VK_HOME || Key == VK_END || Key == VK_UP || Key == VK_DOWN) {
    // Goes past TCustomEdit::KeyDown, whose Home and End jump to the ends of the whole text
    // instead of the line. Key is examined again afterwards because this call may change it.
    TWinControl::KeyDown(Key, Shift);
    TPoint caret = CaretPos();
    switch (Key) {
      case VK_HOME: SetSelStart(lineStart(caret.Y)); break;
      case VK_END: SetSelStart(lineStart(caret.Y) + LineLength(caret.Y)); break;
      case VK_UP:
        if (caret.Y > 0) SetCaretPos({caret.X, caret.Y - 1});
        break;
      case VK_DOWN:
        if (caret.Y + 1 < LineCount()) SetCaretPos({caret.X, caret.Y + 1});
        break;
      default: break;
    }
    return;
  }
  TCustomEdit::KeyDown(Key, Shift);
}

void TCustomMemo::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  PropertyChanged("WordWrap");
}

void TCustomMemo::SetScrollBars(TScrollStyle v) {
  if (v == scrollBars_) return;
  scrollBars_ = v;
  PropertyChanged("ScrollBars");
}

void TCustomMemo::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  PropertyChanged("Alignment");
}

// X is the column and Y the line, both counted from 0.
TPoint TCustomMemo::CaretPos() const {
  int line, col;
  locate(SelStart(), line, col);
  return {col, line};
}

// Clamps the line first and then the column to that line's length, so Up or Down from column 8
// onto a line of 3 characters lands at column 3. The earlier column is not remembered.
void TCustomMemo::SetCaretPos(TPoint p) {
  int line = clampInt(p.Y, 0, LineCount() - 1);
  int col = clampInt(p.X, 0, LineLength(line));
  SetSelStart(lineStart(line) + col);
}

int TCustomMemo::LineIndex(int Line) const {
  if (Line < 0 || Line >= LineCount()) return -1;
  return lineStart(Line);
}

int TCustomMemo::LineFromChar(int Pos) const {
  int line, col;
  locate(Pos, line, col);
  return line;
}

int TCustomMemo::LineLength(int Line) const {
  if (Line < 0 || Line >= LineCount()) return 0;
  return int(lines_[size_t(Line)].text.size());
}

// Uses the format rectangle when it has an area, else the client height. Lines that are cut off do
// not count: a height of 100 with lines of 16 gives 6. The result is at least 1, which ScrollCaret
// and the scroll messages build on.
int TCustomMemo::VisibleLineCount() const {
  int h = (formatRect_.Width() > 0 && formatRect_.Height() > 0) ? formatRect_.Height() : ClientHeight();
  int lh = TextExtentOf(Font(), "").cy;
  return std::max(1, h / std::max(1, lh));
}

void TCustomMemo::SetTopLine(int v) {
  v = clampInt(v, 0, LineCount() - 1);
  if (v == topLine_) return;
  topLine_ = v;
  PropertyChanged("TopLine");
}

void TCustomMemo::ScrollCaret() {
  int line = CaretPos().Y;
  int vis = VisibleLineCount();
  if (line < topLine_)
    SetTopLine(line);
  else if (line >= topLine_ + vis)
    SetTopLine(line - vis + 1);
}

void TCustomMemo::scrollToEnd() {
  SetSelStart(storedLength());
  ScrollCaret();
}

void TCustomMemo::SetFormatRect(const TRect& r) {
  if (r == formatRect_) return;
  formatRect_ = r;
  PropertyChanged("FormatRect");
}

void TCustomMemo::DefaultHandler(TMessage& Message) {
  auto caretLine = [this] { return CaretPos().Y; };
  switch (Message.Msg) {
    case EM_GETLINECOUNT: Message.Result = LineCount(); return;
    case EM_LINEINDEX: {
      int line = int(intptr_t(Message.WParam));
      Message.Result = LineIndex(line == -1 ? caretLine() : line);
      return;
    }
    case EM_LINELENGTH: {
      int pos = int(intptr_t(Message.WParam));
      Message.Result = LineLength(pos == -1 ? caretLine() : LineFromChar(pos));
      return;
    }
    case EM_LINEFROMCHAR: {
      int pos = int(intptr_t(Message.WParam));
      Message.Result = pos == -1 ? caretLine() : LineFromChar(pos);
      return;
    }
    case EM_SCROLLCARET:
      ScrollCaret();
      Message.Result = 1;
      return;
    case EM_LINESCROLL:
      SetTopLine(topLine_ + int(Message.LParam));
      Message.Result = 1;
      return;
    case EM_GETFIRSTVISIBLELINE: Message.Result = topLine_; return;
    case WM_VSCROLL:
      // Puts the last line at the foot of the view: 30 lines with 10 visible give a top line of
      // 20.
      if ((Message.WParam & 0xFFFF) == SB_BOTTOM) SetTopLine(std::max(0, LineCount() - VisibleLineCount()));
      if ((Message.WParam & 0xFFFF) == SB_TOP) SetTopLine(0);
      return;
    case EM_SETRECT:
    case EM_SETRECTNP: {
      const TRect* r = reinterpret_cast<const TRect*>(Message.LParam);
      // A null pointer clears the format rectangle, and the client area is used again.
      SetFormatRect(r ? *r : TRect{});
      return;
    }
    case EM_GETRECT:
      if (auto* r = reinterpret_cast<TRect*>(Message.LParam))
        *r = (formatRect_.Width() > 0 && formatRect_.Height() > 0) ? formatRect_ : ClientRect();
      return;
    default: break;
  }
  TCustomEdit::DefaultHandler(Message);
}

// ---- TListBoxStrings ----

int TListBoxStrings::GetCount() const { return box_.Count(); }

std::string TListBoxStrings::Get(int index) const {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  return box_.data_[size_t(index)].text;
}

TObject* TListBoxStrings::GetObject(int index) const {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  return box_.data_[size_t(index)].obj;
}

void TListBoxStrings::Put(int index, std::string_view s) {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  if (box_.data_[size_t(index)].text == s) return;
  box_.data_[size_t(index)].text = std::string(s);
  box_.itemsChanged();
}

void TListBoxStrings::PutObject(int index, TObject* obj) {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  // Just the pointer is kept. Delete and Clear do not free the object, so its lifetime stays with
  // the caller.
  box_.data_[size_t(index)].obj = obj;
}

int TListBoxStrings::Add(std::string_view s) { return AddObject(s, nullptr); }

int TListBoxStrings::AddObject(std::string_view s, TObject* obj) {
  int at = GetCount();
  if (box_.Sorted()) {
    // upper_bound places the new item after those that compare equal, so they stay in the order
    // they were added. The list must already be ordered by AnsiCompareText, the comparison
    // SetSorted sorts with.
    auto it = std::upper_bound(box_.data_.begin(), box_.data_.end(), s,
                               [](std::string_view v, const TCustomListBox::Item& item) {
                                 return AnsiCompareText(v, item.text) < 0;
                               });
    at = int(it - box_.data_.begin());
  }
  return box_.insertItem(at, s, obj);
}

void TListBoxStrings::Insert(int index, std::string_view s) { InsertObject(index, s, nullptr); }

void TListBoxStrings::InsertObject(int index, std::string_view s, TObject* obj) {
  if (index < 0 || index > GetCount()) ListIndexError(index);
  box_.insertItem(index, s, obj);
}

void TListBoxStrings::Delete(int index) {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  box_.deleteItem(index);
}

void TListBoxStrings::Clear() {
  if (box_.data_.empty()) return;
  box_.data_.clear();
  if (box_.itemIndex_ != -1) {
    box_.itemIndex_ = -1;
    box_.PropertyChanged("ItemIndex");
  }
  box_.topIndex_ = 0;
  box_.itemsChanged();
}

void TListBoxStrings::Exchange(int index1, int index2) {
  if (index1 < 0 || index1 >= GetCount()) ListIndexError(index1);
  if (index2 < 0 || index2 >= GetCount()) ListIndexError(index2);
  std::swap(box_.data_[size_t(index1)].text, box_.data_[size_t(index2)].text);
  std::swap(box_.data_[size_t(index1)].obj, box_.data_[size_t(index2)].obj);
  box_.itemsChanged();
}

void TListBoxStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  if (curIndex < 0 || curIndex >= GetCount()) ListIndexError(curIndex);
  if (newIndex < 0 || newIndex >= GetCount()) ListIndexError(newIndex);
  // newIndex is the place in the list after the item is taken out: moving 0 to 2 in a, b, c gives
  // b, c, a.
  TCustomListBox::Item item = box_.data_[size_t(curIndex)];
  box_.data_.erase(box_.data_.begin() + curIndex);
  box_.data_.insert(box_.data_.begin() + newIndex, item);
  box_.itemsChanged();
}

// Calls nest, and the one that brings the count back to 0 reports "Items" whether or not anything
// changed.
void TListBoxStrings::SetUpdateState(bool updating) {
  if (updating) {
    ++box_.updating_;
  } else if (--box_.updating_ == 0) {
    box_.itemsChanged();
  }
}

// ---- TCustomListBox ----

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner), items_(*this) {
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
}

TCustomListBox::~TCustomListBox() = default;

void TCustomListBox::checkIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

void TCustomListBox::itemsChanged() {
  if (updating_ > 0) return;
  PropertyChanged("Items");
}

// index must lie between 0 and Count(), which the callers see to. An insertion at or before the
// selected item raises itemIndex_ by one so that the same item stays selected; -1 stays as it is.
int TCustomListBox::insertItem(int index, std::string_view s, TObject* obj) {
  Item item;
  item.text = std::string(s);
  item.obj = obj;
  data_.insert(data_.begin() + index, std::move(item));
  if (itemIndex_ >= index) ++itemIndex_;
  itemsChanged();
  return index;
}

// Deleting the selected item clears the selection and reports it. Deleting an earlier one lowers
// itemIndex_ without a report, as the selected item is still the same.
void TCustomListBox::deleteItem(int index) {
  data_.erase(data_.begin() + index);
  if (itemIndex_ == index) {
    itemIndex_ = -1;
    PropertyChanged("ItemIndex");
  } else if (itemIndex_ > index) {
    --itemIndex_;
  }
  if (topIndex_ >= Count()) topIndex_ = std::max(0, Count() - 1);
  itemsChanged();
}

void TCustomListBox::SetItemIndex(int v) {
  if (v < -1 || v >= Count()) v = -1;
  if (v == itemIndex_) return;
  itemIndex_ = v;
  PropertyChanged("ItemIndex");
  if (v < 0) return;
  // Scroll it into view.
  if (v < topIndex_) {
    SetTopIndex(v);
  } else {
    // Drops items from the top until the rest fit. With five items of 20 from top 0 to v 4 and a
    // client height of 60, h falls from 100 to 60 and the top becomes 2. The test top < v stops at
    // v itself, even if that item alone is too tall.
    int h = 0;
    for (int i = topIndex_; i <= v; ++i) h += itemHeightOf(i);
    int top = topIndex_;
    while (h > ClientHeight() && top < v) h -= itemHeightOf(top++);
    SetTopIndex(top);
  }
}

void TCustomListBox::SetMultiSelect(bool v) {
  if (v == multiSelect_) return;
  multiSelect_ = v;
  for (Item& item : data_) item.selected = false;
  // Single selection lives in itemIndex_ and multiple selection in the items' flags, so the
  // current item is carried over into its flag.
  if (v && itemIndex_ >= 0) data_[size_t(itemIndex_)].selected = true;
  PropertyChanged("MultiSelect");
}

bool TCustomListBox::Selected(int Index) const {
  checkIndex(Index);
  return multiSelect_ ? data_[size_t(Index)].selected : Index == itemIndex_;
}

void TCustomListBox::SetSelected(int Index, bool v) {
  checkIndex(Index);
  if (!multiSelect_) {
    if (v)
      SetItemIndex(Index);
    else if (itemIndex_ == Index)
      SetItemIndex(-1);
    return;
  }
  if (data_[size_t(Index)].selected == v) return;
  data_[size_t(Index)].selected = v;
  PropertyChanged("Selected");
}

int TCustomListBox::SelCount() const {
  // -1 tells the caller that the box is not in multi-select mode, as opposed to 0 for nothing
  // selected.
  if (!multiSelect_) return -1;
  return int(std::count_if(data_.begin(), data_.end(), [](const Item& i) { return i.selected; }));
}

void TCustomListBox::ClearSelection() {
  if (!multiSelect_) {
    SetItemIndex(-1);
    return;
  }
  bool any = false;
  for (Item& item : data_) {
    any = any || item.selected;
    item.selected = false;
  }
  if (any) PropertyChanged("Selected");
}

void TCustomListBox::SelectAll() {
  if (!multiSelect_) return;
  for (Item& item : data_) item.selected = true;
  PropertyChanged("Selected");
}

void TCustomListBox::DeleteSelected() {
  if (!multiSelect_) {
    if (itemIndex_ >= 0) items_.Delete(itemIndex_);
    return;
  }
  // Runs from the end so that a deletion does not shift the items still to be looked at.
  for (int i = Count() - 1; i >= 0; --i)
    if (data_[size_t(i)].selected) items_.Delete(i);
}

void TCustomListBox::SetSorted(bool v) {
  if (v == sorted_) return;
  sorted_ = v;
  PropertyChanged("Sorted");
  if (!v || data_.empty()) return;
  // The pointer names a slot in data_, and the sort puts other items there. Text and object are
  // therefore copied first, and the selected item is found again by both afterwards.
  const Item* current = itemIndex_ >= 0 ? &data_[size_t(itemIndex_)] : nullptr;
  std::string currentText = current ? current->text : std::string();
  TObject* currentObj = current ? current->obj : nullptr;
  std::stable_sort(data_.begin(), data_.end(),
                   [](const Item& a, const Item& b) { return AnsiCompareText(a.text, b.text) < 0; });
  if (itemIndex_ >= 0) {
    for (int i = 0; i < Count(); ++i)
      if (data_[size_t(i)].text == currentText && data_[size_t(i)].obj == currentObj) {
        itemIndex_ = i;
        break;
      }
  }
  itemsChanged();
}

void TCustomListBox::SetStyle(TListBoxStyle v) {
  if (v == style_) return;
  style_ = v;
  PropertyChanged("Style");
}

void TCustomListBox::SetItemHeight(int v) {
  if (v <= 0 || v == itemHeight_) return;
  itemHeight_ = v;
  PropertyChanged("ItemHeight");
}

void TCustomListBox::SetTopIndex(int v) {
  v = clampInt(v, 0, std::max(0, Count() - 1));
  if (v == topIndex_) return;
  topIndex_ = v;
  PropertyChanged("TopIndex");
}

void TCustomListBox::SetColumns(int v) {
  if (v < 0 || v == columns_) return;
  columns_ = v;
  PropertyChanged("Columns");
}

void TCustomListBox::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  PropertyChanged("BorderStyle");
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// Starts from the common height and lets MeasureItem change it in the lbOwnerDrawVariable style
// alone. The layout loops add up these results, so a handler should give the same height for the
// same item each time.
int TCustomListBox::itemHeightOf(int Index) {
  int h = itemHeight_;
  if (style_ == lbOwnerDrawVariable) MeasureItem(Index, h);
  return h;
}

TOwnerDrawState TCustomListBox::itemState(int Index) const {
  TOwnerDrawState s = 0;
  if (Selected(Index)) s |= odSelected;
  if (!Enabled()) s |= odDisabled;
  // The focus mark goes to the current item, which in multi-select mode need not be a selected
  // one.
  if (Index == itemIndex_ && Focused()) s |= odFocused;
  return s;
}

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  // In any style but lbStandard a handler replaces the default drawing. paint has set the font and
  // brush for the item before it calls this.
  if (OnDrawItem && style_ != lbStandard) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  canvas_.FillRect(Rect);
  if (Index < Count()) canvas_.TextOut(Rect.Left + 2, Rect.Top, data_[size_t(Index)].text);
}

int TCustomListBox::paint() {
  canvas_.ClearOps();
  int drawn = 0, y = 0;
  const int height = ClientHeight();
  for (int i = topIndex_; i < Count() && y < height; ++i) {
    int h = itemHeightOf(i);
    TRect r{0, y, ClientWidth(), y + h};
    TOwnerDrawState st = itemState(i);
    // Font and brush are set afresh for each item, so neither the highlight colours nor what a
    // handler changed carries over to the next.
    canvas_.Font()->Assign(Font());
    canvas_.Brush()->SetStyle(bsSolid);
    canvas_.Brush()->SetColor((st & odSelected) ? clHighlight : Color());
    if (st & odSelected) canvas_.Font()->SetColor(clHighlightText);
    DrawItem(i, r, st);
    ++drawn;
    y += h;
  }
  return drawn;
}

// Coordinates are relative to the top item in view, so items above it get a negative top: with
// heights of 20 and the top at 3, item 1 starts at -40. An index out of range gives an empty
// rectangle.
TRect TCustomListBox::ItemRect(int Index) {
  if (Index < 0 || Index >= Count()) return {};
  int y = 0;
  if (Index >= topIndex_)
    for (int i = topIndex_; i < Index; ++i) y += itemHeightOf(i);
  else
    for (int i = Index; i < topIndex_; ++i) y -= itemHeightOf(i);
  return {0, y, ClientWidth(), y + itemHeightOf(Index)};
}

// Walks down from the top item, adding heights. When no item is hit, Existing picks the answer:
// -1, or Count() as the place after the last item.
int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) {
  if (Pos.Y >= 0 && Pos.X >= 0 && Pos.X < ClientWidth()) {
    int y = 0;
    for (int i = topIndex_; i < Count(); ++i) {
      int h = itemHeightOf(i);
      if (Pos.Y < y + h) return i;
      y += h;
    }
  }
  return Existing ? -1 : Count();
}

// Selects as a user's click would. In multi-select mode Ctrl flips the one item, and without Ctrl
// it becomes the sole selection. Click runs even when the selection did not change.
bool TCustomListBox::selectItem(int Index, TShiftState Shift) {
  if (!AcceptsInput() || Index < 0 || Index >= Count()) return false;
  if (multiSelect_) {
    if (Shift & ssCtrl) {
      data_[size_t(Index)].selected = !data_[size_t(Index)].selected;
    } else {
      for (Item& item : data_) item.selected = false;
      data_[size_t(Index)].selected = true;
    }
    PropertyChanged("Selected");
    if (itemIndex_ != Index) {
      itemIndex_ = Index;
      PropertyChanged("ItemIndex");
    }
  } else {
    SetItemIndex(Index);
  }
  Click();
  return true;
}

void TCustomListBox::KeyDown(WORD& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  if (Count() == 0) return;
  int target = itemIndex_;
  switch (Key) {
    case VK_UP: target = std::max(0, itemIndex_ - 1); break;
    case VK_DOWN: target = std::min(Count() - 1, itemIndex_ + 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = Count() - 1; break;
    default: return;
  }
  // With nothing selected (-1), both Up and Down lead to item 0. The shift state is passed as 0,
  // so in multi-select mode the target becomes the sole selection.
  if (target != itemIndex_) selectItem(target, 0);
}

// ---- TCheckListBox ----

bool TCheckListBox::Checked(int Index) const {
  checkIndex(Index);
  return data_[size_t(Index)].state == cbChecked;
}

void TCheckListBox::SetChecked(int Index, bool v) { SetState(Index, v ? cbChecked : cbUnchecked); }

TCheckBoxState TCheckListBox::State(int Index) const {
  checkIndex(Index);
  return data_[size_t(Index)].state;
}

void TCheckListBox::SetState(int Index, TCheckBoxState v) {
  checkIndex(Index);
  if (data_[size_t(Index)].state == v) return;
  data_[size_t(Index)].state = v;
  PropertyChanged("Checked");
}

bool TCheckListBox::ItemEnabled(int Index) const {
  checkIndex(Index);
  return data_[size_t(Index)].enabled;
}

void TCheckListBox::SetItemEnabled(int Index, bool v) {
  checkIndex(Index);
  if (data_[size_t(Index)].enabled == v) return;
  data_[size_t(Index)].enabled = v;
  PropertyChanged("ItemEnabled");
}

// AllowGrayed and AllowDisabled decide whether items that are now grayed or disabled are touched;
// AllowGrayed says nothing about AState. Each item that really changes reports "Checked" on its
// own.
void TCheckListBox::CheckAll(TCheckBoxState AState, bool AllowGrayed, bool AllowDisabled) {
  for (int i = 0; i < Count(); ++i) {
    const Item& item = data_[size_t(i)];
    if (!item.enabled && !AllowDisabled) continue;
    if (item.state == cbGrayed && !AllowGrayed) continue;
    SetState(i, AState);
  }
}

// The user's way to change a check: it refuses disabled items and raises OnClickCheck, neither of
// which SetState does.
bool TCheckListBox::toggleCheck(int Index) {
  if (!AcceptsInput() || Index < 0 || Index >= Count() || !data_[size_t(Index)].enabled) return false;
  TCheckBoxState s = data_[size_t(Index)].state;
  switch (s) {
    case cbUnchecked: s = allowGrayed_ ? cbGrayed : cbChecked; break;
    case cbChecked: s = cbUnchecked; break;
    case cbGrayed: s = cbChecked; break;
  }
  SetState(Index, s);
  if (OnClickCheck) OnClickCheck(this);
  return true;
}

TOwnerDrawState TCheckListBox::itemState(int Index) const {
  // The inherited call checks the index, so it must come before the direct accesses below.
  TOwnerDrawState s = TCustomListBox::itemState(Index);
  if (data_[size_t(Index)].state == cbChecked) s |= odChecked;
  if (!data_[size_t(Index)].enabled) s |= odDisabled;
  return s;
}

// ---- TCustomComboBox ----

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  // Links changes in the list, also those made directly on the strings object, to itemsChanged.
  items_.OnChange = [this](TStrings&) { itemsChanged(); };
}

// Unhooks the handler first, so that the list cannot call into a combo box that is already being
// torn down.
TCustomComboBox::~TCustomComboBox() { items_.OnChange = nullptr; }

void TCustomComboBox::SetItems(const TStrings& v) { items_.Assign(v); }

void TCustomComboBox::itemsChanged() {
  PropertyChanged("Items");
  if (quiet_) return;
  // The selection follows its item by text.
  if (itemIndex_ >= 0 && (itemIndex_ >= items_.Count() || items_[itemIndex_] != GetText())) {
    // The index no longer leads to the shown text, for example after an insertion above it, so the
    // first item with that text is looked up. If there is none the index becomes -1, and a
    // csDropDownList, which shows just its items, loses its text as well.
    int found = -1;
    for (int i = 0; i < items_.Count(); ++i)
      if (items_[i] == GetText()) {
        found = i;
        break;
      }
    itemIndex_ = found;
    PropertyChanged("ItemIndex");
    if (found < 0 && style_ == csDropDownList) TWinControl::SetText("");
  }
}

void TCustomComboBox::showItem() {
  // Names the inherited SetText because this class's own one calls showItem for a csDropDownList
  // and would come back here.
  TWinControl::SetText(itemIndex_ >= 0 ? items_[itemIndex_] : std::string());
}

void TCustomComboBox::SetItemIndex(int v) {
  if (v < -1 || v >= items_.Count()) v = -1;
  if (v != itemIndex_) {
    itemIndex_ = v;
    PropertyChanged("ItemIndex");
  }
  // Runs even when the index is the same, so selecting the current item again restores its text
  // after an edit. With -1 the text is emptied.
  showItem();
}

void TCustomComboBox::SetText(const std::string& v) {
  int idx = -1;
  // A csDropDownList takes just the texts of its items; another text gives -1 and an empty
  // display. The other styles keep any text and link it to the first item that matches exactly.
  if (style_ == csDropDownList) {
    idx = items_.IndexOf(v);
  } else {
    for (int i = 0; i < items_.Count(); ++i)
      if (items_[i] == v) {
        idx = i;
        break;
      }
  }
  if (idx != itemIndex_) {
    itemIndex_ = idx;
    PropertyChanged("ItemIndex");
  }
  if (style_ == csDropDownList)
    showItem();
  else
    TWinControl::SetText(v);
}

void TCustomComboBox::SetStyle(TComboBoxStyle v) {
  if (v == style_) return;
  style_ = v;
  PropertyChanged("Style");
  // Text typed under another style is replaced by the selected item's, or emptied if no item is
  // selected.
  if (v == csDropDownList) showItem();
}

void TCustomComboBox::SetSorted(bool v) {
  if (v == items_.Sorted()) return;
  items_.SetSorted(v);
  PropertyChanged("Sorted");
}

void TCustomComboBox::SetItemHeight(int v) {
  if (v <= 0 || v == itemHeight_) return;
  itemHeight_ = v;
  PropertyChanged("ItemHeight");
}

void TCustomComboBox::SetDroppedDown(bool v) {
  if (v == droppedDown_) return;
  droppedDown_ = v;
  PropertyChanged("DroppedDown");
  if (v) {
    if (OnDropDown) OnDropDown(this);
  } else if (OnCloseUp) {
    OnCloseUp(this);
  }
}

void TCustomComboBox::Clear() {
  TWinControl::SetText("");
  items_.Clear();
  // Clearing the list normally resets the index already, through itemsChanged; this covers the
  // case where that returned early because quiet_ was set.
  if (itemIndex_ != -1) {
    itemIndex_ = -1;
    PropertyChanged("ItemIndex");
  }
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

// OnSelect takes the place of OnChange: Change runs here when no OnSelect handler is set.
void TCustomComboBox::Select() {
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

bool TCustomComboBox::selectItem(int Index) {
  if (!AcceptsInput() || Index < 0 || Index >= items_.Count()) return false;
  SetItemIndex(Index);
  Click();
  Select();
  // The list closes last, so OnCloseUp sees the new item after the selection events have run.
  SetDroppedDown(false);
  return true;
}

// Enters text as the user: the text is cut to maxLength_ if that is above 0, and Change is raised
// when it differs. An equal text is accepted without an event. SetText itself neither cuts nor
// calls Change.
bool TCustomComboBox::setText(const std::string& v) {
  if (!AcceptsInput() || style_ == csDropDownList) return false;
  std::string t = maxLength_ > 0 && int(v.size()) > maxLength_ ? v.substr(0, size_t(maxLength_)) : v;
  if (t == GetText()) return true;
  SetText(t);
  Change();
  return true;
}

// ---- TScrollBar ----

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 17);
  SetTabStop(true);
}

void TScrollBar::SetKind(TScrollBarKind v) {
  if (v == kind_) return;
  kind_ = v;
  PropertyChanged("Kind");
  // Height and width change places, so a bar of 121 by 17 becomes 17 by 121.
  SetBounds(Left(), Top(), Height(), Width());
}

int TScrollBar::clampPos(int p) const {
  int hi = max_ - std::max(pageSize_ - 1, 0);
  // The range can shrink after the page size was set, which may put hi below min_; without this
  // line the position could then fall below the minimum.
  if (hi < min_) hi = min_;
  return clampInt(p, min_, hi);
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
  if (AMax < AMin) throw EInvalidOperation("Scrollbar property out of range");
  // The new limits are stored before the position is clamped, because clampPos reads them from the
  // fields.
  if (AMin != min_ || AMax != max_) {
    min_ = AMin;
    max_ = AMax;
    PropertyChanged("Range");
  }
  int p = clampPos(APosition);
  if (p == position_) return;
  position_ = p;
  PropertyChanged("Position");
  if (OnChange) OnChange(this);
}

void TScrollBar::SetPageSize(int v) {
  // A page may cover at most the whole range: for 0 to 100 that is 101, and larger or negative
  // values are ignored.
  if (v == pageSize_ || v < 0 || v > max_ - min_ + 1) return;
  pageSize_ = v;
  PropertyChanged("PageSize");
  // Passes the present values again so that the position is clamped to the upper limit the new
  // page gives.
  SetParams(position_, min_, max_);
}

bool TScrollBar::scroll(TScrollCode Code, int TrackPos) {
  if (!AcceptsInput()) return false;
  int p = position_;
  switch (Code) {
    case scLineUp: p -= smallChange_; break;
    case scLineDown: p += smallChange_; break;
    case scPageUp: p -= largeChange_; break;
    case scPageDown: p += largeChange_; break;
    case scPosition:
    case scTrack: p = TrackPos; break;
    case scTop: p = min_; break;
    // With a page above 1 this lies beyond the last position allowed, and clampPos brings it back.
    case scBottom: p = max_; break;
    case scEndScroll: break;
  }
  p = clampPos(p);
  // The handler gets p by reference and may change it, and SetPosition clamps the result once
  // more. It is told of each accepted scroll, also when the position stays the same, as with
  // scEndScroll.
  if (OnScroll) OnScroll(this, Code, p);
  SetPosition(p);
  return true;
}
