#pragma once
// The compressor options record and its file: the options a compressor was chosen with, kept in
// the `compressor` folder of the settings as "<FOURCC>.opt" and handed to the movie maker by the
// job. The file holds the 44-byte record (eleven little-endian 32-bit fields, the two pointer
// fields among them), then the format block, then the parameter block.
//
// Threads: free functions; any thread, one file at a time. Never writes the record as a memory
// image: the fields are written and read one by one, and the pointer fields are written as 0
// (an address of this process means nothing in a file), and ignored when read.
#include <cstdint>
#include <string>
#include <vector>

#include "media/fourcc.h"
#include "rtl/interfaces.h"

inline constexpr uint32_t AVICOMPRESSF_INTERLEAVE = 0x00000001;
inline constexpr uint32_t AVICOMPRESSF_DATARATE = 0x00000002;
inline constexpr uint32_t AVICOMPRESSF_KEYFRAMES = 0x00000004;
inline constexpr uint32_t AVICOMPRESSF_VALID = 0x00000008;

// The size of the record in the file.
inline constexpr size_t kCompressOptionsRecordSize = 44;

// The record with the blocks its pointer fields point to: cbFormat and cbParms are the blocks'
// sizes (an empty block is absent).
struct AVICOMPRESSOPTIONS {
  FOURCC fccType = 0;
  FOURCC fccHandler = 0;
  uint32_t dwKeyFrameEvery = 0;
  uint32_t dwQuality = 0;
  uint32_t dwBytesPerSecond = 0;
  uint32_t dwFlags = 0;
  std::vector<uint8_t> format;  // lpFormat, cbFormat
  std::vector<uint8_t> parms;   // lpParms, cbParms
  uint32_t dwInterleaveEvery = 0;
};

// The options of one chosen compressor, as the movie maker options wizard holds them while it runs.
class TAviCompressionOptionsFile {
 public:
  TAviCompressionOptionsFile() = default;
  ~TAviCompressionOptionsFile() = default;

  AVICOMPRESSOPTIONS options;
};

// "<settings folder>compressor/<FOURCC text>.opt"; makes the folder when missing (a failure
// raises the system's error).
std::string getCompressorOptionsFileName(FOURCC compressor);

// Creates (replaces) the file and writes the record, then each non-empty block: 0, or
// AVIERR_FILEWRITE at the first short write (the file is left as written). A file that cannot
// be created raises EFCreateError.
HRESULT saveCompressorOptionsToFile(const std::string& fileName, const AVICOMPRESSOPTIONS& options);

// Reads the record, then cbFormat bytes of format and cbParms bytes of parameters: 0, or
// AVIERR_FILEREAD when the file ends before any of them (a size beyond the file's end is found
// before anything is allocated for it). A file that cannot be opened raises EFOpenError.
HRESULT loadCompressOptionsFromFile(const std::string& fileName, AVICOMPRESSOPTIONS& options);
