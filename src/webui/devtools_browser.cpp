/*
 * Starts a headless Chromium, talks to it over its DevTools WebSocket and hands one page to the
 * caller. The steps follow one another through callbacks: start() launches the process, output()
 * finds the address in what it prints, openConnection() connects and asks for the upgrade, data()
 * reads the frames, attach() picks the page and settle() waits for its first document. Commands
 * given before that are queued. fail() ends this path for good, and the destructor takes down the
 * connection, the process and the profile folder through endBrowser().
 */
#include "webui/devtools_browser.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <filesystem>
#include <system_error>

#include "plat/async_socket.h"
#include "plat/owner_only_files.h"
#include "plat/port_tables.h"
#include "plat/process.h"
#include "plat/sync.h"
#include "rtl/exception.h"

namespace webui {

namespace {

// When the unread output passes this size, output() cuts it to the last half: 70000 bytes lose
// their first 37232 and keep 32768. The buffer stays bounded while a line still arriving survives.
constexpr size_t kMaxOutputBeforeEndpoint = 64 * 1024;

std::string randomBytes(size_t n) {
  // The bytes serve as the folder's name, the handshake key and the frame masks. A failure raises,
  // so none of these is ever made from the zeros the string starts with.
  std::string bytes(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(n)) != 1)
    throw Exception("No random bytes for the browser's connection");
  return bytes;
}

std::string hex(const std::string& bytes) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string base64(const std::string& bytes) {
  // Base64 makes four characters of each three bytes begun, so 16 bytes need 24. EVP_EncodeBlock
  // also writes a closing zero, which falls on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
  out.resize(size_t(n));
  return out;
}

// A folder of this run's own under the system's temporary folder, closed to other users.
std::string makeProfileFolder() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string path = (base / ("hub-chromium-" + hex(randomBytes(8)))).string();
    std::error_code ec;
    // create_directory gives false for a folder that already exists, so a folder made by someone
    // else is not taken over; the next attempt draws a new name.
    if (std::filesystem::create_directory(path, ec) && plat::makeOwnerOnlyFolder(path)) return path;
  }
  throw Exception("Unable to make a profile folder for the embedded browser");
}

// Adds the quotes and no escapes, so the argument must not hold a double quote itself.
std::string quoted(const std::string& argument) { return "\"" + argument + "\""; }

// The browser keeps the socket that makes it the one browser of its profile in a folder of its
// own under the temporary folder, linked from the profile; a browser that was ended leaves that
// folder behind. Removes it (only a folder named as the browser names it).
void removeSingletonFolder(const std::string& profile) {
  std::error_code ec;
  // The link is read from inside the profile, so this has to run before the profile is deleted.
  // With no link there is nothing to remove and the function returns.
  const std::filesystem::path socket =
      std::filesystem::read_symlink(std::filesystem::path(profile) / "SingletonSocket", ec);
  if (ec) return;
  const std::filesystem::path folder = socket.parent_path();
  // rfind with position 0 matches only at the start of the name, so it works as a prefix test.
  if (folder.filename().string().rfind("org.chromium.Chromium.", 0) != 0) return;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace

DevToolsBrowser::DevToolsBrowser() = default;

DevToolsBrowser::~DevToolsBrowser() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  *alive_ = false;
  // The handlers go before the teardown, so nothing that happens in endBrowser() can call back
  // into an owner that is letting this object go.
  onEvent = nullptr;
  onReady = nullptr;
  onFailed = nullptr;
  endBrowser();
}

