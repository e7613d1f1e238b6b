#pragma once
// 16-bit PCM bytes for the sound tests: a run of one sample value, and the samples of bytes.
#include <cstdint>
#include <cstring>
#include <vector>

namespace mediatest {

inline std::vector<uint8_t> constant(int16_t value, int32_t count) {
  std::vector<uint8_t> bytes(size_t(count) * 2);
  for (int32_t i = 0; i < count; ++i) std::memcpy(bytes.data() + 2 * i, &value, 2);
  return bytes;
}

inline std::vector<int16_t> asSamples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

}  // namespace mediatest
