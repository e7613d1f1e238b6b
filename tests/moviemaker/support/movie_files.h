#pragma once
// What the AVI writer's tests need around the files it writes: synthetic frames and sound, the
// compressed sound file (libsndfile's GSM 6.10 WAV), and readers that share no code with the
// writer: a RIFF walk in Python over every chunk, ffprobe, ffmpeg and mediainfo, each run as a
// process of its own.
//
// Threads: the test's thread. Never leaves a process running.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "media/bitmap_info_header.h"
#include "plat/wave_devices.h"

namespace movietest {

// A command's standard output and error together, and its exit status.
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult runCommand(const std::string& command);
// A file name quoted for the shell.
std::string quoted(const std::string& text);

// The RIFF walk of a file: {"riff": [list types], "streams": [{"strh": {...}, "strf": {...},
// "strn": "..."}], "idx1": {"<chunk id>": {"count": n, "keys": [entry numbers flagged key]}}}.
nlohmann::json riffWalk(const std::string& fileName);
// ffprobe's streams with the frames counted.
nlohmann::json probeStreams(const std::string& fileName);
// mediainfo's tracks.
nlohmann::json mediaInfoTracks(const std::string& fileName);

// A 32-bit bottom-up frame of width x height: the picture's upper half red, its lower half
// blue, with a green bar whose left edge moves with `number`.
std::vector<uint8_t> syntheticFrame(int width, int height, int number);
BITMAPINFOHEADER frameHeader(int width, int height);

// The first picture of a movie as ffmpeg decodes it: width, height and RGB rows top-down.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};
bool firstPicture(const std::string& movie, Picture& picture);
// A binary PPM (P6, 255 levels).
bool readPpm(const std::string& fileName, Picture& picture);

// 16-bit mono PCM at 8000 samples a second: a tone.
std::vector<int16_t> tone(int samples);
WAVEFORMATEX pcmFormat();
// The GSM 6.10 WAV of the samples, as the movie maker writes its compressed sound file.
bool writeGsmWav(const std::string& fileName, const std::vector<int16_t>& samples);

}  // namespace movietest