void DevToolsBrowser::start(int width, int height) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // An object starts one browser at most: a second call does nothing, and neither does a call
  // after a failure.
  if (process_ || failed_) return;
  // Raises to the caller when no folder can be made, whereas a process that does not start is
  // reported through fail().
  profile_ = makeProfileFolder();
  std::string commandLine = "chromium";
  if (plat::currentUid() == 0) commandLine += " --no-sandbox";  // the sandbox refuses root
  // Port 0 lets the system pick a free port, so several browsers can run side by side. The chosen
  // port is known only from the browser's output, which output() searches.
  for (const char* flag :
       {"--headless", "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
        "--no-first-run", "--no-default-browser-check", "--disable-extensions", "--disable-sync",
        "--disable-background-networking", "--disable-component-update", "--disable-default-apps",
        "--no-proxy-server", "--mute-audio", "--disable-dev-shm-usage", "--disable-gpu",
        "--hide-scrollbars", "--password-store=basic"})
    commandLine += std::string(" ") + flag;
  commandLine += " " + quoted("--user-data-dir=" + profile_);
  // A width or height of zero or less falls back to 800 or 600, each by itself: 0 by 500 gives 800
  // by 500.
  commandLine += " --window-size=" + std::to_string(width > 0 ? width : 800) + "," +
                 std::to_string(height > 0 ? height : 600);
  commandLine += " about:blank";
  plat::ProcessStartInfo info;
  info.commandLine = commandLine;
  // Without the redirected output the DevTools address would never reach output().
  info.redirectOutput = true;
  // Its helpers (renderer, zygote) write into the profile too: they end with it.
  info.ownProcessGroup = true;
  try {
    process_ = plat::Process::start(info);
  } catch (const Exception& e) {
    fail("The browser did not start: " + e.Message);
    return;
  }
  // The process callbacks hold only a weak reference to the flag, so they can tell that this
  // object has gone before they touch it.
  std::weak_ptr<bool> alive = alive_;
  process_->onOutput([this, alive](const std::string& chunk) {
    if (!alive.expired() && *alive.lock()) output(chunk);
  });
  process_->onExit([this, alive](DWORD code) {
    if (alive.expired() || !*alive.lock()) return;
    // This code is the one exit that is not reported as a failure.
    if (code != plat::kWatchStoppedExitCode)
      fail("The browser ended with exit code " + std::to_string(code));
  });
}

void DevToolsBrowser::output(const std::string& chunk) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The browser's own lines are not kept once its address is known: they go nowhere.
  if (endpointFound_ || failed_) return;
  // The address line can arrive split over several chunks, so the search runs over all that was
  // gathered.
  output_ += chunk;
  DevToolsEndpoint endpoint;
  if (findDevToolsEndpoint(output_, endpoint)) {
    // Set before connecting, so later output is ignored and no second connection is opened.
    endpointFound_ = true;
    output_.clear();
    openConnection(endpoint);
  } else if (output_.size() > kMaxOutputBeforeEndpoint) {
    // Keep the tail, where the line may still be coming.
    output_.erase(0, output_.size() - kMaxOutputBeforeEndpoint / 2);
  }
}

void DevToolsBrowser::openConnection(const DevToolsEndpoint& endpoint) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  path_ = endpoint.path;
  socket_ = std::make_unique<TWSocket>();
  socket_->Addr = "127.0.0.1";
  socket_->Port = std::to_string(endpoint.port);
  // The handlers are in place before Connect() is called below, so no event can come without one.
  socket_->OnSessionConnected = [this](TWSocket*, WORD error) {
    if (error) {
      fail("The browser's DevTools port refused the connection (" + std::to_string(error) + ")");
      return;
    }
    // The WebSocket handshake wants a new key of 16 random bytes for each connection. The answer
    // it must bring is worked out before the request leaves, for data() to compare.
    const std::string key = base64(randomBytes(16));
    expectedAccept_ = webSocketAccept(key);
    socket_->SendStr("GET " + path_ + " HTTP/1.1\r\nHost: 127.0.0.1:" + socket_->Port +
                     "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                     "\r\nSec-WebSocket-Version: 13\r\n\r\n");
  };
  socket_->OnDataAvailable = [this](TWSocket*, WORD) { data(); };
  socket_->OnSessionClosed = [this](TWSocket*, WORD error) {
    fail("The browser closed its DevTools connection (" + std::to_string(error) + ")");
  };
  try {
    socket_->Connect();
  } catch (const Exception& e) {
    fail("Unable to reach the browser's DevTools port: " + e.Message);
  }
}

