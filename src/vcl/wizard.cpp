/*
 * Runs a wizard: an ordered list of pages with one active, a bar of navigation buttons and an
 * optional route map that lists the pages. A button click passes the active page's event, then the
 * button's own click and the wizard's event, and finally navigates through goTo to SetActivePage,
 * which does the actual switch. Pages and route maps join and leave through ParentChanged, so the
 * parent link decides membership and wizard_ mirrors it. Page parts report edits upward through
 * OnChange until the page announces them. Page, caption and enabled changes refresh the route map,
 * and the bar is recomputed from the active page's button sets.
 */
#include "vcl/wizard.h"

#include <algorithm>

#include "rtl/sysutils.h"
#include "vcl/forms.h"

namespace {

// Bar and button geometry.
constexpr int kButtonHeight = 25;
constexpr int kBarButtonTop = 10;  // from the top of the bar
constexpr int kBarMargin = 8;      // left and right edges
constexpr int kMinBarForButtons = 25;

// The first windowed control below `parent` that takes the focus in tab order.
TWinControl* firstTabStop(TWinControl* parent) {
  // Searches depth first. The stable sort keeps controls with equal TabOrder in their order under
  // the parent.
  std::vector<TWinControl*> kids;
  for (int i = 0; i < parent->ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(parent->Controls(i))) kids.push_back(w);
  std::stable_sort(kids.begin(), kids.end(),
                   [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (TWinControl* w : kids) {
    if (w->TabStop() && w->CanFocus()) return w;
    // A container that isn't a tab stop may still hold one, so the search goes inside it. Hidden
    // or disabled containers are passed over, as nothing in them can take the focus.
    if (w->Visible() && w->Enabled())
      if (TWinControl* inner = firstTabStop(w)) return inner;
  }
  return nullptr;
}

}  // namespace

// ---- Buttons ----

TJvWizardButtonControl::TJvWizardButtonControl(TJvWizard* AWizard, TJvWizardButtonKind AKind)
    : TBitBtn(AWizard), wizard_(AWizard), kind_(AKind), barWidth_(TBitBtn::Width()) {
  SetHeight(kButtonHeight);
}

void TJvWizardButtonControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Remembers the last real width. RepositionButtons collapses the buttons to zero size when the
  // bar is too low, and needs this value to restore them.
  if (AWidth > 0) barWidth_ = AWidth;
  TBitBtn::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TJvWizardButtonControl::Click() {
  TJvWizard* w = wizard_;
  // The help kind is a plain button: no page event, no navigation.
  if (w && kind_ != bkHelp) {
    if (TJvWizardCustomPage* page = w->ActivePage()) {
      bool stop = false;
      // The page's handler comes first and can cancel the whole click by setting stop: no modal
      // result, no wizard event, no navigation.
      if (auto& ev = page->ButtonClickEvent(kind_)) ev(page, stop);
      if (stop) return;
    }
  }
  TBitBtn::Click();  // modal result to the form, then OnClick
  if (w) {
    // Runs a copy of the handler, so it may reassign the wizard's event while it is executing.
    if (TNotifyEvent handler = w->ButtonClickHandler(kind_)) handler(this);
  }
  // Navigation comes last, so the handlers above still see the page the button was clicked on,
  // unless they change it themselves.
  if (kind_ != bkHelp) Navigate();
}

TJvWizardStartButton::TJvWizardStartButton(TJvWizard* AWizard)
    : TJvWizardButtonControl(AWizard, bkStart) {
  SetCaption("To &Start Page");
  SetWidth(85);
  SetVisible(false);
}

void TJvWizardStartButton::Navigate() {
  if (Wizard()) Wizard()->goToFirstPage();
}

TJvWizardLastButton::TJvWizardLastButton(TJvWizard* AWizard)
    : TJvWizardButtonControl(AWizard, bkLast) {
  SetCaption("To &Last Page");
  SetWidth(85);
  SetVisible(false);
}

void TJvWizardLastButton::Navigate() {
  if (Wizard()) Wizard()->goToLastPage();
}

TJvWizardBackButton::TJvWizardBackButton(TJvWizard* AWizard)
    : TJvWizardButtonControl(AWizard, bkBack) {
  SetCaption("< &Back");
  SetWidth(75);
  // Starts disabled; UpdateButtonsStatus sets the real state from the active page.
  SetEnabled(false);
}

void TJvWizardBackButton::Navigate() {
  if (Wizard()) Wizard()->goToPriorPage();
}

TJvWizardNextButton::TJvWizardNextButton(TJvWizard* AWizard)
    : TJvWizardButtonControl(AWizard, bkNext) {
  SetCaption("&Next >");
  SetWidth(75);
  SetEnabled(false);
}

void TJvWizardNextButton::Navigate() {
  if (Wizard()) Wizard()->goToNextPage();
}

TJvWizardFinishButton::TJvWizardFinishButton(TJvWizard* AWizard)
    : TJvWizardButtonControl(AWizard, bkFinish) {
  SetCaption("&Finish");
  SetWidth(75);
  SetVisible(false);
  // The click hands this result to the form before the wizard's OnFinishButtonClick runs.
  SetModalResult(mrOk);
}

TJvWizardCancelButton::TJvWizardCancelButton(TJvWizard* AWizard)
    : TJvWizardButtonControl(AWizard, bkCancel) {
  SetCaption("Cancel");
  SetWidth(75);
  SetCancel(true);
  SetModalResult(mrCancel);
}

TJvWizardRetryButton::TJvWizardRetryButton(TJvWizard* AWizard)
    : TJvWizardButtonControl(AWizard, bkRetry) {
  SetCaption("&Retry");
  SetWidth(75);
  SetVisible(false);
}

// ---- Page parts ----

TJvWizardPageTitle::TJvWizardPageTitle(std::string AText) : text_(std::move(AText)) {
  // The lambda holds this, so the title must stay at its address for as long as its font can
  // report changes.
  font_.OnChange = [this](TObject*) { changed(); };
}

void TJvWizardPageTitle::changed() {
  if (OnChange) OnChange(this);
}

void TJvWizardPageTitle::SetText(const std::string& v) {
  if (v == text_) return;
  text_ = v;
  changed();
}

TJvWizardPageHeader::TJvWizardPageHeader() {
  title_.Font().SetStyle(fsBold);
  title_.Font().SetSize(12);
  // Both titles feed the header's own changed(), so a font edit climbs from font to title to
  // header to page, and the page needs to listen in just one place.
  title_.OnChange = [this](TObject*) { changed(); };
  subtitle_.OnChange = [this](TObject*) { changed(); };
}

void TJvWizardPageHeader::changed() {
  if (OnChange) OnChange(this);
}

void TJvWizardPageHeader::SetImageIndex(int v) {
  if (v == imageIndex_) return;
  imageIndex_ = v;
  changed();
}

void TJvWizardPageHeader::SetHeight(int v) {
  // Clamped before the comparison, so a negative value on a header already at 0 counts as no
  // change.
  if (v < 0) v = 0;
  if (v == height_) return;
  height_ = v;
  changed();
}

void TJvWizardPageHeader::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  changed();
}

void TJvWizardPageHeader::SetShowDivider(bool v) {
  if (v == showDivider_) return;
  showDivider_ = v;
  changed();
}

void TJvWizardPageHeader::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  changed();
}

