/*
 * Adds character and paragraph formatting to the memo's stored lines. A character holds a 16-bit
 * index into table_, where equal attribute sets share one entry. TTextAttributes and
 * TParaAttributes keep no formatting themselves: they read from the owning edit and hand it small
 * change functions to run over the selection or the defaults. Text entering the memo gets its
 * index from insertAttr, defaultAttr or, for a rich-text document, the reader's styles.
 */
#include "vcl/rich_edit.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "rtl/sysutils.h"
#include "vcl/rich_text_reader.h"

// ---- TTextAttributes, TParaAttributes ----

TTextAttributesData TTextAttributes::data() const {
  return type_ == atSelected ? owner_.selectionAttributes() : owner_.defAttrs_;
}

// Edits of the defaults are compared with a copy taken before, so setting a value already held
// reports nothing.
void TTextAttributes::change(const std::function<void(TTextAttributesData&)>& f) {
  if (type_ == atSelected) {
    owner_.formatSelection(f);
  } else {
    TTextAttributesData before = owner_.defAttrs_;
    f(owner_.defAttrs_);
    if (!(before == owner_.defAttrs_)) owner_.defaultsChanged();
  }
}

void TTextAttributes::SetColor(TColor v) {
  change([v](TTextAttributesData& d) { d.Color = v; });
}

void TTextAttributes::SetName(const std::string& v) {
  change([&v](TTextAttributesData& d) { d.Name = v; });
}

void TTextAttributes::SetSize(int v) {
  change([v](TTextAttributesData& d) { d.Size = v; });
}

void TTextAttributes::SetStyle(TFontStyles v) {
  change([v](TTextAttributesData& d) { d.Style = v; });
}

void TTextAttributes::SetBackColor(TColor v) {
  change([v](TTextAttributesData& d) { d.BackColor = v; });
}

void TTextAttributes::Assign(const TFont& Source) {
  change([&Source](TTextAttributesData& d) {
    d.Color = Source.Color();
    d.Name = Source.Name();
    d.Size = Source.Size();
    d.Style = Source.Style();
  });
}

void TTextAttributes::Assign(const TTextAttributes& Source) {
  // Assigning a selection's attributes to itself would otherwise give all of a mixed selection the
  // format of its first character.
  if (&Source == this) return;
  TTextAttributesData s = Source.data();
  change([&s](TTextAttributesData& d) { d = s; });
}

void TTextAttributes::AssignTo(TFont& Dest) const {
  TTextAttributesData d = data();
  Dest.SetColor(d.Color);
  Dest.SetName(d.Name);
  Dest.SetSize(d.Size);
  Dest.SetStyle(d.Style);
}

// With several lines selected the getters answer for the first one only, while the setters below
// change all of them.
TAlignment TParaAttributes::Alignment() const { return owner_.firstPara().alignment; }
int TParaAttributes::FirstIndent() const { return owner_.firstPara().firstIndent; }
int TParaAttributes::LeftIndent() const { return owner_.firstPara().leftIndent; }
int TParaAttributes::RightIndent() const { return owner_.firstPara().rightIndent; }
TNumberingStyle TParaAttributes::Numbering() const {
  return TNumberingStyle(owner_.firstPara().numbering);
}

void TParaAttributes::SetAlignment(TAlignment v) {
  owner_.formatParagraphs([v](auto& p) { p.alignment = v; });
}
void TParaAttributes::SetFirstIndent(int v) {
  owner_.formatParagraphs([v](auto& p) { p.firstIndent = v; });
}
void TParaAttributes::SetLeftIndent(int v) {
  owner_.formatParagraphs([v](auto& p) { p.leftIndent = v; });
}
void TParaAttributes::SetRightIndent(int v) {
  owner_.formatParagraphs([v](auto& p) { p.rightIndent = v; });
}
void TParaAttributes::SetNumbering(TNumberingStyle v) {
  owner_.formatParagraphs([v](auto& p) { p.numbering = int(v); });
}

// ---- TCustomRichEdit ----

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner) : TCustomMemo(AOwner) {
  keepAttrs_ = true;
  // Entry 0 must exist before an index is used: it is what the first line's end refers to and what
  // intern falls back on.
  table_.push_back(defAttrs_);
  lines_[0].breakAttr = 0;
}

TCustomRichEdit::~TCustomRichEdit() = default;

