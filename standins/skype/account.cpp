#include "account.h"

#include <algorithm>

#include "plat/clock.h"
#include "rtl/sysutils.h"

namespace skstandin {

namespace {

const char kUnknownCommand[] = "ERROR 2 Unknown command";
const char kInvalidProperty[] = "ERROR 10 Invalid property";
const char kInvalidCall[] = "ERROR 11 Invalid call ID";
const char kInvalidMessage[] = "ERROR 14 Invalid message ID";
const char kInvalidChat[] = "ERROR 105 Invalid chat name";
const char kAppExists[] = "ERROR 541 Application already exists";
const char kUnknownApp[] = "ERROR 542 Unknown application";
const char kInvalidStream[] = "ERROR 543 Invalid stream";

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && text[p] == ' ') ++p;
    if (p == text.size()) break;
    size_t e = p;
    while (e < text.size() && text[e] != ' ') ++e;
    out.push_back(text.substr(p, e - p));
    p = e;
  }
  return out;
}

// What follows the first n words and the one blank after them, byte for byte.
std::string restAfter(const std::string& text, size_t n) {
  size_t p = 0;
  for (size_t i = 0; i < n; ++i) {
    while (p < text.size() && text[p] == ' ') ++p;
    while (p < text.size() && text[p] != ' ') ++p;
  }
  if (p < text.size()) ++p;  // the one blank
  return text.substr(std::min(p, text.size()));
}

Outcome reply(std::string text) {
  Outcome o;
  o.hasReply = true;
  o.reply = std::move(text);
  return o;
}

int callId(const std::string& text) {
  if (text.empty() || text.size() > 9) return -1;
  for (char c : text)
    if (c < '0' || c > '9') return -1;
  return std::stoi(text);
}

std::string joinIds(const std::string& head, const std::vector<int>& ids) {
  std::string out = head;
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : " ") + std::to_string(ids[i]);
  return out;
}

std::string joinNames(const std::string& head, const std::vector<std::string>& names) {
  std::string out = head;
  for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : " ") + names[i];
  return out;
}

// "<head> <value>"; an empty value is answered with the head alone, no blank after it.
std::string valued(const std::string& head, const std::string& value) {
  return value.empty() ? head : head + " " + value;
}

const char* flag(bool b) { return b ? "TRUE" : "FALSE"; }

int64_t secondsSince1970() {
  return static_cast<int64_t>((plat::clock().now() - 25569.0) * 86400.0);
}

}  // namespace

Account::Account(const Options& o, PeerDirectory& peers)
    : me_(o.account),
      peers_(peers),
      nextId_(o.firstId),
      version_(o.version),
      answer_(o.answer),
      contactPolicy_(o.contactPolicy),
      directory_(o.directory),
      chats_(o.account) {}

PeerMessage Account::to(const std::string& handle, const std::string& verb) {
  PeerMessage m;
  m.to = handle;
  m.line.verb = verb;
  m.line.set("from", me_);
  return m;
}

bool Account::reachable(const std::string& handle) {
  return handle != me_ && (peers_.running(handle) || peers_.isVirtual(handle));
}

std::string Account::onlineStatus(const std::string& handle) {
  if (const Contact* c = contacts_.find(handle); c && !c->status.empty()) return c->status;
  if (handle == me_) return "ONLINE";
  const bool online = peers_.running(handle) || peers_.virtualOnline(handle);
  return online ? "ONLINE" : "OFFLINE";
}

std::string Account::callPartner(int id) {
  Call* c = calls_.find(id);
  return c ? c->partner : std::string();
}

bool Account::callUp(int id) {
  Call* c = calls_.find(id);
  return c && c->status == "INPROGRESS";
}

int Account::partnerCallOf(int id) {
  Call* c = calls_.find(id);
  return c ? c->partnerCall : 0;
}

int Account::callOf(const std::string& partner, int partnerCall) {
  Call* c = calls_.findByPartner(partner, partnerCall);
  return c ? c->id : 0;
}

