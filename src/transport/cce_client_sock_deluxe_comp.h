#pragma once
// TCCEClientSockDeluxeComp: a background-client component that holds one deluxe client socket
// (owned: closed and freed by closeSocket and by the destructor) and the latest statistics of
// that socket, which arrive as posted statistics objects (message 1175) on its hidden window.
//
// Threads: main thread only (the socket belongs to the thread that made it, the window
// procedure to the main thread). It never blocks.
#include "transport/custom_control_extended.h"
#include "transport/socket_client_deluxe.h"
#include "transport/socket_statistics.h"

class TCCEClientSockDeluxeComp : public TCustomControlExtended {
 public:
  RTL_CLASS_NAME(TCCEClientSockDeluxeComp, TCustomControlExtended)
  explicit TCCEClientSockDeluxeComp(TComponent* AOwner);
  ~TCCEClientSockDeluxeComp() override;

  TWSocketClientDeluxe* getSocket() const { return socket_; }
  // Takes the socket over (a socket held before is closed and freed first).
  void setSocket(TWSocketClientDeluxe* socket);
  // Closes the socket when it is connected, frees it and clears the field.
  void closeSocket();

  const TClientSocketDeluxeStatisticsRec& lastStatistics() const { return lastStatistics_; }

  // Message 1175: its statistics object's record becomes lastStatistics.
  bool doWndProc(TMessage& message) override;

 private:
  TWSocketClientDeluxe* socket_ = nullptr;
  TClientSocketDeluxeStatisticsRec lastStatistics_;
};
