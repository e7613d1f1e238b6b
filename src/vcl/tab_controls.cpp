/*
 * Lays out and paints a strip of tabs, and keeps the ordered pages of a page control with at most
 * one of them active. Membership follows the parent: giving a sheet a page control only sets its
 * parent, and ParentChanged then takes it out of the old page list and into the new one. Every
 * later switch of the active page ends in changeActivePage, which handles visibility and focus but
 * asks nobody. The user-style paths wrap it in CanChange before and Change after. Page indexes
 * count all pages, while tab indexes count only pages with a visible tab.
 */
#include "vcl/tab_controls.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "rtl/sysutils.h"

// ---- TCustomTabControl ----

TCustomTabControl::TCustomTabControl(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

void TCustomTabControl::SetTabPosition(TTabPosition v) {
  if (v == tabPosition_) return;
  tabPosition_ = v;
  PropertyChanged("TabPosition");
  Realign();
}

void TCustomTabControl::SetStyle(TTabStyle v) {
  if (v == style_) return;
  style_ = v;
  PropertyChanged("Style");
}

// Negative widths are ignored and 0 means sized by caption. No Realign is needed, because the
// display area depends on the strip's thickness and not on tab lengths.
void TCustomTabControl::SetTabWidth(int v) {
  if (v < 0 || v == tabWidth_) return;
  tabWidth_ = v;
  PropertyChanged("TabWidth");
}

void TCustomTabControl::SetTabHeight(int v) {
  if (v < 0 || v == tabHeight_) return;
  tabHeight_ = v;
  PropertyChanged("TabHeight");
  Realign();
}

void TCustomTabControl::SetMultiLine(bool v) {
  if (v == multiLine_) return;
  multiLine_ = v;
  PropertyChanged("MultiLine");
}

void TCustomTabControl::SetHotTrack(bool v) {
  if (v == hotTrack_) return;
  hotTrack_ = v;
  PropertyChanged("HotTrack");
}

void TCustomTabControl::SetOwnerDraw(bool v) {
  if (v == ownerDraw_) return;
  ownerDraw_ = v;
  PropertyChanged("OwnerDraw");
}

int TCustomTabControl::stripThickness() const {
  return tabHeight_ > 0 ? tabHeight_ : TextExtentOf(Font(), "").cy + 6;
}

// Adds up the lengths of the tabs before Index to find the offset along the strip. With TabWidth
// 50 and TabHeight 20, tab 2 is {100, 0, 150, 20} at the top; on the right of a control 200 wide
// it is {180, 100, 200, 150}.
TRect TCustomTabControl::TabRect(int Index) const {
  if (Index < 0 || Index >= tabCount()) return {};
  auto length = [this](int i) {
    return tabWidth_ > 0 ? tabWidth_ : TextExtentOf(Font(), tabCaption(i)).cx + 12;
  };
  int off = 0;
  for (int i = 0; i < Index; ++i) off += length(i);
  const int len = length(Index), t = stripThickness();
  switch (tabPosition_) {
    case tpTop: return {off, 0, off + len, t};
    case tpBottom: return {off, Height() - t, off + len, Height()};
    case tpLeft: return {0, off, t, off + len};
    case tpRight: return {Width() - t, off, Width(), off + len};
  }
  return {};
}

// Without visible tabs the strip takes no room and the pages get the whole client area. The min
// and max calls keep the rectangle from inverting in a small control: a strip of 20 in a height of
// 15 gives top and bottom both 15.
TRect TCustomTabControl::DisplayRect() const {
  const int t = tabCount() > 0 ? stripThickness() : 0;
  const int w = ClientWidth(), h = ClientHeight();
  switch (tabPosition_) {
    case tpTop: return {0, std::min(t, h), w, h};
    case tpBottom: return {0, 0, w, std::max(0, h - t)};
    case tpLeft: return {std::min(t, w), 0, w, h};
    case tpRight: return {0, 0, std::max(0, w - t), h};
  }
  return ClientRect();
}

bool TCustomTabControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TCustomTabControl::Change() {
  if (OnChange) OnChange(this);
}

void TCustomTabControl::DrawTab(int TabIndex, const TRect& Rect, bool Active) {
  if (OnDrawTab)
    OnDrawTab(this, TabIndex, Rect, Active);
  else
    canvas_.FillRect(Rect);
}

int TCustomTabControl::paint() {
  canvas_.ClearOps();
  const int n = tabCount();
  for (int i = 0; i < n; ++i) {
    TRect r = TabRect(i);
    bool active = tabActive(i);
    // Font and brush are set again for each tab, so what an OnDrawTab handler changes on the
    // canvas does not carry over to the next tab.
    canvas_.Font()->Assign(Font());
    canvas_.Brush()->SetStyle(bsSolid);
    canvas_.Brush()->SetColor(Color());
    if (ownerDraw_) {
      DrawTab(i, r, active);
    } else {
      canvas_.FillRect(r);
      canvas_.TextOut(r.Left + 6, r.Top + 3, tabCaption(i));
    }
  }
  return n;
}

// ---- TTabSheet ----

TTabSheet* newTabSheet(TComponent* owner, TPageControl* pages, const std::string& name,
                       const std::string& caption) {
  auto* tab = new TTabSheet(owner);
  tab->SetName(name);
  tab->SetPageControl(pages);
  tab->SetCaption(caption);
  return tab;
}

// A sheet starts hidden; changeActivePage shows it once it becomes the active page.
TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  SetVisible(false);
  SetAlign(alClient);
}