void DevToolsBrowser::data() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (failed_ || !socket_) return;
  std::string bytes = socket_->ReceiveStr();
  if (!upgraded_) {
    // The answer's head may come in pieces; Incomplete keeps what has arrived and waits for more.
    handshake_ += bytes;
    size_t headLength = 0;
    switch (readUpgradeAnswer(handshake_, expectedAccept_, headLength)) {
      case UpgradeAnswer::Incomplete: return;
      case UpgradeAnswer::Refused: fail("The browser refused the DevTools WebSocket"); return;
      case UpgradeAnswer::Accepted: break;
    }
    upgraded_ = true;
    // Bytes behind the head are already WebSocket frames. They go on to the reader below; dropping
    // them would lose the first messages.
    bytes = handshake_.substr(headLength);
    handshake_.clear();
    attach();
  }
  if (!reader_.feed(bytes)) {
    fail("The browser broke the WebSocket protocol (" + std::to_string(reader_.closeCode()) + ")");
    return;
  }
  // message() can run the owner's handler, and that may delete this object. The local weak
  // reference outlives it and is looked at before any member is read again.
  std::weak_ptr<bool> alive = alive_;
  WsMessage m;
  while (!failed_ && reader_.next(m)) {
    if (m.opcode == WsOpcode::Text) {
      message(m.data);
      if (alive.expired() || !*alive.lock()) return;  // a handler deleted the browser
    } else if (m.opcode == WsOpcode::Ping) {
      // A ping has to be answered with its own payload, as the WebSocket protocol asks.
      sendFrame(WsOpcode::Pong, m.data);
    } else if (m.opcode == WsOpcode::Close) {
      fail("The browser closed its DevTools WebSocket");
    }
  }
}

void DevToolsBrowser::message(const std::string& utf8) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  DevToolsMessage m;
  if (!parseDevToolsMessage(utf8, m)) {
    fail("The browser sent a message that is not of the DevTools protocol");
    return;
  }
  if (!m.isEvent) {
    auto it = answers_.find(m.id);
    if (it == answers_.end()) return;  // an answer nobody waits for
    // The answer is moved out and its entry erased before it runs, because it may send new
    // commands or reach fail(), and both change the map.
    Answer answer = std::move(it->second);
    answers_.erase(it);
    if (answer) answer(m);
    return;
  }
  // Only the attached page's events; the browser's own (its targets) are not asked for.
  if (!sessionId_.empty() && m.sessionId == sessionId_ && onEvent) onEvent(m);
}

void DevToolsBrowser::sendFrame(WsOpcode opcode, const std::string& payload) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // A client has to mask each frame it sends, with a fresh four-byte key every time.
  const std::string mask = randomBytes(4);
  socket_->SendStr(webSocketFrame(opcode, payload, reinterpret_cast<const uint8_t*>(mask.data())));
}

void DevToolsBrowser::sendNow(const std::string& method, nlohmann::json params,
                              const std::string& session, Answer answer) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Ids grow by one for each command and are not reused, so an answer finds exactly the command it
  // belongs to.
  const int64_t id = nextId_++;
  nlohmann::json j = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  // Without a session the command is for the browser itself, as the first two in attach() are;
  // with one it is for the page.
  if (!session.empty()) j["sessionId"] = session;
  // Stored before the frame is sent, so an answer can never arrive ahead of its entry.
  answers_[id] = std::move(answer);
  // Texts reach the browser as UTF-8; a byte that is none is replaced, never refused.
  sendFrame(WsOpcode::Text, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void DevToolsBrowser::sendCommand(const std::string& method, nlohmann::json params, Answer answer) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // After a failure the command is dropped and its answer is never called; the owner learns of it
  // through onFailed.
  if (failed_) return;
  if (!ready()) {
    waiting_.push_back(Pending{method, std::move(params), std::move(answer)});
    return;
  }
  sendNow(method, std::move(params), sessionId_, std::move(answer));
}

