// Feeds arbitrary files to the fake capture device's WAV reader (a test or a program points the
// device at any file): each is refused with libsndfile's text or read to its first channel at a
// positive rate, never a crash, a hang or a huge allocation.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "media/fake_sound_devices.h"

namespace {

// The file the input is written to, in a folder of the run's own that goes when it ends.
std::string scratchFile() { return fuzz::temporaryFolder("fake_capture_wav_fuzz") + "/input.wav"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = scratchFile();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  int32_t rate = 0;
  std::vector<int16_t> samples;
  std::string error;
  if (readWavFirstChannel(file, rate, samples, error))
    fuzz::require(rate > 0, "a file that is read has a positive rate");
  else
    fuzz::require(!error.empty(), "a refused file names why");
  return 0;
}
