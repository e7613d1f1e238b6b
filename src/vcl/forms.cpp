/*
 * Runs the life of forms and data modules and tracks which top-level form is active. Forms and
 * data modules enter themselves in the one shared screen object when constructed and leave it when
 * destroyed, so its lists hold plain pointers that it does not own. A change of showing state
 * arrives in ShowingChanged, which positions the form, fires the events and passes activation to
 * the screen. The screen's activation order then decides which form takes over when the active one
 * hides or dies. Handlers run in the middle of these steps and may change the same state, so
 * several methods test it again after calling one.
 */
#include "vcl/forms.h"

#include <algorithm>

#include "plat/thread_checker.h"
#include "rtl/sysutils.h"
#include "vcl/application.h"

TScreenRef Screen;

namespace {

template <class T>
bool contains(const std::vector<T*>& v, const T* x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

template <class T>
void eraseOne(std::vector<T*>& v, const T* x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it != v.end()) v.erase(it);
}

// A missing application counts as not closing, so activation goes on as usual without one.
bool applicationClosing() {
  TApplication* app = vcl::applicationInstance();
  return app && app->HasState(csDestroying);
}

}  // namespace

// ---- TScrollingWinControl ----

void TScrollingWinControl::SetAutoScroll(bool v) {
  if (v == autoScroll_) return;
  autoScroll_ = v;
  PropertyChanged("AutoScroll");
}

// ---- TCustomForm ----

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  visible_ = false;
  color_ = clBtnFace;
  width_ = 320;
  height_ = 240;
  Screen->addForm(this);
}

TCustomForm::~TCustomForm() {
  // Leaving the screen may activate another form, so this form is off both lists before the
  // application is told that it is gone.
  Screen->removeForm(this);
  if (TApplication* app = vcl::applicationInstance()) app->formDestroyed(this);
}

void TCustomForm::AfterConstruction() {
  if (created_) return;
  // Set before OnCreate runs, so a nested or repeated call cannot fire the event twice.
  created_ = true;
  DoCreate();
  if (formState_ & fsVisible) {
    // The remembered wish is cleared first and then applied. If the form is still loading,
    // SetVisible stores the flag again and Loaded picks it up later.
    formState_ &= ~fsVisible;
    SetVisible(true);
  }
}

void TCustomForm::BeforeDestruction() {
  if (destroyed_) return;
  destroyed_ = true;
  TScrollingWinControl::BeforeDestruction();
  // A visible form is hidden before OnDestroy, so its handlers see OnHide first and then
  // OnDestroy.
  if (visible_ && formStyle_ != fsMDIChild) Hide();
  DoDestroy();
}

void TCustomForm::DoCreate() {
  try {
    if (OnCreate) OnCreate(this);
  } catch (...) {
    // The exception stops here, so a failing OnCreate handler still leaves a constructed form.
    Application->HandleException(this, std::current_exception());
  }
}

void TCustomForm::DoDestroy() {
  try {
    if (OnDestroy) OnDestroy(this);
  } catch (...) {
    Application->HandleException(this, std::current_exception());
  }
}

void TCustomForm::Loaded() {
  TScrollingWinControl::Loaded();
  // Covers a form whose AfterConstruction ran while it was still loading. The base call comes
  // first because SetVisible only stores the flag as long as csLoading is set.
  if (created_ && (formState_ & fsVisible)) {
    formState_ &= ~fsVisible;
    SetVisible(true);
  }
}

void TCustomForm::SetVisible(bool v) {
  if (HasState(csLoading)) {
    if (v)
      formState_ |= fsVisible;
    else
      formState_ &= ~fsVisible;
    return;
  }
  TScrollingWinControl::SetVisible(v);
}

bool TCustomForm::ComputeShowing() const {
  // A form placed inside a parent shows only when the parent does too; a top-level form depends on
  // its own flag alone.
  return parent_ ? visible_ && parent_->showing_ : visible_;
}

