/*
 * Builds a frame store or a sound store behind one writer type: appends and close go through the
 * base-class pointer, while video adjustments need the second, frame-typed pointer that only
 * newFrameStore supplies.
 */
#include "server/recording_store_writer.h"

#include "foundation/audio/audio_formats.h"

std::shared_ptr<TRecordingStoreWriter> TRecordingStoreWriter::newFrameStore(
    const TMovieStorageFrameParameters& parameters, const std::string& ownerName) {
  auto frames = std::make_unique<TMovieStorageJpeg_writer>(parameters, ownerName);
  // Taken before the move, which leaves frames null; it stays valid as long as writer_ owns the
  // object.
  TMovieStorageJpeg_writer* raw = frames.get();
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<TRecordingStoreWriter>(new TRecordingStoreWriter(std::move(frames), raw));
}

std::shared_ptr<TRecordingStoreWriter> TRecordingStoreWriter::newSoundStore(
    const std::string& ownerName) {
  WAVEFORMATEX format{};
  waveFormatExBuilder(1, 16, 8000, format);
  return std::shared_ptr<TRecordingStoreWriter>(new TRecordingStoreWriter(
      std::make_unique<TMovieStorageWav_writer>(format, ownerName), nullptr));
}

void TRecordingStoreWriter::addRecord(TDateTime timestamp, const void* data, int32_t length) {
  writer_->addRecord(data, length, timestamp);
}

void TRecordingStoreWriter::setVideoAdjustments(const TMovieStorageVideoAdjustments& adjustments) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (frames_) frames_->setVideoAdjustments(adjustments);
}

void TRecordingStoreWriter::close() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  writer_->close();
}
