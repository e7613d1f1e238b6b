/*
 * Walks a recorded store record by record through one open file. The base class opens the file,
 * steps through the records and restores positions, while each kind supplies doHeader for its own
 * file header and the record count taken from it. A kind's constructor opens the file and reads
 * that header, which leaves the file position at the first record. From then on nextIndex_ and the
 * file position must move together, because a record is found by reading on from the one before
 * it; lastRecordPosition_ allows a single step back.
 */
#include "moviemaker/movie_storage_reader.h"

#include <cstdlib>

#include "media/wave_format_check.h"
#include "moviemaker/jpeg_decoder.h"
#include "plat/errors.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

TMovieStorageBase_reader::TMovieStorageBase_reader(const std::string& fileName)
    : fileName_(fileName) {
  if (fileName_.empty())
    throw Exception("(TMovieStorageBase_reader.Create) The file name is empty.");
  if (!FileExists(fileName_))
    throw Exception("(TMovieStorageBase_reader.Create) The input file does not exist: " +
                    fileName_);
}

TMovieStorageBase_reader::~TMovieStorageBase_reader() = default;

// Has to be called from a kind's constructor, not the base's: while the base part is being built,
// a call to the virtual doHeader would not reach the kind's version.
void TMovieStorageBase_reader::openTheFile() {
  if (!file_.open(fileName_, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)) RaiseLastOSError();
  doHeader();
}

// A short read counts as a failure, so false covers a file cut off inside a header or record as
// well as a file that is not open.
bool TMovieStorageBase_reader::readBytes(void* buffer, size_t count) {
  size_t done = 0;
  return file_.isOpen() && file_.read(buffer, count, done) && done == count;
}

bool TMovieStorageBase_reader::getIsEOF() const {
  if (nextIndex_ > getCountRecords())
    throw Exception(
        "(TMovieStorageBase_reader.getIsEOF) The next-record index is greater than the number of "
        "records.");
  return nextIndex_ == getCountRecords();
}

// Seeking to 0 alone would leave the position on the file header. doHeader reads past it, so the
// next read starts at the first record, in step with nextIndex_ 0.
void TMovieStorageBase_reader::rewind() {
  nextIndex_ = 0;
  lastRecordPosition_ = 0;
  if (!file_.isOpen())
    throw Exception("(TMovieStorageBase_reader.rewind) The input file is not assigned.");
  if (file_.seek(0, FILE_BEGIN) != 0) RaiseLastOSError();
  doHeader();
}

void TMovieStorageBase_reader::readNextRecord(int32_t& recordNumber, TDateTime& timestamp,
                                              std::vector<uint8_t>& data) {
  // The outputs are reset first, so a raise from any check below leaves the caller with no data,
  // number -1 and timestamp 0.
  data.clear();
  recordNumber = -1;
  timestamp = 0;
  if (nextIndex_ < 0)
    throw Exception(
        "(TMovieStorageBase_reader.readNextRecord) The internal record number is negative.");
  if (nextIndex_ > getCountRecords())
    throw Exception(
        "(TMovieStorageBase_reader.readNextRecord) The internal record number is greater than the "
        "number of records specified in the input file header.");
  // Returns before lastRecordPosition_ is touched, so after a read at the end unreadRecord can
  // still go back to the last record.
  if (nextIndex_ == getCountRecords()) return;
  if (!file_.isOpen())
    throw Exception("(TMovieStorageBase_reader.readNextRecord) The input file is not assigned.");

  const std::string index = IntToStr(nextIndex_);
  const int64_t start = file_.position();
  // Taken before the record header is read, because unreadRecord must return to the start of that
  // header, not to the data behind it.
  lastRecordPosition_ = start;
  TMovieStorageRecordHeaderImage image{};
  if (start < 0 || !readBytes(image.data(), image.size()))
    throw Exception(
        "(TMovieStorageBase_reader.readNextRecord) Unable to read the frame (record) header for "
        "record number: " +
        index);
  const TMovieStorageRecordHeader header = decodeRecordHeader(image.data());
  if (!signatureIs(header.signature, kMovieStorageRecordSignature))
    throw Exception(
        "(TMovieStorageBase_reader.readNextRecord) The signature in the header for "
        "record number(" +
        index + " does not match the expected value.  Is the record corrupt?");
  if (header.dataLength <= 0)
    throw Exception(
        "(TMovieStorageBase_reader.readNextRecord) Empty record found for record number(" + index +
        ", zero length frame.  Is the record corrupt?");
  // A length beyond the end of the file is a short read: found before anything is allocated.
  const int64_t size = file_.size();
  const std::string shortData =
      "(TMovieStorageBase_reader.readNextRecord) Unable to read the frame data for record "
      "number: " +
      index;
  // The position is now just past the record header, so the difference is what the file still
  // holds for the data. With a size of 1000 and a position of 900, a length of 150 exceeds the 100
  // bytes left and raises.
  if (size < 0 || header.dataLength > size - file_.position()) throw Exception(shortData);
  data.resize(size_t(header.dataLength));
  if (!readBytes(data.data(), data.size())) {
    data.clear();
    throw Exception(shortData);
  }
  // This is the number stored in the file, while nextIndex_ counts the records walked. The index
  // advances only here, after header and data have both been read in full.
  recordNumber = header.recordNumber;
  timestamp = header.timestamp;
  ++nextIndex_;
}

