/*
 * Names, writes and reads the file that keeps one compressor's options. Saving lays out a fixed
 * record followed by the two variable blocks; loading reads the record first, because it holds the
 * block sizes, and then the blocks in the same order. Failure to open throws, while a failed read
 * or write is returned as a code, so callers must handle both.
 */
#include "media/compressor_options_file.h"

#include "foundation/settings/app_settings.h"
#include "media/avi_results.h"
#include "media/little_endian.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "rtl/exception.h"

namespace {

std::string recordImage(const AVICOMPRESSOPTIONS& o) {
  std::string image;
  image.reserve(kCompressOptionsRecordSize);
  // Eleven fields of 4 bytes make the 44-byte record. Their order fixes the offsets the load
  // function uses; the two literal zeros fall at offsets 24 and 32, which it skips.
  for (uint32_t field : {o.fccType, o.fccHandler, o.dwKeyFrameEvery, o.dwQuality,
                         o.dwBytesPerSecond, o.dwFlags, uint32_t(0), uint32_t(o.format.size()),
                         uint32_t(0), uint32_t(o.parms.size()), o.dwInterleaveEvery})
    appendLe32(image, field);
  return image;
}

// The file system's error as the class library's file streams raise it.
template <class E>
[[noreturn]] void fileError(const char* what, const std::string& fileName, DWORD fallback) {
  // Taken before the message is built, as later calls could replace it; the fallback serves when
  // no error is recorded.
  DWORD err = GetLastError();
  throw E(std::string(what) + " \"" + fileName + "\". " + SysErrorMessage(err ? err : fallback));
}

// Reads exactly block.size() bytes; false when the file ends first.
bool readBlock(plat::File& file, std::vector<uint8_t>& block) {
  size_t done = 0;
  // A read can succeed with fewer bytes than asked, so the count is compared too. An empty block
  // succeeds without touching the file.
  return block.empty() || (file.read(block.data(), block.size(), done) && done == block.size());
}

}  // namespace

// Asking for the name has a side effect: the folder is created even if no file is written
// afterwards.
std::string getCompressorOptionsFileName(FOURCC compressor) {
  std::string folder = getSettingsFolder() + "compressor/";
  if (!DirectoryExists(folder) && !ForceDirectories(folder)) RaiseLastOSError();
  return folder + FOURCCToString(compressor) + ".opt";
}

HRESULT saveCompressorOptionsToFile(const std::string& fileName, const AVICOMPRESSOPTIONS& options) {
  plat::File file;
  if (!file.open(fileName, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS))
    fileError<EFCreateError>("Cannot create file", fileName, 5);
  if (!file.write(recordImage(options))) return AVIERR_FILEWRITE;
  if (!options.format.empty() && !file.write(options.format.data(), options.format.size()))
    return AVIERR_FILEWRITE;
  if (!options.parms.empty() && !file.write(options.parms.data(), options.parms.size()))
    return AVIERR_FILEWRITE;
  return AVIERR_OK;
}

HRESULT loadCompressOptionsFromFile(const std::string& fileName, AVICOMPRESSOPTIONS& options) {
  // Cleared before the file is opened, so any failure loses the caller's earlier values and may
  // leave some fields filled.
  options = AVICOMPRESSOPTIONS{};
  plat::File file;
  if (!file.open(fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING))
    fileError<EFOpenError>("Cannot open file", fileName, 2);
  uint8_t image[kCompressOptionsRecordSize];
  size_t done = 0;
  if (!file.read(image, sizeof image, done) || done != sizeof image) return AVIERR_FILEREAD;
  options.fccType = readLe32(image + 0);
  options.fccHandler = readLe32(image + 4);
  options.dwKeyFrameEvery = readLe32(image + 8);
  options.dwQuality = readLe32(image + 12);
  options.dwBytesPerSecond = readLe32(image + 16);
  options.dwFlags = readLe32(image + 20);
  const uint32_t cbFormat = readLe32(image + 28);
  const uint32_t cbParms = readLe32(image + 36);
  options.dwInterleaveEvery = readLe32(image + 40);
  // Sizes that reach past the file's end would be short reads: found before allocating them.
  const int64_t rest = file.size() - int64_t(sizeof image);
  if (int64_t(cbFormat) > rest) return AVIERR_FILEREAD;
  options.format.resize(cbFormat);
  if (!readBlock(file, options.format)) return AVIERR_FILEREAD;
  // The parameter block may use only what the format block left. In a 100-byte file 56 bytes
  // follow the record; a format of 20 leaves 36, so a parameter size of 40 is refused.
  if (int64_t(cbParms) > rest - int64_t(cbFormat)) return AVIERR_FILEREAD;
  options.parms.resize(cbParms);
  if (!readBlock(file, options.parms)) return AVIERR_FILEREAD;
  return AVIERR_OK;
}