// The page leaves the list here because ParentChanged of this class can no longer be reached from
// the base destructor, and the page control would keep a dangling pointer.
TTabSheet::~TTabSheet() {
  if (pageControl_) pageControl_->removePage(this);
}

void TTabSheet::SetPageControl(TPageControl* v) {
  if (v == pageControl_) return;
  SetParent(v);
}

// A parent that is not a page control counts as none. Removal must come before insertion:
// removePage clears pageControl_, which would undo what insertPage has just set.
void TTabSheet::ParentChanged() {
  TWinControl::ParentChanged();
  auto* pc = dynamic_cast<TPageControl*>(Parent());
  if (pc == pageControl_) return;
  if (pageControl_) pageControl_->removePage(this);
  if (pc) pc->insertPage(this);
  PropertyChanged("PageControl");
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  auto& v = pageControl_->pages_;
  return int(std::find(v.begin(), v.end(), this) - v.begin());
}

// The index is clamped to the existing pages. Since the page is erased first, v is its final
// position: moving A to 2 in A, B, C, D gives B, C, A, D. The active page is held by pointer, so
// it stays the same.
void TTabSheet::SetPageIndex(int v) {
  if (!pageControl_) return;
  auto& pages = pageControl_->pages_;
  int cur = PageIndex();
  v = std::clamp(v, 0, int(pages.size()) - 1);
  if (v == cur) return;
  pages.erase(pages.begin() + cur);
  pages.insert(pages.begin() + v, this);
  PropertyChanged("PageIndex");
  pageControl_->PropertyChanged("Tabs");
}