TJvWizardImage::TJvWizardImage() {
  picture_.OnChange = [this](TObject*) { changed(); };
}

void TJvWizardImage::changed() {
  if (OnChange) OnChange(this);
}

void TJvWizardImage::SetAlignment(TJvWizardImageAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  changed();
}

void TJvWizardImage::SetLayout(TJvWizardImageLayout v) {
  if (v == layout_) return;
  layout_ = v;
  changed();
}

void TJvWizardImage::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  changed();
}

void TJvWizardPanel::changed() {
  if (OnChange) OnChange(this);
}

void TJvWizardPanel::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  changed();
}

void TJvWizardPanel::SetBorderWidth(int v) {
  if (v < 0) v = 0;
  if (v == borderWidth_) return;
  borderWidth_ = v;
  changed();
}

void TJvWizardPanel::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  changed();
}

TJvWizardWatermark::TJvWizardWatermark() {
  image_.OnChange = [this](TObject*) { changed(); };
}

void TJvWizardWatermark::changed() {
  if (OnChange) OnChange(this);
}

void TJvWizardWatermark::SetAlign(TAlign v) {
  // As in the other setters of the page parts, an equal value returns early, which keeps listeners
  // from realigning for nothing.
  if (v == align_) return;
  align_ = v;
  changed();
}

void TJvWizardWatermark::SetWidth(int v) {
  if (v < 0) v = 0;
  if (v == width_) return;
  width_ = v;
  changed();
}

void TJvWizardWatermark::SetBorderWidth(int v) {
  if (v < 0) v = 0;
  if (v == borderWidth_) return;
  borderWidth_ = v;
  changed();
}

void TJvWizardWatermark::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  changed();
}

// ---- Pages ----

TJvWizardCustomPage::TJvWizardCustomPage(TComponent* AOwner) : TCustomControl(AOwner) {
  // A page stays hidden until SetActivePage shows it; filling the client area, visible pages would
  // cover one another.
  SetVisible(false);
  SetAlign(alClient);
  SetColor(clBtnFace);
  auto report = [this](TObject*) {
    PropertyChanged("Header");
    // The header takes room from the page's controls, so its height or visibility affects their
    // layout. Image and panel changes below only announce themselves.
    if (Parent()) Realign();
  };
  header_.OnChange = report;
  image_.OnChange = [this](TObject*) { PropertyChanged("Image"); };
  panel_.OnChange = [this](TObject*) { PropertyChanged("Panel"); };
}

TJvWizardCustomPage::~TJvWizardCustomPage() {
  // Takes the page out of the list so that the wizard keeps no pointer to a dead page.
  if (wizard_) wizard_->removePage(this);
}

// Only the parent is set here; ParentChanged does the joining and leaving, so direct SetParent
// calls behave the same.
void TJvWizardCustomPage::SetWizard(TJvWizard* AWizard) { SetParent(AWizard); }

