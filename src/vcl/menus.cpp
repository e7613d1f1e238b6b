/*
 * Converts shortcuts between key, packed value and text, and keeps menus as trees of items below a
 * hidden root that belongs to a TMenu. Setters store the new value and then call changed, which
 * tells the global observer and, through the root, the menu's OnChange. A key press goes from
 * IsShortCut over the flattened tree to Click. Parent lists do not own their items, so destructors
 * and notifications unlink pointers before objects go away.
 */
#include "vcl/menus.h"

#include <algorithm>

#include "rtl/sysutils.h"
#include "vcl/forms.h"

namespace {

struct KeyCap {
  WORD key;
  const char* text;
};

constexpr KeyCap kKeyCaps[] = {
    {VK_BACK, "BkSp"},   {VK_TAB, "Tab"},    {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},
    {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},    {VK_END, "End"},
    {VK_HOME, "Home"},   {VK_LEFT, "Left"},  {VK_UP, "Up"},        {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},   {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
};

// Gives an empty string for a key without a name. Both text conversions use this one function,
// which keeps them in step; VK_F1 + 11 becomes "F12".
std::string keyText(WORD key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
  if (key >= VK_F1 && key < VK_F1 + 24) return "F" + IntToStr(key - VK_F1 + 1);
  for (const KeyCap& k : kKeyCaps)
    if (k.key == key) return k.text;
  return {};
}

}  // namespace

TShortCut ShortCut(WORD Key, TShiftState Shift) {
  // The key has to fit the low byte, where ShortCutToKey reads it back; a larger one gives 0,
  // meaning no shortcut.
  if (Key & 0xFF00) return 0;
  TShortCut s = Key;
  if (Shift & ssShift) s |= scShift;
  if (Shift & ssCtrl) s |= scCtrl;
  if (Shift & ssAlt) s |= scAlt;
  return s;
}

void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift) {
  Key = ShortCut & 0xFF;
  Shift = 0;
  if (ShortCut & scShift) Shift |= ssShift;
  if (ShortCut & scCtrl) Shift |= ssCtrl;
  if (ShortCut & scAlt) Shift |= ssAlt;
}

std::string ShortCutToText(TShortCut ShortCut) {
  std::string name = keyText(ShortCut & 0xFF);
  // Modifiers alone make no text: without a key name the whole result is empty.
  if (name.empty()) return {};
  std::string r;
  if (ShortCut & scShift) r += "Shift+";
  if (ShortCut & scCtrl) r += "Ctrl+";
  if (ShortCut & scAlt) r += "Alt+";
  return r + name;
}

// Strips modifier prefixes in any order until a pass finds none, then looks for a key with the
// remaining name. "Alt+Ctrl+X" loses "Alt+" in the first pass and "Ctrl+" in the second, leaving
// "X". Text that names no key gives 0.
TShortCut TextToShortCut(std::string_view Text) {
  TShortCut mods = 0;
  for (;;) {
    bool found = false;
    for (auto [prefix, bit] : {std::pair<const char*, TShortCut>{"Shift+", scShift},
                               {"Ctrl+", scCtrl},
                               {"Alt+", scAlt}}) {
      std::string_view p(prefix);
      // The size must be strictly greater, so "Ctrl+" with nothing after it is not stripped and
      // ends up matching no key.
      if (Text.size() > p.size() && SameText(Text.substr(0, p.size()), p)) {
        mods |= bit;
        Text.remove_prefix(p.size());
        found = true;
      }
    }
    if (!found) break;
  }
  for (int key = 1; key < 256; ++key) {
    std::string name = keyText(WORD(key));
    if (!name.empty() && SameText(name, Text)) return TShortCut(key) | mods;
  }
  return 0;
}

// Drops single ampersands and turns a double one into one: "&File" becomes "File", "Save && Exit"
// becomes "Save & Exit".
std::string StripHotkey(std::string_view Text) {
  std::string r;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '&') {
      if (i + 1 < Text.size() && Text[i + 1] == '&') {
        r += '&';
        ++i;
      }
      continue;
    }
    r += Text[i];
  }
  return r;
}

// ---- TMenuItem ----

std::function<void(TMenuItem&, const char*)>& TMenuItem::PropertyObserver() {
  // One observer shared by all items, created on first use; callers set it through the returned
  // reference.
  static std::function<void(TMenuItem&, const char*)> observer;
  return observer;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  // Marks the item as being destroyed before its sub-items go, so changed stays silent when they
  // unlink themselves from it.
  if (!HasState(csDestroying)) TComponent::Destroying();
  if (parent_) {
    TMenuItem* p = parent_;
    auto it = std::find(p->items_.begin(), p->items_.end(), this);
    // Unlinked before the parent reports the change, so handlers no longer find this item in the
    // list.
    if (it != p->items_.end()) p->items_.erase(it);
    parent_ = nullptr;
    p->changed("Items", true);
  }
  while (!items_.empty()) {
    TMenuItem* c = items_.back();
    c->Free();  // takes itself off the list
    if (!items_.empty() && items_.back() == c) items_.pop_back();
  }
}

