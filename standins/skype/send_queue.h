#pragma once
// A thread that sends WM_COPYDATA texts in queue order, each by SendMessageTimeout(SMTO_NORMAL,
// 5000 ms), wParam the sender window: the stand-in's delivery thread to the programs and its
// relay thread to the other accounts. A send that fails is reported, with the window and the
// error (1400 gone, 1460 timed out), on the main thread. push() from any thread; the object is
// made and destroyed on the main thread, which must pump for the reports. It never sends from
// the main thread, so a hung program never stops the stand-in.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "plat/types.h"

namespace skstandin {

class SendQueue {
 public:
  using FailureHandler = std::function<void(HWND to, DWORD error)>;
  explicit SendQueue(FailureHandler onFailure);
  ~SendQueue();  // drops what waits and ends the thread
  SendQueue(const SendQueue&) = delete;
  SendQueue& operator=(const SendQueue&) = delete;

  // The NUL travels: cbData is the length + 1.
  void push(HWND to, HWND from, uintptr_t dwData, const std::string& text);
  // Drops what waits for that window.
  void forget(HWND to);

 private:
  struct Item {
    HWND to;
    HWND from;
    uintptr_t dwData;
    std::string text;
  };
  void run();

  FailureHandler onFailure_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<Item> items_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace skstandin
