/*
 * Turns the text a browser's DevTools end point sends into checked values, in the order a
 * connection meets them: the address from the process output, the end of the upgrade head, then
 * each message, with Base64 text decoded to bytes. The first two readers take everything received
 * so far and rescan it from its start, so they keep no state between calls. Each reader reports a
 * refusal through its return value, and its outputs count only on success.
 */
#include "webui/devtools_wire.h"

#include <openssl/evp.h>

#include <cctype>

namespace webui {

namespace {

constexpr std::string_view kListening = "DevTools listening on ws://";
constexpr size_t kMaxUpgradeHead = 16 * 1024;

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The deepest nesting of arrays and objects, outside strings; stops counting past the limit.
int nestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  // Brackets inside strings must not count, so quotes and backslashes are followed: in "a\"[" the
  // escaped quote leaves the string open and the bracket is skipped. Whether brackets pair up is
  // left to the parser.
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > kDevToolsMaxDepth) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

bool findDevToolsEndpoint(std::string_view output, DevToolsEndpoint& endpoint) {
  // A listening line that fails a check only moves the search on, so a later acceptable line is
  // still found.
  for (size_t at = output.find(kListening); at != std::string_view::npos;
       at = output.find(kListening, at + 1)) {
    std::string_view rest = output.substr(at + kListening.size());
    const size_t end = rest.find_first_of("\r\n");
    // A cut line could give a shortened id that passes the checks below.
    if (end == std::string_view::npos) return false;  // the line is not whole yet
    rest = rest.substr(0, end);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) continue;
    const std::string_view hostPort = rest.substr(0, slash);
    const std::string_view path = rest.substr(slash);
    constexpr std::string_view kHost = "127.0.0.1:";
    if (hostPort.substr(0, kHost.size()) != kHost) continue;
    const std::string_view port = hostPort.substr(kHost.size());
    // At least one digit and at most five keep std::stoi from throwing; 99999 still gets through
    // here and is refused by the range test.
    if (!allDigits(port) || port.size() > 5) continue;
    const int number = std::stoi(std::string(port));
    if (number < 1 || number > 65535) continue;
    constexpr std::string_view kPath = "/devtools/browser/";
    if (path.substr(0, kPath.size()) != kPath || path.size() == kPath.size()) continue;
    bool plain = true;
    for (char c : path.substr(kPath.size()))
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') plain = false;
    if (!plain) continue;
    endpoint.port = number;
    endpoint.path = std::string(path);
    return true;
  }
  return false;
}

UpgradeAnswer readUpgradeAnswer(std::string_view bytes, std::string_view expectedAccept,
                                size_t& headLength) {
  // The limit counts the blank line: 16384 bytes without one are still Incomplete, one byte more
  // is Refused.
  const size_t end = bytes.find("\r\n\r\n");
  if (end == std::string_view::npos)
    return bytes.size() > kMaxUpgradeHead ? UpgradeAnswer::Refused : UpgradeAnswer::Incomplete;
  if (end + 4 > kMaxUpgradeHead) return UpgradeAnswer::Refused;
  const std::string_view head = bytes.substr(0, end);
  size_t lineEnd = head.find("\r\n");
  // The status code stands at offsets 9 to 11, so a longer line must have a space at 12; "HTTP/1.1
  // 1010" is refused by that.
  const std::string_view status = head.substr(0, lineEnd);
  // "HTTP/1.1 101 Switching Protocols"
  if (status.substr(0, 9) != "HTTP/1.1 " || status.substr(9, 3) != "101" ||
      (status.size() > 12 && status[12] != ' '))
    return UpgradeAnswer::Refused;
  bool accepted = false;
  // lineEnd is the CR LF before the next field and becomes npos on the last one. A head that is a
  // status line alone skips the loop and is refused for its missing accept value.
  while (lineEnd != std::string_view::npos) {
    const size_t from = lineEnd + 2;
    lineEnd = head.find("\r\n", from);
    const std::string_view line = head.substr(
        from, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - from);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return UpgradeAnswer::Refused;
    if (lower(line.substr(0, colon)) == "sec-websocket-accept") {
      // A second accept field is refused even when its value matches. The name ignores case, but
      // the trimmed value must match exactly.
      if (accepted || trimmed(line.substr(colon + 1)) != expectedAccept)
        return UpgradeAnswer::Refused;
      accepted = true;
    }
  }
  if (!accepted) return UpgradeAnswer::Refused;
  headLength = end + 4;
  return UpgradeAnswer::Accepted;
}

bool parseDevToolsMessage(std::string_view utf8, DevToolsMessage& message) {
  message = DevToolsMessage();
  // Depth is measured on the raw text first, so no JSON tree is built from a message nested too
  // deep.
  if (nestingDepth(utf8) > kDevToolsMaxDepth) return false;
  // With exceptions switched off, bad JSON gives a discarded value, which the object test refuses
  // too.
  nlohmann::json j = nlohmann::json::parse(utf8.begin(), utf8.end(), nullptr, false);
  if (!j.is_object()) return false;
  if (auto s = j.find("sessionId"); s != j.end()) {
    if (!s->is_string()) return false;
    message.sessionId = s->get<std::string>();
  }
  const auto id = j.find("id");
  const auto method = j.find("method");
  if (id != j.end()) {
    // An unsigned id beyond int64_t, such as 18446744073709551615, converts to -1 and is refused
    // here as well.
    if (!id->is_number_integer() || id->get<int64_t>() <= 0) return false;
    message.id = id->get<int64_t>();
    const auto result = j.find("result");
    const auto error = j.find("error");
    // An error wins over a result beside it. The body is still set to an empty object, so it is an
    // object in every accepted message.
    if (error != j.end()) {
      if (!error->is_object()) return false;
      message.failed = true;
      if (auto m = error->find("message"); m != error->end() && m->is_string())
        message.errorText = m->get<std::string>();
      else
        message.errorText = "error";
      message.body = nlohmann::json::object();
      return true;
    }
    if (result == j.end() || !result->is_object()) return false;
    message.body = std::move(*result);
    return true;
  }
  if (method == j.end() || !method->is_string() || method->get_ref<const std::string&>().empty())
    return false;
  message.isEvent = true;
  message.method = method->get<std::string>();
  const auto params = j.find("params");
  if (params == j.end()) {
    message.body = nlohmann::json::object();
    return true;
  }
  if (!params->is_object()) return false;
  message.body = std::move(*params);
  return true;
}

bool decodeDevToolsBase64(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) return false;
  if (text.empty()) return true;
  size_t padding = 0;
  if (text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  // Everything before the padding must be of the alphabet, so a '=' elsewhere is refused: "AB=C"
  // counts one padding character and fails at its third.
  for (size_t i = 0; i + padding < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '/') return false;
  }
  std::string out(text.size() / 4 * 3, '\0');
  // EVP_DecodeBlock writes padding as zero bytes, which are cut off afterwards: "TWE=" gives n = 3
  // with one padding character, leaving the two bytes "Ma".
  const int n =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
  if (n < 0 || size_t(n) < padding) return false;
  out.resize(size_t(n) - padding);
  bytes = std::move(out);
  return true;
}

}  // namespace webui
