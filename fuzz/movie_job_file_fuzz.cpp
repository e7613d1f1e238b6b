// Feeds arbitrary job files to the movie maker's job file reader: a file that is not 3117 bytes
// is refused whole; any 3117 bytes decipher to a record whose image, enciphered and read again,
// gives the same record, and building the image twice gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "foundation/text/vigenere_cipher.h"
#include "fuzz_support.h"
#include "media/movie_job_file.h"

namespace {

// The file the input is written to, in a folder of the run's own that goes when it ends.
std::string scratchFile() { return fuzz::temporaryFolder("movie_job_file_fuzz") + "/input.jbx"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = scratchFile();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  TJvVigenereCipher cipher;
  TReelwrightMakerJobRec fromFile;
  const bool read = !fuzz::raises([&] { loadReelwrightMakerFromFile(&cipher, file, fromFile); });
  fuzz::require(read == (size == kReelwrightMakerJobRecSize), "only 3117 bytes are a job file");

  // Any input, cut or padded to the record's size, as a job file's text.
  std::string sized = text;
  sized.resize(kReelwrightMakerJobRecSize, '\x5A');
  const TReelwrightMakerJobRec record = jobImageToRecord(decipherJobText(cipher, sized));
  const TReelwrightMakerJobImage image = jobRecordToImage(record);
  const TReelwrightMakerJobRec again =
      jobImageToRecord(decipherJobText(cipher, encipherJobImage(cipher, image)));
  fuzz::require(jobRecordToImage(again) == image, "a record read back builds the same image");
  return 0;
}
