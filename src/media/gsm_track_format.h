#pragma once
// The wave format the movie's sound track is written in, as a format block (WAVEFORMATEX with
// its extra bytes): tag 0x31 (GSM 6.10), 1 channel, 8000 Hz, 1625 bytes a second, block align
// 65, 0 bits, cbSize 2 holding 320 samples a block: 20 bytes. The sound compressor's choice
// offers it and files it as the options' format block.
//
// Threads: a pure function; any thread.
#include <cstdint>
#include <vector>

std::vector<uint8_t> gsmTrackWaveFormat();
