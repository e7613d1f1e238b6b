#pragma once
// Single-line edits: text, selection, MaxLength, CharCase and the user's typing and pasting.
// The lower-case helpers act as a person would: they do nothing and return false when the
// control does not accept input.
// GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/strings.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"
#include "vcl/standard_control_types.h"

// ---- Edits ----

// The text of an edit control and its selection (positions count characters of Text; a CR LF
// of a memo counts 2).
//  - SetText by code: CharCase applies and the text is cut to MaxLength (0: no limit); the
//    caret goes to 0 and Modified clears. The same text again changes nothing.
//  - SelText, typing and pasteText() insert what fits under MaxLength; the caret follows the
//    inserted text. Typing and pasteText() set Modified and are refused on a ReadOnly edit.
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
  bool pasteText(const std::string& v);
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
  virtual std::string storedRange(int start, int len) const {
    return text_.substr(size_t(start), size_t(len));
  }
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
  // One change made while updates are open: [start, start + inserted) replaced removed. Kept so
  // that endTextUpdate can tell whether the text came back to what it was without copying the
  // whole text when the bracket opens.
  struct TextEdit {
    int start;
    std::string removed;
    int inserted;
  };
  void journal(int start, std::string removed, int inserted);
  bool changedSinceUpdateBegan() const;

  int updating_ = 0;
  bool pendingChange_ = false;
  int updateStartLength_ = 0;
  std::vector<TextEdit> updateJournal_;
};

class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
  RTL_CLASS_NAME(TEdit, TCustomEdit)
};
