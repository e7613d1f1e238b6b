#include "robot/bg_rovio_send_commands_indy.h"

#include "foundation/messaging/posted_objects.h"
#include "plat/messages.h"
#include "robot/client_thread_roviosendcmd.h"
#include "robot/easy_reply_delivery.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

TBgRovioSendCommands_indy::TBgRovioSendCommands_indy(TComponent* AOwner)
    : TCCEClientIndyComp(AOwner) {}

TBgRovioSendCommands_indy::~TBgRovioSendCommands_indy() {
  if (!thread_) return;
  // The termination request comes before the abort, so a thread thrown out of a blocking call
  // already finds it set. WaitFor has no time limit here, so the steps before it must bring the
  // thread to its end.
  thread_->Terminate();
  thread_->abortConnection();
  // WM_QUIT wakes a thread waiting in a message loop, which a termination flag alone would not do.
  if (!thread_->Finished()) PostThreadMessage(thread_->ThreadID(), WM_QUIT, 0, 0);
  thread_->WaitFor();
  thread_.reset();
}

void TBgRovioSendCommands_indy::Loaded() {
  TCCEClientIndyComp::Loaded();
  // A repeated call keeps the existing thread instead of replacing it. At design time thread_
  // stays empty, so sendCommandToRovio, clear and stopThread raise while isBusy answers false.
  if (HasState(csDesigning) || thread_) return;
  thread_ = std::make_unique<TClientThread_roviosendcmd_>(this);
}

void TBgRovioSendCommands_indy::setReadTimeOutSeconds(int32_t seconds) {
  // Checked before the store, so a rejected value leaves the old setting in force: 0 raises, 1 is
  // the smallest accepted.
  if (seconds < 1)
    throw Exception(
        "(TBgRovioSendCommands_indy.setReadTimeOutSeconds) The read time-out must be at least "
        "one second: " +
        IntToStr(seconds));
  readTimeOutSeconds_.store(seconds);
}

void TBgRovioSendCommands_indy::setRepeatIntervalMs(int32_t milliseconds) {
  if (milliseconds < 0)
    throw Exception(
        "(TBgRovioSendCommands_indy.setRepeatIntervalMs) The repeat interval can not be "
        "negative: " +
        IntToStr(milliseconds));
  repeatIntervalMs_.store(milliseconds);
}

void TBgRovioSendCommands_indy::sendCommandToRovio(
    const std::string& commandName, const std::string& url, const std::string& commandString,
    bool isRepeating, const IPtr<ITinySocketEasyInterface>& tinySocketEasyInterface,
    const std::string& userName, const std::string& password) {
  if (!timeOutManager())
    throw Exception(
        "(TBgRovioSendCommands_indy.sendCommandToRovio) The time-out manager is unassigned.");
  if (!thread_)
    throw Exception(
        "(TBgRovioSendCommands_indy.sendCommandToRovio) The background thread is unassigned.");
  // A command refused by the checks above starts no countdown.
  if (timeOutSeconds() > 0) timeOutManager()->start();
  thread_->sendCommandToRovio(commandName, url, commandString, isRepeating, tinySocketEasyInterface,
                              userName, password);
}

void TBgRovioSendCommands_indy::clear() {
  if (!thread_)
    throw Exception("(TBgRovioSendCommands_indy.clear) The background thread is unassigned.");
  thread_->clear();
}

void TBgRovioSendCommands_indy::stopThread() {
  if (!thread_)
    throw Exception("(TBgRovioSendCommands_indy.stopThread) The background thread is unassigned.");
  thread_->stopThread();
}

bool TBgRovioSendCommands_indy::isBusy() { return thread_ && thread_->isBusy(); }

void TBgRovioSendCommands_indy::queueReply(const IPtr<IPostMessageUserData>& message,
                                           const IPtr<IRovioSendCommandsTodo_indy>& todo) {
  IPtr<IInterface> item(new TRovioSendCommandsMsgDispatcher_indy(message, todo));
  addToWorkQueue(item);
  // Posted after the item is queued, so the handler finds it there; the message itself carries no
  // data.
  PostMessageChecked(getMsgWinHandle(), WM_CCE_PROCESS_QUEUE, 0, 0);
}

void TBgRovioSendCommands_indy::sendSimpleResult(const IPtr<IAssociativeArray>& result,
                                                 const IPtr<IRovioSendCommandsTodo_indy>& todo) {
  if (!result)
    throw Exception(
        "(TBgRovioSendCommands_indy.sendSimpleResult) The associative array is unassigned.");
  queueReply(result, todo);
}

void TBgRovioSendCommands_indy::sendErrorResult(const IPtr<IErrorObject>& errorObject,
                                                const IPtr<IRovioSendCommandsTodo_indy>& todo) {
  if (!errorObject)
    throw Exception("(TBgRovioSendCommands_indy.sendErrorResult) The error object is unassigned.");
  queueReply(errorObject, todo);
}

void TBgRovioSendCommands_indy::ProcessQueue() {
  IPtr<IInterface> item;
  // One call takes at most one item, matching the one message posted per reply. An empty queue is
  // not an error.
  if (!takeFromWorkQueue(item)) return;
  IPtr<IRovioSendCommandsMsgDispatcher_indy> dispatcher;
  if (!Supports<IRovioSendCommandsMsgDispatcher_indy>(item, dispatcher))
    throw Exception(
        "(TBgRovioSendCommands_indy.ProcessQueue) The interface retrieved from the queue does "
        "not support the IRovioSendCommandsMsgDispatcher_indy interface.");
  // The item has already left the queue, so a raise from here on loses this reply but leaves the
  // later ones queued.
  const IPtr<IRovioSendCommandsTodo_indy> todo = dispatcher->getCommandTodo();
  if (!todo)
    throw Exception(
        "(TBgRovioSendCommands_indy.WMProcessQueue) The command to-do interface is unassigned.");
  const IPtr<ITinySocketEasyInterface> easy = todo->getTinySocketEasyInterface();
  if (!easy)
    throw Exception(
        "(TBgRovioSendCommands_indy.WMProcessQueue) The (direct) easy tiny socket interface is "
        "unassigned.");
  if (!deliverReplyByKind(*easy, dispatcher->getMessageToSend()))
    throw Exception(
        "(TBgRovioSendCommands_indy.WMProcessQueue) The interface object found in the easy tiny "
        "socket interface item queue is invalid/1.");
}

bool TBgRovioSendCommands_indy::doWndProc(TMessage& message) {
  if (message.Msg != WM_ROVIO_COMMAND_FINISHED) return TCCEClientIndyComp::doWndProc(message);
  // Stopped before the posted object is unpacked, so a failure there or in the event handler does
  // not leave the countdown running.
  if (timeOutManager()) timeOutManager()->stop();
  const IPtr<IRovioCommandIsFinished> finished = takePostedInterface<IRovioCommandIsFinished>(
      message, WM_ROVIO_COMMAND_FINISHED,
      "(TBgRovioSendCommands_indy.doWndProc) Unable to parse the received windows message to "
      "recover the command-finished object. ",
      "(TBgRovioSendCommands_indy.doWndProc) The IPostMessageUserData object passed to us does "
      "not support IRovioCommandIsFinished.");
  if (OnCommandFinished) OnCommandFinished(finished);
  return true;
}

void TBgRovioSendCommands_indy::disconnect() {
  throw Exception("(TBgRovioSendCommands_indy) Not implemented.");
}
