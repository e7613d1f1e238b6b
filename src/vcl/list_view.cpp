/*
 * Carries out the changes to a list view's items, columns and selection and reports them. Items
 * and columns hold a reference to the view and announce their own edits through it, while
 * selection changes meet in itemSelecting, which updates the flags and fires the events in a fixed
 * order. The selection has no separate store: Selected, SelCount and ItemIndex are worked out by
 * scanning the items' flags. selectItem is the user's way in and adds Click after the selection
 * events.
 */
#include "vcl/list_view.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "rtl/sysutils.h"

// ---- TListView ----

TListItem::TListItem(TListItems* owner) : owner_(owner) {}

TListItem::~TListItem() = default;

void TListItem::SetCaption(const std::string& v) {
  if (v == caption_) return;
  caption_ = v;
  owner_->view_.itemChanged(this, ctText);
}

void TListItem::SetImageIndex(int v) {
  if (v == imageIndex_) return;
  imageIndex_ = v;
  owner_->view_.itemChanged(this, ctImage);
}

// Leaves the flag alone and hands over to the view, which may have to deselect another item first.
// The early return keeps events to real changes.
void TListItem::SetSelected(bool v) {
  if (v == selected_) return;
  owner_->view_.itemSelecting(this, v);
}

void TListItem::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  owner_->view_.itemChanged(this, ctState);
}

// Giving focus clears it from all items first, so at most one holds it. This reports ItemFocused
// but fires no OnChange.
void TListItem::SetFocused(bool v) {
  if (v == focused_) return;
  if (v)
    for (auto& i : owner_->items_) i->focused_ = false;
  focused_ = v;
  owner_->view_.PropertyChanged("ItemFocused");
}

int TListItem::Index() const { return owner_->IndexOf(this); }

// Destroys this item, so neither it nor pointers to it may be used afterwards.
void TListItem::Delete() { owner_->Delete(Index()); }

TListItems::~TListItems() {
  clearing_ = true;
  items_.clear();
}

void TListItems::changed() {
  if (updating_ == 0) view_.PropertyChanged("Items");
}

void TListItems::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the count cannot go negative. With
  // nested blocks only the last one notifies.
  if (updating_ > 0 && --updating_ == 0) changed();
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int Index) {
  // Out-of-range positions are pulled in instead of raising: with 3 items, 99 appends at 3 and -5
  // inserts at 0.
  Index = std::clamp(Index, 0, Count());
  items_.insert(items_.begin() + Index, std::unique_ptr<TListItem>(new TListItem(this)));
  changed();
  return items_[size_t(Index)].get();
}

TListItem* TListItems::Item(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return items_[size_t(Index)].get();
}

int TListItems::IndexOf(const TListItem* Item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == Item) return int(i);
  return -1;
}

void TListItems::Delete(int Index) {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  // Erasing the unique_ptr frees the item. Only the Items notification follows, with no selection
  // event even if the item was selected.
  items_.erase(items_.begin() + Index);
  changed();
}

void TListItems::Clear() {
  if (items_.empty()) return;
  items_.clear();
  changed();
}

// The column setters all report under the one name Columns, so a listener is not told which column
// or attribute changed.
void TListColumn::SetCaption(const std::string& v) {
  if (v == caption_) return;
  caption_ = v;
  view_.PropertyChanged("Columns");
}

void TListColumn::SetWidth(int v) {
  if (v == width_) return;
  width_ = v;
  view_.PropertyChanged("Columns");
}

void TListColumn::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  view_.PropertyChanged("Columns");
}

void TListColumn::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  view_.PropertyChanged("Columns");
}

// The position is searched for on each call, as columns do not store it and deletions shift it. A
// column not found gives -1.
int TListColumn::Index() const {
  TListColumns* cols = view_.Columns();
  for (int i = 0; i < cols->Count(); ++i)
    if (cols->Items(i) == this) return i;
  return -1;
}

TListColumn* TListColumns::Add() {
  columns_.push_back(std::unique_ptr<TListColumn>(new TListColumn(view_)));
  view_.PropertyChanged("Columns");
  return columns_.back().get();
}

TListColumn* TListColumns::Items(int Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return columns_[size_t(Index)].get();
}

void TListColumns::Delete(int Index) {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  columns_.erase(columns_.begin() + Index);
  view_.PropertyChanged("Columns");
}

