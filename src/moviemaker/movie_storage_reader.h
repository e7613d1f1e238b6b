#pragma once
// The sequential readers of the session stores the server recorded (layout in
// media/movie_storage_layout.h): a base that walks the records one by one, steps back over one
// record and starts again, with its kinds for the JPEG frame store (.jpx) and the sound store
// (.wax). Every header and record is checked as it is read; the first fault raises and nothing
// damaged is skipped. A frame store whose header still counts 0 records (its writer never
// closed it) is refused when the reader is made.
//
// Threads: one thread at a time (the movie maker's job run); no lock. Never shared.
#include <cstdint>
#include <string>
#include <vector>

#include "media/bitmap_info_header.h"
#include "media/movie_storage_layout.h"
#include "plat/files.h"

class TMovieStorageBase_reader {
 public:
  virtual ~TMovieStorageBase_reader();
  TMovieStorageBase_reader(const TMovieStorageBase_reader&) = delete;
  TMovieStorageBase_reader& operator=(const TMovieStorageBase_reader&) = delete;

  // The number of records the store holds (from its header).
  virtual int32_t getCountRecords() const = 0;
  // True when every record has been read; an index past the count raises.
  virtual bool getIsEOF() const;
  virtual bool getIsBOF() const { return nextIndex_ == 0; }
  // Back to the first record; the header is read and checked again.
  virtual void rewind();
  // The next record, and advances; at the end an empty data array, record number -1 and
  // timestamp 0, without advancing.
  virtual void readNextRecord(int32_t& recordNumber, TDateTime& timestamp,
                              std::vector<uint8_t>& data);
  // Steps back over the record just read; once between two reads.
  void unreadRecord();

  const std::string& fileName() const { return fileName_; }

 protected:
  // A reader without a file of its own (a store made in memory by a kind that overrides the
  // record walk); rewind and readNextRecord raise on it.
  TMovieStorageBase_reader() = default;
  // Checks the name and that the file exists; openTheFile opens it and runs doHeader, which the
  // kinds' constructors call.
  explicit TMovieStorageBase_reader(const std::string& fileName);
  void openTheFile();

  // Reads and checks the file header at the current position.
  virtual void doHeader() = 0;
  // Reads count bytes at the current position: false when fewer were there.
  bool readBytes(void* buffer, size_t count);

  // Where the walk stands, to come back to it after a look elsewhere.
  struct TReadPosition {
    int32_t nextIndex = 0;
    int64_t lastRecordPosition = 0;
    int64_t filePosition = 0;
  };
  TReadPosition readPosition();
  void restoreReadPosition(const TReadPosition& position);

 private:
  std::string fileName_;
  plat::File file_;
  int32_t nextIndex_ = 0;
  int64_t lastRecordPosition_ = 0;  // -1 right after unreadRecord
};

class TMovieStorageJpeg_reader : public TMovieStorageBase_reader {
 public:
  explicit TMovieStorageJpeg_reader(const std::string& fileName);
  int32_t getCountRecords() const override { return header_.recordCount; }
  const TMovieStorageJpegHeader& header() const { return header_; }
  // The bitmap header of the store's first picture as the decoder gives it (padded width,
  // negative height, 32 bits), its image size filled in; all zero when that picture does not
  // decode. An empty first record raises "(MovieStorageJpeg_reader.getResult_firstrecord_) A
  // valid JPEG frame is not available.". The read position is the same afterwards, also when
  // it raises.
  BITMAPINFOHEADER getResult_firstrecord_();

 protected:
  void doHeader() override;

 private:
  TMovieStorageJpegHeader header_;
};

class TMovieStorageWav_reader : public TMovieStorageBase_reader {
 public:
  explicit TMovieStorageWav_reader(const std::string& fileName);
  int32_t getCountRecords() const override { return header_.recordCount; }
  const TMovieStorageWavHeader& header() const { return header_; }
  const WAVEFORMATEX& waveFormat() const { return header_.waveFormat; }

 protected:
  void doHeader() override;

 private:
  TMovieStorageWavHeader header_;
};
