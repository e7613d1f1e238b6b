/*
 * Splits an incoming text into an optional command ID and a command, and puts that ID back in
 * front of the reply.
 */
#include "command_text.h"

#include <cstring>

#include "rtl/sysutils.h"

namespace skstandin {

std::string copyDataText(const void* data, size_t size) {
  if (!data || size == 0) return {};
  const char* bytes = static_cast<const char*>(data);
  // The search is bounded by size, so a text without a NUL is taken whole.
  const void* nul = std::memchr(bytes, 0, size);
  return std::string(bytes, nul ? static_cast<const char*>(nul) - bytes : size);
}

CommandText splitCommandText(std::string_view text) {
  CommandText out;
  const std::string trimmed = Trim(text);
  if (trimmed.empty() || trimmed[0] != '#') {
    out.command = trimmed;
    return out;
  }
  out.hasId = true;
  // "# 12  PING " gives ID "12" and command "PING"; "#12" gives the ID and an empty command. hasId
  // stays true even when "#" stands alone.
  const std::string rest = Trim(std::string_view(trimmed).substr(1));
  const size_t blank = rest.find(' ');
  if (blank == std::string::npos) {
    out.id = rest;
    return out;
  }
  out.id = rest.substr(0, blank);
  out.command = Trim(std::string_view(rest).substr(blank + 1));
  return out;
}

std::string prefixedReply(const CommandText& text, const std::string& reply) {
  return text.hasId ? "#" + text.id + " " + reply : reply;
}

}  // namespace skstandin
