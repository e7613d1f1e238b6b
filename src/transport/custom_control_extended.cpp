/*
 * Ties a hidden window to a locked queue, so that work added on other threads is handled where the
 * window's messages are. Adding an item only stores it: the adding thread must also post
 * WM_CCE_PROCESS_QUEUE, which MyWndProc turns into a ProcessQueue call.
 */
#include "transport/custom_control_extended.h"

#include "foundation/messaging/window_messages.h"
#include "plat/windows.h"
#include "rtl/exception.h"

TCustomControlExtended::TCustomControlExtended(TComponent* AOwner) : TCustomControl(AOwner) {
  // The callback holds a bare this pointer, so the window must not outlive the object; the
  // destructor releases it.
  msgWindow_ = AllocateHWnd([this](TMessage& message) { MyWndProc(message); });
}

TCustomControlExtended::~TCustomControlExtended() {
  if (msgWindow_) DeallocateHWnd(msgWindow_);
}

bool TCustomControlExtended::doWndProc(TMessage&) { return false; }

void TCustomControlExtended::addToWorkQueue(const IPtr<IInterface>& item) {
  std::lock_guard lk(queueLock_);
  workQueue_.push_back(item);
}

// A snapshot: other threads may change the queue as soon as the lock is released.
size_t TCustomControlExtended::workQueueCount() {
  std::lock_guard lk(queueLock_);
  return workQueue_.size();
}

// Test and removal share one lock, so two callers cannot take the same item. On false, item is
// left untouched.
bool TCustomControlExtended::takeFromWorkQueue(IPtr<IInterface>& item) {
  std::lock_guard lk(queueLock_);
  if (workQueue_.empty()) return false;
  item = std::move(workQueue_.front());
  workQueue_.pop_front();
  return true;
}

void TCustomControlExtended::MyWndProc(TMessage& message) {
  if (!isMainThread())
    throw Exception(
        "(TCustomControlExtended.MyWndProc) This method should only execute in the context of the "
        "maint thread.");
  if (message.Msg == WM_CCE_PROCESS_QUEUE) {
    ProcessQueue();
    message.Result = 1;
    return;
  }
  if (doWndProc(message)) {
    message.Result = 1;
    return;
  }
  message.Result = DefWindowProc(msgWindow_, message.Msg, message.WParam, message.LParam);
}
