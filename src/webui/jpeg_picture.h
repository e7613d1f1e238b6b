#pragma once
// The JPEG picture of a bitmap or of a picture control's picture, as the page shows pictures
// (picture controls, the video preview). Any thread; it never raises: an empty bitmap gives no
// bytes. A picture that is JPEG already goes as its own bytes, never encoded again.
#include <string>

class TBitmap;
class TPicture;

namespace webui {

// JPEG bytes of the bitmap's pixels (24- or 32-bit; alpha ignored), quality 0..100.
std::string jpegOfBitmap(const TBitmap& bitmap, int quality = 80);
// A JPEG picture's own bytes, a bitmap's JPEG, or no bytes for an empty picture or another kind.
std::string jpegOfPicture(const TPicture& picture);

}  // namespace webui