Outcome Account::command(const std::string& command, const std::string& untrimmed,
                         const CommandFaults& faults) {
  const std::vector<std::string> w = words(command);
  if (w.empty()) return reply(kUnknownCommand);
  const std::string verb = w[0];
  const std::string what = w.size() > 1 ? w[1] : "";
  if (verb == "CALL" || what == "CALL" || (verb == "SEARCH" && what == "ACTIVECALLS"))
    return callCommand(w, command);
  if (what == "APPLICATION") return appCommand(w, command, untrimmed, faults);
  if (what == "USER" || what == "AUTH_CONTACTS_PROFILES" ||
      (verb == "SEARCH" && (what == "USERS" || what == "USERSWAITINGMYAUTHORIZATION")))
    return userCommand(w, command, untrimmed);
  if (verb == "CHAT" || verb == "CHATMESSAGE" || verb == "MESSAGE" || what == "CHATMESSAGE" ||
      (verb == "SEARCH" && what == "CHATMESSAGES"))
    return chatCommand(w, command, untrimmed);
  if (verb == "GET" && w.size() == 2) {
    if (what == "AUDIO_IN") return reply(valued("AUDIO_IN", audioIn_));
    if (what == "AUDIO_OUT") return reply(valued("AUDIO_OUT", audioOut_));
    if (what == "VIDEO_IN") return reply(valued("VIDEO_IN", videoIn_));
    if (what == "SKYPEVERSION") return reply("SKYPEVERSION " + version_);
  }
  // "SET VIDEO_IN " without a device chooses the default camera.
  if (verb == "SET" && what == "VIDEO_IN") {
    videoIn_ = w.size() > 2 ? Trim(restAfter(command, 2)) : std::string();
    return reply(valued("VIDEO_IN", videoIn_));
  }
  if ((verb == "OPEN" && (what == "IM" || what == "OPTIONS")) || (verb == "FOCUS" && w.size() == 1))
    return reply(command);
  return reply(kUnknownCommand);
}

// ---- calls ----

void Account::closeStreamsWith(const std::string& partner, Outcome& out) {
  if (app_.closeAll(partner)) out.notifications.push_back(app_.listText());
}

void Account::endCall(Call& c, const std::string& status, Outcome& out) {
  if (c.ended()) return;
  c.status = status;
  out.notifications.push_back(callStatusText(c.id, status));
  if (status == "FINISHED") closeStreamsWith(c.partner, out);
}

