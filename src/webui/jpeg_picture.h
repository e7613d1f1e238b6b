#pragma once
// The JPEG picture of a bitmap, as the page shows pictures (picture controls, the video
// preview). Any thread; it never raises: an empty bitmap gives no bytes.
#include <string>

class TBitmap;

namespace webui {

// JPEG bytes of the bitmap's pixels (24- or 32-bit; alpha ignored), quality 0..100.
std::string jpegOfBitmap(const TBitmap& bitmap, int quality = 80);

}  // namespace webui
