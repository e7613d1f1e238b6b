#pragma once
// TSoundStoreRecordSource: a sound store file (.wax) read through its store reader, answered as
// the record source the movie maker's sound tools read (the Wax-to-WAV tool, the sound-track
// merge): the store's format, its header's first- and last-record times, and its records in
// file order.
//
// Threads: the thread that made it (the movie maker's GUI thread). Never writes the store; a
// damaged store raises as its reader does (when opened, or at the record that is damaged).
#include <memory>
#include <string>

#include "moviemaker/movie_storage_reader.h"
#include "moviemaker/sound_record_source.h"
#include "plat/thread_checker.h"

class TSoundStoreRecordSource : public ISoundRecordSource {
 public:
  // Opens the store (the reader's refusals raise).
  explicit TSoundStoreRecordSource(const std::string& waxFileName);

  const WAVEFORMATEX& waveFormat() const override;
  TDateTime firstRecordTime() const override;
  TDateTime lastRecordTime() const override;
  void rewind() override;
  // A record holding no bytes before the end is answered as it is (true, no data): its reader
  // decides what that means.
  bool readNextRecord(TSoundRecord& record) override;

 private:
  plat::ThreadChecker checker_;
  TMovieStorageWav_reader reader_;
};

// The opener the Wax-to-WAV tool is made with.
std::unique_ptr<ISoundRecordSource> openSoundStoreRecordSource(const std::string& waxFileName);
