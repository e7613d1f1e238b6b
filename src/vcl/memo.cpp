/*
 * Keeps a memo's text as a deque of lines and works in two coordinates: character positions in the
 * joined text, where a line break counts as two, and line/column pairs. locate and lineStart
 * convert between them, so caret, scrolling and edit messages rest on totalLength_ matching
 * lines_. The line view turns its edits into range replacements; the stored text changes in splice
 * for a part and in storedAssign for the whole. Both drop the cached joined string, which is
 * rebuilt on demand.
 */
#include "vcl/memo.h"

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
      // Skips the LF of a pair, so "a\r\nb" keeps one break instead of getting two.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Gives at least one piece: "" yields one empty piece, "a\r\n" yields "a" and "". The pieces are
// views into s, so s must outlive them.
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

}  // namespace

// ---- TMemoStrings ----

int TMemoStrings::GetCount() const { return memo_.memoCount(); }

std::string TMemoStrings::Get(int index) const {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  return memo_.lines_[size_t(index)].text;
}

void TMemoStrings::Put(int index, std::string_view s) {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  memo_.replaceRange(memo_.lineStart(index), int(memo_.lines_[size_t(index)].text.size()), s,
                     false);
}

// An index equal to the count appends. An empty memo still holds one empty line, so Insert(0, "a")
// takes the first branch and gives "a\r\n", without a leading break.
void TMemoStrings::Insert(int index, std::string_view s) {
  if (index < 0 || index > GetCount()) ListIndexError(index);
  if (index < int(memo_.lines_.size()))
    memo_.replaceRange(memo_.lineStart(index), 0, std::string(s) + "\r\n", false);
  else
    memo_.replaceRange(memo_.storedLength(), 0, "\r\n" + std::string(s), false);
}

void TMemoStrings::Delete(int index) {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  int len = int(memo_.lines_[size_t(index)].text.size());
  // The break after the line goes with it. The last line has none, so deleting "b" from "a\r\nb"
  // leaves "a\r\n", which counts as one line.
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

// Leaves out one empty line at the end at most: {"a", ""} gives 1, {"a", "", ""} gives 2 and the
// empty memo {""} gives 0.
int TCustomMemo::memoCount() const {
  int n = int(lines_.size());
  return lines_.back().text.empty() ? n - 1 : n;
}

// Builds the whole text on first use and keeps it until splice or storedAssign clears
// joinedValid_. The returned reference is to that cache, so its content changes with a later
// rebuild.
const std::string& TCustomMemo::joined() const {
  if (!joinedValid_) {
    joined_.clear();
    joined_.reserve(size_t(totalLength_));
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (i) joined_ += "\r\n";
      joined_ += lines_[i].text;
    }
    joinedValid_ = true;
    ++wholeTextJoins_;
  }
  return joined_;
}

std::string TCustomMemo::storedRange(int start, int len) const {
  if (start >= totalLength_ || len <= 0) return {};
  // Cuts the length to what is left, without adding start and len, which could overflow: with 5
  // characters stored, start 3 and len 10 give 2.
  len = std::min(len, totalLength_ - start);
  // The cache serves when it is already built or the whole text is wanted; a small part is not
  // worth a full join.
  if (joinedValid_ || len == totalLength_) return joined().substr(size_t(start), size_t(len));
  // A part: read from the lines it covers.
  int line, col;
  locate(start, line, col);
  std::string out;
  out.reserve(size_t(len));
  if (col > int(lines_[size_t(line)].text.size())) col = int(lines_[size_t(line)].text.size());
  // A start inside a CR LF (after its CR) begins with the LF.
  const int atLine = lineStart(line) + col;
  if (start > atLine) {
    out += std::string_view("\r\n").substr(size_t(start - atLine));
    ++line;
    col = 0;
  }
  while (int(out.size()) < len && size_t(line) < lines_.size()) {
    const std::string& text = lines_[size_t(line)].text;
    out.append(text, size_t(col), size_t(len) - out.size());
    // The range may end between CR and LF, in which case just the CR is added.
    if (int(out.size()) < len) out.append("\r\n", std::min<size_t>(2, size_t(len) - out.size()));
    ++line;
    col = 0;
  }
  return out;
}