Outcome Account::callCommand(const std::vector<std::string>& w, const std::string& command) {
  const std::string& verb = w[0];
  if (verb == "CALL" && w.size() == 2) {
    const std::string& partner = w[1];
    const int id = nextId();
    Call& c = calls_.add(id, partner, false, "UNPLACED");
    Outcome out = reply(callStatusText(id, "UNPLACED"));
    c.status = "ROUTING";
    out.notifications.push_back(callStatusText(id, "ROUTING"));
    if (!reachable(partner)) {
      c.status = "FAILED";
      out.notifications.push_back(callStatusText(id, "FAILED"));
      return out;
    }
    PeerMessage m = to(partner, "RING");
    m.line.set("caller-call", std::to_string(id));
    out.toPeers.push_back(std::move(m));
    return out;
  }
  if (verb == "SEARCH") return reply(joinIds("ACTIVECALLS", calls_.active()));
  if (w.size() < 4) return reply(kUnknownCommand);
  Call* c = calls_.find(callId(w[2]));
  if (verb == "SET" && w.size() == 5 && w[3] == "STATUS") {
    if (!c) return reply(kInvalidCall);
    const std::string& status = w[4];
    if (status == "INPROGRESS") {
      if (!(c->incoming && c->status == "RINGING")) return reply(callStatusText(c->id, c->status));
      c->status = "INPROGRESS";
      Outcome out = reply(callStatusText(c->id, "INPROGRESS"));
      out.notifications.push_back(callStatusText(c->id, "INPROGRESS"));
      PeerMessage m = to(c->partner, "ANSWER");
      m.line.set("call", std::to_string(c->partnerCall)).set("peer-call", std::to_string(c->id));
      out.toPeers.push_back(std::move(m));
      return out;
    }
    if (status == "FINISHED") {
      Outcome out = reply(callStatusText(c->id, "FINISHED"));
      if (c->ended()) return out;
      const bool declined = c->incoming && c->status == "RINGING";
      PeerMessage m = to(c->partner, declined ? "DECLINE" : "HANGUP");
      m.line.set("call", std::to_string(c->partnerCall)).set("peer-call", std::to_string(c->id));
      out.toPeers.push_back(std::move(m));
      endCall(*c, "FINISHED", out);
      return out;
    }
    return reply(kInvalidCall);
  }
  if (verb == "GET" && w.size() == 4) {
    if (!c) return reply(kInvalidCall);
    const std::string& prop = w[3];
    std::string value;
    if (prop == "PARTNER_HANDLE") {
      value = c->partner;
    } else if (prop == "PARTNER_DISPNAME") {
      const Contact* k = contacts_.find(c->partner);
      value = k && !k->displayName.empty() ? k->displayName : c->partner;
    } else if (prop == "TYPE") {
      value = c->type();
    } else if (prop == "VIDEO_STATUS") {
      value = c->videoStatus;
    } else if (prop == "STATUS") {
      value = c->status;
    } else if (prop == "VIDEO_SEND_STATUS") {
      value = c->videoSend;
    } else {
      return reply(kInvalidProperty);
    }
    return reply("CALL " + std::to_string(c->id) + " " + prop + " " + value);
  }
  if (verb == "ALTER") {
    if (!c) return reply(kInvalidCall);
    const std::string& action = w[3];
    const std::string head = "CALL " + std::to_string(c->id) + " VIDEO_SEND_STATUS ";
    Outcome out = reply(command);
    if (action == "START_VIDEO_SEND" && w.size() == 4) {
      c->videoSend = "RUNNING";
      out.notifications = {head + "STARTING", head + "RUNNING"};
      return out;
    }
    if (action == "STOP_VIDEO_SEND" && w.size() == 4) {
      c->videoSend = "AVAILABLE";
      out.notifications = {head + "STOPPING", head + "AVAILABLE"};
      return out;
    }
    if ((action == "SET_INPUT" || action == "SET_OUTPUT") && w.size() >= 5) {
      const std::string route = restAfter(command, 4);
      (action == "SET_INPUT" ? c->inputPort : c->outputPort) = route;
      out.sound.push_back(SoundStep{c->id, action == "SET_INPUT", route});
      return out;
    }
  }
  return reply(kUnknownCommand);
}

Outcome Account::callEvent(const std::string& from, const standin::ControlLine& e) {
  Outcome out;
  const int peerCall = static_cast<int>(e.number("peer-call", 0));
  if (e.verb == "RING") {
    const int callerCall = static_cast<int>(e.number("caller-call", 0));
    if (calls_.findByPartner(from, callerCall)) return out;  // a repeat
    const Contact* k = contacts_.find(from);
    std::string answer = k && k->blocked ? "refuse" : answer_;
    const int id = nextId();
    Call& c = calls_.add(id, from, true, "RINGING");
    c.partnerCall = callerCall;
    auto back = [&](const std::string& verb) {
      PeerMessage m = to(from, verb);
      m.line.set("call", std::to_string(callerCall)).set("peer-call", std::to_string(id));
      out.toPeers.push_back(std::move(m));
    };
    if (answer == "refuse" || answer == "busy") {
      c.status = answer == "busy" ? "BUSY" : "REFUSED";
      back(answer == "busy" ? "BUSY" : "DECLINE");
      return out;
    }
    out.notifications.push_back(callStatusText(id, "RINGING"));
    back("RINGING");
    if (answer == "auto") {
      c.status = "INPROGRESS";
      out.notifications.push_back(callStatusText(id, "INPROGRESS"));
      back("ANSWER");
    }
    return out;
  }
  Call* c = calls_.find(static_cast<int>(e.number("call", 0)));
  if (!c || c->partner != from) c = calls_.findByPartner(from, peerCall);
  if (!c || c->partner != from) return out;
  if (peerCall) c->partnerCall = peerCall;
  if (c->ended()) return out;
  if (e.verb == "RINGING" && c->status == "ROUTING") {
    c->status = "RINGING";
    out.notifications.push_back(callStatusText(c->id, "RINGING"));
  } else if (e.verb == "ANSWER" && !c->incoming) {
    c->status = "INPROGRESS";
    out.notifications.push_back(callStatusText(c->id, "INPROGRESS"));
  } else if (e.verb == "DECLINE") {
    endCall(*c, c->incoming ? "FINISHED" : "REFUSED", out);
  } else if (e.verb == "BUSY") {
    endCall(*c, "BUSY", out);
  } else if (e.verb == "HANGUP") {
    endCall(*c, "FINISHED", out);
  }
  return out;
}

