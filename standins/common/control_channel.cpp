/*
 * Reads text lines from connections on the loopback address and answers each one, through the
 * handler when it parses. Bytes gather per client in pending_, from connect to disconnect;
 * onData() cuts off complete lines in order and sends each answer before it handles the next line.
 */
#include "control_channel.h"

namespace standin {

ControlChannel::ControlChannel(Handler handler)
    : handler_(std::move(handler)), server_(std::make_unique<TWSocketServer>()) {
  server_->OnClientConnect = [this](TWSocketServer*, TWSocketClient* client, WORD) {
    pending_[client];
    client->OnDataAvailable = [this, client](TWSocket*, WORD) { onData(client); };
  };
  server_->OnClientDisconnect = [this](TWSocketServer*, TWSocketClient* client, WORD) {
    pending_.erase(client);
  };
}

ControlChannel::~ControlChannel() = default;

bool ControlChannel::listen(int port) {
  server_->Addr = "127.0.0.1";
  server_->Port = std::to_string(port);
  try {
    server_->Listen();
  } catch (const Exception&) {
    return false;
  }
  return true;
}

int ControlChannel::port() const { return server_->GetXPort(); }

void ControlChannel::onData(TWSocketClient* client) {
  std::string& buffer = pending_[client];
  // Received data may end inside a line; the rest stays here until a later call brings its
  // newline.
  buffer += client->ReceiveStr();
  size_t nl;
  while ((nl = buffer.find('\n')) != std::string::npos) {
    std::string raw = buffer.substr(0, nl);
    buffer.erase(0, nl + 1);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    ControlLine line;
    ControlReply reply;
    if (!parseControlLine(raw, line))
      reply.head = "ERR unreadable line";
    else
      reply = handler_(line, raw);
    std::string out = reply.head + "\n";
    for (const std::string& l : reply.lines) out += l + "\n";
    client->SendStr(out);
    // buffer refers into pending_, whose entry goes when the client disconnects, so the loop must
    // not touch it again then.
    if (!server_->IsClient(client)) return;  // the handler ended the stand-in's channel
  }
}

}  // namespace standin