void TCustomMemo::locate(int pos, int& line, int& col) const {
  const int n = int(lines_.size());
  pos = std::clamp(pos, 0, totalLength_);
  if (pos * 2 <= totalLength_) {
    int off = 0;
    for (int i = 0; i < n; ++i) {
      int len = int(lines_[size_t(i)].text.size());
      // The position just after a line's last character still belongs to that line, hence <= and
      // not <.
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
  line = std::clamp(line, 0, n - 1);
  if (line * 2 <= n) {
    int off = 0;
    for (int i = 0; i < line; ++i) off += int(lines_[size_t(i)].text.size()) + 2;
    return off;
  }
  int off = totalLength_;
  for (int i = n - 1; i >= line; --i) {
    off -= int(lines_[size_t(i)].text.size());
    // The break before the wanted line lies ahead of its start, so it is not subtracted.
    if (i > line) off -= 2;
  }
  return off;
}

uint16_t TCustomMemo::insertAttr(int, int) const { return 0; }

// Replaces lines l0 to l1 by the pieces of s, with the head of the first line before them and the
// tail of the last line after them. Replacing 4 characters at 1 in "ab\r\ncd" by "X" joins "a",
// "X" and "d" into the one line "aXd", and the length goes from 6 to 3.
void TCustomMemo::splice(int start, int len, std::string_view s, uint16_t attr) {
  int l0, c0, l1, c1;
  locate(start, l0, c0);
  locate(start + len, l1, c1);
  // An end before the start, as from a negative len, collapses to a plain insertion.
  if (l1 < l0 || (l1 == l0 && c1 < c0)) {
    l1 = l0;
    c1 = c0;
  }
  // Measured from the located ends, not taken from len, because locate clamps and moves a position
  // inside a break to the line's end. It must be computed before lines_ or totalLength_ change,
  // since lineStart reads both.
  const int removed = (lineStart(l1) + c1) - (lineStart(l0) + c0);
  std::vector<std::string_view> pieces = splitCrLf(s);
  // These refer into lines_, so repl has to be complete before the erase below.
  const Line& first = lines_[size_t(l0)];
  const Line& last = lines_[size_t(l1)];
  std::vector<Line> repl(pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    Line& L = repl[k];
    L.para = first.para;
    L.breakAttr = attr;
    if (k == 0) {
      L.text = first.text.substr(0, size_t(c0));
      // With keepAttrs_ on, attrs holds one entry per character of text; the iterator arithmetic
      // here and below depends on it.
      if (keepAttrs_) L.attrs.assign(first.attrs.begin(), first.attrs.begin() + c0);
    }
    L.text += pieces[k];
    if (keepAttrs_) L.attrs.insert(L.attrs.end(), pieces[k].size(), attr);
    if (k + 1 == pieces.size()) {
      L.text += last.text.substr(size_t(c1));
      if (keepAttrs_) L.attrs.insert(L.attrs.end(), last.attrs.begin() + c1, last.attrs.end());
      // The break after the last piece is the old one, so it keeps its attribute; breaks that came
      // with s have attr.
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

void TCustomMemo::storedAssign(std::string_view s) {
  const uint16_t a = keepAttrs_ ? defaultAttr() : 0;
  std::vector<std::string_view> pieces = splitCrLf(s);
  std::deque<Line> next(pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    next[k].text = std::string(pieces[k]);
    if (keepAttrs_) next[k].attrs.assign(pieces[k].size(), a);
    next[k].breakAttr = a;
  }
  lines_ = std::move(next);
  totalLength_ = int(s.size());
  joinedValid_ = false;
  // Comes last because it clamps against the new line count and may report a property change, by
  // which time lines and length agree.
  SetTopLine(0);
}

std::string TCustomMemo::adjustInput(std::string_view s) const {
  // Breaks are converted after the inherited adjustment, so no lone CR or LF reaches the line
  // splitting from here.
  return adjustLineBreaks(TCustomEdit::adjustInput(s));
}

bool TCustomMemo::WantsSpecialKey(WORD Key) const {
  if (Key == VK_RETURN) return wantReturns_;
  if (Key == VK_TAB) return wantTabs_;
  return false;
}

// Enter and Tab are settled here: when not wanted they are dropped, and the inherited method does
// not see them either.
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
    // Calls TWinControl's method directly, so TCustomEdit's own handling is skipped for these four
    // keys. Key is passed by reference, and the switch below acts on the value it has after the
    // call.
    TWinControl::KeyDown(Key, Shift);
    TPoint caret = CaretPos();
    switch (Key) {
      case VK_HOME: SetSelStart(lineStart(caret.Y)); break;
      case VK_END: SetSelStart(lineStart(caret.Y) + LineLength(caret.Y)); break;
      case VK_UP:
        // Moving from column 10 to a line of 3 characters lands on column 3, and the next move
        // starts from there; the old column is not remembered.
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

// Wrapping does not touch lines_, so line numbers and TopLine count CR LF lines whether it is on
// or off.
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

TPoint TCustomMemo::CaretPos() const {
  int line, col;
  // The caret is taken to be at the start of the selection, also when text is selected.
  locate(SelStart(), line, col);
  return {col, line};
}

void TCustomMemo::SetCaretPos(TPoint p) {
  int line = std::clamp(p.Y, 0, LineCount() - 1);
  int col = std::clamp(p.X, 0, LineLength(line));
  SetSelStart(lineStart(line) + col);
}

int TCustomMemo::LineIndex(int Line) const {
  // Checked here because lineStart would clamp a bad line number to a real one.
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

int TCustomMemo::VisibleLineCount() const {
  int h =
      (formatRect_.Width() > 0 && formatRect_.Height() > 0) ? formatRect_.Height() : ClientHeight();
  int lh = TextExtentOf(Font(), "").cy;
  // The inner max avoids a division by zero, the outer one reports at least one line. Partly
  // visible lines do not count: height 100 with line height 13 gives 7.
  return std::max(1, h / std::max(1, lh));
}

void TCustomMemo::SetTopLine(int v) {
  // The limit is the last line, not the last full page. lines_ is never empty, so the upper bound
  // cannot fall below 0.
  v = std::clamp(v, 0, LineCount() - 1);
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

// Answers the multi-line edit messages and passes the rest to TCustomEdit. In the line queries, -1
// stands for the caret's line.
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
      // LParam is a relative count of lines, negative for up; SetTopLine keeps the sum in range.
      SetTopLine(topLine_ + int(Message.LParam));
      Message.Result = 1;
      return;
    case EM_GETFIRSTVISIBLELINE: Message.Result = topLine_; return;
    case WM_VSCROLL:
      if ((Message.WParam & 0xFFFF) == SB_BOTTOM)
        SetTopLine(std::max(0, LineCount() - VisibleLineCount()));
      if ((Message.WParam & 0xFFFF) == SB_TOP) SetTopLine(0);
      return;
    case EM_SETRECT:
    case EM_SETRECTNP: {
      const TRect* r = reinterpret_cast<const TRect*>(Message.LParam);
      // A null pointer resets to the empty rectangle, which means the client area.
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
