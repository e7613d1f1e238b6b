#pragma once
// The standard controls as headless state with events: labels, buttons, edits, memos, list
// boxes, check list boxes, combo boxes, check boxes, radio buttons, group boxes, scroll bars.
// Every visible property reports its change through PropertyChanged with its own name
// ("Caption"/"Text" changes report "Text" as TControl does). Events keep the class library's
// rules: which changes fire them by code and which only by the user is noted per property.
// The lower-case helpers (click, setText, check, selectItem...) act as a person would: they do
// nothing and return false when the control does not accept input (TControl::AcceptsInput).
// GUI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/strings.h"
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
using TLeftRight = TAlignment;
enum TTextLayout { tlTop, tlCenter, tlBottom };
// bsNone or bsSingle.
using TBorderStyle = TFormBorderStyle;
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom,
                   scEndScroll };

using TOwnerDrawState = unsigned;
inline constexpr TOwnerDrawState odSelected = 0x0001;
inline constexpr TOwnerDrawState odGrayed = 0x0002;
inline constexpr TOwnerDrawState odDisabled = 0x0004;
inline constexpr TOwnerDrawState odChecked = 0x0008;
inline constexpr TOwnerDrawState odFocused = 0x0010;
inline constexpr TOwnerDrawState odDefault = 0x0020;
inline constexpr TOwnerDrawState odComboBoxEdit = 0x1000;

using TDrawItemEvent =
    std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// Edit-control messages the edits and memos answer through Perform/SendMessage.
inline constexpr UINT EM_GETSEL = 0x00B0;    // Result MAKELONG(start, end); WParam/LParam: DWORD* or 0
inline constexpr UINT EM_SETSEL = 0x00B1;    // WParam start (-1: no selection), LParam end (-1: end)
inline constexpr UINT EM_GETRECT = 0x00B2;   // LParam: TRect*
inline constexpr UINT EM_SETRECT = 0x00B3;   // LParam: TRect* (0: the client rectangle)
inline constexpr UINT EM_SETRECTNP = 0x00B4;
inline constexpr UINT EM_LINESCROLL = 0x00B6;  // LParam: lines to scroll
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;   // lines including an empty last one, at least 1
inline constexpr UINT EM_LINEINDEX = 0x00BB;      // WParam line (-1: the caret's); -1 past the end
inline constexpr UINT EM_LINELENGTH = 0x00C1;     // WParam: a character position
inline constexpr UINT EM_REPLACESEL = 0x00C2;     // LParam: const char*
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_LINEFROMCHAR = 0x00C9;   // WParam position (-1: the caret's)
inline constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT WM_VSCROLL = 0x0115;        // WParam SB_TOP / SB_BOTTOM
inline constexpr WPARAM SB_TOP = 6;
inline constexpr WPARAM SB_BOTTOM = 7;

// ---- TLabel ----

// A caption drawn on its parent. With AutoSize (the default) the bounds follow the caption in
// the model's font metrics (graphics.h): one line per CR LF, or wrapped to Width with WordWrap;
// a right-justified label keeps its right edge.
class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(TComponent* AOwner);
  RTL_CLASS_NAME(TCustomLabel, TGraphicControl)

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool v);
  // The control that an accelerator of the caption focuses; cleared when it is freed.
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* v);

  void SetAutoSize(bool v) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void TextChanged() override;
  void AdjustBounds();

 private:
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool transparent_ = false;
  bool showAccelChar_ = true;
  TWinControl* focusControl_ = nullptr;
};

class TLabel : public TCustomLabel {
 public:
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
  RTL_CLASS_NAME(TLabel, TCustomLabel)
};

// ---- Buttons ----

// Base of buttons, check boxes and radio buttons: a tab stop; Space released on it clicks it.
class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* AOwner);
  RTL_CLASS_NAME(TButtonControl, TWinControl)
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);

 protected:
  void KeyUp(WORD& Key, TShiftState Shift) override;
  // While set, a state change by code does not fire OnClick.
  bool ClicksDisabled = false;

 private:
  bool wordWrap_ = false;
};

