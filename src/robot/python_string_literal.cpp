#include "python_literal.h"

namespace jsstandin {

std::string pythonStringLiteral(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "'";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out + "'";
}

}  // namespace jsstandin
