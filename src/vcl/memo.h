#pragma once
// Memos: multi-line edits whose text is also kept as lines (TMemoStrings), with caret
// and scrolling by line. GUI thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/strings.h"
#include "vcl/controls.h"
#include "vcl/edit.h"
#include "vcl/graphics.h"
#include "vcl/standard_control_types.h"

class TCustomMemo;

// A memo's text as lines. The text is the lines joined by CR LF, as an edit control keeps it:
// Add on a memo whose text ends in a line break adds "line" CR LF, otherwise CR LF "line"; the
// empty line after a final line break is not counted. Each change is a change of the memo's
// text (OnChange); inside BeginUpdate/EndUpdate the memo reports once, at the end.
class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TCustomMemo& memo) : memo_(memo) {}
  RTL_CLASS_NAME(TMemoStrings, TStrings)
  int GetCount() const override;
  std::string Get(int index) const override;
  void Put(int index, std::string_view s) override;
  void Insert(int index, std::string_view s) override;
  void Delete(int index) override;
  void Clear() override;

 protected:
  void SetUpdateState(bool updating) override;

 private:
  TCustomMemo& memo_;
};

// A multi-line edit. Lines are what Lines shows (see TMemoStrings). Line breaks put in (Text,
// SelText, Lines) become CR LF. The caret's line is kept in view: TopLine is the first visible
// line, VisibleLineCount comes from the height and the model's font metrics. Lines->Add and
// other line changes move the caret after the change, as on an edit control.
class TCustomMemo : public TCustomEdit {
 public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;
  RTL_CLASS_NAME(TCustomMemo, TCustomEdit)

  TStrings* Lines() { return &linesView_; }
  const TStrings* Lines() const { return &linesView_; }
  void SetLines(const TStrings& v) { linesView_.Assign(v); }

  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle v);
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool v) { wantReturns_ = v; }
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool v) { wantTabs_ = v; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);

  // Caret as column (X) and line (Y).
  TPoint CaretPos() const;
  void SetCaretPos(TPoint p);
  // Line l's first character position (-1 past the last line) and the line of a position.
  int LineIndex(int Line) const;
  int LineFromChar(int Pos) const;
  int LineLength(int Line) const;
  // Lines of the edit control: Lines->Count() plus an empty last line, at least 1.
  int LineCount() const { return int(lines_.size()); }
  // How often the whole text has been joined from the lines (for tests: adding a line or
  // dropping the first one reads only the lines it touches, never the whole text).
  int64_t wholeTextJoins() const { return wholeTextJoins_; }

  int TopLine() const { return topLine_; }
  void SetTopLine(int v);
  int VisibleLineCount() const;
  // Caret to the end of the text and the last line into view.
  void scrollToEnd();
  void ScrollCaret();

  // The formatting rectangle (EM_SETRECT); empty means the client rectangle.
  TRect FormatRect() const { return formatRect_; }
  void SetFormatRect(const TRect& r);

  void DefaultHandler(TMessage& Message) override;

 protected:
  friend class TMemoStrings;
  struct Para {
    TAlignment alignment = taLeftJustify;
    int firstIndent = 0, leftIndent = 0, rightIndent = 0;
    int numbering = 0;
    friend bool operator==(const Para&, const Para&) = default;
  };
  // One line of text; attrs/breakAttr are used by a rich edit (indices into its table).
  struct Line {
    std::string text;
    std::vector<uint16_t> attrs;
    uint16_t breakAttr = 0;
    Para para;
  };

  bool WantsSpecialKey(WORD Key) const override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void insertTyped(char Key) override;
  bool isMultiLine() const override { return true; }
  int storedLength() const override { return totalLength_; }
  std::string storedRange(int start, int len) const override;
  void storedReplace(int start, int len, std::string_view s) override;
  void storedAssign(std::string_view s) override;
  std::string adjustInput(std::string_view s) const override;
  void caretMoved() override { ScrollCaret(); }

  // The attribute index for text put in at [start, start + len) (a rich edit's choice).
  virtual uint16_t insertAttr(int start, int len) const;
  // The attribute of newly assigned text.
  virtual uint16_t defaultAttr() const { return 0; }
  // Line and column of a position (a position inside a CR LF counts as the line's end).
  void locate(int pos, int& line, int& col) const;
  int lineStart(int line) const;

  // Never empty: the text split at every CR LF. A deque: a log drops its first lines and adds
  // at its end without moving the others.
  std::deque<Line> lines_;
  bool keepAttrs_ = false;

 private:
  void splice(int start, int len, std::string_view s, uint16_t attr);
  int memoCount() const;
  const std::string& joined() const;

  mutable std::string joined_;
  mutable bool joinedValid_ = false;
  mutable int64_t wholeTextJoins_ = 0;

  TMemoStrings linesView_;
  int totalLength_ = 0;
  bool wordWrap_ = true;
  TScrollStyle scrollBars_ = ssNone;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  TAlignment alignment_ = taLeftJustify;
  int topLine_ = 0;
  TRect formatRect_;
};

class TMemo : public TCustomMemo {
 public:
  explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
  RTL_CLASS_NAME(TMemo, TCustomMemo)
};