// Reports a change after the field has been set. The observer is called first and also hears of
// items that are in no menu; OnChange needs a menu at the root. rebuild is true where the visible
// set or order of items may differ, not just one item's state.
void TMenuItem::changed(const char* property, bool rebuild) {
  if (HasState(csDestroying)) return;
  if (auto& all = PropertyObserver()) all(*this, property);
  TMenu* m = GetParentMenu();
  if (m && !m->HasState(csDestroying) && m->OnChange) m->OnChange(m, this, rebuild);
}

// The link to the menu is kept on the root alone, so this climbs to the top; a detached item gives
// null.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->parent_) i = i->parent_;
  return i->menu_;
}

void TMenuItem::SetCaption(const std::string& v) {
  if (v == caption_) return;
  caption_ = v;
  changed("Caption");
}

// Clears the other checked radio items of the same group under the same parent. It writes checked_
// directly and reports each one; handlers must not alter the parent's list meanwhile, since the
// loop runs over it.
void TMenuItem::turnSiblingsOff() {
  if (!parent_) return;
  for (TMenuItem* s : parent_->items_) {
    if (s != this && s->radioItem_ && s->groupIndex_ == groupIndex_ && s->checked_) {
      s->checked_ = false;
      s->changed("Checked");
    }
  }
}

void TMenuItem::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  changed("Checked");
  // The siblings go off after this item is on, so handlers of the first report can still see two
  // checked items. Unchecking leaves the group with none.
  if (v && radioItem_) turnSiblingsOff();
}

void TMenuItem::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  changed("Enabled");
}

void TMenuItem::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  changed("Visible", true);
}

void TMenuItem::SetRadioItem(bool v) {
  if (v == radioItem_) return;
  radioItem_ = v;
  changed("RadioItem");
  // A checked item that becomes a radio item, or changes its group below, claims the group at
  // once.
  if (v && checked_) turnSiblingsOff();
}

void TMenuItem::SetGroupIndex(BYTE v) {
  if (v == groupIndex_) return;
  groupIndex_ = v;
  changed("GroupIndex");
  if (radioItem_ && checked_) turnSiblingsOff();
}

void TMenuItem::SetShortCut(TShortCut v) {
  if (v == shortCut_) return;
  shortCut_ = v;
  changed("ShortCut");
}

void TMenuItem::SetHint(const std::string& v) {
  if (v == hint_) return;
  hint_ = v;
  changed("Hint");
}

void TMenuItem::SetDefault(bool v) {
  if (v == default_) return;
  default_ = v;
  changed("Default");
}

// Nothing is reported, as the flag takes effect when Click reads it.
void TMenuItem::SetAutoCheck(bool v) { autoCheck_ = v; }

void TMenuItem::SetImageIndex(int v) {
  if (v == imageIndex_) return;
  imageIndex_ = v;
  changed("ImageIndex");
}

TMenuItem* TMenuItem::Items(int Index) const {
  if (Index < 0 || Index >= Count()) throw EMenuError("Menu index out of range");
  return items_[size_t(Index)];
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) return;
  // An item that has a parent, or is a menu's root, is refused; detach it with Delete or Remove
  // before moving it.
  if (Item->parent_ || Item->menu_) throw EMenuError("Menu inserted twice");
  if (Index < 0 || Index > Count()) throw EMenuError("Menu index out of range");
  // Refuses the item itself and its ancestors. A cycle would make the climb in GetParentMenu
  // endless.
  for (TMenuItem* p = this; p; p = p->parent_)
    if (p == Item) throw EMenuError("Menu inserted twice");
  items_.insert(items_.begin() + Index, Item);
  Item->parent_ = this;
  // An inserted item that is already checked wins over the group's current one.
  if (Item->radioItem_ && Item->checked_) Item->turnSiblingsOff();
  changed("Items", true);
}

// Detaches the item without freeing it; the pointer is taken before the erase because the list is
// the only place it comes from.
void TMenuItem::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EMenuError("Menu index out of range");
  TMenuItem* item = items_[size_t(Index)];
  items_.erase(items_.begin() + Index);
  item->parent_ = nullptr;
  changed("Items", true);
}

void TMenuItem::Remove(TMenuItem* Item) {
  int i = IndexOf(Item);
  if (i < 0) throw EMenuError("Sub-menu is not in menu");
  Delete(i);
}

// Frees the sub-items, unlike Delete and Remove. The check after Free drops an entry still in the
// list, so the loop ends.
void TMenuItem::Clear() {
  while (!items_.empty()) {
    TMenuItem* c = items_.back();
    c->Free();
    if (!items_.empty() && items_.back() == c) items_.pop_back();
  }
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : int(it - items_.begin());
}

// Looks at direct sub-items only. Stored captions lose their hotkey marks but ACaption does not,
// so "File" finds "&File" while "&File" does not.
TMenuItem* TMenuItem::Find(std::string_view ACaption) const {
  for (TMenuItem* i : items_)
    if (AnsiSameText(ACaption, StripHotkey(i->caption_))) return i;
  return nullptr;
}

