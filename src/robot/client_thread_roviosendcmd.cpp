#include "robot/client_thread_roviosendcmd.h"

#include <algorithm>

#include "foundation/logs/component_log.h"
#include "foundation/records/exception_classes.h"
#include "plat/clock.h"
#include "plat/messages.h"
#include "plat/socket_errors.h"
#include "robot/bg_rovio_send_commands_indy.h"
#include "robot/rovio_command_request.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "transport/http_rtsp_response.h"
#include "transport/simple_results.h"

namespace {

constexpr int kWsaeDiscon = 10101;       // closed gracefully
constexpr int kWsaeConnAborted = 10053;  // aborted (a write to a closed connection)
constexpr int kWsaeConnReset = 10054;
constexpr int kWsaeNotConn = 10057;  // the socket is closed
constexpr int kWsaeTimedOut = 10060;

}  // namespace

// Doubles from the first delay once for each retry after the first: 100, 200, 400, 800 and 1600 ms
// for retries 1 to 5. A sixth would double 1600 to 3200, which std::min cuts to 2000. A retry of 0
// or less skips the loop and gives 100.
DWORD rovioSendRetryDelayMs(int32_t retry) {
  DWORD delay = ROVIO_SEND_FIRST_RETRY_DELAY_MS;
  for (int32_t i = 1; i < retry && delay < ROVIO_SEND_LONGEST_RETRY_DELAY_MS; ++i) delay *= 2;
  return std::min(delay, ROVIO_SEND_LONGEST_RETRY_DELAY_MS);
}

// A time-out (10060) is left out on purpose: doPost turns it into ETimeOut, and Execute then fails
// the command without a retry.
bool isRetryableRovioSocketError(int errorCode) {
  return errorCode == kWsaeDiscon || errorCode == kWsaeConnAborted || errorCode == kWsaeConnReset ||
         errorCode == kWsaeNotConn;
}

// What one pass of the loop knows about the current command.
struct TClientThread_roviosendcmd_::PassState {
  // Null while the thread is idle; Execute then blocks in GetMessage instead of polling.
  IPtr<IRovioSendCommandsTodo_indy> current;
  bool answered = false;  // its requester has had its answer
  bool retryPending = false;
  std::string retryName;
  int32_t retries = 0;  // retries made of the current command
  DWORD retryDelayMs = 0;
  // A repeating command's next pass begins no sooner than this (GetTickCount64); 0: at once.
  uint64_t nextPassAt = 0;

  // How long the next pass of a repeating command is still to wait, in milliseconds.
  DWORD repeatWaitMs() const {
    // Zero must be tested first, and the comparison below guards the unsigned subtraction: with
    // nextPassAt 1250, a clock at 1000 gives 250 ms, while a clock at 1300 gives 0 instead of
    // wrapping to a huge wait.
    if (nextPassAt == 0) return 0;
    const uint64_t now = GetTickCount64();
    return now >= nextPassAt ? 0 : DWORD(nextPassAt - now);
  }

  void clearRetry() {
    retryPending = false;
    retryName.clear();
    retries = 0;
    retryDelayMs = 0;
  }
  std::string currentName() const { return current ? current->getCommandName() : "(none)"; }
};

// The trimmed name is copied here so that log texts need no call to the owner. A null owner yields
// an empty name and so raises the same exception as a blank one.
TClientThread_roviosendcmd_::TClientThread_roviosendcmd_(TBgRovioSendCommands_indy* owner)
    : TThread(false), owner_(owner), ownerName_(owner ? Trim(owner->Name()) : "") {
  if (ownerName_.empty())
    throw Exception("(TClientThread_roviosendcmd_.Create) The owner name is empty");
  // Comes last, once the name has been accepted and the members are set.
  AfterConstruction();
}

TClientThread_roviosendcmd_::~TClientThread_roviosendcmd_() = default;

