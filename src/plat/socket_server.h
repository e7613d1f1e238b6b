#pragma once
// TWSocketServer: a listening TWSocket that makes one TWSocketClient per accepted connection,
// keeps them in accept order, and removes each after its session closed (the object is deleted
// later, from a posted message, never inside its own handler).
//
// Threads: the owner thread only, like TWSocket; every client lives on the server's thread.
// Never delete a client yourself: Close/Abort it and the server removes it.
//
// On accept: ClientFactory (the "client class") makes the client (default: a plain
// TWSocketClient), which joins the list and takes the connection; OnClientCreate(server, client)
// runs, then the server calls its StartConnection() (the start step: by default it sends Banner
// and CRLF when Banner is not empty), then OnClientConnect(server, client, 0). What these raise
// goes to the client's background-exception handling. When the
// client's session closes: its OnSessionClosed (if set), then OnClientDisconnect(server, client,
// error) (after Abort: 10053, without OnSessionClosed), then it leaves the list, also when
// OnSessionClosed raises; the object is deleted later. MaxClients > 0 refuses further
// connections (they are closed at once, no events).
//
// One pass of the accept loop (one TriggerSessionAvailable) takes at most kAcceptsPerPass
// connections; the rest are taken on later passes, each behind the messages posted before it, so
// a storm of connections never holds the thread from the sockets it already serves.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plat/async_socket.h"

class TWSocketServer;

class TWSocketClient : public TWSocket {
 public:
  TWSocketClient() = default;
  RTL_CLASS_NAME(TWSocketClient, TWSocket)

  TWSocketServer* Server() const { return server_; }
  std::string Banner;  // copied from the server at creation
  // The start step of an accepted connection (see above); override to send a first frame.
  virtual void StartConnection();

 protected:
  void TriggerSessionClosed(WORD error) override;
  void TriggerAborted() override;

 private:
  friend class TWSocketServer;
  TWSocketServer* server_ = nullptr;
};

using TClientFactory = std::function<std::unique_ptr<TWSocketClient>(TWSocketServer* server)>;
using TClientEvent = std::function<void(TWSocketServer* sender, TWSocketClient* client)>;
using TClientErrorEvent =
    std::function<void(TWSocketServer* sender, TWSocketClient* client, WORD error)>;

class TWSocketServer : public TWSocket {
 public:
  TWSocketServer();
  ~TWSocketServer() override;  // aborts and deletes every client (no events)
  RTL_CLASS_NAME(TWSocketServer, TWSocket)

  // The most connections one pass of the accept loop takes.
  static constexpr int kAcceptsPerPass = 16;

  TClientFactory ClientFactory;  // empty: TWSocketClient
  std::string Banner;            // greeting sent by the default StartConnection; empty: none
  int MaxClients = 0;            // 0: no limit

  // The clients in accept order (those whose session has closed are gone).
  int ClientCount() const { return int(clients_.size()); }
  TWSocketClient* Client(int index) const;
  bool IsClient(const TWSocketClient* client) const;

  TClientEvent OnClientCreate;
  TClientErrorEvent OnClientConnect;
  TClientErrorEvent OnClientDisconnect;

 protected:
  void TriggerSessionAvailable(WORD error) override;

 private:
  friend class TWSocketClient;
  void clientClosed(TWSocketClient* client, WORD error);
  void acceptPass();
  void acceptOne(std::shared_ptr<plat::detail::AsyncSocketCore> core);
  LRESULT ownMessage(UINT msg);

  std::vector<std::unique_ptr<TWSocketClient>> clients_;
  std::vector<std::unique_ptr<TWSocketClient>> dying_;
  HWND reaper_ = 0;
};
