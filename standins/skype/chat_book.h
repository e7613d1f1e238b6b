#pragma once
// The account's chats (one dialog per partner, named "#<me>/$<partner>;<16 hex digits>") and
// their messages in arrival order, with author, body as sent (never trimmed), status and time.
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace skstandin {

struct ChatMessage {
  int id = 0;
  std::string chat;
  std::string from;
  std::string fromName;
  std::string body;
  std::string status;  // SENT (own) or RECEIVED
  int64_t timestamp = 0;
};

class ChatBook {
 public:
  explicit ChatBook(std::string me) : me_(std::move(me)) {}

  // The dialog chat with `partner`, made when missing.
  std::string dialog(const std::string& partner);
  // The partner of a chat this account has; "" when it has none of that name.
  std::string partnerOf(const std::string& chat) const;
  ChatMessage& add(ChatMessage m);
  const ChatMessage* find(int id) const;
  std::vector<int> byAuthor(const std::string& author) const;
  const std::vector<ChatMessage>& messages() const { return messages_; }
  const std::map<std::string, std::string>& chats() const { return chats_; }

 private:
  std::string me_;
  std::map<std::string, std::string> chats_;  // name -> partner
  std::vector<ChatMessage> messages_;
};

// "#<me>/$<partner>;" + 16 lower-case hex digits that depend on the pair only.
std::string dialogName(const std::string& me, const std::string& partner);

}  // namespace skstandin
