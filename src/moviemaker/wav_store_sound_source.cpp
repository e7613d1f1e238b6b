/*
 * Lets a store reader serve as a record source by forwarding calls to it after a thread check. The
 * reader is held by reference and keeps the read position, so it must outlive this object, and
 * rewinding here rewinds that same reader.
 */
#include "moviemaker/wav_store_sound_source.h"

#include "moviemaker/movie_storage_reader.h"

TMovieStorageWavSoundSource::TMovieStorageWavSoundSource(TMovieStorageWav_reader& reader)
    : reader_(reader) {}

const WAVEFORMATEX& TMovieStorageWavSoundSource::waveFormat() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  return reader_.waveFormat();
}

TDateTime TMovieStorageWavSoundSource::firstRecordTime() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  return reader_.header().firstRecordTime;
}

TDateTime TMovieStorageWavSoundSource::lastRecordTime() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  return reader_.header().lastRecordTime;
}

void TMovieStorageWavSoundSource::rewind() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  reader_.rewind();
}

bool TMovieStorageWavSoundSource::readNextRecord(TSoundRecord& record) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  reader_.readNextRecord(record.recordNumber, record.timestamp, record.data);
  if (record.recordNumber != -1) return true;
  // Clearing the record keeps the end marker's -1 from reaching the caller.
  record = TSoundRecord{};
  return false;
}
