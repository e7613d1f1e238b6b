/*
 * Implements tab and page controls, track, progress and status bars, rich text attributes, trees,
 * lists and up-down buttons. A typical setter stores a changed value and announces it with
 * PropertyChanged, sometimes under a name shared by several fields, such as Range or Tabs. Panels,
 * tree nodes and list items are owned by unique_ptr lists and report through their collection,
 * whose update counter can hold the notification back. Methods such as selectPage, selectItem and
 * clickButton check AcceptsInput first, then reuse the same state changes and fire the events
 * around them.
 */
#include "vcl/comctrls.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "rtl/sysutils.h"

namespace {

// Shared failure path of the indexed accessors: a bad index raises EListError before the list is
// touched. It does not return, so callers need no else branch.
[[noreturn]] void indexError(int i) { throw EListError("List index out of bounds (" + IntToStr(i) + ")"); }

// Both ends are inclusive: clampInt(12, 0, 10) gives 10 and clampInt(-3, 0, 10) gives 0.
int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// ---- TCustomTabControl ----

TCustomTabControl::TCustomTabControl(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

void TCustomTabControl::SetTabPosition(TTabPosition v) {
  if (v == tabPosition_) return;
  tabPosition_ = v;
  PropertyChanged("TabPosition");
  // The strip moves to another edge, which changes the room left for the child controls.
  Realign();
}

void TCustomTabControl::SetStyle(TTabStyle v) {
  if (v == style_) return;
  style_ = v;
  PropertyChanged("Style");
}

void TCustomTabControl::SetTabWidth(int v) {
  // A width of 0 is valid and sizes each tab from its caption. No Realign follows, because
  // DisplayRect depends on the thickness of the strip and not on tab widths.
  if (v < 0 || v == tabWidth_) return;
  tabWidth_ = v;
  PropertyChanged("TabWidth");
}

void TCustomTabControl::SetTabHeight(int v) {
  // A height of 0 is valid and hands the choice to stripThickness, which then measures the font.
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

// A positive tabHeight_ wins; otherwise the measured text height plus 6 is used, so 13 gives 19.
// For tabs on the left or right this value is the width of the strip.
int TCustomTabControl::stripThickness() const {
  return tabHeight_ > 0 ? tabHeight_ : TextExtentOf(Font(), "").cy + 6;
}

// Adds up the lengths of the tabs before Index to get its offset along the strip, then lays that
// span on the edge given by tabPosition_. With tabWidth_ 50 and a thickness of 20, tab 2 is {100,
// 0, 150, 20} on top and {0, 100, 20, 150} on the left.
TRect TCustomTabControl::TabRect(int Index) const {
  if (Index < 0 || Index >= tabCount()) return {};
  auto length = [this](int i) {
    // The extra 12 leaves 6 on both sides of the caption, matching the inset of 6 at which paint
    // draws the text.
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

TRect TCustomTabControl::DisplayRect() const {
  // With no tabs there is no strip, and the pages get the whole client area.
  const int t = tabCount() > 0 ? stripThickness() : 0;
  const int w = ClientWidth(), h = ClientHeight();
  // The min and max calls stop the rectangle from turning inside out in a control smaller than its
  // strip: with h 10 and t 20, the top case gives {0, 10, w, 10}.
  switch (tabPosition_) {
    case tpTop: return {0, std::min(t, h), w, h};
    case tpBottom: return {0, 0, w, std::max(0, h - t)};
    case tpLeft: return {std::min(t, w), 0, w, h};
    case tpRight: return {0, 0, std::max(0, w - t), h};
  }
  return ClientRect();
}

bool TCustomTabControl::CanChange() {
  // Without a handler the change is allowed; a handler refuses it by clearing allow.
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

// Starts from an empty list of operations, so each call yields one complete strip, and returns the
// number of tabs drawn. Hidden pages are not counted, because tabCount leaves them out.
int TCustomTabControl::paint() {
  canvas_.ClearOps();
  const int n = tabCount();
  for (int i = 0; i < n; ++i) {
    TRect r = TabRect(i);
    bool active = tabActive(i);
    // Font and brush are set again for every tab, since an owner-draw handler may have changed
    // them while drawing the one before.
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

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  // A sheet starts hidden; changeActivePage shows it once it becomes the active page.
  SetVisible(false);
  SetAlign(alClient);
}

TTabSheet::~TTabSheet() {
  // Leaves the list, so that pages_ keeps no pointer to a dead sheet. The link is null if the page
  // control went first, because its destructor clears it.
  if (pageControl_) pageControl_->removePage(this);
}

void TTabSheet::SetPageControl(TPageControl* v) {
  if (v == pageControl_) return;
  // Membership follows the parent: ParentChanged does the list work, so setting the parent
  // directly has the same effect as this setter.
  SetParent(v);
}

void TTabSheet::ParentChanged() {
  TWinControl::ParentChanged();
  // A parent of another kind casts to null, in which case the sheet leaves its old page control
  // and joins none.
  auto* pc = dynamic_cast<TPageControl*>(Parent());
  if (pc == pageControl_) return;
  // Leaving must come before joining: removePage nulls pageControl_, which would wipe out the link
  // that insertPage has just set.
  if (pageControl_) pageControl_->removePage(this);
  if (pc) pc->insertPage(this);
  PropertyChanged("PageControl");
}

// Counts hidden pages too, and is -1 for a sheet that belongs to no page control.
int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  auto& v = pageControl_->pages_;
  return int(std::find(v.begin(), v.end(), this) - v.begin());
}

void TTabSheet::SetPageIndex(int v) {
  if (!pageControl_) return;
  auto& pages = pageControl_->pages_;
  int cur = PageIndex();
  v = clampInt(v, 0, int(pages.size()) - 1);
  if (v == cur) return;
  // The clamp used the size before removal, so v is still a valid insert position in the shortened
  // list. Moving A to 2 in A, B, C leaves B, C and then gives B, C, A.
  pages.erase(pages.begin() + cur);
  pages.insert(pages.begin() + v, this);
  PropertyChanged("PageIndex");
  pageControl_->PropertyChanged("Tabs");
}

// Counts visible tabs only, so it can differ from PageIndex: with pages A, B and C and B hidden, C
// has page index 2 but tab index 1. A hidden or unattached sheet gives -1.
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
  // Must be read before the flag changes, since a hidden sheet has tab index -1. The page control
  // needs the old place to choose a neighbour.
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
  // The events follow Showing() and not the sheet's own visible flag, after the base class has
  // dealt with the change.
  if (Showing()) {
    if (OnShow) OnShow(this);
  } else if (OnHide) {
    OnHide(this);
  }
}

void TTabSheet::TextChanged() {
  TWinControl::TextChanged();
  // The caption is drawn on the tab, so the page control has to announce the change as well.
  if (pageControl_) pageControl_->PropertyChanged("Tabs");
}

// ---- TPageControl ----

TPageControl::TPageControl(TComponent* AOwner) : TCustomTabControl(AOwner) {}

TPageControl::~TPageControl() {
  // Sheets may be destroyed after this point, and a sheet with a live link would call removePage
  // on a control that is already gone.
  for (TTabSheet* p : pages_) p->pageControl_ = nullptr;
  pages_.clear();
  active_ = nullptr;
}

TTabSheet* TPageControl::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount()) indexError(Index);
  return pages_[size_t(Index)];
}

std::vector<TTabSheet*> TPageControl::visibleTabs() const {
  std::vector<TTabSheet*> v;
  for (TTabSheet* p : pages_)
    if (p->tabVisible_) v.push_back(p);
  return v;
}

// Counts visible pages, which is what the strip geometry of the base class needs; PageCount covers
// hidden ones too.
int TPageControl::tabCount() const {
  return int(std::count_if(pages_.begin(), pages_.end(), [](TTabSheet* p) { return p->tabVisible_; }));
}

std::string TPageControl::tabCaption(int Index) const {
  TTabSheet* p = TabSheet(Index);
  return p ? p->Caption() : std::string();
}

// The test of active_ is needed because TabSheet returns null for a bad index, which would
// otherwise match an empty active_.
bool TPageControl::tabActive(int Index) const { return active_ && TabSheet(Index) == active_; }

// Translates a position in the tab row into a page by skipping hidden sheets. It returns null for
// a bad index where Pages throws.
TTabSheet* TPageControl::TabSheet(int TabIndex) const {
  std::vector<TTabSheet*> tabs = visibleTabs();
  return TabIndex >= 0 && TabIndex < int(tabs.size()) ? tabs[size_t(TabIndex)] : nullptr;
}

void TPageControl::AlignControls(TRect& Rect) {
  // Replaces the incoming rectangle, so that aligned pages are laid out beside the tab strip and
  // not beneath it.
  Rect = DisplayRect();
  TCustomTabControl::AlignControls(Rect);
}

void TPageControl::insertPage(TTabSheet* p) {
  pages_.push_back(p);
  p->pageControl_ = this;
  // A newcomer that was visible before would otherwise show together with the active page.
  if (p != active_) p->SetVisible(false);
  PropertyChanged("Tabs");
  // The first visible tab becomes active by itself. If other visible tabs exist and none is
  // active, that empty choice was made earlier and is kept.
  if (!active_ && p->tabVisible_ && tabCount() == 1) changeActivePage(p);
  Realign();
}

void TPageControl::removePage(TTabSheet* p) {
  const bool destroying = HasState(csDestroying);
  TTabSheet* next = nullptr;
  if (p == active_ && !destroying) {
    // The successor is looked up while p is still in the list, because the search starts from its
    // position. The search wraps round, so a sole visible tab finds itself, which counts as no
    // successor.
    next = FindNextPage(p, true, true);
    if (next == p) next = nullptr;
  }
  auto it = std::find(pages_.begin(), pages_.end(), p);
  if (it != pages_.end()) pages_.erase(it);
  p->pageControl_ = nullptr;
  // Cleared before the switch below, so that changeActivePage does not treat the leaving sheet as
  // the old page to hide and take focus from.
  if (p == active_) active_ = nullptr;
  // During destruction only the links are tidied up; no page is activated and nothing is
  // announced.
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
    // The tab that followed the hidden one takes over, or the last one if none followed. Hiding
    // tab 1 of three leaves two and picks min(1, 1) = 1; hiding tab 2 gives min(2, 1) = 1. With no
    // tab left, idx is -1 and no page is active.
    int idx = std::min(oldTabIndex, int(tabs.size()) - 1);
    changeActivePage(idx >= 0 ? tabs[size_t(idx)] : nullptr);
  } else if (p->tabVisible_ && !active_ && tabCount() == 1) {
    // Same rule as in insertPage: a tab that appears when no other is visible and none is active
    // becomes active.
    changeActivePage(p);
  }
  Realign();
}

// Common route for every switch of page. It fires neither OnChanging nor OnChange; selectPage and
// SelectNextPage add those around the call.
void TPageControl::changeActivePage(TTabSheet* page) {
  if (page == active_) return;
  TTabSheet* old = active_;
  TCustomForm* form = GetParentForm(this);
  // Noted before the switch, while the active control of the form still tells whether the focus
  // was inside the old page.
  const bool moveFocus = form && old && form->ActiveControl() && old->ContainsControl(form->ActiveControl());
  active_ = page;
  if (page) {
    // The new page is raised and shown before the old one is hidden, so there is no moment with no
    // page on show.
    page->BringToFront();
    page->SetVisible(true);
  }
  if (old) old->SetVisible(false);
  PropertyChanged("ActivePage");
  // Checked again, because hiding the page or a listener may already have moved the focus
  // elsewhere. Otherwise the new page gets it, then this control, and if neither can take it the
  // old page is defocused.
  if (moveFocus && form->ActiveControl() && old->ContainsControl(form->ActiveControl())) {
    try {
      if (page && page->CanFocus())
        form->SetActiveControl(page);
      else if (CanFocus())
        form->SetActiveControl(this);
      else
        form->DefocusControl(old, false);
    } catch (const EInvalidOperation&) {
      // If the form rejects the chosen control, the focus is dropped and the page switch still
      // stands.
      form->DefocusControl(old, false);
    }
  }
}

void TPageControl::SetActivePage(TTabSheet* Page) {
  // A sheet of another page control is ignored, while null is accepted and leaves no page active.
  // A page with a hidden tab may be activated here, which selectPage refuses.
  if (Page && Page->pageControl_ != this) return;
  changeActivePage(Page);
}

int TPageControl::ActivePageIndex() const { return active_ ? active_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int v) {
  // An index out of range clears the active page; SetTabIndex ignores such a value instead.
  SetActivePage(v >= 0 && v < PageCount() ? pages_[size_t(v)] : nullptr);
}

int TPageControl::TabIndex() const { return active_ ? active_->TabIndex() : -1; }

void TPageControl::SetTabIndex(int v) {
  if (TTabSheet* p = TabSheet(v)) SetActivePage(p);
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const {
  const int n = PageCount();
  if (n == 0) return nullptr;
  auto it = std::find(pages_.begin(), pages_.end(), CurPage);
  // A CurPage that is not in the list, such as null, starts one step before the first candidate:
  // forward from n - 1 wraps to 0, and backward from 0 wraps to n - 1.
  int i = it == pages_.end() ? (GoForward ? n - 1 : 0) : int(it - pages_.begin());
  for (int k = 0; k < n; ++k) {
    // Adding n - 1 steps back by one without a negative remainder: with n 3, going back from 0
    // gives (0 + 2) % 3 = 2. The last of the n steps lands on CurPage again, so the result may be
    // CurPage itself.
    i = (i + (GoForward ? 1 : n - 1)) % n;
    if (!CheckTabVisible || pages_[size_t(i)]->tabVisible_) return pages_[size_t(i)];
  }
  return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
  TTabSheet* p = FindNextPage(active_, GoForward, CheckTabVisible);
  // When the search wraps back to the current page there is nothing to switch, so OnChanging is
  // not asked.
  if (p && p != active_ && CanChange()) {
    changeActivePage(p);
    Change();
  }
}

// Acts as a click on a tab: after the checks, OnChanging may refuse, then the page switches and
// OnChange follows. It returns true only if the switch was carried out.
bool TPageControl::selectPage(TTabSheet* Page) {
  if (!AcceptsInput() || !Page || Page->pageControl_ != this || !Page->tabVisible_ || Page == active_)
    return false;
  if (!CanChange()) return false;
  changeActivePage(Page);
  Change();
  return true;
}

bool TPageControl::selectTab(int TabIndex) { return selectPage(TabSheet(TabIndex)); }

// ---- TTrackBar ----

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 150, 45);
  SetTabStop(true);
}

void TTrackBar::Changed() {
  if (OnChange) OnChange(this);
}

void TTrackBar::SetMin(int v) {
  if (v == min_) return;
  min_ = v;
  // Takes the other end along, so that min_ stays at or below max_ before the position is clamped.
  // With 0 to 10, SetMin(15) gives 15 to 15 and moves the position to 15.
  if (max_ < v) max_ = v;
  PropertyChanged("Range");
  SetPosition(position_);
}

void TTrackBar::SetMax(int v) {
  if (v == max_) return;
  max_ = v;
  if (min_ > v) min_ = v;
  PropertyChanged("Range");
  // Clamps the old position to the new range. If that moves it, Position is announced and OnChange
  // fires too.
  SetPosition(position_);
}

// Code, keys and range changes all pass through here, so OnChange fires for each of them, but only
// when the clamped value differs from the current one.
void TTrackBar::SetPosition(int v) {
  v = clampInt(v, min_, max_);
  if (v == position_) return;
  position_ = v;
  PropertyChanged("Position");
  Changed();
}

void TTrackBar::SetOrientation(TTrackBarOrientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  PropertyChanged("Orientation");
  // Turning the bar swaps its sides, so 150 by 45 becomes 45 by 150. Under csLoading the swap is
  // skipped, which leaves bounds set during loading as they are.
  if (!HasState(csLoading)) SetBounds(Left(), Top(), Height(), Width());
}

void TTrackBar::SetFrequency(int v) {
  if (v == frequency_) return;
  frequency_ = v;
  PropertyChanged("Frequency");
}

void TTrackBar::SetTickStyle(TTickStyle v) {
  if (v == tickStyle_) return;
  tickStyle_ = v;
  PropertyChanged("TickStyle");
}

void TTrackBar::SetTickMarks(TTickMark v) {
  if (v == tickMarks_) return;
  tickMarks_ = v;
  PropertyChanged("TickMarks");
}

// Both ends of the selection share one notification name and are stored as given, without clamping
// to the range or to each other.
void TTrackBar::SetSelStart(int v) {
  if (v == selStart_) return;
  selStart_ = v;
  PropertyChanged("Selection");
}

void TTrackBar::SetSelEnd(int v) {
  if (v == selEnd_) return;
  selEnd_ = v;
  PropertyChanged("Selection");
}

void TTrackBar::SetThumbLength(int v) {
  if (v == thumbLength_) return;
  thumbLength_ = v;
  PropertyChanged("ThumbLength");
}

void TTrackBar::SetSliderVisible(bool v) {
  if (v == sliderVisible_) return;
  sliderVisible_ = v;
  PropertyChanged("SliderVisible");
}

void TTrackBar::SetShowSelRange(bool v) {
  if (v == showSelRange_) return;
  showSelRange_ = v;
  PropertyChanged("ShowSelRange");
}

void TTrackBar::SetTick(int Value) {
  if (Value <= min_ || Value >= max_) return;  // the ends always have ticks
  // ticks_ stays sorted and free of duplicates: with 2, 5, 9, the value 5 is found and dropped,
  // while 7 goes in before 9.
  auto it = std::lower_bound(ticks_.begin(), ticks_.end(), Value);
  if (it != ticks_.end() && *it == Value) return;
  ticks_.insert(it, Value);
  PropertyChanged("Ticks");
}

void TTrackBar::ClearTicks() {
  if (ticks_.empty()) return;
  ticks_.clear();
  PropertyChanged("Ticks");
}

// The result tells whether input was accepted, not whether the position moved.
bool TTrackBar::setPosition(int v) {
  if (!AcceptsInput()) return false;
  SetPosition(v);
  return true;
}

void TTrackBar::KeyDown(WORD& Key, TShiftState Shift) {
  // Key is passed by reference, so a change made by the base class or its handler decides which
  // case runs below.
  TWinControl::KeyDown(Key, Shift);
  switch (Key) {
    case VK_LEFT:
    // SetPosition clamps, so stepping past an end stops there.
    case VK_UP: SetPosition(position_ - lineSize_); break;
    case VK_RIGHT:
    case VK_DOWN: SetPosition(position_ + lineSize_); break;
    case VK_PRIOR: SetPosition(position_ - pageSize_); break;
    case VK_NEXT: SetPosition(position_ + pageSize_); break;
    case VK_HOME: SetPosition(min_); break;
    case VK_END: SetPosition(max_); break;
    default: break;
  }
}

// ---- TProgressBar ----

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 150, 16); }

