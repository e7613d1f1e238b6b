#pragma once
// TSkypeReceiveMessageThread: the thread that owns the hidden window the Skype client writes to.
// It makes the window when its run starts, pumps it (looking at its terminated flag at least
// once a second) and passes on what arrives: each WM_COPYDATA text as message 1185 and each
// attach message unchanged, posted to the comm manager's window. It ends on WM_QUIT (posted to
// its thread ID) or Terminate, destroys its window and frees itself.
//
// Any thread may create it and read getWindowHandle; only the thread itself touches the window.
// It never touches the comm manager's state and never waits for the comm manager: a post that
// fails is reported (a failed 1181 result to the subscribers, when a list was given, and the
// component error log) and the thread goes on. The subscriber list must outlive the thread.
#include <atomic>
#include <memory>
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/subscriber_forms.h"
#include "plat/types.h"
#include "skype/skype_api_thread.h"

// The text that a 1185 message carries, taken over from its lParam (the message is spent after
// this; an lParam of 0 gives ""). The thread that handles the message only, once per message.
std::string takeSkypeReceivedText(LPARAM lParam);

// The receive window's handle as the thread publishes it: 0 before the window exists and again
// once it is gone. Shared, so that a reader (the send thread) may outlive the thread.
using TSkypeReceiveWindowCell = std::shared_ptr<const std::atomic<HWND>>;

class TSkypeReceiveMessageThread : public TSkypeAPIThread {
 public:
  RTL_CLASS_NAME(TSkypeReceiveMessageThread, TSkypeAPIThread)
  // Starts the thread. destinationWindow: the comm manager's window; attachMessage: the number
  // "SkypeControlAPIAttach" was registered under. Either being 0 raises. subscribers (may be
  // null) receive the failed results of the posts that fail.
  TSkypeReceiveMessageThread(HWND destinationWindow, UINT attachMessage,
                             TSubscriberForms* subscribers = nullptr);

  // The thread's own window, 0 until the thread has made it.
  HWND getWindowHandle() const { return window_->load(); }
  TSkypeReceiveWindowCell windowCell() const { return window_; }

 protected:
  ~TSkypeReceiveMessageThread() override = default;

 private:
  void run() override;
  void afterRun() override;
  void doWndProc(TMessage& message);
  // Posts the copy data's text (1185) or the attach message to the destination window; a post
  // that fails raises the OS error.
  void passOnText(const TMessage& message);
  void passOnAttach(const TMessage& message);

  const HWND destinationWindow_;
  const UINT attachMessage_;
  TSubscriberForms* const subscribers_;
  const std::shared_ptr<std::atomic<HWND>> window_ = std::make_shared<std::atomic<HWND>>(0);
};
