#pragma once
// Forms, frames, data modules and the screen: the top of the headless control model.
//
// A form's life: constructed (its components made in the constructor with the form as owner),
// then AfterConstruction runs OnCreate (Application->CreateForm and Construct<T> call it).
// Show() makes it visible: OnShow, then it becomes the active form (OnActivate; the form active
// before gets OnDeactivate). OnShow runs each time the form starts showing, so the one-time
// start-up goes in a posted message:
//
//   TfrmMain::TfrmMain(TComponent* owner) : TForm(owner) {
//     OnShow = EventOf(this, &TfrmMain::FormShow);
//     SetMessageHandler(WM_USER + 9, &TfrmMain::WMAppStartup);
//   }
//   void TfrmMain::FormShow(TObject*) { if (!started) PostMessage(Handle(), WM_USER + 9, 0, 0); }
//   void TfrmMain::WMAppStartup(TMessage&) { if (started) return; started = true; ... }
//
// Close(): OnCloseQuery may refuse; OnClose picks the action (caHide by default, caFree frees
// the form after the current message, caMinimize, caNone); closing the main form terminates the
// application. Free() runs OnDestroy first. GUI thread only.
#include <functional>
#include <string>
#include <vector>

#include "vcl/controls.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

using TBorderIcons = unsigned;
inline constexpr TBorderIcons biSystemMenu = 1;
inline constexpr TBorderIcons biMinimize = 2;
inline constexpr TBorderIcons biMaximize = 4;
inline constexpr TBorderIcons biHelp = 8;

using TFormState = unsigned;
inline constexpr TFormState fsCreating = 0x01;
inline constexpr TFormState fsVisible = 0x02;
inline constexpr TFormState fsShowing = 0x04;
inline constexpr TFormState fsModal = 0x08;
inline constexpr TFormState fsActivated = 0x20;

// A windowed control that may scroll its content (state only).
class TScrollingWinControl : public TWinControl {
 public:
  explicit TScrollingWinControl(TComponent* AOwner) : TWinControl(AOwner) {}
  RTL_CLASS_NAME(TScrollingWinControl, TWinControl)
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool v);

 private:
  bool autoScroll_ = false;
};

class TCustomForm : public TScrollingWinControl {
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  RTL_CLASS_NAME(TCustomForm, TScrollingWinControl)

  // Show: Visible = true and the form comes to the front (active). Hide: Visible = false.
  void Show();
  void Hide();
  // Closes as described above. On a modal form it only sets ModalResult to mrCancel; the modal
  // loop then closes it.
  void Close();
  // OnCloseQuery's answer (true without a handler).
  virtual bool CloseQuery();
  // Shows the form and runs a nested loop until ModalResult is set (closing sets mrCancel, a
  // terminated application too); then OnCloseQuery/OnClose as for Close (caNone keeps the loop
  // running), hides the form and returns ModalResult. The other visible forms are disabled
  // meanwhile. A visible, disabled or already modal form raises EInvalidOperation
  // "Cannot make a visible window modal".
  virtual int ShowModal();
  // Frees the form after the current message (a posted CM_RELEASE).
  void Release();

  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult v) { modalResult_ = v; }
  TFormState FormState() const { return formState_; }
  bool IsShowingModal() const { return (formState_ & fsModal) != 0; }

  // Activation (one active top-level form, Screen->ActiveForm). SetFocus activates the form.
  bool Active() const;
  void SetFocus() override;

  // The focused control of the form (nullptr: none). Setting a control that cannot take the
  // focus raises EInvalidOperation "Cannot focus a disabled or invisible window"; the old one
  // gets OnExit and the new one OnEnter.
  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* Control);
  void FocusControl(TWinControl* Control) { SetActiveControl(Control); }
  // Called when a control leaves the form: the active control moves off it (no events).
  void DefocusControl(TWinControl* Control, bool Removing);

  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool v) { keyPreview_ = v; }

  TPosition Position() const { return position_; }
  void SetPosition(TPosition v);
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState v);
  // fsStayOnTop also sets WS_EX_TOPMOST in ExStyle.
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle v);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons v);
  // bsToolWindow and bsSizeToolWin also set WS_EX_TOOLWINDOW in ExStyle.
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle v);

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnDestroy;

  // While csLoading is set, Visible is kept in FormState (fsVisible) and applied once the form
  // is constructed (AfterConstruction, after OnCreate).
  void SetVisible(bool v) override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void DefaultHandler(TMessage& Message) override;
  // Sends a key to the form's dialog-key broadcast (CM_DIALOGKEY); true when a control took it.
  virtual bool DialogKey(WORD Key, TShiftState Shift);

 protected:
  // An exception from OnCreate or OnDestroy goes to Application->HandleException.
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void Activate();
  virtual void Deactivate();
  virtual void DoClose(TCloseAction& Action);
  void ShowingChanged() override;
  bool ComputeShowing() const override;
  void Loaded() override;

  friend class TScreen;
  friend class TApplication;
  friend class TWinControl;

 private:
  void closeModal();
  void applyPosition();
  void defocusTree(const TControl* Control);

  TModalResult modalResult_ = mrNone;
  TFormState formState_ = 0;
  TWinControl* activeControl_ = nullptr;
  bool keyPreview_ = false;
  bool created_ = false;
  bool destroyed_ = false;
  TPosition position_ = poDesigned;
  TWindowState windowState_ = wsNormal;
  TFormStyle formStyle_ = fsNormal;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TFormBorderStyle borderStyle_ = bsSizeable;
};

