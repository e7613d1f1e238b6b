#pragma once
// A loopback camera for the camera-path tests and benchmark: a TWSocketServer on 127.0.0.1 (a
// port the system chooses) that lives on the thread that made it and serves while that thread
// pumps. It answers each request head with the head of a multipart JPEG stream and the first
// part head, and then sends what it is told on that stream. A picture is sent as `unit(picture)`:
// the picture and the next part head, so that it is complete as soon as it has arrived.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plat/socket_server.h"
#include "transport/http_rtsp_response.h"

namespace cameratest {

class LoopbackCameraServer {
 public:
  explicit LoopbackCameraServer(const std::string& boundary = "myboundary")
      : boundary_(boundary), partHead_(buildMultipartJpegPartHeader(boundary)) {
    server_.Addr = "127.0.0.1";
    server_.Port = "0";
    server_.OnClientConnect = [this](TWSocketServer*, TWSocketClient* client, WORD) {
      pending_.emplace_back(client, std::string());
      client->OnDataAvailable = [this](TWSocket* s, WORD) { received(s); };
      client->OnDataSent = [this](TWSocket* s, WORD) {
        for (size_t i = 0; i < streams_.size(); ++i)
          if (streams_[i] == s && onDrained) onDrained(i);
      };
    };
    server_.OnClientDisconnect = [this](TWSocketServer*, TWSocketClient* client, WORD) {
      for (auto& s : streams_)
        if (s == client) s = nullptr;
      std::erase_if(pending_, [&](const auto& p) { return p.first == client; });
    };
    server_.Listen();
  }

  WORD port() const { return server_.GetXPort(); }
  const std::string& boundary() const { return boundary_; }
  const std::string& partHead() const { return partHead_; }
  std::string unit(const std::string& picture) const { return picture + partHead_; }
  std::string streamHead() const {
    return "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=" + boundary_ +
           "\r\n\r\n";
  }

  // The request heads answered, oldest first; each opened the stream of the same index.
  const std::vector<std::string>& requests() const { return requests_; }
  size_t streamCount() const { return streams_.size(); }
  bool isOpen(size_t stream) const { return stream < streams_.size() && streams_[stream]; }

  void send(size_t stream, const std::string& bytes) { streams_.at(stream)->SendStr(bytes); }
  // Bytes of the stream not yet taken by the connection.
  size_t buffered(size_t stream) const { return streams_.at(stream)->BufferedByteCount(); }
  // Ends the stream gracefully (what is buffered still goes).
  void close(size_t stream) { streams_.at(stream)->Close(); }

  // Called on this thread whenever a stream's send buffer has drained.
  std::function<void(size_t stream)> onDrained;

 private:
  void received(TWSocket* s) {
    const std::string bytes = s->ReceiveStr();
    auto it =
        std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) { return p.first == s; });
    if (it == pending_.end()) return;  // a stream: nothing more is asked on it
    it->second += bytes;
    const size_t end = it->second.find("\r\n\r\n");
    if (end == std::string::npos) return;
    requests_.push_back(it->second.substr(0, end + 4));
    pending_.erase(it);
    streams_.push_back(s);
    s->SendStr(streamHead() + partHead_);
  }

  std::string boundary_;
  std::string partHead_;
  TWSocketServer server_;
  std::vector<std::pair<TWSocket*, std::string>> pending_;  // connections before their request
  std::vector<TWSocket*> streams_;                          // nullptr once closed
  std::vector<std::string> requests_;
};

}  // namespace cameratest