// ---- application streams ----

Outcome Account::appCommand(const std::vector<std::string>& w, const std::string& command,
                            const std::string& untrimmed, const CommandFaults& faults) {
  const std::string& verb = w[0];
  if (w.size() < 3) return reply(kUnknownCommand);
  const bool ours = w[2] == AppStreams::kApp;
  if (verb == "CREATE" && w.size() == 3) {
    if (!ours) return reply(kUnknownApp);
    if (app_.exists()) return reply(kAppExists);
    app_.create();
    return reply(command);
  }
  if (!ours || !app_.exists()) return reply(kUnknownApp);
  if (verb == "DELETE" && w.size() == 3) {
    Outcome out = reply(command);
    for (const std::string& p : app_.remove()) out.toPeers.push_back(to(p, "APPGONE"));
    return out;
  }
  if (verb == "GET" && w.size() == 4 && w[3] == "STREAMS") return reply(app_.listText());
  if (verb != "ALTER" || w.size() < 5) return reply(kUnknownCommand);
  const std::string& action = w[3];
  const std::string head =
      "ALTER APPLICATION " + std::string(AppStreams::kApp) + " " + action + " " + w[4];
  if (action == "CONNECT" && w.size() == 5) {
    const std::string& partner = w[4];
    Outcome out = reply(command);
    if (app_.firstWith(partner) && !faults.secondStream) {
      out.notifications.push_back(app_.listText());
      return out;
    }
    if (!reachable(partner)) return out;
    PeerMessage m = to(partner, "CONNECT");
    m.line.set("stream", std::to_string(app_.nextNumber()));
    out.toPeers.push_back(std::move(m));
    return out;
  }
  Stream* s = app_.find(w[4]);
  if (!s) return reply(kInvalidStream);
  PeerMessage m = to(s->partner, action);
  m.line.set("stream", std::to_string(s->number));
  if (action == "WRITE" && w.size() >= 5) {
    m.line.set("data", restAfter(untrimmed, 5));
    Outcome out = reply(head);
    out.toPeers.push_back(std::move(m));
    return out;
  }
  if (action == "DATAGRAM" && w.size() >= 5) {
    m.line.set("text", restAfter(untrimmed, 5));
    Outcome out = reply(head);
    out.toPeers.push_back(std::move(m));
    return out;
  }
  if (action == "READ" && w.size() == 5) {
    if (s->waiting.empty()) return reply(head);
    const size_t n =
        faults.splitRead ? std::min(faults.splitRead, s->waiting.size()) : s->waiting.size();
    Outcome out = reply(head + " " + s->waiting.substr(0, n));
    s->waiting.erase(0, n);
    if (!s->waiting.empty()) out.notifications.push_back(AppStreams::receivedText(*s));
    return out;
  }
  if (action == "DISCONNECT" && w.size() == 5) {
    Outcome out = reply(command);
    const std::string partner = s->partner;
    app_.close(partner, s->number);
    out.notifications.push_back(app_.listText());
    out.toPeers.push_back(std::move(m));
    return out;
  }
  return reply(kUnknownCommand);
}

Outcome Account::streamEvent(const std::string& from, const standin::ControlLine& e) {
  Outcome out;
  const int number = static_cast<int>(e.number("stream", 0));
  if (e.verb == "APPGONE") {
    closeStreamsWith(from, out);
    return out;
  }
  if (e.verb == "CONNECT") {
    if (!app_.exists()) {
      PeerMessage m = to(from, "NOAPP");
      m.line.set("stream", std::to_string(number));
      out.toPeers.push_back(std::move(m));
      return out;
    }
    app_.add(from, number);
    out.notifications.push_back(app_.listText());
    PeerMessage m = to(from, "CONNECTED");
    m.line.set("stream", std::to_string(number));
    out.toPeers.push_back(std::move(m));
    return out;
  }
  if (e.verb == "CONNECTED") {
    if (!app_.exists()) return out;
    app_.add(from, number);
    out.notifications.push_back(app_.listText());
    return out;
  }
  Stream* s = app_.find(from, number);
  if (!s) return out;
  if (e.verb == "WRITE") {
    s->waiting += e.get("data");
    out.notifications.push_back(AppStreams::receivedText(*s));
  } else if (e.verb == "DATAGRAM") {
    out.notifications.push_back(std::string("APPLICATION ") + AppStreams::kApp + " DATAGRAM " +
                                s->name() + " " + e.get("text"));
  } else if (e.verb == "DISCONNECT") {
    app_.close(from, number);
    out.notifications.push_back(app_.listText());
  }
  return out;
}

