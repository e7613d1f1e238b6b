#pragma once
// The wizard control: a windowed control that shows one page at a time, with a header on each
// page, a button bar at the bottom (Start, Last, Back, Next, Finish, Cancel, Retry; Help as a
// member of the button sets only) and an optional route map listing the pages. Headless: the
// pages, buttons and route map are state and events; a renderer draws them later.
//
// Pages are children of the wizard: setting a page's Parent (or SetWizard) to a wizard appends
// it to the wizard's Pages. The active page is shown, the others hidden. Navigation moves over
// enabled pages only. A page change runs, in this order: the wizard's changing hook
// (DoActivePageChanging, by default OnActivePageChanging, which may redirect the target or set
// it back to the active page to refuse), the old page's OnExitPage, the new page's OnEnterPage,
// then the buttons follow the new page, its OnPage runs and the wizard's OnActivePageChanged.
// Do not free pages from inside a page change. GUI thread only.
//
// Property names reported besides the controls' own: the wizard's "ActivePage", "Pages",
// "ButtonBarHeight", "ShowDivider", "Header" (HeaderImages); a page's "Header", "Image",
// "Panel", "Watermark", "Buttons" (its button sets); the route map's "Nodes".
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "rtl/exception.h"
#include "vcl/buttons.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"
#include "vcl/stdctrls.h"

class TJvWizard;
class TJvWizardCustomPage;
class TJvWizardRouteMapControl;

RTL_DECLARE_EXCEPTION(EJvWizardError, Exception)

// Button kinds, ordinals 0 to 7. Scoped, because the bitmap buttons' kinds (TBitBtnKind) share
// bkCancel, bkHelp and bkRetry: the wizard's classes bring the names into their own scope, and
// other code writes `using enum TJvWizardButtonKind;` in a function (or qualifies them).
enum class TJvWizardButtonKind : uint8_t {
  bkStart,
  bkLast,
  bkBack,
  bkNext,
  bkFinish,
  bkCancel,
  bkHelp,
  bkRetry
};
inline constexpr int WizardButtonKindCount = 8;

