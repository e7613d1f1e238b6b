#pragma once
// Little-endian 32-bit fields of the media files (options records, AVI chunks), read from and
// written to bytes one by one, whatever the machine's own order.
//
// Threads: pure functions; any thread. Never reads or writes past the four bytes.
#include <cstdint>
#include <string>

inline uint32_t readLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void appendLe32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}