void TCustomForm::ShowingChanged() {
  if (showing_) {
    formState_ |= fsShowing;
    // Positioning precedes OnShow, so the handler sees the final bounds and may still override
    // them.
    if (!parent_) applyPosition();
    DoShow();
    // OnShow may have hidden the form again, hence the second look at showing_. Embedded forms
    // never become the active form by this route.
    if (showing_ && !parent_) Screen->setActiveForm(this);
  } else {
    formState_ &= ~fsShowing;
    DoHide();
    if (Screen->ActiveForm() == this) Screen->activateNext(this);
  }
}

void TCustomForm::applyPosition() {
  // Keeps the size and moves the centre. A 320 by 240 form on a 1920 by 1080 screen lands at (1920
  // - 320) / 2 = 800 and (1080 - 240) / 2 = 420.
  auto centreOn = [this](int l, int t, int w, int h) {
    SetBounds(l + (w - width_) / 2, t + (h - height_) / 2, width_, height_);
  };
  TCustomForm* ref = nullptr;
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter: centreOn(0, 0, Screen->Width(), Screen->Height()); break;
    case poMainFormCenter:
      if (TApplication* app = vcl::applicationInstance()) ref = app->MainForm();
      [[fallthrough]];
    case poOwnerFormCenter:
      // The owner is tried only when no main form was found. If the reference turns out to be this
      // form itself, or there is none, the screen is used instead.
      if (!ref) ref = dynamic_cast<TCustomForm*>(Owner());
      if (ref && ref != this)
        centreOn(ref->left_, ref->top_, ref->width_, ref->height_);
      else
        centreOn(0, 0, Screen->Width(), Screen->Height());
      break;
    default: break;
  }
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::Activate() {
  // Deactivate leaves this flag set, so it tells that the form has been active, not that it is
  // active now.
  formState_ |= fsActivated;
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

bool TCustomForm::Active() const { return Screen->ActiveForm() == this; }

void TCustomForm::Show() {
  SetVisible(true);
  // Brings forward a form that was already showing. For one that has just appeared, ShowingChanged
  // has done this and the call changes nothing more.
  if (showing_ && !parent_) Screen->setActiveForm(this);
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::SetFocus() {
  if (!visible_ || !enabled_)
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  if (!parent_) Screen->setActiveForm(this);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  if (formState_ & fsModal) {
    // Only the result is set here; the loop in ShowModal sees it and runs closeModal, which asks
    // OnCloseQuery and OnClose.
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  // An MDI child minimizes by default if it has the minimize icon and otherwise stays open;
  // OnClose may still pick another action.
  if (formStyle_ == fsMDIChild) action = (borderIcons_ & biMinimize) ? caMinimize : caNone;
  DoClose(action);
  if (action == caNone) return;
  // For the main form, every action except caNone ends the application, and the form is neither
  // hidden nor freed here.
  if (TApplication* app = vcl::applicationInstance(); app && app->MainForm() == this) {
    app->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
  }
}

void TCustomForm::closeModal() {
  // Starting from caNone makes a refused CloseQuery look like a caNone from OnClose: both reset
  // the result to mrNone, and the modal loop carries on. For caHide nothing is done here, as
  // ShowModal hides the form itself.
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  switch (action) {
    case caNone: modalResult_ = mrNone; break;
    case caFree: Release(); break;
    default: break;
  }
}

int TCustomForm::ShowModal() {
  plat::checkGuiThread("ShowModal");
  if (visible_ || !enabled_ || (formState_ & fsModal) || formStyle_ == fsMDIChild)
    throw EInvalidOperation("Cannot make a visible window modal");
  TApplication* app = Application;
  std::vector<TCustomForm*> disabled;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    // Only forms that are enabled now are collected. A form already disabled by an outer modal
    // form therefore stays disabled when this one ends.
    if (f != this && !f->parent_ && f->visible_ && f->enabled_) disabled.push_back(f);
  }
  for (TCustomForm* f : disabled) f->SetEnabled(false);
  formState_ |= fsModal;
  modalResult_ = mrNone;
  app->ModalStarted();
  auto finish = [&] {
    TScreen* screen = Screen;
    // A form may have been freed during the loop, so each pointer is looked up in the screen's
    // list before use. Enabling comes before Hide, because Hide activates the next form, which
    // would otherwise get OnActivate while disabled.
    for (TCustomForm* f : disabled)
      if (contains(screen->forms_, f)) f->SetEnabled(true);
    formState_ &= ~fsModal;
    Hide();
    app->ModalFinished();
  };
  try {
    Show();
    for (;;) {
      // Tested before waiting for a message, since OnShow may already have terminated the
      // application. Termination skips closeModal, so OnCloseQuery cannot hold the loop open.
      if (app->Terminated()) {
        modalResult_ = mrCancel;
        break;
      }
      app->HandleMessage();
      if (app->Terminated())
        modalResult_ = mrCancel;
      else if (modalResult_ != mrNone)
        closeModal();
      if (modalResult_ != mrNone) break;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return modalResult_;
}

// Posting instead of freeing at once lets the methods now running on this form finish; ShowModal
// still reads modalResult_ after closeModal has asked for a release.
void TCustomForm::Release() { PostMessage(Handle(), CM_RELEASE, 0, 0); }

void TCustomForm::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CLOSE: Close(); return;
    // Free destroys this object, so no member may be touched after it.
    case CM_RELEASE: Free(); return;
    default: TScrollingWinControl::DefaultHandler(Message);
  }
}

bool TCustomForm::DialogKey(WORD Key, TShiftState Shift) {
  return Perform(CM_DIALOGKEY, Key, LPARAM(Shift)) != 0;
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (Control == activeControl_) return;
  // Null is accepted and clears the focus. Otherwise the control must lie on this form, not be the
  // form itself, and be able to take the focus; that last test is waived while loading.
  if (Control && !(Control != this && GetParentForm(Control) == this &&
                   (HasState(csLoading) || Control->CanFocus())))
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  TWinControl* old = activeControl_;
  activeControl_ = Control;
  PropertyChanged("ActiveControl");
  if (old) old->DoExit();
  // The OnExit handler may have moved the focus elsewhere, in which case this control gets no
  // OnEnter.
  if (Control && activeControl_ == Control) Control->DoEnter();
  if (Active() && Screen->OnActiveControlChange) Screen->OnActiveControlChange(Screen);
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
  (void)Removing;
  defocusTree(Control);
}

void TCustomForm::defocusTree(const TControl* Control) {
  if (!Control || !activeControl_) return;
  // Climbs from the active control through its parents, so removing a panel also drops the focus
  // from an edit inside it. A control in another branch is not met and the focus stays.
  for (const TControl* c = activeControl_; c; c = c->parent_) {
    if (c == Control) {
      activeControl_ = nullptr;
      if (!HasState(csDestroying)) PropertyChanged("ActiveControl");
      return;
    }
  }
}

void TCustomForm::SetPosition(TPosition v) {
  if (v == position_) return;
  position_ = v;
  PropertyChanged("Position");
}

void TCustomForm::SetWindowState(TWindowState v) {
  if (v == windowState_) return;
  windowState_ = v;
  PropertyChanged("WindowState");
}

void TCustomForm::SetFormStyle(TFormStyle v) {
  if (v == formStyle_) return;
  formStyle_ = v;
  // Only the topmost bit changes; the other extended style bits are kept.
  SetExStyle(v == fsStayOnTop ? (ExStyle() | WS_EX_TOPMOST) : (ExStyle() & ~WS_EX_TOPMOST));
  PropertyChanged("FormStyle");
}

void TCustomForm::SetBorderIcons(TBorderIcons v) {
  if (v == borderIcons_) return;
  borderIcons_ = v;
  PropertyChanged("BorderIcons");
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  bool tool = v == bsToolWindow || v == bsSizeToolWin;
  SetExStyle(tool ? (ExStyle() | WS_EX_TOOLWINDOW) : (ExStyle() & ~WS_EX_TOOLWINDOW));
  PropertyChanged("BorderStyle");
}

// ---- TCustomFrame ----

TCustomFrame::TCustomFrame(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  width_ = 320;
  height_ = 240;
  color_ = clBtnFace;
}

// ---- TDataModule ----

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) { Screen->addDataModule(this); }

TDataModule::~TDataModule() { Screen->removeDataModule(this); }

void TDataModule::AfterConstruction() {
  try {
    if (OnCreate) OnCreate(this);
  } catch (...) {
    Application->HandleException(this, std::current_exception());
  }
}

void TDataModule::BeforeDestruction() {
  if (destroyed_) return;
  // Set first, so OnDestroy runs once even if destruction is announced again.
  destroyed_ = true;
  TComponent::BeforeDestruction();
  try {
    if (OnDestroy) OnDestroy(this);
  } catch (...) {
    Application->HandleException(this, std::current_exception());
  }
}

// ---- TScreen ----

TScreen::TScreen() : TComponent(nullptr) {}

TScreen* TScreenRef::get() {
  static TScreen* screen = new TScreen;  // never freed: forms report to it to the end
  return screen;
}

TCustomForm* TScreen::Forms(int Index) const {
  if (Index < 0 || Index >= int(forms_.size()))
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return forms_[size_t(Index)];
}

TDataModule* TScreen::DataModules(int Index) const {
  if (Index < 0 || Index >= int(dataModules_.size()))
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return dataModules_[size_t(Index)];
}

TWinControl* TScreen::ActiveControl() const {
  return activeForm_ ? activeForm_->ActiveControl() : nullptr;
}

void TScreen::SetCursor(TCursor v) {
  if (v == cursor_) return;
  cursor_ = v;
  if (OnPropertyChanged) OnPropertyChanged(*this, "Cursor");
}

void TScreen::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
}