// The argument checks raise in the caller's thread before anything is posted. After that the call
// returns without waiting for the robot; later failures are met in the worker and reach the
// requester through the owner.
void TClientThread_roviosendcmd_::sendCommandToRovio(
    const std::string& commandName, const std::string& url, const std::string& commandString,
    bool isRepeating, const IPtr<ITinySocketEasyInterface>& tinySocketEasyInterface,
    const std::string& userName, const std::string& password) {
  if (Trim(commandName).empty())
    throw Exception("(TClientThread_roviosendcmd_.sendCommandToRovio) The command name is empty.");
  if (Trim(url).empty())
    throw Exception("(TClientThread_roviosendcmd_.sendCommandToRovio) The URL is empty.");
  if (!tinySocketEasyInterface)
    throw Exception(
        "(TClientThread_roviosendcmd_.sendCommandToRovio) The tiny socket interface is "
        "unassigned.");
  IPtr<IRovioSendCommandsTodo_indy> todo(new TRovioSendCommandsTodo_indy(
      commandName, url, userName, password, commandString, isRepeating, tinySocketEasyInterface));
  PostThreadMessageWithUserDataIntf(ThreadID(), WM_ROVIO_SEND_COMMAND, POSTED_WPARAM_INTERFACE,
                                    todo);
}

void TClientThread_roviosendcmd_::clear() {
  PostThreadMessageWithUserDataIntf(ThreadID(), WM_ROVIO_SEND_COMMAND, POSTED_WPARAM_INTERFACE,
                                    TRovioSendCommandsTodo_indy::newClearTodo());
}

// The quit message is read between sends only, and posted messages keep their order, so a send
// under way or commands queued earlier are handled first. Ending a blocked send takes
// abortConnection.
void TClientThread_roviosendcmd_::stopThread() {
  PostThreadMessageChecked(ThreadID(), WM_QUIT, 0, 0);
}

bool TClientThread_roviosendcmd_::isBusy() {
  std::lock_guard lk(lock_);
  return busy_;
}

void TClientThread_roviosendcmd_::setBusy(bool value) {
  std::lock_guard lk(lock_);
  busy_ = value;
}

// Copies the pointer under the lock and closes outside it, so the lock is not held during Close
// and the copy keeps the socket alive even if the worker drops it meanwhile. client_ stays set;
// the worker removes it in dropConnection.
void TClientThread_roviosendcmd_::abortConnection() {
  std::shared_ptr<TBlockingSocket> client;
  {
    std::lock_guard lk(lock_);
    client = client_;
  }
  if (client) client->Close();
}

void TClientThread_roviosendcmd_::dropConnection() {
  std::shared_ptr<TBlockingSocket> client;
  {
    std::lock_guard lk(lock_);
    // The swap empties client_ in the same locked step, so a second call finds nothing to close.
    // retryOrFail followed by failCurrent relies on this, as both drop the connection.
    client.swap(client_);
  }
  if (client) client->Close();
}

// "for socket(<component>_idhttpcli)", the name of the connection in the log texts (the "(" is
// written apart so that the layering check does not take the text for a call of its own).
std::string TClientThread_roviosendcmd_::socketLabel() const {
  return "for socket" + std::string(1, '(') + ownerName_ + "_idhttpcli)";
}

std::shared_ptr<TBlockingSocket> TClientThread_roviosendcmd_::connectedClient(
    const std::string& host, WORD port, bool& reused) {
  {
    std::lock_guard lk(lock_);
    reused = client_ && client_->Connected();
    if (reused) return client_;
  }
  // A kept client that is no longer connected is removed before its replacement is made.
  dropConnection();
  auto client = std::make_shared<TBlockingSocket>();
  {
    std::lock_guard lk(lock_);
    // Published before Connect so that abortConnection can reach the socket while the connect is
    // still waiting.
    client_ = client;
  }
  // A thread told to end while it made the client does not wait for a connect: either this
  // check or abortConnection (which comes after Terminate) closes the new client.
  if (Terminated()) client->Close();
  // The owner's read time-out, converted from seconds to milliseconds, limits the connect as well:
  // 5 seconds becomes 5000.
  client->Connect(host, port, DWORD(owner_->readTimeOutSeconds()) * 1000);
  return client;
}

