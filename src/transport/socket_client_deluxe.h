#pragma once
// TWSocketClientDeluxe: a client socket with a unique ID, throughput figures (send and receive
// rates over the last second), a checked Send, and the state-changed objects handed out for it.
// A listening deluxe socket takes its first connection into itself (one connection per listen)
// and then fires its session-connected event once in its life.
//
// Threads: the thread that owns the socket, like every TWSocket; Send may also be called there
// in multi-threaded mode, when the bytes go to the worker thread as a posted request (thread
// message 1165) and the worker calls sendRequest. It never blocks, except in its destructor in
// multi-threaded mode (up to 3000 ms for the worker thread to signal stopEvent).
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/messaging/message_numbers.h"
#include "foundation/stats/duration_based_averages.h"
#include "plat/types.h"
#include "rtl/datetime.h"
#include "rtl/interfaces.h"
#include "transport/client_socket_send_data_request.h"
#include "transport/socket_component.h"
#include "transport/socket_state_changed.h"
#include "transport/socket_statistics.h"

// Whether a session-closed event posts its diagnostic lines to the component log.
inline constexpr bool SOCKET_DELUXE_SESSION_CLOSED_DIAGNOSTICS = true;

enum TSocketDeluxeConnectionType : int32_t {
  sdctNotSet = 0,
  sdctListening = 1,
  sdctOutgoing = 2,
};

class TWSocketClientDeluxe : public TWSocketComponent {
 public:
  TWSocketClientDeluxe();
  // Writes its line to the debug output, invalidates the handed-out state-changed objects and,
  // in multi-threaded mode, stops the worker thread.
  ~TWSocketClientDeluxe() override;
  RTL_CLASS_NAME(TWSocketClientDeluxe, TWSocketComponent)

  TSocketDeluxeConnectionType connectionType() const { return connectionType_; }
  // For a socket that gets its connection otherwise (set before the first state change).
  void setConnectionType(TSocketDeluxeConnectionType value) { connectionType_ = value; }
  bool sessionConnectedFired() const { return sessionConnectedFired_; }

  // connectionType := outgoing / listening, then the layer's Connect / Listen.
  void Connect();
  void Listen();

  // Only when connected (else 0, nothing checked): a null pointer or a length <= 0 raises; in
  // multi-threaded mode the bytes are posted to the worker thread and the result is len;
  // otherwise the layer's send (a failure raises).
  int Send(const void* data, int len);
  // An empty text raises; a failed send raises.
  int SendStr(const std::string& text);
  // The worker thread's send of a posted request (the layer's send with the bookkeeping).
  int sendRequest(const IPtr<IClientSocketSendDataRequest>& request);
  // The layer's Receive with the bookkeeping (receiveRate, lastReceiveTime, receiveCalls); a
  // ReceiveStr counts as one call.
  int Receive(void* buf, int len);
  std::string ReceiveStr();

  // Multi-threaded mode: sends go to workerThreadID; the worker signals stopEvent() when it ends.
  bool multiThreaded = false;
  DWORD workerThreadID = 0;
  HANDLE stopEvent() const { return stopEvent_; }

  // The figures.
  const TDurationBasedMovAvg& sendRate() const { return sendRate_; }
  const TDurationBasedMovAvg& receiveRate() const { return receiveRate_; }
  TDateTime lastReceiveTime() const { return lastReceiveTime_; }
  TDateTime lastSendTime() const { return lastSendTime_; }
  int32_t receiveCalls() const { return receiveCalls_; }
  int32_t dataSentEvents() const { return dataSentEvents_; }
  int32_t sendOperations() const { return sendOperations_; }
  // The figures as a statistics record (rates in bytes per second over the last second).
  void getStatistics(TClientSocketDeluxeStatisticsRec& statistics);

  // Keeps the object so that it is marked invalid when this socket is destroyed.
  void addStateChangedObject(const IPtr<IInterface>& stateChanged);

 protected:
  // After OnChangeState: connection type not set raises; a listening socket that becomes
  // connected fires session connected (0) once.
  void TriggerChangeState(TSocketState oldState, TSocketState newState) override;
  // Diagnostics (when switched on), then the layer's handling.
  void TriggerSessionClosed(WORD error) override;
  void TriggerDataSent(WORD error) override;
  // A listening socket takes the first connection into itself.
  void TriggerSessionAvailable(WORD error) override;

 private:
  int packSend(const void* data, int len);
  void noteReceive(int bytes);
  void stopWorkerThread();

  std::vector<IPtr<IInterface>> stateChangedObjects_;
  bool sessionConnectedFired_ = false;
  TSocketDeluxeConnectionType connectionType_ = sdctNotSet;
  HANDLE stopEvent_ = 0;
  TDurationBasedMovAvg sendRate_;
  TDurationBasedMovAvg receiveRate_;
  TDateTime lastReceiveTime_ = 0;
  TDateTime lastSendTime_ = 0;
  int32_t receiveCalls_ = 0;
  int32_t dataSentEvents_ = 0;
  int32_t sendOperations_ = 0;
};

// 0 "Invalid state" ... 8 "Closed"; else "(Socket state could not be translated".
std::string socketStateToString(int state);
// The sender as a deluxe socket; none or another class raises.
TWSocketClientDeluxe* isSocketClientDeluxeOrDie(const std::string& callerName, TObject* sender);
// A state-changed object with the socket's state now; a deluxe socket gives its ID and keeps
// the object to invalidate it when it is destroyed.
IPtr<ISocketStateChanged> newSocketStateChanged(TWSocket* socket, uint16_t errorCode);
// Closes a connected socket; with freeIt deletes it and clears the variable.
void closeAndFreeSocket(TWSocket*& socket, bool freeIt);