// A set of button kinds, one bit per ordinal: + union, - difference, * intersection.
class TJvWizardButtonSet {
 public:
  constexpr TJvWizardButtonSet() = default;
  constexpr TJvWizardButtonSet(TJvWizardButtonKind Kind) : bits_(bit(Kind)) {}
  constexpr TJvWizardButtonSet(std::initializer_list<TJvWizardButtonKind> Kinds) {
    for (TJvWizardButtonKind k : Kinds) bits_ |= bit(k);
  }
  static constexpr TJvWizardButtonSet FromBits(unsigned Bits) {
    TJvWizardButtonSet s;
    s.bits_ = uint8_t(Bits & 0xFF);
    return s;
  }
  static constexpr TJvWizardButtonSet All() { return FromBits(0xFF); }
  constexpr unsigned Bits() const { return bits_; }
  constexpr bool Contains(TJvWizardButtonKind Kind) const { return (bits_ & bit(Kind)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr TJvWizardButtonSet operator+(TJvWizardButtonSet o) const {
    return FromBits(bits_ | o.bits_);
  }
  constexpr TJvWizardButtonSet operator-(TJvWizardButtonSet o) const {
    return FromBits(bits_ & ~o.bits_);
  }
  constexpr TJvWizardButtonSet operator*(TJvWizardButtonSet o) const {
    return FromBits(bits_ & o.bits_);
  }
  friend constexpr bool operator==(TJvWizardButtonSet, TJvWizardButtonSet) = default;

 private:
  static constexpr uint8_t bit(TJvWizardButtonKind k) { return uint8_t(1u << unsigned(k)); }
  uint8_t bits_ = 0;
};

// ---- Events ----

// Page-level button event: Stop (False on entry) set to True ends the click there.
using TJvWizardButtonClickEvent = std::function<void(TObject* Sender, bool& Stop)>;
// A page's OnEnterPage (FromPage) and OnExitPage (ToPage).
using TJvWizardChangePageEvent = std::function<void(TObject* Sender, TJvWizardCustomPage* Page)>;
// OnActivePageChanging: ToPage may be redirected; set back to the active page it refuses.
using TJvWizardChangingPageEvent =
    std::function<void(TObject* Sender, TJvWizardCustomPage*& ToPage)>;
// OnSelectFirstPage ... OnSelectPriorPage: ToPage may be redirected, or cleared to stay.
using TJvWizardSelectPageEvent = std::function<void(TObject* Sender, TJvWizardCustomPage* FromPage,
                                                    TJvWizardCustomPage*& ToPage)>;

// A page's vsi_OnValidate: whether the move forward to ToPage may go on.
using TWizardPageValidateEvent = std::function<bool(TObject* Sender, TJvWizardCustomPage* ToPage)>;

// ---- Buttons ----

// A button of the wizard's bar (a bitmap button: caption, glyph, number of glyphs, layout,
// modal result and width may be set per button). A click first asks the active page's event of
// the button's kind (Stop ends it), then runs the button's own click (its ModalResult goes to
// the form, then OnClick, then the wizard-level handler of the kind), then the kind's
// navigation. The help kind is a plain button: no page event, no navigation, never placed.
class TJvWizardButtonControl : public TBitBtn {
 public:
  using enum TJvWizardButtonKind;

  TJvWizardButtonControl(TJvWizard* AWizard, TJvWizardButtonKind AKind);
  RTL_CLASS_NAME(TJvWizardButtonControl, TBitBtn)

  TJvWizardButtonKind ButtonKind() const { return kind_; }
  TJvWizard* Wizard() const { return wizard_; }

  void Click() override;
  // Remembers the width the button takes in the bar (a low bar empties its bounds).
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 protected:
  // The kind's navigation after a click that was not stopped; the base does nothing.
  virtual void Navigate() {}

 private:
  friend class TJvWizard;
  TJvWizard* wizard_;
  TJvWizardButtonKind kind_;
  int barWidth_;
};

class TJvWizardStartButton : public TJvWizardButtonControl {
 public:
  explicit TJvWizardStartButton(TJvWizard* AWizard);
  RTL_CLASS_NAME(TJvWizardStartButton, TJvWizardButtonControl)

 protected:
  void Navigate() override;
};

class TJvWizardLastButton : public TJvWizardButtonControl {
 public:
  explicit TJvWizardLastButton(TJvWizard* AWizard);
  RTL_CLASS_NAME(TJvWizardLastButton, TJvWizardButtonControl)

 protected:
  void Navigate() override;
};

class TJvWizardBackButton : public TJvWizardButtonControl {
 public:
  explicit TJvWizardBackButton(TJvWizard* AWizard);
  RTL_CLASS_NAME(TJvWizardBackButton, TJvWizardButtonControl)

 protected:
  void Navigate() override;
};

class TJvWizardNextButton : public TJvWizardButtonControl {
 public:
  explicit TJvWizardNextButton(TJvWizard* AWizard);
  RTL_CLASS_NAME(TJvWizardNextButton, TJvWizardButtonControl)

 protected:
  void Navigate() override;
};

class TJvWizardFinishButton : public TJvWizardButtonControl {
 public:
  explicit TJvWizardFinishButton(TJvWizard* AWizard);
  RTL_CLASS_NAME(TJvWizardFinishButton, TJvWizardButtonControl)
};

class TJvWizardCancelButton : public TJvWizardButtonControl {
 public:
  explicit TJvWizardCancelButton(TJvWizard* AWizard);
  RTL_CLASS_NAME(TJvWizardCancelButton, TJvWizardButtonControl)
};

class TJvWizardRetryButton : public TJvWizardButtonControl {
 public:
  explicit TJvWizardRetryButton(TJvWizard* AWizard);
  RTL_CLASS_NAME(TJvWizardRetryButton, TJvWizardButtonControl)
};

// ---- Page parts (state; a change reports "Header" on the page) ----

class TJvWizardPageTitle : public TObject {
 public:
  explicit TJvWizardPageTitle(std::string AText);
  TJvWizardPageTitle(const TJvWizardPageTitle&) = delete;
  TJvWizardPageTitle& operator=(const TJvWizardPageTitle&) = delete;
  RTL_CLASS_NAME(TJvWizardPageTitle, TObject)

  const std::string& Text() const { return text_; }
  void SetText(const std::string& v);
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }

  TNotifyEvent OnChange;

 private:
  void changed();
  std::string text_;
  TFont font_;
};

// The page header: title, subtitle, image index into the wizard's HeaderImages, height,
// colour and divider.
class TJvWizardPageHeader : public TObject {
 public:
  TJvWizardPageHeader();
  TJvWizardPageHeader(const TJvWizardPageHeader&) = delete;
  TJvWizardPageHeader& operator=(const TJvWizardPageHeader&) = delete;
  RTL_CLASS_NAME(TJvWizardPageHeader, TObject)