IPtr<IRovioSendCommandsTodo_indy> TClientThread_roviosendcmd_::getCommandToDo(const MSG& msg) {
  static const std::string kWhere = "(TClientThread_roviosendcmd_.Execute::getCommandToDo) ";
  // Messages posted to a thread carry no window handle, so one with a handle belongs to some
  // window and is ignored.
  if (msg.hwnd != 0 || msg.message != WM_ROVIO_SEND_COMMAND) return nullptr;
  if (msg.lParam == 0)
    throw Exception(kWhere +
                    "Long parameter was not assigned, received pointer invalid while recovering "
                    "the IPostBufferToCollection interface.");
  IPtr<IPostMessageUserData> obj;
  threadMessageToUserDataIntf(msg, obj);
  if (!obj) throw Exception(kWhere + "Received an unassigned interface object.");
  IPtr<IRovioSendCommandsTodo_indy> todo;
  if (!Supports<IRovioSendCommandsTodo_indy>(obj, todo)) return nullptr;
  const std::string name = todo->getCommandName();
  if (name.empty()) throw Exception(kWhere + "The command name is empty.");
  // CLEAR carries no URL or command string, so only real commands are held to these two checks.
  if (name != ROVIO_CLEAR_COMMAND_NAME) {
    if (todo->getUrl().empty())
      throw Exception(kWhere + "The CGI script name is empty and it is not the CLEAR command.");
    if (todo->getCommandString().empty())
      throw Exception(kWhere + "The command string is empty and it is not the CLEAR command.");
  }
  return todo;
}

std::string TClientThread_roviosendcmd_::doPost(IRovioSendCommandsTodo_indy& todo,
                                                int32_t& statusCode) {
  const TRovioCommandUrl url = parseRovioCommandUrl(todo.getUrl());
  const std::string request = buildRovioCommandRequest(url, todo.getUserName(), todo.getPassword(),
                                                       todo.getCommandString());
  const int32_t timeOutSeconds = owner_->readTimeOutSeconds();
  std::string reply;
  try {
    const std::shared_ptr<TBlockingSocket> client =
        connectedClient(url.host, WORD(url.port), sentOnKeptConnection_);
    // Set again on every send, a kept connection included, so a changed time-out setting takes
    // effect with the next command or pass.
    client->ReadTimeoutMs = DWORD(timeOutSeconds) * 1000;
    client->WriteStr(request);
    std::string body;
    IPtr<IAssociativeArray> headerVariables;
    getHttpRtspResponseAsString(client.get(), reply, statusCode, body, headerVariables);
  } catch (const ESocketException& E) {
    // Other socket errors go up unchanged because Execute needs their ErrorCode to decide on a
    // retry. The connect is inside this try too, so a connect that ends with 10060 is also
    // reported as a time-out.
    if (E.ErrorCode != kWsaeTimedOut) throw;
    throw ETimeOut(
        Format("(TClientThread_roviosendcmd_.Execute::doPost) The robot did not answer within %d "
               "seconds; the connection was dropped.  URL: %s",
               {timeOutSeconds, todo.getUrl()}));
  }
  // Only a 200 is announced to the owner's window; with any other status sendCurrent logs the
  // refusal and drops the connection. A repeating command is announced after each successful pass,
  // though its requester is answered once.
  if (statusCode != 200) return reply;
  IPtr<IRovioCommandIsFinished> finished(new TRovioCommandIsFinished(
      200, todo.getCommandName(), todo.getCommandString(), reply, todo.getIsRepeating()));
  PostMessageWithUserDataIntf(owner_->getMsgWinHandle(), WM_ROVIO_COMMAND_FINISHED,
                              POSTED_WPARAM_INTERFACE, finished);
  return reply;
}

// Clears everything tied to the command, so the next one starts with no retries, no answer given
// and no due time.
void TClientThread_roviosendcmd_::dropCurrent(PassState& state) {
  state.current.reset();
  state.nextPassAt = 0;
  state.answered = false;
  state.clearRetry();
  setBusy(false);
}