// Entries are never removed or reordered, so an index stored in a line stays valid. Once 65535
// sets are held, a new one gets index 0, the defaults the edit was constructed with.
uint16_t TCustomRichEdit::intern(const TTextAttributesData& d) const {
  for (size_t i = 0; i < table_.size(); ++i)
    if (table_[i] == d) return uint16_t(i);
  if (table_.size() >= 0xFFFF) return 0;
  table_.push_back(d);
  return uint16_t(table_.size() - 1);
}

uint16_t TCustomRichEdit::defaultAttr() const { return intern(defAttrs_); }

uint16_t TCustomRichEdit::attrAt(int pos) const {
  int line, col;
  locate(pos, line, col);
  const Line& L = lines_[size_t(line)];
  // A column at the end of the line's text means its line break or, on the last line, the end of
  // the whole text.
  return size_t(col) < L.text.size() ? L.attrs[size_t(col)] : L.breakAttr;
}

uint16_t TCustomRichEdit::insertAttr(int start, int len) const {
  if (len > 0) return attrAt(start);
  if (pending_ && start == pendingPos_) return pendingAttr_;
  if (start > 0) return attrAt(start - 1);
  // Nothing precedes position 0, so the first character decides, or the line's end when the first
  // line is empty.
  return attrAt(0);
}

void TCustomRichEdit::storedReplace(int start, int len, std::string_view s) {
  const bool usePending = pending_ && len == 0 && start == pendingPos_;
  TCustomMemo::storedReplace(start, len, s);
  // Pending attributes follow the text typed with them: set at 5, they move to 8 after "abc", so
  // caretMoved keeps them while the caret stands there.
  if (usePending) pendingPos_ = start + int(s.size());
}

void TCustomRichEdit::storedAssign(std::string_view s) {
  pending_ = false;
  const std::string text(s);
  if (plainText_ || !isRichTextDocument(text)) {
    TCustomMemo::storedAssign(s);
    return;
  }
  // A rich-text document is taken in as a rich edit does: its text, each character formatted.
  const TRichTextDocument doc = readRichText(text, defAttrs_);
  TCustomMemo::storedAssign(doc.text);
  std::vector<uint16_t> mapped(doc.styles.size());
  // The reader numbers its styles from 0 for each document, so they are translated once into
  // indexes of this edit's table.
  for (size_t k = 0; k < doc.styles.size(); ++k) mapped[k] = intern(doc.styles[k]);
  // pos walks the document's characters in step with the lines. For "ab", CR LF, "c" the first
  // line takes styles 0 and 1 and its break style 2; pos then skips to 4 for "c", and the last
  // line's end takes endStyle. This needs lines_ to be split exactly at the CR LF pairs.
  size_t pos = 0;
  for (Line& line : lines_) {
    for (uint16_t& attr : line.attrs) attr = mapped[doc.charStyles[pos++]];
    // The line's break is its CR LF; the last line ends where the document does.
    line.breakAttr = mapped[pos < doc.charStyles.size() ? doc.charStyles[pos] : doc.endStyle];
    pos += 2;
  }
}

void TCustomRichEdit::caretMoved() {
  TCustomMemo::caretMoved();
  if (pending_ && (SelStart() != pendingPos_ || SelLength() != 0)) pending_ = false;
  if (SelStart() != lastSelStart_ || SelLength() != lastSelLength_) {
    // The new selection is stored before the event runs, so a handler that leads back here
    // compares against current values.
    lastSelStart_ = SelStart();
    lastSelLength_ = SelLength();
    if (OnSelectionChange) OnSelectionChange(this);
  }
}

void TCustomRichEdit::defaultsChanged() {
  // An empty text has only its line end to carry attributes, and insertAttr reads them there;
  // without this, typing would still use the old defaults. Existing characters keep their format.
  if (GetTextLen() == 0) lines_[0].breakAttr = intern(defAttrs_);
  PropertyChanged("DefAttributes");
}

TTextAttributesData TCustomRichEdit::selectionAttributes() const {
  if (SelLength() > 0) return table_[attrAt(SelStart())];
  return table_[insertAttr(SelStart(), 0)];
}