void TProgressBar::SetRange(int AMin, int AMax) {
  // An inverted range is refused before anything is stored, unlike the track bar, which moves the
  // other end. Equal ends are accepted.
  if (AMax < AMin) throw EInvalidOperation(ClassName() + " property out of range");
  if (AMin != min_ || AMax != max_) {
    min_ = AMin;
    max_ = AMax;
    PropertyChanged("Range");
  }
  // Pulls the position into the new range, and announces Position only if that moves it.
  SetPosition(position_);
}

void TProgressBar::SetPosition(int v) {
  v = clampInt(v, min_, max_);
  if (v == position_) return;
  position_ = v;
  PropertyChanged("Position");
}

void TProgressBar::StepIt() {
  // Wraps past an end: with 0 to 100, position 95 and step 10, the sum 105 gives 0, and a negative
  // step below min_ gives max_. Landing exactly on an end stays there. The sum is made in 64 bits
  // so that it cannot overflow before the test.
  int64_t p = int64_t(position_) + step_;
  if (p > max_) p = min_;
  if (p < min_) p = max_;
  SetPosition(int(p));
}

void TProgressBar::StepBy(int Delta) {
  int64_t p = int64_t(position_) + Delta;
  // Stops at the ends where StepIt wraps: 95 plus 10 gives 100 in a range of 0 to 100.
  SetPosition(int(std::clamp<int64_t>(p, min_, max_)));
}

