#pragma once
// Rich edits: a memo whose characters carry text attributes and whose lines carry
// paragraph attributes, kept as data. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/strings.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"
#include "vcl/memo.h"
#include "vcl/standard_control_types.h"

// ---- TRichEdit ----

class TCustomRichEdit;

// One set of character attributes. BackColor is the colour behind the characters (a font does
// not carry it).
struct TTextAttributesData {
  TColor Color = clWindowText;
  std::string Name = "Tahoma";
  int Size = 8;
  TFontStyles Style = 0;
  TColor BackColor = clWindow;
  friend bool operator==(const TTextAttributesData&, const TTextAttributesData&) = default;
};

// A run of equally formatted characters of one line (Start is the column).
struct TRichEditRun {
  int Start = 0;
  int Length = 0;
  TTextAttributesData Attributes;
};

enum TAttributeType { atSelected, atDefaultText };
enum TNumberingStyle { nsNone, nsBullet };

// A rich edit's SelAttributes or DefAttributes: reading gives the attributes of the selection's
// first character (see TCustomRichEdit); setting one attribute changes only that attribute of
// every selected character.
class TTextAttributes : public TObject {
 public:
  TTextAttributes(TCustomRichEdit& owner, TAttributeType type) : owner_(owner), type_(type) {}
  TTextAttributes(const TTextAttributes&) = delete;
  TTextAttributes& operator=(const TTextAttributes&) = delete;
  RTL_CLASS_NAME(TTextAttributes, TObject)

  TColor Color() const { return data().Color; }
  void SetColor(TColor v);
  std::string Name() const { return data().Name; }
  void SetName(const std::string& v);
  int Size() const { return data().Size; }
  void SetSize(int v);
  TFontStyles Style() const { return data().Style; }
  void SetStyle(TFontStyles v);
  TColor BackColor() const { return data().BackColor; }
  void SetBackColor(TColor v);
  // Takes the font's colour, name, size and style; the back colour stays.
  void Assign(const TFont& Source);
  void Assign(const TTextAttributes& Source);
  void AssignTo(TFont& Dest) const;
  TTextAttributesData data() const;

 private:
  void change(const std::function<void(TTextAttributesData&)>& f);
  TCustomRichEdit& owner_;
  TAttributeType type_;
};

// Paragraph attributes of the selected lines (reading: the first selected line's).
class TParaAttributes : public TObject {
 public:
  explicit TParaAttributes(TCustomRichEdit& owner) : owner_(owner) {}
  TParaAttributes(const TParaAttributes&) = delete;
  TParaAttributes& operator=(const TParaAttributes&) = delete;
  RTL_CLASS_NAME(TParaAttributes, TObject)

  TAlignment Alignment() const;
  void SetAlignment(TAlignment v);
  int FirstIndent() const;
  void SetFirstIndent(int v);
  int LeftIndent() const;
  void SetLeftIndent(int v);
  int RightIndent() const;
  void SetRightIndent(int v);
  TNumberingStyle Numbering() const;
  void SetNumbering(TNumberingStyle v);

 private:
  TCustomRichEdit& owner_;
};

using TSearchTypes = unsigned;
inline constexpr TSearchTypes stWholeWord = 1;
inline constexpr TSearchTypes stMatchCase = 2;

// A memo whose characters carry attributes, kept as data. Text put in as a whole (Text,
// Clear, Lines->Text) takes DefAttributes; a rich-text document put in as a whole ("{\rtf...",
// unless PlainText) is read instead: its text, each character with the attributes the
// document gives it over DefAttributes (vcl/rich_text_reader.h). Text put in at a point (SelText, typing, Lines
// changes) takes: the attributes set through SelAttributes while the caret stood there with
// nothing selected; else those of the first replaced character; else of the character before
// (a line break counts); else of the text's end. Setting SelAttributes with a selection
// formats the selected characters (the line breaks inside included). Every formatting change
// reports "Attributes".
class TCustomRichEdit : public TCustomMemo {
 public:
  explicit TCustomRichEdit(TComponent* AOwner);
  ~TCustomRichEdit() override;
  RTL_CLASS_NAME(TCustomRichEdit, TCustomMemo)

  TTextAttributes* SelAttributes() { return &selAttributes_; }
  void SetSelAttributes(const TTextAttributes& v) { selAttributes_.Assign(v); }
  TTextAttributes* DefAttributes() { return &defAttributes_; }
  void SetDefAttributes(const TTextAttributes& v) { defAttributes_.Assign(v); }
  TParaAttributes* Paragraph() { return &paragraph_; }
  bool PlainText() const { return plainText_; }
  void SetPlainText(bool v);

  // The runs of line Line (an empty line: one run of length 0 with its line end's attributes);
  // raises EListError "List index out of bounds (<i>)" outside 0 .. LineCount() - 1.
  std::vector<TRichEditRun> lineAttributes(int Line) const;
  // The attributes of the character at Pos (a line break's own, or the text end's).
  TTextAttributesData charAttributes(int Pos) const;
  // Position of SearchStr in [StartPos, StartPos + Length), or -1.
  int FindText(const std::string& SearchStr, int StartPos, int Length, TSearchTypes Options) const;

  TNotifyEvent OnSelectionChange;

 protected:
  friend class TTextAttributes;
  friend class TParaAttributes;
  uint16_t insertAttr(int start, int len) const override;
  uint16_t defaultAttr() const override;
  void storedReplace(int start, int len, std::string_view s) override;
  void storedAssign(std::string_view s) override;
  void caretMoved() override;
  void defaultsChanged();

  uint16_t intern(const TTextAttributesData& d) const;
  uint16_t attrAt(int pos) const;
  const TTextAttributesData& attrData(uint16_t i) const { return table_[i]; }
  // Applies change to the selected characters, or to the pending insertion attributes.
  void formatSelection(const std::function<void(TTextAttributesData&)>& change);
  TTextAttributesData selectionAttributes() const;
  void paraRange(int& first, int& last) const;
  const Para& firstPara() const;
  void formatParagraphs(const std::function<void(Para&)>& change);

 private:
  mutable std::vector<TTextAttributesData> table_;
  TTextAttributesData defAttrs_;
  bool pending_ = false;
  int pendingPos_ = 0;
  uint16_t pendingAttr_ = 0;
  TTextAttributes selAttributes_{*this, atSelected};
  TTextAttributes defAttributes_{*this, atDefaultText};
  TParaAttributes paragraph_{*this};
  bool plainText_ = false;
  int lastSelStart_ = 0, lastSelLength_ = 0;
};

class TRichEdit : public TCustomRichEdit {
 public:
  explicit TRichEdit(TComponent* AOwner) : TCustomRichEdit(AOwner) {}
  RTL_CLASS_NAME(TRichEdit, TCustomRichEdit)
};
