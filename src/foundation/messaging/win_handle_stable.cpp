#include "foundation/messaging/win_handle_stable.h"

#include "rtl/exception.h"

TWinHandleStable::TWinHandleStable(TComponent* AOwner) : TComponent(AOwner) {}

TWinHandleStable::~TWinHandleStable() {
  if (windowHandle_ == 0) return;
  HWND h = windowHandle_;
  windowHandle_ = 0;
  if (windowThread_.calledOnValidThread()) {
    DeallocateHWnd(h);
  } else {
    // A window made on another thread can only be destroyed there: detach the procedure, so
    // it never calls into this object again; it goes with its thread.
    SetWindowProc(h, nullptr);
  }
}

void TWinHandleStable::Loaded() {
  TComponent::Loaded();
  if (!HasState(csDesigning) && windowHandle_ == 0) allocateWindow();
}

HWND TWinHandleStable::GetwinHandle_stable() {
  if (HasState(csLoading) || HasState(csDesigning)) return 0;
  if (windowHandle_ == 0) allocateWindow();
  return windowHandle_;
}

void TWinHandleStable::allocateWindow() {
  windowHandle_ = AllocateHWnd([this](TMessage& m) { myWndProc(m); });
  windowThread_.rebind(GetCurrentThreadId());
}

void TWinHandleStable::cleanUp() { cleanedUp_ = true; }

void TWinHandleStable::notifyShutdown() { cleanUp(); }

void TWinHandleStable::myWndProc(TMessage& message) {
  if (!isMainThread())
    throw Exception(
        "(TWinHandleStable.myWndProc) The current execution context is not the main VCL thread.");
  HWND h = windowHandle_;  // the handler may free this component
  if (!cleanedUp_ && OnWndProc) OnWndProc(message);
  if (message.Result != 1)
    message.Result = DefWindowProc(h, message.Msg, message.WParam, message.LParam);
}