// Counts the visible tabs in front of this page. With A, a hidden B and C, page C has TabIndex 1
// but PageIndex 2.
int TTabSheet::TabIndex() const {
  if (!pageControl_ || !tabVisible_) return -1;
  int n = 0;
  for (TTabSheet* p : pageControl_->pages_) {
    if (p == this) return n;
    if (p->tabVisible_) ++n;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool v) {
  if (v == tabVisible_) return;
  // Read before the flag changes, since a hidden tab reports -1 and tabVisibilityChanged needs the
  // old place to choose a successor.
  int old = TabIndex();
  tabVisible_ = v;
  PropertyChanged("TabVisible");
  if (pageControl_) pageControl_->tabVisibilityChanged(this, old);
}

void TTabSheet::SetImageIndex(int v) {
  if (v == imageIndex_) return;
  imageIndex_ = v;
  PropertyChanged("ImageIndex");
  if (pageControl_) pageControl_->PropertyChanged("Tabs");
}

void TTabSheet::SetHighlighted(bool v) {
  if (v == highlighted_) return;
  highlighted_ = v;
  PropertyChanged("Highlighted");
  if (pageControl_) pageControl_->PropertyChanged("Tabs");
}

void TTabSheet::ShowingChanged() {
  TWinControl::ShowingChanged();
  if (Showing()) {
    if (OnShow) OnShow(this);
  } else if (OnHide) {
    OnHide(this);
  }
}

void TTabSheet::TextChanged() {
  TWinControl::TextChanged();
  if (pageControl_) pageControl_->PropertyChanged("Tabs");
}

// ---- TPageControl ----

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {}

// Clears the back pointers first, so sheets destroyed after this do not call removePage on a page
// control that is already gone.
TPageControl::~TPageControl() {
  for (TTabSheet* p : pages_) p->pageControl_ = nullptr;
  pages_.clear();
  active_ = nullptr;
}

TTabSheet* TPageControl::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount()) RaiseListIndexError(Index);
  return pages_[size_t(Index)];
}

std::vector<TTabSheet*> TPageControl::visibleTabs() const {
  std::vector<TTabSheet*> v;
  for (TTabSheet* p : pages_)
    if (p->tabVisible_) v.push_back(p);
  return v;
}

int TPageControl::tabCount() const {
  return int(
      std::count_if(pages_.begin(), pages_.end(), [](TTabSheet* p) { return p->tabVisible_; }));
}

std::string TPageControl::tabCaption(int Index) const {
  TTabSheet* p = TabSheet(Index);
  return p ? p->Caption() : std::string();
}

// The test of active_ matters: TabSheet returns nullptr for a bad index, which would otherwise
// match having no active page.
bool TPageControl::tabActive(int Index) const { return active_ && TabSheet(Index) == active_; }

TTabSheet* TPageControl::TabSheet(int TabIndex) const {
  std::vector<TTabSheet*> tabs = visibleTabs();
  return TabIndex >= 0 && TabIndex < int(tabs.size()) ? tabs[size_t(TabIndex)] : nullptr;
}

// Replaces the incoming rectangle with the display area, so the client-aligned pages stay clear of
// the strip.
void TPageControl::AlignControls(TRect& Rect) {
  Rect = DisplayRect();
  TCustomTabControl::AlignControls(Rect);
}

// The page becomes active only if it has the sole visible tab. After SetActivePage(nullptr) with
// other tabs still visible, adding a page leaves none active.
void TPageControl::insertPage(TTabSheet* p) {
  pages_.push_back(p);
  p->pageControl_ = this;
  if (p != active_) p->SetVisible(false);
  PropertyChanged("Tabs");
  if (!active_ && p->tabVisible_ && tabCount() == 1) changeActivePage(p);
  Realign();
}

void TPageControl::removePage(TTabSheet* p) {
  const bool destroying = HasState(csDestroying);
  TTabSheet* next = nullptr;
  if (p == active_ && !destroying) {
    // The successor is looked up while p is still in the list, as the search starts from its
    // position. The search wraps, so removing C from A, B, C activates A; getting p itself back
    // means no other visible tab exists.
    next = FindNextPage(p, true, true);
    if (next == p) next = nullptr;
  }
  auto it = std::find(pages_.begin(), pages_.end(), p);
  if (it != pages_.end()) pages_.erase(it);
  p->pageControl_ = nullptr;
  // Cleared before changeActivePage runs, so that the departing page is not hidden or searched for
  // focus there.
  if (p == active_) active_ = nullptr;
  if (destroying) return;
  PropertyChanged("Tabs");
  if (next)
    changeActivePage(next);
  else if (!active_)
    PropertyChanged("ActivePage");
}

