#pragma once
// A program's text as the client reads it: a text that starts with "#" carries a command ID
// ("#" dropped, the rest trimmed and split at the first blank into the ID and the command); the
// direct reply to it goes back as "#<ID> " + reply. Texts arrive with the NUL that travels with
// them. Outside input: never raises. Any thread; no state.
#include <string>
#include <string_view>

namespace skstandin {

struct CommandText {
  bool hasId = false;
  std::string id;
  std::string command;  // trimmed
};

// The bytes of a WM_COPYDATA text: everything before the first NUL.
std::string copyDataText(const void* data, size_t size);
CommandText splitCommandText(std::string_view text);
// The reply as it goes back to the sender of `text`.
std::string prefixedReply(const CommandText& text, const std::string& reply);

}  // namespace skstandin
