/*
 * Turns form or query text into decoded name and value pairs, looks values up in them, and escapes
 * values for HTML. The text is split while still encoded and each piece decoded afterwards, so a
 * "%26" inside a value becomes "&" only once it can no longer separate pairs.
 */
#include "form_fields.h"

#include "../rovio/request_reader.h"

namespace nsstandin {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string formDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      // Both digits must lie inside the text before they are read, so a trailing "%4" stays as it
      // is. "%4A" gives 4 * 16 + 10 = 74, the letter "J".
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

FormFields splitFormFields(std::string_view text) {
  FormFields out;
  for (const auto& [name, value] : rvstandin::splitParameters(text))
    out.emplace_back(formDecode(name), formDecode(value));
  return out;
}

std::string fieldValue(const FormFields& fields, std::string_view name) {
  for (const auto& [n, v] : fields)
    if (n == name) return v;
  return "";
}

std::string htmlEscape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // One pass over the input, so the "&" of an entity just added is not escaped again.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace nsstandin