void TJvWizardCustomPage::ParentChanged() {
  TCustomControl::ParentChanged();
  auto* now = dynamic_cast<TJvWizard*>(Parent());
  if (now == wizard_) return;
  // Leaving has to come before joining: removePage sets wizard_ to null and would wipe the link
  // that addPage makes.
  if (wizard_) wizard_->removePage(this);
  if (now) now->addPage(this);
}

int TJvWizardCustomPage::PageIndex() const { return wizard_ ? wizard_->IndexOfPage(this) : -1; }

void TJvWizardCustomPage::SetPageIndex(int v) {
  if (wizard_) wizard_->movePage(this, v);
}

void TJvWizardCustomPage::SetEnabledButtons(TJvWizardButtonSet v) {
  if (v == enabledButtons_) return;
  enabledButtons_ = v;
  PropertyChanged("Buttons");
  // The wizard acts on this only when the page is the active one; other pages' sets are read when
  // they become active.
  if (wizard_) wizard_->pageButtonsChanged(this);
}

void TJvWizardCustomPage::SetVisibleButtons(TJvWizardButtonSet v) {
  if (v == visibleButtons_) return;
  visibleButtons_ = v;
  PropertyChanged("Buttons");
  if (wizard_) wizard_->pageButtonsChanged(this);
}

TJvWizardButtonClickEvent& TJvWizardCustomPage::ButtonClickEvent(TJvWizardButtonKind Kind) {
  switch (Kind) {
    case bkStart: return OnStartButtonClick;
    case bkLast: return OnLastButtonClick;
    case bkBack: return OnBackButtonClick;
    case bkNext: return OnNextButtonClick;
    case bkFinish: return OnFinishButtonClick;
    case bkCancel: return OnCancelButtonClick;
    case bkHelp: return OnHelpButtonClick;
    case bkRetry: return OnRetryButtonClick;
  }
  // Reached only for a value outside the enumeration, since a reference has to be returned in any
  // case.
  return OnHelpButtonClick;
}

// During a switch the old page gets its exit event first, then the new page gets the enter event
// before it is shown and OnPage after it has become active.
void TJvWizardCustomPage::DoEnterPage(TJvWizardCustomPage* FromPage) {
  if (OnEnterPage) OnEnterPage(this, FromPage);
}

void TJvWizardCustomPage::DoPage() {
  if (OnPage) OnPage(this);
}

void TJvWizardCustomPage::DoExitPage(TJvWizardCustomPage* ToPage) {
  if (OnExitPage) OnExitPage(this, ToPage);
}

void TJvWizardCustomPage::EnabledChanged() {
  TCustomControl::EnabledChanged();
  // Disabling the active page makes the wizard look for another one to show.
  if (wizard_) wizard_->pageEnabledChanged(this);
}

void TJvWizardCustomPage::TextChanged() {
  TCustomControl::TextChanged();
  if (wizard_) wizard_->routeMapChanged();
}

void TJvWizardCustomPage::AlignControls(TRect& Rect) {
  // Cuts the header strip off the top before children are aligned. The min keeps the rectangle
  // from turning inside out when the header is taller than the page.
  if (header_.Visible()) Rect.Top = std::min(Rect.Bottom, Rect.Top + header_.Height());
  TCustomControl::AlignControls(Rect);
}

TJvWizardWelcomePage::TJvWizardWelcomePage(TComponent* AOwner) : TJvWizardCustomPage(AOwner) {
  Header().Title().SetText("Welcome");
  SetColor(clWindow);
  watermark_.OnChange = [this](TObject*) {
    PropertyChanged("Watermark");
    if (Parent()) Realign();
  };
}

void TJvWizardWelcomePage::AlignControls(TRect& Rect) {
  // The watermark takes a whole side first, and the base call then cuts the header from what is
  // left. In a page 400 wide, a left watermark of width 150 leaves 150 to 400 for both header and
  // controls.
  if (watermark_.Visible()) {
    const int w = watermark_.Width();
    switch (watermark_.Align()) {
      case alRight: Rect.Right = std::max(Rect.Left, Rect.Right - w); break;
      // For top and bottom alignment the watermark's Width serves as its thickness, measured
      // vertically.
      case alTop: Rect.Top = std::min(Rect.Bottom, Rect.Top + w); break;
      case alBottom: Rect.Bottom = std::max(Rect.Top, Rect.Bottom - w); break;
      default: Rect.Left = std::min(Rect.Right, Rect.Left + w); break;
    }
  }
  TJvWizardCustomPage::AlignControls(Rect);
}

TJvWizardInteriorPage::TJvWizardInteriorPage(TComponent* AOwner) : TJvWizardCustomPage(AOwner) {}

namespace {
// The order has to follow TWizIntPageCompletionStatus, because both conversions below use the enum
// value as the index.
constexpr const char* kCompletionStatusNames[WizIntPageCompletionStatusCount] = {
    "twiNone",          "twiCustom",  "twiTesting",        "twiSuccess",
    "twiFailure",       "twiTimeout", "twiUserCancelled",  "twiRetrying",
    "twiIgnoreAndExit", "twiSwitchToWizard", "twiCallWizard"};
}  // namespace

const char* wizIntPageCompletionStatusName(TWizIntPageCompletionStatus Status) {
  // The unsigned cast turns negative values into huge ones, so one comparison rejects both ends of
  // the range.
  return unsigned(Status) < unsigned(WizIntPageCompletionStatusCount)
             ? kCompletionStatusNames[Status]
             : "";
}