void TListColumns::Clear() {
  if (columns_.empty()) return;
  columns_.clear();
  view_.PropertyChanged("Columns");
}

TListView::TListView(TComponent* AOwner) : TWinControl(AOwner), columns_(*this), items_(*this) {
  SetBounds(0, 0, 250, 150);
  SetTabStop(true);
}

TListView::~TListView() = default;

// Property listeners hear of every change, but the user's OnChange is held back while the view is
// being destroyed.
void TListView::itemChanged(TListItem* item, TItemChange change) {
  PropertyChanged("Items");
  if (OnChange && !HasState(csDestroying)) OnChange(this, item, change);
}

// Callers check that the state really changes. In single-select mode, picking B while A is
// selected first runs the full sequence for A with false, then for B with true; the recursion ends
// there because deselecting skips this branch.
void TListView::itemSelecting(TListItem* item, bool v) {
  if (v && !multiSelect_) {
    for (auto& other : items_.items_)
      if (other.get() != item && other->selected_) itemSelecting(other.get(), false);
  }
  item->selected_ = v;
  // Focus follows a selection but stays where it is on a deselection.
  if (v) item->SetFocused(true);
  PropertyChanged("Selected");
  if (OnSelectItem) OnSelectItem(this, item, v);
  if (OnChange) OnChange(this, item, ctState);
}

// With several selected, the one with the lowest index wins.
TListItem* TListView::Selected() const {
  for (auto& i : items_.items_)
    if (i->selected_) return i.get();
  return nullptr;
}

void TListView::SetSelected(TListItem* Item) {
  if (!Item) {
    ClearSelection();
    return;
  }
  // An item belonging to another view is ignored.
  if (Item->owner_ != &items_) return;
  // Already the sole selection, so no events fire. If A and B are both selected and A is passed,
  // only B gets a deselect event, since the final call finds A already selected.
  if (Item->selected_ && SelCount() == 1) return;
  for (auto& other : items_.items_)
    if (other.get() != Item && other->selected_) itemSelecting(other.get(), false);
  Item->SetSelected(true);
}

int TListView::ItemIndex() const {
  TListItem* s = Selected();
  return s ? s->Index() : -1;
}

void TListView::SetItemIndex(int v) {
  // An index out of range clears the selection instead of raising.
  SetSelected(v >= 0 && v < items_.Count() ? items_.Item(v) : nullptr);
}

TListItem* TListView::ItemFocused() const {
  for (auto& i : items_.items_)
    if (i->focused_) return i.get();
  return nullptr;
}

int TListView::SelCount() const {
  return int(std::count_if(items_.items_.begin(), items_.items_.end(),
                           [](const std::unique_ptr<TListItem>& i) { return i->selected_; }));
}

void TListView::ClearSelection() {
  for (auto& i : items_.items_)
    if (i->selected_) itemSelecting(i.get(), false);
}

void TListView::SetViewStyle(TViewStyle v) {
  if (v == viewStyle_) return;
  viewStyle_ = v;
  PropertyChanged("ViewStyle");
}

void TListView::SetMultiSelect(bool v) {
  if (v == multiSelect_) return;
  multiSelect_ = v;
  PropertyChanged("MultiSelect");
}

void TListView::SetRowSelect(bool v) {
  if (v == rowSelect_) return;
  rowSelect_ = v;
  PropertyChanged("RowSelect");
}

void TListView::SetGridLines(bool v) {
  if (v == gridLines_) return;
  gridLines_ = v;
  PropertyChanged("GridLines");
}

void TListView::SetCheckboxes(bool v) {
  if (v == checkboxes_) return;
  checkboxes_ = v;
  PropertyChanged("Checkboxes");
}

void TListView::SetShowColumnHeaders(bool v) {
  if (v == showColumnHeaders_) return;
  showColumnHeaders_ = v;
  PropertyChanged("ShowColumnHeaders");
}

bool TListView::selectItem(int Index, TShiftState Shift) {
  if (!AcceptsInput() || Index < 0 || Index >= items_.Count()) return false;
  TListItem* item = items_.Item(Index);
  // Ctrl counts only with multiSelect_; otherwise the click makes this item the only one selected.
  // Click fires either way, even when the selection did not change.
  if (multiSelect_ && (Shift & ssCtrl))
    item->SetSelected(!item->Selected());
  else
    SetSelected(item);
  Click();
  return true;
}
