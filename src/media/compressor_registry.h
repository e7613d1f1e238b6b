#pragma once
// The video compressors this build has, by FOURCC: uncompressed frames ("DIB "), Motion JPEG
// ("MJPG") and MPEG-4 Part 2 written with the XVID tag ("XVID"), each with the short name and
// description the compressor information record gives, and the library encoder behind it. One
// table serves the options wizard's chooser, the movie maker's log line and its AVI writer.
//
// Threads: a constant table and free functions; any thread. Never opens a device or a file.
#include <cstdint>
#include <span>
#include <string>

#include "media/fourcc.h"

// The compressor information record (ICINFO, 568 bytes): wide-character (16-bit) texts.
struct ICINFO {
  uint32_t dwSize;
  FOURCC fccType;
  FOURCC fccHandler;
  uint32_t dwFlags;
  uint32_t dwVersion;
  uint32_t dwVersionICM;
  char16_t szName[16];
  char16_t szDescription[128];
  char16_t szDriver[128];
};
static_assert(sizeof(ICINFO) == 568);

inline constexpr uint32_t ICVERSION = 0x0104;
inline constexpr uint32_t VIDCF_QUALITY = 0x0001;
inline constexpr uint32_t VIDCF_TEMPORAL = 0x0004;

struct TVideoCompressorEntry {
  FOURCC fccHandler;     // the handler FOURCC the options record names
  const char* shortName;  // at most 16 characters with its terminating zero
  const char* description;  // at most 128
  uint32_t flags;        // VIDCF_*
  const char* encoder;   // the library encoder's name; "" for uncompressed frames
};

// Every compressor of this build, in the table's order (the order a chooser offers them).
std::span<const TVideoCompressorEntry> videoCompressors();

// The entry of a handler, its letters compared without regard to ASCII case (option records
// carry "xvid" as well as "XVID"); nullptr for a handler this build does not have.
const TVideoCompressorEntry* findVideoCompressor(FOURCC handler);

// Zero-fills `info`, then fills it from the table for a compressor of type "vidc":
// "(getCompressorInfoString) Unable to open the compressor with ID: " + the FOURCC text for a
// compressor (or type) this build does not have.
void getCompressorInfoString(FOURCC compressor, FOURCC compressorType, ICINFO& info);

// A wide-character text of the record as 8-bit text (characters beyond 8 bits become "?").
std::string wideFieldToString(const char16_t* field, size_t capacity);
