#pragma once
// TCustomControlExtended: the base of the background-client components. It owns a hidden
// window of the main thread (getMsgWinHandle, MyWndProc) and a locked queue of interface
// objects: background threads add to the queue and post message 1174 to the window; the main
// thread empties it in ProcessQueue, one item per message. Other messages go to doWndProc.
//
// Threads: made, used and freed on the main thread; only the queue (addToWorkQueue) and posts
// to the window may come from other threads. The window procedure refuses to run off the main
// thread.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "plat/types.h"
#include "rtl/interfaces.h"
#include "vcl/controls.h"

using TOnLogLineProc = std::function<void(TObject* Sender, const std::string& theLine)>;

class TCustomControlExtended : public TCustomControl {
 public:
  RTL_CLASS_NAME(TCustomControlExtended, TCustomControl)
  explicit TCustomControlExtended(TComponent* AOwner);
  ~TCustomControlExtended() override;

  TOnLogLineProc OnLogLine;

  // The hidden window; background threads post to it.
  HWND getMsgWinHandle() const { return msgWindow_; }

  // Empty in this class: one queued item per message 1174.
  virtual void ProcessQueue() {}
  // Other messages of the hidden window; true when handled (false in this class).
  virtual bool doWndProc(TMessage& message);

  // Any thread.
  void addToWorkQueue(const IPtr<IInterface>& item);
  size_t workQueueCount();

 protected:
  // Takes the first item out of the queue; false when it is empty.
  bool takeFromWorkQueue(IPtr<IInterface>& item);
  void MyWndProc(TMessage& message);

 private:
  HWND msgWindow_ = 0;
  std::mutex queueLock_;
  std::deque<IPtr<IInterface>> workQueue_;
};
