#pragma once
// FOURCC codes: four 8-bit characters in one 32-bit value, the first character in the lowest
// byte (the mmioFOURCC order), and their four-character texts.
//
// Threads: free functions on values; any thread. Never touches a file or a setting.
#include <cstdint>
#include <string>
#include <string_view>

using FOURCC = uint32_t;

constexpr FOURCC mmioFOURCC(char c0, char c1, char c2, char c3) {
  return FOURCC(uint8_t(c0)) | FOURCC(uint8_t(c1)) << 8 | FOURCC(uint8_t(c2)) << 16 |
         FOURCC(uint8_t(c3)) << 24;
}

// The stream types and the compressor type of the AVI files.
inline constexpr FOURCC streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
inline constexpr FOURCC streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');
inline constexpr FOURCC ICTYPE_VIDEO = mmioFOURCC('v', 'i', 'd', 'c');
// The handler of uncompressed frames.
inline constexpr FOURCC FOURCC_DIB = mmioFOURCC('D', 'I', 'B', ' ');

// Exactly four characters, else "(stringToFOURCC) Invalid string, not 4 characters in length.".
FOURCC stringToFOURCC(std::string_view text);
// The four characters, lowest byte first (a zero byte stays a zero character).
std::string FOURCCToString(FOURCC code);