void TProgressBar::SetSmooth(bool v) {
  if (v == smooth_) return;
  smooth_ = v;
  PropertyChanged("Smooth");
}

void TProgressBar::SetOrientation(TProgressBarOrientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  PropertyChanged("Orientation");
}

void TProgressBar::SetStyle(TProgressBarStyle v) {
  if (v == style_) return;
  style_ = v;
  PropertyChanged("Style");
}

void TProgressBar::SetState(TProgressBarState v) {
  if (v == state_) return;
  state_ = v;
  PropertyChanged("State");
}

void TProgressBar::SetBarColor(TColor v) {
  if (v == barColor_) return;
  barColor_ = v;
  PropertyChanged("BarColor");
}

void TProgressBar::SetBackgroundColor(TColor v) {
  if (v == backgroundColor_) return;
  backgroundColor_ = v;
  PropertyChanged("BackgroundColor");
}

// ---- TStatusBar ----

void TStatusPanel::changed() { owner_->changed(); }

void TStatusPanel::SetText(const std::string& v) {
  if (v == text_) return;
  text_ = v;
  changed();
}

void TStatusPanel::SetWidth(int v) {
  if (v == width_) return;
  width_ = v;
  changed();
}

void TStatusPanel::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  changed();
}

void TStatusPanel::SetBevel(TStatusPanelBevel v) {
  if (v == bevel_) return;
  bevel_ = v;
  changed();
}

