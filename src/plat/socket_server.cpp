#include "plat/socket_server.h"

#include <algorithm>

#include "plat/detail/async_socket_core.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/windows.h"

namespace {
constexpr UINT kReapMessage = 0x8000 + 0x5E2;
}  // namespace

void TWSocketClient::StartConnection() {
  if (!Banner.empty()) SendStr(Banner + "\r\n");
}

void TWSocketClient::TriggerSessionClosed(WORD error) {
  TWSocket::TriggerSessionClosed(error);
  if (server_) server_->clientClosed(this, error);
}

void TWSocketClient::TriggerAborted() {
  TWSocket::TriggerAborted();
  if (server_) server_->clientClosed(this, WORD(WSAECONNABORTED));
}

TWSocketServer::TWSocketServer() {
  reaper_ = AllocateHWnd([this](TMessage& m) { m.Result = reapProc(m.Msg); });
}

TWSocketServer::~TWSocketServer() {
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

void TWSocketServer::TriggerSessionAvailable(WORD) {
  while (auto core = acceptCore()) {
    if (MaxClients > 0 && ClientCount() >= MaxClients) {
      core->closeDescriptor(false);
      continue;
    }
    std::unique_ptr<TWSocketClient> made =
        ClientFactory ? ClientFactory(this) : std::make_unique<TWSocketClient>();
    if (!made) {
      core->closeDescriptor(false);
      continue;
    }
    TWSocketClient* client = made.get();
    client->server_ = this;
    client->Banner = Banner;
    clients_.push_back(std::move(made));
    client->adoptAccepted(core);
    // The client's steps raise into the client's own background-exception handling.
    client->runHandler([&] {
      if (OnClientCreate) OnClientCreate(this, client);
    });
    if (!IsClient(client) || client->State() != wsConnected) continue;
    client->runHandler([&] { client->StartConnection(); });
    if (!IsClient(client) || client->State() != wsConnected) continue;
    client->runHandler([&] {
      if (OnClientConnect) OnClientConnect(this, client, 0);
    });
  }
}

void TWSocketServer::clientClosed(TWSocketClient* client, WORD error) {
  if (!IsClient(client)) return;
  client->server_ = nullptr;  // told once
  if (OnClientDisconnect) client->runHandler([&] { OnClientDisconnect(this, client, error); });
  auto it = std::find_if(clients_.begin(), clients_.end(),
                         [&](const auto& c) { return c.get() == client; });
  if (it == clients_.end()) return;
  dying_.push_back(std::move(*it));
  clients_.erase(it);
  PostMessage(reaper_, kReapMessage, 0, 0);
}

LRESULT TWSocketServer::reapProc(UINT msg) {
  if (msg != kReapMessage) return 0;
  std::vector<std::unique_ptr<TWSocketClient>> gone;
  gone.swap(dying_);
  return 0;
}
