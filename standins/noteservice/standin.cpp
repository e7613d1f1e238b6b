/*
 * Answers HTTP requests for a few pages and a form script, and lets a control channel arm faults
 * that change or delay the answers. run installs the socket handlers, opens both listeners and
 * then pumps window messages. Received bytes go through onData into the connection's reader; each
 * complete request is journalled, turned into a Reply by answer and page or by a fault, and then
 * sent or parked in Connection::held. A parked connection answers nothing more until release sends
 * its reply and re-enters onData. connections_ owns the Connection objects, keyed by socket, until
 * the disconnect handler erases them.
 */
#include "standin.h"

#include <cstdio>
#include <cstdlib>

#include "plat/messages.h"

namespace nsstandin {

namespace {

void line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string reason(int code) {
  switch (code) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// Ignores ASCII letter case by setting bit 0x20 on both sides: 'C' (0x43) becomes 'c' (0x63).
bool sameText(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  // Both texts must end together, so "close" does not match "closed".
  return i == a.size() && !b[i];
}

// Cuts at the first '?', so "/a?b?c" gives "/a" and "b?c". Without one, q is npos, substr takes
// the whole target and the query is empty.
void splitTarget(const std::string& target, std::string& path, std::string& query) {
  const size_t q = target.find('?');
  path = target.substr(0, q);
  query = q == std::string::npos ? "" : target.substr(q + 1);
}

// The names must match those given to takeFirst: "500" and "hold" are tried for each parsed
// request in onData, "error" only in the create-note branch of answer.
const std::vector<standin::FaultKind>& kinds() {
  static const std::vector<standin::FaultKind> table = {{"error", {}}, {"500", {}}, {"hold", {}}};
  return table;
}

// The thirteen fields of a create-note request, in their order.
const char* const kNoteFields[] = {"user_id",     "oauth_token", "oauth_verifier", "title",
                                   "notebook",    "comment",     "tags",           "orphan_tags",
                                   "skype_chats", "skype_host",  "skype_guest",    "avi_name",
                                   "wav_name"};

}  // namespace

// The guest text is cut at its first colon, so "bob:a:b" is user "bob" with password "a:b";
// without a colon the whole text is the user and the password is empty. The guest takes the
// administrator's place in BasicAuth, which is why callers compare with Login::admin.
StandIn::StandIn(const Options& options, standin::Journal& journal)
    : options_(options),
      journal_(journal),
      forumLogin_(options.guest.substr(0, options.guest.find(':')),
                  options.guest.find(':') == std::string::npos
                      ? std::string()
                      : options.guest.substr(options.guest.find(':') + 1),
                  "") {}

StandIn::~StandIn() = default;

int StandIn::run() {
  // The handlers are in place before Listen, so the first client already finds them.
  http_.OnClientConnect = [this](TWSocketServer*, TWSocketClient* client, WORD) {
    auto c = std::make_unique<Connection>();
    c->id = nextConnection_++;
    c->socket = client;
    // The handler below keeps this raw pointer. Changes to the map don't move the object, which
    // lives on the heap until the disconnect handler erases its entry.
    Connection* raw = c.get();
    connections_[client] = std::move(c);
    client->OnDataAvailable = [this, raw](TWSocket*, WORD) { onData(*raw); };
    journal_.add("note", "http:" + std::to_string(raw->id),
                 "connect peer=" + std::to_string(client->GetPeerPort()));
  };
  http_.OnClientDisconnect = [this](TWSocketServer*, TWSocketClient* client, WORD error) {
    auto it = connections_.find(client);
    if (it == connections_.end()) return;
    journal_.add("note", "http:" + std::to_string(it->second->id),
                 "closed error=" + std::to_string(error));
    // Destroys the reader and any held reply too, so an answer still waiting for its release is
    // dropped when the client leaves.
    connections_.erase(it);
  };
  http_.Addr = options_.address;
  http_.Port = std::to_string(options_.httpPort);
  try {
    http_.Listen();
  } catch (const Exception&) {
    line("exit http-port-unavailable");
    return 2;
  }
  control_ = std::make_unique<standin::ControlVerbs>(standin::SharedVerbs{
      journal_, faults_,
      [this](const standin::ControlLine& l, std::string& error) { return arm(l, error); },
      [this](int id) { return release(id); },
      [this] {
        // The flag ends the loop after the current dispatch; the quit message wakes a GetMessage
        // that would otherwise go on waiting.
        quit_ = true;
        PostQuitMessage(0);
      }});
  if (!control_->listen(options_.controlPort)) {
    line("exit control-port-unavailable");
    return 2;
  }
  // A configured port of 0 lets the system choose, so the real numbers are read back. The ready
  // line comes after both listeners are open, so whoever reads it can connect at once.
  const std::string ports = "http=" + std::to_string(http_.GetXPort()) +
                            " control=" + std::to_string(control_->port());
  journal_.add("note", "main", "listening " + ports);
  line("ready " + ports);
  MSG msg;
  while (!quit_ && GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
  line("exit quit");
  return 0;
}

void StandIn::onData(Connection& c) {
  c.reader.feed(c.socket->ReceiveStr());
  // One read may bring part of a request or several. They are answered in order of arrival until
  // the reader needs more bytes; while a reply is held or the connection is closing, later
  // requests stay in the reader and cannot overtake it.
  while (!c.held && !c.closing) {
    rvstandin::Request r;
    const auto result = c.reader.next(r);
    if (result == rvstandin::RequestReader::Result::more) return;
    if (result == rvstandin::RequestReader::Result::error) {
      journal_.add("in", "http:" + std::to_string(c.id), c.reader.error(), "unreadable");
      // page takes its keep-alive decision from a parsed request, and there is none here, so this
      // reply is written out by hand and ends the connection.
      Reply reply;
      reply.status = "HTTP/1.1 400 Bad Request";
      reply.bytes = reply.status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      reply.closeAfter = true;
      send(c, reply);
      return;
    }
    const std::string where = "http:" + std::to_string(c.id);
    std::string path, query;
    splitTarget(r.target, path, query);
    journal_.add("in", where, journalRequest(r, path == kCreateNoteScript));
    Reply reply;
    // This fault bypasses answer altogether: a create-note request that meets it has its fields
    // neither split nor journalled, and an armed "error" fault is not used up.
    if (auto f = faults_.takeFirst("500", [&](const standin::Fault& f) { return standin::matchStarts(f, path); })) {
      reply = page(r, 500, "Content-Type: text/html\r\n", "<html><body>Internal Server Error</body></html>");
      reply.fault = f->label();
    } else {
      reply = answer(r);
    }
    // Tried once the reply is complete, so a hold can lie on top of a 500; the journal then shows
    // both labels, joined by a comma. The fault's ID is stored with the reply for release to
    // match.
    if (auto f = faults_.takeFirst("hold", [&](const standin::Fault& f) { return standin::matchStarts(f, path); })) {
      reply.fault = reply.fault.empty() ? f->label() : reply.fault + "," + f->label();
      c.held = std::make_pair(f->id, reply);
      journal_.add("note", where, "held", f->label());
      return;
    }
    // The disconnect handler may have erased c by the time send returns. The lookup therefore uses
    // a pointer copied beforehand, and the loop condition, which reads c, is not reached if the
    // entry has gone.
    TWSocketClient* socket = c.socket;
    send(c, reply);
    if (!connections_.count(socket)) return;
  }
}

// headers is empty or holds whole lines, each with its CRLF. An HTTP/1.1 request keeps the
// connection open unless it says "close"; any other version closes it unless it says "keep-alive".
StandIn::Reply StandIn::page(const rvstandin::Request& r, int code, const std::string& headers,
                             const std::string& body) {
  const bool keep = r.version == "HTTP/1.1" ? !sameText(r.header("Connection"), "close")
                                            : sameText(r.header("Connection"), "keep-alive");
  Reply reply;
  reply.status = "HTTP/1.1 " + std::to_string(code) + " " + reason(code);
  reply.bytes = reply.status + "\r\n" + headers + (keep ? "" : "Connection: close\r\n") +
                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  reply.closeAfter = !keep;
  return reply;
}

// Matches the path without its query. The page branches also require GET, so a POST to one of them
// ends at the 404, while the create-note script answers a wrong method with 405.
StandIn::Reply StandIn::answer(const rvstandin::Request& r) {
  std::string path, query;
  splitTarget(r.target, path, query);
  const std::string html = "Content-Type: text/html; charset=windows-1252\r\n";
  if ((path == kDetailsPage || path == kCallbackPage) && r.method == "GET")
    return page(r, 200, html, detailsPage(account_, splitFormFields(query)));
  if (path == kSignInPage && r.method == "GET")
    return page(r, 302, "Location: " + callbackAddress(account_) + "\r\n", "");
  if (path == kForumPage && r.method == "GET") {
    const rvstandin::Login login =
        forumLogin_.check(r.header("Authorization"), r.hasHeader("Authorization"));
    // With no guest configured, forumLogin_ was built from an empty user and password and would
    // match "Basic Og==", the Base64 of a lone colon. The test for an empty guest keeps the page
    // closed in that case.
    if (options_.guest.empty() || login != rvstandin::Login::admin)
      return page(r, 401,
                  "WWW-Authenticate: Basic realm=\"" + std::string(kForumRealm) + "\"\r\n" + html,
                  "<html><body>Authorization required</body></html>");
    return page(r, 200, html, forumPage());
  }
  if (path == kCreateNoteScript) {
    if (r.method != "POST") return page(r, 405, "Allow: POST\r\n", "");
    const FormFields fields = splitFormFields(r.body);
    // Comes before the fault is tried, so the fields are journalled even when the reply reports an
    // error. That reply still has status 200; only its body tells the client of the failure.
    journalNoteFields("http", fields);
    if (auto f = faults_.takeFirst("error", [&](const standin::Fault& f) { return standin::matchStarts(f, path); })) {
      Reply reply = page(r, 200, html, errorReply());
      reply.fault = f->label();
      return reply;
    }
    return page(r, 200, html, createdReply(fieldValue(fields, "title")));
  }
  return page(r, 404, html, "<html><body>Not Found</body></html>");
}

std::string StandIn::journalRequest(const rvstandin::Request& r, bool withBody) const {
  std::string text = r.method + " " + r.target + " " + r.version + "\r\n";
  // lines[i] and headers[i] are the same header, as text and as a name and value, so the two lists
  // must stay in step.
  for (size_t i = 0; i < r.lines.size(); ++i) {
    if (sameText(r.headers[i].first, "authorization")) {
      const bool ok = !options_.guest.empty() &&
                      forumLogin_.check(r.headers[i].second, true) == rvstandin::Login::admin;
      text += rvstandin::hiddenAuthorizationLine(ok ? rvstandin::Login::admin
                                                    : rvstandin::Login::bad) + "\r\n";
    } else {
      text += r.lines[i] + "\r\n";
    }
  }
  text += "\r\n";
  // The create-note body carries the sign-in's token: its fields are journalled one by one.
  if (withBody) text += "<" + std::to_string(r.body.size()) + " bytes>";
  return text;
}

void StandIn::journalNoteFields(const std::string& where, const FormFields& fields) {
  // One line with the names in the order they came, then one line a field, its value decoded;
  // the token and the verifier only as whether they are the ones the sign-in handed out.
  std::string names;
  for (const auto& [n, v] : fields) names += (names.empty() ? "" : ",") + n;
  journal_.add("note", where, "create-note fields=" + std::to_string(fields.size()) + " " + names);
  // Goes by the fixed list, not by what arrived: a field outside it appears only among the names
  // journalled above.
  for (const char* name : kNoteFields) {
    std::string value = fieldValue(fields, name);
    if (std::string(name) == "oauth_token")
      value = std::string("<hidden> ") + (value == account_.token ? "ok" : "bad");
    else if (std::string(name) == "oauth_verifier")
      value = std::string("<hidden> ") + (value == account_.verifier ? "ok" : "bad");
    journal_.add("note", where, std::string("field ") + name + "=" + value);
  }
}

void StandIn::send(Connection& c, const Reply& r) {
  c.socket->SendStr(r.bytes);
  journal_.add("out", "http:" + std::to_string(c.id), r.status, r.fault);
  if (r.closeAfter) {
    // Set before the close is requested, so the loop in onData takes no further request from this
    // connection.
    c.closing = true;
    c.socket->CloseDelayed();
  }
}

// An id of 0 releases every held reply, any other only those held by that fault. Returns how many
// were released, 0 when none matched.
int StandIn::release(int id) {
  int released = 0;
  std::vector<Connection*> all;
  for (auto& [s, c] : connections_) all.push_back(c.get());
  for (Connection* c : all) {
    if (!connections_.count(c->socket) || !c->held || (id && c->held->first != id)) continue;
    // The reply is copied out and held is cleared first, because onData does nothing while held is
    // set.
    const Reply reply = c->held->second;
    c->held.reset();
    ++released;
    TWSocketClient* socket = c->socket;
    send(*c, reply);
    // Serves the requests that waited behind the held one. One of them may meet another hold fault
    // and park the connection again.
    if (connections_.count(socket)) onData(*c);
  }
  return released;
}

// Returns the new fault's ID, or 0 when readFault rejects the line, in which case nothing is
// added.
int StandIn::arm(const standin::ControlLine& l, std::string& error) {
  std::optional<standin::Fault> f = standin::readFault(l, kinds(), error);
  return f ? faults_.add(std::move(*f)) : 0;
}

}  // namespace nsstandin
