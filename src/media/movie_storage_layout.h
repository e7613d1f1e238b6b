#pragma once
// The byte layout of the session stores that the server records and the movie maker reads: the
// 21-byte record header before every record, the 56-byte header of a JPEG frame store (.jpx) and
// the 53-byte header of a sound store (.wax). All numbers little-endian and packed; date-times
// are doubles counting days since 30 December 1899. Each header is an image of its bytes,
// written and read field by field, so the layout never depends on the compiler's packing.
//
// Threads: plain values and pure functions; any thread. Never touches a file.
#include <array>
#include <cstdint>
#include <string_view>

#include "plat/wave_devices.h"
#include "rtl/datetime.h"

inline constexpr std::string_view kMovieStorageJpegExtension = "jpx";
inline constexpr std::string_view kMovieStorageWavExtension = "wax";

inline constexpr std::string_view kMovieStorageRecordSignature = "$!#!$";
inline constexpr std::string_view kMovieStorageJpegSignature = "$!jpx!$";
inline constexpr std::string_view kMovieStorageWavSignature = "$!wav!$";

inline constexpr size_t kMovieStorageRecordHeaderSize = 21;
inline constexpr size_t kMovieStorageJpegHeaderSize = 56;
inline constexpr size_t kMovieStorageWavHeaderSize = 53;

// The record header: signature (0, 5), data length (5, 4), record number (9, 4), timestamp (13, 8).
struct TMovieStorageRecordHeader {
  std::array<char, 5> signature{};
  int32_t dataLength = 0;
  int32_t recordNumber = 0;
  TDateTime timestamp = 0;
};

// The video adjustments in force (bytes 31..39 of the frame store header).
struct TMovieStorageVideoAdjustments {
  bool adjustmentOn = false;
  int32_t contrast = 0;  // 0 off, 1 low, 2 high
  int32_t brightnessBoost = 0;
};

// The frame store header: signature (0, 7), record count (7), creation time (11), width (19),
// height (23), frames per second (27), the adjustments (31, 32, 36), last record time (40),
// first record time (48).
struct TMovieStorageJpegHeader {
  std::array<char, 7> signature{};
  int32_t recordCount = 0;
  TDateTime creationTime = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t framesPerSecond = 0;
  TMovieStorageVideoAdjustments adjustments;
  TDateTime lastRecordTime = 0;
  TDateTime firstRecordTime = 0;
};

// The sound store header: signature (0, 7), record count (7), creation time (11), the 18-byte
// wave format (19), last record time (37), first record time (45).
struct TMovieStorageWavHeader {
  std::array<char, 7> signature{};
  int32_t recordCount = 0;
  TDateTime creationTime = 0;
  WAVEFORMATEX waveFormat{};
  TDateTime lastRecordTime = 0;
  TDateTime firstRecordTime = 0;
};

using TMovieStorageRecordHeaderImage = std::array<uint8_t, kMovieStorageRecordHeaderSize>;
using TMovieStorageJpegHeaderImage = std::array<uint8_t, kMovieStorageJpegHeaderSize>;
using TMovieStorageWavHeaderImage = std::array<uint8_t, kMovieStorageWavHeaderSize>;

TMovieStorageRecordHeaderImage encodeRecordHeader(const TMovieStorageRecordHeader& header);
TMovieStorageRecordHeader decodeRecordHeader(const uint8_t* image);
TMovieStorageJpegHeaderImage encodeJpegHeader(const TMovieStorageJpegHeader& header);
TMovieStorageJpegHeader decodeJpegHeader(const uint8_t* image);
TMovieStorageWavHeaderImage encodeWavHeader(const TMovieStorageWavHeader& header);
TMovieStorageWavHeader decodeWavHeader(const uint8_t* image);

// The 18 bytes of a wave format in its file order, and back.
void encodeWaveFormat(const WAVEFORMATEX& format, uint8_t* image);
WAVEFORMATEX decodeWaveFormat(const uint8_t* image);

// True when the signature field holds exactly the expected characters.
template <size_t N>
bool signatureIs(const std::array<char, N>& field, std::string_view expected) {
  return expected.size() == N && std::string_view(field.data(), N) == expected;
}
