#pragma once
// TJPEGImage: a picture held as the JPEG bytes it came in, kept and handed on unchanged (a
// camera's frames shown as they are, never decoded and encoded again). Its size is read from
// the picture's frame header; the pixels are never decoded here.
//
// Any thread may use an image of its own; a picture control's image belongs to the GUI thread.
// It never keeps bytes that are not a JPEG picture with a frame header: loading them raises.
#include <memory>
#include <string>

#include "vcl/graphics.h"

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage() = default;
  RTL_CLASS_NAME(TJPEGImage, TGraphic)

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  // The size is the picture's own: both raise EInvalidGraphicOperation
  // "Cannot change the size of a JPEG image".
  void SetWidth(int v) override;
  void SetHeight(int v) override;

  // Keeps the bytes when they are a JPEG picture (SOI, then a frame header before the scan);
  // anything else raises EInvalidGraphic "JPEG image is not valid" and keeps the picture as it
  // was.
  void LoadFromBytes(const std::string& bytes);
  // The picture's bytes exactly as loaded (empty before).
  const std::string& Bytes() const { return bytes_; }

  void Assign(const TGraphic& Source) override;
  void LoadFromFile(const std::string& FileName) override;
  void SaveToFile(const std::string& FileName) const override;
  std::unique_ptr<TGraphic> CloneGraphic() const override;

 private:
  std::string bytes_;
  int width_ = 0;
  int height_ = 0;
};

// The width and height of a JPEG picture from its first frame header (SOFn); false when the
// bytes do not begin with SOI or no well-formed frame header comes before the scan or the end.
bool jpegPictureSize(const std::string& bytes, int& width, int& height);