void TStatusPanel::SetStyle(TStatusPanelStyle v) {
  if (v == style_) return;
  style_ = v;
  changed();
}

// Found by comparing addresses in the owner's list, so the result follows insertions and deletions
// without a stored index.
int TStatusPanel::Index() const {
  auto& v = owner_->panels_;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == this) return int(i);
  return -1;
}

TStatusPanels::~TStatusPanels() = default;

void TStatusPanels::changed() {
  // Inside an update block the change is only remembered, and EndUpdate sends one notification for
  // all of them.
  if (updating_ > 0) {
    pending_ = true;
    return;
  }
  bar_.PropertyChanged("Panels");
}

void TStatusPanels::EndUpdate() {
  // Only the outermost call acts, and only if a change was held back; a surplus call finds the
  // counter at 0 and does nothing. The counter must reach 0 before changed() runs, or the change
  // would be marked pending again.
  if (updating_ > 0 && --updating_ == 0 && pending_) {
    pending_ = false;
    changed();
  }
}

TStatusPanel* TStatusPanels::Add() { return Insert(Count()); }

TStatusPanel* TStatusPanels::Insert(int Index) {
  // Out-of-range values are clamped here, so -1 inserts in front and a large value appends; Items
  // and Delete throw instead. The list owns the panel, and the returned pointer lasts until the
  // panel is deleted.
  Index = clampInt(Index, 0, Count());
  panels_.insert(panels_.begin() + Index, std::unique_ptr<TStatusPanel>(new TStatusPanel(*this)));
  changed();
  return panels_[size_t(Index)].get();
}

TStatusPanel* TStatusPanels::Items(int Index) const {
  if (Index < 0 || Index >= Count()) indexError(Index);
  return panels_[size_t(Index)].get();
}

void TStatusPanels::Delete(int Index) {
  if (Index < 0 || Index >= Count()) indexError(Index);
  panels_.erase(panels_.begin() + Index);
  changed();
}

void TStatusPanels::Clear() {
  if (panels_.empty()) return;
  panels_.clear();
  changed();
}

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner), panels_(*this) {
  SetBounds(0, 0, 185, 19);
  SetColor(clBtnFace);
  SetAlign(alBottom);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool v) {
  if (v == simplePanel_) return;
  simplePanel_ = v;
  PropertyChanged("SimplePanel");
}

void TStatusBar::SetSimpleText(const std::string& v) {
  if (v == simpleText_) return;
  simpleText_ = v;
  PropertyChanged("SimpleText");
}

void TStatusBar::SetSizeGrip(bool v) {
  if (v == sizeGrip_) return;
  sizeGrip_ = v;
  PropertyChanged("SizeGrip");
}

TRect TStatusBar::PanelRect(int Index) const {
  if (Index < 0 || Index >= panels_.Count()) return {};
  int x = 0;
  for (int i = 0; i < Index; ++i) x += panels_.Items(i)->Width();
  // The last panel ignores its own width and fills the bar: widths 50, 60 and 50 in a client width
  // of 300 give 0 to 50, 50 to 110 and 110 to 300. The max keeps the width from going negative
  // when earlier panels already pass the edge.
  int right = Index == panels_.Count() - 1 ? std::max(x, ClientWidth()) : x + panels_.Items(Index)->Width();
  return {x, 0, right, ClientHeight()};
}

int TStatusBar::paint() {
  canvas_.ClearOps();
  canvas_.Font()->Assign(Font());
  canvas_.Brush()->SetStyle(bsSolid);
  canvas_.Brush()->SetColor(Color());
  // In simple mode the panels are left alone and the whole bar counts as one drawn part.
  if (simplePanel_) {
    canvas_.FillRect(ClientRect());
    canvas_.TextOut(2, 2, simpleText_);
    return 1;
  }
  for (int i = 0; i < panels_.Count(); ++i) {
    TStatusPanel* p = panels_.Items(i);
    TRect r = PanelRect(i);
    // An owner-draw panel without a handler falls through to the ordinary text drawing.
    if (p->Style() == psOwnerDraw && OnDrawPanel) {
      OnDrawPanel(this, p, r);
    } else {
      canvas_.FillRect(r);
      canvas_.TextOut(r.Left + 2, r.Top + 2, p->Text());
    }
  }
  return panels_.Count();
}

// ---- TTextAttributes, TParaAttributes ----

TTextAttributesData TTextAttributes::data() const {
  // One class serves two sources: the selection of the editor, or the editor's default attributes.
  return type_ == atSelected ? owner_.selectionAttributes() : owner_.defAttrs_;
}

// Each setter passes a small function that edits only its own field. A selection can hold several
// attribute sets, and this way a bold word and a plain one can both turn red while keeping their
// other attributes.
void TTextAttributes::change(const std::function<void(TTextAttributesData&)>& f) {
  if (type_ == atSelected) {
    owner_.formatSelection(f);
  } else {
    TTextAttributesData before = owner_.defAttrs_;
    f(owner_.defAttrs_);
    // Setting a default to the value it already has is not announced.
    if (!(before == owner_.defAttrs_)) owner_.defaultsChanged();
  }
}

void TTextAttributes::SetColor(TColor v) {
  change([v](TTextAttributesData& d) { d.Color = v; });
}

void TTextAttributes::SetName(const std::string& v) {
  change([&v](TTextAttributesData& d) { d.Name = v; });
}

void TTextAttributes::SetSize(int v) {
  change([v](TTextAttributesData& d) { d.Size = v; });
}

void TTextAttributes::SetStyle(TFontStyles v) {
  change([v](TTextAttributesData& d) { d.Style = v; });
}

void TTextAttributes::Assign(const TFont& Source) {
  // The values are positional and must stay in the order of the struct's fields: color, name,
  // size, style.
  TTextAttributesData s{Source.Color(), Source.Name(), Source.Size(), Source.Style()};
  change([&s](TTextAttributesData& d) { d = s; });
}

void TTextAttributes::Assign(const TTextAttributes& Source) {
  if (&Source == this) return;
  // Taken as a copy first, because Source may read from the same editor that change is about to
  // alter.
  TTextAttributesData s = Source.data();
  change([&s](TTextAttributesData& d) { d = s; });
}

void TTextAttributes::AssignTo(TFont& Dest) const {
  // Read once, since for a selection each call looks the attributes up again.
  TTextAttributesData d = data();
  Dest.SetColor(d.Color);
  Dest.SetName(d.Name);
  Dest.SetSize(d.Size);
  Dest.SetStyle(d.Style);
}

