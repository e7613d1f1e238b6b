/*
 * Saves a job record as an enciphered file of fixed size and loads it back. Saving runs from
 * record to image to enciphered text to file, and loading takes the same steps backwards. Both
 * directions set the job-file key themselves, so a cipher that held another key can be passed in.
 */
#include "media/movie_job_file.h"

#include "foundation/settings/files_folders.h"
#include "foundation/text/vigenere_cipher.h"
#include "media/movie_job_keys.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/whole_file_replace.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

const char kWrongSize[] = "(loadReelwrightMakerFromFile) The job record is the wrong size.";

}  // namespace

TReelwrightMakerJob::TReelwrightMakerJob() : cipher_(std::make_unique<TJvVigenereCipher>()) {}

// Defined here because unique_ptr needs the complete cipher type to delete it, and the header only
// declares that class.
TReelwrightMakerJob::~TReelwrightMakerJob() = default;

void TReelwrightMakerJob::saveToFile(const TReelwrightMakerJobRec& record,
                                     const std::string& fileName) {
  const TReelwrightMakerJobImage image = jobRecordToImage(record);
  // Set before the write, so after a failed write it holds the record that was tried.
  lastSaved_ = record;
  if (!plat::replaceWholeFile(fileName, encipherJobImage(*cipher_, image), true))
    RaiseLastOSError();
  saved_ = true;
}

std::string encipherJobImage(TJvVigenereCipher& cipher, const TReelwrightMakerJobImage& image) {
  std::string text(reinterpret_cast<const char*>(image.data()), image.size());
  for (char& c : text)
    if (c == '\0') c = '\xFF';
  cipher.setKey(std::string(kJobFileKey));
  return cipher.EncodeString(text);
}

TReelwrightMakerJobImage decipherJobText(TJvVigenereCipher& cipher, const std::string& text) {
  if (text.size() != kReelwrightMakerJobRecSize) throw Exception(kWrongSize);
  cipher.setKey(std::string(kJobFileKey));
  const std::string plain = cipher.DecodeString(text);
  // The loop below indexes plain up to byte 3116, so a shorter result must not reach it.
  if (plain.size() != kReelwrightMakerJobRecSize) throw Exception(kWrongSize);
  TReelwrightMakerJobImage image{};
  for (size_t i = 0; i < image.size(); ++i) image[i] = plain[i] == '\xFF' ? 0 : uint8_t(plain[i]);
  return image;
}

void loadReelwrightMakerFromFile(TJvVigenereCipher* cipher, const std::string& fileName,
                                 TReelwrightMakerJobRec& record) {
  if (!cipher)
    throw Exception("(loadReelwrightMakerFromFile) The security component is unassigned.");
  const std::string name = Trim(fileName);
  if (name.empty()) throw Exception("(loadReelwrightMakerFromFile) The job file name is empty.");
  // A missing cipher or an empty name raises before this line and leaves the caller's record as it
  // was. Any later failure leaves it empty, since it is assigned only once the whole file is
  // decoded.
  initReelwrightMakerJobRec(record);
  if (!FileExists(name))
    throw Exception("(loadReelwrightMakerFromFile) The job file could not be found: " + name);
  // The size decides before anything is read: a foreign file of any length is refused whole.
  if (plat::getFileSize64(name) != int64_t(kReelwrightMakerJobRecSize)) throw Exception(kWrongSize);
  record = jobImageToRecord(decipherJobText(*cipher, loadStringFromFile(name)));
}