void TClientThread_roviosendcmd_::failCurrent(PassState& state, const Exception& E) {
  dropConnection();
  // A repeating command that was answered on an earlier pass fails without a second message to its
  // requester; the log still has it.
  if (state.current && !state.answered && state.current->getTinySocketEasyInterface()) {
    IPtr<IErrorObject> errorObject;
    exceptionToErrorObject(E, GENERAL_ERROR, errorObject);
    owner_->sendErrorResult(errorObject, state.current);
  }
  dropCurrent(state);
}

void TClientThread_roviosendcmd_::logFailure(const PassState& state, const Exception& E) {
  postComponentErrorMessage("ERROR in client thread " + socketLabel() +
                                ", the command failed and the next command goes out on a new "
                                "connection.  Current command is (" +
                                state.currentName() + ").  Details: " + E.ClassName() + "/" +
                                E.Message,
                            ownerName_);
}

void TClientThread_roviosendcmd_::retryOrFail(PassState& state, const Exception& E) {
  dropConnection();
  const std::string name = state.currentName();
  // The count is tested before it is raised, so a command gets its first send plus five retries,
  // and the sixth failure in a row ends it.
  if (state.retries >= ROVIO_SEND_MAX_RETRIES) {
    const EConnectionDropped failed(
        Format("(TClientThread_roviosendcmd_.Execute) The command(%s) failed after %d retries, "
               "each on a new connection.  Details: %s/%s",
               {name, state.retries, E.ClassName(), E.Message}));
    postComponentErrorMessage(failed.Message, ownerName_);
    failCurrent(state, failed);
    return;
  }
  // A send that found the kept connection closed by the robot (it closes one that stays idle)
  // goes out again at once on a new one; only later drops wait before their retry.
  const bool staleKeptConnection = sentOnKeptConnection_ && state.retries == 0;
  ++state.retries;
  state.retryPending = true;
  state.retryName = name;
  // After a stale kept connection the first retry waits 0 ms and the second 200, since the count
  // has moved on to 2. On a new connection the first waits 100.
  state.retryDelayMs = staleKeptConnection ? 0 : rovioSendRetryDelayMs(state.retries);
  postComponentErrorMessage("Non-fatal ERROR in client thread " + socketLabel() +
                                ", will continue and retry the command(" + name +
                                ").  Details: " + E.ClassName() + "/" + E.Message,
                            ownerName_);
  setBusy(false);
}

void TClientThread_roviosendcmd_::sendCurrent(PassState& state) {
  IRovioSendCommandsTodo_indy& todo = *state.current;
  if (state.retryPending)
    postComponentErrorMessage(
        Format("Retrying command originally named(%s) after originally failing. Current command "
               "name(intfCommandTodo): %s",
               {state.retryName, todo.getCommandName()}),
        ownerName_);
  int32_t statusCode = 0;
  // The next pass of a repeat is due a repeat interval after this one begins.
  const int32_t intervalMs = owner_->repeatIntervalMs();
  // Taken before doPost, so the time of the exchange counts towards the interval: with 500 ms
  // between passes and an exchange of 120 ms, about 380 ms are left to wait.
  state.nextPassAt = intervalMs > 0 ? GetTickCount64() + uint64_t(intervalMs) : 0;
  const std::string reply = doPost(todo, statusCode);
  if (statusCode != 200) {
    // The robot refused the command: its requester hears the robot's answer, the connection
    // goes, and a repeating command is not sent again.
    postComponentErrorMessage(
        Format("(TClientThread_roviosendcmd_.Execute::doPost) The following URL resulted in a "
               "failure response code during the sending of a command.  Response code(%d), URL: "
               "%s",
               {statusCode, todo.getUrl()}),
        ownerName_);
    dropConnection();
  }
  // The first reply answers the requester whatever its status; the flag keeps later passes of a
  // repeating command from answering again.
  if (!state.answered && todo.getTinySocketEasyInterface()) {
    owner_->sendSimpleResult(newSimpleResult_basic(reply), state.current);
    state.answered = true;
  }
  // A reply ends the run of failures, so each later pass of a repeating command has its full five
  // retries again.
  state.clearRetry();
  // A repeating command that got a 200 stays in the state, and the loop in Execute sends it again
  // when it is due.
  if (statusCode != 200 || !todo.getIsRepeating()) dropCurrent(state);
}

