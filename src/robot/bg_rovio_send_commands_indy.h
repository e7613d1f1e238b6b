#pragma once
// TBgRovioSendCommands_indy: the non-visual component through which the server sends robot
// commands to the Rovio. sendCommandToRovio hands a command to the component's sender thread
// (TClientThread_roviosendcmd_); the robot's reply to the first sending of each command comes
// back through the component's queue (message 1174) to the requester's easy tiny-socket
// interface, and every completed send fires OnCommandFinished (message 1208).
//
// Threads: made, configured, driven and freed on the main thread, where the replies and events
// are delivered. sendSimpleResult and sendErrorResult are the sender thread's way back and may
// come from any thread. The thread is made when the component has been loaded at run time and
// ends with stopThread or with the component; the component waits for it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "foundation/records/associative_array.h"
#include "foundation/records/error_objects.h"
#include "robot/rovio_sender_records.h"
#include "rtl/interfaces.h"
#include "transport/cce_client_indy_comp.h"
#include "transport/tiny_socket_interfaces.h"

class TClientThread_roviosendcmd_;

// How long the sender waits for the robot's reply (the frame's job time-out).
inline constexpr int32_t ROVIO_SEND_READ_TIME_OUT_SECONDS = 15;
// How soon after a repeating command's pass began its next pass may begin, in milliseconds.
inline constexpr int32_t ROVIO_SEND_REPEAT_INTERVAL_MS = 100;

using TOnRovioCommandFinished =
    std::function<void(const IPtr<IRovioCommandIsFinished>& intfRovioCommandIsFinished)>;

class TBgRovioSendCommands_indy : public TCCEClientIndyComp {
 public:
  RTL_CLASS_NAME(TBgRovioSendCommands_indy, TCCEClientIndyComp)
  explicit TBgRovioSendCommands_indy(TComponent* AOwner);
  // Stops the thread, ends its connection and waits for it.
  ~TBgRovioSendCommands_indy() override;

  TOnRovioCommandFinished OnCommandFinished;

  // The time-out of each connect and of each reply, in seconds (15 unless changed; a value
  // below 1 raises). Read by the thread at each send.
  int32_t readTimeOutSeconds() const { return readTimeOutSeconds_.load(); }
  void setReadTimeOutSeconds(int32_t seconds);
  // The repeat interval (ROVIO_SEND_REPEAT_INTERVAL_MS unless changed; 0: the passes follow
  // each other at once; a negative value raises). Read by the thread at each pass.
  int32_t repeatIntervalMs() const { return repeatIntervalMs_.load(); }
  void setRepeatIntervalMs(int32_t milliseconds);

  // Starts the time-out when timeOutSeconds > 0, then hands the command to the thread.
  void sendCommandToRovio(const std::string& commandName, const std::string& url,
                          const std::string& commandString, bool isRepeating,
                          const IPtr<ITinySocketEasyInterface>& tinySocketEasyInterface,
                          const std::string& userName, const std::string& password);
  void clear();
  void stopThread();
  // True while the thread has a command current.
  bool isBusy();

  // The sender thread's replies: queued with the todo they answer, delivered on the main
  // thread by the todo's own requester.
  void sendSimpleResult(const IPtr<IAssociativeArray>& result,
                        const IPtr<IRovioSendCommandsTodo_indy>& todo);
  void sendErrorResult(const IPtr<IErrorObject>& errorObject,
                       const IPtr<IRovioSendCommandsTodo_indy>& todo);

  void ProcessQueue() override;
  // 1208: stops the time-out and fires OnCommandFinished; handled. Others: the base class.
  bool doWndProc(TMessage& message) override;
  // The time-out's expiry: not implemented by this component (raises).
  void disconnect() override;

  TClientThread_roviosendcmd_* thread() const { return thread_.get(); }

 protected:
  // At run time: makes the sender thread (the component must have its name by then).
  void Loaded() override;

 private:
  void queueReply(const IPtr<IPostMessageUserData>& message,
                  const IPtr<IRovioSendCommandsTodo_indy>& todo);

  std::atomic<int32_t> readTimeOutSeconds_{ROVIO_SEND_READ_TIME_OUT_SECONDS};
  std::atomic<int32_t> repeatIntervalMs_{ROVIO_SEND_REPEAT_INTERVAL_MS};
  std::unique_ptr<TClientThread_roviosendcmd_> thread_;
};
