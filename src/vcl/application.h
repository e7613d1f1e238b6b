#pragma once
// TApplication: the program's form list, main form, message loops and exception hook.
//
// Every exception that escapes a handler run by the application's loops (Run, ProcessMessages,
// HandleMessage, modal loops), by a windowed control's window procedure, or by plat's own pumps
// (the loop exception handler is installed while an application exists) reaches
// HandleException: the abort family is dropped quietly, anything else goes to OnException, or
// without one to ShowException (OnShowException, else the dialog service's exception dialog).
//
// `Application` is made on first use. Tests call vcl::resetApplication() to start clean.
// GUI (main) thread only.
#include <exception>
#include <functional>
#include <string>
#include <type_traits>

#include "plat/messages.h"
#include "vcl/forms.h"

using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner = nullptr);
  ~TApplication() override;
  RTL_CLASS_NAME(TApplication, TComponent)

  void Initialize() {}

  // Constructs a T with the application as owner, stores it in Reference (before OnCreate
  // runs), then runs AfterConstruction (a form's OnCreate). The first form made this way is the
  // main form. A constructor that raises leaves Reference null.
  template <class T>
  void CreateForm(T*& Reference) {
    static_assert(std::is_base_of_v<TComponent, T>, "CreateForm needs a component class");
    Reference = nullptr;
    T* obj = new T(this);
    Reference = obj;
    obj->AfterConstruction();
    formCreated(obj);
  }

  TCustomForm* MainForm() const { return mainForm_; }
  // Every live form in creation order (Screen's list).
  int FormCount() const;
  TCustomForm* Forms(int Index) const;

  // Shows the main form (when ShowMainForm) and dispatches messages until terminated; returns
  // ExitCode. Without a main form it returns at once.
  int Run();
  // Dispatches everything pending (sent, posted, due timers) and returns. A WM_QUIT found here
  // terminates the application (its wParam becomes ExitCode).
  void ProcessMessages();
  // Dispatches one message, or waits until there is one or a sent message was served meanwhile
  // (the modal loops' step: they re-check their end after it). A WM_QUIT terminates; a queue
  // that fails (the thread is ending) terminates and is reported to HandleException.
  void HandleMessage();
  // Posts WM_QUIT (ExitCode) and marks the application terminated.
  void Terminate();
  bool Terminated() const { return terminated_; }
  int ExitCode() const { return exitCode_; }
  void SetExitCode(int v) { exitCode_ = v; }
  bool ShowMainForm = true;
  bool MainFormOnTaskbar = false;

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& v);  // also the dialogs' caption
  std::string ExeName() const;          // plat::exeName()
  // A hidden window of the application (made on first request).
  HWND Handle();

  TExceptionEvent OnException;
  // Called for each message the application's loops take from the queue, before dispatch.
  TMessageEvent OnMessage;
  // Takes the place of the exception dialog when set.
  std::function<void(const Exception& E)> OnShowException;
  TNotifyEvent OnModalBegin;
  TNotifyEvent OnModalEnd;

  // Call inside a catch block (the current exception), or with an exception pointer.
  void HandleException(TObject* Sender);
  void HandleException(TObject* Sender, std::exception_ptr E);
  void ShowException(const Exception& E);

  // Nesting of modal loops.
  int ModalLevel() const { return modalLevel_; }
  void ModalStarted();
  void ModalFinished();

 private:
  friend class TCustomForm;
  void formCreated(TComponent* c);
  void formDestroyed(TCustomForm* f);
  // Handles one message taken from the queue (WM_QUIT included).
  void processMessage(MSG& m);

  TCustomForm* mainForm_ = nullptr;
  bool terminated_ = false;
  int exitCode_ = 0;
  int modalLevel_ = 0;
  std::string title_;
  HWND handle_ = 0;
};

// The application object, made on first use.
class TApplicationRef {
 public:
  TApplication* operator->() const { return get(); }
  TApplication& operator*() const { return *get(); }
  operator TApplication*() const { return get(); }
  static TApplication* get();
};
extern TApplicationRef Application;

namespace vcl {
// The application object if one exists (never makes one).
TApplication* applicationInstance();
// For tests: frees the application (and the forms it owns), drops whatever is left in the
// calling thread's queue (a stray WM_QUIT included) and resets the screen; the next use of
// Application makes a fresh one.
void resetApplication();
}  // namespace vcl
