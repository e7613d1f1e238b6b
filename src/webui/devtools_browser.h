#pragma once
// DevToolsBrowser: one headless chromium of the program's own, driven over its DevTools
// protocol. It starts the browser (Debian's chromium, found on PATH) on a private profile folder
// made for this run, reads the DevTools address from the browser's output, opens the protocol's
// WebSocket on 127.0.0.1, attaches to the browser's first page (a flat session) and from then on
// sends that page's commands and hands back its events. Commands given before the page is
// attached wait and go in order. Destroying it ends the browser (its process) and removes the
// profile folder.
//
// GUI thread only (its socket and the process's events are there); every callback runs there.
// It never blocks, never logs what it sends or receives (a command may carry a password), and
// never talks to any address but the loopback one the browser printed.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "plat/thread_checker.h"
#include "webui/devtools_wire.h"
#include "webui/websocket.h"

class TWSocket;
namespace plat {
class Process;
}

namespace webui {

class DevToolsBrowser {
 public:
  using Answer = std::function<void(const DevToolsMessage& answer)>;
  using Event = std::function<void(const DevToolsMessage& event)>;

  // The largest message taken from the browser (a screencast picture is the largest).
  static constexpr size_t kMaxMessage = 32u << 20;

  // Nothing starts until start().
  DevToolsBrowser();
  ~DevToolsBrowser();
  DevToolsBrowser(const DevToolsBrowser&) = delete;
  DevToolsBrowser& operator=(const DevToolsBrowser&) = delete;

  // The page's size in CSS pixels (the browser's window).
  void start(int width, int height);
  bool started() const { return process_ != nullptr; }
  // The page is attached: commands go at once.
  bool ready() const { return !sessionId_.empty(); }
  // The browser ended, refused the protocol or broke it: nothing more is sent or handed back.
  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }
  // The private profile folder ("" before start and after the browser ended).
  const std::string& profileFolder() const { return profile_; }
  // The main frame's id (the page target's), once attached.
  const std::string& mainFrameId() const { return targetId_; }

  // A command of the attached page; answer (when given) runs with its answer.
  void sendCommand(const std::string& method, nlohmann::json params = nlohmann::json::object(),
                   Answer answer = nullptr);
  // Each event of the attached page.
  Event onEvent;
  // Once attached; once failed (with the reason).
  std::function<void()> onReady;
  std::function<void(const std::string& reason)> onFailed;

 private:
  struct Pending {
    std::string method;
    nlohmann::json params;
    Answer answer;
  };
  void output(const std::string& chunk);
  void openConnection(const DevToolsEndpoint& endpoint);
  void data();
  void message(const std::string& utf8);
  void sendNow(const std::string& method, nlohmann::json params, const std::string& session,
               Answer answer);
  void sendFrame(WsOpcode opcode, const std::string& payload);
  void attach();
  void settle(int attempt);
  void fail(const std::string& reason);
  void endBrowser();

  plat::ThreadChecker ownerThread_;
  std::unique_ptr<plat::Process> process_;
  std::unique_ptr<TWSocket> socket_;
  std::string profile_;
  std::string output_;  // the browser's output until its DevTools line arrived
  bool endpointFound_ = false;
  std::string path_;
  std::string expectedAccept_;
  std::string handshake_;  // the upgrade answer until its head is whole
  bool upgraded_ = false;
  WebSocketReader reader_{WebSocketReader::Side::Client, kMaxMessage};
  int64_t nextId_ = 1;
  std::map<int64_t, Answer> answers_;
  std::deque<Pending> waiting_;
  std::string targetId_;
  std::string session_;    // the attached page's session, while its first document settles
  std::string sessionId_;  // the same once the page is handed over
  bool failed_ = false;
  std::string failure_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace webui
