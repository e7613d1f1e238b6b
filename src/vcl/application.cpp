/*
 * Keeps the application object, runs its message loops and routes exceptions. Run repeats
 * HandleMessage, which, like ProcessMessages, hands each message it takes to processMessage; what
 * is thrown on the way ends in HandleException. A WM_QUIT or Terminate sets terminated_, and that
 * flag ends Run. The constructor registers the object in gApplication and installs the loop
 * exception handler; the destructor undoes both.
 */
#include "vcl/application.h"

#include "plat/errors.h"
#include "plat/known_folders.h"
#include "plat/paths.h"
#include "rtl/sysutils.h"
#include "vcl/dialogs.h"

TApplicationRef Application;

namespace {

TApplication* gApplication = nullptr;

// A program file "demo.exe" gives the title "demo".
std::string defaultTitle() { return ChangeFileExt(ExtractFileName(plat::exeName()), ""); }

}  // namespace

TApplication* TApplicationRef::get() {
  // The constructor fills gApplication itself when it is empty, so an application constructed
  // directly is found here and no second one is made.
  if (!gApplication) gApplication = new TApplication(nullptr);
  return gApplication;
}

namespace vcl {

TApplication* applicationInstance() { return gApplication; }

void resetApplication() {
  if (TApplication* app = gApplication) {
    // gApplication stays set while Free runs, so code run by the dying forms still finds this
    // application instead of making a new one.
    app->Free();
    gApplication = nullptr;
  }
  Screen->ResetForTests();
  // The next application takes its title from vcl::applicationTitle(), so the default must be back
  // before it is made.
  setApplicationTitle(defaultTitle());
  // Whatever the test left in the queue goes now; a stray WM_QUIT is dropped.
  MSG m;
  // The bound ends the drain even if handlers keep posting new messages; a handler that throws
  // uses up one turn and the drain goes on.
  for (int guard = 0; guard < 100000; ++guard) {
    try {
      if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) break;
      if (m.message != WM_QUIT) DispatchMessage(&m);
    } catch (...) {
    }
  }
}

}  // namespace vcl

TApplication::TApplication(TComponent* AOwner)
    : TComponent(AOwner), title_(vcl::applicationTitle()) {
  if (!gApplication) gApplication = this;
  plat::SetLoopExceptionHandler([](std::exception_ptr e) {
    if (TApplication* app = vcl::applicationInstance()) app->HandleException(app, e);
  });
}

TApplication::~TApplication() {
  // csDestroying must be set before the owned forms go: formDestroyed checks it, and without it
  // the main form's end would call Terminate and post a WM_QUIT.
  if (!HasState(csDestroying)) TComponent::Destroying();
  DestroyComponents();
  if (handle_) DeallocateHWnd(handle_);
  handle_ = 0;
  if (gApplication == this) {
    plat::SetLoopExceptionHandler(nullptr);
    gApplication = nullptr;
  }
}

void TApplication::formCreated(TComponent* c) {
  if (mainForm_) return;
  if (auto* f = dynamic_cast<TCustomForm*>(c)) mainForm_ = f;
}

void TApplication::formDestroyed(TCustomForm* f) {
  if (f != mainForm_) return;
  mainForm_ = nullptr;
  // Losing the main form ends the program, except while the application itself is being destroyed.
  if (!HasState(csDestroying)) Terminate();
}

int TApplication::FormCount() const { return Screen->FormCount(); }

TCustomForm* TApplication::Forms(int Index) const { return Screen->Forms(Index); }

void TApplication::SetTitle(const std::string& v) {
  title_ = v;
  vcl::setApplicationTitle(v);
}

std::string TApplication::ExeName() const { return plat::exeName(); }

HWND TApplication::Handle() {
  if (!handle_) {
    handle_ = AllocateHWnd(
        [this](TMessage& m) { m.Result = DefWindowProc(handle_, m.Msg, m.WParam, m.LParam); });
  }
  return handle_;
}

int TApplication::Run() {
  if (!mainForm_) return exitCode_;
  if (ShowMainForm) {
    try {
      mainForm_->Show();
    } catch (...) {
      // A main form that fails to show is reported, and the message loop still starts.
      HandleException(this, std::current_exception());
    }
  }
  while (!terminated_) HandleMessage();
  return exitCode_;
}

void TApplication::processMessage(MSG& m) {
  // WM_QUIT is taken before OnMessage is called, so a hook cannot swallow it.
  if (m.message == WM_QUIT) {
    terminated_ = true;
    exitCode_ = int(m.wParam);
    return;
  }
  try {
    bool handled = false;
    if (OnMessage) OnMessage(m, handled);
    if (!handled) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  } catch (...) {
    HandleException(this, std::current_exception());
  }
}

void TApplication::HandleMessage() {
  MSG m;
  BOOL got = FALSE;
  try {
    got = PeekMessage(&m, 0, 0, 0, PM_REMOVE);
    // Nothing yet: wait for input, or for a sent message served meanwhile (it may have ended
    // the caller's loop).
    if (!got && !WaitMessage()) {
      terminated_ = true;  // no queue any more: no loop can go on
      RaiseLastOSError();
    }
  } catch (...) {  // a sent message's handler, or the failed wait
    HandleException(this, std::current_exception());
    // No message was taken, so m holds nothing to process; the caller's loop decides whether to go
    // on.
    return;
  }
  if (got) processMessage(m);
}

void TApplication::ProcessMessages() {
  MSG m;
  for (;;) {
    BOOL got;
    try {
      got = PeekMessage(&m, 0, 0, 0, PM_REMOVE);
    } catch (...) {
      HandleException(this, std::current_exception());
      // The failure came from a sent message's handler; posted messages may still be waiting, so
      // the drain continues.
      continue;
    }
    if (!got) return;
    processMessage(m);
    // Messages behind the WM_QUIT stay in the queue.
    if (m.message == WM_QUIT) return;
  }
}

void TApplication::Terminate() {
  terminated_ = true;
  // The code travels in wParam and processMessage stores it back: with ExitCode 3, the WM_QUIT
  // sets 3 again, replacing a value set in between.
  PostQuitMessage(exitCode_);
}

void TApplication::HandleException(TObject* Sender) {
  HandleException(Sender, std::current_exception());
}

void TApplication::HandleException(TObject* Sender, std::exception_ptr E) {
  std::unique_ptr<Exception> e = CaptureException(E);
  if (!e || IsAbortException(*e)) return;
  try {
    if (OnException)
      OnException(Sender, *e);
    else
      ShowException(*e);
  } catch (...) {
    // The handler itself failed: show that one.
    std::unique_ptr<Exception> again = CaptureException(std::current_exception());
    if (again && !IsAbortException(*again)) {
      // A failure while showing the second exception is swallowed, so it cannot escape into the
      // message loop.
      try {
        ShowException(*again);
      } catch (...) {
      }
    }
  }
}

void TApplication::ShowException(const Exception& E) {
  if (OnShowException)
    OnShowException(E);
  else
    vcl::showExceptionDialog(E);
}

void TApplication::ModalStarted() {
  // Only the outermost modal loop fires the events: 0 to 1 fires OnModalBegin, 1 to 2 and back
  // fires nothing, 1 to 0 fires OnModalEnd.
  if (++modalLevel_ == 1 && OnModalBegin) OnModalBegin(this);
}

void TApplication::ModalFinished() {
  // The test for a level above 0 keeps an unmatched call from making the count negative.
  if (modalLevel_ > 0 && --modalLevel_ == 0 && OnModalEnd) OnModalEnd(this);
}
