#pragma once
// The movie's compressed sound file: the merged 16-bit mono PCM at 8000 samples a second
// written as a RIFF WAVE file in GSM 6.10 (format tag 0x31, 1 channel, 8000 samples a second,
// 1625 bytes a second, block alignment 65, 320 samples a block), through libsndfile.
//
// Threads: a free function on the caller's thread (the movie maker's GUI thread). Never leaves
// the file open, and never reports a write that failed or fell short as done.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plat/wave_devices.h"

// Creates (replaces) the file and writes the samples. Raises "(TfrmMain_moviemaker_.cmdTestClick)
// BeginRewrite() failed: " + the AVI text of AVIERR_FILEWRITE when the file cannot be made,
// "(TfrmMain_moviemaker_.makeMovie) Unable to write the compressed audio file: " + libsndfile's
// text when the samples are not all written or the file cannot be finished, and
// "(TfrmMain_moviemaker_.makeMovie) Unable to write the compressed audio file: the merged sound
// is not 16-bit mono PCM at 8000 samples a second: " + the format for any other source format.
void writeGsmWavFile(const std::string& fileName, const WAVEFORMATEX& sourceFormat,
                     const uint8_t* pcm, size_t byteCount);
