#pragma once
// TRecordingStoreWriter: one session store as the robot's streams append to it: the JPEG frame
// store of the camera or a sound store (8000 Hz, 16-bit mono) of the robot's microphone or of
// what goes to its speaker. The store names its file in the recordings folder when it is made;
// close writes the final header (for the frame store with the video adjustments set before).
//
// Threads: made and closed on the GUI thread; addRecord on the one stream thread that holds
// the streams' lock of this writer (the streams hand writers over under that lock, so close
// never runs beside an append once the writer has been taken back). Never shows a dialog.
#include <cstdint>
#include <memory>
#include <string>

#include "media/movie_storage_writer.h"
#include "plat/thread_checker.h"
#include "server/rovio_stream_operations.h"

class TRecordingStoreWriter : public IRovioRecordingWriter {
 public:
  // The frame store of the camera's pictures (width, height, frames per second).
  static std::shared_ptr<TRecordingStoreWriter> newFrameStore(
      const TMovieStorageFrameParameters& parameters, const std::string& ownerName);
  // A sound store of 8000 Hz, 16-bit mono samples.
  static std::shared_ptr<TRecordingStoreWriter> newSoundStore(const std::string& ownerName);

  void addRecord(TDateTime timestamp, const void* data, int32_t length) override;
  // The frame store's adjustments in its final header (a sound store ignores them).
  void setVideoAdjustments(const TMovieStorageVideoAdjustments& adjustments);
  // Writes the final header; a second call does nothing.
  void close();
  const std::string& fileName() const { return writer_->fileName(); }
  int32_t recordCount() const { return writer_->recordCount(); }

 private:
  TRecordingStoreWriter(std::unique_ptr<TMovieStorageBase_writer> writer,
                        TMovieStorageJpeg_writer* frames)
      : writer_(std::move(writer)), frames_(frames) {}
  std::unique_ptr<TMovieStorageBase_writer> writer_;
  TMovieStorageJpeg_writer* frames_;  // the same writer when it is a frame store
  // The thread the header gives the making and closing; addRecord is the streams'.
  plat::ThreadChecker ownerThread_;
};
