#pragma once
// TMovieStorageWavSoundSource: a sound store reader (.wax) read as an ISoundRecordSource, the
// form in which the sound-track merge and the peak scan take the session's sound: the store's
// format and header times, and its records in file order until the reader reports the end (an
// empty record with record number -1).
//
// Threads: the thread that made it (the movie maker's GUI thread), which reads the store.
// Never owns the reader.
#include "moviemaker/sound_record_source.h"
#include "plat/thread_checker.h"

class TMovieStorageWav_reader;

class TMovieStorageWavSoundSource : public ISoundRecordSource {
 public:
  explicit TMovieStorageWavSoundSource(TMovieStorageWav_reader& reader);

  const WAVEFORMATEX& waveFormat() const override;
  TDateTime firstRecordTime() const override;
  TDateTime lastRecordTime() const override;
  void rewind() override;
  bool readNextRecord(TSoundRecord& record) override;

 private:
  plat::ThreadChecker checker_;
  TMovieStorageWav_reader& reader_;
};
