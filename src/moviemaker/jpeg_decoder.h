#pragma once
// The movie maker's decoder of the camera pictures: one complete JPEG picture held in memory
// (sequential Huffman-coded, one interleaved scan, 8-bit samples, 1 or 3 components whose
// sampling ratios to the largest factors are 1x1, 2x1, 1x2 or 2x2) becomes 32-bit rows, top-down,
// each row padded to a whole number of MCUs (8 x the largest horizontal sampling factor). A
// pixel's four bytes are blue, green, red and the luminance; a grey picture has its grey value
// in all four. The padding columns hold the decoded edge blocks; where a component's blocks end
// short of a whole MCU its last decoded column is repeated.
//
// Our own marker walk decides what is decoded; libjpeg-turbo's raw output decodes it to Y, Cb
// and Cr, which this decoder converts itself (blue = Y + 1.772 Cb, green = Y - 0.34414 Cb -
// 0.71414 Cr, red = Y + 1.402 Cr, rounded and clamped to 0..255).
//
// Threads: any thread; every call works on its own image and keeps nothing between calls, so
// decodes may run at once on several threads. It never raises and never prints: it returns a
// status. Never free one image twice, and never hand freeJpegImage memory it did not make that
// is shorter than the tag.
#include <cstddef>
#include <cstdint>

#include "media/bitmap_info_header.h"

// The statuses decodeJpegToDib returns.
enum TJpegDecodeStatus : uint8_t {
  // The data ended before the end-of-image marker, or a Huffman-coded symbol matches no code.
  jdsDataEnded = 0,
  jdsNoMemory = 1,
  jdsDecoded = 2,
  // The processor lacks the SIMD instructions (SSE) the decoder needs.
  jdsNoSimd = 3,
  // Unsupported or malformed stream (progressive, 12-bit, 4 components, ...).
  jdsUnsupported = 5,
};

// The kind tag that freeJpegImage checks before it frees.
inline constexpr uint32_t kJpegDecodedImageTag = 0xABCDDCBA;

// The size of getJpegBitmapInfo's answer: a 40-byte bitmap info header and 4 zero bytes.
inline constexpr size_t kJpegBitmapInfoSize = 44;

// A decoded picture: made only by decodeJpegToDib (with status 2), freed by freeJpegImage.
struct TJpegDecodedImage {
  uint32_t tag = 0;  // kJpegDecodedImageTag
  uint8_t status = 0;
  int width = 0;
  int height = 0;
  int paddedWidth = 0;  // pixels per row
  int bitsPerPixel = 32;
  int components = 0;  // 1 or 3
  uint8_t* pixels = nullptr;  // the first row; height rows of paddedWidth * 4 bytes; 16-aligned
};

// Decodes `count` bytes at `data`. `image` is set only with status 2; with any other status it is
// set to nullptr and nothing stays allocated.
uint8_t decodeJpegToDib(const void* data, size_t count, TJpegDecodedImage*& image);

// The image's bitmap info header followed by 4 zero bytes, little-endian: size 40, width = the
// padded width, height = minus the picture height (top-down rows), planes 1, bit count 32, the
// rest 0. A null image gives 44 zero bytes.
void getJpegBitmapInfo(const TJpegDecodedImage* image, uint8_t info[kJpegBitmapInfoSize]);

// The same header as a record (getJpegBitmapInfo's first 40 bytes); all zero for a null image.
BITMAPINFOHEADER getJpegBitmapInfoHeader(const TJpegDecodedImage* image);

// Frees the pixels and the image and returns nullptr; a null pointer, or one whose first four
// bytes are not the kind tag, is returned unchanged and nothing is freed.
TJpegDecodedImage* freeJpegImage(TJpegDecodedImage* image);