// Clicking (by the user or Click()) sets the parent form's ModalResult when the button's
// ModalResult is not mrNone, then fires OnClick. On a showing form, Return clicks the default
// button (unless another button has the focus, which then takes Return) and Escape the cancel
// button, through the form's dialog keys.
class TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* AOwner);
  RTL_CLASS_NAME(TButton, TButtonControl)

  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult v);
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool v);

  void Click() override;

 protected:
  void DefaultHandler(TMessage& Message) override;

 private:
  TModalResult modalResult_ = mrNone;
  bool default_ = false;
  bool cancel_ = false;
};

// OnClick fires whenever State changes, by the user or by code (unless ClicksDisabled). A
// user click goes unchecked -> checked (-> grayed first with AllowGrayed) -> unchecked;
// grayed -> checked.
class TCustomCheckBox : public TButtonControl {
 public:
  explicit TCustomCheckBox(TComponent* AOwner);
  RTL_CLASS_NAME(TCustomCheckBox, TButtonControl)

  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState v);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool v);
  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight v);

  // As the user: clicks until Checked is Value (at most two clicks).
  bool check(bool Value = true);

 protected:
  // The user's click: toggles.
  void Click() override;
  virtual void Toggle();

 private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TLeftRight alignment_ = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
 public:
  explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
  RTL_CLASS_NAME(TCheckBox, TCustomCheckBox)
};

// Checking a radio button (by code or user) unchecks the radio buttons with the same parent
// and fires OnClick; unchecking fires nothing. A user click checks it.
class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  RTL_CLASS_NAME(TRadioButton, TButtonControl)

  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  TLeftRight Alignment() const { return alignment_; }
  void SetAlignment(TLeftRight v);

  // As the user: a click, which checks it.
  bool check() { return click(); }

 protected:
  void Click() override;

 private:
  bool checked_ = false;
  TLeftRight alignment_ = taRightJustify;
};

class TCustomGroupBox : public TCustomControl {
 public:
  explicit TCustomGroupBox(TComponent* AOwner);
  RTL_CLASS_NAME(TCustomGroupBox, TCustomControl)
};

class TGroupBox : public TCustomGroupBox {
 public:
  explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
  RTL_CLASS_NAME(TGroupBox, TCustomGroupBox)
};

// ---- Edits ----

