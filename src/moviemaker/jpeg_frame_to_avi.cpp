#include "moviemaker/jpeg_frame_to_avi.h"

#include <algorithm>
#include <cstdlib>

#include "media/avi_results.h"
#include "moviemaker/avi_writer_with_compression.h"
#include "moviemaker/jpeg_decoder.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

void brightenBitmap(uint8_t* pixels, size_t pixelCount, int32_t shift, int32_t add) {
  const uint32_t s = uint32_t(shift) % 32;
  // The result of each byte value, once: v << s may pass 32 bits only beyond 255 anyway.
  uint8_t table[256];
  for (uint32_t v = 0; v < 256; ++v)
    table[v] = uint8_t(std::min<uint64_t>((uint64_t(v) << s) + uint64_t(add), 255));
  for (size_t i = 0; i < pixelCount; ++i) {
    uint8_t* p = pixels + 4 * i;
    p[0] = table[p[0]];
    p[1] = table[p[1]];
    p[2] = table[p[2]];
    p[3] = 0;
  }
}

TJpegFrameToAvi::TJpegFrameToAvi(const TMovieStorageVideoAdjustments& adjustments,
                                 TAviWriterWithCompression& writer, int32_t scale, int32_t rate)
    : adjustments_(adjustments), writer_(writer), scale_(scale), rate_(rate) {}

TJpegFrameToAvi::~TJpegFrameToAvi() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  freeJpegImage(image_);
}

HRESULT TJpegFrameToAvi::addJpegFrame(int64_t serial, const std::vector<uint8_t>& jpeg) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(checker_);
  if (!image_ || serial != imageSerial_) {
    image_ = freeJpegImage(image_);
    imageSerial_ = 0;
    TJpegDecodedImage* image = nullptr;
    if (decodeJpegToDib(jpeg.data(), jpeg.size(), image) != jdsDecoded) return AVIERR_INTERNAL;
    ++decoded_;
    const size_t pixelCount = size_t(image->paddedWidth) * size_t(image->height);
    if (adjustments_.adjustmentOn || adjustments_.contrast > 0) {
      const int32_t add = adjustments_.adjustmentOn ? adjustments_.brightnessBoost : 0;
      if (add < 0 || add > 255) {
        freeJpegImage(image);
        throw Exception("(addJpegFrame) The brightness boost is outside 0 to 255: " +
                        IntToStr(int64_t(add)));
      }
      brightenBitmap(image->pixels, pixelCount, adjustments_.contrast, add);
    } else {
      // The rows as a drawn bitmap reads back: the decoder's fourth (luminance) byte is none of
      // the picture's.
      for (size_t i = 0; i < pixelCount; ++i) image->pixels[4 * i + 3] = 0;
    }
    image_ = image;
    imageSerial_ = serial;
  }
  BITMAPINFOHEADER header = getJpegBitmapInfoHeader(image_);
  header.biSizeImage = uint32_t(std::abs(int64_t(header.biWidth) * header.biHeight * 4));
  // The decoded rows are top-down (negative height): the writer stores them bottom-up for the
  // stream's positive height.
  return writer_.addVideoFrame(header, header.biSizeImage, scale_, rate_, image_->pixels);
}
