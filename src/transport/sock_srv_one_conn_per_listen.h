#pragma once
// TSockSrvOneConnPerListen: the bookkeeping of a listener that serves one connection per listen:
// the sockets it owns, sorted into one-shot servers (TOneShotServerSocket) and persistent
// clients, and the statistics of its sockets by socket ID, which arrive as posted statistics
// objects (message 1175) at its hidden window.
//
// Threads: the owner thread (the main thread) only for the sockets and the window; the
// collections lock every operation. Its window never frees an object it did not get a reference
// for: message 1231 carries a counted posted object whose reference the window releases.
#include <memory>
#include <string>
#include <vector>

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/posted_objects.h"
#include "plat/messages.h"
#include "transport/socket_client_deluxe.h"
#include "transport/socket_collection.h"
#include "transport/socket_statistics.h"

// Marks a one-shot server socket: a deluxe socket that listens for its one connection.
class TOneShotServerSocket : public TWSocketClientDeluxe {
 public:
  TOneShotServerSocket() = default;
  RTL_CLASS_NAME(TOneShotServerSocket, TWSocketClientDeluxe)
};

// Whether creation writes its trace line to the debug output.
inline constexpr bool SOCK_SRV_ONE_CONN_PER_LISTEN_TRACE = false;

class TSockSrvOneConnPerListen : public TWSocketComponent {
 public:
  TSockSrvOneConnPerListen();
  ~TSockSrvOneConnPerListen() override;
  RTL_CLASS_NAME(TSockSrvOneConnPerListen, TWSocketComponent)

  std::string clientSocketClassName;

  // Ownership: the component owns the socket from here on (it goes into oneShotServers when it
  // is a TOneShotServerSocket, else into persistentClients).
  TWSocketComponent* insertSocket(std::unique_ptr<TWSocketComponent> socket);
  // Takes it out of its collection and the statistics, and frees it; false when not owned.
  bool removeSocket(TWSocketComponent* socket);

  // None when no persistent client has the ID; an empty ID, two matches or a match that is no
  // deluxe socket raise.
  TWSocketClientDeluxe* getSocketWithUniqueID(const std::string& id);
  // The statistics entry of the ID, or a cleared record.
  void getSocketStatistics(const std::string& id, TClientSocketDeluxeStatisticsRec& statistics);

  TSocketCollection& oneShotServers() { return *oneShotServers_; }
  TSocketCollection& persistentClients() { return *persistentClients_; }
  TSocketStatisticsCollection& statistics() { return *statistics_; }
  // The hidden window ("<Name>_winhandlestable") for messages 1175 and 1231.
  HWND winHandle() const { return window_; }

 protected:
  // Messages 1175 and 1231; true when handled.
  bool doWndProc(TMessage& message);

 private:
  void windowProc(TMessage& message);
  void handleStatistics(TMessage& message);

  std::unique_ptr<TSocketCollection> oneShotServers_;
  std::unique_ptr<TSocketCollection> persistentClients_;
  std::unique_ptr<TSocketStatisticsCollection> statistics_;
  std::vector<std::unique_ptr<TWSocketComponent>> owned_;
  HWND window_ = 0;
};