// ---- users and contacts ----

Outcome Account::userCommand(const std::vector<std::string>& w, const std::string& command,
                             const std::string& untrimmed) {
  const std::string& verb = w[0];
  if (verb == "GET" && w[1] == "AUTH_CONTACTS_PROFILES" && w.size() == 2)
    return reply(contacts_.profiles([&](const Contact& c) { return onlineStatus(c.handle); }));
  if (verb == "SEARCH" && w[1] == "USERSWAITINGMYAUTHORIZATION" && w.size() == 2) {
    std::vector<std::string> names;
    for (const auto& [h, text] : contacts_.waiting()) names.push_back(h);
    return reply(joinNames("USERSWAITINGMYAUTHORIZATION", names));
  }
  if (verb == "SEARCH" && w[1] == "USERS" && w.size() >= 3) {
    const std::string t = AnsiLowerCase(Trim(restAfter(command, 2)));
    std::vector<std::string> names;
    auto consider = [&](const std::string& h) {
      if (AnsiLowerCase(h).find(t) == std::string::npos) return;
      if (std::find(names.begin(), names.end(), h) == names.end()) names.push_back(h);
    };
    for (const std::string& h : peers_.runningAccounts()) consider(h);
    for (const auto& [h, c] : contacts_.all()) consider(h);
    for (const std::string& h : directory_) consider(h);
    return reply(joinNames("USERS", names));
  }
  if (w.size() < 4 || w[1] != "USER") return reply(kUnknownCommand);
  const std::string& handle = w[2];
  const std::string& prop = w[3];
  const std::string head = "USER " + handle + " " + prop;
  Contact* c = contacts_.find(handle);
  if (verb == "GET" && w.size() == 4) {
    if (prop == "ONLINESTATUS") return reply(valued(head, onlineStatus(handle)));
    if (prop == "IS_VIDEO_CAPABLE") return reply(valued(head, flag(!c || c->video)));
    if (prop == "ISAUTHORIZED") return reply(valued(head, flag(c && c->authorized)));
    if (prop == "ISBLOCKED") return reply(valued(head, flag(c && c->blocked)));
    if (prop == "BUDDYSTATUS") return reply(valued(head, std::to_string(c ? c->buddy : 0)));
    if (prop == "FULLNAME") return reply(valued(head, c ? c->fullName : ""));
    if (prop == "DISPLAYNAME") return reply(valued(head, c ? c->displayName : ""));
    return reply(kInvalidProperty);
  }
  if (verb != "SET" || w.size() < 5) return reply(kUnknownCommand);
  const std::string& value = w[4];
  if (prop == "ISAUTHORIZED" || prop == "ISBLOCKED") {
    const auto on = parseFlag(value);
    if (!on || w.size() != 5) return reply(kUnknownCommand);
    Outcome out = reply(valued(head, flag(*on)));
    if (prop == "ISBLOCKED") {
      contacts_.ensure(handle).blocked = *on;
      return out;
    }
    const bool asked = contacts_.removeRequest(handle);
    Contact& k = contacts_.ensure(handle);
    k.authorized = *on;
    if (*on) {
      k.buddy = 3;
      if (asked) out.toPeers.push_back(to(handle, "AUTHORIZED"));
    }
    return out;
  }
  if (prop == "BUDDYSTATUS" && value == "1" && w.size() == 5) {
    contacts_.remove(handle);
    return reply(valued(head, "1"));
  }
  if (prop == "BUDDYSTATUS" && value == "2") {
    Contact& k = contacts_.ensure(handle);
    if (k.buddy == 3) return reply(valued(head, "3"));
    k.buddy = 2;
    Outcome out = reply(valued(head, "2"));
    PeerMessage m = to(handle, "REQUEST");
    m.line.set("text", restAfter(untrimmed, 5));
    out.toPeers.push_back(std::move(m));
    return out;
  }
  return reply(kUnknownCommand);
}

