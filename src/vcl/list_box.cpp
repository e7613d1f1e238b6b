/*
 * Keeps a list box's items in one vector that a TStrings adapter, the box itself and its check-box
 * variant work on together. Inserts and deletes made through the adapter are range checked there,
 * then run through insertItem or deleteItem, which keep itemIndex_ on its item before the change
 * is announced. The selection lives in itemIndex_ for a single-select box and in the items'
 * selected flags when multiSelect_ is on. Painting and hit testing both walk down from topIndex_
 * adding up itemHeightOf, so they agree on the layout. User input comes in through selectItem,
 * KeyDown and toggleCheck, which end in Click or OnClickCheck, while the setters stop at
 * PropertyChanged.
 */
#include "vcl/list_box.h"

#include <algorithm>

#include "rtl/sysutils.h"

// ---- TListBoxStrings ----

int TListBoxStrings::GetCount() const { return box_.Count(); }

std::string TListBoxStrings::Get(int index) const {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  return box_.data_[size_t(index)].text;
}

TObject* TListBoxStrings::GetObject(int index) const {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  return box_.data_[size_t(index)].obj;
}

void TListBoxStrings::Put(int index, std::string_view s) {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  // Writing the same text again sends no notification.
  if (box_.data_[size_t(index)].text == s) return;
  box_.data_[size_t(index)].text = std::string(s);
  box_.itemsChanged();
}

// Swaps in the new pointer without an Items notification, unlike Put. The box stores the pointer
// only and does not free the object when its item goes away.
void TListBoxStrings::PutObject(int index, TObject* obj) {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  box_.data_[size_t(index)].obj = obj;
}

int TListBoxStrings::Add(std::string_view s) { return AddObject(s, nullptr); }

int TListBoxStrings::AddObject(std::string_view s, TObject* obj) {
  int at = GetCount();
  if (box_.Sorted()) {
    // upper_bound finds the first item that sorts after s, so a new text goes behind its equals:
    // adding "b" to a, b, b, c gives index 3. The search relies on the items already being in
    // AnsiCompareText order, the same order SetSorted establishes.
    auto it = std::upper_bound(box_.data_.begin(), box_.data_.end(), s,
                               [](std::string_view v, const TCustomListBox::Item& item) {
                                 return AnsiCompareText(v, item.text) < 0;
                               });
    at = int(it - box_.data_.begin());
  }
  return box_.insertItem(at, s, obj);
}

void TListBoxStrings::Insert(int index, std::string_view s) { InsertObject(index, s, nullptr); }

void TListBoxStrings::InsertObject(int index, std::string_view s, TObject* obj) {
  // An index equal to the count is valid here and appends; the other accessors stop one short of
  // it. The position is taken as given even when the box is Sorted.
  if (index < 0 || index > GetCount()) ListIndexError(index);
  box_.insertItem(index, s, obj);
}

void TListBoxStrings::Delete(int index) {
  if (index < 0 || index >= GetCount()) ListIndexError(index);
  box_.deleteItem(index);
}

void TListBoxStrings::Clear() {
  // Clearing an empty box notifies nobody.
  if (box_.data_.empty()) return;
  box_.data_.clear();
  // The items are already gone at this point, so a listener told about ItemIndex sees an empty
  // list and -1 together.
  if (box_.itemIndex_ != -1) {
    box_.itemIndex_ = -1;
    box_.PropertyChanged("ItemIndex");
  }
  box_.topIndex_ = 0;
  box_.itemsChanged();
}

void TListBoxStrings::Exchange(int index1, int index2) {
  if (index1 < 0 || index1 >= GetCount()) ListIndexError(index1);
  if (index2 < 0 || index2 >= GetCount()) ListIndexError(index2);
  std::swap(box_.data_[size_t(index1)].text, box_.data_[size_t(index2)].text);
  std::swap(box_.data_[size_t(index1)].obj, box_.data_[size_t(index2)].obj);
  box_.itemsChanged();
}

void TListBoxStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  if (curIndex < 0 || curIndex >= GetCount()) ListIndexError(curIndex);
  if (newIndex < 0 || newIndex >= GetCount()) ListIndexError(newIndex);
  // The item is copied before erase destroys it, and the copy takes its selected, check and
  // enabled state along. newIndex counts positions after the removal: with A, B, C, D, moving 0 to
  // 2 first leaves B, C, D and then gives B, C, A, D.
  TCustomListBox::Item item = box_.data_[size_t(curIndex)];
  box_.data_.erase(box_.data_.begin() + curIndex);
  box_.data_.insert(box_.data_.begin() + newIndex, item);
  box_.itemsChanged();
}

// updating_ counts nested update blocks, and the outermost end sends a single Items notification
// for the whole batch. That notification goes out even if nothing changed inside the block.
void TListBoxStrings::SetUpdateState(bool updating) {
  if (updating) {
    ++box_.updating_;
  } else if (--box_.updating_ == 0) {
    box_.itemsChanged();
  }
}

// ---- TCustomListBox ----

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner), items_(*this) {
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
}

TCustomListBox::~TCustomListBox() = default;

// Guard for the per-item accessors, called before they index data_. An empty box rejects every
// index.
void TCustomListBox::checkIndex(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
}

// Only the Items notification is held back during an update; ItemIndex and the other properties
// still report at once.
void TCustomListBox::itemsChanged() {
  if (updating_ > 0) return;
  PropertyChanged("Items");
}

// Expects an index from 0 to the count, which the callers in TListBoxStrings ensure. The new item
// starts unselected, unchecked and enabled.
int TCustomListBox::insertItem(int index, std::string_view s, TObject* obj) {
  Item item;
  item.text = std::string(s);
  item.obj = obj;
  data_.insert(data_.begin() + index, std::move(item));
  // An insertion at or before the current item pushes it down one: with itemIndex_ 2, inserting at
  // 2 makes it 3. With no current item, -1 is below every valid index and stays.
  if (itemIndex_ >= index) ++itemIndex_;
  itemsChanged();
  return index;
}

// Expects a valid index. Removing the current item leaves none and reports it; removing an earlier
// one only shifts itemIndex_ (deleting 2 turns 4 into 3), which is not reported because the same
// item is still current.
void TCustomListBox::deleteItem(int index) {
  data_.erase(data_.begin() + index);
  if (itemIndex_ == index) {
    itemIndex_ = -1;
    PropertyChanged("ItemIndex");
  } else if (itemIndex_ > index) {
    --itemIndex_;
  }
  // Keeps topIndex_ on an existing item when the tail shrinks past it, or at 0 once the box is
  // empty.
  if (topIndex_ >= Count()) topIndex_ = std::max(0, Count() - 1);
  itemsChanged();
}

void TCustomListBox::SetItemIndex(int v) {
  // Anything out of range becomes -1 before the comparison, so passing 99 to a box with no current
  // item changes nothing.
  if (v < -1 || v >= Count()) v = -1;
  if (v == itemIndex_) return;
  itemIndex_ = v;
  PropertyChanged("ItemIndex");
  if (v < 0) return;
  // Scroll it into view.
  if (v < topIndex_) {
    SetTopIndex(v);
  } else {
    // h is the height from the top item down to v. Rows are dropped from the top until the rest
    // fits: with 13-pixel rows, a client height of 40, top 0 and v 4, h goes 65, 52, 39 and top
    // ends at 2. Stopping at top == v keeps an item taller than the box at the top edge.
    int h = 0;
    for (int i = topIndex_; i <= v; ++i) h += itemHeightOf(i);
    int top = topIndex_;
    while (h > ClientHeight() && top < v) h -= itemHeightOf(top++);
    SetTopIndex(top);
  }
}

void TCustomListBox::SetMultiSelect(bool v) {
  if (v == multiSelect_) return;
  multiSelect_ = v;
  // The flags restart on either switch. Turning the mode on carries the current item over as the
  // one selected item; turning it off leaves itemIndex_ as the whole selection.
  for (Item& item : data_) item.selected = false;
  if (v && itemIndex_ >= 0) data_[size_t(itemIndex_)].selected = true;
  PropertyChanged("MultiSelect");
}

