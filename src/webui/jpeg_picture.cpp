/*
 * Turns bitmaps and pictures into JPEG bytes held in a string. The picture entry point picks the
 * way by the graphic's dynamic type and hands a bitmap on to the encoder, which feeds libjpeg one
 * converted row at a time and lets it write to memory.
 */
#include "webui/jpeg_picture.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

// Before jpeglib.h, whose TRUE and FALSE macros would hide the plat layer's constants.
#include "vcl/graphics.h"
#include "vcl/jpeg_image.h"
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace webui {

std::string jpegOfBitmap(const TBitmap& bitmap, int quality) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w <= 0 || h <= 0) return {};
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The input color space must be set before this call, since libjpeg derives its defaults from
  // it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, boolean(1));
  jpeg_start_compress(&cinfo, boolean(1));
  // Bytes per pixel: 4 for 32 bits, 3 for 24, so pixel 2 starts at byte 8 or 6.
  const int step = bitmap.BitsPerPixel() / 8;
  std::vector<unsigned char> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    const auto* src = static_cast<const unsigned char*>(bitmap.ScanLine(y));
    for (int x = 0; x < w; ++x) {  // B, G, R(, A) to R, G, B
      row[size_t(x) * 3 + 0] = src[x * step + 2];
      row[size_t(x) * 3 + 1] = src[x * step + 1];
      row[size_t(x) * 3 + 2] = src[x * step + 0];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(out), outSize);
  // jpeg_mem_dest allocated this buffer with malloc and jpeg_destroy_compress leaves it to the
  // caller, so it is freed once copied.
  std::free(out);
  return bytes;
}

std::string jpegOfPicture(const TPicture& picture) {
  const TGraphic* graphic = picture.Graphic();
  if (const auto* jpeg = dynamic_cast<const TJPEGImage*>(graphic)) return jpeg->Bytes();
  if (const auto* bitmap = dynamic_cast<const TBitmap*>(graphic)) return jpegOfBitmap(*bitmap);
  return {};
}

}  // namespace webui