// With several paragraphs selected, the getters report the first one only, while the setters below
// change all of them.
TAlignment TParaAttributes::Alignment() const { return owner_.firstPara().alignment; }
int TParaAttributes::FirstIndent() const { return owner_.firstPara().firstIndent; }
int TParaAttributes::LeftIndent() const { return owner_.firstPara().leftIndent; }
int TParaAttributes::RightIndent() const { return owner_.firstPara().rightIndent; }
TNumberingStyle TParaAttributes::Numbering() const { return TNumberingStyle(owner_.firstPara().numbering); }

void TParaAttributes::SetAlignment(TAlignment v) {
  owner_.formatParagraphs([v](auto& p) { p.alignment = v; });
}
void TParaAttributes::SetFirstIndent(int v) {
  owner_.formatParagraphs([v](auto& p) { p.firstIndent = v; });
}
void TParaAttributes::SetLeftIndent(int v) {
  owner_.formatParagraphs([v](auto& p) { p.leftIndent = v; });
}
void TParaAttributes::SetRightIndent(int v) {
  owner_.formatParagraphs([v](auto& p) { p.rightIndent = v; });
}
void TParaAttributes::SetNumbering(TNumberingStyle v) {
  // Kept as a plain int in the paragraph record; Numbering() casts it back.
  owner_.formatParagraphs([v](auto& p) { p.numbering = int(v); });
}

// ---- TCustomRichEdit ----

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner) : TCustomMemo(AOwner) {
  keepAttrs_ = true;
  // Entry 0 holds the default attributes and has to exist before the break of the first line
  // refers to it.
  table_.push_back(defAttrs_);
  lines_[0].breakAttr = 0;
}

TCustomRichEdit::~TCustomRichEdit() = default;

// Characters store a 16-bit index into table_ instead of a full attribute set. Equal sets get the
// same index, so comparing indices is enough to compare formatting. Entries are appended and not
// moved, which keeps stored indices valid. Once the table holds 65535 entries, a set not yet in it
// falls back to entry 0.
uint16_t TCustomRichEdit::intern(const TTextAttributesData& d) const {
  for (size_t i = 0; i < table_.size(); ++i)
    if (table_[i] == d) return uint16_t(i);
  if (table_.size() >= 0xFFFF) return 0;
  table_.push_back(d);
  return uint16_t(table_.size() - 1);
}

uint16_t TCustomRichEdit::defaultAttr() const { return intern(defAttrs_); }

uint16_t TCustomRichEdit::attrAt(int pos) const {
  int line, col;
  locate(pos, line, col);
  const Line& L = lines_[size_t(line)];
  // The position after the last character of a line stands for its break: in "abc", columns 0 to 2
  // read attrs and column 3 reads breakAttr.
  return size_t(col) < L.text.size() ? L.attrs[size_t(col)] : L.breakAttr;
}

// Chooses the formatting of inserted text. Replaced text passes on that of its first character,
// then comes a format set at this very caret position, then the character before. At the start of
// the text the first character decides, or the line break if that line is empty.
uint16_t TCustomRichEdit::insertAttr(int start, int len) const {
  if (len > 0) return attrAt(start);
  if (pending_ && start == pendingPos_) return pendingAttr_;
  if (start > 0) return attrAt(start - 1);
  return attrAt(0);
}

void TCustomRichEdit::storedReplace(int start, int len, std::string_view s) {
  // Decided before the base call, which may change the pending state while it edits the text.
  const bool usePending = pending_ && len == 0 && start == pendingPos_;
  TCustomMemo::storedReplace(start, len, s);
  // The pending position moves along with the insertion, so two bytes typed at 5 move it to 7 and
  // further typing there keeps the chosen format.
  if (usePending) pendingPos_ = start + int(s.size());
}

void TCustomRichEdit::storedAssign(std::string_view s) {
  // The whole text is replaced, so a format waiting at an old position has lost its place.
  pending_ = false;
  TCustomMemo::storedAssign(s);
}

void TCustomRichEdit::caretMoved() {
  TCustomMemo::caretMoved();
  // A format chosen without a selection lasts only while the caret stays put and nothing is
  // selected.
  if (pending_ && (SelStart() != pendingPos_ || SelLength() != 0)) pending_ = false;
  if (SelStart() != lastSelStart_ || SelLength() != lastSelLength_) {
    // Stored before the handler runs, so a handler that moves the caret again is compared with
    // current values.
    lastSelStart_ = SelStart();
    lastSelLength_ = SelLength();
    if (OnSelectionChange) OnSelectionChange(this);
  }
}

void TCustomRichEdit::defaultsChanged() {
  // An empty text has no characters to carry attributes, so its line break takes the new defaults,
  // and insertAttr hands them to the first text typed. Existing text keeps its formatting.
  if (GetTextLen() == 0) lines_[0].breakAttr = intern(defAttrs_);
  PropertyChanged("DefAttributes");
}

// With a selection this reports its first character; without one, the attributes that text typed
// at the caret would get.
TTextAttributesData TCustomRichEdit::selectionAttributes() const {
  if (SelLength() > 0) return table_[attrAt(SelStart())];
  return table_[insertAttr(SelStart(), 0)];
}

void TCustomRichEdit::formatSelection(const std::function<void(TTextAttributesData&)>& change) {
  // Remembers the result for each old index, so a long selection changes and interns each distinct
  // set only once.
  std::map<uint16_t, uint16_t> mapped;
  auto remap = [&](uint16_t a) {
    auto it = mapped.find(a);
    if (it != mapped.end()) return it->second;
    // Works on a copy, because text outside the selection may still refer to entry a.
    TTextAttributesData d = table_[a];
    change(d);
    uint16_t b = intern(d);
    mapped.emplace(a, b);
    return b;
  };
  if (SelLength() == 0) {
    // With nothing selected no text changes; the new format waits for an insertion at this
    // position.
    pendingAttr_ = remap(insertAttr(SelStart(), 0));
    pending_ = true;
    pendingPos_ = SelStart();
    return;
  }
  int l0, c0, l1, c1;
  locate(SelStart(), l0, c0);
  locate(SelStart() + SelLength(), l1, c1);
  for (int l = l0; l <= l1; ++l) {
    Line& L = lines_[size_t(l)];
    int from = l == l0 ? c0 : 0;
    int to = l == l1 ? c1 : int(L.text.size());
    for (int c = from; c < to; ++c) L.attrs[size_t(c)] = remap(L.attrs[size_t(c)]);
    // Breaks inside the selection are formatted too; the break of the last line lies beyond its
    // end.
    if (l < l1) L.breakAttr = remap(L.breakAttr);
  }
  PropertyChanged("Attributes");
}

// Both ends are inclusive, and without a selection both are the caret's line, so paragraph
// formatting needs no selection.
void TCustomRichEdit::paraRange(int& first, int& last) const {
  first = LineFromChar(SelStart());
  last = LineFromChar(SelStart() + SelLength());
}

// The result refers into lines_, so it should be read before the text changes.
const TCustomMemo::Para& TCustomRichEdit::firstPara() const {
  int first, last;
  paraRange(first, last);
  return lines_[size_t(first)].para;
}

void TCustomRichEdit::formatParagraphs(const std::function<void(Para&)>& change) {
  int first, last;
  paraRange(first, last);
  bool any = false;
  for (int l = first; l <= last; ++l) {
    // Compared with the state before, so that all lines together cause one notification, and none
    // if nothing changed.
    Para before = lines_[size_t(l)].para;
    change(lines_[size_t(l)].para);
    any = any || !(before == lines_[size_t(l)].para);
  }
  if (any) PropertyChanged("Paragraph");
}

