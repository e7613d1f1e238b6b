#pragma once
// Tab controls and page controls with their tab sheets: the tab strip, the pages in
// order and the active one, changed by code or chosen as the user. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/strings.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"
#include "vcl/standard_control_types.h"

class TCustomTabControl;
class TPageControl;
class TTabSheet;

enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
using TDrawTabEvent =
    std::function<void(TCustomTabControl* Control, int TabIndex, const TRect& Rect, bool Active)>;

// ---- Tab controls ----

// The tab strip: its look, the change events and the drawing of the tabs. paint() draws each
// visible tab on Canvas (OwnerDraw: OnDrawTab, else fill and caption) and returns how many.
// Tabs are laid out in the model's font metrics: TabWidth (0: caption width + 12) along the
// strip, TabHeight (0: line height + 6) across it.
class TCustomTabControl : public TWinControl {
 public:
  explicit TCustomTabControl(TComponent* AOwner);
  RTL_CLASS_NAME(TCustomTabControl, TWinControl)

  TTabPosition TabPosition() const { return tabPosition_; }
  void SetTabPosition(TTabPosition v);
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle v);
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int v);
  int TabHeight() const { return tabHeight_; }
  void SetTabHeight(int v);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool v);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool v);
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool v);

  // Rectangle of visible tab Index (empty outside) and the client area below the tabs.
  TRect TabRect(int Index) const;
  TRect DisplayRect() const;

  TCanvas* Canvas() { return &canvas_; }
  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;
  TDrawTabEvent OnDrawTab;

  int paint();

 protected:
  virtual int tabCount() const = 0;
  virtual std::string tabCaption(int Index) const = 0;
  virtual bool tabActive(int Index) const = 0;
  // OnChanging's answer (true without a handler).
  virtual bool CanChange();
  virtual void Change();
  virtual void DrawTab(int TabIndex, const TRect& Rect, bool Active);
  int stripThickness() const;

 private:
  TCanvas canvas_;
  TTabPosition tabPosition_ = tpTop;
  TTabStyle style_ = tsTabs;
  int tabWidth_ = 0;
  int tabHeight_ = 0;
  bool multiLine_ = false;
  bool hotTrack_ = false;
  bool ownerDraw_ = false;
};

// A page of a page control (Align alClient in its display area). Only the active page is
// Visible; OnShow/OnHide follow its showing.
class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  ~TTabSheet() override;
  RTL_CLASS_NAME(TTabSheet, TWinControl)

  // Setting the page control makes it the parent (and the other way round).
  TPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* v);
  // Position among the pages; SetPageIndex moves the page.
  int PageIndex() const;
  void SetPageIndex(int v);
  // Position among the visible tabs (-1 when the tab is hidden or there is no page control).
  int TabIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  bool Highlighted() const { return highlighted_; }
  void SetHighlighted(bool v);

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  void ParentChanged() override;
  void ShowingChanged() override;
  void TextChanged() override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
  int imageIndex_ = -1;
  bool highlighted_ = false;
};

// A new page named and captioned, owned by owner and added to pages (a form's or frame's
// pages built in code).
TTabSheet* newTabSheet(TComponent* owner, TPageControl* pages, const std::string& name,
                       const std::string& caption);

// Pages in order, the active one shown. By code (ActivePage, ActivePageIndex, TabIndex) the
// page changes without OnChanging/OnChange, to any page of the control (a page with a hidden
// tab too: it is shown while TabIndex is -1). As the user (selectPage, selectTab) only a
// visible tab can be chosen, OnChanging may refuse, OnChange follows. Hiding the active page's
// tab makes the tab that takes its place active (the one before when it was the last), or
// none. The first visible tab added to a control without an active page becomes active; freeing
// the active page activates the next one.
class TPageControl : public TCustomTabControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  ~TPageControl() override;
  RTL_CLASS_NAME(TPageControl, TCustomTabControl)

  int PageCount() const { return int(pages_.size()); }
  // Raises EListError "List index out of bounds (<i>)" outside the pages.
  TTabSheet* Pages(int Index) const;
  TTabSheet* ActivePage() const { return active_; }
  void SetActivePage(TTabSheet* Page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int v);
  int TabIndex() const;
  void SetTabIndex(int v);
  // Visible tabs in order.
  int TabCount() const { return tabCount(); }
  TTabSheet* TabSheet(int TabIndex) const;

  // The next (or previous) page after CurPage, wrapping; with CheckTabVisible only pages with a
  // visible tab. nullptr when none.
  TTabSheet* FindNextPage(TTabSheet* CurPage, bool GoForward, bool CheckTabVisible) const;
  // Moves to the next page as Ctrl+Tab does (OnChanging, OnChange).
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);

  bool selectPage(TTabSheet* Page);
  bool selectTab(int TabIndex);

 protected:
  int tabCount() const override;
  std::string tabCaption(int Index) const override;
  bool tabActive(int Index) const override;
  void AlignControls(TRect& Rect) override;

 private:
  friend class TTabSheet;
  void insertPage(TTabSheet* p);
  void removePage(TTabSheet* p);
  void tabVisibilityChanged(TTabSheet* p, int oldTabIndex);
  void changeActivePage(TTabSheet* p);
  std::vector<TTabSheet*> visibleTabs() const;

  std::vector<TTabSheet*> pages_;
  TTabSheet* active_ = nullptr;
};
