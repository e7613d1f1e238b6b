#pragma once
// TSkypeSendMessageThread: the thread that writes commands to the Skype client. It takes the
// command objects (thread message 1184) from its queue in posting order and writes each one as a
// WM_COPYDATA to the Skype API window, waiting at most 3000 ms (abort if hung), one at a time;
// every command, written or not, gets its result (message 1181) posted to the subscribers. It
// ends on WM_QUIT (posted to its thread ID) or when the application closes, and frees itself.
//
// Any thread may create it; only the thread itself writes. A write blocks this thread, never the
// GUI thread, and the thread never touches the comm manager's state: it only calls the API
// window getter. Nothing else ends it: a malformed message is reported (a failed result and the
// component error log) and the thread goes on. The getter's context and the subscriber
// list must outlive the thread (the owner posts WM_QUIT and waits for its end before freeing
// them); the receive thread may end first.
#include <string>

#include "foundation/messaging/subscriber_forms.h"
#include "plat/types.h"
#include "skype/skype_api_thread.h"
#include "skype/skype_receive_thread.h"

// Called on the send thread before every write: the Skype API window, below 1 while the client
// is not attached.
using TGetSkypeAPIWindowHandle = HWND (*)(void* context);

class TSkypeSendMessageThread : public TSkypeAPIThread {
 public:
  RTL_CLASS_NAME(TSkypeSendMessageThread, TSkypeAPIThread)
  // Starts the thread. receiveThread (read for its window, the wParam of every write) and
  // getAPIWindow must be assigned; subscribers may be null (results are then not posted).
  TSkypeSendMessageThread(TSkypeReceiveMessageThread* receiveThread, TSubscriberForms* subscribers,
                          TGetSkypeAPIWindowHandle getAPIWindow, void* context);

 protected:
  ~TSkypeSendMessageThread() override = default;

 private:
  void run() override;
  // One message 1184: checks it, writes its command and reports the result. Raises the designed
  // errors of a malformed message.
  void doSendSkypeCommand(const MSG& message);
  void writeCommand(const std::string& command);
  void postResult(const std::string& command, const std::string& detail, bool succeeded);

  const TSkypeReceiveWindowCell receiveWindow_;
  TSubscriberForms* const subscribers_;
  const TGetSkypeAPIWindowHandle getAPIWindow_;
  void* const context_;
};
