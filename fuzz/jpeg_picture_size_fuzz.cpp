// Pictures read from the shared-memory frame buffer, which another process writes: the frame
// header's reader never reads past the bytes, a picture it accepts has a size above 0 and loads
// into a JPEG image whose bytes are the input unchanged, and what it refuses the image refuses
// too, keeping the picture it had.
//
// Input: the picture's bytes.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "vcl/jpeg_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  int w = 0, h = 0;
  const bool ok = jpegPictureSize(bytes, w, h);
  TJPEGImage jpeg;
  const std::string earlier("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x01\x00\x01\x01\x01\x11\x00", 15);
  jpeg.LoadFromBytes(earlier);
  bool refused = false;
  try {
    jpeg.LoadFromBytes(bytes);
  } catch (const EInvalidGraphic&) {
    refused = true;
  }
  fuzz::require(refused == !ok, "the image refuses exactly what the size reader refuses");
  if (ok) {
    fuzz::require(w > 0 && h > 0 && w <= 65535 && h <= 65535, "a picture has a size");
    fuzz::require(jpeg.Bytes() == bytes && jpeg.Width() == w && jpeg.Height() == h,
                  "the image keeps the bytes and the size");
  } else {
    fuzz::require(jpeg.Bytes() == earlier && jpeg.Width() == 1, "a refusal keeps the picture");
  }
  return 0;
}