class TForm : public TCustomForm {
 public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
  RTL_CLASS_NAME(TForm, TCustomForm)
};

// A frame: a windowed control held by a form or another frame, like any control.
class TCustomFrame : public TScrollingWinControl {
 public:
  explicit TCustomFrame(TComponent* AOwner);
  RTL_CLASS_NAME(TCustomFrame, TScrollingWinControl)
};

class TFrame : public TCustomFrame {
 public:
  explicit TFrame(TComponent* AOwner) : TCustomFrame(AOwner) {}
  RTL_CLASS_NAME(TFrame, TCustomFrame)
};

// A non-visual container of components; OnCreate after construction, OnDestroy on Free.
class TDataModule : public TComponent {
 public:
  explicit TDataModule(TComponent* AOwner);
  ~TDataModule() override;
  RTL_CLASS_NAME(TDataModule, TComponent)
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  bool destroyed_ = false;
};

// The screen: every form and data module in creation order, the active form and control, the
// cursor and the size of the (model) desktop.
class TScreen : public TComponent {
 public:
  TScreen();
  RTL_CLASS_NAME(TScreen, TComponent)

  int FormCount() const { return int(forms_.size()); }
  TCustomForm* Forms(int Index) const;  // raises EListError out of range
  int CustomFormCount() const { return FormCount(); }
  TCustomForm* CustomForms(int Index) const { return Forms(Index); }
  int DataModuleCount() const { return int(dataModules_.size()); }
  TDataModule* DataModules(int Index) const;

  TCustomForm* ActiveForm() const { return activeForm_; }
  TCustomForm* ActiveCustomForm() const { return activeForm_; }
  TWinControl* ActiveControl() const;

  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor v);
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);  // for tests

  TNotifyEvent OnActiveFormChange;
  TNotifyEvent OnActiveControlChange;

  // Change reports of the screen's own state ("Cursor").
  std::function<void(TScreen& Sender, const char* Property)> OnPropertyChanged;

  // Clears the active form, cursor, size and events (the forms list stays: it is the live forms).
  void ResetForTests();

 private:
  friend class TCustomForm;
  friend class TDataModule;
  void addForm(TCustomForm* f);
  void removeForm(TCustomForm* f);
  void addDataModule(TDataModule* d);
  void removeDataModule(TDataModule* d);
  // Makes f the active form (nullptr: none), with OnDeactivate/OnActivate.
  void setActiveForm(TCustomForm* f);
  // The active form is going away or hidden: activate the most recently active visible form.
  void activateNext(TCustomForm* leaving);

  std::vector<TCustomForm*> forms_;
  std::vector<TDataModule*> dataModules_;
  std::vector<TCustomForm*> activation_;  // most recently activated last
  TCustomForm* activeForm_ = nullptr;
  TCursor cursor_ = crDefault;
  int width_ = 1920;
  int height_ = 1080;
};

// The one screen object, made on first use and never freed (forms report to it to the end).
class TScreenRef {
 public:
  TScreen* operator->() const { return get(); }
  TScreen& operator*() const { return *get(); }
  operator TScreen*() const { return get(); }
  static TScreen* get();
};
extern TScreenRef Screen;
