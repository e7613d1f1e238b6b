#pragma once
// A text as a Python string literal that reads back as exactly that text: single quotes, the
// quote and the backslash escaped, every byte below 0x20 and 0x7F as \xNN; bytes of 0x80 and
// above stay (the script file is written as UTF-8 from the Windows-1252 text, so they read back
// as the same characters). Whatever the text holds, it stays one literal: it never ends the
// string. Any thread; no state.
#include <string>
#include <string_view>

namespace jsstandin {

std::string pythonStringLiteral(std::string_view text);

}  // namespace jsstandin
