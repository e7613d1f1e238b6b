/*
 * Turns the showing, activating, closing and destroying of a form into one start-up and one close
 * per cycle. DoShow and Activate only post a message; the work is done later in WMAppStartup,
 * which sets started_ and clears closed_, and runCloseRoutine sets both the other way round.
 */
#include "shellkit/shell_form.h"

#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/settings/app_settings.h"
#include "plat/ini_file.h"
#include "vcl/application.h"
#include "vcl/status_bar.h"

TShellForm::TShellForm(TComponent* AOwner) : TForm(AOwner) {
  StatusBar1 = addControl<TStatusBar>(this, "StatusBar1");
  StatusBar1->SetSimplePanel(true);
  SetMessageHandler(WM_APP_STARTUP, &TShellForm::WMAppStartup);
}

void TShellForm::setStatusText(const std::string& text, TColor color) {
  if (StatusBar1->Font().Color() != color) StatusBar1->Font().SetColor(color);
  StatusBar1->SetSimpleText(text);
}

void TShellForm::postStartUp() {
  // Several messages may be queued before the first is handled; WMAppStartup drops the later ones.
  if (started_ || isApplicationClosing()) return;
  if (TApplication* app = vcl::applicationInstance(); app && app->Terminated()) return;
  PostMessage(Handle(), WM_APP_STARTUP, 0, 0);
}

void TShellForm::DoShow() {
  TForm::DoShow();
  postStartUp();
}

void TShellForm::Activate() {
  TForm::Activate();
  if (startUpOnActivate_) postStartUp();
}

void TShellForm::WMAppStartup(TMessage&) {
  if (started_) return;
  if (restorePositionAtStartUp_) {
    TIniFile ini(getSettingsIniFileName());
    restoreFormPosition(this, &ini, false);
  }
  // Set before startUpForm, so a show or activation during it posts no second start-up.
  started_ = true;
  closed_ = false;
  startUpForm();
  postFrameStartUpMessage(this);
}

void TShellForm::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // With caNone the form stays open, so it also stays started.
  if (Action != caNone) runCloseRoutine();
}

void TShellForm::DoDestroy() {
  runCloseRoutine();
  TForm::DoDestroy();
}

void TShellForm::runCloseRoutine() {
  if (closed_) return;
  closed_ = true;
  {
    TIniFile ini(getSettingsIniFileName());
    saveFormPosition(this, &ini);
  }
  StatusBar1->SetSimpleText("");
  // Kept before the reset, because closeForm needs the old value.
  bool wasStarted = started_;
  started_ = false;
  closeForm(wasStarted);
}
