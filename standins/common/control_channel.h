#pragma once
// The control channel: a listener on 127.0.0.1 that reads lines ("VERB key=value ...") from any
// number of test connections and writes each answer ("OK [text]", "ERR text", or "OK n" and n
// lines) before it reads the next line of that connection. Main thread only (its sockets and
// their events live there); a handler must never block: the stand-in's windows and connections
// wait meanwhile.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control_line.h"
#include "plat/socket_server.h"

namespace standin {

struct ControlReply {
  std::string head;                // "OK ..." or "ERR ..."
  std::vector<std::string> lines;  // sent after the head, one a line
};

class ControlChannel {
 public:
  // handler answers a parsed line; raw is the line as it came, without its line end.
  using Handler = std::function<ControlReply(const ControlLine& line, const std::string& raw)>;
  explicit ControlChannel(Handler handler);
  ~ControlChannel();
  // Listens on 127.0.0.1:port (0: chosen); false when the port cannot be taken.
  bool listen(int port);
  int port() const;

 private:
  void onData(TWSocketClient* client);

  Handler handler_;
  std::unique_ptr<TWSocketServer> server_;
  std::map<TWSocketClient*, std::string> pending_;
};

}  // namespace standin