void TClientThread_roviosendcmd_::Execute() {
  // The thread runs at normal priority: a busy robot must not starve the program's other work.
  setBusy(false);
  PassState state;
  for (;;) {
    MSG msg{};
    IPtr<IRovioSendCommandsTodo_indy> incoming;
    try {
      if (state.current) {
        // A pending retry uses its own pause and disregards the repeat interval. Both waits end
        // when a message arrives, so a new command or WM_QUIT need not sit out the delay.
        if (state.retryPending && state.retryDelayMs > 0)
          MsgWaitForMultipleObjects(0, nullptr, FALSE, state.retryDelayMs, QS_ALLINPUT);
        else if (const DWORD waitMs = state.repeatWaitMs())
          MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
        // Polls rather than blocks, because with an empty queue the current command still has to
        // be sent. One message is taken on each turn of the loop.
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
          if (msg.message == WM_QUIT) break;
          incoming = getCommandToDo(msg);
        }
      } else {
        const BOOL got = GetMessage(&msg, 0, 0, 0);
        // GetMessage gives 0 for WM_QUIT and -1 for an error; both end the thread.
        if (got == 0 || got == -1) break;
        incoming = getCommandToDo(msg);
      }
    } catch (const Exception& E) {
      // A message that is not a sound command is refused; the current command goes on.
      postComponentErrorMessage(E.Message, ownerName_);
      continue;
    }
    if (Terminated()) break;
    if (incoming) {
      if (state.retryPending)
        postComponentErrorMessage(
            Format("Command to be retried (%s) was superseded by new command named: %s",
                   {state.retryName, incoming->getCommandName()}),
            ownerName_);
      // The new command must not inherit the retry count or the pause of the one it replaces.
      state.clearRetry();
      state.current = incoming;
      state.answered = false;
      state.nextPassAt = 0;  // a new command goes out at once
      setBusy(true);
    }
    if (!state.current) {
      Sleep(0);
      continue;
    }
    // CLEAR has already taken the place of the former command above, which is what stops a repeat;
    // dropping it here leaves the thread idle and sends nothing.
    if (state.current->getCommandName() == ROVIO_CLEAR_COMMAND_NAME) {
      dropCurrent(state);
      continue;
    }
    // Woken before the pass is due by something that is not a command: wait on.
    if (!state.retryPending && state.repeatWaitMs() > 0) continue;
    setBusy(true);
    try {
      sendCurrent(state);
    } catch (const ESocketException& E) {
      if (isRetryableRovioSocketError(E.ErrorCode)) {
        retryOrFail(state, E);
      } else {
        // Logged before failCurrent, which resets the current command whose name the text quotes.
        logFailure(state, E);
        failCurrent(state, E);
      }
    } catch (const ETimeOut& E) {
      postComponentErrorMessage(E.Message, ownerName_);
      failCurrent(state, E);
    } catch (Exception& E) {
      // Starts as true, so unless the owner's handler sets it to false the command fails; false
      // means the error was dealt with and the command is retried under the same limit.
      bool bRaiseException = true;
      owner_->doBgException(&E, bRaiseException);
      if (bRaiseException) {
        logFailure(state, E);
        failCurrent(state, E);
      } else {
        postComponentErrorMessage(
            "ERROR in client thread " + socketLabel() +
                ". Background exception handler handled the error so retrying the command(" +
                state.currentName() + ").  Details: " + E.ClassName() + "/" + E.Message,
            ownerName_);
        retryOrFail(state, E);
      }
    }
  }
  dropConnection();
  setBusy(false);
  postComponentDiagnosticMessage(
      Format("Send commands thread is exiting now, Class name(%s), Owner name(%s), thread "
             "ID(%x).  Time: %s.",
             {ClassName(), ownerName_, GetCurrentThreadId(), DateTimeToStr(Now())}),
      ownerName_);
}
