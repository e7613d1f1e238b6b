// The camera pictures' decoder on any bytes: it returns one of its statuses, hands out an image
// exactly when it says decoded, the image's rows are all there (every byte is read) and sized as
// its header says, and freeing it leaves nothing behind (the leak check).
//
// Pictures whose frame header asks for more than 2^22 pixels are left out: their pixel buffer
// alone would pass libFuzzer's allocation limit, and the decoder takes them as any other size.
//
// Input: the picture's bytes.
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "moviemaker/jpeg_decoder.h"

namespace {

bool asksForAHugePicture(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 8 < size; ++i)
    if (data[i] == 0xFF && (data[i + 1] == 0xC0 || data[i + 1] == 0xC1)) {
      const size_t height = size_t(data[i + 5]) << 8 | data[i + 6];
      const size_t width = size_t(data[i + 7]) << 8 | data[i + 8];
      if ((width + 32) * height > (size_t(1) << 22)) return true;
    }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (asksForAHugePicture(data, size)) return 0;
  TJpegDecodedImage* image = reinterpret_cast<TJpegDecodedImage*>(&size);
  const uint8_t status = decodeJpegToDib(data, size, image);
  fuzz::require(status == jdsDataEnded || status == jdsNoMemory || status == jdsDecoded ||
                    status == jdsUnsupported,
                "a designed status");
  fuzz::require((status == jdsDecoded) == (image != nullptr), "an image exactly when decoded");
  if (!image) return 0;
  fuzz::require(image->tag == kJpegDecodedImageTag && image->status == jdsDecoded,
                "the image carries its tag");
  fuzz::require(image->width > 0 && image->height > 0 && image->paddedWidth >= image->width &&
                    image->paddedWidth % 8 == 0 && image->paddedWidth < image->width + 32,
                "the rows are padded to whole MCUs");
  fuzz::require(image->components == 1 || image->components == 3, "1 or 3 components");
  uint8_t info[kJpegBitmapInfoSize];
  getJpegBitmapInfo(image, info);
  int32_t width, height;
  std::memcpy(&width, info + 4, 4);
  std::memcpy(&height, info + 8, 4);
  fuzz::require(width == image->paddedWidth && height == -image->height, "the header's size");
  const size_t bytes = size_t(image->paddedWidth) * size_t(image->height) * 4;
  unsigned sum = 0;
  for (size_t i = 0; i < bytes; ++i) sum += image->pixels[i];
  if (image->components == 1)
    for (size_t i = 0; i < bytes; i += 4)
      fuzz::require(image->pixels[i] == image->pixels[i + 1] &&
                        image->pixels[i] == image->pixels[i + 2] &&
                        image->pixels[i] == image->pixels[i + 3],
                    "a grey pixel's four bytes are equal");
  fuzz::require(freeJpegImage(image) == nullptr, "a decoded image is freed");
  return int(sum & 0);
}
