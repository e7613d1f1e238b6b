#pragma once
// TClientThread_roviosendcmd_: the Rovio command sender's worker thread. It takes commands from
// its own message queue (message 1163, a posted IRovioSendCommandsTodo_indy), sends each as the
// designed HTTP POST on one TCP connection that it keeps open between commands, re-sends a
// repeating command pass after pass until a newer command or "CLEAR" replaces it (each pass
// begins at least the component's repeat interval after the one before it began; the first
// send of a command is never held back), and hands the robot's reply to the first sending of
// each command back to its component, which delivers it on the main thread.
//
// The thread survives what the robot does: a status other than 200, a refused connect or a
// malformed reply fails that command to its requester and drops the connection, so the next
// command goes out on a new one; a reply that does not come within the read time-out fails the
// command as timed out; a dropped connection is retried on a new one after a growing delay
// (100 ms doubling to 2 s), at most five times, before the command fails, except that the first
// retry of a send that found the kept connection closed by the robot (it closes one that stays
// idle) goes out at once.
//
// Threads: made, told and stopped from the main thread; sendCommandToRovio, clear, stopThread,
// isBusy and abortConnection may come from any thread. The thread itself touches nothing of the
// component but its name, its settings, its reply queue and its window (posting only). It never
// calls a requester: every reply goes through the component's queue.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "plat/blocking_socket.h"
#include "plat/thread.h"
#include "plat/types.h"
#include "robot/rovio_sender_records.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"

class TBgRovioSendCommands_indy;

// How often a command is sent again after its connection dropped, before it fails.
inline constexpr int32_t ROVIO_SEND_MAX_RETRIES = 5;
// The pause before the first retry; it doubles with each retry up to the longest.
inline constexpr DWORD ROVIO_SEND_FIRST_RETRY_DELAY_MS = 100;
inline constexpr DWORD ROVIO_SEND_LONGEST_RETRY_DELAY_MS = 2000;

// The pause before retry number `retry` (1 for the first).
DWORD rovioSendRetryDelayMs(int32_t retry);
// Whether a socket error is a dropped connection that a new connection may cure: closed by the
// robot (gracefully, by reset or abort) or not connected.
bool isRetryableRovioSocketError(int errorCode);

class TClientThread_roviosendcmd_ : public TThread {
 public:
  RTL_CLASS_NAME(TClientThread_roviosendcmd_, TThread)
  // Starts at once. An owner whose name, trimmed, is empty raises
  // "(TClientThread_roviosendcmd_.Create) The owner name is empty".
  explicit TClientThread_roviosendcmd_(TBgRovioSendCommands_indy* owner);
  ~TClientThread_roviosendcmd_() override;

  // Checks the arguments and posts the command to the thread (a thread that has ended raises
  // the operating system's error).
  void sendCommandToRovio(const std::string& commandName, const std::string& url,
                          const std::string& commandString, bool isRepeating,
                          const IPtr<ITinySocketEasyInterface>& tinySocketEasyInterface,
                          const std::string& userName, const std::string& password);
  // Posts the pseudo command "CLEAR".
  void clear();
  // Posts WM_QUIT.
  void stopThread();
  // True while a command is current in the thread.
  bool isBusy();
  // Any thread: ends the open connection; a send or read under way fails at once.
  void abortConnection();

 protected:
  void Execute() override;

 private:
  struct PassState;
  // The todo a message of the queue carries, or nil; raises for a message that is not sound.
  IPtr<IRovioSendCommandsTodo_indy> getCommandToDo(const MSG& msg);
  // One send of the current command: the request, then the reply; returns the reply text.
  std::string doPost(IRovioSendCommandsTodo_indy& todo, int32_t& statusCode);
  void sendCurrent(PassState& state);
  // The current command failed for good: its requester hears of it (once), the connection goes.
  void failCurrent(PassState& state, const Exception& E);
  void logFailure(const PassState& state, const Exception& E);
  // The connection dropped: retry after a pause, or fail once the retries are spent.
  void retryOrFail(PassState& state, const Exception& E);
  void dropCurrent(PassState& state);
  // The kept connection (reused true), else a new one.
  std::shared_ptr<TBlockingSocket> connectedClient(const std::string& host, WORD port,
                                                   bool& reused);
  void dropConnection();
  void setBusy(bool value);
  std::string socketLabel() const;

  TBgRovioSendCommands_indy* owner_;
  std::string ownerName_;
  std::mutex lock_;  // client_, busy_
  std::shared_ptr<TBlockingSocket> client_;
  bool busy_ = false;
  // Whether the last send went out on the connection kept from an earlier one (thread only).
  bool sentOnKeptConnection_ = false;
};
