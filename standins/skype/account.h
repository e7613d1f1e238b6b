#pragma once
// One account of the client: its calls, application streams, chats, contacts and devices, and
// what a program's command or a partner's event does to them. It answers with an Outcome: the
// direct reply, the notifications every attached program gets after it, and the messages its
// partners get (as relay texts in the control-line form). It never sends anything itself.
// Main thread only.
//
// Partner messages ("<VERB> from=<me> ..."): RING caller-call=; RINGING, ANSWER, DECLINE, BUSY,
// HANGUP call= peer-call=; CONNECT, CONNECTED, NOAPP, WRITE data=, DATAGRAM text=, DISCONNECT
// stream=; APPGONE; CHAT text=; REQUEST text=; AUTHORIZED; PRESENCE online=yes|no.
#include <string>
#include <vector>

#include "../common/control_line.h"
#include "app_streams.h"
#include "call_book.h"
#include "chat_book.h"
#include "contact_book.h"
#include "options.h"

namespace skstandin {

struct PeerMessage {
  std::string to;
  standin::ControlLine line;
};

// A program's sound request for a call: the input or output route ("PORT=\"<p>\"", ...).
struct SoundStep {
  int call = 0;
  bool input = true;
  std::string route;
};

struct Outcome {
  std::vector<SoundStep> sound;
  bool hasReply = false;
  std::string reply;
  std::vector<std::string> notifications;
  std::vector<PeerMessage> toPeers;
};

// Who else is there: accounts running on the desktop and partners played by the control channel.
class PeerDirectory {
 public:
  virtual ~PeerDirectory() = default;
  virtual bool running(const std::string& handle) = 0;
  virtual bool isVirtual(const std::string& handle) = 0;
  virtual bool virtualOnline(const std::string& handle) = 0;
  virtual std::vector<std::string> runningAccounts() = 0;
};

// Faults that change what a command does.
struct CommandFaults {
  size_t splitRead = 0;  // 0: READ gives all
  bool secondStream = false;
};

class Account {
 public:
  Account(const Options& options, PeerDirectory& peers);

  const std::string& me() const { return me_; }
  ContactBook& contacts() { return contacts_; }

  // `command` is trimmed; `untrimmed` keeps the bytes at its end (data and texts are taken
  // from it).
  Outcome command(const std::string& command, const std::string& untrimmed,
                  const CommandFaults& faults);
  Outcome fromPeer(const std::string& from, const standin::ControlLine& event);
  // The person at this client types `text` to `partner`: an own message in their dialog chat
  // (made when missing), as a program's MESSAGE makes it but with no command to answer; the
  // attached programs get its SENT status, the partner receives it. `id` is the message's ID.
  Outcome typedMessage(const std::string& partner, const std::string& text, int& id);
  // The partner's client went away: its calls end FINISHED, its streams close.
  Outcome partnerGone(const std::string& handle);
  // The client restarts: calls end (partners told), the application and its streams go.
  std::vector<PeerMessage> dropAll();

  // SET key=value of the control channel; false for an unknown key or value.
  bool setting(const std::string& key, const std::string& value, const standin::ControlLine& line);
  std::string answerPolicy() const { return answer_; }
  bool hasCall(int id) { return calls_.find(id) != nullptr; }
  bool callEnded(int id) {
    Call* c = calls_.find(id);
    return !c || c->ended();
  }
  std::string callPartner(int id);
  bool callUp(int id);
  // The partner's own ID of the call; 0 when not known.
  int partnerCallOf(int id);
  // This account's ID of the partner's call `partnerCall`; 0 when none.
  int callOf(const std::string& partner, int partnerCall);
  std::vector<std::string> state() const;

 private:
  int nextId() { return nextId_++; }
  std::string onlineStatus(const std::string& handle);
  bool reachable(const std::string& handle);
  PeerMessage to(const std::string& handle, const std::string& verb);

  Outcome callCommand(const std::vector<std::string>& w, const std::string& command);
  Outcome appCommand(const std::vector<std::string>& w, const std::string& command,
                     const std::string& untrimmed, const CommandFaults& faults);
  Outcome userCommand(const std::vector<std::string>& w, const std::string& command,
                      const std::string& untrimmed);
  Outcome chatCommand(const std::vector<std::string>& w, const std::string& command,
                      const std::string& untrimmed);
  void endCall(Call& c, const std::string& status, Outcome& out);
  void closeStreamsWith(const std::string& partner, Outcome& out);
  void sendChat(const std::string& partner, const std::string& chat, const std::string& text,
                int id, Outcome& out);
  Outcome callEvent(const std::string& from, const standin::ControlLine& e);
  Outcome streamEvent(const std::string& from, const standin::ControlLine& e);
  Outcome contactEvent(const std::string& from, const standin::ControlLine& e);

  std::string me_;
  PeerDirectory& peers_;
  int nextId_;
  std::string version_;
  std::string audioIn_ = "Stand-in Microphone";
  std::string audioOut_ = "Stand-in Speakers";
  std::string videoIn_ = "Stand-in Camera";
  std::string answer_;
  std::string contactPolicy_;
  std::vector<std::string> directory_;
  CallBook calls_;
  AppStreams app_;
  ChatBook chats_;
  ContactBook contacts_;
};

}  // namespace skstandin
