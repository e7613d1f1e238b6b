#pragma once
// List boxes and check list boxes: items, single and multiple selection, owner draw.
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
