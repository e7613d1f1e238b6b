#pragma once
// TShellForm: the form pattern of the server shell's forms (the client's forms use it too).
// Showing the form (and, where a form asks for it, activating it) while it is not started posts
// it WM_APP_STARTUP; that handler runs only while the form is not started: it restores the
// window position and size from the program's ini file (where the form asks for it), marks the
// form started, runs the form's own start-up and posts the frame start-up messages. Closing or
// destroying the form runs the close routine once per start-up: it saves the window position
// in the ini section named after the form, clears the status-bar text, runs the form's own
// close work and marks the form not started, so the next show starts it up again.
//
// GUI thread only. It never blocks and never shows a dialog of its own.
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "plat/messages.h"
#include "rtl/object.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "vcl/named_child.h"

class TStatusBar;

class TShellForm : public TForm {
 public:
  RTL_CLASS_NAME(TShellForm, TForm)
  explicit TShellForm(TComponent* AOwner);

  bool started() const { return started_; }
  bool closed() const { return closed_; }

  // The status bar with one simple panel, at the bottom of the form.
  TStatusBar* StatusBar1 = nullptr;
  // The status bar's text; its font colour is changed only when it differs.
  void setStatusText(const std::string& text, TColor color = clWindowText);

 protected:
  // What the pattern does for this form; set in the derived constructor.
  bool restorePositionAtStartUp_ = false;
  bool startUpOnActivate_ = false;

  // The form's own start-up, after the position is restored and before the frame start-up
  // messages go out.
  virtual void startUpForm() {}
  // The form's own close work, after the position is saved and the status text cleared;
  // wasStarted tells whether the form had started since its last close.
  virtual void closeForm(bool wasStarted) { (void)wasStarted; }

  // A control owned by the form, named and placed in parent.
  template <class T>
  T* addControl(TWinControl* parent, const std::string& name) {
    return newNamedChild<T>(this, parent, name);
  }

  void DoShow() override;
  void Activate() override;
  void DoClose(TCloseAction& Action) override;
  void DoDestroy() override;

 private:
  void postStartUp();
  void WMAppStartup(TMessage& Message);
  void runCloseRoutine();

  bool started_ = false;
  bool closed_ = false;
};
