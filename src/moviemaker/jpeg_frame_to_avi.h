#pragma once
// TJpegFrameToAvi: one camera picture (JPEG bytes of the frame store) made into one video frame
// of the AVI writer (the designed addJpegFrame): decoded, the frame store's video adjustment
// applied, and handed to the writer as 32-bit rows. The picture last converted is kept, so a
// picture that fills several frames (or a make-up copy) is decoded and adjusted once and its
// rows written again.
//
// Threads: the thread that made it (the movie maker's GUI thread), the writer's. Never owns
// the writer; never raises from addJpegFrame except for an adjustment out of range: a picture
// that does not decode or a frame the writer refuses is a result code.
#include <cstdint>
#include <vector>

#include "media/movie_storage_layout.h"
#include "plat/thread_checker.h"
#include "rtl/interfaces.h"

class TAviWriterWithCompression;
struct TJpegDecodedImage;

// Every blue, green and red byte v of `pixelCount` 32-bit pixels becomes
// min((v << (shift mod 32)) + add, 255); the fourth byte becomes 0. add must lie in 0 ... 255.
void brightenBitmap(uint8_t* pixels, size_t pixelCount, int32_t shift, int32_t add);

class TJpegFrameToAvi {
 public:
  TJpegFrameToAvi(const TMovieStorageVideoAdjustments& adjustments,
                  TAviWriterWithCompression& writer, int32_t scale, int32_t rate);
  ~TJpegFrameToAvi();
  TJpegFrameToAvi(const TJpegFrameToAvi&) = delete;
  TJpegFrameToAvi& operator=(const TJpegFrameToAvi&) = delete;

  // Adds the picture as the writer's next frame: 0, the decoder's failure as AVIERR_INTERNAL
  // (a bad picture), or the writer's code. A picture with the serial of the one converted last
  // is not decoded again. Raises "(addJpegFrame) The brightness boost is outside 0 to 255: N"
  // for an adjustment the store should never hold.
  HRESULT addJpegFrame(int64_t serial, const std::vector<uint8_t>& jpeg);

  // How many pictures were decoded (repeats and make-up copies not counted).
  int64_t decodedPictures() const { return decoded_; }

 private:
  plat::ThreadChecker checker_;
  TMovieStorageVideoAdjustments adjustments_;
  TAviWriterWithCompression& writer_;
  int32_t scale_;
  int32_t rate_;
  TJpegDecodedImage* image_ = nullptr;  // the picture converted last, adjusted
  int64_t imageSerial_ = 0;
  int64_t decoded_ = 0;
};
