#pragma once
// The bitmap information header (BITMAPINFOHEADER, 40 bytes) that describes one frame of
// pixels: a positive biHeight means the rows are stored bottom-up, a negative one top-down.
//
// Threads: a plain record; any thread. Never holds the pixels themselves.
#include <cstdint>

inline constexpr uint32_t BI_RGB = 0;

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);
