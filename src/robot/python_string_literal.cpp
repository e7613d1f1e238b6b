#include "robot/python_string_literal.h"

#include "plat/paths.h"
#include "rtl/windows_1252.h"

namespace {

const char kHex[] = "0123456789abcdef";

void appendHex(std::string& out, const char* escape, uint32_t value, int digits) {
  out += escape;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
}

// The inside of a literal. highByte writes one byte of 0x80 and above.
template <typename HighByte>
std::string escapedInside(std::string_view text, HighByte highByte) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == '\'' || c == '"') {
      out += '\\';
      out += ch;
    } else if (c == '$') {
      // A placeholder label "[$...$]" never appears inside a literal, so filling the labels of
      // a script never reaches into a value that was put there before.
      appendHex(out, "\\x", c, 2);
    } else if (c < 0x20 || c == 0x7F) {
      appendHex(out, "\\x", c, 2);
    } else if (c >= 0x80) {
      highByte(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::string pythonStringLiteral(std::string_view text) {
  return "'" +
         escapedInside(text,
                       [](std::string& out, unsigned char c) {
                         const uint32_t code = rtl::windows1252(c).codePoint;
                         if (code < 0x100)
                           appendHex(out, "\\x", code, 2);
                         else
                           appendHex(out, "\\u", code, 4);
                       }) +
         "'";
}

std::string escapePathForPython(std::string_view path, bool quote) {
  std::string os = plat::toOsPath(path);
  if (os.size() > 1 && os.back() == '/') os.pop_back();
  const std::string inside =
      escapedInside(os, [](std::string& out, unsigned char c) { appendHex(out, "\\udc", c, 2); });
  return quote ? "\"" + inside + "\"" : inside;
}
