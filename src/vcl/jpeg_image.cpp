/*
 * Walks the marker segments of a JPEG stream to find the picture's size without decoding, and
 * keeps the bytes unchanged beside that size. Loading from a file goes through LoadFromBytes, so
 * both ways in share one check; Assign between two such images copies the fields without parsing
 * again, and cloning builds on Assign.
 */
#include "vcl/jpeg_image.h"

#include <cstdint>

#include "plat/errors.h"
#include "plat/files.h"
#include "rtl/sysutils.h"

namespace {

constexpr const char* kInvalidJpeg = "JPEG image is not valid";

bool isFrameHeader(uint8_t marker) {
  // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM and RST0..RST7.
bool standsAlone(uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

}  // namespace

bool jpegPictureSize(const std::string& bytes, int& width, int& height) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
  size_t at = 2;
  for (;;) {
    // A segment must start exactly where the one before ended; stray bytes are not searched for a
    // marker.
    if (at >= n || p[at] != 0xFF) return false;
    while (at < n && p[at] == 0xFF) ++at;  // fill bytes before the marker
    if (at >= n) return false;
    const uint8_t marker = p[at++];
    if (standsAlone(marker)) continue;
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || marker == 0x00) return false;
    if (n - at < 2) return false;
    // Big-endian, counting its own two bytes: 00 10 is 16, so 14 bytes of payload follow.
    const size_t length = (size_t(p[at]) << 8) | p[at + 1];
    if (length < 2 || length > n - at) return false;
    if (isFrameHeader(marker)) {
      // length(2), precision(1), height(2), width(2), components(1)
      if (length < 8) return false;
      const int h = (int(p[at + 3]) << 8) | p[at + 4];
      const int w = (int(p[at + 5]) << 8) | p[at + 6];
      // A zero height, which JPEG lets a later DNL segment supply, is refused too.
      if (w == 0 || h == 0) return false;
      width = w;
      height = h;
      return true;
    }
    at += length;
  }
}

void TJPEGImage::SetWidth(int) {
  throw EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}

void TJPEGImage::SetHeight(int) {
  throw EInvalidGraphicOperation("Cannot change the size of a JPEG image");
}

void TJPEGImage::LoadFromBytes(const std::string& bytes) {
  int w = 0, h = 0;
  // Parsed into locals first, so a throw leaves the old picture whole.
  if (!jpegPictureSize(bytes, w, h)) throw EInvalidGraphic(kInvalidJpeg);
  bytes_ = bytes;
  width_ = w;
  height_ = h;
  Changed();
}

void TJPEGImage::Assign(const TGraphic& Source) {
  const auto* jpeg = dynamic_cast<const TJPEGImage*>(&Source);
  if (!jpeg) {
    TGraphic::Assign(Source);
    return;
  }
  if (jpeg == this) return;
  bytes_ = jpeg->bytes_;
  width_ = jpeg->width_;
  height_ = jpeg->height_;
  SetTransparent(jpeg->Transparent());
  Changed();
}

void TJPEGImage::LoadFromFile(const std::string& FileName) {
  std::string data;
  if (!plat::readWholeFile(FileName, data)) {
    // Read before the message is built, since other calls may change the last error.
    const DWORD err = GetLastError();
    throw EFOpenError("Cannot open file \"" + FileName + "\". " + SysErrorMessage(err ? err : 2));
  }
  LoadFromBytes(data);
}

void TJPEGImage::SaveToFile(const std::string& FileName) const {
  if (!plat::writeWholeFile(FileName, bytes_)) {
    const DWORD err = GetLastError();
    throw EFCreateError("Cannot create file \"" + FileName + "\". " +
                        SysErrorMessage(err ? err : 5));
  }
}

std::unique_ptr<TGraphic> TJPEGImage::CloneGraphic() const {
  auto copy = std::make_unique<TJPEGImage>();
  copy->Assign(*this);
  // Comes last, so the copy starts unmodified whatever SetTransparent and Changed did during
  // Assign.
  copy->SetModified(false);
  return copy;
}
