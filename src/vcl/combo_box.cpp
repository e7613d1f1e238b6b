/*
 * Keeps the item list, the selected index and the edit text of a combo box in step. The setters
 * move the index first and then the text, and selectItem and pasteText reuse them before firing
 * the events of a user action. Edits to the list come back through the OnChange callback of
 * items_, which looks up where the shown text now sits.
 */
#include "vcl/combo_box.h"

#include <algorithm>

#include "rtl/sysutils.h"

// ---- TCustomComboBox ----

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  items_.OnChange = [this](TStrings&) { itemsChanged(); };
}

// The callback captures this, so it is cut before the members are torn down.
TCustomComboBox::~TCustomComboBox() { items_.OnChange = nullptr; }

void TCustomComboBox::SetItems(const TStrings& v) { items_.Assign(v); }

void TCustomComboBox::itemsChanged() {
  PropertyChanged("Items");
  if (quiet_) return;
  // The selection follows its item by text.
  if (itemIndex_ >= 0 && (itemIndex_ >= items_.Count() || items_[itemIndex_] != GetText())) {
    // The first exact match wins: with a, b, c and b selected, inserting x in front moves the
    // index from 1 to 2.
    int found = -1;
    for (int i = 0; i < items_.Count(); ++i)
      if (items_[i] == GetText()) {
        found = i;
        break;
      }
    itemIndex_ = found;
    PropertyChanged("ItemIndex");
    // Other styles may hold free text, so they keep it when the item goes.
    if (found < 0 && style_ == csDropDownList) TWinControl::SetText("");
  }
}

void TCustomComboBox::showItem() {
  TWinControl::SetText(itemIndex_ >= 0 ? items_[itemIndex_] : std::string());
}

void TCustomComboBox::SetItemIndex(int v) {
  // Every value out of range means no selection.
  if (v < -1 || v >= items_.Count()) v = -1;
  if (v != itemIndex_) {
    itemIndex_ = v;
    PropertyChanged("ItemIndex");
  }
  // Runs even for an unchanged index, so edited text goes back to the item's text.
  showItem();
}

void TCustomComboBox::SetText(const std::string& v) {
  int idx = -1;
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
  if (itemIndex_ != -1) {
    itemIndex_ = -1;
    PropertyChanged("ItemIndex");
  }
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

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
  SetDroppedDown(false);
  return true;
}

bool TCustomComboBox::pasteText(const std::string& v) {
  if (!AcceptsInput() || style_ == csDropDownList) return false;
  // A limit of 0 or less means no limit; with 3, "hello" becomes "hel".
  std::string t =
      maxLength_ > 0 && int(v.size()) > maxLength_ ? v.substr(0, size_t(maxLength_)) : v;
  if (t == GetText()) return true;
  SetText(t);
  Change();
  return true;
}