void TCustomRichEdit::SetPlainText(bool v) {
  if (v == plainText_) return;
  plainText_ = v;
  PropertyChanged("PlainText");
}

std::vector<TRichEditRun> TCustomRichEdit::lineAttributes(int Line) const {
  if (Line < 0 || Line >= LineCount()) indexError(Line);
  const auto& L = lines_[size_t(Line)];
  std::vector<TRichEditRun> runs;
  // An empty line still yields one run of length 0, which carries the attributes of its break.
  if (L.text.empty()) {
    runs.push_back({0, 0, table_[L.breakAttr]});
    return runs;
  }
  int start = 0;
  // Goes one step past the last character, so that the final run is closed inside the loop; the
  // length test comes first and keeps attrs from being read there. The indices 1, 1, 2 give a run
  // of length 2 at 0 and one of length 1 at 2.
  for (int c = 1; c <= int(L.text.size()); ++c) {
    if (c == int(L.text.size()) || L.attrs[size_t(c)] != L.attrs[size_t(start)]) {
      runs.push_back({start, c - start, table_[L.attrs[size_t(start)]]});
      start = c;
    }
  }
  return runs;
}

TTextAttributesData TCustomRichEdit::charAttributes(int Pos) const { return table_[attrAt(Pos)]; }

int TCustomRichEdit::FindText(const std::string& SearchStr, int StartPos, int Length,
                              TSearchTypes Options) const {
  if (SearchStr.empty()) return -1;
  std::string text = GetText();
  const int total = int(text.size());
  StartPos = clampInt(StartPos, 0, total);
  // A negative Length searches to the end of the text. Otherwise a match has to lie wholly between
  // StartPos and end, so one that only begins inside does not count.
  int end = Length < 0 ? total : clampInt(StartPos + Length, StartPos, total);
  std::string hay = text, needle = SearchStr;
  if (!(Options & stMatchCase)) {
    hay = AnsiUpperCase(hay);
    needle = AnsiUpperCase(needle);
  }
  auto isWordChar = [](char c) {
    // isalnum is defined for unsigned char values only, and a plain char may be negative. Bytes
    // from 0xC0 up count as word characters whatever isalnum says.
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || u >= 0xC0;
  };
  for (size_t p = hay.find(needle, size_t(StartPos)); p != std::string::npos && int(p + needle.size()) <= end;
       p = hay.find(needle, p + 1)) {
    if (Options & stWholeWord) {
      // The neighbours come from the full text, not just the searched range, so a word that runs
      // past end is still seen as longer. Searching for "cat" in "concatenate" is rejected because
      // of the n before it.
      bool before = p > 0 && isWordChar(hay[p - 1]);
      bool after = p + needle.size() < hay.size() && isWordChar(hay[p + needle.size()]);
      if (before || after) continue;
    }
    return int(p);
  }
  return -1;
}

// ---- TTreeNode ----

TTreeNode::~TTreeNode() = default;

// The list that owns this node, chosen by parent_, which is null for a root.
std::vector<std::unique_ptr<TTreeNode>>& TTreeNode::siblings() const { return owner_->listOf(parent_); }

void TTreeNode::SetText(const std::string& v) {
  if (v == text_) return;
  text_ = v;
  owner_->changed();
}

void TTreeNode::SetImageIndex(int v) {
  if (v == imageIndex_) return;
  imageIndex_ = v;
  owner_->changed();
}

TTreeNode* TTreeNode::Item(int Index) const {
  if (Index < 0 || Index >= Count()) indexError(Index);
  return children_[size_t(Index)].get();
}

int TTreeNode::Index() const {
  auto& s = siblings();
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i].get() == this) return int(i);
  return -1;
}

// Counts the ancestors, so a root has level 0.
int TTreeNode::Level() const {
  int n = 0;
  for (TTreeNode* p = parent_; p; p = p->parent_) ++n;
  return n;
}

// Position in GetNext order over the whole tree, the inverse of TTreeNodes::Item. It walks from
// the first node, so the cost grows with the position.
int TTreeNode::AbsoluteIndex() const {
  int n = 0;
  for (TTreeNode* x = owner_->GetFirstNode(); x; x = x->GetNext(), ++n)
    if (x == this) return n;
  return -1;
}

TTreeNode* TTreeNode::getNextSibling() const {
  auto& s = siblings();
  int i = Index();
  return i + 1 < int(s.size()) ? s[size_t(i + 1)].get() : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
  int i = Index();
  return i > 0 ? siblings()[size_t(i - 1)].get() : nullptr;
}

// Visits a node before its children: first child, then next sibling, then the next sibling of the
// nearest ancestor that has one. For A with children B and C, followed by D, the order is A, B, C,
// D. Collapsed nodes are included.
TTreeNode* TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front().get();
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* s = n->getNextSibling()) return s;
  return nullptr;
}

void TTreeNode::SetExpanded(bool v) {
  if (v == expanded_) return;
  expanded_ = v;
  TTreeView& view = owner_->view_;
  view.PropertyChanged("Items");
  if (v) {
    if (view.OnExpanded) view.OnExpanded(&view, this);
  } else if (view.OnCollapsed) {
    view.OnCollapsed(&view, this);
  }
}

void TTreeNode::Expand(bool Recurse) {
  SetExpanded(true);
  // The node itself comes first, so its OnExpanded fires before those of its descendants.
  if (Recurse)
    for (auto& c : children_) c->Expand(true);
}

void TTreeNode::Collapse(bool Recurse) {
  SetExpanded(false);
  if (Recurse)
    for (auto& c : children_) c->Collapse(true);
}

bool TTreeNode::Selected() const { return owner_->view_.Selected() == this; }

// Passing false acts only if this node is the selected one, so it cannot drop the selection of
// another node.
void TTreeNode::SetSelected(bool v) {
  if (v)
    owner_->view_.SetSelected(this);
  else if (Selected())
    owner_->view_.SetSelected(nullptr);
}

TTreeView* TTreeNode::TreeView() const { return &owner_->view_; }

// Each Delete takes the node out of children_, so the loop looks at the list afresh every time and
// holds no iterator across a deletion.
void TTreeNode::DeleteChildren() {
  while (!children_.empty()) children_.back()->Delete();
}

