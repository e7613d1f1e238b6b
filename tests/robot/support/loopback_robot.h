#pragma once
// A loopback robot for the command sender's tests: a TWSocketServer on 127.0.0.1 (a port the
// system chooses) on the test's thread, serving while that thread pumps. It records every
// request whole (head and Content-Length body), with its connection and the virtual tick it
// arrived at, and answers each by the next scripted answer (a 200 reply once the script is
// spent): a reply with a status, a reply followed by closing the connection, closing without a
// reply, or no answer at all.
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "plat/clock.h"
#include "plat/socket_server.h"

namespace rovtest {

enum class RobotAnswer { Reply, ReplyThenClose, Close, Silent, Garbage };

struct Scripted {
  RobotAnswer answer = RobotAnswer::Reply;
  int status = 200;
};

struct RecordedRequest {
  size_t connection = 0;  // accept order, from 0
  std::string bytes;      // head and body as received
  plat::Ticks at = 0;
};

// The robot's reply document to a command.
inline const std::string kReplyDocument = "Cmd = nav\nresponses = 0\n";

inline std::string replyFor(int status) {
  const std::string reason = status == 200   ? "OK"
                             : status == 401 ? "Unauthorized"
                             : status == 404 ? "Not Found"
                                             : "Internal Server Error";
  const std::string body = status == 200 ? kReplyDocument : "";
  return "HTTP/1.0 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

class LoopbackRobot {
 public:
  LoopbackRobot() {
    server_.Addr = "127.0.0.1";
    server_.Port = "0";
    server_.OnClientConnect = [this](TWSocketServer*, TWSocketClient* client, WORD) {
      const size_t index = connections_++;
      client->OnDataAvailable = [this, index](TWSocket* s, WORD) { received(s, index); };
    };
    server_.OnClientDisconnect = [this](TWSocketServer*, TWSocketClient* client, WORD) {
      pending_.erase(client);
      ++disconnects_;
    };
    server_.Listen();
  }

  WORD port() const { return server_.GetXPort(); }
  std::string url(const std::string& script) const {
    return "http://127.0.0.1:" + std::to_string(port()) + "/" + script;
  }
  void then(RobotAnswer answer, int status = 200) { script_.push_back({answer, status}); }

  const std::vector<RecordedRequest>& requests() const { return requests_; }
  size_t connections() const { return connections_; }
  // Connections that have ended, from either side.
  size_t disconnects() const { return disconnects_; }

 private:
  void received(TWSocket* s, size_t connection) {
    std::string& in = pending_[s];
    in += s->ReceiveStr();
    for (;;) {
      const size_t end = in.find("\r\n\r\n");
      if (end == std::string::npos) return;
      size_t length = 0;
      const size_t field = in.find("Content-Length: ");
      if (field != std::string::npos && field < end)
        length = std::stoul(in.substr(field + 16, in.find("\r\n", field) - field - 16));
      if (in.size() < end + 4 + length) return;
      requests_.push_back({connection, in.substr(0, end + 4 + length), plat::clock().ticks()});
      in.erase(0, end + 4 + length);
      answer(s);
    }
  }
  void answer(TWSocket* s) {
    Scripted next;
    if (!script_.empty()) {
      next = script_.front();
      script_.pop_front();
    }
    switch (next.answer) {
      case RobotAnswer::Reply: s->SendStr(replyFor(next.status)); break;
      case RobotAnswer::ReplyThenClose:
        s->SendStr(replyFor(next.status));
        s->CloseDelayed();
        break;
      case RobotAnswer::Close: s->CloseDelayed(); break;
      case RobotAnswer::Silent: break;
      case RobotAnswer::Garbage: s->SendStr("I am not a robot\r\n\r\n"); break;
    }
  }

  TWSocketServer server_;
  size_t connections_ = 0;
  size_t disconnects_ = 0;
  std::deque<Scripted> script_;
  std::map<TWSocket*, std::string> pending_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace rovtest
