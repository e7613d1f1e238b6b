/*
 * Declares a list view together with the item and column collections it owns. The view holds both
 * collections by value, each collection owns its elements through unique_ptr, and the elements
 * point back so that a setter can reach the view and notify it. Elements can be created only by
 * their collection, because their constructors are private and opened by friendship. Selection and
 * focus are stored as flags on the items and managed jointly by item and view, which is why these
 * classes are friends of one another.
 */
#pragma once
// List views: items and columns, selected by code or by the user. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/strings.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"
#include "vcl/standard_control_types.h"

// ---- TListView ----

class TListItems;
class TListView;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
// ctState covers both a selection change and a check mark change, so a handler has to look at the
// item to tell them apart.
enum TItemChange { ctText, ctImage, ctState };

// One row, created by TListItems and freed by it on Delete, Clear or destruction. Pointers to it
// stay valid while other items come and go, because the vector moves the unique_ptr and not the
// item.
class TListItem : public TObject {
 public:
  ~TListItem() override;
  RTL_CLASS_NAME(TListItem, TObject)

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  // A plain string list with no link to the view: editing the sub-items sends neither an Items
  // notification nor OnChange.
  TStrings* SubItems() { return &subItems_; }
  void* Data() const { return data_; }
  // Kept for the caller only; the item does not free it or report the change.
  void SetData(void* v) { data_ = v; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  bool Selected() const { return selected_; }
  void SetSelected(bool v);
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  bool Focused() const { return focused_; }
  void SetFocused(bool v);
  int Index() const;
  TListItems* Owner() const { return owner_; }
  void Delete();

 private:
  friend class TListItems;
  friend class TListView;
  explicit TListItem(TListItems* owner);
  // Set once at construction and used by every notifying setter to reach the view, so it has to
  // outlive the item. It does, as the item belongs to that collection.
  TListItems* owner_;
  std::string caption_;
  TStringList subItems_;
  void* data_ = nullptr;
  int imageIndex_ = -1;
  // Written by the view's itemSelecting; setting it elsewhere would skip the events and the
  // single-select rule.
  bool selected_ = false;
  bool checked_ = false;
  bool focused_ = false;
};

class TListItems : public TObject {
 public:
  explicit TListItems(TListView& view) : view_(view) {}
  // Copying is ruled out: the items are uniquely owned, and their back pointers would still name
  // the original collection.
  TListItems(const TListItems&) = delete;
  TListItems& operator=(const TListItems&) = delete;
  ~TListItems() override;
  RTL_CLASS_NAME(TListItems, TObject)

  TListItem* Add();
  // Returns the new item, still empty, for the caller to fill in; the collection keeps ownership.
  // The Items notification has gone out by then, so listeners first see it without a caption.
  TListItem* Insert(int Index);
  int Count() const { return int(items_.size()); }
  TListItem* Item(int Index) const;  // raises EListError out of range
  TListItem* operator[](int Index) const { return Item(Index); }
  int IndexOf(const TListItem* Item) const;
  void Delete(int Index);
  void Clear();
  // Holds back notifications for added and removed items only. Changes to an existing item's
  // caption, image or check mark still report at once. Each call needs its own EndUpdate.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  TListView* Owner() const { return &view_; }

 private:
  friend class TListItem;
  friend class TListView;
  void changed();
  TListView& view_;
  std::vector<std::unique_ptr<TListItem>> items_;
  int updating_ = 0;
  bool clearing_ = false;
};

// A column's heading, width and alignment. It refers straight to the view, not to its collection,
// so Index has to go through the view's Columns.
class TListColumn : public TObject {
 public:
  RTL_CLASS_NAME(TListColumn, TObject)
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  int Width() const { return width_; }
  void SetWidth(int v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  int Index() const;

 private:
  friend class TListColumns;
  explicit TListColumn(TListView& view) : view_(view) {}
  TListView& view_;
  std::string caption_;
  int width_ = 50;
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = false;
};

class TListColumns : public TObject {
 public:
  explicit TListColumns(TListView& view) : view_(view) {}
  TListColumns(const TListColumns&) = delete;
  TListColumns& operator=(const TListColumns&) = delete;
  RTL_CLASS_NAME(TListColumns, TObject)
  TListColumn* Add();
  // There is no update block for columns, so each Add or Delete notifies separately.
  int Count() const { return int(columns_.size()); }
  TListColumn* Items(int Index) const;
  TListColumn* operator[](int Index) const { return Items(Index); }
  void Delete(int Index);
  void Clear();

 private:
  friend class TListColumn;
  TListView& view_;
  std::vector<std::unique_ptr<TListColumn>> columns_;
};

using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVChangeEvent = std::function<void(TObject* Sender, TListItem* Item, TItemChange Change)>;

// Items and columns. Every change of an item's selection, by code or by the user, fires
// OnSelectItem (the item, its new state) and OnChange (ctState); without MultiSelect selecting
// one item deselects the other first. Caption changes fire OnChange (ctText).
class TListView : public TWinControl {
 public:
  explicit TListView(TComponent* AOwner);
  ~TListView() override;
  RTL_CLASS_NAME(TListView, TWinControl)

  TListColumns* Columns() { return &columns_; }
  TListItems* Items() { return &items_; }
  TViewStyle ViewStyle() const { return viewStyle_; }
  void SetViewStyle(TViewStyle v);
  // The first selected item (nullptr: none); setting selects only that one.
  TListItem* Selected() const;
  void SetSelected(TListItem* Item);
  // -1 when nothing is selected; with several selected, the index of the first.
  int ItemIndex() const;
  void SetItemIndex(int v);
  TListItem* ItemFocused() const;
  int SelCount() const;
  void ClearSelection();
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool v);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool v);
  bool GridLines() const { return gridLines_; }
  void SetGridLines(bool v);
  bool Checkboxes() const { return checkboxes_; }
  void SetCheckboxes(bool v);
  bool ReadOnly() const { return readOnly_; }
  // Unlike the neighbouring setters, this one and SetHideSelection store the value without a
  // notification.
  void SetReadOnly(bool v) { readOnly_ = v; }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v) { hideSelection_ = v; }
  bool ShowColumnHeaders() const { return showColumnHeaders_; }
  void SetShowColumnHeaders(bool v);

  TLVSelectItemEvent OnSelectItem;
  TLVChangeEvent OnChange;

  // As the user: a click on the item (with ssCtrl on a MultiSelect view it toggles the item);
  // fires OnClick after the selection events.
  bool selectItem(int Index, TShiftState Shift = 0);

 private:
  friend class TListItem;
  friend class TListItems;
  // Shared by TListItem::SetSelected and the view's own selection methods, so that every route
  // gives the same events in the same order.
  void itemSelecting(TListItem* item, bool v);
  void itemChanged(TListItem* item, TItemChange change);
  // Both collections get a reference to this view while it is still being constructed; they only
  // store it then and do not call through it.
  TListColumns columns_;
  TListItems items_;
  TViewStyle viewStyle_ = vsIcon;
  bool multiSelect_ = false;
  bool rowSelect_ = false;
  bool gridLines_ = false;
  bool checkboxes_ = false;
  bool readOnly_ = false;
  bool hideSelection_ = true;
  bool showColumnHeaders_ = true;
};
