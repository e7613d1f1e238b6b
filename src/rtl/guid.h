#pragma once
// TGUID: a 128-bit identity with the text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  std::array<uint8_t, 8> D4{};

  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
  friend constexpr auto operator<=>(const TGUID&, const TGUID&) = default;

  // Parses a braced text at compile time (for interface constants); ill-formed text does not
  // compile.
  static consteval TGUID Literal(std::string_view s);
};

namespace rtl_detail {
constexpr bool parseGuid(std::string_view s, TGUID& out) {
  if (s.size() != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' ||
      s[19] != '-' || s[24] != '-')
    return false;
  bool ok = true;
  auto num = [&](size_t at, size_t digits) {
    uint32_t v = 0;
    for (size_t i = 0; i < digits; ++i) {
      char c = s[at + i];
      uint32_t d = 0;
      if (c >= '0' && c <= '9')
        d = uint32_t(c - '0');
      else if (c >= 'a' && c <= 'f')
        d = uint32_t(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        d = uint32_t(c - 'A' + 10);
      else
        ok = false;
      v = v * 16 + d;
    }
    return v;
  };
  TGUID g;
  g.D1 = num(1, 8);
  g.D2 = uint16_t(num(10, 4));
  g.D3 = uint16_t(num(15, 4));
  g.D4[0] = uint8_t(num(20, 2));
  g.D4[1] = uint8_t(num(22, 2));
  for (size_t i = 0; i < 6; ++i) g.D4[2 + i] = uint8_t(num(25 + 2 * i, 2));
  if (ok) out = g;
  return ok;
}
}  // namespace rtl_detail

consteval TGUID TGUID::Literal(std::string_view s) {
  TGUID g;
  if (!rtl_detail::parseGuid(s, g)) throw "malformed GUID literal";
  return g;
}

inline constexpr TGUID GUID_NULL{};

// Upper-case braced text.
std::string GUIDToString(const TGUID& g);
// Parses the braced text (either case); raises EConvertError "'<text>' is not a valid GUID value".
TGUID StringToGUID(std::string_view text);
bool TryStringToGUID(std::string_view text, TGUID& out);
inline bool IsEqualGUID(const TGUID& a, const TGUID& b) { return a == b; }