TWizIntPageCompletionStatus stringToWizIntPageCompletionStatus(const std::string& Text) {
  // Matches exact text, including case, and throws when no name fits, so callers never get a
  // made-up status.
  for (int i = 0; i < WizIntPageCompletionStatusCount; ++i)
    if (Text == kCompletionStatusNames[i]) return TWizIntPageCompletionStatus(i);
  throw EJvWizardError(
      "(stringToWizIntPageCompletionStatus) String does not contain a valid wizard interior page "
      "completion status.");
}

void TJvWizardInteriorPage::SetCompletionStatus(TWizIntPageCompletionStatus v) {
  if (completionStatus_ == v) return;
  completionStatus_ = v;
  PropertyChanged("CompletionStatus");
}

void TJvWizardInteriorPage::startTest() {
  // Set before the handler runs; setting it afterwards would overwrite a result the handler
  // stored.
  SetCompletionStatus(twiTesting);
  if (!vsi_DoTest)
    throw EJvWizardError(
        "(TJvWizardInteriorPage.startTest) Missing \"test\" procedure for the wizard interior page "
        "named: " +
        Name());
  vsi_DoTest(this);
}

// ---- The wizard ----

TJvWizard::TJvWizard(TComponent* AOwner) : TCustomControl(AOwner) {
  SetAlign(alClient);
  SetWidth(400);
  SetHeight(300);
  // The wizard is passed as owner to each button, so the pointers kept here are not deleted by
  // hand.
  buttonStart_ = new TJvWizardStartButton(this);
  buttonLast_ = new TJvWizardLastButton(this);
  buttonBack_ = new TJvWizardBackButton(this);
  buttonNext_ = new TJvWizardNextButton(this);
  buttonFinish_ = new TJvWizardFinishButton(this);
  buttonCancel_ = new TJvWizardCancelButton(this);
  buttonHelp_ = new TJvWizardButtonControl(this, bkHelp);
  buttonHelp_->SetVisible(false);
  buttonRetry_ = new TJvWizardRetryButton(this);
  TJvWizardButtonControl* all[] = {buttonStart_,  buttonLast_,   buttonBack_, buttonNext_,
                                   buttonFinish_, buttonCancel_, buttonHelp_, buttonRetry_};
  for (TJvWizardButtonControl* b : all) {
    // The array is indexed by kind, not by creation order; placeRight relies on that to find a
    // button from its kind.
    buttons_[size_t(b->ButtonKind())] = b;
    b->SetParent(this);
  }
  RepositionButtons();
}

TJvWizard::~TJvWizard() {
  // A plain delete: let go of pages and the route map before the children are freed.
  tearingDown_ = true;
  // Page destructors and ParentChanged call back through wizard_. With the link cut they leave the
  // wizard alone while its base classes free the children.
  for (TJvWizardCustomPage* p : pages_) p->wizard_ = nullptr;
  pages_.clear();
  activePage_ = nullptr;
  if (routeMap_) routeMap_->wizard_ = nullptr;
  routeMap_ = nullptr;
}

TJvWizardCustomPage* TJvWizard::Pages(int Index) const {
  if (Index < 0 || Index >= PageCount()) RaiseListIndexError(Index);
  return pages_[size_t(Index)];
}

int TJvWizard::IndexOfPage(const TJvWizardCustomPage* Page) const {
  if (!Page) return -1;
  auto it = std::find(pages_.begin(), pages_.end(), Page);
  return it == pages_.end() ? -1 : int(it - pages_.begin());
}

void TJvWizard::addPage(TJvWizardCustomPage* Page) {
  Page->wizard_ = this;
  // A page already listed is not added twice and keeps its position; a new page goes last.
  if (IndexOfPage(Page) < 0) pages_.push_back(Page);
  // A page other than the active one stays hidden.
  if (Page != activePage_) Page->SetVisible(false);
  // A route map put on the page before the page joined the wizard joins now.
  if (!routeMap_)
    for (int i = 0; i < Page->ControlCount(); ++i)
      if (auto* map = dynamic_cast<TJvWizardRouteMapControl*>(Page->Controls(i))) {
        // At most one map is attached, so the search ends at the first one found.
        attachRouteMap(map);
        break;
      }
  pagesChanged();
}

void TJvWizard::removePage(TJvWizardCustomPage* Page) {
  // The link is cut first, even for a page that isn't in the list, so the page can't call back
  // into this wizard.
  Page->wizard_ = nullptr;
  auto it = std::find(pages_.begin(), pages_.end(), Page);
  if (it == pages_.end()) return;
  pages_.erase(it);
  if (Page == activePage_) {
    activePage_ = nullptr;
    // Ends a page switch in progress, which would otherwise continue with a page that has left.
    // See SetActivePage.
    ++changeSerial_;
    if (!destroying()) PropertyChanged("ActivePage");
  }
  pagesChanged();
}

