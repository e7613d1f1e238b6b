// The JPEG image keeps a picture's bytes as they came and reads its size from the frame header.
#include "vcl/jpeg_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Falls back to /tmp when the environment variable is unset. The directory must exist already,
// since nothing here creates it.
std::string jpegTempPath(const std::string& name) {
  const char* root = std::getenv("HUB_TEST_TMP");
  return std::string(root ? root : "/tmp") + "/" + name;
}

// Appends one character at a time, so a zero byte is kept like the others; building from a C
// string would stop at the first 0x00.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += char(v);
  return s;
}

// SOI, the segments given, EOI.
std::string picture(const std::string& segments) {
  return bytes({0xFF, 0xD8}) + segments + bytes({0xFF, 0xD9});
}

// A frame header (marker sofMarker) of a w x h picture with one component.
std::string frameHeader(int sofMarker, int w, int h) {
  // The length 0x000B is 11 and counts its own two bytes: 2 length, 1 precision, 2 height, 2
  // width, 1 component count and 3 for the component. Height comes before width, high byte first,
  // so 640 is stored as 0x02 0x80.
  return bytes({0xFF, sofMarker, 0x00, 0x0B, 0x08, h >> 8, h & 0xFF, w >> 8, w & 0xFF, 0x01, 0x01,
                0x11, 0x00});
}

// Length 5 is the two length bytes plus three of payload. The payload ends in 0xFF, directly
// before the next marker, so a reader has to step over the segment by its length and not search
// for the next 0xFF.
const std::string kComment = bytes({0xFF, 0xFE, 0x00, 0x05, 0x80, 0xE9, 0xFF});

TEST(JpegPictureSize, FrameHeadersAndWhatComesBeforeThem) {
  const struct {
    const char* what;
    std::string data;
    bool ok;
    int width, height;
  } cases[] = {
      {"baseline", picture(frameHeader(0xC0, 640, 480)), true, 640, 480},
      {"progressive after a comment", picture(kComment + frameHeader(0xC2, 176, 144)), true, 176,
       144},
      {"fill bytes and a restart marker first",
       picture(bytes({0xFF, 0xFF, 0xD0}) + frameHeader(0xC1, 1, 65535)), true, 1, 65535},
      {"a Huffman table is no frame header",
       picture(bytes({0xFF, 0xC4, 0x00, 0x02}) + frameHeader(0xC0, 8, 8)), true, 8, 8},
      {"no SOI", frameHeader(0xC0, 640, 480), false, 0, 0},
      {"empty", "", false, 0, 0},
      {"the scan before any frame header",
       picture(bytes({0xFF, 0xDA, 0x00, 0x02}) + frameHeader(0xC0, 8, 8)), false, 0, 0},
      {"a segment longer than the bytes", picture(bytes({0xFF, 0xFE, 0x40, 0x00, 0x01})), false,
       0, 0},
      {"a segment length below 2", picture(bytes({0xFF, 0xFE, 0x00, 0x01})), false, 0, 0},
      {"a frame header cut short", bytes({0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x01}), false,
       0, 0},
      {"a frame header too short for a size", picture(bytes({0xFF, 0xC0, 0x00, 0x04, 0x08, 0x01})),
       false, 0, 0},
      {"width 0", picture(frameHeader(0xC0, 0, 480)), false, 0, 0},
      {"bytes where a marker should be", picture(bytes({0x12, 0x34}) + frameHeader(0xC0, 8, 8)),
       false, 0, 0},
      {"only SOI and EOI", picture(""), false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both start at 0 and the failing rows expect 0, so a refused picture must not leave a
    // half-read size behind.
    int w = 0, h = 0;
    EXPECT_EQ(jpegPictureSize(c.data, w, h), c.ok);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
}

TEST(JpegImage, KeepsTheBytesAsTheyCameAndRefusesOthers) {
  TJPEGImage jpeg;
  EXPECT_TRUE(jpeg.Empty());
  int changes = 0;
  // Counts the reports: one for the successful load below, none for the refused one.
  jpeg.OnChange = [&](TObject*) { ++changes; };
  const std::string first = picture(kComment + frameHeader(0xC0, 320, 240) + "\x80\x81 scan");
  jpeg.LoadFromBytes(first);
  EXPECT_EQ(jpeg.Bytes(), first);
  EXPECT_EQ(jpeg.Width(), 320);
  EXPECT_EQ(jpeg.Height(), 240);
  EXPECT_EQ(changes, 1);
  EXPECT_THROW(jpeg.LoadFromBytes("not a picture"), EInvalidGraphic);
  EXPECT_EQ(jpeg.Bytes(), first);  // kept as it was
  EXPECT_EQ(changes, 1);
  EXPECT_THROW(jpeg.SetWidth(10), EInvalidGraphicOperation);
  EXPECT_THROW(jpeg.SetHeight(10), EInvalidGraphicOperation);
  EXPECT_EQ(jpeg.Width(), 320);

  const auto copy = jpeg.CloneGraphic();
  // The clone comes back as a general graphic, so the cast checks that its run-time type survived.
  // The result still belongs to copy and must not be deleted through clone.
  auto* clone = dynamic_cast<TJPEGImage*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Bytes(), first);
  EXPECT_EQ(clone->Height(), 240);
  TBitmap bitmap(2, 2);
  EXPECT_THROW(jpeg.Assign(bitmap), EConvertError);

  // A picture control keeps a copy of it, as it is.
  TPicture holder;
  holder.SetGraphic(&jpeg);
  // The cast shows that the control holds a JPEG image and has not turned it into another kind of
  // graphic.
  auto* held = dynamic_cast<TJPEGImage*>(holder.Graphic());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->Bytes(), first);
  EXPECT_EQ(holder.Width(), 320);
}

TEST(JpegImage, FilesHoldTheBytesUnchanged) {
  const std::string path = jpegTempPath("picture.jpg");
  TJPEGImage jpeg;
  const std::string bytesIn = picture(frameHeader(0xC2, 33, 17) + "\xFF\x00\xFE");
  jpeg.LoadFromBytes(bytesIn);
  jpeg.SaveToFile(path);
  TJPEGImage loaded;
  // Loads into a second object, so the bytes and the size can only have come from the file.
  loaded.LoadFromFile(path);
  EXPECT_EQ(loaded.Bytes(), bytesIn);
  EXPECT_EQ(loaded.Width(), 33);
  EXPECT_THROW(loaded.LoadFromFile(jpegTempPath("missing.jpg")), EFOpenError);
}

}  // namespace