// The text of an edit control and its selection (positions count characters of Text; a CR LF
// of a memo counts 2).
//  - SetText by code: CharCase applies and the text is cut to MaxLength (0: no limit); the
//    caret goes to 0 and Modified clears. The same text again changes nothing.
//  - SelText, typing and setText() insert what fits under MaxLength; the caret follows the
//    inserted text. Typing and setText() set Modified and are refused on a ReadOnly edit.
//  - OnChange fires after every change of the text, by code or by the user (CharCase changes
//    included), never when the text stays the same.
class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* AOwner);
  RTL_CLASS_NAME(TCustomEdit, TWinControl)

  std::string GetText() const override;
  void SetText(const std::string& v) override;
  int GetTextLen() const;

  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int v);
  // Converts the current text too.
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase v);
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char v);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  bool Modified() const { return modified_; }
  void SetModified(bool v) { modified_ = v; }
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool v) { autoSelect_ = v; }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);

  // Selection: SetSelStart puts the caret there (no selection); SetSelLength extends from
  // SelStart. Both are clamped to the text.
  int SelStart() const { return selStart_; }
  void SetSelStart(int v);
  int SelLength() const { return selLength_; }
  void SetSelLength(int v);
  std::string SelText() const;
  void SetSelText(const std::string& v);
  void SelectAll();
  void ClearSelection() { SetSelText(""); }
  void Clear() { SetText(""); }

  TNotifyEvent OnChange;

  // As the user: replaces the whole text at once (select all, paste: one change), or types
  // each character at the caret through keyPress (OnKeyPress may change or drop it; '\b'
  // deletes backwards). Refused (false) on a ReadOnly edit.
  bool setText(const std::string& v);
  bool typeText(const std::string& s);

  void DefaultHandler(TMessage& Message) override;

 protected:
  virtual void Change();
  void KeyPress(char& Key) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void DoEnter() override;
  // Puts in one typed character (after OnKeyPress); a memo takes Return and Tab here.
  virtual void insertTyped(char Key);
  virtual bool isMultiLine() const { return false; }

  // The stored text (a memo keeps lines; see TCustomMemo).
  virtual int storedLength() const { return int(text_.size()); }
  virtual std::string storedRange(int start, int len) const { return text_.substr(size_t(start), size_t(len)); }
  virtual void storedReplace(int start, int len, std::string_view s);
  virtual void storedAssign(std::string_view s) { text_ = std::string(s); }
  // Normalizes text being put in (CharCase; a memo also makes its line breaks CR LF).
  virtual std::string adjustInput(std::string_view s) const;
  // Called after the caret moved (a memo scrolls it into view).
  virtual void caretMoved() {}

  // Replaces [start, start + len) by s (cut to what MaxLength leaves); the caret goes after
  // it. Fires the change unless nothing changed. Returns false when nothing changed.
  bool replaceRange(int start, int len, std::string_view s, bool byUser);
  void assignText(std::string_view s, bool byUser);
  void setSelection(int start, int len);
  // Reports the change (PropertyChanged "Text", window title, OnChange), or keeps it for
  // endTextUpdate while updates are open.
  void textChangedNotify();
  void beginTextUpdate();
  void endTextUpdate();
  bool canType() const { return !readOnly_; }

 private:
  std::string text_;
  int maxLength_ = 0;
  TEditCharCase charCase_ = ecNormal;
  char passwordChar_ = 0;
  bool readOnly_ = false;
  bool modified_ = false;
  bool autoSelect_ = true;
  bool hideSelection_ = true;
  TBorderStyle borderStyle_ = bsSingle;
  int selStart_ = 0;
  int selLength_ = 0;
  int updating_ = 0;
  bool pendingChange_ = false;
  std::string updateStartText_;
};

class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
  RTL_CLASS_NAME(TEdit, TCustomEdit)
};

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

  std::vector<Line> lines_;  // never empty: the text split at every CR LF
  bool keepAttrs_ = false;

 private:
  void splice(int start, int len, std::string_view s, uint16_t attr);
  int memoCount() const;
  const std::string& joined() const;

  mutable std::string joined_;
  mutable bool joinedValid_ = false;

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

// ---- List boxes ----

class TCustomListBox;

// A list box's items: sorted insertion for Add when the box is Sorted (Insert puts where it is
// told), the selection follows its item, deleting the selected item leaves none.
class TListBoxStrings : public TStrings {
 public:
  explicit TListBoxStrings(TCustomListBox& box) : box_(box) {}
  RTL_CLASS_NAME(TListBoxStrings, TStrings)
  int GetCount() const override;
  std::string Get(int index) const override;
  TObject* GetObject(int index) const override;
  void Put(int index, std::string_view s) override;
  void PutObject(int index, TObject* obj) override;
  int Add(std::string_view s) override;
  int AddObject(std::string_view s, TObject* obj) override;
  void Insert(int index, std::string_view s) override;
  void InsertObject(int index, std::string_view s, TObject* obj) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int index1, int index2) override;
  void Move(int curIndex, int newIndex) override;

 protected:
  void SetUpdateState(bool updating) override;

 private:
  TCustomListBox& box_;
};