void TJvWizard::movePage(TJvWizardCustomPage* Page, int Index) {
  int from = IndexOfPage(Page);
  if (from < 0) return;
  // The check above proves that the list isn't empty, so the upper bound is at least 0.
  Index = std::clamp(Index, 0, PageCount() - 1);
  if (Index == from) return;
  pages_.erase(pages_.begin() + from);
  // Index is the final position. Moving A to 2 in A, B, C first leaves B, C and then gives B, C,
  // A.
  pages_.insert(pages_.begin() + Index, Page);
  pagesChanged();
}

void TJvWizard::pagesChanged() {
  if (destroying()) return;
  PropertyChanged("Pages");
  routeMapChanged();
  // Adding, removing or moving a page can change which page is the first enabled one, and the Back
  // button depends on that.
  UpdateButtonsStatus();
}

void TJvWizard::pageButtonsChanged(TJvWizardCustomPage* Page) {
  if (Page == activePage_ && !destroying()) {
    Realign();  // the bar may hide or come back
    UpdateButtonsStatus();
  }
}

void TJvWizard::pageEnabledChanged(TJvWizardCustomPage* Page) {
  if (destroying()) return;
  if (Page == activePage_ && !Page->Enabled() && !HasState(csLoading)) {
    const int index = IndexOfPage(Page);
    // Looks for an enabled page after this one, then before it. If there is none, the disabled
    // page stays active.
    TJvWizardCustomPage* to = findPageFrom(index, 1, true);
    if (!to) to = findPageFrom(index, -1, true);
    if (to) SetActivePage(to);
  }
  routeMapChanged();
  UpdateButtonsStatus();
}

TJvWizardCustomPage* TJvWizard::findPageFrom(int Index, int Step, bool EnabledOnly) const {
  if (Step != 1 && Step != -1)
    throw EJvWizardError("(TJvWizard.findPageFrom) The step must be 1 or -1.");
  // The start index itself is not examined. That lets -1 with step 1, and PageCount() with step
  // -1, cover the whole list.
  for (int i = Index + Step; i >= 0 && i < PageCount(); i += Step) {
    TJvWizardCustomPage* p = pages_[size_t(i)];
    if (!EnabledOnly || p->Enabled()) return p;
  }
  return nullptr;
}

bool TJvWizard::isFirstEnabledPage(const TJvWizardCustomPage* Page) const {
  TJvWizardCustomPage* first = findPageFrom(-1, 1, true);
  // Also true when no page is enabled at all.
  return !first || first == Page;
}

bool TJvWizard::isLastEnabledPage(const TJvWizardCustomPage* Page) const {
  TJvWizardCustomPage* last = findPageFrom(PageCount(), -1, true);
  return !last || last == Page;
}

void TJvWizard::goTo(const TJvWizardSelectPageEvent& Select, int From, int Step) {
  TJvWizardCustomPage* to = findPageFrom(From, Step, true);
  // When the page found doesn't allow jumps, the search continues from its index in the same
  // direction.
  if (to && !to->EnableJumpToPage()) to = findPageFrom(IndexOfPage(to), Step, true);
  // The event runs even when no page was found, with a null target, and before anything has
  // changed.
  if (Select) Select(this, activePage_, to);
  if (to) SetActivePage(to);
}

void TJvWizard::goToFirstPage() { goTo(OnSelectFirstPage, -1, 1); }

void TJvWizard::goToLastPage() { goTo(OnSelectLastPage, PageCount(), -1); }

// With no active page and an index of -1, the search begins at the first page.
void TJvWizard::goToNextPage() { goTo(OnSelectNextPage, ActivePageIndex(), 1); }

void TJvWizard::goToPriorPage() { goTo(OnSelectPriorPage, ActivePageIndex(), -1); }

void TJvWizard::SetActivePageIndex(int Index) {
  // An index out of range asks for no active page instead of raising an error.
  SetActivePage(Index >= 0 && Index < PageCount() ? pages_[size_t(Index)] : nullptr);
}

void TJvWizard::DoActivePageChanging(TJvWizardCustomPage*& ToPage) {
  if (OnActivePageChanging) OnActivePageChanging(this, ToPage);
}

void TJvWizard::DoActivePageChanged() {
  if (OnActivePageChanged) OnActivePageChanged(this);
}

