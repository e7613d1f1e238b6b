#pragma once
// The writers of the session stores (layout in movie_storage_layout.h): a JPEG frame store
// (.jpx) for the robot camera's pictures and a sound store (.wax) for a PCM sound path. The
// writer names its file in the recordings folder (settings folder + "recordings/"), writes the
// header with record count 0 at once and appends one record per addRecord; close (or the
// destructor) writes the header again at offset 0 with the final count and the times of the
// first and last record.
//
// A record that cannot be written whole is taken back: the file is cut to where that record
// began before the error is raised, so the store stays readable up to its last whole record.
//
// Threads: one thread at a time (the owner's recording path); no lock. Never shared between
// recorders.
#include <cstdint>
#include <string>

#include "media/movie_storage_layout.h"
#include "plat/files.h"

class TMovieStorageBase_writer {
 public:
  virtual ~TMovieStorageBase_writer();
  TMovieStorageBase_writer(const TMovieStorageBase_writer&) = delete;
  TMovieStorageBase_writer& operator=(const TMovieStorageBase_writer&) = delete;

  // Appends one record; timestamp 0.0 means now, any other value (a negative one too) is kept.
  void addRecord(const void* data, int32_t length, TDateTime timestamp);
  // Writes the final header and closes the file; afterwards addRecord raises. A second call
  // does nothing. The destructor calls it and swallows what it raises.
  void close();

  const std::string& fileName() const { return fileName_; }
  int32_t recordCount() const { return recNum_; }
  TDateTime firstRecordTime() const { return firstRecordTime_; }
  TDateTime lastRecordTime() const { return lastRecordTime_; }

 protected:
  // Checks the owner name and the extension and builds the file name; the file is made by
  // createTheFile, which the kinds' constructors call once their own fields are set. An empty
  // outputFolder is the recordings folder.
  TMovieStorageBase_writer(const std::string& ownerName, const std::string& extension,
                           const std::string& outputFolder);
  void createTheFile();
  // close for the kinds' destructors (the base's runs too late for their doFinalize).
  void closeQuietly() noexcept;

  // Build the header and write it at the current position; complete it and write it at 0.
  virtual void doHeader() = 0;
  virtual void doFinalize() = 0;

  // Writes all of image at the current position, or raises "(<writerName>.writeTheHeader << "
  // + stepName + ") " + the reason.
  void writeTheHeader(const char* writerName, const char* stepName, const uint8_t* image,
                      size_t size);
  bool isOpen() const { return file_.isOpen(); }
  plat::File& file() { return file_; }

 private:
  std::string ownerName_;
  std::string fileName_;
  plat::File file_;
  int32_t recNum_ = 0;
  bool firstRecordPending_ = true;
  TDateTime firstRecordTime_ = 0;
  TDateTime lastRecordTime_ = 0;
};

// The frame parameters of a JPEG frame store.
struct TMovieStorageFrameParameters {
  int32_t width = 0;
  int32_t height = 0;
  int32_t framesPerSecond = 0;
};

class TMovieStorageJpeg_writer : public TMovieStorageBase_writer {
 public:
  // Width, height and frames per second must each be > 0; refused before any file exists.
  TMovieStorageJpeg_writer(const TMovieStorageFrameParameters& parameters,
                           const std::string& ownerName, const std::string& outputFolder = "");
  ~TMovieStorageJpeg_writer() override;

  // The video adjustments in force; the final header carries what is set before close.
  void setVideoAdjustments(const TMovieStorageVideoAdjustments& adjustments) {
    adjustments_ = adjustments;
  }

 protected:
  void doHeader() override;
  void doFinalize() override;

 private:
  TMovieStorageFrameParameters parameters_;
  TMovieStorageVideoAdjustments adjustments_;
  TMovieStorageJpegHeader header_;
};

class TMovieStorageWav_writer : public TMovieStorageBase_writer {
 public:
  // The wave format must pass validateWaveFormat under "TMovieStorageWav_writer.Create".
  TMovieStorageWav_writer(const WAVEFORMATEX& waveFormat, const std::string& ownerName,
                          const std::string& outputFolder = "");
  ~TMovieStorageWav_writer() override;

 protected:
  void doHeader() override;
  void doFinalize() override;

 private:
  WAVEFORMATEX waveFormat_;
  TMovieStorageWavHeader header_;
};
