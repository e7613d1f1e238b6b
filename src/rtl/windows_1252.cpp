#include "rtl/windows_1252.h"

#include <array>

namespace rtl {
namespace {

// Accent ranks: the order in which variants of one base letter sort.
enum Accent : uint8_t {
  none = 0,
  acute,
  grave,
  circumflex,
  diaeresis,
  tilde,
  ring,
  cedilla,
  stroke,
  caron,
  hook,
  ligature
};

// Code points of 0x80..0x9F; the unassigned bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D keep their
// own value, so that every byte has a character.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct Letter {
  unsigned char upper, lower;  // a byte without partner is given as both
  char base;                   // the ASCII letter it sorts with; 0 for after "z"
  Accent accent;
};

// The 8-bit letters with their case partners (0xC0..0xDE pair with 0xE0..0xFE below).
constexpr Letter kLetters[] = {
    {0x83, 0x83, 'f', hook},       {0x8A, 0x9A, 's', caron},      {0x8C, 0x9C, 'o', ligature},
    {0x8E, 0x9E, 'z', caron},      {0x9F, 0xFF, 'y', diaeresis},  {0xC0, 0xE0, 'a', grave},
    {0xC1, 0xE1, 'a', acute},      {0xC2, 0xE2, 'a', circumflex}, {0xC3, 0xE3, 'a', tilde},
    {0xC4, 0xE4, 'a', diaeresis},  {0xC5, 0xE5, 'a', ring},       {0xC6, 0xE6, 'a', ligature},
    {0xC7, 0xE7, 'c', cedilla},    {0xC8, 0xE8, 'e', grave},      {0xC9, 0xE9, 'e', acute},
    {0xCA, 0xEA, 'e', circumflex}, {0xCB, 0xEB, 'e', diaeresis},  {0xCC, 0xEC, 'i', grave},
    {0xCD, 0xED, 'i', acute},      {0xCE, 0xEE, 'i', circumflex}, {0xCF, 0xEF, 'i', diaeresis},
    {0xD0, 0xF0, 'd', stroke},     {0xD1, 0xF1, 'n', tilde},      {0xD2, 0xF2, 'o', grave},
    {0xD3, 0xF3, 'o', acute},      {0xD4, 0xF4, 'o', circumflex}, {0xD5, 0xF5, 'o', tilde},
    {0xD6, 0xF6, 'o', diaeresis},  {0xD8, 0xF8, 'o', stroke},     {0xD9, 0xF9, 'u', grave},
    {0xDA, 0xFA, 'u', acute},      {0xDB, 0xFB, 'u', circumflex}, {0xDC, 0xFC, 'u', diaeresis},
    {0xDD, 0xFD, 'y', acute},      {0xDE, 0xFE, 0, none},         {0xDF, 0xDF, 's', ligature},
};

// Letters without case that sort by their byte: feminine and masculine ordinals, micro sign.
constexpr unsigned char kCaselessLetters[] = {0xAA, 0xB5, 0xBA};

// Built while compiling: a constant with no start-up guard to pass on every look-up.
struct Table {
  std::array<Windows1252Char, 256> chars{};
  constexpr Table() {
    for (int c = 0; c < 256; ++c) {
      Windows1252Char& e = chars[size_t(c)];
      e.upper = e.lower = static_cast<unsigned char>(c);
      e.codePoint = c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : uint32_t(c);
      e.secondary = none;
      if (c >= 'a' && c <= 'z') e.upper = static_cast<unsigned char>(c - 32);
      if (c >= 'A' && c <= 'Z') e.lower = static_cast<unsigned char>(c + 32);
      e.letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      // Everything that is no 8-bit letter keeps the order of its lower-case byte.
      e.primary = uint16_t(e.lower << 8);
    }
    for (unsigned char c : kCaselessLetters) chars[c].letter = true;
    for (const Letter& l : kLetters) {
      const uint16_t primary = l.base ? uint16_t(l.base << 8) : uint16_t(('z' << 8) | 1);
      for (unsigned char c : {l.upper, l.lower}) {
        Windows1252Char& e = chars[c];
        e.upper = l.upper;
        e.lower = l.lower;
        e.primary = primary;
        e.secondary = l.accent;
        e.letter = true;
      }
    }
  }
};

constexpr Table kTable;

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// The next code point of strict UTF-8 at text[i]; false for a malformed sequence.
bool nextCodePoint(std::string_view text, size_t& i, uint32_t& cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  size_t extra = 0;
  uint32_t min = 0;
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  } else if ((b0 & 0xE0) == 0xC0) {
    cp = b0 & 0x1F, extra = 1, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    cp = b0 & 0x0F, extra = 2, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    cp = b0 & 0x07, extra = 3, min = 0x10000;
  } else {
    return false;
  }
  if (i + extra >= text.size()) return false;
  for (size_t k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += extra + 1;
  return true;
}

}  // namespace

namespace detail {
constinit const std::array<Windows1252Char, 256> kWindows1252Chars = kTable.chars;
}  // namespace detail

bool windows1252FromCodePoint(uint32_t codePoint, unsigned char& c) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    c = static_cast<unsigned char>(codePoint);
    return true;
  }
  for (int k = 0; k < 32; ++k) {
    if (kHighControls[k] == codePoint) {
      c = static_cast<unsigned char>(0x80 + k);
      return true;
    }
  }
  return false;
}

std::string windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char ch : text) appendUtf8(out, windows1252(static_cast<unsigned char>(ch)).codePoint);
  return out;
}

bool utf8ToWindows1252(std::string_view utf8, std::string& out, uint32_t& badCodePoint) {
  out.clear();
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = 0;
    if (!nextCodePoint(utf8, i, cp)) {
      badCodePoint = 0xFFFFFFFFu;
      return false;
    }
    unsigned char c = 0;
    if (!windows1252FromCodePoint(cp, c)) {
      badCodePoint = cp;
      return false;
    }
    out += char(c);
  }
  return true;
}

}  // namespace rtl