void TJvWizard::SetActivePage(TJvWizardCustomPage* Page) {
  // Loading is left alone because Loaded picks the first page once the pages are in place.
  if (HasState(csLoading) || destroying()) return;
  // The focus belongs to the top-level form (a wizard form may be embedded in another form).
  TCustomForm* form = GetParentForm(this);
  if (form && form->HasState(csLoading)) return;
  if (Page && (Page->Wizard() != this || !Page->Enabled())) return;
  // Returns before the serial moves, so a handler asking for the page that is already active
  // doesn't end the switch in progress.
  if (Page == activePage_) return;

  // Each switch takes a number. If this one has 5 and a handler starts another, the counter
  // becomes 6, superseded() turns true and the outer call stops at its next check. Each event that
  // may run such a handler needs a check after it.
  const unsigned serial = ++changeSerial_;
  // A handler that started a change of its own ends this one.
  auto superseded = [&] { return changeSerial_ != serial; };

  TJvWizardCustomPage* to = Page;
  DoActivePageChanging(to);
  // If the target comes back equal to the active page, nothing changes.
  if (superseded() || to == activePage_) return;
  // Page passed this test on entry, so this catches a target that was swapped or moved to another
  // wizard during the event.
  if (to && to->Wizard() != this) throw EJvWizardError("The pages belong to another wizard");

  TJvWizardCustomPage* old = activePage_;
  if (old) {
    // The focus has to leave the old page's controls before Hide, or the form would keep an active
    // control that can't be seen.
    if (form && form->ActiveControl() && old->ContainsControl(form->ActiveControl())) {
      if (old->CanFocus())
        form->SetActiveControl(old);
      else
        form->DefocusControl(old, false);
    }
    // A page that was disabled while active leaves without an exit event.
    if (old->Enabled()) {
      old->DoExitPage(to);
      if (superseded()) return;
    }
    old->Hide();
  }

  // The handlers above may have disabled the target. The search then continues from the old page
  // in the direction of travel, or from the start when there was no old page, and may end with no
  // page.
  if (to && !to->Enabled()) {
    const int oldIndex = IndexOfPage(old);
    const bool forward = !old || oldIndex < IndexOfPage(to);
    to = findPageFrom(old ? oldIndex : (forward ? -1 : PageCount()), forward ? 1 : -1, true);
  }

  if (to) {
    to->DoEnterPage(old);
    if (superseded()) return;
    to->BringToFront();
    to->Show();
    if (form) {
      // The page takes the focus if it can, else the wizard does; failing both, the form at least
      // lets go of the old page.
      if (to->CanFocus())
        form->SetActiveControl(to);
      else if (CanFocus())
        form->SetActiveControl(this);
      else if (old)
        form->DefocusControl(old, false);
    }
  }

  // Stored only now, so the changing, exit and enter handlers still read the old page from
  // ActivePage().
  activePage_ = to;
  PropertyChanged("ActivePage");
  routeMapChanged();
  // Needs the new activePage_, since the bar's height depends on that page's visible buttons.
  Realign();  // the bar follows AutoHideButtonBar
  UpdateButtonsStatus();
  if (to) {
    // Moves the focus inward only if it still rests on the page itself, so a control focused by a
    // handler in the meantime keeps it.
    if (form && form->ActiveControl() == to)
      if (TWinControl* first = firstTabStop(to)) form->SetActiveControl(first);
    to->DoPage();
    // A switch started from OnPage takes over here, so OnActivePageChanged is not raised for the
    // page already left.
    if (superseded()) return;
  }
  DoActivePageChanged();
}

void TJvWizard::UpdateButtonsStatus() {
  if (!Parent() || destroying()) return;
  // Without an active page, Back, Next and Cancel are shown and all buttons are disabled.
  // barHeight and RepositionButtons use the same three kinds and have to be changed along with
  // this.
  TJvWizardButtonSet visible{bkBack, bkNext, bkCancel};
  TJvWizardButtonSet enabled;
  if (TJvWizardCustomPage* page = activePage_) {
    if (isFirstEnabledPage(page)) page->enabledButtons_ = page->enabledButtons_ - bkBack;
    visible = page->VisibleButtons();
    enabled = page->EnabledButtons();
  }
  for (TJvWizardButtonControl* b : buttons_) {
    b->SetVisible(visible.Contains(b->ButtonKind()));
    b->SetEnabled(enabled.Contains(b->ButtonKind()));
  }
  const bool nextOn = buttonNext_->Visible() && buttonNext_->Enabled();
  const bool finishOn = buttonFinish_->Visible() && buttonFinish_->Enabled();
  buttonNext_->SetDefault(defaultButtons_ && nextOn);
  // At most one button is the default: Next when it can be used, otherwise Finish.
  buttonFinish_->SetDefault(defaultButtons_ && !nextOn && finishOn);
  RepositionButtons();
}

int TJvWizard::barHeight() const {
  if (!autoHideButtonBar_) return buttonBarHeight_;
  TJvWizardButtonSet visible =
      activePage_ ? activePage_->VisibleButtons() : TJvWizardButtonSet{bkBack, bkNext, bkCancel};
  // With auto-hide on, a page that shows no buttons gives the whole bar back to the content.
  return visible.Empty() ? 0 : buttonBarHeight_;
}

TRect TJvWizard::ButtonBarRect() const {
  // Limited to the client height so the bar's top can't go negative in a very small wizard.
  const int h = std::min(barHeight(), ClientHeight());
  return {0, ClientHeight() - h, ClientWidth(), ClientHeight()};
}

