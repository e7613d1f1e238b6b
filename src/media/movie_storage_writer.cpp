/*
 * Appends timestamped records to a session store and keeps its header in step with what the file
 * holds. The base class names the file, frames and counts the records; the two kinds supply the
 * header through doHeader and doFinalize. A kind's constructor checks its parameters, lets the
 * base build the name and then calls createTheFile, which writes a provisional header. addRecord
 * updates the count and times after each whole record, and close has doFinalize write them over
 * the first header. addRecord writes at the current position, so that must stay at the end of the
 * file between records.
 */
#include "media/movie_storage_writer.h"

#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "foundation/text/text_filters.h"
#include "media/wave_format_check.h"
#include "plat/errors.h"
#include "plat/paths.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// signatureField cuts or zero-pads without complaint, so a signature of another length would go
// unnoticed at run time; these checks stop the build instead.
static_assert(kMovieStorageRecordSignature.size() == 5,
              "The signature size does not match the header variable field that uses it.");
static_assert(kMovieStorageJpegSignature.size() == 7 && kMovieStorageWavSignature.size() == 7,
              "The signature size does not match the header variable field that uses it.");

template <size_t N>
std::array<char, N> signatureField(std::string_view signature) {
  std::array<char, N> field{};
  // Copies at most N characters and adds no terminator: the 5-character record signature fills all
  // 5 bytes of its field.
  for (size_t i = 0; i < N && i < signature.size(); ++i) field[i] = signature[i];
  return field;
}

// The frame parameters are checked before the base constructor looks at anything.
const std::string& checkFrameParameters(const TMovieStorageFrameParameters& parameters,
                                        const std::string& ownerName) {
  // Runs while the base's arguments are evaluated, so a width of 0 raises before a folder or file
  // is made. The owner name is passed through only to give the check a place in that argument
  // list.
  if (parameters.width <= 0)
    throw Exception(
        "(TMovieStorageJpeg_writer.Create) The frame width is less than or equal to 0.");
  if (parameters.height <= 0)
    throw Exception(
        "(TMovieStorageJpeg_writer.Create) The frame height is less than or equal to 0.");
  if (parameters.framesPerSecond <= 0)
    throw Exception(
        "(TMovieStorageJpeg_writer.Create) The frames per second is less than or equal to 0.");
  return ownerName;
}

const std::string& checkWaveFormat(const WAVEFORMATEX& format, const std::string& ownerName) {
  // The same pass-through as checkFrameParameters: a refused format raises before the base
  // constructor runs.
  validateWaveFormat("TMovieStorageWav_writer.Create", format);
  return ownerName;
}

}  // namespace

TMovieStorageBase_writer::TMovieStorageBase_writer(const std::string& ownerName,
                                                   const std::string& extension,
                                                   const std::string& outputFolder)
    : ownerName_(Trim(ownerName)) {
  // Tested after trimming, so a name of blanks alone is refused too.
  if (ownerName_.empty())
    throw Exception("(TMovieStorageBase_writer.Create) The owner name is empty.");
  if (extension.find('.') != std::string::npos)
    throw Exception(
        "(TMovieStorageBase_writer.Create) The file extension contains a period(\".\")");
  std::string folder = outputFolder.empty() ? getAppDataSubFolder("recordings") : outputFolder;
  // The name is joined on by plain concatenation; without the separator "/tmp/rec" and "a.jpx"
  // would become "/tmp/reca.jpx".
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  if (!ForceDirectories(folder))
    throw Exception(std::string("(TMovieStorageBase_writer.Create)") +
                    " Unable to create the path for recordings: " + folder);
  // The owner name is encoded before it becomes part of a file name, and ExtractFileName drops any
  // directory the unique name carries, so the file lands in folder.
  fileName_ = folder + ExtractFileName(makeUniqueFileName(
                           encodeNonAlphaNumericChars(ownerName_) + " -- ", extension));
}

TMovieStorageBase_writer::~TMovieStorageBase_writer() = default;

