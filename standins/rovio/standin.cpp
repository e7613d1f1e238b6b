/*
 * Runs the robot's servers on one message loop: HTTP for commands, camera and speaker, RTSP for
 * the microphone, and a control channel that arms faults and changes modes. Socket events feed
 * each connection's reader, and whole requests go to httpRequest() or rtspRequest(). A short timer
 * drives what depends on time: the robot's steps, delayed replies, pictures, sound frames and idle
 * connections. Faults are taken from one shared set at the point where they act, and their labels
 * go into the journal beside the traffic they changed. Connections are owned by maps keyed by
 * socket, so code that may have closed one looks it up again before going on.
 */
#include "standin.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "plat/clock.h"
#include "plat/messages.h"

namespace rvstandin {

namespace {

constexpr UINT_PTR kTickTimer = 1;
// Windows raises timer periods below 10 ms to 10 ms, so pictures and frames are paced by computed
// due times and not by counting ticks.
constexpr UINT kTickMs = 5;
// 4 MiB.
constexpr size_t kCameraBacklog = 4 << 20;  // bytes waiting to go out before pictures are skipped
constexpr const char* kBoundary = "hubframe";
constexpr plat::Ticks kKeepAliveMs = 10000;  // an idle kept connection is closed after it
constexpr plat::Ticks kCameraIdleMs = 1000;  // a bare CR LF this often while no picture comes
constexpr size_t kMaxPostParameters = 10240;  // a POST's parameters: its body's first 10 KiB
constexpr const char* kUnauthorizedBody =
    "<html><head><title>401 Unauthorized</title></head><body>Unauthorized</body></html>";

// Setting bit 0x20 folds ASCII capitals to small letters, which is enough for the fixed words
// compared here.
bool sameText(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return i == a.size() && !b[i];
}

// The settings CGIs ask for the administrator's realm.
bool isAdministratorCgi(const std::string& cgi) { return cgi.compare(0, 6, "Change") == 0; }

// Flushed at once, so a program reading the output through a pipe sees the line without waiting
// for a full buffer.
void line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Codes can come from a fault's own number, so one not listed still gets a text.
std::string reason(int code) {
  switch (code) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 407: return "Proxy Authentication Required";
    case 454: return "Session Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

// The path of a request target without its leading "/" and query; and its query.
void splitTarget(const std::string& target, std::string& cgi, std::string& query) {
  std::string path = target;
  const size_t scheme = path.find("://");
  if (scheme != std::string::npos) {
    const size_t slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? "/" : path.substr(slash);
  }
  const size_t q = path.find('?');
  query = q == std::string::npos ? "" : path.substr(q + 1);
  // Without a "?" q is npos, and substr takes the whole path.
  cgi = path.substr(0, q);
  if (!cgi.empty() && cgi[0] == '/') cgi.erase(0, 1);
}

// Keeps a list of fault labels free of stray commas when either side is empty.
std::string join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "," + b;
}

}  // namespace

StandIn::StandIn(const Options& options, standin::Journal& journal)
    : options_(options), journal_(journal), auth_(options.user, options.password, options.guest) {}

StandIn::~StandIn() {
  if (speaker_) std::fclose(speaker_);
}

// Sets up a server of either kind: each new client gets a Connection with its own id, kept in the
// map until the client disconnects. The server and the map are captured by reference and must
// outlive the handlers.
template <class Connection>
void StandIn::watch(TWSocketServer& server,
                    std::map<TWSocketClient*, std::unique_ptr<Connection>>& connections,
                    const std::string& kind, void (StandIn::*onData)(Connection&)) {
  server.OnClientConnect = [this, &server, &connections, kind, onData](
                               TWSocketServer*, TWSocketClient* client, WORD) {
    auto c = std::make_unique<Connection>();
    // One counter serves both servers, so an id is not used twice between http and rtsp.
    c->id = nextConnection_++;
    c->socket = client;
    Connection* raw = c.get();
    connections[client] = std::move(c);
    // The raw pointer stays valid while the map changes, because the map holds the object through
    // a unique_ptr. It ends with the erase in the disconnect handler.
    client->OnDataAvailable = [this, raw, onData](TWSocket*, WORD) { (this->*onData)(*raw); };
    journal_.add("note", kind + std::to_string(raw->id),
                 "connect port=" + std::to_string(server.GetXPort()) +
                     " peer=" + std::to_string(client->GetPeerPort()));
  };
  server.OnClientDisconnect = [this, &connections, kind](TWSocketServer*, TWSocketClient* client,
                                                         WORD error) {
    auto it = connections.find(client);
    if (it == connections.end()) return;
    journal_.add("note", kind + std::to_string(it->second->id),
                 "closed error=" + std::to_string(error));
    connections.erase(it);
  };
}

// With port 0 the system picks one; GetXPort() tells which after a successful Listen.
bool StandIn::listen(TWSocketServer& server, int port) {
  server.Addr = options_.address;
  server.Port = std::to_string(port);
  try {
    server.Listen();
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// Loads the pictures and sound before opening a port, so a bad file ends the run with code 1
// before a client can connect. A port that cannot be opened gives 2.
int StandIn::run() {
  std::string error;
  pictures_.setMoving(options_.movingPicture);
  if (!pictures_.load(options_.jpegDir, error)) {
    std::fprintf(stderr, "hub-rovio-standin: %s\n", error.c_str());
    line("exit usage");
    return 1;
  }
  // The tone is the default; a WAV file given by option replaces it.
  micSamples_ = toneSamples();
  if (!options_.micWav.empty()) {
    std::ifstream in(options_.micWav, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in || !readWavSamples(bytes.str(), micSamples_, error)) {
      std::fprintf(stderr, "hub-rovio-standin: %s: %s\n", options_.micWav.c_str(),
                   in ? error.c_str() : "cannot be read");
      line("exit usage");
      return 1;
    }
  }

  // The handlers are set before the servers listen, so the first client already finds them.
  watch(http_, httpConnections_, "http:", &StandIn::httpData);
  watch(rtsp_, rtspConnections_, "rtsp:", &StandIn::rtspData);

  if (!listen(http_, options_.httpPort)) {
    line("exit http-port-unavailable");
    return 2;
  }
  if (!listen(rtsp_, options_.rtspPort)) {
    line("exit rtsp-port-unavailable");
    return 2;
  }
  // Creates control_, so it has to come before the listen below.
  addVerbs();
  if (!control_->listen(options_.controlPort)) {
    line("exit control-port-unavailable");
    return 2;
  }
  applyModes();
  // The timer's messages arrive at a window of its own and are dispatched by the loop below, so no
  // tick runs before that loop starts.
  timer_ = AllocateHWnd([this](TMessage& m) {
    if (m.Msg == WM_TIMER) onTick();
  });
  SetTimer(timer_, kTickTimer, kTickMs);
  journal_.add("note", "main",
               "listening http=" + std::to_string(http_.GetXPort()) +
                   " rtsp=" + std::to_string(rtsp_.GetXPort()) +
                   " control=" + std::to_string(control_->port()));
  // Printed after the three ports are open, so whoever waits for this line can connect at once,
  // and learns the ports chosen for 0.
  line("ready http=" + std::to_string(http_.GetXPort()) + " rtsp=" +
       std::to_string(rtsp_.GetXPort()) + " control=" + std::to_string(control_->port()));

  // GetMessage gives 0 for a quit message and -1 for an error; both end the loop, as does quit_.
  MSG msg;
  while (!quit_ && GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
  KillTimer(timer_, kTickTimer);
  line("exit quit");
  return 0;
}

// The robot's steps are applied first, so replies and pictures made in this tick already see the
// new state.
void StandIn::onTick() {
  const plat::Ticks now = plat::clock().ticks();
  robot_.advance(now);
  // The pointers are gathered first, because sending or closing below may change the map while it
  // is being walked.
  std::vector<HttpConnection*> http;
  for (auto& [s, c] : httpConnections_) http.push_back(c.get());
  for (HttpConnection* c : http) {
    if (!httpConnections_.count(c->socket)) continue;
    // faultId 0 marks a delay, which ends by time. A hold carries its fault's id and waits for
    // release().
    if (c->held && c->held->faultId == 0 && c->held->due <= now) {
      // Copied out, since the reset destroys the original.
      const Reply r = c->held->reply;
      c->held.reset();
      sendReply(*c, r);
      // Requests that arrived meanwhile wait in the reader, and no new data event need come for
      // them, so reading resumes here.
      if (httpConnections_.count(c->socket)) httpData(*c);
    } else if (c->mode == Mode::camera) {
      cameraTick(*c, now);
    } else if (c->mode == Mode::commands && !c->held) {
      // The idle time of a silent client counts from the first tick that sees it, not from the
      // zero the field starts with.
      if (c->lastActivity == 0) c->lastActivity = now;  // connected, nothing asked yet
      if (now - c->lastActivity > kKeepAliveMs) closeHttp(*c, "idle");
    }
  }
  std::vector<RtspConnection*> rtsp;
  for (auto& [s, c] : rtspConnections_) rtsp.push_back(c.get());
  for (RtspConnection* c : rtsp)
    if (c->playing) rtspTick(*c, now);
}

// ---------------- HTTP ----------------

std::string StandIn::journalRequest(const Request& r, Login login, bool withBody) const {
  std::string text = r.method + " " + r.target + " " + r.version + "\r\n";
  for (size_t i = 0; i < r.lines.size(); ++i) {
    // The length is compared first, so std::equal stays within the 13 letters of the literal.
    const bool authorization =
        r.headers[i].first.size() == 13 &&
        std::equal(r.headers[i].first.begin(), r.headers[i].first.end(), "authorization",
                   [](char a, char b) { return (a | 0x20) == b; });
    text += (authorization ? hiddenAuthorizationLine(login) : r.lines[i]) + "\r\n";
  }
  text += "\r\n";
  if (withBody) text += r.body;
  return text;
}

// The connection's mode decides what the bytes mean: requests, speaker sound, or nothing.
void StandIn::httpData(HttpConnection& c) {
  // Received in each mode, even where the bytes are then dropped.
  const std::string bytes = c.socket->ReceiveStr();
  if (c.mode == Mode::speaker) {
    speakerBytes(c, bytes);
    return;
  }
  if (c.mode != Mode::commands) return;  // what a viewer sends is not read
  c.reader.feed(bytes);
  c.lastActivity = plat::clock().ticks();
  // Stops while a reply is held, so later requests on the connection wait in the reader and
  // replies keep their order. It also stops once a request has turned the connection into a camera
  // or speaker.
  while (!c.held && c.mode == Mode::commands) {
    Request r;
    const RequestReader::Result result = c.reader.next(r);
    if (result == RequestReader::Result::more) return;
    if (result == RequestReader::Result::error) {
      journal_.add("in", "http:" + std::to_string(c.id), c.reader.error(), "unreadable");
      Reply reply;
      reply.status = "HTTP/1.0 400 Bad Request";
      // Built by hand, because answer() needs a readable request. The reader accepts nothing after
      // an error, so the connection closes.
      reply.bytes = reply.status + "\r\nContent-Length: 0\r\n\r\n";
      reply.closeAfter = true;
      sendReply(c, reply);
      return;
    }
    // The key is kept apart, because c may be gone after the request; only the map can tell.
    TWSocketClient* socket = c.socket;
    httpRequest(c, r);
    if (!httpConnections_.count(socket)) return;
  }
}

// In noLogin mode each request counts as the administrator's, whatever it carries.
Login StandIn::loginOf(const Request& r) const {
  if (options_.modes.noLogin) return Login::admin;
  return auth_.check(r.header("Authorization"), r.hasHeader("Authorization"));
}

StandIn::Reply StandIn::answer(const Request& r, int code, const std::string& headers,
                               const std::string& body) {
  const std::string version = r.version == "HTTP/1.1" ? "HTTP/1.1" : "HTTP/1.0";
  const std::string connection = r.header("Connection");
  // HTTP/1.1 keeps the connection unless told to close; any other version closes unless keep-alive
  // is asked for. closeAfter follows the same choice.
  const bool keep = version == "HTTP/1.1" ? !sameText(connection, "close")
                                          : sameText(connection, "keep-alive");
  Reply reply;
  reply.status = version + " " + std::to_string(code) + " " + reason(code);
  // Kept for the journal, which notes the body's length and not the body.
  reply.bodyLength = body.size();
  reply.bytes = reply.status + "\r\n" + headers +
                (keep ? "Connection: Keep-Alive\r\nKeep-Alive: timeout=10, max=100\r\n" : "") +
                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  reply.closeAfter = !keep;
  return reply;
}

// The realm names which login is wanted: the administrator's for the Change CGIs, the common one
// otherwise.
StandIn::Reply StandIn::unauthorized(const Request& r, const std::string& cgi, Login login) {
  const std::string realm = isAdministratorCgi(cgi) ? "Administrator for Rovio" : "Rovio";
  Reply reply = answer(r, 401,
                       "WWW-Authenticate: Basic realm=\"" + realm +
                           "\"\r\nContent-Type: text/html\r\n",
                       kUnauthorizedBody);
  // A request without a login loses its connection after the 401, while other refused logins keep
  // what answer() decided.
  if (login == Login::missing) reply.closeAfter = true;
  return reply;
}

// Camera and speaker requests take over the connection and leave early. The rest become one reply,
// which is sent now or stored in c.held.
void StandIn::httpRequest(HttpConnection& c, const Request& r) {
  const std::string where = "http:" + std::to_string(c.id);
  std::string cgi, query;
  splitTarget(r.target, cgi, query);
  // The comparisons below and in RobotState are exact, so the spelling is settled first.
  cgi = canonicalCgi(cgi);
  const Login login = loginOf(r);
  const bool authorized = login == Login::admin || login == Login::guest;
  // A POST takes its parameters from the body only; its query is ignored.
  const std::string parameters =
      r.method == "POST" ? r.body.substr(0, kMaxPostParameters) : query;
  // The text that faults are matched against, for example "rev.cgi?Cmd=nav&action=1".
  const std::string command = parameters.empty() ? cgi : cgi + "?" + parameters;

  if (cgi == "GetData.cgi" && r.method == "GET") {
    startCamera(c, r, login, journalRequest(r, login, true));
    return;
  }
  if (cgi == "GetAudio.cgi" && r.method == "POST") {
    // Journalled without the body, which here is sound; speakerBytes() notes its length instead.
    journal_.add("in", where, journalRequest(r, login, false));
    if (!authorized) {
      Reply reply = unauthorized(r, cgi, login);
      // The sound may still be arriving, and on a kept connection it would be read as further
      // requests.
      reply.closeAfter = true;
      sendReply(c, reply);
      return;
    }
    c.mode = Mode::speaker;
    journal_.add("note", where, "speaker");
    // Sound that came with the head is either in the request's body or still in the reader. Both
    // are written first, in that order; later bytes bypass the reader. No reply is sent.
    const std::string rest = r.body + c.reader.takeRest();
    if (!rest.empty()) speakerBytes(c, rest);
    return;
  }

  std::string faults;
  std::optional<Held> hold;
  Reply reply;
  // A refused login takes no fault, so an armed one waits for a request that gets through.
  if (!authorized) {
    reply = unauthorized(r, cgi, login);
    journal_.add("in", where, journalRequest(r, login, true));
  } else {
    // Taken before the command runs, so the robot's state does not change.
    if (auto f = faults_.take("close-before-reply", command)) {
      journal_.add("in", where, journalRequest(r, login, true), f->label());
      closeHttp(c, f->label());
      return;
    }
    // Runs before the journal entry, so that the entry can name the faults it met.
    reply = commandReply(r, cgi, parameters, login, faults, hold);
    journal_.add("in", where, journalRequest(r, login, true), faults);
    // Only marks the reply, so it also works on one that is delayed or held.
    if (auto f = faults_.take("close-after-reply", command)) {
      reply.closeAfter = true;
      reply.fault = join(reply.fault, f->label());
    }
  }
  // The command has already run and its reply is complete; only the sending waits. A report
  // delayed by 500 ms shows the state at the request, not at the sending.
  if (hold) {
    hold->reply = reply;
    journal_.add("note", where, hold->faultId ? "held" : "delayed", reply.fault);
    c.held = std::move(hold);
    return;
  }
  sendReply(c, reply);
}

// Makes the reply and passes back two more results: the labels of the faults taken, and a hold
// when the reply is to wait. Delay and hold come first, so they also apply to a reply made by the
// status fault.
StandIn::Reply StandIn::commandReply(const Request& r, const std::string& cgi,
                                     const std::string& parameters, Login login,
                                     std::string& faults, std::optional<Held>& hold) {
  const std::string command = parameters.empty() ? cgi : cgi + "?" + parameters;
  Reply reply;
  auto reply200 = [&](const std::string& body) {
    reply = answer(r, 200, "Content-Type: text/plain\r\nCache-Control: no-cache\r\n", body);
  };
  if (auto f = faults_.take("delay", command)) {
    faults = join(faults, f->label());
    hold = Held{0, plat::clock().ticks() + plat::Ticks(f->number("ms", 0)), {}};
  }
  // Replaces a delay taken just above: with both, the reply waits for release() and not for the
  // time.
  if (auto f = faults_.take("hold", command)) {
    faults = join(faults, f->label());
    hold = Held{f->id, plat::kNever, {}};
  }
  // Returns before the robot is asked, so the command has no effect on its state.
  if (auto f = faults_.take("status", command)) {
    faults = join(faults, f->label());
    reply = answer(r, int(f->number("code", 500)), "", "");
    reply.fault = faults;
    return reply;
  }
  if (cgi == "rev.cgi") {
    // The robot splits the text at each "&Cmd=": each sub-command answers in turn.
    std::string body;
    // The bodies are joined without a separator, so "Cmd=nav&action=17&Cmd=nav&action=1" gives a
    // nav reply directly followed by a report.
    for (const std::string& sub : splitSubCommands(parameters)) {
      const Parameters pairs = splitParameters(sub);
      if (!isReportRequest(cgi, pairs)) {
        // command() has a value for rev.cgi in each case, so the optional can be read unchecked.
        body += *robot_.command(cgi, pairs, login, plat::clock().ticks());
      } else if (auto f = faults_.take("report-garbage", command)) {
        // The report faults apply to report requests only, one at most for each. They are matched
        // against the whole command, not the sub-command.
        faults = join(faults, f->label());
        body += f->options.get("text");
      } else if (auto p = faults_.take("partial-report", command)) {
        faults = join(faults, p->label());
        // Without a number given the report is whole.
        body += robot_.report(login, int(p->number("fields", 33)));
      } else {
        body += robot_.report(login);
      }
    }
    reply200(body);
  } else if (auto body = robot_.command(cgi, splitParameters(parameters), login,
                                        plat::clock().ticks())) {
    reply200(*body);
  } else if (options_.acceptAnyCgi) {
    // Reached when the robot does not know the CGI: the option turns the 404 into an empty 200.
    reply200("");
  } else {
    reply = answer(r, 404, "", "");
  }
  reply.fault = faults;
  return reply;
}

// Also restarts the idle time, so a kept connection gets the full 10 s after its reply.
void StandIn::sendReply(HttpConnection& c, const Reply& r) {
  c.socket->SendStr(r.bytes);
  c.lastActivity = plat::clock().ticks();
  journal_.add("out", "http:" + std::to_string(c.id),
               r.status + " length=" + std::to_string(r.bodyLength), r.fault);
  if (r.closeAfter) closeHttp(c, r.fault);
}

// The delayed close leaves time for data already queued. The silent mode stops further requests
// and pictures until the disconnect handler removes the connection.
void StandIn::closeHttp(HttpConnection& c, const std::string& why) {
  journal_.add("note", "http:" + std::to_string(c.id), "close", why);
  c.socket->CloseDelayed();
  c.mode = Mode::silent;
}

// Answers a camera request and, if nothing prevents it, turns the connection into an endless
// stream of pictures. The caller passes the journal text, so that each outcome can add its own
// fault label.
void StandIn::startCamera(HttpConnection& c, const Request& r, Login login,
                          const std::string& text) {
  const std::string where = "http:" + std::to_string(c.id);
  const std::string cgi = "GetData.cgi";
  const bool authorized = login == Login::admin || login == Login::guest;
  if (!authorized) {
    journal_.add("in", where, text);
    Reply reply = unauthorized(r, cgi, login);
    reply.closeAfter = true;
    sendReply(c, reply);
    return;
  }
  if (auto f = faults_.take("camera-status", cgi)) {
    journal_.add("in", where, text, f->label());
    // The fault's code replaces the stream by an ordinary empty reply, 500 unless given.
    Reply reply = answer(r, int(f->number("code", 500)), "Connection: close\r\n", "");
    reply.closeAfter = true;
    reply.fault = f->label();
    sendReply(c, reply);
    return;
  }
  // The stream's head: no length, and the connection ends with the stream.
  Reply reply;
  reply.status = (r.version == "HTTP/1.1" ? "HTTP/1.1" : "HTTP/1.0") + std::string(" 200 OK");
  const std::string head = reply.status + "\r\nConnection: close\r\nContent-Type: multipart/x-mixed-replace";
  for (const char* kind : {"camera-no-boundary", "camera-empty-boundary"}) {
    auto f = faults_.take(kind, cgi);
    if (!f) continue;
    journal_.add("in", where, text, f->label());
    reply.fault = f->label();
    // One fault sends ";boundary=" with nothing after it, the other leaves the parameter out.
    const bool named = std::string(kind) == "camera-empty-boundary";
    reply.bytes = head + (named ? ";boundary=" : "") + "\r\nCache-Control: no-cache\r\n\r\n";
    sendReply(c, reply);
    c.mode = Mode::silent;  // no pictures follow a head without a usable boundary
    return;
  }
  journal_.add("in", where, text);
  reply.bytes = head + ";boundary=" + kBoundary + "\r\nCache-Control: no-cache\r\n\r\n";
  sendReply(c, reply);
  c.mode = Mode::camera;
  // The pace is kept as a start time and a count: a picture is due at base plus the pictures since
  // baseCount times 1000 / rate.
  c.base = plat::clock().ticks();
  c.baseCount = 0;
  c.lastSent = c.base;
  c.rate = robot_.frameRate();
  // The first picture is due at base, so it goes out now without waiting for a tick.
  cameraTick(c, c.base);
}

// Called only between whole pictures, so the two bytes do not land inside a JPEG. lastSent moves
// on, which spaces them a second apart.
void StandIn::cameraIdle(HttpConnection& c, plat::Ticks now) {
  if (now - c.lastSent < kCameraIdleMs) return;
  c.socket->SendStr("\r\n");
  c.lastSent = now;
  journal_.add("out", "http:" + std::to_string(c.id), "idle bytes=2");
}

// Sends one picture at most per call. A stall or pause is looked at first, then the pace, then
// whether the viewer keeps up.
void StandIn::cameraTick(HttpConnection& c, plat::Ticks now) {
  // Part of a picture is out, and anything sent now would end up inside it. release() sends the
  // rest.
  if (c.stallFault != 0) return;
  if (c.pauseUntil != 0) {
    if (now < c.pauseUntil) return cameraIdle(c, now);
    c.pauseUntil = 0;  // the pace starts again after the pause
    c.base = now;
    // Without the new base, the pictures missed during the pause would all be due at once.
    c.baseCount = c.pictures;
  }
  const int rate = robot_.frameRate();
  if (rate != c.rate) {  // a new pace from the next picture on
    // Moves the base to the next picture's due time at the old rate. With base 0, five pictures
    // sent and a change from 10 to 20, the base becomes 500: the next are due at 500 and 550.
    c.base = c.base + plat::Ticks((c.pictures - c.baseCount) * 1000 / uint64_t(c.rate));
    c.baseCount = c.pictures;
    c.rate = rate;
  }
  // Multiplying before dividing keeps rounding from adding up: at rate 15 the pictures fall at 0,
  // 66, 133 and 200 ms.
  const plat::Ticks due = c.base + plat::Ticks((c.pictures - c.baseCount) * 1000 / uint64_t(rate));
  if (due > now) return cameraIdle(c, now);
  const std::string where = "http:" + std::to_string(c.id);
  // A smaller lag is made up at one picture per tick. `due` keeps its old value, so the journal
  // still shows how late this picture was.
  if (now - due > 1000) {  // far behind (the machine was busy): the pace starts again now
    c.base = now;
    c.baseCount = c.pictures;
  }
  if (c.socket->BufferedByteCount() > kCameraBacklog) {
    // The skipped picture uses up its number, so the gap shows in the next picture's digits and
    // the pace goes on.
    ++c.pictures;
    journal_.add("drop", where, "picture n=" + std::to_string(c.pictures) + " not read");
    return;
  }
  const uint64_t n = ++c.pictures;
  const std::string part = std::string("--") + kBoundary + "\r\nContent-Type: image/jpeg\r\n\r\n" +
                           pictures_.picture(n, robot_.resolution());
  // Counted from the journal's start.
  const plat::Ticks dueMs = due - journal_.start();
  auto stall = faults_.takeIf("camera-stall", "GetData.cgi", [&](const standin::Fault& f) {
    // With after=10 the stall comes at picture 11 at the earliest.
    return uint64_t(f.number("after", 0)) < n;
  });
  if (stall) {
    // A count beyond the part's size sends the whole part and leaves an empty rest.
    const size_t k = std::min(part.size(), size_t(stall->number("bytes", 0)));
    c.socket->SendStr(part.substr(0, k));
    journal_.add("out", where,
                 "picture n=" + std::to_string(n) + " bytes=" + std::to_string(k) + " of " +
                     std::to_string(part.size()) + " due=" + std::to_string(dueMs),
                 stall->label());
    if (stall->options.get("then", "hold") == "close") {
      closeHttp(c, stall->label());
      return;
    }
    // Keeps the fault's id, so that release() can find this connection, and the bytes it still
    // owes.
    c.stallFault = stall->id;
    c.stallRest = part.substr(k);
    return;
  }
  c.socket->SendStr(part);
  c.lastSent = now;
  journal_.add("out", where,
               "picture n=" + std::to_string(n) + " bytes=" + std::to_string(part.size()) +
                   " due=" + std::to_string(dueMs));
  const Modes& m = options_.modes;
  // With cameraIdleEvery 10 a pause follows pictures 10, 20 and so on. It is a divisor, so it must
  // not be 0 while cameraIdleMs is above 0.
  if (m.cameraIdleMs > 0 && n % uint64_t(m.cameraIdleEvery) == 0)
    c.pauseUntil = now + plat::Ticks(m.cameraIdleMs);
}

// Speaker connections share one file and one total. The file is opened at the first sound and
// appended to, so sound from an earlier run stays; without a file name the bytes are only counted.
void StandIn::speakerBytes(HttpConnection& c, const std::string& bytes) {
  if (bytes.empty()) return;
  if (!speaker_ && !options_.speakerFile.empty())
    speaker_ = std::fopen(options_.speakerFile.c_str(), "ab");
  if (speaker_) {
    std::fwrite(bytes.data(), 1, bytes.size(), speaker_);
    // Lets another program read the sound while the server still runs.
    std::fflush(speaker_);
  }
  speakerBytes_ += bytes.size();
  journal_.add(
      "in", "http:" + std::to_string(c.id),
      "speaker bytes=" + std::to_string(bytes.size()) + " total=" + std::to_string(speakerBytes_));
}

// ---------------- RTSP ----------------

void StandIn::rtspData(RtspConnection& c) {
  // Requests already complete are answered one after the other; unlike HTTP there are no held
  // replies to wait for.
  c.reader.feed(c.socket->ReceiveStr());
  for (;;) {
    Request r;
    const RequestReader::Result result = c.reader.next(r);
    if (result == RequestReader::Result::more) return;
    const std::string where = "rtsp:" + std::to_string(c.id);
    if (result == RequestReader::Result::error) {
      journal_.add("in", where, c.reader.error(), "unreadable");
      c.socket->SendStr("RTSP/1.0 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
      journal_.add("out", where, "RTSP/1.0 400 Bad Request length=0");
      c.socket->CloseDelayed();
      // Stops the sound frames while the delayed close is under way.
      c.playing = false;
      return;
    }
    TWSocketClient* socket = c.socket;
    rtspRequest(c, r);
    if (!rtspConnections_.count(socket)) return;
  }
}

void StandIn::rtspRequest(RtspConnection& c, const Request& r) {
  const std::string where = "rtsp:" + std::to_string(c.id);
  const bool hasAuth = r.hasHeader("Authorization");
  const Login login = loginOf(r);
  const bool loginOk = login == Login::admin || login == Login::guest;
  // The login is remembered for the connection. DESCRIBE, or a request that carries Authorization,
  // decides it anew; the others inherit it, so a DESCRIBE without a login also takes an earlier
  // one away.
  if (r.method == "DESCRIBE" || hasAuth) c.authorized = loginOk;
  const std::string cseq = r.header("CSeq");
  std::string head = "RTSP/1.0 200 OK";
  std::string headers, body;
  std::string fault;
  bool close = false;
  if (!c.authorized) {
    head = "RTSP/1.0 401 Unauthorized";
    headers = "WWW-Authenticate: Basic realm=\"Rovio\"\r\n";
  } else if (auto f = faults_.take("rtsp-status", r.method)) {
    // This fault is matched against the method and replaces the normal handling: a SETUP hit by it
    // makes no session, and a PLAY starts no sound.
    fault = f->label();
    const int code = int(f->number("code", 500));
    head = "RTSP/1.0 " + std::to_string(code) + " " + reason(code);
  } else if (r.method == "DESCRIBE") {
    headers = "Content-Type: application/sdp\r\n";
    // Announces sound as payload type 8, A-law at 8000 Hz.
    body = "v=0\r\no=- 0 0 IN IP4 " + options_.address + "\r\ns=webcam\r\nc=IN IP4 " +
           options_.address + "\r\nt=0 0\r\nm=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n" +
           "a=control:track1\r\n";
    // The robot lists its video track first.
    body.insert(body.find("m=audio"), "m=video 0 RTP/AVP 26\r\na=control:track0\r\n");
  } else if (r.method == "SETUP") {
    char id[16];
    // Connection 3 gets "5E550003": eight digits and the ending zero fit the buffer.
    std::snprintf(id, sizeof id, "%08X", unsigned(0x5E550000u + unsigned(c.id)));
    c.session = id;
    if (auto f = faults_.take("rtsp-no-session", "SETUP")) {
      // The session is still stored, so a later PLAY answers with its id although the client was
      // not told it here.
      fault = f->label();
    } else if (auto e = faults_.take("rtsp-empty-session", "SETUP")) {
      fault = e->label();
      headers = "Session: \r\n";
    } else {
      headers = "Session: " + c.session + "\r\n";
    }
    // The channels are fixed at 0 and 1, whatever transport the client asked for.
    headers += "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n";
  } else if (r.method == "PLAY") {
    headers = "Session: " + c.session + "\r\nRange: npt=0.000-\r\n";
    // A second PLAY is answered but leaves the running sound and its pace alone.
    if (!c.playing) {
      c.playing = true;
      // The second argument differs by connection id.
      c.mic = std::make_unique<MicSound>(micSamples_, 0x524F5649u + unsigned(c.id));
      c.start = plat::clock().ticks();
    }
  } else if (r.method == "TEARDOWN") {
    headers = "Session: " + c.session + "\r\n";
    close = true;
  } else if (r.method == "OPTIONS") {
    headers = "Public: DESCRIBE, SETUP, PLAY, TEARDOWN\r\n";
  } else {
    head = "RTSP/1.0 405 Method Not Allowed";
  }
  // Written after the handling, so that the entry can name the fault.
  journal_.add("in", where, journalRequest(r, login, true), fault);
  std::string reply = head + "\r\n";
  // Echoed only if the client sent one.
  if (r.hasHeader("CSeq")) reply += "CSeq: " + cseq + "\r\n";
  reply += headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  c.socket->SendStr(reply);
  journal_.add("out", where, head + " length=" + std::to_string(body.size()), fault);
  if (close) {
    c.playing = false;
    journal_.add("note", where, "close");
    c.socket->CloseDelayed();
  } else if (c.playing && r.method == "PLAY") {
    // Sends the first frame right behind the reply, which must come first on the same connection.
    rtspTick(c, c.start);
  }
}

// Sends the frames due by now, several if ticks came late, so the average pace holds.
void StandIn::rtspTick(RtspConnection& c, plat::Ticks now) {
  const std::string where = "rtsp:" + std::to_string(c.id);
  for (int sent = 0; sent < 50; ++sent) {
    // framesMade() is read before the frame is made, so the first is due at start and each later
    // one kMicFrameMs after the one before.
    const plat::Ticks due = c.start + plat::Ticks(c.mic->framesMade() * kMicFrameMs);
    if (due > now) return;
    // Both faults are looked for at each frame and may hit the same one; the journal then names
    // only the bad packet.
    auto bad = faults_.take("mic-bad-packet", "PLAY");
    auto badLength = faults_.take("mic-bad-length", "PLAY");
    // Cut to 16 bits: 65537 becomes 1.
    const size_t declared = badLength ? size_t(badLength->number("length", 0)) & 0xFFFF : 0;
    c.socket->SendStr(c.mic->nextFrame(bad.has_value(), declared));
    // Now counts the frame just sent. A damaged frame gets its own entry; of the others only the
    // first and each fiftieth do, to keep the journal short.
    const uint64_t n = c.mic->framesMade();
    if (bad)
      journal_.add("out", where, "frame n=" + std::to_string(n) + " bad", bad->label());
    else if (badLength)
      journal_.add("out", where,
                   "frame n=" + std::to_string(n) + " length=" + std::to_string(declared),
                   badLength->label());
    else if (n == 1 || n % 50 == 0)
      journal_.add("out", where,
                   "frames n=" + std::to_string(n) + " due=" + std::to_string(due - journal_.start()));
  }
  // Reached after 50 frames in one call. The start moves so that the next frame is due at `now`,
  // and older arrears are dropped.
  c.start = now - plat::Ticks(c.mic->framesMade() * kMicFrameMs);  // far behind: start again
}

// ---------------- control ----------------

void StandIn::applyModes() {
  // Only these two are copied to the robot. The login and camera modes are read from options_
  // where they are used.
  robot_.setModes(options_.modes.oldFirmware, options_.modes.busyMs);
}

// Ends the wait of held replies and stalled pictures for one fault id, or for any with id 0, and
// returns how many. Delayed replies carry id 0 themselves and are left to their time.
int StandIn::release(int id) {
  int released = 0;
  std::vector<HttpConnection*> all;
  for (auto& [s, c] : httpConnections_) all.push_back(c.get());
  for (HttpConnection* c : all) {
    if (!httpConnections_.count(c->socket)) continue;
    if (c->held && c->held->faultId > 0 && (id == 0 || c->held->faultId == id)) {
      const Reply r = c->held->reply;
      c->held.reset();
      ++released;
      sendReply(*c, r);
      if (httpConnections_.count(c->socket)) httpData(*c);
    } else if (c->stallFault > 0 && (id == 0 || c->stallFault == id)) {
      ++released;
      // Completes the cut picture, so the viewer's stream is whole again.
      c->socket->SendStr(c->stallRest);
      journal_.add("out", "http:" + std::to_string(c->id),
                   "picture n=" + std::to_string(c->pictures) +
                       " rest=" + std::to_string(c->stallRest.size()));
      c->stallRest.clear();
      c->stallFault = 0;
      c->lastSent = plat::clock().ticks();
      // The next picture is due at once, and those missed during the stall are not sent.
      c->base = plat::clock().ticks();
      c->baseCount = c->pictures;
    }
  }
  return released;
}

void StandIn::addVerbs() {
  // Hands over the journal, the faults and three callbacks: arming a fault, releasing, and
  // quitting.
  control_ = std::make_unique<standin::ControlVerbs>(standin::SharedVerbs{
      journal_, faults_,
      [this](const standin::ControlLine& l, std::string& error) { return faults_.arm(l, error); },
      [this](int id) { return release(id); },
      [this] {
        // The flag ends the loop in run(), and the quit message wakes it if it is waiting.
        quit_ = true;
        PostQuitMessage(0);
      }});
  const auto shows = [](const standin::ControlLine& l) {
    return !l.words.empty() && l.words[0] == "show";
  };
  control_->add(
      "REPORT",
      [this, shows](const standin::ControlLine& l) {
        if (shows(l)) {
          std::vector<std::string> v;
          std::string text = robot_.report(Login::admin);
          // The report ends with LF, so the last entry of v is an empty line.
          for (size_t start = 0;;) {
            const size_t nl = text.find('\n', start);
            v.push_back(text.substr(start, nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
          }
          return standin::controlLines(v);
        }
        if (l.words.empty() || l.words[0] != "set")
          return standin::controlError("unknown verb " + l.verb);
        standin::ControlReply r = standin::controlOk();
        // Known fields are set even if another name is wrong; the reply then names the last
        // unknown one.
        for (const auto& [k, v] : l.args)
          if (!robot_.set(k, v)) r.head = "ERR unknown field " + k;
        return r;
      },
      shows);
  control_->add("MODE", [this](const standin::ControlLine& l) {
    standin::ControlReply r = standin::controlOk();
    // Works on a copy, so one bad mode leaves the current modes untouched.
    Modes modes = options_.modes;
    for (const auto& [k, v] : l.args)
      if (!setMode(modes, k, v)) r.head = "ERR bad mode " + k;
    if (r.head == "OK") {
      options_.modes = modes;
      applyModes();
    }
    return r;
  });
  control_->add(
      "SPEAKER",
      [this](const standin::ControlLine&) {
        // The total over all speaker connections since the start.
        return standin::controlOk("bytes=" + std::to_string(speakerBytes_));
      },
      [](const standin::ControlLine&) { return true; });
}

}  // namespace rvstandin
