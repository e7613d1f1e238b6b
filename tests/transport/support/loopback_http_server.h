#pragma once
// A loopback HTTP server for the tests of HTTP clients: a TWSocketServer on 127.0.0.1 (a port
// the system chooses) that lives on the test's thread and serves while that thread pumps. Each
// request's header block is recorded; the server answers it with the reply set, or never while
// told to stay silent. One request per connection: the reply closes it.
#include <map>
#include <string>
#include <vector>

#include "plat/socket_server.h"

namespace httptest {

class LoopbackHttpServer {
 public:
  LoopbackHttpServer() {
    server_.Addr = "127.0.0.1";
    server_.Port = "0";
    server_.OnClientConnect = [this](TWSocketServer*, TWSocketClient* client, WORD) {
      client->OnDataAvailable = [this](TWSocket* s, WORD) { received(s); };
    };
    server_.OnClientDisconnect = [this](TWSocketServer*, TWSocketClient* client, WORD) {
      pending_.erase(client);
    };
    server_.Listen();
  }

  WORD port() const { return server_.GetXPort(); }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + path;
  }

  void reply(int status, const std::string& reason, const std::string& body) {
    reply_ = "HTTP/1.1 " + std::to_string(status) + " " + reason +
             "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    silent_ = false;
  }
  void staySilent() { silent_ = true; }

  // The header blocks of the requests in, oldest first.
  const std::vector<std::string>& requests() const { return requests_; }

 private:
  void received(TWSocket* s) {
    std::string& in = pending_[s];
    in += s->ReceiveStr();
    const size_t end = in.find("\r\n\r\n");
    if (end == std::string::npos) return;
    requests_.push_back(in.substr(0, end + 2));
    in.erase(0, end + 4);
    if (silent_) return;
    s->SendStr(reply_);
    s->CloseDelayed();
  }

  TWSocketServer server_;
  std::string reply_;
  bool silent_ = false;
  std::map<TWSocket*, std::string> pending_;
  std::vector<std::string> requests_;
};

}  // namespace httptest
