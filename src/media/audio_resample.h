#pragma once
// TAudioResample: converts mono 16-bit PCM between two sample rates that differ by a factor of
// two (or are equal), buffer by buffer, with one 35-tap low-pass per direction whose state
// carries from one buffer to the next, so consecutive buffers come out as one signal. Halving
// runs the input through the low-pass (nothing above the new Nyquist folds back into the band)
// and keeps every second sample; doubling puts a zero after each sample and runs the result
// through the low-pass (the level comes out at about half the input's). Each filter delays by
// 17 samples of its rate.
//
// Threads: one thread at a time (one resampler per sound path); no locks. Never share one
// resampler between two paths.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/fir_filter.h"

class TAudioResample {
 public:
  // Only channels 1 and 16 bits per sample are accepted.
  TAudioResample(int channels, int bitsPerSample);

  // The 35 coefficients of the interpolation filter.
  static std::vector<long double> interpolationCoefficients();

  // Accepted pairs: trunc(source / target) == 2, source == target, trunc(target / source) == 2.
  void resample(const std::vector<long double>& input, int sourceRate, int targetRate,
                std::vector<long double>& output);
  // 16-bit signed little-endian samples in and out; a null pointer or a length below 1 gives an
  // empty output. The length must be even.
  void resampleByteBuffer(const void* data, int lengthInBytes, int sourceRate, int targetRate,
                          std::vector<uint8_t>& output);

  // The low-pass of each direction (for tests and for a path that starts anew).
  TFIRFilter& upFilter() { return up_; }
  TFIRFilter& downFilter() { return down_; }

 private:
  TFIRFilter up_;
  TFIRFilter down_;
};