Outcome Account::contactEvent(const std::string& from, const standin::ControlLine& e) {
  Outcome out;
  const Contact* existing = contacts_.find(from);
  const bool blocked = existing && existing->blocked;
  if (e.verb == "PRESENCE") {
    const bool online = e.get("online") == "yes";
    if (existing && existing->status.empty())
      out.notifications.push_back("USER " + from + " ONLINESTATUS " +
                                  (online ? "ONLINE" : "OFFLINE"));
    if (!online) {
      Outcome gone = partnerGone(from);
      out.notifications.insert(out.notifications.end(), gone.notifications.begin(),
                               gone.notifications.end());
    }
    return out;
  }
  if (blocked) return out;
  if (e.verb == "REQUEST") {
    if (contactPolicy_ == "never") return out;
    if (contactPolicy_ == "auto") {
      Contact& k = contacts_.ensure(from);
      k.buddy = 3;
      k.authorized = true;
      out.toPeers.push_back(to(from, "AUTHORIZED"));
      return out;
    }
    contacts_.addRequest(from, e.get("text"));
    out.notifications.push_back("USER " + from + " RECEIVEDAUTHREQUEST " + e.get("text"));
    return out;
  }
  if (e.verb == "AUTHORIZED") {
    Contact& k = contacts_.ensure(from);
    k.buddy = 3;
    k.authorized = true;
    out.notifications.push_back("USER " + from + " BUDDYSTATUS 3");
    return out;
  }
  if (e.verb == "CHAT") {
    ChatMessage m;
    m.id = nextId();
    m.chat = chats_.dialog(from);
    m.from = from;
    m.fromName = existing && !existing->displayName.empty() ? existing->displayName : from;
    m.body = e.get("text");
    m.status = "RECEIVED";
    m.timestamp = secondsSince1970();
    chats_.add(m);
    out.notifications.push_back("CHATMESSAGE " + std::to_string(m.id) + " STATUS RECEIVED");
  }
  return out;
}

// ---- chats ----

void Account::sendChat(const std::string& partner, const std::string& chat, const std::string& text,
                       int id, Outcome& out) {
  ChatMessage m;
  m.id = id;
  m.chat = chat;
  m.from = me_;
  m.fromName = me_;
  m.body = text;
  m.status = "SENT";
  m.timestamp = secondsSince1970();
  chats_.add(m);
  out.notifications.push_back("CHATMESSAGE " + std::to_string(id) + " STATUS SENT");
  if (!reachable(partner)) return;
  PeerMessage p = to(partner, "CHAT");
  p.line.set("text", text);
  out.toPeers.push_back(std::move(p));
}

Outcome Account::typedMessage(const std::string& partner, const std::string& text, int& id) {
  id = nextId();
  Outcome out;
  sendChat(partner, chats_.dialog(partner), text, id, out);
  return out;
}

