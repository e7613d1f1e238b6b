/*
 * Drains a thread's message queue and turns command objects into WM_COPYDATA writes, each followed
 * by a posted result. The loop takes a message, doSendSkypeCommand unpacks and checks it, and
 * writeCommand reads both window handles afresh, writes the text and reports. A missing window or
 * a failed write comes back as a failed result, while a malformed message raises and is reported
 * by the loop, so the next command is served in either case.
 */
#include "skype/skype_send_thread.h"

#include <exception>

#include "foundation/messaging/application_closing.h"
#include "foundation/messaging/posted_objects.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "skype/skype_send_command.h"
#include "skype/skype_send_result.h"

namespace {

constexpr const char* kSendPostedBy = "TSkypeSendMessageThread.postSkypeSendCommandResult";
constexpr const char* kResultLabel = "TSkypeSendMessageThread.doExecute";
constexpr UINT kWriteTimeoutMs = 3000;

// Runs inside the initializer list, so the null check comes before the pointer is used. Only the
// shared cell is kept, not the thread pointer, because the receive thread frees itself and may do
// so first.
TSkypeReceiveWindowCell receiveWindowOf(const TSkypeReceiveMessageThread* receiveThread) {
  if (!receiveThread)
    throw Exception(
        "(TSkypeSendMessageThread.Create) The Skype receive message thread object is "
        "unassigned..");
  return receiveThread->windowCell();
}

TGetSkypeAPIWindowHandle checkedGetter(TGetSkypeAPIWindowHandle getAPIWindow) {
  if (!getAPIWindow)
    throw Exception(
        "(TSkypeSendMessageThread.Create) The Skype API window handle getter function is "
        "unassigned.");
  return getAPIWindow;
}

}  // namespace

TSkypeSendMessageThread::TSkypeSendMessageThread(TSkypeReceiveMessageThread* receiveThread,
                                                 TSubscriberForms* subscribers,
                                                 TGetSkypeAPIWindowHandle getAPIWindow,
                                                 void* context)
    : TSkypeAPIThread("TSkypeSendMessageThread"),
      receiveWindow_(receiveWindowOf(receiveThread)),
      subscribers_(subscribers),
      getAPIWindow_(checkedGetter(getAPIWindow)),
      context_(context) {
  // Must stay last: run reads the members set above, and an argument that fails its check raises
  // before the thread is started.
  startThread();
}

namespace {

// A command taken out of the queue but never to be written: its posted reference goes back.
void releaseTakenCommand(const MSG& message) {
  if (message.message != WM_SKYPE_SEND_COMMAND || message.lParam == 0) return;
  try {
    IPtr<IPostMessageUserData> obj;
    threadMessageToUserDataIntf(message, obj);  // adopts the posted reference, dropped here
  } catch (...) {
    // Not a posted object: nothing of ours to give back.
  }
}

}  // namespace

void TSkypeSendMessageThread::run() {
  MSG msg;
  // GetMessage gives 0 for WM_QUIT and -1 for an error. Comparing with > 0 ends the loop on both;
  // a plain non-zero test would go on with an unfilled msg after an error.
  while (GetMessage(&msg, 0, 0, 0) > 0) {
    // The flag is looked at only after a message has been taken, so an idle thread needs a message
    // to wake it before it notices the closing.
    if (isApplicationClosing()) {
      releaseTakenCommand(msg);  // taken out of the queue, so the queue no longer frees it
      break;
    }
    if (msg.message != WM_SKYPE_SEND_COMMAND) continue;
    try {
      doSendSkypeCommand(msg);
    } catch (...) {
      // Nothing ends the link but WM_QUIT: the next command is written as usual.
      reportSkypeLinkFault(subscribers_, kSendPostedBy,
                           CaptureException(std::current_exception())->Message);
    }
  }
}

void TSkypeSendMessageThread::doSendSkypeCommand(const MSG& message) {
  if (message.lParam == 0)
    throw Exception(
        "(TSkypeCommManager.doSendSkypeCommand) The LParam parameter in the posted windows "
        "message was 0.");
  IPtr<IPostMessageUserData> obj;
  // From here obj owns the posted reference, so the command object is released on every way out,
  // including the raises below.
  threadMessageToUserDataIntf(message, obj);
  if (!obj)
    throw Exception("(TSkypeCommManager.doSendSkypeCommand) The intf parameter was unassigned.");
  IPtr<ISendSkypeMessageCommand> command;
  if (!Supports<ISendSkypeMessageCommand>(obj.get(), command))
    throw Exception(
        "(TSkypeCommManager.doSendSkypeCommand) The intf parameter was not the correct type.  "
        "Expecting ISendSkypeMessageCommand.");
  writeCommand(command->getCommandText());
}

void TSkypeSendMessageThread::writeCommand(const std::string& command) {
  const HWND apiWindow = getAPIWindow_(context_);
  if (apiWindow < 1) {
    postResult(command,
               "The command was not sent: Skype is not attached yet (no Skype API window).", false);
    return;
  }
  // Read for each write, because the cell changes from 0 to a handle and back to 0 as the receive
  // window comes and goes.
  const HWND ownWindow = receiveWindow_->load();
  if (ownWindow == 0) {
    postResult(command,
               "The command was not sent: the window that receives Skype's replies does not "
               "exist (the receive thread has not made it yet, or has ended).",
               false);
    return;
  }
  COPYDATASTRUCT data;
  data.dwData = 0;
  // PING has 4 characters and gives 5 bytes; an empty command still sends 1.
  data.cbData = DWORD(command.size() + 1);  // the terminating zero travels
  data.lpData = command.c_str();
  // The call blocks until the message is handled or given up, which keeps the pointers to data and
  // command valid for as long as they are needed. The receiver's own answer is not asked for
  // (nullptr), so success means only that the message was processed in time.
  if (SendMessageTimeout(apiWindow, WM_COPYDATA, ownWindow, reinterpret_cast<LPARAM>(&data),
                         SMTO_ABORTIFHUNG, kWriteTimeoutMs, nullptr) != 0) {
    postResult(command, "", true);
    return;
  }
  // Fetched before anything else, since building the text and posting the result may make system
  // calls that overwrite the code.
  const DWORD lastError = GetLastError();
  // The whole sentence goes in as the command and the detail stays empty, so it appears between
  // the parentheses of the FAILED line.
  postResult("SendMessageTimeOut failed for skype command: " + command +
                 ".  GetLastError code: " + IntToStr(int64_t(lastError)) +
                 " --> Skype API Window handle = " + UIntToStr(uint64_t(apiWindow)),
             "", false);
}

void TSkypeSendMessageThread::postResult(const std::string& command, const std::string& detail,
                                         bool succeeded) {
  postSkypeSendCommandResult(subscribers_, kSendPostedBy, kResultLabel, command, detail, succeeded);
}
