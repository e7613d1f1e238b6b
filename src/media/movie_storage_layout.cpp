/*
 * Converts the headers of the movie stores between structs and packed byte images. Each field is
 * copied on its own to a fixed offset, so padding inside the structs never reaches a file.
 * Encoders and decoders come in pairs that must agree on each offset and width. The decoders take
 * a bare pointer and check neither length nor signature, so the caller has to supply enough bytes
 * and judge the signature itself.
 */
#include "media/movie_storage_layout.h"

#include <bit>
#include <cstring>

// The stores are little-endian: fields are copied as they lie in memory only on such a machine.
static_assert(std::endian::native == std::endian::little);

namespace {

template <class T>
void put(uint8_t* image, size_t offset, const T& value) {
  // memcpy works at any offset, and the packed layout needs that: the timestamp of a record header
  // starts at byte 13. The type of the value alone decides how many bytes are written.
  std::memcpy(image + offset, &value, sizeof(T));
}

template <class T>
T get(const uint8_t* image, size_t offset) {
  T value;
  std::memcpy(&value, image + offset, sizeof(T));
  return value;
}

template <size_t N>
void putChars(uint8_t* image, size_t offset, const std::array<char, N>& chars) {
  std::memcpy(image + offset, chars.data(), N);
}

template <size_t N>
std::array<char, N> getChars(const uint8_t* image, size_t offset) {
  // Left uninitialized since the copy fills all N characters. No closing zero is added, so the
  // result must not be used as a C string.
  std::array<char, N> chars;
  std::memcpy(chars.data(), image + offset, N);
  return chars;
}

// The offsets count from the start of the whole JPEG header, not of the adjustments: one byte at
// 31, then two numbers at 32 and 36, ending where lastRecordTime begins at 40.
void putAdjustments(uint8_t* image, const TMovieStorageVideoAdjustments& adjustments) {
  image[31] = adjustments.adjustmentOn ? 1 : 0;
  put(image, 32, adjustments.contrast);
  put(image, 36, adjustments.brightnessBoost);
}

}  // namespace

TMovieStorageRecordHeaderImage encodeRecordHeader(const TMovieStorageRecordHeader& header) {
  TMovieStorageRecordHeaderImage image{};
  putChars(image.data(), 0, header.signature);
  put(image.data(), 5, header.dataLength);
  put(image.data(), 9, header.recordNumber);
  put(image.data(), 13, header.timestamp);
  return image;
}

// Reads 21 bytes: 5 of signature, two 4-byte numbers and an 8-byte time.
TMovieStorageRecordHeader decodeRecordHeader(const uint8_t* image) {
  TMovieStorageRecordHeader header;
  header.signature = getChars<5>(image, 0);
  header.dataLength = get<int32_t>(image, 5);
  header.recordNumber = get<int32_t>(image, 9);
  header.timestamp = get<double>(image, 13);
  return header;
}

TMovieStorageJpegHeaderImage encodeJpegHeader(const TMovieStorageJpegHeader& header) {
  TMovieStorageJpegHeaderImage image{};
  putChars(image.data(), 0, header.signature);
  put(image.data(), 7, header.recordCount);
  put(image.data(), 11, header.creationTime);
  put(image.data(), 19, header.width);
  put(image.data(), 23, header.height);
  put(image.data(), 27, header.framesPerSecond);
  putAdjustments(image.data(), header.adjustments);
  put(image.data(), 40, header.lastRecordTime);
  put(image.data(), 48, header.firstRecordTime);
  return image;
}

// Reads 56 bytes, the last field being the 8-byte time at 48.
TMovieStorageJpegHeader decodeJpegHeader(const uint8_t* image) {
  TMovieStorageJpegHeader header;
  header.signature = getChars<7>(image, 0);
  header.recordCount = get<int32_t>(image, 7);
  header.creationTime = get<double>(image, 11);
  header.width = get<int32_t>(image, 19);
  header.height = get<int32_t>(image, 23);
  header.framesPerSecond = get<int32_t>(image, 27);
  // A Boolean byte: any value but 0 is on.
  header.adjustments.adjustmentOn = image[31] != 0;
  header.adjustments.contrast = get<int32_t>(image, 32);
  header.adjustments.brightnessBoost = get<int32_t>(image, 36);
  header.lastRecordTime = get<double>(image, 40);
  header.firstRecordTime = get<double>(image, 48);
  return header;
}

// Writes 18 bytes, the fields of WAVEFORMATEX without padding. cbSize is stored as a number only;
// extra format bytes that may follow the struct in memory are not copied.
void encodeWaveFormat(const WAVEFORMATEX& format, uint8_t* image) {
  put(image, 0, format.wFormatTag);
  put(image, 2, format.nChannels);
  put(image, 4, format.nSamplesPerSec);
  put(image, 8, format.nAvgBytesPerSec);
  put(image, 12, format.nBlockAlign);
  put(image, 14, format.wBitsPerSample);
  put(image, 16, format.cbSize);
}

WAVEFORMATEX decodeWaveFormat(const uint8_t* image) {
  WAVEFORMATEX format{};
  format.wFormatTag = get<WORD>(image, 0);
  format.nChannels = get<WORD>(image, 2);
  format.nSamplesPerSec = get<DWORD>(image, 4);
  format.nAvgBytesPerSec = get<DWORD>(image, 8);
  format.nBlockAlign = get<WORD>(image, 12);
  format.wBitsPerSample = get<WORD>(image, 14);
  format.cbSize = get<WORD>(image, 16);
  return format;
}

TMovieStorageWavHeaderImage encodeWavHeader(const TMovieStorageWavHeader& header) {
  TMovieStorageWavHeaderImage image{};
  putChars(image.data(), 0, header.signature);
  put(image.data(), 7, header.recordCount);
  put(image.data(), 11, header.creationTime);
  // The format takes bytes 19 to 36, since 19 + 18 = 37 is where lastRecordTime begins.
  encodeWaveFormat(header.waveFormat, image.data() + 19);
  put(image.data(), 37, header.lastRecordTime);
  put(image.data(), 45, header.firstRecordTime);
  return image;
}

// Reads 53 bytes: the two times after the format end at 45 + 8.
TMovieStorageWavHeader decodeWavHeader(const uint8_t* image) {
  TMovieStorageWavHeader header;
  header.signature = getChars<7>(image, 0);
  header.recordCount = get<int32_t>(image, 7);
  header.creationTime = get<double>(image, 11);
  header.waveFormat = decodeWaveFormat(image + 19);
  header.lastRecordTime = get<double>(image, 37);
  header.firstRecordTime = get<double>(image, 45);
  return header;
}
