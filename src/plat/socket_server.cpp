/*
 * Turns accepted connections into client objects and removes each client once its session closes.
 * TriggerSessionAvailable runs a bounded accept pass, and acceptOne takes each connection through
 * creation, start step and connect event. A closing client calls back into clientClosed, which
 * reports it and moves it from clients_ to dying_. The hidden window reaper_ receives the posted
 * messages that empty dying_ and continue accepting.
 */
#include "plat/socket_server.h"

#include <algorithm>

#include "plat/detail/async_socket_core.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/windows.h"

namespace {
constexpr UINT kReapMessage = 0x8000 + 0x5E2;
constexpr UINT kAcceptMessage = 0x8000 + 0x5E3;  // another pass of the accept loop
}  // namespace

void TWSocketClient::StartConnection() {
  if (!Banner.empty()) SendStr(Banner + "\r\n");
}

void TWSocketClient::TriggerSessionClosed(WORD error) {
  // The client leaves its server even when its handler raises.
  try {
    TWSocket::TriggerSessionClosed(error);
  } catch (...) {
    if (server_) server_->clientClosed(this, error);
    throw;
  }
  if (server_) server_->clientClosed(this, error);
}

void TWSocketClient::TriggerAborted() {
  TWSocket::TriggerAborted();
  if (server_) server_->clientClosed(this, WORD(WSAECONNABORTED));
}

TWSocketServer::TWSocketServer() {
  reaper_ = AllocateHWnd([this](TMessage& m) { m.Result = ownMessage(m.Msg); });
}

TWSocketServer::~TWSocketServer() {
  // With the window gone no reap message will come, so dying_ is emptied here as well. Clearing
  // server_ first keeps a client that closes during its destruction from calling back into this
  // server.
  if (reaper_) DeallocateHWnd(reaper_);
  for (auto& c : clients_) c->server_ = nullptr;
  for (auto& c : dying_) c->server_ = nullptr;
  clients_.clear();
  dying_.clear();
}

TWSocketClient* TWSocketServer::Client(int index) const {
  return index >= 0 && index < ClientCount() ? clients_[size_t(index)].get() : nullptr;
}

bool TWSocketServer::IsClient(const TWSocketClient* client) const {
  return std::any_of(clients_.begin(), clients_.end(),
                     [&](const auto& c) { return c.get() == client; });
}

void TWSocketServer::TriggerSessionAvailable(WORD) { acceptPass(); }

void TWSocketServer::acceptPass() {
  // With 40 connections waiting, passes take 16, 16 and 8; the last one finds no core and posts
  // nothing.
  for (int taken = 0; taken < kAcceptsPerPass; ++taken) {
    std::shared_ptr<plat::detail::AsyncSocketCore> core = acceptCore();
    if (!core) return;
    acceptOne(std::move(core));
  }
  // More may wait: they are taken on another pass, behind what has been posted meanwhile.
  PostMessage(reaper_, kAcceptMessage, 0, 0);
}

void TWSocketServer::acceptOne(std::shared_ptr<plat::detail::AsyncSocketCore> core) {
  if (MaxClients > 0 && ClientCount() >= MaxClients) {
    core->closeDescriptor(false);
    return;
  }
  std::unique_ptr<TWSocketClient> made =
      ClientFactory ? ClientFactory(this) : std::make_unique<TWSocketClient>();
  if (!made) {
    core->closeDescriptor(false);
    return;
  }
  TWSocketClient* client = made.get();
  client->server_ = this;
  client->Banner = Banner;
  // The client joins the list before it gets the connection, so a close from then on finds it
  // there.
  clients_.push_back(std::move(made));
  client->adoptAccepted(std::move(core));
  // The client's steps raise into the client's own background-exception handling.
  client->runHandler([&] {
    if (OnClientCreate) OnClientCreate(this, client);
  });
  // A handler may have closed the client. IsClient comes first because it only compares addresses,
  // so State() is not asked of one that has left the list.
  if (!IsClient(client) || client->State() != wsConnected) return;
  client->runHandler([&] { client->StartConnection(); });
  if (!IsClient(client) || client->State() != wsConnected) return;
  client->runHandler([&] {
    if (OnClientConnect) OnClientConnect(this, client, 0);
  });
}

void TWSocketServer::clientClosed(TWSocketClient* client, WORD error) {
  if (!IsClient(client)) return;
  client->server_ = nullptr;  // told once
  if (OnClientDisconnect) client->runHandler([&] { OnClientDisconnect(this, client, error); });
  // Searched again, since the handler may have changed the list.
  auto it = std::find_if(clients_.begin(), clients_.end(),
                         [&](const auto& c) { return c.get() == client; });
  if (it == clients_.end()) return;
  // The client is still inside its own trigger method, so it must outlive this call.
  dying_.push_back(std::move(*it));
  clients_.erase(it);
  PostMessage(reaper_, kReapMessage, 0, 0);
}

LRESULT TWSocketServer::ownMessage(UINT msg) {
  if (msg == kAcceptMessage) {
    // The server may have stopped listening since the message was posted.
    if (State() == wsListening) runHandler([&] { TriggerSessionAvailable(0); });
    return 0;
  }
  if (msg != kReapMessage) return 0;
  std::vector<std::unique_ptr<TWSocketClient>> gone;
  gone.swap(dying_);
  return 0;
}
