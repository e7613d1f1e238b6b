// The sound subsystem's sample conversions: the A-law expansion against the telephone rule.
#include "media/audio_sample_conversions.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The telephone A-law expansion as its reference code writes it: quantisation step, segment,
// bias and shift, independent of the unit's own formulation.
int referenceALawSample(int aLaw) {
  aLaw ^= 0x55;
  int t = (aLaw & 0x0F) << 4;
  const int segment = (aLaw & 0x70) >> 4;
  switch (segment) {
    case 0: t += 8; break;
    case 1: t += 0x108; break;
    default: t += 0x108; t <<= segment - 1;
  }
  return (aLaw & 0x80) ? t : -t;
}

TEST(ALaw, EveryCodeFollowsTheTelephoneRule) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const int16_t sample = aLawToLinear(uint8_t(code));
    EXPECT_EQ(sample, referenceALawSample(code));
    // The sign bit alone mirrors the sample.
    EXPECT_EQ(aLawToLinear(uint8_t(code ^ 0x80)), -sample);
    EXPECT_LE(std::abs(sample), 32256);
  }
  const struct {
    uint8_t code;
    int16_t sample;
  } named[] = {{0xD5, 8}, {0x55, -8}, {0xAA, 32256}, {0x2A, -32256}};
  for (const auto& n : named) EXPECT_EQ(aLawToLinear(n.code), n.sample) << int(n.code);
}

}  // namespace