void TMovieStorageBase_writer::createTheFile() {
  // CREATE_ALWAYS empties a file that already has this name. The open must come before doHeader,
  // because writeTheHeader refuses a closed file.
  if (!file_.open(fileName_, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS)) RaiseLastOSError();
  doHeader();
}

void TMovieStorageBase_writer::writeTheHeader(const char* writerName, const char* stepName,
                                              const uint8_t* image, size_t size) {
  const std::string prefix =
      std::string("(") + writerName + ".writeTheHeader << " + stepName + ") ";
  if (!file_.isOpen()) throw Exception(prefix + "The output file is unassigned.");
  if (!file_.write(image, size)) throw Exception(prefix + "Unable to write the file header.");
}

void TMovieStorageBase_writer::addRecord(const void* data, int32_t length, TDateTime timestamp) {
  // These refusals come before any write, so a rejected call leaves the file, the count and the
  // times as they were.
  if (!file_.isOpen())
    throw Exception(std::string("(TMovieStorageBase_writer.addRecord)") +
                    " The output file is unassigned.");
  if (!data) throw Exception("(TMovieStorageBase_writer.addRecord) The pointer is unassigned.");
  if (length <= 0)
    throw Exception(
        "(TMovieStorageBase_writer.addRecord) The buffer length is less than or equal to zero.");
  if (timestamp == 0.0) timestamp = Now();

  TMovieStorageRecordHeader header;
  header.signature = signatureField<5>(kMovieStorageRecordSignature);
  header.dataLength = length;
  // Numbers start at 0, so the last record's number is one less than the final record count.
  header.recordNumber = recNum_;
  header.timestamp = timestamp;
  const TMovieStorageRecordHeaderImage image = encodeRecordHeader(header);

  // A record written only in part is cut off again, so the store ends after its last whole
  // record (the file system full, a size limit) and the reader never meets the fragment.
  const int64_t recordStart = file_.position();
  // Always throws, so nothing after a failed write runs. Example: in a frame store the first
  // record starts at 56; with 1000 data bytes it takes 21 + 1000, so the second starts at 1077 and
  // a failure there cuts the file back to 1077. If the start is negative or the seek fails, the
  // cut is skipped and the write error is still raised.
  auto takeBack = [&](const std::string& message) {
    if (recordStart >= 0 && file_.seek(recordStart, FILE_BEGIN) == recordStart)
      file_.setEndOfFile();
    throw Exception(message);
  };
  if (!file_.write(image.data(), image.size()))
    takeBack(
        "(TMovieStorageBase_writer.addRecord) Unable to write the frame (record) header for frame "
        "number: " +
        IntToStr(recNum_));
  // The record header is already in the file here, so taking back removes those 21 bytes as well
  // as any data written.
  if (!file_.write(data, size_t(length)))
    takeBack(
        "(TMovieStorageBase_writer.addRecord) Unable to write the frame data for frame number: " +
        IntToStr(recNum_));
  // The times are the record's only once it is written whole, so the final header describes
  // the records the file holds.
  if (firstRecordPending_) firstRecordTime_ = timestamp;
  // Follows the order of the calls, not of the clock: records stamped 5.0 and then 4.0 leave 5.0
  // as first and 4.0 as last.
  lastRecordTime_ = timestamp;
  ++recNum_;
  // Cleared only after a whole record, so if the first attempt fails the next successful one still
  // sets the first time.
  firstRecordPending_ = false;
}

void TMovieStorageBase_writer::closeQuietly() noexcept {
  try {
    close();
  } catch (const std::exception&) {
    // Nothing can be told from a destructor; an owner that must know calls close.
  }
}

void TMovieStorageBase_writer::close() {
  if (!file_.isOpen()) return;
  try {
    doFinalize();
  } catch (...) {
    // The file is closed even when the final header fails, and the error goes on to the caller. A
    // later close, the destructor's included, then finds it closed and does not try again.
    file_.close();
    throw;
  }
  file_.close();
}

// --- the frame store