void TJvWizard::RepositionButtons() {
  if (destroying()) return;
  const int bar = barHeight();
  // A bar this low has no room for the buttons, so they shrink to nothing; barWidth_ survives
  // because SetBounds ignores a zero width.
  if (bar <= kMinBarForButtons) {
    for (TJvWizardButtonControl* b : buttons_) b->SetBounds(0, 0, 0, 0);
    return;
  }
  const TJvWizardButtonSet visible =
      activePage_ ? activePage_->VisibleButtons() : TJvWizardButtonSet{bkBack, bkNext, bkCancel};
  const int top = ClientHeight() - bar + kBarButtonTop;
  // Uses the remembered barWidth_, since the current width may be zero after a collapse.
  auto place = [&](TJvWizardButtonControl* b, int left) {
    b->SetBounds(left, top, b->barWidth_, kButtonHeight);
  };

  int x = kBarMargin;
  // Start and Last fill from the left edge. Last moves up to the margin when Start isn't shown.
  if (visible.Contains(bkStart)) {
    place(buttonStart_, x);
    x += buttonStart_->barWidth_ + 1;
  }
  if (visible.Contains(bkLast)) place(buttonLast_, x);

  const bool both = visible.Contains(bkNext) && visible.Contains(bkFinish);
  x = ClientWidth() - kBarMargin;
  // Works from the right edge inward: x is the right side of the next button, and gap is the space
  // left after it. Hidden kinds take no room.
  auto placeRight = [&](TJvWizardButtonKind kind, int gap) {
    if (!visible.Contains(kind)) return;
    TJvWizardButtonControl* b = buttons_[size_t(kind)];
    place(b, x - b->barWidth_);
    x -= b->barWidth_ + gap;
  };
  // With a client width of 400 and 75-wide buttons, Cancel sits at 317, Next at 232 and Back at
  // 155. When Next and Finish both show, the wide gap moves between them: Cancel at 317, Finish at
  // 241, Next at 156.
  placeRight(bkCancel, both ? 1 : 10);
  placeRight(bkFinish, both ? 10 : 1);
  placeRight(bkNext, 2);
  placeRight(bkRetry, 1);
  placeRight(bkBack, 0);
}

void TJvWizard::SetButtonBarHeight(int v) {
  if (v < 0) v = 0;
  if (v == buttonBarHeight_) return;
  buttonBarHeight_ = v;
  PropertyChanged("ButtonBarHeight");
  Realign();
  UpdateButtonsStatus();
  // UpdateButtonsStatus returns early while the wizard has no parent, so the layout is also redone
  // directly.
  RepositionButtons();
}

void TJvWizard::SetAutoHideButtonBar(bool v) {
  if (v == autoHideButtonBar_) return;
  autoHideButtonBar_ = v;
  PropertyChanged("ButtonBarHeight");
  Realign();
  RepositionButtons();
}

void TJvWizard::SetShowDivider(bool v) {
  if (v == showDivider_) return;
  showDivider_ = v;
  PropertyChanged("ShowDivider");
}

void TJvWizard::SetDefaultButtons(bool v) {
  if (v == defaultButtons_) return;
  defaultButtons_ = v;
  UpdateButtonsStatus();
}

bool TJvWizard::ShowRouteMap() const { return routeMap_ && routeMap_->Visible(); }

void TJvWizard::SetShowRouteMap(bool v) {
  if (routeMap_) routeMap_->SetVisible(v);
}

void TJvWizard::SetHeaderImages(TComponent* v) {
  if (v == headerImages_) return;
  // The old component's registration is dropped before the pointer to it is replaced.
  if (headerImages_) headerImages_->RemoveFreeNotification(this);
  headerImages_ = v;
  if (v) v->FreeNotification(this);
  PropertyChanged("Header");
}

void TJvWizard::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // The images are not owned, so the pointer is cleared when they are freed elsewhere.
  if (Operation == opRemove && AComponent == headerImages_) headerImages_ = nullptr;
}

TNotifyEvent& TJvWizard::ButtonClickHandler(TJvWizardButtonKind Kind) {
  switch (Kind) {
    case bkStart: return OnStartButtonClick;
    case bkLast: return OnLastButtonClick;
    case bkBack: return OnBackButtonClick;
    case bkNext: return OnNextButtonClick;
    case bkFinish: return OnFinishButtonClick;
    case bkCancel: return OnCancelButtonClick;
    case bkHelp: return OnHelpButtonClick;
    case bkRetry: return OnRetryButtonClick;
  }
  return OnHelpButtonClick;
}

void TJvWizard::AlignControls(TRect& Rect) {
  // Keeps the bar's strip out of the area handed to aligned children, so a client-aligned page
  // can't cover the buttons.
  Rect.Bottom = std::max(Rect.Top, Rect.Bottom - barHeight());
  TCustomControl::AlignControls(Rect);
}

void TJvWizard::Resize() {
  TCustomControl::Resize();
  // The buttons are placed from the client size by hand, so each resize has to place them again.
  RepositionButtons();
}

void TJvWizard::Loaded() {
  TCustomControl::Loaded();
  RepositionButtons();
  if (!pages_.empty()) goToFirstPage();
}

void TJvWizard::ShowingChanged() {
  TCustomControl::ShowingChanged();
  // A wizard built in code (not loaded) shows its first page when it first comes to show.
  if (Showing() && !activePage_ && !pages_.empty() && !HasState(csLoading)) goToFirstPage();
}

bool TJvWizard::clickNode(int Index) { return routeMap_ && routeMap_->clickNode(Index); }

void TJvWizard::attachRouteMap(TJvWizardRouteMapControl* Map) {
  if (routeMap_ == Map) return;
  // The former map is unlinked first, so its destructor can't later detach on behalf of the new
  // one.
  if (routeMap_) routeMap_->wizard_ = nullptr;
  routeMap_ = Map;
  Map->wizard_ = this;
  Map->WizardChanged();
}

