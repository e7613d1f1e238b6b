#pragma once
// TVSI_StateMachineForSocket: a state machine that owns one socket and turns every event of it
// into a result of the machine's current run (TSocketEventResult), so that steps drive a raw TCP
// conversation with the same handlers they use for any other result. A socket error is raised
// as EStateMachineForSockets unless the active step handles socket errors itself
// (isSocketErrorHandledByStep) or the machine's exception hook absorbs it. Each end of a run
// aborts the socket and empties the receive buffer.
//
// GUI thread only: the socket delivers its events as messages of the thread that made the
// machine. Outside a run (no request step) it posts nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "plat/socket_state.h"
#include "plat/types.h"
#include "requests/vsi_state_machine.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"
#include "transport/receive_buffer.h"
#include "transport/socket_extended_control.h"

// Capacity of the machine's receive buffer.
inline constexpr int32_t STATE_MACHINE_SOCKET_RECEIVE_BUFFER_SIZE = 1000000;

class TVSI_StateMachineForSocket : public TVSI_StateMachine {
 public:
  RTL_CLASS_NAME(TVSI_StateMachineForSocket, TVSI_StateMachine)
  // Makes the socket (raising exceptions from its triggers, its events bound to this machine)
  // and the receive buffer.
  explicit TVSI_StateMachineForSocket(TComponent* AOwner);
  // Frees the socket: it lives exactly as long as the machine whose handlers it calls.
  ~TVSI_StateMachineForSocket() override;

  TWSocketExtendedControl* getSocket() const { return socket_.get(); }
  const IPtr<IReceiveBufferForClientSocket>& getReceiveBuffer() const { return receiveBuffer_; }

  // The socket logs to the same memo.
  void setMemoLog(TCustomMemo* memo) override;
  // After the machine's own finalize the socket is aborted and the receive buffer emptied.
  void finalize(bool bFailureNotification) override;

  // A background exception of the socket (E must be given): unless the active step handles
  // socket errors, it is offered to OnBgException and, when that leaves it to be raised, raised
  // as an EStateMachineForSockets.
  void raiseSocketErrorIfNotHandledByStep(const std::string& eventName, const Exception* E);

  // The socket's event handlers.
  void ourOnSessionConnected(TWSocket* Sender, WORD ErrCode);
  void ourOnSessionClosed(TWSocket* Sender, WORD ErrCode);
  void ourOnDataAvailable(TWSocket* Sender, WORD ErrCode);
  void ourOnDataSent(TWSocket* Sender, WORD ErrCode);
  void ourOnDNSLookupDone(TWSocket* Sender, WORD ErrCode);
  void ourOnChangeState(TWSocket* Sender, TSocketState OldState, TSocketState NewState);
  void ourOnError(TWSocket* Sender);
  void ourOnBgException(TWSocket* Sender, const Exception& E, bool& CanClose);

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // Names an unnamed socket machine name + "_socket".
  void Loaded() override;

 private:
  // The socket error handling of one event, then its result (the error handling only for a
  // code that is not 0).
  void socketEvent(const char* eventName, uint8_t eventKind, WORD ErrCode);
  void handleSocketError(const std::string& eventName, int32_t errorCode,
                         const std::string& message);
  // The active step that leaves socket errors to the machine, or nullptr.
  TVSI_StateMachineStep* stepNotHandlingSocketErrors() const;
  IPtr<IRQS2_StateMachine> liveRunStep() const;
  void postSocketEventResult(uint8_t eventKind, int32_t errorCode,
                             const IPtr<IReceiveBufferForClientSocket>& receiveBuffer = nullptr,
                             uint8_t oldState = 0, uint8_t newState = 0);

  std::unique_ptr<TWSocketExtendedControl> socket_;
  IPtr<IReceiveBufferForClientSocket> receiveBuffer_;
  TCustomMemo* socketMemo_ = nullptr;  // the memo the socket logs to, not owned
};
