#pragma once
// The compressor choice in the program's settings (section VFW_VARIABLES): the audio and video
// compressors' FOURCCs as four-character texts and the measured compressed size in MB (10^6
// bytes) per second of movie. The audio choice is always filed under "fake": a sound compressor
// has no handler FOURCC of its own.
//
// Threads: free functions over the settings file, each opening and closing it; any thread, one
// at a time. Never stores a ratio of 0 or below.
#include "media/fourcc.h"

inline constexpr const char* INI_SECTION_VFW_VARIABLES = "VFW_VARIABLES";
inline constexpr const char* INI_KEY_VFW_AUDIO_COMPRESSOR = "VFW_AUDIO_COMPRESSOR";
inline constexpr const char* INI_KEY_VFW_VIDEO_COMPRESSOR = "VFW_VIDEO_COMPRESSOR";
inline constexpr const char* INI_KEY_COMPRESSION_RATIO_MB_PER_SEC =
    "REELWRIGHT_COMPRESSION_RATIO_MB_PER_SEC";
// The FOURCC the audio choice is filed under.
inline constexpr FOURCC FOURCC_FAKE_AUDIO = mmioFOURCC('f', 'a', 'k', 'e');

// The key's value trimmed: empty (or absent) gives 0, else stringToFOURCC of it, a text of
// fewer than four characters padded with blanks ("DIB" is "DIB ").
FOURCC loadAudioCompressorFOURCC();
FOURCC loadVideoCompressorFOURCC();
void saveAudioCompressorFOURCC(FOURCC code);
void saveVideoCompressorFOURCC(FOURCC code);

// ratio > 0, else "(saveCompressionRatioMBperSec) The compression ratio is less than or equal
// to zero.".
void saveCompressionRatioMBperSec(double ratio);
// 0 when absent.
double loadCompressionRatioMBperSec();