bool TCustomListBox::Selected(int Index) const {
  checkIndex(Index);
  return multiSelect_ ? data_[size_t(Index)].selected : Index == itemIndex_;
}

void TCustomListBox::SetSelected(int Index, bool v) {
  checkIndex(Index);
  // In single-select mode the flags are not used, so the call is turned into an ItemIndex change.
  // Deselecting an item that is not the current one does nothing.
  if (!multiSelect_) {
    if (v)
      SetItemIndex(Index);
    else if (itemIndex_ == Index)
      SetItemIndex(-1);
    return;
  }
  if (data_[size_t(Index)].selected == v) return;
  data_[size_t(Index)].selected = v;
  PropertyChanged("Selected");
}

int TCustomListBox::SelCount() const {
  if (!multiSelect_) return -1;
  return int(std::count_if(data_.begin(), data_.end(), [](const Item& i) { return i.selected; }));
}

void TCustomListBox::ClearSelection() {
  if (!multiSelect_) {
    SetItemIndex(-1);
    return;
  }
  // Remembers whether a flag was really set, so that clearing an empty selection stays silent.
  bool any = false;
  for (Item& item : data_) {
    any = any || item.selected;
    item.selected = false;
  }
  if (any) PropertyChanged("Selected");
}

void TCustomListBox::SelectAll() {
  if (!multiSelect_) return;
  for (Item& item : data_) item.selected = true;
  PropertyChanged("Selected");
}

void TCustomListBox::DeleteSelected() {
  if (!multiSelect_) {
    if (itemIndex_ >= 0) items_.Delete(itemIndex_);
    return;
  }
  // Runs from the end because each deletion shifts the later items down. With 1 and 3 selected, 3
  // goes first and 1 is still at index 1; counting upwards would step over the neighbour that
  // slides into the gap.
  for (int i = Count() - 1; i >= 0; --i)
    if (data_[size_t(i)].selected) items_.Delete(i);
}

void TCustomListBox::SetSorted(bool v) {
  if (v == sorted_) return;
  sorted_ = v;
  PropertyChanged("Sorted");
  if (!v || data_.empty()) return;
  // Sorting moves items between slots, so the current item's text and object are copied out first
  // and looked up afterwards. Both are compared because equal texts can carry different objects.
  const Item* current = itemIndex_ >= 0 ? &data_[size_t(itemIndex_)] : nullptr;
  std::string currentText = current ? current->text : std::string();
  TObject* currentObj = current ? current->obj : nullptr;
  const auto before = [](const Item& a, const Item& b) {
    return AnsiCompareText(a.text, b.text) < 0;
  };
  // Items already in order (a copy of a sorted list) stay as they are: one pass instead of a sort.
  if (!std::is_sorted(data_.begin(), data_.end(), before))
    std::stable_sort(data_.begin(), data_.end(), before);
  if (itemIndex_ >= 0) {
    for (int i = 0; i < Count(); ++i)
      if (data_[size_t(i)].text == currentText && data_[size_t(i)].obj == currentObj) {
        itemIndex_ = i;
        break;
      }
  }
  itemsChanged();
}

void TCustomListBox::SetStyle(TListBoxStyle v) {
  if (v == style_) return;
  style_ = v;
  PropertyChanged("Style");
}

void TCustomListBox::SetItemHeight(int v) {
  // Zero and negative heights are ignored, which leaves the last usable one in place.
  if (v <= 0 || v == itemHeight_) return;
  itemHeight_ = v;
  PropertyChanged("ItemHeight");
}

void TCustomListBox::SetTopIndex(int v) {
  // The inner max keeps the upper bound at 0 for an empty box, since clamp needs a range that is
  // not inverted. With 5 items, 9 becomes 4.
  v = std::clamp(v, 0, std::max(0, Count() - 1));
  if (v == topIndex_) return;
  topIndex_ = v;
  PropertyChanged("TopIndex");
}