TMovieStorageJpeg_writer::TMovieStorageJpeg_writer(const TMovieStorageFrameParameters& parameters,
                                                   const std::string& ownerName,
                                                   const std::string& outputFolder)
    : TMovieStorageBase_writer(checkFrameParameters(parameters, ownerName),
                               std::string(kMovieStorageJpegExtension), outputFolder),
      parameters_(parameters) {
  // Must wait until parameters_ is set, since doHeader reads it, and until this class's
  // constructor body, where the virtual call reaches this class's doHeader.
  createTheFile();
}

TMovieStorageJpeg_writer::~TMovieStorageJpeg_writer() { closeQuietly(); }

void TMovieStorageJpeg_writer::doHeader() {
  header_ = TMovieStorageJpegHeader{};
  header_.signature = signatureField<7>(kMovieStorageJpegSignature);
  header_.recordCount = 0;
  // Set only here; doFinalize keeps header_, so the final header carries the same creation time.
  header_.creationTime = Now();
  header_.width = parameters_.width;
  header_.height = parameters_.height;
  header_.framesPerSecond = parameters_.framesPerSecond;
  // Still the defaults at this point, because the constructor gets here before setVideoAdjustments
  // can be called.
  header_.adjustments = adjustments_;
  const TMovieStorageJpegHeaderImage image = encodeJpegHeader(header_);
  writeTheHeader("TMovieStorageJpeg_writer", "TMovieStorageJpeg_writer.doHeader", image.data(),
                 image.size());
}

void TMovieStorageJpeg_writer::doFinalize() {
  // A store closed without records gets count 0 and both times 0.
  header_.recordCount = recordCount();
  header_.firstRecordTime = firstRecordTime();
  header_.lastRecordTime = lastRecordTime();
  header_.width = parameters_.width;
  header_.height = parameters_.height;
  header_.framesPerSecond = parameters_.framesPerSecond;
  header_.adjustments = adjustments_;
  const TMovieStorageJpegHeaderImage image = encodeJpegHeader(header_);
  // Without the seek the header would be appended after the last record. The image is again 56
  // bytes, so it covers the first header exactly and leaves the records alone.
  if (isOpen() && file().seek(0, FILE_BEGIN) != 0) RaiseLastOSError();
  writeTheHeader("TMovieStorageJpeg_writer", "TMovieStorageJpeg_writer.doFinalize", image.data(),
                 image.size());
}

// --- the sound store

TMovieStorageWav_writer::TMovieStorageWav_writer(const WAVEFORMATEX& waveFormat,
                                                 const std::string& ownerName,
                                                 const std::string& outputFolder)
    : TMovieStorageBase_writer(checkWaveFormat(waveFormat, ownerName),
                               std::string(kMovieStorageWavExtension), outputFolder),
      waveFormat_(waveFormat) {
  // Called after waveFormat_ is set, because doHeader copies it into the header.
  createTheFile();
}

TMovieStorageWav_writer::~TMovieStorageWav_writer() { closeQuietly(); }

void TMovieStorageWav_writer::doHeader() {
  header_ = TMovieStorageWavHeader{};
  header_.signature = signatureField<7>(kMovieStorageWavSignature);
  header_.recordCount = 0;
  header_.creationTime = Now();
  header_.waveFormat = waveFormat_;
  const TMovieStorageWavHeaderImage image = encodeWavHeader(header_);
  writeTheHeader("TMovieStorageWav_writer", "TMovieStorageWav_writer.doHeader", image.data(),
                 image.size());
}

void TMovieStorageWav_writer::doFinalize() {
  // Only the count and the times change; the signature, creation time and wave format stay as
  // doHeader left them in header_.
  header_.recordCount = recordCount();
  header_.firstRecordTime = firstRecordTime();
  header_.lastRecordTime = lastRecordTime();
  const TMovieStorageWavHeaderImage image = encodeWavHeader(header_);
  // Back to the start, so that the 53 bytes replace the first header and end where the first
  // record begins.
  if (isOpen() && file().seek(0, FILE_BEGIN) != 0) RaiseLastOSError();
  writeTheHeader("TMovieStorageWav_writer", "TMovieStorageWav_writer.doFinalize", image.data(),
                 image.size());
}
