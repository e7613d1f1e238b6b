/*
 * Converts between two rates by halving, doubling or copying, running each sample through the
 * low-pass of its direction. The byte entry point unpacks 16-bit samples, hands them to resample
 * and packs the result again. Because the filters keep their state between calls, the buffers of
 * one stream must arrive in order and without gaps.
 */
#include "media/audio_resample.h"

#include <cmath>
#include <cstring>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// c[0] to c[17] (the centre tap); the other half mirrors them.
constexpr long double kHalf[18] = {
    -0.0063600959L, -0.0000766262L, 0.0076912856L,  0.0050564148L, -0.0083598122L, -0.010400905L,
    0.008696002L,   0.020170502L,   -0.0027560785L, -0.030034777L, -0.0089075034L, 0.041715767L,
    0.034108155L,   -0.050732918L,  -0.086097546L,  0.057914939L,  0.31170085L,    0.4402931L};

}  // namespace

std::vector<long double> TAudioResample::interpolationCoefficients() {
  std::vector<long double> c(35);
  // Index 17 is its own mirror, so the 18 stored values fill all 35 taps.
  for (size_t i = 0; i < 18; ++i) c[i] = c[34 - i] = kHalf[i];
  return c;
}

TAudioResample::TAudioResample(int channels, int bitsPerSample)
    : up_(interpolationCoefficients()), down_(interpolationCoefficients()) {
  if (channels != 1 || bitsPerSample != 16)
    throw Exception(
        "(TAudioResample.Create) Only single channel data with 16 bits per sample is valid at "
        "the current time.");
}

void TAudioResample::resample(const std::vector<long double>& input, int sourceRate, int targetRate,
                              std::vector<long double>& output) {
  // Trunc cuts toward zero: any ratio from 2 up to (not including) 3 counts as two.
  const bool down = targetRate != 0 && sourceRate / targetRate == 2;
  const bool up = sourceRate != 0 && targetRate / sourceRate == 2;
  if (!down && !up && sourceRate != targetRate)
    throw Exception("(TAudioResample.resample) Invalid sample rate pair: " + IntToStr(sourceRate) +
                    ", " + IntToStr(targetRate));
  // Equal rates bypass both filters, so their state is left as it was.
  if (sourceRate == targetRate) {
    output = input;
    return;
  }
  if (down) {
    // Each call starts its keep-one, drop-one pattern at index 0; an odd count would shift that
    // pattern between consecutive buffers.
    if (input.size() % 2 != 0)
      throw Exception(
          "(TAudioResample.resample) Can not down sample an audio buffer with an odd number of "
          "samples.");
    // The pass band ends at 0.18 and the stop band starts at 0.25 of the source rate: what the
    // halved rate cannot carry is gone before every second sample is dropped.
    output.resize(input.size() / 2);
    for (size_t i = 0; i < input.size(); ++i) {
      // The filter must see the dropped samples too, since they shape the outputs that are kept.
      const long double y = down_.filter(input[i]);
      if (i % 2 == 0) output[i / 2] = y;
    }
    return;
  }
  const size_t factor = size_t(targetRate / sourceRate);
  output.assign(input.size() * factor, 0.0L);
  // Samples a, b, c become a, 0, b, 0, c, 0; the filter then fills the zeros in with interpolated
  // values.
  for (size_t i = 0; i < input.size(); ++i) output[i * factor] = input[i];
  for (long double& y : output) y = up_.filter(y);
}

void TAudioResample::resampleByteBuffer(const void* data, int lengthInBytes, int sourceRate,
                                        int targetRate, std::vector<uint8_t>& output) {
  output.clear();
  if (!data || lengthInBytes < 1) return;
  if (lengthInBytes % 2 != 0)
    throw Exception(
        "(TAudioResample.resampleByteBuffer) The buffer length is not an even multiple of 2.  "
        "Are you sure the contained audio data is single channel and 16 bits per sample?");
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::vector<long double> in(size_t(lengthInBytes) / 2), out;
  // The low byte comes first: 0x34, 0x12 gives 4660, and 0xFF, 0xFF gives -1 through the signed
  // cast.
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  resample(in, sourceRate, targetRate, out);
  std::vector<uint8_t> result(out.size() * 2);
  for (size_t i = 0; i < out.size(); ++i) {
    // The fraction is cut before the range test, so 32767.9 passes as 32767. The filter can
    // overshoot on input near full scale, and such a value raises instead of wrapping round.
    // Output was cleared at the start and is assigned only at the end, so it stays empty then.
    const long double v = std::trunc(out[i]);
    if (v < -32768.0L || v > 32767.0L) throw ERangeError("Range check error");
    const auto s = uint16_t(int16_t(v));
    result[2 * i] = uint8_t(s & 0xFF);
    result[2 * i + 1] = uint8_t(s >> 8);
  }
  output = std::move(result);
}