  TJvWizardPageTitle& Title() { return title_; }
  const TJvWizardPageTitle& Title() const { return title_; }
  TJvWizardPageTitle& Subtitle() { return subtitle_; }
  const TJvWizardPageTitle& Subtitle() const { return subtitle_; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  int Height() const { return height_; }
  void SetHeight(int v);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  bool ShowDivider() const { return showDivider_; }
  void SetShowDivider(bool v);
  // A visible header takes its height off the top of the page's client area.
  bool Visible() const { return visible_; }
  void SetVisible(bool v);

  TNotifyEvent OnChange;

 private:
  void changed();
  TJvWizardPageTitle title_{"Title"};
  TJvWizardPageTitle subtitle_{"Subtitle"};
  int imageIndex_ = -1;
  int height_ = 70;
  TColor color_ = clWindow;
  bool showDivider_ = true;
  bool visible_ = true;
};

// A page's or watermark's picture, its alignment and layout.
enum TJvWizardImageAlignment { iaLeft, iaRight, iaCenter, iaStretch };
enum TJvWizardImageLayout { ilTop, ilBottom, ilCenter, ilStretch, ilTile };

class TJvWizardImage : public TObject {
 public:
  TJvWizardImage();
  TJvWizardImage(const TJvWizardImage&) = delete;
  TJvWizardImage& operator=(const TJvWizardImage&) = delete;
  RTL_CLASS_NAME(TJvWizardImage, TObject)

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }
  TJvWizardImageAlignment Alignment() const { return alignment_; }
  void SetAlignment(TJvWizardImageAlignment v);
  TJvWizardImageLayout Layout() const { return layout_; }
  void SetLayout(TJvWizardImageLayout v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);

  TNotifyEvent OnChange;

 private:
  void changed();
  TPicture picture_;
  TJvWizardImageAlignment alignment_ = iaStretch;
  TJvWizardImageLayout layout_ = ilStretch;
  bool transparent_ = false;
};

// A page's inner panel (hidden by default).
class TJvWizardPanel : public TObject {
 public:
  TJvWizardPanel() = default;
  TJvWizardPanel(const TJvWizardPanel&) = delete;
  TJvWizardPanel& operator=(const TJvWizardPanel&) = delete;
  RTL_CLASS_NAME(TJvWizardPanel, TObject)

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  TColor Color() const { return color_; }
  void SetColor(TColor v);

  TNotifyEvent OnChange;

 private:
  void changed();
  bool visible_ = false;
  int borderWidth_ = 7;
  TColor color_ = clBtnFace;
};

// A welcome page's watermark strip: it narrows the page's client area on its side.
class TJvWizardWatermark : public TObject {
 public:
  TJvWizardWatermark();
  TJvWizardWatermark(const TJvWizardWatermark&) = delete;
  TJvWizardWatermark& operator=(const TJvWizardWatermark&) = delete;
  RTL_CLASS_NAME(TJvWizardWatermark, TObject)

  TJvWizardImage& Image() { return image_; }
  const TJvWizardImage& Image() const { return image_; }
  TAlign Align() const { return align_; }  // alLeft (default), alRight, alTop, alBottom
  void SetAlign(TAlign v);
  int Width() const { return width_; }
  void SetWidth(int v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);

  TNotifyEvent OnChange;

 private:
  void changed();
  TJvWizardImage image_;
  TAlign align_ = alLeft;
  int width_ = 164;
  int borderWidth_ = 1;
  bool visible_ = true;
};

// ---- Pages ----

// Base of the pages: client-aligned in the wizard (above the bar, beside a route map) and
// hidden until active. A disabled page is passed over by navigation and its events never run.
// The header, while visible, takes its height off the top of the client area of the page's
// children.
class TJvWizardCustomPage : public TCustomControl {
 public:
  using enum TJvWizardButtonKind;

  explicit TJvWizardCustomPage(TComponent* AOwner);
  ~TJvWizardCustomPage() override;
  RTL_CLASS_NAME(TJvWizardCustomPage, TCustomControl)

