/*
 * Adds two equally long sound buffers sample by sample. The public function checks the format and
 * sizes, then picks the sample type and the way of adding for the width, and the mixSamples
 * template runs the shared loop.
 */
#include "moviemaker/sample_mixing.h"

#include <cstring>
#include <string>

#include "rtl/exception.h"

namespace {

const std::string kWhere = "(mixWaveDataByteArraysAsSamples) ";

// Sums n samples of type T of a and b into out with `sum` (the width's own arithmetic).
template <class T, class Sum>
void mixSamples(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n, Sum sum) {
  for (size_t i = 0; i < n; ++i) {
    T x, y;
    // The buffers are plain bytes, so samples are copied in and out with memcpy rather than read
    // through a cast pointer, which could break alignment and aliasing rules.
    std::memcpy(&x, a + i * sizeof(T), sizeof(T));
    std::memcpy(&y, b + i * sizeof(T), sizeof(T));
    const T v = sum(x, y);
    std::memcpy(out + i * sizeof(T), &v, sizeof(T));
  }
}

}  // namespace

void mixWaveDataByteArraysAsSamples(const WAVEFORMATEX& format, const std::vector<uint8_t>& a,
                                    const std::vector<uint8_t>& b, std::vector<uint8_t>& result,
                                    uint8_t mixingStrategy) {
  // result must be a different vector from a and b, because it is emptied before they are read.
  result.clear();
  if (a.size() != b.size()) throw Exception(kWhere + "The byte arrays are not the same size.");
  if (format.nChannels == 0) throw Exception(kWhere + "Number of channels is 0.");
  const int bits = format.wBitsPerSample;
  if (bits != 8 && bits != 16 && bits != 32)
    throw Exception(kWhere + "Number of bits per sample is not 8, 16, or 32.");
  if (format.nSamplesPerSec == 0) throw Exception(kWhere + "Sample rate is 0.");
  const size_t sampleBytes = size_t(bits / 8);
  if (a.size() % sampleBytes != 0)
    throw Exception(kWhere +
                    "The number of bytes in the input arrays is not an even multiple of the "
                    "bits-per-sample value.");
  const size_t n = a.size() / sampleBytes;
  if (n == 0) return;
  if (mixingStrategy != 0)
    throw Exception(bits == 8    ? "(mixWaveDataByteArraysAsSamples) Invalid mixing strategy."
                    : bits == 16 ? "(mixWaveDataSmallIntArrays) Invalid mixing strategy."
                                 : "(mixWaveDataIntegerArrays) Invalid mixing strategy.");
  result.resize(a.size());
  switch (bits) {
    case 8:
      // The sum is formed as int and then cut to 8 bits: 200 + 100 = 300 is stored as 44.
      mixSamples<uint8_t>(a.data(), b.data(), result.data(), n,
                          [](uint8_t x, uint8_t y) { return uint8_t(x + y); });
      break;
    case 16:
      // Here 30000 + 10000 = 40000 wraps to -25536.
      mixSamples<int16_t>(a.data(), b.data(), result.data(), n,
                          [](int16_t x, int16_t y) { return int16_t(uint16_t(x + y)); });
      break;
    default:
      // int32_t has no wider type to be promoted to, and signed overflow is undefined, so the
      // builtin does the addition and reports whether it fitted.
      mixSamples<int32_t>(a.data(), b.data(), result.data(), n, [](int32_t x, int32_t y) {
        int32_t v;
        if (__builtin_add_overflow(x, y, &v)) throw EIntOverflow("Arithmetic overflow");
        return v;
      });
      break;
  }
}
