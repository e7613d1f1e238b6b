#include "foundation/messaging/allocated_win_handle.h"

#include "foundation/messaging/object_registry.h"
#include "plat/messages.h"

THaveAllocatedWinHandle::THaveAllocatedWinHandle()
    : TPostMessageUserData("THaveAllocatedWinHandle") {}

THaveAllocatedWinHandle::~THaveAllocatedWinHandle() {
  globalUnregisterObject(this);
  if (windowHandle_ == 0) return;
  // Detach the procedure first: the window must never call into this object again.
  SetWindowProc(windowHandle_, nullptr);
  // Windows belong to their thread; freed elsewhere (the last release of a posted object), the
  // window stays with the default procedure until its thread ends.
  if (windowThread_.calledOnValidThread()) DestroyWindow(windowHandle_);
}

void THaveAllocatedWinHandle::allocateWindowHandle() {
  if (windowHandle_ != 0) return;
  windowHandle_ = AllocateHWnd([this](TMessage& m) { myWndProc(m); });
  windowThread_.rebind(GetCurrentThreadId());
}

void THaveAllocatedWinHandle::onFrameStartUp(TMessage&) {}

void THaveAllocatedWinHandle::doShutdown() {}

void THaveAllocatedWinHandle::notifyShutdown() { doShutdown(); }

void THaveAllocatedWinHandle::myWndProc(TMessage& message) {
  message.Result = 1;
  if (message.Msg == WM_FRAMESTARTUP) onFrameStartUp(message);
}
