#include "skype/skype_receive_thread.h"

#include <cstring>

#include "foundation/messaging/posted_objects.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "rtl/exception.h"
#include "skype/skype_send_result.h"

namespace {

constexpr const char* kPostedBy = "TSkypeReceiveMessageThread.postSkypeSendCommandResult";

// One received text on its way to the comm manager. It travels as the message's reference, so a
// message discarded with its window frees it too.
class TSkypeReceivedText : public TInterfacedObject {
 public:
  explicit TSkypeReceivedText(std::string text) : text(std::move(text)) {}
  const std::string text;

 protected:
  ~TSkypeReceivedText() override = default;
};

// The zero-terminated text the copy data points at, never read past its byte count.
std::string copyDataText(const COPYDATASTRUCT* data) {
  if (!data || !data->lpData) return {};
  const char* bytes = static_cast<const char*>(data->lpData);
  return std::string(bytes, strnlen(bytes, data->cbData));
}

}  // namespace

std::string takeSkypeReceivedText(LPARAM lParam) {
  if (lParam == 0) return {};
  IPtr<IInterface> carried = IPtr<IInterface>::adopt(AdoptMessageReference(lParam));
  auto* received = dynamic_cast<TSkypeReceivedText*>(carried.get());
  return received ? received->text : std::string();
}

TSkypeReceiveMessageThread::TSkypeReceiveMessageThread(HWND destinationWindow, UINT attachMessage,
                                                       TSubscriberForms* subscribers)
    : TSkypeAPIThread("TSkypeReceiveMessageThread"),
      destinationWindow_(destinationWindow),
      attachMessage_(attachMessage),
      subscribers_(subscribers) {
  if (destinationWindow == 0)
    throw Exception("(TSkypeReceiveMessageThread.Create) The destination WndProc handle is 0.");
  if (attachMessage == 0)
    throw Exception(
        "(TSkypeReceiveMessageThread.Create) The Skype attach API broadcast message ID is 0.");
  startThread();
}

void TSkypeReceiveMessageThread::run() {
  window_->store(AllocateHWnd([this](TMessage& message) { doWndProc(message); }));
  bool quit = false;
  while (!Terminated() && !quit) {
    // The time-out only makes the loop look at the terminated flag now and then.
    const DWORD woke = MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
    if (woke == WAIT_FAILED) break;  // the queue is closing: the thread is ending
    if (woke != WAIT_OBJECT_0) continue;
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

void TSkypeReceiveMessageThread::afterRun() {
  const HWND window = window_->exchange(0);
  if (window) DeallocateHWnd(window);
}

void TSkypeReceiveMessageThread::doWndProc(TMessage& message) {
  const bool copyData = message.Msg == WM_COPYDATA;
  if (!copyData && message.Msg != attachMessage_) {
    message.Result = DefWindowProc(window_->load(), message.Msg, message.WParam, message.LParam);
    return;
  }
  try {
    if (copyData)
      passOnText(message);
    else
      passOnAttach(message);
  } catch (const Exception& e) {
    // The link goes on: the comm manager learns of the loss from its subscribers and its log.
    reportSkypeLinkFault(subscribers_, kPostedBy,
                         "(TSkypeReceiveMessageThread.WndProc) Passing on a message from Skype "
                         "failed: " +
                             e.Message);
  }
  message.Result = 1;
}

void TSkypeReceiveMessageThread::passOnText(const TMessage& message) {
  // A sent text is served ahead of the posted messages, so an attach status the client posted
  // before it sent this text may still wait in the queue: it goes on first, as the client made
  // them (the texts after SUCCESS would otherwise reach the comm manager before the attach).
  MSG waiting;
  while (PeekMessage(&waiting, window_->load(), attachMessage_, attachMessage_, PM_REMOVE)) {
    TMessage attach;
    attach.Msg = waiting.message;
    attach.WParam = waiting.wParam;
    attach.LParam = waiting.lParam;
    passOnAttach(attach);
  }
  IPtr<IInterface> text(new TSkypeReceivedText(
      copyDataText(reinterpret_cast<const COPYDATASTRUCT*>(message.LParam))));
  if (!PostMessageWithReference(destinationWindow_, WM_SKYPE_RECEIVED_TEXT, message.WParam,
                                text.get()))
    RaiseLastOSError();
}

void TSkypeReceiveMessageThread::passOnAttach(const TMessage& message) {
  PostMessageChecked(destinationWindow_, attachMessage_, message.WParam, message.LParam);
}