// Items with ItemIndex (-1: none). Setting ItemIndex by code fires nothing (an index out of
// range selects none); a user's selectItem fires OnClick. With MultiSelect, ItemIndex is the
// focused item and Selected[i] the selection; SelCount is -1 without MultiSelect.
// paint() draws the visible items from TopIndex down to the client height on Canvas: an
// owner-draw style calls OnDrawItem (else DrawItem's default: fill and text), with heights from
// ItemHeight or, for lbOwnerDrawVariable, OnMeasureItem (starting from ItemHeight). Before each
// item the canvas gets the control's font and colour, or clHighlight/clHighlightText when the
// item is selected.
class TCustomListBox : public TWinControl {
 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  RTL_CLASS_NAME(TCustomListBox, TWinControl)

  TStrings* Items() { return &items_; }
  const TStrings* Items() const { return &items_; }
  void SetItems(const TStrings& v) { items_.Assign(v); }
  int Count() const { return int(data_.size()); }

  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int v);
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool v);
  bool ExtendedSelect() const { return extendedSelect_; }
  void SetExtendedSelect(bool v) { extendedSelect_ = v; }
  // Raises EListError "List index out of bounds (<i>)" outside the items.
  bool Selected(int Index) const;
  void SetSelected(int Index, bool v);
  int SelCount() const;
  void ClearSelection();
  void SelectAll();
  void DeleteSelected();
  void Clear() { items_.Clear(); }

  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle v);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int v);
  int TopIndex() const { return topIndex_; }
  void SetTopIndex(int v);
  int Columns() const { return columns_; }
  void SetColumns(int v);
  bool IntegralHeight() const { return integralHeight_; }
  void SetIntegralHeight(bool v) { integralHeight_ = v; }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);

  // The item's rectangle (relative to TopIndex; empty outside the items) and the item at a
  // point (-1, or with Existing false the count when below the last item).
  TRect ItemRect(int Index);
  int ItemAtPos(TPoint Pos, bool Existing);

  TCanvas* Canvas() { return &canvas_; }
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  // Draws the visible items (see above); returns how many were drawn. The canvas record is
  // cleared first.
  int paint();
  // As the user: a click on the item (with ssCtrl on a MultiSelect box it toggles the item and
  // keeps the others); fires OnClick. Up/Down/Home/End keys move the selection likewise.
  bool selectItem(int Index, TShiftState Shift = 0);

 protected:
  friend class TListBoxStrings;
  struct Item {
    std::string text;
    TObject* obj = nullptr;
    bool selected = false;
    TCheckBoxState state = cbUnchecked;
    bool enabled = true;
  };
  virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);
  virtual TOwnerDrawState itemState(int Index) const;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void checkIndex(int Index) const;
  void itemsChanged();
  int itemHeightOf(int Index);

  std::vector<Item> data_;

 private:
  int insertItem(int index, std::string_view s, TObject* obj);
  void deleteItem(int index);

  TListBoxStrings items_;
  TCanvas canvas_;
  int itemIndex_ = -1;
  bool multiSelect_ = false;
  bool extendedSelect_ = true;
  bool sorted_ = false;
  TListBoxStyle style_ = lbStandard;
  int itemHeight_ = 13;
  int topIndex_ = 0;
  int columns_ = 0;
  bool integralHeight_ = false;
  TBorderStyle borderStyle_ = bsSingle;
  int updating_ = 0;
};

class TListBox : public TCustomListBox {
 public:
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
  RTL_CLASS_NAME(TListBox, TCustomListBox)
};

// A list box with a check box per item. A user's toggleCheck (a click on the box) steps the
// state (grayed too with AllowGrayed) and fires OnClickCheck; setting Checked/State by code
// fires nothing. Disabled items (ItemEnabled false) cannot be toggled by the user.
class TCheckListBox : public TCustomListBox {
 public:
  explicit TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
  RTL_CLASS_NAME(TCheckListBox, TCustomListBox)