void TTreeNode::Delete() {
  // This object is destroyed further down, so owner and view are kept in locals for the steps that
  // follow.
  TTreeNodes* owner = owner_;
  TTreeView& view = owner->view_;
  bool hadSelection = false;
  // Walks up from the selected node, so that deleting one of its ancestors counts as losing the
  // selection too.
  for (TTreeNode* s = view.selected_; s; s = s->parent_)
    if (s == this) hadSelection = true;
  TTreeNode* replacement = nullptr;
  const bool quiet = owner->clearing_ || view.HasState(csDestroying);
  if (hadSelection) {
    if (!quiet) {
      // Next sibling, previous sibling, then parent: all of them lie outside the subtree that is
      // about to go.
      replacement = getNextSibling();
      if (!replacement) replacement = getPrevSibling();
      if (!replacement) replacement = parent_;
    }
    // Cleared before OnDeletion is fired from removing, so that selected_ no longer refers to a
    // node on its way out.
    view.selected_ = nullptr;
  }
  owner->removing(this);
  auto& s = siblings();
  auto it = std::find_if(s.begin(), s.end(), [this](const std::unique_ptr<TTreeNode>& p) { return p.get() == this; });
  // Ownership moves out of the list first, so the list is already whole again when the subtree is
  // torn down.
  std::unique_ptr<TTreeNode> doomed = std::move(*it);
  s.erase(it);
  doomed.reset();  // this node is gone from here on
  if (hadSelection && !quiet) {
    // Set directly and not through SetSelected, so OnChanging is not asked and cannot refuse: the
    // old node no longer exists.
    view.selected_ = replacement;
    view.PropertyChanged("Selected");
    if (view.OnChange) view.OnChange(&view, replacement);
  }
  owner->changed();
}

// ---- TTreeNodes ----

TTreeNodes::~TTreeNodes() {
  clearing_ = true;
  roots_.clear();
}

void TTreeNodes::changed() {
  if (updating_ == 0) view_.PropertyChanged("Items");
}

void TTreeNodes::EndUpdate() {
  // The outermost call announces Items even if nothing changed, as no pending flag is kept here.
  if (updating_ > 0 && --updating_ == 0) changed();
}

void TTreeNodes::removing(TTreeNode* node) {
  // Children first, then the node; every one counted out and reported.
  for (auto& c : node->children_) removing(c.get());
  --count_;
  if (view_.OnDeletion && !view_.HasState(csDestroying)) view_.OnDeletion(&view_, node);
}

// All the Add and Insert variants end here. A null parent stands for the root list, and the index
// is clamped to the bounds of the list.
TTreeNode* TTreeNodes::insertAt(TTreeNode* parent, int index, const std::string& S, void* Ptr) {
  auto& list = listOf(parent);
  index = clampInt(index, 0, int(list.size()));
  auto node = std::unique_ptr<TTreeNode>(new TTreeNode(this, parent));
  node->text_ = S;
  node->data_ = Ptr;
  // Kept aside because node is empty once it has been moved into the list.
  TTreeNode* raw = node.get();
  list.insert(list.begin() + index, std::move(node));
  ++count_;
  changed();
  return raw;
}

TTreeNode* TTreeNodes::Add(TTreeNode* Sibling, const std::string& S) { return AddObject(Sibling, S, nullptr); }

TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const std::string& S, void* Ptr) {
  // Sibling only picks the level; the new node goes to the end of that level, not next to Sibling.
  // Null means the roots.
  TTreeNode* parent = Sibling ? Sibling->parent_ : nullptr;
  return insertAt(parent, int(listOf(parent).size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const std::string& S) {
  return insertAt(Sibling ? Sibling->parent_ : nullptr, 0, S, nullptr);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const std::string& S) { return AddChildObject(Parent, S, nullptr); }

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const std::string& S, void* Ptr) {
  return insertAt(Parent, int(listOf(Parent).size()), S, Ptr);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const std::string& S) { return insertAt(Parent, 0, S, nullptr); }

TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const std::string& S) {
  if (!Sibling) return Add(nullptr, S);
  // The new node takes the index of Sibling, which pushes Sibling back by one.
  return insertAt(Sibling->parent_, Sibling->Index(), S, nullptr);
}

void TTreeNodes::Delete(TTreeNode* Node) {
  if (Node) Node->Delete();
}

void TTreeNodes::Clear() {
  if (roots_.empty()) return;
  clearing_ = true;
  bool hadSelection = view_.selected_ != nullptr;
  view_.selected_ = nullptr;
  // All nodes are reported while the whole tree still exists, and only then is it freed.
  for (auto& r : roots_) removing(r.get());
  roots_.clear();
  count_ = 0;
  clearing_ = false;
  if (hadSelection) view_.PropertyChanged("Selected");
  changed();
}

TTreeNode* TTreeNodes::Item(int Index) const {
  if (Index < 0 || Index >= count_) indexError(Index);
  TTreeNode* n = GetFirstNode();
  // Starts from the first node on each call, so a loop over all nodes is cheaper with GetNext than
  // with a rising index.
  for (int i = 0; i < Index && n; ++i) n = n->GetNext();
  return n;
}

// ---- TTreeView ----

TTreeView::TTreeView(TComponent* AOwner) : TWinControl(AOwner), items_(*this) {
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
}

TTreeView::~TTreeView() { selected_ = nullptr; }

void TTreeView::SetSelected(TTreeNode* Node) {
  if (Node == selected_) return;
  // A node of another tree is ignored; null is accepted and clears the selection.
  if (Node && Node->owner_ != &items_) return;
  bool allow = true;
  // OnChanging is asked for changes made by code as well, so the caller cannot assume that the
  // node was selected.
  if (OnChanging) OnChanging(this, Node, allow);
  if (!allow) return;
  selected_ = Node;
  PropertyChanged("Selected");
  if (OnChange) OnChange(this, Node);
}

void TTreeView::SetShowLines(bool v) {
  if (v == showLines_) return;
  showLines_ = v;
  PropertyChanged("ShowLines");
}

void TTreeView::SetShowRoot(bool v) {
  if (v == showRoot_) return;
  showRoot_ = v;
  PropertyChanged("ShowRoot");
}

void TTreeView::SetShowButtons(bool v) {
  if (v == showButtons_) return;
  showButtons_ = v;
  PropertyChanged("ShowButtons");
}

void TTreeView::SetRowSelect(bool v) {
  if (v == rowSelect_) return;
  rowSelect_ = v;
  PropertyChanged("RowSelect");
}

void TTreeView::FullExpand() {
  for (TTreeNode* n = items_.GetFirstNode(); n; n = n->GetNext())
    if (n->HasChildren()) n->SetExpanded(true);
}

void TTreeView::FullCollapse() {
  // GetNext does not depend on the expanded state, so collapsing a node does not cut its
  // descendants out of the walk.
  for (TTreeNode* n = items_.GetFirstNode(); n; n = n->GetNext()) n->SetExpanded(false);
}

bool TTreeView::selectNode(TTreeNode* Node) {
  if (!AcceptsInput() || !Node || Node->owner_ != &items_) return false;
  SetSelected(Node);
  // A handler may have refused the change, so success is judged by the selection itself.
  return selected_ == Node;
}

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

void TListItem::SetSelected(bool v) {
  if (v == selected_) return;
  // The flag is left to itemSelecting, which has to deselect other items first in a
  // single-selection list.
  owner_->view_.itemSelecting(this, v);
}

void TListItem::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  owner_->view_.itemChanged(this, ctState);
}

void TListItem::SetFocused(bool v) {
  if (v == focused_) return;
  // At most one item has the focus, so it is taken from the others before being set here.
  if (v)
    for (auto& i : owner_->items_) i->focused_ = false;
  focused_ = v;
  owner_->view_.PropertyChanged("ItemFocused");
}

int TListItem::Index() const { return owner_->IndexOf(this); }

// Destroys this item, so the caller must not use it afterwards.
void TListItem::Delete() { owner_->Delete(Index()); }

