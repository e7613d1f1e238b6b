#pragma once
// How the desktop tests and their helper process show bytes to each other in text lines.
#include <cstdint>
#include <string>

namespace desktoptest {

// FNV-1a of the bytes: a short fingerprint of a whole payload.
inline uint64_t fnv(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Lower-case hex of the bytes.
inline std::string hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace desktoptest
