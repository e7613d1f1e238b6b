/*
 * Holds an edit control's text, selection and limits, and turns code calls, typed keys and edit
 * messages into changes of that text. Insertions and deletions go through replaceRange, whole-text
 * setting through assignText; both adjust and cut the input, store it through the virtual
 * stored... methods, journal the change, set the selection, and then call textChangedNotify.
 * Because a derived class may store text its own way, this code reads lengths and ranges back
 * through storedLength and storedRange. Between beginTextUpdate and endTextUpdate the notification
 * is held back, and the journal decides at the end whether one is due.
 */
#include "vcl/edit.h"

#include <algorithm>

#include "rtl/sysutils.h"

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
}

std::string TCustomEdit::GetText() const { return storedRange(0, storedLength()); }

int TCustomEdit::GetTextLen() const { return storedLength(); }

void TCustomEdit::SetText(const std::string& v) { assignText(v, false); }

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

// Handlers run inside this call, so callers store the text, selection and Modified before it.
// OnChange comes last, when the property report and the window text are already up to date.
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

// Brackets nest: the outermost one takes the starting length and empties the journal, while inner
// ones just raise the count.
void TCustomEdit::beginTextUpdate() {
  if (updating_++ == 0) {
    pendingChange_ = false;
    updateStartLength_ = storedLength();
    updateJournal_.clear();
  }
}

void TCustomEdit::endTextUpdate() {
  // A call without an open bracket is ignored, and an inner end only lowers the count.
  if (updating_ == 0 || --updating_ > 0) return;
  bool changed = pendingChange_ && changedSinceUpdateBegan();
  // The state is cleared and the count is already 0 before notifying, so the report goes straight
  // out and a handler may open a bracket of its own.
  pendingChange_ = false;
  updateJournal_.clear();
  if (changed) textChangedNotify();
}

// start and inserted describe the text as it stands after the change; outside a bracket nothing is
// recorded, as nothing would read it.
void TCustomEdit::journal(int start, std::string removed, int inserted) {
  if (updating_ > 0) updateJournal_.push_back({start, std::move(removed), inserted});
}