  // The wizard the page belongs to: its parent, when that is a wizard; SetWizard(w) is
  // SetParent(w).
  TJvWizard* Wizard() const { return wizard_; }
  void SetWizard(TJvWizard* AWizard);
  // Position in the wizard's Pages (-1 without a wizard); setting it moves the page.
  int PageIndex() const;
  void SetPageIndex(int v);

  TJvWizardPageHeader& Header() { return header_; }
  const TJvWizardPageHeader& Header() const { return header_; }
  TJvWizardImage& Image() { return image_; }
  const TJvWizardImage& Image() const { return image_; }
  TJvWizardPanel& Panel() { return panel_; }
  const TJvWizardPanel& Panel() const { return panel_; }

  // The buttons shown and enabled while the page is active; a change on the active page
  // updates the buttons at once.
  TJvWizardButtonSet EnabledButtons() const { return enabledButtons_; }
  void SetEnabledButtons(TJvWizardButtonSet v);
  TJvWizardButtonSet VisibleButtons() const { return visibleButtons_; }
  void SetVisibleButtons(TJvWizardButtonSet v);
  // The page may be reached by a route-map click or a jump.
  bool EnableJumpToPage() const { return enableJumpToPage_; }
  void SetEnableJumpToPage(bool v) { enableJumpToPage_ = v; }
  // Asked by the wizard assistant before a forward move away from this page.
  TWizardPageValidateEvent vsi_OnValidate;
  // Kept with the form; the framework does not read it.
  bool firstTimeShown = true;

  TJvWizardChangePageEvent OnEnterPage;  // (Sender, FromPage)
  TNotifyEvent OnPage;                   // after the page became active
  TJvWizardChangePageEvent OnExitPage;   // (Sender, ToPage)
  TJvWizardButtonClickEvent OnStartButtonClick;
  TJvWizardButtonClickEvent OnLastButtonClick;
  TJvWizardButtonClickEvent OnBackButtonClick;
  TJvWizardButtonClickEvent OnNextButtonClick;
  TJvWizardButtonClickEvent OnFinishButtonClick;
  TJvWizardButtonClickEvent OnCancelButtonClick;
  TJvWizardButtonClickEvent OnHelpButtonClick;
  TJvWizardButtonClickEvent OnRetryButtonClick;

  // The page-level event of a kind (Help's slot exists but its button never asks it).
  TJvWizardButtonClickEvent& ButtonClickEvent(TJvWizardButtonKind Kind);

 protected:
  virtual void DoEnterPage(TJvWizardCustomPage* FromPage);
  virtual void DoPage();
  virtual void DoExitPage(TJvWizardCustomPage* ToPage);
  void EnabledChanged() override;
  void TextChanged() override;  // the route map shows captions
  void ParentChanged() override;
  void AlignControls(TRect& Rect) override;

  friend class TJvWizard;

 private:
  TJvWizard* wizard_ = nullptr;
  TJvWizardPageHeader header_;
  TJvWizardImage image_;
  TJvWizardPanel panel_;
  TJvWizardButtonSet enabledButtons_ = TJvWizardButtonSet::All();
  TJvWizardButtonSet visibleButtons_{bkBack, bkNext, bkCancel};
  bool enableJumpToPage_ = true;
};

// A first or last page: the watermark strip and the title "Welcome" on the window colour.
class TJvWizardWelcomePage : public TJvWizardCustomPage {
 public:
  explicit TJvWizardWelcomePage(TComponent* AOwner);
  RTL_CLASS_NAME(TJvWizardWelcomePage, TJvWizardCustomPage)

  TJvWizardWatermark& Watermark() { return watermark_; }
  const TJvWizardWatermark& Watermark() const { return watermark_; }

 protected:
  void AlignControls(TRect& Rect) override;