void TPageControl::tabVisibilityChanged(TTabSheet* p, int oldTabIndex) {
  PropertyChanged("Tabs");
  if (!p->tabVisible_ && p == active_) {
    std::vector<TTabSheet*> tabs = visibleTabs();
    // The tab that slides into the old place is chosen. Hiding B in A, B, C (old index 1)
    // activates C; hiding C (old index 2) is capped to 1 and activates B. With no tabs left the
    // index is -1 and no page is active.
    int idx = std::min(oldTabIndex, int(tabs.size()) - 1);
    changeActivePage(idx >= 0 ? tabs[size_t(idx)] : nullptr);
  } else if (p->tabVisible_ && !active_ && tabCount() == 1) {
    changeActivePage(p);
  }
  Realign();
}

void TPageControl::changeActivePage(TTabSheet* page) {
  if (page == active_) return;
  TTabSheet* old = active_;
  TCustomForm* form = GetParentForm(this);
  // Noted before any visibility changes, while the focus is still where the user left it.
  const bool moveFocus =
      form && old && form->ActiveControl() && old->ContainsControl(form->ActiveControl());
  active_ = page;
  if (page) {
    page->BringToFront();
    page->SetVisible(true);
  }
  if (old) old->SetVisible(false);
  PropertyChanged("ActivePage");
  // Tested again because hiding the old page or a property notification may already have moved the
  // focus. If the new focus is refused with EInvalidOperation, the old page is defocused instead.
  if (moveFocus && form->ActiveControl() && old->ContainsControl(form->ActiveControl())) {
    try {
      if (page && page->CanFocus())
        form->SetActiveControl(page);
      else if (CanFocus())
        form->SetActiveControl(this);
      else
        form->DefocusControl(old, false);
    } catch (const EInvalidOperation&) {
      form->DefocusControl(old, false);
    }
  }
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  if (Page && Page->pageControl_ != this) return;
  changeActivePage(Page);
}

int TPageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

// An index outside the pages clears the active page, whereas SetTabIndex ignores one outside the
// tabs.
void TPageControl::SetActivePageIndex(int v) {
  SetActivePage(v >= 0 && v < PageCount() ? pages_[size_t(v)] : nullptr);
}

int TPageControl::TabIndex() const { return active_ ? active_->TabIndex() : -1; }

void TPageControl::SetTabIndex(int v) {
  if (TTabSheet* p = TabSheet(v)) SetActivePage(p);
}

// An unknown or null CurPage starts the search so that the first step lands on the first page, or
// on the last when going back. Stepping back adds n - 1 to avoid a negative remainder: from 0 of 3
// pages, (0 + 2) % 3 is 2. The last step reaches CurPage itself, so it is returned when nothing
// else matches.
TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward,
                                      bool CheckTabVisible) const {
  const int n = PageCount();
  if (n == 0) return nullptr;
  auto it = std::find(pages_.begin(), pages_.end(), CurPage);
  int i = it == pages_.end() ? (GoForward ? n - 1 : 0) : int(it - pages_.begin());
  for (int k = 0; k < n; ++k) {
    i = (i + (GoForward ? 1 : n - 1)) % n;
    if (!CheckTabVisible || pages_[size_t(i)]->tabVisible_) return pages_[size_t(i)];
  }
  return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
  TTabSheet* p = FindNextPage(active_, GoForward, CheckTabVisible);
  if (p && p != active_ && CanChange()) {
    changeActivePage(p);
    Change();
  }
}

// Returns true only when the page really changed; choosing the active page again fires no events.
bool TPageControl::selectPage(TTabSheet* Page) {
  if (!AcceptsInput() || !Page || Page->pageControl_ != this || !Page->tabVisible_ ||
      Page == active_)
    return false;
  if (!CanChange()) return false;
  changeActivePage(Page);
  Change();
  return true;
}

bool TPageControl::selectTab(int TabIndex) { return selectPage(TabSheet(TabIndex)); }
