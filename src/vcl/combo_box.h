#pragma once
// Combo boxes: items, the selected item and the text of the edit part.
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

// ---- TComboBox ----

// Items, ItemIndex and the text of the edit part. By code: setting ItemIndex shows that item's
// text (-1: empty); setting Text selects the item of exactly that text (csDropDownList: only an
// item's text can be set, by IndexOf, others give none and an empty text); neither fires an
// event. By the user: selectItem fires OnClick, then OnSelect (or, without OnSelect, OnChange);
// pasteText (the whole text, as typed or pasted; not on csDropDownList) fires OnChange.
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
  bool pasteText(const std::string& v);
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
