/*
 * Keeps chats by name and messages in the order they were added; since dialogName() gives a pair
 * the same name each time, dialog() can be called repeatedly without making a second chat.
 */
#include "chat_book.h"

namespace skstandin {

std::string dialogName(const std::string& me, const std::string& partner) {
  // FNV-1a over the pair, lower handle first, so both sides derive the same digits.
  const std::string& a = me < partner ? me : partner;
  const std::string& b = me < partner ? partner : me;
  uint64_t h = 1469598103934665603ull;
  for (char c : a + "/" + b) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string digits(16, '0');
  // Fills from the last digit backwards, so leading zeros stay: 0x2f ends as fourteen zeros and
  // "2f".
  for (int i = 15; i >= 0; --i, h >>= 4) digits[size_t(i)] = kHex[h & 15];
  // The digits match on both sides but the names don't: bob sees "#bob/$ann;..." and ann sees
  // "#ann/$bob;...".
  return "#" + me + "/$" + partner + ";" + digits;
}

std::string ChatBook::dialog(const std::string& partner) {
  const std::string name = dialogName(me_, partner);
  chats_.emplace(name, partner);
  return name;
}

std::string ChatBook::partnerOf(const std::string& chat) const {
  auto it = chats_.find(chat);
  return it == chats_.end() ? std::string() : it->second;
}

ChatMessage& ChatBook::add(ChatMessage m) {
  messages_.push_back(std::move(m));
  // The reference, like a pointer from find(), holds only until the next add(), which may move the
  // vector's storage.
  return messages_.back();
}

const ChatMessage* ChatBook::find(int id) const {
  for (const ChatMessage& m : messages_)
    if (m.id == id) return &m;
  return nullptr;
}

std::vector<int> ChatBook::byAuthor(const std::string& author) const {
  std::vector<int> out;
  for (const ChatMessage& m : messages_)
    if (m.from == author) out.push_back(m.id);
  return out;
}

}  // namespace skstandin