void TJvWizard::detachRouteMap(TJvWizardRouteMapControl* Map) {
  // A map that is no longer the attached one loses only its own link; the current map stays.
  if (routeMap_ == Map) routeMap_ = nullptr;
  Map->wizard_ = nullptr;
}

void TJvWizard::routeMapChanged() {
  if (routeMap_ && !destroying()) routeMap_->WizardChanged();
}

// ---- Route map ----

TJvWizardRouteMapControl::TJvWizardRouteMapControl(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetWidth(145);
  SetAlign(alLeft);
  SetColor(clBtnFace);
}

TJvWizardRouteMapControl::~TJvWizardRouteMapControl() {
  if (wizard_) wizard_->detachRouteMap(this);
}

void TJvWizardRouteMapControl::SetParent(TWinControl* AParent) {
  // A null parent is allowed so the map can be taken out. The check comes before the base call, so
  // a refused parent changes nothing.
  if (AParent && !dynamic_cast<TJvWizard*>(AParent) && !dynamic_cast<TJvWizardCustomPage*>(AParent))
    throw EJvWizardError("The Parent should be TJvWizard or a descendant");
  TGraphicControl::SetParent(AParent);
}

void TJvWizardRouteMapControl::ParentChanged() {
  TGraphicControl::ParentChanged();
  TJvWizard* target = dynamic_cast<TJvWizard*>(Parent());
  // A page that has no wizard yet gives a null target here; addPage attaches the map once the page
  // joins.
  if (auto* page = dynamic_cast<TJvWizardCustomPage*>(Parent())) target = page->Wizard();
  if (wizard_ && wizard_ != target) wizard_->detachRouteMap(this);
  if (target) target->attachRouteMap(this);
}

int TJvWizardRouteMapControl::PageCount() const { return wizard_ ? wizard_->PageCount() : 0; }

TJvWizardCustomPage* TJvWizardRouteMapControl::Pages(int Index) const {
  // Without a wizard there is no valid index, so the error has to be raised before the pointer is
  // used.
  if (!wizard_) RaiseListIndexError(Index);
  return wizard_->Pages(Index);
}

int TJvWizardRouteMapControl::PageIndex() const {
  return wizard_ ? wizard_->ActivePageIndex() : -1;
}

void TJvWizardRouteMapControl::WizardChanged() {
  PropertyChanged("Nodes");
  Invalidate();
}

bool TJvWizardRouteMapControl::clickNode(int Index) {
  if (!wizard_ || !allowClickableNodes_ || !AcceptsInput()) return false;
  if (Index < 0 || Index >= wizard_->PageCount()) return false;
  TJvWizardCustomPage* page = wizard_->Pages(Index);
  // Refused clicks return false before any wizard event is raised.
  if (!page->Enabled() || !page->EnableJumpToPage()) return false;
  const int active = wizard_->ActivePageIndex();
  // Neighbours go through next and prior so that their select events fire. With page 2 active,
  // node 3 acts as Next, node 1 as Back, and node 5 goes straight to SetActivePage.
  if (active >= 0 && Index == active + 1)
    wizard_->goToNextPage();
  else if (active >= 0 && Index == active - 1)
    wizard_->goToPriorPage();
  else
    wizard_->SetActivePage(page);
  // Means that the click was accepted; handlers may still have kept the page from changing.
  return true;
}

// This control has no row layout, so no point hits a node; TJvWizardRouteMapNodes works one out.
int TJvWizardRouteMapControl::NodeAtPos(int, int) const { return -1; }

void TJvWizardRouteMapControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  // The press flagged as a double click is ignored, so double-clicking a node doesn't count as two
  // clicks.
  if (Button == mbLeft && !(Shift & ssDouble)) {
    int node = NodeAtPos(X, Y);
    if (node >= 0) clickNode(node);
  }
}

TJvWizardRouteMapNodes::TJvWizardRouteMapNodes(TComponent* AOwner)
    : TJvWizardRouteMapControl(AOwner) {}

void TJvWizardRouteMapNodes::SetItemHeight(int v) {
  // At least 1, because NodeAtPos divides by this height.
  if (v < 1) v = 1;
  if (v == itemHeight_) return;
  itemHeight_ = v;
  WizardChanged();
}

void TJvWizardRouteMapNodes::SetItemsTop(int v) {
  if (v == itemsTop_) return;
  itemsTop_ = v;
  WizardChanged();
}

TRect TJvWizardRouteMapNodes::NodeRect(int Index) const {
  if (Index < 0 || Index >= PageCount()) return {};
  // Rows are stacked without gaps: with itemsTop_ 10 and height 25, node 2 spans 60 up to but not
  // including 85. NodeAtPos has to stay the inverse of this.
  const int top = itemsTop_ + Index * itemHeight_;
  return {0, top, Width(), top + itemHeight_};
}

int TJvWizardRouteMapNodes::NodeAtPos(int X, int Y) const {
  // Points above the first row are rejected before dividing. Integer division rounds toward zero,
  // so a point one pixel above would otherwise land on node 0.
  if (X < 0 || X >= Width() || Y < itemsTop_) return -1;
  const int index = (Y - itemsTop_) / itemHeight_;
  return index < PageCount() ? index : -1;
}
