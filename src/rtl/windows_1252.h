#pragma once
// The fixed Windows-1252 character table that every 8-bit text of the system follows: the
// case pairs, the order of letters (an accented letter sorts with its base letter), the
// letter and digit classes, and the Unicode code point of every byte, with the conversions
// to and from UTF-8 built on it. The table is a constant: any thread may read it; it never
// depends on the machine's locale.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

struct Windows1252Char {
  unsigned char upper;  // the upper-case partner, or the byte itself
  unsigned char lower;  // the lower-case partner, or the byte itself
  uint16_t primary;     // order without regard to accents and case
  uint8_t secondary;    // accent rank among bytes of the same primary weight (0: none)
  bool letter;          // a letter (ASCII or 8-bit)
  uint32_t codePoint;   // Unicode code point (the five unassigned bytes keep their value)
};

namespace detail {
extern const std::array<Windows1252Char, 256> kWindows1252Chars;
}  // namespace detail

// The entry of one byte (inline: the case mappings and comparisons look up every byte).
inline const Windows1252Char& windows1252(unsigned char c) { return detail::kWindows1252Chars[c]; }

// The byte of a Unicode code point; false when Windows-1252 has no byte for it.
bool windows1252FromCodePoint(uint32_t codePoint, unsigned char& c);

// Every byte as UTF-8.
std::string windows1252ToUtf8(std::string_view text);
// UTF-8 back to Windows-1252. False when the text is no valid UTF-8 or holds a character
// outside Windows-1252; badCodePoint is then that character (0xFFFFFFFF for invalid UTF-8)
// and out holds the text before it.
bool utf8ToWindows1252(std::string_view utf8, std::string& out, uint32_t& badCodePoint);

}  // namespace rtl