void TScreen::ResetForTests() {
  activeForm_ = nullptr;
  activation_.clear();
  cursor_ = crDefault;
  width_ = 1920;
  height_ = 1080;
  OnActiveFormChange = nullptr;
  OnActiveControlChange = nullptr;
  OnPropertyChanged = nullptr;
}

void TScreen::addForm(TCustomForm* f) { forms_.push_back(f); }

void TScreen::removeForm(TCustomForm* f) {
  eraseOne(forms_, f);
  eraseOne(activation_, f);
  if (activeForm_ == f) {
    activeForm_ = nullptr;
    activateNext(f);
  }
}

void TScreen::addDataModule(TDataModule* d) { dataModules_.push_back(d); }

void TScreen::removeDataModule(TDataModule* d) { eraseOne(dataModules_, d); }

void TScreen::setActiveForm(TCustomForm* f) {
  // The form moves to the end of the order even if it is already active. With A, B, C on the list,
  // activating A gives B, C, A, so C is next when A hides.
  if (f) {
    eraseOne(activation_, f);
    activation_.push_back(f);
  }
  if (f == activeForm_) return;
  TCustomForm* old = activeForm_;
  // Assigned before the handlers run, so they see the new form as active. If OnDeactivate
  // activates yet another form, the test below keeps this one from getting a late OnActivate.
  activeForm_ = f;
  if (old) old->Deactivate();
  if (f && activeForm_ == f) f->Activate();
  if (OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::activateNext(TCustomForm* leaving) {
  eraseOne(activation_, leaving);
  if (applicationClosing()) {  // no activations while everything goes
    if (activeForm_ == leaving) activeForm_ = nullptr;
    return;
  }
  // Forms hidden while inactive stay on the list, so each candidate must be showing and top-level.
  // setActiveForm reorders this same list and invalidates the iterator, which is why the loop
  // returns right after it.
  for (auto it = activation_.rbegin(); it != activation_.rend(); ++it) {
    TCustomForm* f = *it;
    if (f != leaving && f->Showing() && !f->Parent()) {
      setActiveForm(f);
      return;
    }
  }
  setActiveForm(nullptr);
}