  bool Checked(int Index) const;
  void SetChecked(int Index, bool v);
  TCheckBoxState State(int Index) const;
  void SetState(int Index, TCheckBoxState v);
  bool ItemEnabled(int Index) const;
  void SetItemEnabled(int Index, bool v);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool v) { allowGrayed_ = v; }
  void CheckAll(TCheckBoxState State, bool AllowGrayed = true, bool AllowDisabled = true);

  TNotifyEvent OnClickCheck;

  bool toggleCheck(int Index);

 protected:
  TOwnerDrawState itemState(int Index) const override;

 private:
  bool allowGrayed_ = false;
};

// ---- TComboBox ----

// Items, ItemIndex and the text of the edit part. By code: setting ItemIndex shows that item's
// text (-1: empty); setting Text selects the item of exactly that text (csDropDownList: only an
// item's text can be set, by IndexOf, others give none and an empty text); neither fires an
// event. By the user: selectItem fires OnClick, then OnSelect (or, without OnSelect, OnChange);
// setText (typing, not on csDropDownList) fires OnChange.
class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  RTL_CLASS_NAME(TCustomComboBox, TWinControl)

  TStrings* Items() { return &items_; }
  const TStrings* Items() const { return &items_; }
  void SetItems(const TStrings& v);
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int v);
  void SetText(const std::string& v) override;
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle v);
  bool Sorted() const { return items_.Sorted(); }
  void SetSorted(bool v);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int v) { dropDownCount_ = v; }
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int v) { maxLength_ = v; }
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int v);
  bool DroppedDown() const { return droppedDown_; }
  void SetDroppedDown(bool v);
  void Clear();

  TCanvas* Canvas() { return &canvas_; }
  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  bool selectItem(int Index);
  bool setText(const std::string& v);
  bool dropDown() { return AcceptsInput() && (SetDroppedDown(true), true); }
  bool closeUp() { return AcceptsInput() && (SetDroppedDown(false), true); }

 protected:
  virtual void Change();
  virtual void Select();

 private:
  void itemsChanged();
  void showItem();

  TStringList items_;
  TCanvas canvas_;
  int itemIndex_ = -1;
  TComboBoxStyle style_ = csDropDown;
  int dropDownCount_ = 8;
  int maxLength_ = 0;
  int itemHeight_ = 16;
  bool droppedDown_ = false;
  bool quiet_ = false;
};

class TComboBox : public TCustomComboBox {
 public:
  explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
  RTL_CLASS_NAME(TComboBox, TCustomComboBox)
};

// ---- TScrollBar ----

// Position is kept in [Min, Max - max(PageSize - 1, 0)]; OnChange fires whenever it changes
// (by code too). scroll() acts as the user: OnScroll may move the position it is told.
class TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent* AOwner);
  RTL_CLASS_NAME(TScrollBar, TWinControl)

  TScrollBarKind Kind() const { return kind_; }
  void SetKind(TScrollBarKind v);
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetMin(int v) { SetParams(position_, v, max_); }
  void SetMax(int v) { SetParams(position_, min_, v); }
  void SetPosition(int v) { SetParams(v, min_, max_); }
  // Raises EInvalidOperation "Scroll bar property out of range" when AMax < AMin.
  void SetParams(int APosition, int AMin, int AMax);
  int SmallChange() const { return smallChange_; }
  void SetSmallChange(int v) { smallChange_ = v; }
  int LargeChange() const { return largeChange_; }
  void SetLargeChange(int v) { largeChange_ = v; }
  int PageSize() const { return pageSize_; }
  void SetPageSize(int v);

  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

  bool scroll(TScrollCode Code, int TrackPos = 0);

 private:
  int clampPos(int p) const;
  TScrollBarKind kind_ = sbHorizontal;
  int min_ = 0, max_ = 100, position_ = 0;
  int smallChange_ = 1, largeChange_ = 1, pageSize_ = 0;
};