void DevToolsBrowser::attach() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Two commands in a chain: list the targets and take the first of type "page", then attach to
  // it. Each next step is started from the answer to the one before.
  sendNow("Target.getTargets", nlohmann::json::object(), "", [this](const DevToolsMessage& a) {
    std::string target;
    if (!a.failed && a.body.contains("targetInfos") && a.body["targetInfos"].is_array()) {
      for (const auto& t : a.body["targetInfos"]) {
        if (t.is_object() && t.value("type", "") == "page" && t.contains("targetId") &&
            t["targetId"].is_string()) {
          target = t["targetId"].get<std::string>();
          break;
        }
      }
    }
    if (target.empty()) {
      fail("The browser has no page to drive");
      return;
    }
    targetId_ = target;
    // With flatten the page's messages travel over this same connection, marked with a session id,
    // instead of being wrapped inside others.
    sendNow("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, "",
            [this](const DevToolsMessage& b) {
              auto s = b.body.find("sessionId");
              if (b.failed || s == b.body.end() || !s->is_string() ||
                  s->get_ref<const std::string&>().empty()) {
                fail("The browser did not attach its page");
                return;
              }
              // Kept apart from sessionId_ until settle() is done. message() passes events on only
              // once sessionId_ is set, so those of the blank document never reach the owner.
              session_ = s->get<std::string>();
              sendNow("Page.enable", nlohmann::json::object(), session_, nullptr);
              settle(0);
            });
  });
}

void DevToolsBrowser::settle(int attempt) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The page's first document (the blank one the browser opened with) is still on its way when
  // the page is attached: a navigation started now could be overtaken by it, and its load would
  // read as ours. The page is handed over once that document has loaded; a look that its commit
  // cut short is made again.
  constexpr int kAttempts = 50;
  sendNow("Runtime.evaluate",
          {{"expression",
            "new Promise(r => document.readyState === 'complete' ? r(location.href) : "
            "addEventListener('load', () => r(location.href)))"},
           {"awaitPromise", true},
           {"returnByValue", true}},
          session_, [this, attempt](const DevToolsMessage& a) {
            // Looks are numbered 0 to 49. A failed look below 49 is repeated; the fiftieth hands
            // the page over whatever it answered.
            if ((a.failed || a.body.contains("exceptionDetails")) && attempt + 1 < kAttempts) {
              settle(attempt + 1);
              return;
            }
            sessionId_ = session_;
            // Queued commands go out in the order they were given, and before onReady, so they
            // come ahead of those its handler sends. A send that leads to fail() stops the loop.
            while (!waiting_.empty() && !failed_) {
              Pending p = std::move(waiting_.front());
              waiting_.pop_front();
              sendNow(p.method, std::move(p.params), sessionId_, std::move(p.answer));
            }
            if (onReady) onReady();
          });
}

// Only the first reason counts: a connection closing after the process has ended does not report
// again. Waiting answers are dropped without being called, and the flag is set before onFailed, so
// a command sent from that handler is ignored. The process and the profile stay until
// endBrowser().
void DevToolsBrowser::fail(const std::string& reason) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (failed_) return;
  failed_ = true;
  failure_ = reason;
  answers_.clear();
  waiting_.clear();
  if (onFailed) onFailed(reason);
}

// The order matters: first the connection, then the process, then the files it was writing. Each
// part is skipped when it was never made, so this also serves a start that got only halfway.
void DevToolsBrowser::endBrowser() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (socket_) {
    // The handlers are taken off before Abort(), so closing the connection here is not reported as
    // the browser's doing.
    socket_->OnSessionClosed = nullptr;
    socket_->OnDataAvailable = nullptr;
    socket_->OnSessionConnected = nullptr;
    socket_->Abort();
    socket_.reset();
  }
  if (process_) {
    // Watching stops before the process is ended, so this exit is not taken for a failure.
    process_->stopWatching();
    process_->terminate(0);
    // The browser's helpers end with it; its profile goes once it no longer writes there.
    WaitForSingleObject(process_->Handle(), 10000);
    process_.reset();
  }
  if (!profile_.empty()) {
    // Errors in the clean-up are collected here and ignored, since a destructor has nobody to
    // report them to.
    std::error_code ec;
    removeSingletonFolder(profile_);
    std::filesystem::remove_all(profile_, ec);
    profile_.clear();
  }
}

}  // namespace webui