 private:
  TJvWizardWatermark watermark_;
};

// The completion status of a step page, ordinals 0 to 10. twiNone .. twiRetrying (but twiCustom)
// describe the step's test; twiIgnoreAndExit, twiSwitchToWizard and twiCallWizard are orders a
// completion handler gives; twiCustom only names the kind of a custom result tab.
enum TWizIntPageCompletionStatus : uint8_t {
  twiNone,
  twiCustom,
  twiTesting,
  twiSuccess,
  twiFailure,
  twiTimeout,
  twiUserCancelled,
  twiRetrying,
  twiIgnoreAndExit,
  twiSwitchToWizard,
  twiCallWizard
};
inline constexpr int WizIntPageCompletionStatusCount = 11;
// "twiNone" .. "twiCallWizard".
const char* wizIntPageCompletionStatusName(TWizIntPageCompletionStatus Status);
// The status of exactly that name (letter case counts); any other text raises
// "(stringToWizIntPageCompletionStatus) String does not contain a valid wizard interior page
// completion status."
TWizIntPageCompletionStatus stringToWizIntPageCompletionStatus(const std::string& Text);

using TWizardPageTestEvent = std::function<bool(TObject* Sender)>;
using TWizardPageCompletedEvent = std::function<void(TObject* Sender, bool bTimeoutOccurred)>;

// A page that is a step of the wizard: its completion status and the hooks of its test. The page
// only stores them; the wizard assistant drives them. A status change reports "CompletionStatus".
class TJvWizardInteriorPage : public TJvWizardCustomPage {
 public:
  explicit TJvWizardInteriorPage(TComponent* AOwner);
  RTL_CLASS_NAME(TJvWizardInteriorPage, TJvWizardCustomPage)

  TWizIntPageCompletionStatus CompletionStatus() const { return completionStatus_; }
  void SetCompletionStatus(TWizIntPageCompletionStatus v);

  // The test starts by itself when the page becomes active.
  bool vsi_AutoStart = false;
  // Above 0: the test is asynchronous with a countdown of that many seconds; 0: synchronous.
  int32_t vsi_TimeoutSeconds = 0;
  TNotifyEvent vsi_DoTest;
  TWizardPageTestEvent vsi_CompletionCheck;
  TWizardPageCompletedEvent vsi_OnCompleted;
  // The page takes no part in the step machinery.
  bool vsi_IsNonStandardInteriorPage = false;
  bool vsi_JumpToNextPageOnSuccess = false;
  // Extra result tabs: items "name(twiKind)" separated by white space.
  std::string vsi_CustomTabNames;

  // Status twiTesting, then vsi_DoTest; without one it raises "(TJvWizardInteriorPage.startTest)
  // Missing "test" procedure for the wizard interior page named: " and the page's name.
  void startTest();

 private:
  TWizIntPageCompletionStatus completionStatus_ = twiNone;
};

// ---- The wizard ----

// A custom control that fills its parent; it owns the bar's buttons and holds the pages and the
// route map among its children.
class TJvWizard : public TCustomControl {
 public:
  using enum TJvWizardButtonKind;

  explicit TJvWizard(TComponent* AOwner);
  ~TJvWizard() override;
  RTL_CLASS_NAME(TJvWizard, TCustomControl)

  // Pages in order.
  int PageCount() const { return int(pages_.size()); }
  TJvWizardCustomPage* Pages(int Index) const;  // raises EListError out of range
  int IndexOfPage(const TJvWizardCustomPage* Page) const;

  // The page shown. Setting it is ignored while loading, for a page of another wizard and for
  // a disabled page; otherwise it runs the page change described above (nullptr: no page).
  TJvWizardCustomPage* ActivePage() const { return activePage_; }
  void SetActivePage(TJvWizardCustomPage* Page);
  // -1 without an active page; an index out of range selects no page.
  int ActivePageIndex() const { return IndexOfPage(activePage_); }
  void SetActivePageIndex(int Index);

  // Navigation over enabled pages; the OnSelect... event of each may redirect or clear the
  // target. A found page that may not be jumped to (EnableJumpToPage False) makes the search go
  // on once more from it.
  void goToFirstPage();
  void goToLastPage();
  void goToNextPage();
  void goToPriorPage();
  // Walks from Index by Step (+1 or -1) to the first page that is enabled (any page when
  // EnabledOnly is false); nullptr past either end.
  TJvWizardCustomPage* findPageFrom(int Index, int Step, bool EnabledOnly) const;
  // True when no enabled page exists or the first (last) enabled page is Page.
  bool isFirstEnabledPage(const TJvWizardCustomPage* Page) const;
  bool isLastEnabledPage(const TJvWizardCustomPage* Page) const;