// With records 0 and 1 read, nextIndex_ is 2; unreading seeks to the start of record 1 and makes
// it 1. A second call finds -1 in lastRecordPosition_ and raises, because only one start position
// is remembered.
void TMovieStorageBase_reader::unreadRecord() {
  if (nextIndex_ == 0)
    throw Exception(
        "(TMovieStorageBase_reader.unreadRecord) Can not unread a record.  Already at the "
        "beginning of the data file.");
  if (lastRecordPosition_ == -1)
    throw Exception(
        "(TMovieStorageBase_reader.unreadRecord) Successive unread calls are not allowed..");
  if (file_.seek(lastRecordPosition_, FILE_BEGIN) != lastRecordPosition_) RaiseLastOSError();
  lastRecordPosition_ = -1;
  --nextIndex_;
  if (nextIndex_ < 0)
    throw Exception(
        "(TMovieStorageBase_reader.unreadRecord) The internal record pointer is negative.");
}

TMovieStorageBase_reader::TReadPosition TMovieStorageBase_reader::readPosition() {
  return TReadPosition{nextIndex_, lastRecordPosition_, file_.position()};
}

// The seek comes first, so if it fails the index and the step-back position keep their values.
void TMovieStorageBase_reader::restoreReadPosition(const TReadPosition& position) {
  if (file_.seek(position.filePosition, FILE_BEGIN) != position.filePosition) RaiseLastOSError();
  nextIndex_ = position.nextIndex;
  lastRecordPosition_ = position.lastRecordPosition;
}

// --- the frame store

TMovieStorageJpeg_reader::TMovieStorageJpeg_reader(const std::string& fileName)
    : TMovieStorageBase_reader(fileName) {
  openTheFile();
}

BITMAPINFOHEADER TMovieStorageJpeg_reader::getResult_firstrecord_() {
  BITMAPINFOHEADER result{};
  // The look at the first picture uses the ordinary rewind and read, which move the walk, so the
  // place is saved here and put back on both ways out.
  const TReadPosition position = readPosition();
  try {
    rewind();
    int32_t number = 0;
    TDateTime timestamp = 0;
    std::vector<uint8_t> data;
    readNextRecord(number, timestamp, data);
    if (data.empty())
      throw Exception(
          "(MovieStorageJpeg_reader.getResult_firstrecord_) A valid JPEG frame is not available.");
    TJpegDecodedImage* image = nullptr;
    if (decodeJpegToDib(data.data(), data.size(), image) == jdsDecoded) {
      result = getJpegBitmapInfoHeader(image);
      // The height may be negative, hence the absolute value, and the product is formed in 64
      // bits. A picture of 640 by -480 gives 640 * 480 * 4 = 1228800 bytes.
      if (result.biSizeImage == 0)
        result.biSizeImage = uint32_t(std::abs(int64_t(result.biWidth) * result.biHeight * 4));
      freeJpegImage(image);
    }
  } catch (...) {
    restoreReadPosition(position);
    throw;
  }
  restoreReadPosition(position);
  return result;
}

// header_ is emptied first and filled only after every check has passed, so a refused header
// leaves default values behind instead of damaged ones.
void TMovieStorageJpeg_reader::doHeader() {
  header_ = TMovieStorageJpegHeader{};
  TMovieStorageJpegHeaderImage image{};
  if (!readBytes(image.data(), image.size()))
    throw Exception("(TMovieStorageJpeg_writer.doHeader) Unable to read the file header.");
  const TMovieStorageJpegHeader header = decodeJpegHeader(image.data());
  if (!signatureIs(header.signature, kMovieStorageJpegSignature))
    throw Exception(
        "(TMovieStorageJpeg_writer.doHeader) The signature in the header does not match the "
        "expected value.  Is the file corrupt?");
  if (header.recordCount <= 0)
    throw Exception(
        "(TMovieStorageJpeg_writer.doHeader) The number of frames is less than or "
        "equal to 0.");
  if (header.width <= 0)
    throw Exception(
        "(TMovieStorageJpeg_writer.doHeader) The frame width is less than or equal to "
        "0.");
  if (header.height <= 0)
    throw Exception(
        "(TMovieStorageJpeg_writer.doHeader) The frame height is less than or equal "
        "to 0.");
  if (header.framesPerSecond <= 0)
    throw Exception(
        "(TMovieStorageJpeg_writer.doHeader) The frames per second value is less than "
        "or equal to 0.");
  header_ = header;
}

// --- the sound store

TMovieStorageWav_reader::TMovieStorageWav_reader(const std::string& fileName)
    : TMovieStorageBase_reader(fileName) {
  openTheFile();
}

// Follows the same empty-then-fill order as the frame store, but does not refuse a record count of
// 0 itself: with such a store getIsEOF is true from the start.
void TMovieStorageWav_reader::doHeader() {
  header_ = TMovieStorageWavHeader{};
  TMovieStorageWavHeaderImage image{};
  if (!readBytes(image.data(), image.size()))
    throw Exception("(TMovieStorageWav_writer.doHeader) Unable to read the file header.");
  const TMovieStorageWavHeader header = decodeWavHeader(image.data());
  if (!signatureIs(header.signature, kMovieStorageWavSignature))
    throw Exception(
        "(TMovieStorageWav_writer.doHeader) The signature in the header does not match the "
        "expected value.  Is the file corrupt?");
  validateWaveFormat("TMovieStorageWav_reader.doHeader", header.waveFormat);
  header_ = header;
}