void TCustomListBox::SetColumns(int v) {
  if (v < 0 || v == columns_) return;
  columns_ = v;
  PropertyChanged("Columns");
}

void TCustomListBox::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  PropertyChanged("BorderStyle");
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// Not const, because the variable style asks the OnMeasureItem handler each time and nothing is
// cached. A handler that leaves Height alone gets itemHeight_.
int TCustomListBox::itemHeightOf(int Index) {
  int h = itemHeight_;
  if (style_ == lbOwnerDrawVariable) MeasureItem(Index, h);
  return h;
}

// Selected raises on a bad index, so callers must pass an existing item. Focus shows only on the
// current item, and only while the control itself has it.
TOwnerDrawState TCustomListBox::itemState(int Index) const {
  TOwnerDrawState s = 0;
  if (Selected(Index)) s |= odSelected;
  if (!Enabled()) s |= odDisabled;
  if (Index == itemIndex_ && Focused()) s |= odFocused;
  return s;
}

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  // The handler replaces the default drawing completely, and a standard-style box ignores it even
  // when it is assigned.
  if (OnDrawItem && style_ != lbStandard) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  canvas_.FillRect(Rect);
  if (Index < Count()) canvas_.TextOut(Rect.Left + 2, Rect.Top, data_[size_t(Index)].text);
}

int TCustomListBox::paint() {
  canvas_.ClearOps();
  int drawn = 0, y = 0;
  const int height = ClientHeight();
  // An item is drawn if its top edge is inside the box, so the last may be cut off: height 30 with
  // 13-pixel rows draws tops 0, 13 and 26, three items.
  for (int i = topIndex_; i < Count() && y < height; ++i) {
    int h = itemHeightOf(i);
    TRect r{0, y, ClientWidth(), y + h};
    TOwnerDrawState st = itemState(i);
    // Font and brush are set afresh for each item, so neither the highlight colours nor changes
    // made by a draw handler carry over to the next row.
    canvas_.Font()->Assign(Font());
    canvas_.Brush()->SetStyle(bsSolid);
    canvas_.Brush()->SetColor((st & odSelected) ? clHighlight : Color());
    if (st & odSelected) canvas_.Font()->SetColor(clHighlightText);
    DrawItem(i, r, st);
    ++drawn;
    y += h;
  }
  return drawn;
}

// Items above topIndex_ get negative coordinates: with top 2 and 13-pixel rows, item 0 spans -26
// to -13.
TRect TCustomListBox::ItemRect(int Index) {
  if (Index < 0 || Index >= Count()) return {};
  int y = 0;
  if (Index >= topIndex_)
    for (int i = topIndex_; i < Index; ++i) y += itemHeightOf(i);
  else
    for (int i = Index; i < topIndex_; ++i) y -= itemHeightOf(i);
  return {0, y, ClientWidth(), y + itemHeightOf(Index)};
}

int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing) {
  if (Pos.Y >= 0 && Pos.X >= 0 && Pos.X < ClientWidth()) {
    int y = 0;
    for (int i = topIndex_; i < Count(); ++i) {
      int h = itemHeightOf(i);
      // A row owns its top edge but not its bottom one, so with 13-pixel rows Y 12 is the first
      // visible item and Y 13 the second.
      if (Pos.Y < y + h) return i;
      y += h;
    }
  }
  // Every miss ends here, so with Existing false a point above or beside the items gives the count
  // too.
  return Existing ? -1 : Count();
}

bool TCustomListBox::selectItem(int Index, TShiftState Shift) {
  if (!AcceptsInput() || Index < 0 || Index >= Count()) return false;
  if (multiSelect_) {
    if (Shift & ssCtrl) {
      data_[size_t(Index)].selected = !data_[size_t(Index)].selected;
    } else {
      for (Item& item : data_) item.selected = false;
      data_[size_t(Index)].selected = true;
    }
    PropertyChanged("Selected");
    // Sets the field directly: SetItemIndex would also scroll. The selection is reported before
    // the focused item, and Click comes last so that its handler sees both settled.
    if (itemIndex_ != Index) {
      itemIndex_ = Index;
      PropertyChanged("ItemIndex");
    }
  } else {
    // Does nothing when the item is already current, but Click below still fires for the repeated
    // click.
    SetItemIndex(Index);
  }
  Click();
  return true;
}

