#pragma once
// TWaxToWav: the developer's tool that turns one sound store (.wax) into a plain RIFF WAVE file
// beside it (a 46-byte header with the store's 18-byte format, then every record's samples in
// record order) and writes a statistics report of its records (timestamps, sample counts, the
// deltas between records) as a .log file beside it.
//
// The tool opens the store it is given by name through the opener it was made with (the
// program hands it the sound store reader's); the store's name gives the output files theirs.
//
// Threads: GUI thread only (the movie maker's, where its form runs it).
// Never: it does not change the store. A failed conversion leaves a partial WAV file; a failed
// report writes no .log file.
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "moviemaker/sound_record_source.h"
#include "plat/thread_checker.h"
#include "plat/wave_devices.h"

// Opens the sound store of an existing file for reading (raising on a damaged one).
using TSoundStoreOpener =
    std::function<std::unique_ptr<ISoundRecordSource>(const std::string& waxFileName)>;

class TWaxToWav {
 public:
  static constexpr int32_t kWavHeaderSize = 46;

  explicit TWaxToWav(TSoundStoreOpener openStore);

  // Writes the store's samples as waxFileName with the extension ".wav"; returns that name.
  void waxToWav(const std::string& waxFileName, std::string& wavFileName);
  // Writes the report as waxFileName with the extension ".log"; returns that name.
  void wavToStatsFile(const std::string& waxFileName, std::string& reportFileName);

  // The 46-byte header at offset 0; the stream is then where it was, or at offset 46 when it
  // was inside the header. A RIFF length (data + 38) beyond 32 bits raises.
  static void writeWavHeader(std::ostream* stream, const WAVEFORMATEX& format, int64_t dataLength);
  static void writeWavData(std::ostream* stream, const uint8_t* bytes, int64_t count);

 private:
  // The opener's store; an opener that gives none raises.
  std::unique_ptr<ISoundRecordSource> openStore(const std::string& waxFileName);

  plat::ThreadChecker ownerThread_;
  TSoundStoreOpener openStore_;
};