// v is the final index, after removal: moving A to 2 in A, B, C gives B, C, A. Values out of range
// are clamped.
void TMenuItem::SetMenuIndex(int v) {
  if (!parent_) return;
  auto& list = parent_->items_;
  int cur = MenuIndex();
  v = std::clamp(v, 0, int(list.size()) - 1);
  if (v == cur) return;
  list.erase(list.begin() + cur);
  list.insert(list.begin() + v, this);
  parent_->changed("Items", true);
}

void TMenuItem::Click() {
  if (!enabled_) return;
  // The check state changes before OnClick, so the handler sees the new one. A radio item stays
  // checked when clicked again.
  if (autoCheck_) SetChecked(radioItem_ ? true : !checked_);
  if (OnClick) OnClick(this);
}

// Stricter than Click: a hidden or disabled parent item blocks it too. The root has no parent and
// is not tested. True means Click was called, even with no OnClick set.
bool TMenuItem::click() {
  if (IsLine()) return false;
  for (const TMenuItem* i = this; i && i->parent_; i = i->parent_)
    if (!i->visible_ || !i->enabled_) return false;
  Click();
  return true;
}

// ---- TMenu ----

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
  // The menu is the root's owner as a component, and the root is the one item whose menu_ is set.
  items_ = new TMenuItem(this);
  items_->menu_ = this;
}

TMenu::~TMenu() {
  if (TMenuItem* root = items_) {
    // Both links are cut before the root is freed, so neither Notification nor changed reaches
    // back into a menu that is going away.
    items_ = nullptr;
    root->menu_ = nullptr;
    root->Free();
  }
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // With items_ cleared here, the destructor does not free the root a second time.
  if (Operation == opRemove && AComponent && AComponent == items_) {
    items_->menu_ = nullptr;  // the root is being freed with the menu's components
    items_ = nullptr;
  }
}

// Lists the items depth first, a parent before its children, without the root.
std::vector<TMenuItem*> TMenu::AllItems() const {
  std::vector<TMenuItem*> out;
  std::function<void(TMenuItem*)> walk = [&](TMenuItem* i) {
    for (TMenuItem* c : i->items_) {
      out.push_back(c);
      walk(c);
    }
  };
  if (items_) walk(items_);
  return out;
}

bool TMenu::IsShortCut(WORD Key, TShiftState Shift) {
  const TShortCut sc = ShortCut(Key, Shift);
  // Zero has to stop here, or it would match items that have no shortcut.
  if (sc == 0) return false;
  for (TMenuItem* item : AllItems()) {
    if (item->ShortCut() != sc) continue;
    bool usable = true;
    for (const TMenuItem* i = item; i && i->Parent(); i = i->Parent())
      if (!i->Visible() || !i->Enabled()) usable = false;
    // A hidden or disabled match does not end the search; a later item with the same shortcut may
    // take the key.
    if (!usable) continue;
    item->Click();
    return true;
  }
  return false;
}

TCustomForm* TMainMenu::Form() const { return dynamic_cast<TCustomForm*>(Owner()); }

TMainMenu* GetFormMenu(const TCustomForm* Form) {
  if (!Form) return nullptr;
  // The first main menu in component order wins.
  for (int i = 0; i < Form->ComponentCount(); ++i)
    if (auto* m = dynamic_cast<TMainMenu*>(Form->Components(i))) return m;
  return nullptr;
}

// ---- TPopupMenu ----

TPopupMenu::~TPopupMenu() {
  // Ends the registration, so the component does not notify a menu that is gone.
  if (popupComponent_) RemoveFreeNotification(popupComponent_);
}

void TPopupMenu::Popup(int X, int Y) {
  // Set before OnPopup runs, so the handler works with the new point.
  popupPoint_ = {X, Y};
  if (OnPopup) OnPopup(this);
}

void TPopupMenu::SetPopupComponent(TComponent* v) {
  if (v == popupComponent_) return;
  // The free notification moves with the pointer, so the menu hears when the current component is
  // destroyed.
  if (popupComponent_) RemoveFreeNotification(popupComponent_);
  popupComponent_ = v;
  if (v) v->FreeNotification(this);
}

bool TPopupMenu::popupFor(TControl* Control) {
  if (!Control || !Control->AcceptsInput()) return false;
  // Set before Popup, so an OnPopup handler can tell which control it is for. The point is the
  // control's centre: 80 by 20 gives (40, 10), converted to screen coordinates.
  SetPopupComponent(Control);
  TPoint p = Control->ClientToScreen({Control->Width() / 2, Control->Height() / 2});
  Popup(p.X, p.Y);
  return true;
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == popupComponent_)
    popupComponent_ = nullptr;
}

// owner takes the new item as its component, while parent, which must not be null, just lists it.
// Name, caption and handler are set before Add, so the menu's OnChange gets a single "Items"
// change.
TMenuItem* addMenuItem(TComponent* owner, TMenuItem* parent, const std::string& name,
                       const std::string& caption, std::function<void()> action) {
  auto* item = new TMenuItem(owner);
  item->SetName(name);
  item->SetCaption(caption);
  if (action) item->OnClick = [action = std::move(action)](TObject*) { action(); };
  parent->Add(item);
  return item;
}
