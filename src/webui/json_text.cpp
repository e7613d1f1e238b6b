/*
 * Builds JSON text by appending to one string, and turns UTF-8 from outside into Windows-1252. The
 * adding methods first go through a shared step that places the comma and the key, steered by a
 * single flag that the begin and end calls set.
 */
#include "webui/json_text.h"

#include "rtl/windows_1252.h"

namespace webui {

std::string textFromUtf8(std::string_view utf8) {
  std::string out;
  uint32_t bad = 0;
  if (!rtl::utf8ToWindows1252(utf8, out, bad)) {
    // A character Windows-1252 has no byte for becomes '?', as a Windows edit's ANSI text does.
    out.clear();
    // Converts character by character, the lead byte giving the length: 0xE4 >> 4 is 14, so three
    // bytes are tried together and give one '?', not three.
    for (size_t i = 0; i < utf8.size();) {
      const unsigned char c = static_cast<unsigned char>(utf8[i]);
      size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
      std::string one;
      if (rtl::utf8ToWindows1252(utf8.substr(i, n), one, bad))
        out += one;
      else
        out += '?';
      i += n;
    }
  }
  return out;
}

// One flag is enough for nesting: a closed container was itself an element, so what follows it
// needs a comma. In {"a":[],"b":1} endArray clears the flag and "b" gets its comma.
void JsonText::member(std::string_view key) {
  if (!first_) out_ += ',';
  first_ = false;
  if (!key.empty()) {
    quoted(key);
    out_ += ':';
  }
}

void JsonText::quoted(std::string_view utf8) {
  static const char* const kHex = "0123456789abcdef";
  out_ += '"';
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 15];
        } else {
          out_ += char(c);
        }
    }
  }
  out_ += '"';
}

JsonText& JsonText::beginObject(std::string_view key) {
  member(key);
  out_ += '{';
  first_ = true;
  return *this;
}

JsonText& JsonText::endObject() {
  out_ += '}';
  first_ = false;
  return *this;
}

JsonText& JsonText::beginArray(std::string_view key) {
  member(key);
  out_ += '[';
  first_ = true;
  return *this;
}

JsonText& JsonText::endArray() {
  out_ += ']';
  first_ = false;
  return *this;
}

JsonText& JsonText::text(std::string_view key, std::string_view value) {
  member(key);
  quoted(rtl::windows1252ToUtf8(value));
  return *this;
}

JsonText& JsonText::number(std::string_view key, int64_t value) {
  member(key);
  out_ += std::to_string(value);
  return *this;
}

JsonText& JsonText::boolean(std::string_view key, bool value) {
  member(key);
  out_ += value ? "true" : "false";
  return *this;
}

JsonText& JsonText::null(std::string_view key) {
  member(key);
  out_ += "null";
  return *this;
}

JsonText& JsonText::raw(std::string_view key, std::string_view json) {
  member(key);
  out_ += json;
  return *this;
}

}  // namespace webui