bool TCustomEdit::changedSinceUpdateBegan() const {
  // Another length is another text; only the same length needs the text of before, undone
  // from the changes made since.
  if (storedLength() != updateStartLength_) return true;
  const std::string now = GetText();
  std::string before = now;
  // Undo runs newest first, because each start is valid only for the text its own change left.
  // With "ab", inserting "x" at 0 and deleting it again gives {0, "", 1} and {0, "x", 0}; undoing
  // the second gives "xab", the first "ab", so nothing changed.
  for (auto e = updateJournal_.rbegin(); e != updateJournal_.rend(); ++e)
    before.replace(size_t(e->start), size_t(e->inserted), e->removed);
  return before != now;
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::assignText(std::string_view s, bool byUser) {
  std::string t = adjustInput(s);
  if (maxLength_ > 0 && int(t.size()) > maxLength_) {
    t.resize(size_t(maxLength_));
    // A cut between CR and LF would leave half a line break in a memo, so the lone CR goes too.
    if (!t.empty() && t.back() == '\r' && isMultiLine()) t.pop_back();
  }
  std::string now = GetText();
  if (t == now) return;
  storedAssign(t);  // a rich edit may take in a document: the stored text can be another
  // The inserted count is read back from the store, not taken from t, so that undoing covers what
  // was really stored.
  journal(0, std::move(now), storedLength());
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

bool TCustomEdit::replaceRange(int start, int len, std::string_view s, bool byUser) {
  const int total = storedLength();
  // The start is clamped first, since the largest allowed length depends on it; out-of-range input
  // shrinks to the text instead of failing.
  start = std::clamp(start, 0, total);
  len = std::clamp(len, 0, total - start);
  std::string t = adjustInput(s);
  if (maxLength_ > 0) {
    // The replaced characters free their room: with MaxLength 10, 8 characters stored and 3
    // replaced, 5 may go in. A text already longer than a lowered MaxLength gives 0, not a
    // negative size.
    int room = std::max(0, maxLength_ - (total - len));
    if (int(t.size()) > room) {
      t.resize(size_t(room));
      if (!t.empty() && t.back() == '\r' && isMultiLine()) t.pop_back();
    }
  }
  std::string replaced = storedRange(start, len);
  // Putting in what is already there moves the caret behind it, but leaves Modified alone and
  // reports no text change.
  if (replaced == t) {
    setSelection(start + int(t.size()), 0);
    return false;
  }
  storedReplace(start, len, t);
  // Stored length minus the untouched part is what actually went in, even if the store altered it.
  journal(start, std::move(replaced), storedLength() - (total - len));
  selStart_ = start + int(t.size());
  selLength_ = 0;
  if (byUser) modified_ = true;
  textChangedNotify();
  caretMoved();
  return true;
}

void TCustomEdit::setSelection(int start, int len) {
  const int total = storedLength();
  start = std::clamp(start, 0, total);
  len = std::clamp(len, 0, total - start);
  if (start == selStart_ && len == selLength_) return;
  selStart_ = start;
  selLength_ = len;
  PropertyChanged("Selection");
  caretMoved();
}

void TCustomEdit::SetSelStart(int v) { setSelection(v, 0); }
void TCustomEdit::SetSelLength(int v) { setSelection(selStart_, v); }
std::string TCustomEdit::SelText() const { return storedRange(selStart_, selLength_); }
void TCustomEdit::SetSelText(const std::string& v) {
  replaceRange(selStart_, selLength_, v, false);
}
void TCustomEdit::SelectAll() { setSelection(0, storedLength()); }

// The current text is not cut when the limit drops; the limit acts on the next text put in.
// Negative values become 0, no limit.
void TCustomEdit::SetMaxLength(int v) {
  v = std::max(v, 0);
  if (v == maxLength_) return;
  maxLength_ = v;
  PropertyChanged("MaxLength");
}

// Modified stays as it was. Going back to ecNormal does not bring earlier letter case back, since
// the converted text is what is stored.
void TCustomEdit::SetCharCase(TEditCharCase v) {
  if (v == charCase_) return;
  charCase_ = v;
  PropertyChanged("CharCase");
  std::string now = GetText();
  std::string t = adjustInput(now);
  if (t != now) {
    storedAssign(t);  // same length: the selection stays
    journal(0, now, storedLength());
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

// True means the paste was allowed, even if MaxLength cut it or the text was the same.
bool TCustomEdit::pasteText(const std::string& v) {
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
  TWinControl::KeyPress(Key);
  // The inherited call comes first and may set Key to 0, which drops the character.
  if (Key == 0 || !canType()) return;
  insertTyped(Key);
}

void TCustomEdit::insertTyped(char Key) {
  if (Key == '\b') {
    if (selLength_ > 0) {
      replaceRange(selStart_, selLength_, "", true);
    } else if (selStart_ > 0) {
      // Backspace takes a CR LF as one unit, so that no half line break stays behind.
      int n = selStart_ >= 2 && storedRange(selStart_ - 2, 2) == "\r\n" ? 2 : 1;
      replaceRange(selStart_ - n, n, "", true);
    }
    return;
  }
  // The cast matters where char is signed: bytes from 128 up would be negative and be dropped as
  // control characters.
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
    case VK_LEFT: {
      // The caret steps over a whole CR LF: in "a\r\nb" it goes from 3 to 1. At 0 the target is
      // -1, which setSelection clamps back to 0.
      int n = selStart_ >= 2 && storedRange(selStart_ - 2, 2) == "\r\n" ? 2 : 1;
      setSelection(selLength_ > 0 ? selStart_ : selStart_ - n, 0);
      break;
    }
    case VK_RIGHT: {
      int n = storedRange(selStart_, 2) == "\r\n" ? 2 : 1;
      // With a selection the arrow just collapses it, to its end here and to its start for
      // VK_LEFT.
      setSelection(selLength_ > 0 ? selStart_ + selLength_ : selStart_ + n, 0);
      break;
    }
    case VK_HOME: setSelection(0, 0); break;
    case VK_END: setSelection(storedLength(), 0); break;
    default: break;
  }
}

void TCustomEdit::DoEnter() {
  if (autoSelect_ && !isMultiLine()) SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case EM_GETSEL: {
      DWORD start = DWORD(selStart_), end = DWORD(selStart_ + selLength_);
      if (Message.WParam) *reinterpret_cast<DWORD*>(Message.WParam) = start;
      if (Message.LParam) *reinterpret_cast<DWORD*>(Message.LParam) = end;
      // The packed result has 16 bits for each position; the two pointers, when given, receive the
      // full values.
      Message.Result = LRESULT((end << 16) | (start & 0xFFFF));
      return;
    }
    case EM_SETSEL: {
      int start = int(intptr_t(Message.WParam)), end = int(Message.LParam);
      // A start of -1 drops the selection and leaves the caret at its start; an end of -1 means
      // the end of the text, so 0 and -1 select everything.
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
      // A null pointer counts as empty text and deletes the selection. This path neither checks
      // ReadOnly nor sets Modified.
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
      // The capacity includes the closing zero: "hello" into 4 bytes gives "hel", and the result
      // is 3.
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
