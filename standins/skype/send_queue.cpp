/*
 * Texts leave one at a time from a worker thread: push() appends under the lock and wakes run(),
 * which takes the front item and sends it with the lock released. A slow receiver therefore delays
 * later texts but not the callers of push().
 */
#include "send_queue.h"

#include <memory>

#include "plat/clock.h"
#include "plat/errors.h"
#include "plat/messages.h"

namespace skstandin {

// thread_ is declared last in the class, so the mutex, the queue and the stop flag exist before
// run() starts to use them.
SendQueue::SendQueue(FailureHandler onFailure)
    : onFailure_(std::move(onFailure)), thread_([this] { run(); }) {}

SendQueue::~SendQueue() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    // Waiting items are dropped, but join() still waits for a send in progress.
    items_.clear();
  }
  plat::wakeWaiters(wake_);
  thread_.join();
}

void SendQueue::push(HWND to, HWND from, uintptr_t dwData, const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    items_.push_back(Item{to, from, dwData, text});
  }
  plat::wakeWaiters(wake_);
}

void SendQueue::forget(HWND to) {
  std::lock_guard lock(mutex_);
  std::erase_if(items_, [to](const Item& i) { return i.to == to; });
}

void SendQueue::run() {
  for (;;) {
    Item item;
    {
      std::unique_lock lock(mutex_);
      plat::clock().waitUntil(lock, wake_, plat::kNever,
                              [this] { return stop_ || !items_.empty(); });
      if (stop_) return;
      item = std::move(items_.front());
      items_.pop_front();
    }
    COPYDATASTRUCT cds;
    cds.dwData = item.dwData;
    cds.cbData = static_cast<DWORD>(item.text.size() + 1);
    cds.lpData = item.text.c_str();
    DWORD_PTR result = 0;
    if (SendMessageTimeout(item.to, WM_COPYDATA, item.from, reinterpret_cast<LPARAM>(&cds),
                           SMTO_NORMAL, 5000, &result) == 0) {
      const DWORD error = GetLastError();
      const HWND to = item.to;
      plat::QueueOnMainThread([this, to, error] { onFailure_(to, error); });
    }
  }
}

}  // namespace skstandin