void TCustomListBox::KeyDown(WORD& Key, TShiftState Shift) {
  // The inherited handling runs first and takes Key by reference, so the switch acts on whatever
  // value it leaves there.
  TWinControl::KeyDown(Key, Shift);
  if (Count() == 0) return;
  int target = itemIndex_;
  switch (Key) {
    // With nothing current, Up and Down both land on item 0: max(0, -2) and min(count - 1, 0).
    case VK_UP: target = std::max(0, itemIndex_ - 1); break;
    case VK_DOWN: target = std::min(Count() - 1, itemIndex_ + 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = Count() - 1; break;
    default: return;
  }
  // Pressing Up on the first item or Down on the last fires no Click. Shift is passed as 0, so in
  // a MultiSelect box a key replaces the selection even with Ctrl held.
  if (target != itemIndex_) selectItem(target, 0);
}

// ---- TCheckListBox ----

bool TCheckListBox::Checked(int Index) const {
  checkIndex(Index);
  return data_[size_t(Index)].state == cbChecked;
}

void TCheckListBox::SetChecked(int Index, bool v) { SetState(Index, v ? cbChecked : cbUnchecked); }

TCheckBoxState TCheckListBox::State(int Index) const {
  checkIndex(Index);
  return data_[size_t(Index)].state;
}

void TCheckListBox::SetState(int Index, TCheckBoxState v) {
  checkIndex(Index);
  if (data_[size_t(Index)].state == v) return;
  data_[size_t(Index)].state = v;
  PropertyChanged("Checked");
}

bool TCheckListBox::ItemEnabled(int Index) const {
  checkIndex(Index);
  return data_[size_t(Index)].enabled;
}

void TCheckListBox::SetItemEnabled(int Index, bool v) {
  checkIndex(Index);
  if (data_[size_t(Index)].enabled == v) return;
  data_[size_t(Index)].enabled = v;
  PropertyChanged("ItemEnabled");
}

void TCheckListBox::CheckAll(TCheckBoxState AState, bool AllowGrayed, bool AllowDisabled) {
  for (int i = 0; i < Count(); ++i) {
    const Item& item = data_[size_t(i)];
    if (!item.enabled && !AllowDisabled) continue;
    if (item.state == cbGrayed && !AllowGrayed) continue;
    // Going through SetState means one Checked notification per item that really changes, and none
    // for those already in AState.
    SetState(i, AState);
  }
}

bool TCheckListBox::toggleCheck(int Index) {
  if (!AcceptsInput() || Index < 0 || Index >= Count() || !data_[size_t(Index)].enabled)
    return false;
  TCheckBoxState s = data_[size_t(Index)].state;
  switch (s) {
    // With allowGrayed_ the cycle is unchecked, grayed, checked, unchecked; without it, unchecked
    // and checked alternate. A grayed state set by code still steps on to checked.
    case cbUnchecked: s = allowGrayed_ ? cbGrayed : cbChecked; break;
    case cbChecked: s = cbUnchecked; break;
    case cbGrayed: s = cbChecked; break;
  }
  SetState(Index, s);
  if (OnClickCheck) OnClickCheck(this);
  return true;
}

TOwnerDrawState TCheckListBox::itemState(int Index) const {
  // The base call validates Index, which the direct lookups below depend on. An item shows as
  // disabled if either it or the whole control is.
  TOwnerDrawState s = TCustomListBox::itemState(Index);
  if (data_[size_t(Index)].state == cbChecked) s |= odChecked;
  if (!data_[size_t(Index)].enabled) s |= odDisabled;
  return s;
}