Outcome Account::chatCommand(const std::vector<std::string>& w, const std::string& command,
                             const std::string& untrimmed) {
  const std::string& verb = w[0];
  (void)command;
  if (verb == "CHAT" && w.size() == 3 && w[1] == "CREATE")
    return reply("CHAT " + chats_.dialog(w[2]) + " STATUS DIALOG");
  if (verb == "CHATMESSAGE" && w.size() >= 2) {
    const std::string partner = chats_.partnerOf(w[1]);
    if (partner.empty()) return reply(kInvalidChat);
    const int id = nextId();
    Outcome out = reply("CHATMESSAGE " + std::to_string(id) + " STATUS SENDING");
    sendChat(partner, w[1], restAfter(untrimmed, 2), id, out);
    return out;
  }
  if (verb == "MESSAGE" && w.size() >= 2) {
    const int id = nextId();
    Outcome out = reply("MESSAGE " + std::to_string(id) + " STATUS SENDING");
    sendChat(w[1], chats_.dialog(w[1]), restAfter(untrimmed, 2), id, out);
    return out;
  }
  if (verb == "SEARCH" && w.size() == 3) {
    std::string text = "CHATMESSAGES ";
    const std::vector<int> ids = chats_.byAuthor(w[2]);
    for (size_t i = 0; i < ids.size(); ++i) text += (i ? ", " : "") + std::to_string(ids[i]);
    return reply(text);
  }
  if (verb == "GET" && w.size() == 4) {
    const ChatMessage* m = chats_.find(callId(w[2]));
    if (!m) return reply(kInvalidMessage);
    const std::string& prop = w[3];
    std::string value;
    if (prop == "CHATNAME")
      value = m->chat;
    else if (prop == "FROM_HANDLE")
      value = m->from;
    else if (prop == "FROM_DISPNAME")
      value = m->fromName;
    else if (prop == "TYPE")
      value = "SAID";
    else if (prop == "BODY")
      value = m->body;
    else if (prop == "STATUS")
      value = m->status;
    else if (prop == "TIMESTAMP")
      value = std::to_string(m->timestamp);
    else
      return reply(kInvalidProperty);
    return reply("CHATMESSAGE " + std::to_string(m->id) + " " + prop + " " + value);
  }
  return reply(kUnknownCommand);
}

// ---- partners ----

Outcome Account::fromPeer(const std::string& from, const standin::ControlLine& e) {
  const std::string& v = e.verb;
  if (v == "RING" || v == "RINGING" || v == "ANSWER" || v == "DECLINE" || v == "BUSY" ||
      v == "HANGUP")
    return callEvent(from, e);
  if (v == "CONNECT" || v == "CONNECTED" || v == "NOAPP" || v == "WRITE" || v == "DATAGRAM" ||
      v == "DISCONNECT" || v == "APPGONE")
    return streamEvent(from, e);
  return contactEvent(from, e);
}

Outcome Account::partnerGone(const std::string& handle) {
  Outcome out;
  for (Call* c : calls_.activeWith(handle)) endCall(*c, "FINISHED", out);
  closeStreamsWith(handle, out);
  return out;
}

std::vector<PeerMessage> Account::dropAll() {
  std::vector<PeerMessage> out;
  for (int id : calls_.active()) {
    Call* c = calls_.find(id);
    PeerMessage m = to(c->partner, "HANGUP");
    m.line.set("call", std::to_string(c->partnerCall)).set("peer-call", std::to_string(id));
    out.push_back(std::move(m));
    c->status = "FINISHED";
  }
  for (const std::string& p : app_.remove()) out.push_back(to(p, "APPGONE"));
  return out;
}

bool Account::setting(const std::string& key, const std::string& value,
                      const standin::ControlLine& line) {
  if (key == "version")
    version_ = value;
  else if (key == "audio-in")
    audioIn_ = value;
  else if (key == "audio-out")
    audioOut_ = value;
  else if (key == "video-in")
    videoIn_ = value;
  else if (key == "answer" && validAnswer(value))
    answer_ = value;
  else if (key == "contact-policy" && validContactPolicy(value))
    contactPolicy_ = value;
  else if (key == "video-status") {
    Call* c = calls_.find(static_cast<int>(line.number("call", -1)));
    if (!c) return false;
    c->videoStatus = value;
  } else {
    return false;
  }
  return true;
}

std::vector<std::string> Account::state() const {
  std::vector<std::string> out;
  for (const auto& [id, c] : calls_.all())
    out.push_back("call id=" + std::to_string(id) +
                  " partner=" + standin::percentEncode(c.partner) + " type=" + c.type() +
                  " status=" + c.status + " input=" + standin::percentEncode(c.inputPort) +
                  " output=" + standin::percentEncode(c.outputPort));
  if (app_.exists()) out.push_back(std::string("application name=") + AppStreams::kApp);
  for (const Stream& s : app_.streams())
    out.push_back("stream name=" + standin::percentEncode(s.name()) +
                  " waiting=" + std::to_string(s.waiting.size()));
  for (const auto& [h, c] : contacts_.all())
    out.push_back(
        "contact handle=" + standin::percentEncode(h) + " buddy=" + std::to_string(c.buddy) +
        " authorized=" + (c.authorized ? "yes" : "no") + " blocked=" + (c.blocked ? "yes" : "no"));
  return out;
}

}  // namespace skstandin