// Runs change once for each distinct index and remembers the result, so a long selection in two
// formats costs two calls. With nothing selected it only records attributes for the next insertion
// and reports nothing.
void TCustomRichEdit::formatSelection(const std::function<void(TTextAttributesData&)>& change) {
  std::map<uint16_t, uint16_t> mapped;
  auto remap = [&](uint16_t a) {
    auto it = mapped.find(a);
    if (it != mapped.end()) return it->second;
    // This must be a copy: intern may grow table_ and move its entries.
    TTextAttributesData d = table_[a];
    change(d);
    uint16_t b = intern(d);
    mapped.emplace(a, b);
    return b;
  };
  if (SelLength() == 0) {
    pendingAttr_ = remap(insertAttr(SelStart(), 0));
    pending_ = true;
    pendingPos_ = SelStart();
    return;
  }
  int l0, c0, l1, c1;
  locate(SelStart(), l0, c0);
  locate(SelStart() + SelLength(), l1, c1);
  // The first line starts at c0, the last stops before c1, and lines between are taken whole. The
  // break after the last line lies outside the selection and keeps its attributes.
  for (int l = l0; l <= l1; ++l) {
    Line& L = lines_[size_t(l)];
    int from = l == l0 ? c0 : 0;
    int to = l == l1 ? c1 : int(L.text.size());
    for (int c = from; c < to; ++c) L.attrs[size_t(c)] = remap(L.attrs[size_t(c)]);
    if (l < l1) L.breakAttr = remap(L.breakAttr);
  }
  PropertyChanged("Attributes");
}

void TCustomRichEdit::paraRange(int& first, int& last) const {
  first = LineFromChar(SelStart());
  last = LineFromChar(SelStart() + SelLength());
}

const TCustomMemo::Para& TCustomRichEdit::firstPara() const {
  int first, last;
  paraRange(first, last);
  return lines_[size_t(first)].para;
}

// However many lines change, there is one report, and none if their attributes were already as
// asked.
void TCustomRichEdit::formatParagraphs(const std::function<void(Para&)>& change) {
  int first, last;
  paraRange(first, last);
  bool any = false;
  for (int l = first; l <= last; ++l) {
    Para before = lines_[size_t(l)].para;
    change(lines_[size_t(l)].para);
    any = any || !(before == lines_[size_t(l)].para);
  }
  if (any) PropertyChanged("Paragraph");
}

// Affects only later whole-text assignments; text already held is not read again.
void TCustomRichEdit::SetPlainText(bool v) {
  if (v == plainText_) return;
  plainText_ = v;
  PropertyChanged("PlainText");
}

std::vector<TRichEditRun> TCustomRichEdit::lineAttributes(int Line) const {
  if (Line < 0 || Line >= LineCount()) RaiseListIndexError(Line);
  const auto& L = lines_[size_t(Line)];
  std::vector<TRichEditRun> runs;
  if (L.text.empty()) {
    runs.push_back({0, 0, table_[L.breakAttr]});
    return runs;
  }
  int start = 0;
  // The loop goes one step past the last column to close the final run: indexes 1, 1, 2 give runs
  // (0, 2) and (2, 1). Comparing indexes is enough because equal sets share one.
  for (int c = 1; c <= int(L.text.size()); ++c) {
    if (c == int(L.text.size()) || L.attrs[size_t(c)] != L.attrs[size_t(start)]) {
      runs.push_back({start, c - start, table_[L.attrs[size_t(start)]]});
      start = c;
    }
  }
  return runs;
}

TTextAttributesData TCustomRichEdit::charAttributes(int Pos) const { return table_[attrAt(Pos)]; }

int TCustomRichEdit::FindText(const std::string& SearchStr, int StartPos, int Length,
                              TSearchTypes Options) const {
  if (SearchStr.empty()) return -1;
  std::string text = GetText();
  const int total = int(text.size());
  StartPos = std::clamp(StartPos, 0, total);
  // A negative Length searches to the end of the text; a match must lie wholly before end.
  int end = Length < 0 ? total : std::clamp(StartPos + Length, StartPos, total);
  std::string hay = text, needle = SearchStr;
  if (!(Options & stMatchCase)) {
    // Positions found in the upper-cased copy are returned as positions in the text, so the
    // conversion has to keep the length.
    hay = AnsiUpperCase(hay);
    needle = AnsiUpperCase(needle);
  }
  auto isWordChar = [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    // isalnum needs the unsigned value; bytes from 0xC0 up count as letters.
    return std::isalnum(u) || c == '_' || u >= 0xC0;
  };
  for (size_t p = hay.find(needle, size_t(StartPos));
       p != std::string::npos && int(p + needle.size()) <= end; p = hay.find(needle, p + 1)) {
    if (Options & stWholeWord) {
      // The neighbours are looked up in the whole text, even outside the searched range. In "cat
      // catalog" a whole-word search for "cat" from 1 finds 4, sees the "a" after it and ends with
      // -1.
      bool before = p > 0 && isWordChar(hay[p - 1]);
      bool after = p + needle.size() < hay.size() && isWordChar(hay[p + needle.size()]);
      if (before || after) continue;
    }
    return int(p);
  }
  return -1;
}
