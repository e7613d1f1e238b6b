// Pictures go to the page as JPEG, one in flight per picture: a newer one replaces one not yet
// sent, and what is replaced is counted.
#include <gtest/gtest.h>

#include <cstdio>

#include "vcl/graphics.h"
#include "vcl/jpeg_image.h"
#include "webui/jpeg_picture.h"
#include "webui/support/face_fixture.h"
// After the plat layer's headers, whose TRUE and FALSE it must not hide.
#include <jpeglib.h>

namespace {

using nlohmann::json;

struct Decoded {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

Decoded decode(const std::string& jpeg) {
  Decoded d;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  if (jpeg_read_header(&cinfo, boolean(1)) == JPEG_HEADER_OK) {
    jpeg_start_decompress(&cinfo);
    d.width = int(cinfo.output_width);
    d.height = int(cinfo.output_height);
    d.rgb.resize(size_t(d.width) * size_t(d.height) * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = &d.rgb[cinfo.output_scanline * size_t(d.width) * cinfo.output_components];
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  return d;
}

std::unique_ptr<TBitmap> filled(int w, int h, TColor c, TPixelFormat format = pf32bit) {
  auto b = std::make_unique<TBitmap>(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->SetPixelColor(x, y, c);
  return b;
}

TEST(JpegPictureTest, ABitmapsPixelsComeOutInTheirColoursAndSize) {
  for (TPixelFormat format : {pf24bit, pf32bit}) {
    const auto b = filled(33, 17, clRed, format);
    const Decoded d = decode(webui::jpegOfBitmap(*b));
    ASSERT_EQ(d.width, 33);
    ASSERT_EQ(d.height, 17);
    const unsigned char* mid = &d.rgb[(8 * 33 + 16) * 3];
    EXPECT_GT(mid[0], 230);  // red, not blue: the B, G, R bytes are turned round
    EXPECT_LT(mid[2], 30);
  }
  EXPECT_TRUE(webui::jpegOfBitmap(TBitmap()).empty());
}

class PicturesTest : public webuitest::FaceTest {
 protected:
  void show(TColor c) {
    const auto b = filled(8, 6, c);
    all_->image->Picture()->SetBitmap(b.get());
  }
  // The id of a binary message and its picture.
  static int idOfPicture(const std::string& frame) {
    return int((unsigned char)frame[0]) << 24 | int((unsigned char)frame[1]) << 16 |
           int((unsigned char)frame[2]) << 8 | int((unsigned char)frame[3]);
  }
  void settle() {
    hubtest::pumpUntilIdle();
    hubtest::pumpUntil([] { return false; });
  }
};

TEST_F(PicturesTest, TheNewestPictureWinsAndTheReplacedOnesAreCounted) {
  const int id = idOf("imgVideo");
  show(clRed);  // sent at once: nothing is in flight
  hubtest::pumpUntil([&] { return page_->binaries.size() == 1; });
  ASSERT_EQ(page_->binaries.size(), 1u);
  EXPECT_EQ(idOfPicture(page_->binaries[0]), id);
  EXPECT_EQ(decode(page_->binaries[0].substr(4)).width, 8);
  // Three more before the page takes the first: only the newest waits, two are skipped.
  show(clLime);
  settle();
  show(clBlue);
  settle();
  show(clWhite);
  settle();
  EXPECT_EQ(page_->binaries.size(), 1u);
  EXPECT_EQ(face_->bridge().skippedPictures(), 2);
  page_->sendJson({{"t", "ack"}, {"id", id}});
  hubtest::pumpUntil([&] { return page_->binaries.size() == 2; });
  ASSERT_EQ(page_->binaries.size(), 2u);
  const Decoded last = decode(page_->binaries[1].substr(4));
  ASSERT_EQ(last.width, 8);
  EXPECT_GT(last.rgb[0], 230);  // white
  EXPECT_GT(last.rgb[2], 230);
  // Taken, and nothing new: nothing more is sent.
  page_->sendJson({{"t", "ack"}, {"id", id}});
  settle();
  EXPECT_EQ(page_->binaries.size(), 2u);
}

TEST_F(PicturesTest, APageThatConnectsGetsThePicturesShowingNow) {
  show(clRed);
  settle();
  auto late = connect();
  hubtest::pumpUntil([&] { return !late->binaries.empty(); });
  ASSERT_EQ(late->binaries.size(), 1u);
  EXPECT_EQ(idOfPicture(late->binaries[0]), idOf("imgVideo"));
  // Each page has its own flow: the first page's acknowledgement does not free the late one's.
  show(clBlue);
  page_->sendJson({{"t", "ack"}, {"id", idOf("imgVideo")}});
  settle();
  EXPECT_EQ(late->binaries.size(), 1u);
}

}  // namespace

namespace {

// A camera's JPEG picture goes to the page as its own bytes, never encoded again; the newest one
// wins as with bitmaps.
TEST_F(PicturesTest, AJpegPictureGoesAsItsOwnBytes) {
  const int id = idOf("imgVideo");
  const auto jpegOf = [](const TBitmap& b) {
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(webui::jpegOfBitmap(b, 55));
    return jpeg.Bytes();
  };
  const std::string first = jpegOf(*filled(16, 8, clRed));
  const std::string second = jpegOf(*filled(8, 16, clBlue));
  TJPEGImage jpeg;
  jpeg.LoadFromBytes(first);
  all_->image->Picture()->SetGraphic(&jpeg);
  hubtest::pumpUntil([&] { return page_->binaries.size() == 1; });
  ASSERT_EQ(page_->binaries.size(), 1u);
  EXPECT_EQ(idOfPicture(page_->binaries[0]), id);
  EXPECT_EQ(page_->binaries[0].substr(4), first);
  jpeg.LoadFromBytes(second);
  all_->image->Picture()->SetGraphic(&jpeg);
  settle();
  page_->sendJson({{"t", "ack"}, {"id", id}});
  hubtest::pumpUntil([&] { return page_->binaries.size() == 2; });
  ASSERT_EQ(page_->binaries.size(), 2u);
  EXPECT_EQ(page_->binaries[1].substr(4), second);
}

}  // namespace