TListItems::~TListItems() {
  clearing_ = true;
  items_.clear();
}

void TListItems::changed() {
  if (updating_ == 0) view_.PropertyChanged("Items");
}

void TListItems::EndUpdate() {
  if (updating_ > 0 && --updating_ == 0) changed();
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int Index) {
  // Clamped like the status panels: a negative index inserts in front, and one past the end
  // appends.
  Index = clampInt(Index, 0, Count());
  items_.insert(items_.begin() + Index, std::unique_ptr<TListItem>(new TListItem(this)));
  changed();
  return items_[size_t(Index)].get();
}

TListItem* TListItems::Item(int Index) const {
  if (Index < 0 || Index >= Count()) indexError(Index);
  return items_[size_t(Index)].get();
}

int TListItems::IndexOf(const TListItem* Item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == Item) return int(i);
  return -1;
}

void TListItems::Delete(int Index) {
  if (Index < 0 || Index >= Count()) indexError(Index);
  items_.erase(items_.begin() + Index);
  changed();
}

void TListItems::Clear() {
  if (items_.empty()) return;
  items_.clear();
  changed();
}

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

// Found by address among the view's columns, so it stays right after deletions.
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
  if (Index < 0 || Index >= Count()) indexError(Index);
  return columns_[size_t(Index)].get();
}

void TListColumns::Delete(int Index) {
  if (Index < 0 || Index >= Count()) indexError(Index);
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

void TListView::itemChanged(TListItem* item, TItemChange change) {
  PropertyChanged("Items");
  if (OnChange && !HasState(csDestroying)) OnChange(this, item, change);
}

void TListView::itemSelecting(TListItem* item, bool v) {
  if (v && !multiSelect_) {
    // The inner call passes false and so skips this block, which keeps the recursion one level
    // deep. The events of the deselected items come before those of the new one.
    for (auto& other : items_.items_)
      if (other.get() != item && other->selected_) itemSelecting(other.get(), false);
  }
  item->selected_ = v;
  // Selecting an item also moves the focus to it; deselecting leaves the focus where it is.
  if (v) item->SetFocused(true);
  PropertyChanged("Selected");
  if (OnSelectItem) OnSelectItem(this, item, v);
  if (OnChange) OnChange(this, item, ctState);
}

// With several items selected, this is the first in list order.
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
  if (Item->owner_ != &items_) return;
  // Already the sole selection, so no events are fired.
  if (Item->selected_ && SelCount() == 1) return;
  // Done here because itemSelecting leaves other items alone when multiSelect_ is on, and this
  // setter has to end with one item selected.
  for (auto& other : items_.items_)
    if (other.get() != Item && other->selected_) itemSelecting(other.get(), false);
  Item->SetSelected(true);
}

int TListView::ItemIndex() const {
  TListItem* s = Selected();
  return s ? s->Index() : -1;
}

// An index out of range clears the selection and does not throw.
void TListView::SetItemIndex(int v) { SetSelected(v >= 0 && v < items_.Count() ? items_.Item(v) : nullptr); }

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
  // Ctrl toggles one item and keeps the rest: with 1 and 3 selected, Ctrl on 3 leaves 1. Any other
  // click makes the item the sole selection.
  if (multiSelect_ && (Shift & ssCtrl))
    item->SetSelected(!item->Selected());
  else
    SetSelected(item);
  Click();
  return true;
}

// ---- TUpDown ----

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 17, 25); }

TUpDown::~TUpDown() {
  // Withdraws the request made in SetAssociate, so the buddy does not notify an object that is
  // gone.
  if (associate_) RemoveFreeNotification(associate_);
}

void TUpDown::SetMin(int v) {
  if (v == min_) return;
  min_ = v;
  PropertyChanged("Range");
  SetPosition(position_);
}

void TUpDown::SetMax(int v) {
  if (v == max_) return;
  max_ = v;
  PropertyChanged("Range");
  SetPosition(position_);
}

void TUpDown::SetPosition(int v) {
  // The limits may be given in either order and are sorted before clamping, so min_ 10 and max_ 0
  // still allow 0 to 10.
  v = clampInt(v, std::min(min_, max_), std::max(min_, max_));
  if (v == position_) return;
  position_ = v;
  PropertyChanged("Position");
  updateAssociate();
}

void TUpDown::SetThousands(bool v) {
  if (v == thousands_) return;
  thousands_ = v;
  updateAssociate();
}

void TUpDown::SetOrientation(TUDOrientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  PropertyChanged("Orientation");
}

void TUpDown::SetAlignButton(TUDAlignButton v) {
  if (v == alignButton_) return;
  alignButton_ = v;
  PropertyChanged("AlignButton");
}

void TUpDown::SetAssociate(TWinControl* v) {
  if (v == associate_) return;
  if (associate_) RemoveFreeNotification(associate_);
  associate_ = v;
  PropertyChanged("Associate");
  if (!v) return;
  // Asks to be told when the buddy is destroyed; Notification then clears associate_.
  v->FreeNotification(this);
  // Sit beside the buddy, which gives up the room.
  if (Parent() != v->Parent()) SetParent(v->Parent());
  const int w = Width();
  if (alignButton_ == udRight) {
    // The buddy shrinks first, because its new right edge gives the place of the buttons. A buddy
    // at 10 with width 100 and w 17 becomes 83 wide, and the buttons start at 93.
    v->SetWidth(std::max(0, v->Width() - w));
    SetBounds(v->Left() + v->Width(), v->Top(), w, v->Height());
  } else {
    // The buttons take the buddy's left edge before the buddy is shifted: from 10 and width 100
    // with w 17, the buddy moves to 27 and becomes 83 wide.
    SetBounds(v->Left(), v->Top(), w, v->Height());
    v->SetBounds(v->Left() + w, v->Top(), std::max(0, v->Width() - w), v->Height());
  }
  updateAssociate();
}

void TUpDown::updateAssociate() {
  if (!associate_) return;
  // Widened before negating, since the magnitude of the lowest int does not fit in an int.
  std::string digits = IntToStr(position_ < 0 ? -int64_t(position_) : int64_t(position_));
  // Works from the right: 1234567 gets a comma at 4 and then at 1, giving 1,234,567. The sign is
  // added afterwards, so it is not counted as a digit.
  if (thousands_)
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), 1, ',');
  associate_->SetText(position_ < 0 ? "-" + digits : digits);
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == associate_) associate_ = nullptr;
}

bool TUpDown::clickButton(TUDBtnType Button) {
  if (!AcceptsInput()) return false;
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  // A refused click was still taken as input, so the result is true.
  if (!allow) return true;
  const int lo = std::min(min_, max_), hi = std::max(min_, max_);
  // Added in 64 bits, so a position near the limits of int cannot overflow before it is compared.
  int64_t p = int64_t(position_) + (Button == btNext ? increment_ : -int64_t(increment_));
  if (p > hi)
    p = wrap_ ? lo : hi;
  else if (p < lo)
    p = wrap_ ? hi : lo;
  SetPosition(int(p));
  // Fires even when the position stayed the same, for example at an end without wrapping.
  if (OnClick) OnClick(this, Button);
  return true;
}