  // The buttons, made with the wizard.
  TJvWizardStartButton* ButtonStart() const { return buttonStart_; }
  TJvWizardLastButton* ButtonLast() const { return buttonLast_; }
  TJvWizardBackButton* ButtonBack() const { return buttonBack_; }
  TJvWizardNextButton* ButtonNext() const { return buttonNext_; }
  TJvWizardFinishButton* ButtonFinish() const { return buttonFinish_; }
  TJvWizardCancelButton* ButtonCancel() const { return buttonCancel_; }
  TJvWizardButtonControl* ButtonHelp() const { return buttonHelp_; }
  TJvWizardRetryButton* ButtonRetry() const { return buttonRetry_; }
  TJvWizardButtonControl* Buttons(TJvWizardButtonKind Kind) const { return buttons_[size_t(Kind)]; }

  // The bar's configured height; AutoHideButtonBar makes the bar 0 high while the active page
  // shows no button. The pages fill the client area above the bar (beside a route map).
  int ButtonBarHeight() const { return buttonBarHeight_; }
  void SetButtonBarHeight(int v);
  bool AutoHideButtonBar() const { return autoHideButtonBar_; }
  void SetAutoHideButtonBar(bool v);
  // The bar as it is now: the bottom strip of the client area, 0 high when hidden.
  TRect ButtonBarRect() const;
  bool ShowDivider() const { return showDivider_; }
  void SetShowDivider(bool v);
  // Next (or else Finish) becomes the form's default button when visible and enabled.
  bool DefaultButtons() const { return defaultButtons_; }
  void SetDefaultButtons(bool v);
  // The attached route map's visibility (False without one).
  TJvWizardRouteMapControl* RouteMap() const { return routeMap_; }
  bool ShowRouteMap() const;
  void SetShowRouteMap(bool v);
  // The image list of the page headers (not owned; cleared when it is freed).
  TComponent* HeaderImages() const { return headerImages_; }
  void SetHeaderImages(TComponent* v);

  TJvWizardSelectPageEvent OnSelectFirstPage;
  TJvWizardSelectPageEvent OnSelectLastPage;
  TJvWizardSelectPageEvent OnSelectNextPage;
  TJvWizardSelectPageEvent OnSelectPriorPage;
  TJvWizardChangingPageEvent OnActivePageChanging;
  TNotifyEvent OnActivePageChanged;
  // The click handler of each button (Sender: the button), after its modal result went to the
  // form and before its navigation.
  TNotifyEvent OnStartButtonClick;
  TNotifyEvent OnLastButtonClick;
  TNotifyEvent OnBackButtonClick;
  TNotifyEvent OnNextButtonClick;
  TNotifyEvent OnFinishButtonClick;
  TNotifyEvent OnCancelButtonClick;
  TNotifyEvent OnHelpButtonClick;
  TNotifyEvent OnRetryButtonClick;
  TNotifyEvent& ButtonClickHandler(TJvWizardButtonKind Kind);

  // Recomputes the buttons' visible, enabled and default state from the active page (nothing
  // without a parent), and lays them out.
  void UpdateButtonsStatus();
  // Places the visible buttons in the bar.
  void RepositionButtons();

  // User actions on the bar (false when the button does not accept input).
  bool clickStart() { return buttonStart_->click(); }
  bool clickLast() { return buttonLast_->click(); }
  bool clickBack() { return buttonBack_->click(); }
  bool clickNext() { return buttonNext_->click(); }
  bool clickFinish() { return buttonFinish_->click(); }
  bool clickCancel() { return buttonCancel_->click(); }
  bool clickHelp() { return buttonHelp_->click(); }
  bool clickRetry() { return buttonRetry_->click(); }
  // Clicks the route map's node of page Index (false without a route map or when it ignores it).
  bool clickNode(int Index);

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // The changing hook: runs OnActivePageChanging. Subclasses add to it.
  virtual void DoActivePageChanging(TJvWizardCustomPage*& ToPage);
  virtual void DoActivePageChanged();
  void AlignControls(TRect& Rect) override;
  void Resize() override;
  void Loaded() override;
  void ShowingChanged() override;

 private:
  friend class TJvWizardCustomPage;
  friend class TJvWizardRouteMapControl;
  friend class TJvWizardButtonControl;

