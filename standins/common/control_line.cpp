/*
 * Converts control lines between text and a verb, key=value items and plain words. Parsing splits
 * at blanks and "=" first and decodes each piece afterwards, so an escaped blank or "=" does not
 * act as a separator; formatting encodes the pieces to keep that true.
 */
#include "control_line.h"

namespace standin {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Bytes from 0x80 up are not escaped, so UTF-8 text passes as it is; the parameter must be
// unsigned, or a signed char would make them negative and match c <= 0x20.
bool needsEscape(unsigned char c) { return c <= 0x20 || c == 0x7F || c == '=' || c == '%'; }

}  // namespace

bool ControlLine::has(std::string_view key) const {
  for (const auto& [k, v] : args)
    if (k == key) return true;
  return false;
}

std::string ControlLine::get(std::string_view key, const std::string& otherwise) const {
  for (const auto& [k, v] : args)
    if (k == key) return v;
  return otherwise;
}

long long ControlLine::number(std::string_view key, long long otherwise) const {
  const std::string text = get(key);
  // Fifteen digits reach at most 999999999999999, which fits a long long, so the loop below cannot
  // overflow. A sign is refused as a non-digit.
  if (text.empty() || text.size() > 15) return otherwise;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return otherwise;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Changes only the first item with the key, the one get() returns; parsed lines may repeat a key.
ControlLine& ControlLine::set(std::string key, std::string value) {
  for (auto& [k, v] : args)
    if (k == key) {
      v = std::move(value);
      return *this;
    }
  args.emplace_back(std::move(key), std::move(value));
  return *this;
}

std::string percentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (needsEscape(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

bool percentDecode(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" fails here, while "%41" gives 4 * 16 + 1 = 65,
    // "A".
    if (i + 2 >= text.size()) return false;
    const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

bool parseControlLine(std::string_view line, ControlLine& out) {
  out = ControlLine();
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  size_t pos = 0;
  bool first = true;
  while (pos < line.size()) {
    if (line[pos] == ' ' || line[pos] == '\t') {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    const std::string_view item = line.substr(pos, end - pos);
    pos = end;
    if (first) {
      first = false;
      if (!percentDecode(item, out.verb)) return false;
      continue;
    }
    // The first "=" divides the item: "a=b=c" gives key "a" and value "b=c".
    const size_t eq = item.find('=');
    std::string value;
    if (eq == std::string_view::npos) {
      if (!percentDecode(item, value)) return false;
      out.words.push_back(std::move(value));
      continue;
    }
    std::string key;
    if (eq == 0 || !percentDecode(item.substr(0, eq), key) ||
        !percentDecode(item.substr(eq + 1), value))
      return false;
    out.args.emplace_back(std::move(key), std::move(value));
  }
  return !out.verb.empty();
}

std::string formatControlLine(const ControlLine& line) {
  std::string out = percentEncode(line.verb);
  for (const auto& [k, v] : line.args) out += " " + percentEncode(k) + "=" + percentEncode(v);
  // An empty word has no written form, as it would be read back as mere blanks, so it is left out.
  for (const auto& w : line.words)
    if (!w.empty()) out += " " + percentEncode(w);
  return out;
}

}  // namespace standin