  int barHeight() const;
  void addPage(TJvWizardCustomPage* Page);
  void removePage(TJvWizardCustomPage* Page);
  void movePage(TJvWizardCustomPage* Page, int Index);
  void pagesChanged();
  void pageEnabledChanged(TJvWizardCustomPage* Page);
  void pageButtonsChanged(TJvWizardCustomPage* Page);
  void goTo(const TJvWizardSelectPageEvent& Select, int From, int Step);
  void attachRouteMap(TJvWizardRouteMapControl* Map);
  void detachRouteMap(TJvWizardRouteMapControl* Map);
  void routeMapChanged();
  // Also true while the constructor has not made the buttons yet.
  bool destroying() const { return HasState(csDestroying) || tearingDown_ || !buttonRetry_; }

  std::vector<TJvWizardCustomPage*> pages_;
  TJvWizardCustomPage* activePage_ = nullptr;
  unsigned changeSerial_ = 0;  // counts page changes, so a nested change ends the outer one
  TJvWizardButtonControl* buttons_[WizardButtonKindCount] = {};
  TJvWizardStartButton* buttonStart_ = nullptr;
  TJvWizardLastButton* buttonLast_ = nullptr;
  TJvWizardBackButton* buttonBack_ = nullptr;
  TJvWizardNextButton* buttonNext_ = nullptr;
  TJvWizardFinishButton* buttonFinish_ = nullptr;
  TJvWizardCancelButton* buttonCancel_ = nullptr;
  TJvWizardButtonControl* buttonHelp_ = nullptr;
  TJvWizardRetryButton* buttonRetry_ = nullptr;
  TJvWizardRouteMapControl* routeMap_ = nullptr;
  TComponent* headerImages_ = nullptr;
  int buttonBarHeight_ = 42;
  bool autoHideButtonBar_ = true;
  bool showDivider_ = true;
  bool defaultButtons_ = true;
  bool tearingDown_ = false;
};

// ---- Route map ----

// A side strip (145 wide, left aligned) that lists the wizard's pages and marks the active one.
// Its parent must be the wizard or one of its pages (it then belongs to that page's wizard);
// another parent raises EJvWizardError "The Parent should be TJvWizard or a descendant".
class TJvWizardRouteMapControl : public TGraphicControl {
 public:
  explicit TJvWizardRouteMapControl(TComponent* AOwner);
  ~TJvWizardRouteMapControl() override;
  RTL_CLASS_NAME(TJvWizardRouteMapControl, TGraphicControl)

  TJvWizard* Wizard() const { return wizard_; }
  void SetParent(TWinControl* AParent) override;

  // Nodes: one per page of the wizard, in page order.
  int PageCount() const;
  TJvWizardCustomPage* Pages(int Index) const;
  int PageIndex() const;  // the active page's node, -1 when none
  // Whether clicks on nodes move the wizard (default True).
  bool AllowClickableNodes() const { return allowClickableNodes_; }
  void SetAllowClickableNodes(bool v) { allowClickableNodes_ = v; }
  // A left click on the node of page Index: for an enabled page that may be jumped to, the node
  // after the active one acts as Next, the one before as Back, any other sets ActivePage.
  // False when the map does not accept input, the node does not exist or it is ignored.
  bool clickNode(int Index);

 protected:
  // Told when the wizard's pages, their state or the active page changed (reports "Nodes").
  virtual void WizardChanged();
  // The node at a point of the map (-1: none); mouse clicks go to clickNode.
  virtual int NodeAtPos(int X, int Y) const;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void ParentChanged() override;

  friend class TJvWizard;

 private:
  TJvWizard* wizard_ = nullptr;
  bool allowClickableNodes_ = true;
};

// The route map as a list of nodes, one row per page from the top.
class TJvWizardRouteMapNodes : public TJvWizardRouteMapControl {
 public:
  explicit TJvWizardRouteMapNodes(TComponent* AOwner);
  RTL_CLASS_NAME(TJvWizardRouteMapNodes, TJvWizardRouteMapControl)

  // Rows: ItemHeight high, the first at ItemsTop.
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int v);
  int ItemsTop() const { return itemsTop_; }
  void SetItemsTop(int v);
  TRect NodeRect(int Index) const;

 protected:
  int NodeAtPos(int X, int Y) const override;

 private:
  int itemHeight_ = 25;
  int itemsTop_ = 8;
};
