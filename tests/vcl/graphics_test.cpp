/*
 * Checks in-memory bitmaps, the canvases that draw on them, and the pictures and image controls
 * that hold them, by comparing exact pixels, bytes, sizes and error messages. Bitmap files are
 * either built byte by byte in memory and loaded, or saved to a temporary directory, read back raw
 * and then loaded again, so that writer and reader are also held to the file layout and not just
 * to each other. Canvas tests look at two results of a drawing call: the changed pixels and the
 * recorded list of operations. The picture and image tests build on this, covering copying, change
 * notification and placement. Tests share no objects, only the helpers at the top and the
 * temporary directory.
 */
#include "vcl/graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plat/files.h"
#include "vcl/extctrls.h"

namespace {

// Uses the directory named by the environment variable, or /tmp when it is unset. The directory is
// not created here, so it has to exist and be writable.
std::string tempPath(const std::string& name) {
  const char* root = std::getenv("HUB_TEST_TMP");
  return std::string(root ? root : "/tmp") + "/" + name;
}

// Assembles a little-endian value byte by byte, so the host's byte order does not matter. Widening
// before the shift keeps a high byte of 0x80 or more out of the sign bit of an int. The index is
// not checked: at + 3 must lie inside the vector.
uint32_t rd32(const std::vector<uint8_t>& v, size_t at) {
  return uint32_t(v[at]) | (uint32_t(v[at + 1]) << 8) | (uint32_t(v[at + 2]) << 16) |
         (uint32_t(v[at + 3]) << 24);
}
uint16_t rd16(const std::vector<uint8_t>& v, size_t at) {
  return uint16_t(v[at] | (v[at + 1] << 8));
}

// A bitmap file written by hand: headers, optional masks or colour table, then the rows as given.
std::vector<uint8_t> bmpFile(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                             const std::vector<uint8_t>& extra, const std::vector<uint8_t>& rows,
                             uint32_t colorsUsed = 0) {
  // Nothing is validated or padded here: callers supply rows already padded to 4 bytes, and may
  // pass contradictory values on purpose to build files that must be rejected.
  std::vector<uint8_t> v;
  auto w16 = [&](uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
  };
  auto w32 = [&](uint32_t x) {
    // Low byte first, as the bitmap format requires; 0x0102 comes out as 02 01 00 00.
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
  };
  // Pixel data starts after the 14-byte file header, the 40-byte info header and the extra block.
  // An 8-byte colour table gives 62, and 12 bytes of masks give 66.
  const uint32_t off = uint32_t(14 + 40 + extra.size());
  v.push_back('B');
  v.push_back('M');
  w32(uint32_t(off + rows.size()));
  w32(0);
  w32(off);
  w32(40);
  w32(uint32_t(width));
  // A negative height, which marks a top-down file, goes through the cast as two's complement: -2
  // is written as FE FF FF FF.
  w32(uint32_t(height));
  w16(1);
  w16(bits);
  w32(compression);
  w32(uint32_t(rows.size()));
  w32(0);
  w32(0);
  w32(colorsUsed);
  w32(0);
  v.insert(v.end(), extra.begin(), extra.end());
  v.insert(v.end(), rows.begin(), rows.end());
  return v;
}

// Red depends on x alone and green on y alone, so swapped axes, channels or rows show up as wrong
// colours. Green is at least 5 in the ranges used, so no pattern pixel equals the black of a fresh
// bitmap. Pixel (1, 1) is (40, 65, 34).
TColor pattern(int x, int y) {
  return RGB(uint8_t(x * 40), uint8_t(y * 60 + 5), uint8_t((x + y) * 17));
}

// ---- Pixels ----

TEST(BitmapTest, PixelsAreStoredAsBgraRowsLikeA32BitDib) {
  TBitmap b(3, 2, pf32bit);
  EXPECT_EQ(b.PixelColor(2, 1), clBlack);  // new pixels are black
  // Pixels is indexed by column and then row, so this is x = 1, y = 0, which begins at byte 4 of
  // the first scan line.
  b.Canvas()->Pixels[1][0] = RGB(0x11, 0x22, 0x33);
  const auto* row = static_cast<const uint8_t*>(b.ScanLine(0));
  EXPECT_EQ(row[4], 0x33);  // B
  EXPECT_EQ(row[5], 0x22);  // G
  EXPECT_EQ(row[6], 0x11);  // R
  EXPECT_EQ(row[7], 0x00);  // A
  // The same four bytes read as a little-endian word have red in the high part, while a TColor
  // from RGB has it in the low byte. Writing a TColor straight into ScanLine32 would therefore
  // swap red and blue.
  EXPECT_EQ(b.ScanLine32(0)[1], 0x00112233u);
  b.ScanLine32(1)[2] = 0x00ABCDEF;
  EXPECT_EQ(TColor(b.Canvas()->Pixels[2][1]), RGB(0xAB, 0xCD, 0xEF));
  // Valid columns are 0 to 2, so x = 3 is the first one outside. Reading there yields a marker
  // value instead of raising, unlike ScanLine below.
  EXPECT_EQ(b.Canvas()->GetPixel(3, 0), CLR_INVALID);
  b.Canvas()->Pixels[-1][0] = clRed;  // ignored
  EXPECT_EQ(b.BytesPerScanLine(), 12);
  EXPECT_THROW(b.ScanLine(2), EInvalidGraphicOperation);
  try {
    b.ScanLine(-1);
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_EQ(e.Message, "Scan line index out of range");
  }
  b.Canvas()->Pixels[0][0] = clBtnFace;  // system colours are resolved
  EXPECT_EQ(b.PixelColor(0, 0), ColorToRGB(clBtnFace));
}

TEST(BitmapTest, TwentyFourBitRowsArePaddedAndFormatsConvert) {
  // Pairs of width and expected bytes per row, rounded up to a multiple of 4: 5 pixels take 15
  // bytes and become 16, while 4 pixels take exactly 12 and need no padding.
  const std::pair<int, int> strides[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}};
  for (auto [w, stride] : strides) {
    TBitmap b(w, 1, pf24bit);
    EXPECT_EQ(b.BytesPerScanLine(), stride) << w;
  }
  TBitmap b(3, 3, pf32bit);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) b.SetPixelColor(x, y, pattern(x, y));
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(b.BitsPerPixel(), 24);
  // Word access would misread 3-byte pixels, so it is refused as long as the bitmap is in the
  // 24-bit format.
  EXPECT_THROW(b.ScanLine32(0), EInvalidGraphicOperation);
  const auto* row = static_cast<const uint8_t*>(b.ScanLine(1));
  // Pixels are now 3 bytes apart, so byte 3 is the blue of the second pixel, 34 here.
  EXPECT_EQ(row[3], GetBValue(pattern(1, 1)));
  b.SetPixelFormat(pf32bit);
  // Going from 32 to 24 bits and back must lose no colour.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.PixelColor(x, y), pattern(x, y));
  b.SetSize(2, 4);  // the overlap stays, the new row is black
  EXPECT_EQ(b.PixelColor(1, 2), pattern(1, 2));
  EXPECT_EQ(b.PixelColor(1, 3), clBlack);
  EXPECT_THROW(b.SetPixelFormat(pf8bit), EInvalidGraphic);
}

TEST(BitmapTest, AssignCopiesDeeply) {
  TBitmap a(2, 2, pf24bit);
  a.SetPixelColor(1, 1, clLime);
  TBitmap b;
  b.Assign(a);
  // The source is changed after the copy; shared pixel storage would turn the copy's lime pixel
  // red.
  a.SetPixelColor(1, 1, clRed);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(b.PixelColor(1, 1), clLime);

  // A minimal graphic that is not a bitmap. The name given to the macro is the one expected in the
  // error message below.
  struct Other : TGraphic {
    RTL_CLASS_NAME(TOther, TGraphic)
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    void LoadFromFile(const std::string&) override {}
    void SaveToFile(const std::string&) const override {}
    std::unique_ptr<TGraphic> CloneGraphic() const override { return std::make_unique<Other>(); }
  } other;
  try {
    b.Assign(other);
    // FAIL records the failure and leaves the test, so a missing exception cannot pass unnoticed.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "Cannot assign a TOther to a TBitmap");
  }
}

// ---- Files ----

TEST(BitmapTest, SavedFilesAreBottomUpBitmapsThatLoadBack) {
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    // At 24 bits these widths need 1, 3, 0 and 1 padding bytes per row; at 32 bits they need none.
    for (int w : {1, 3, 4, 5}) {
      SCOPED_TRACE(testing::Message() << (f == pf24bit ? 24 : 32) << " bits, width " << w);
      const int h = 3, bits = f == pf24bit ? 24 : 32;
      TBitmap b(w, h, f);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixelColor(x, y, pattern(x, y));
      const std::string path = tempPath("pic.bmp");
      b.SaveToFile(path);

      std::string raw;
      ASSERT_TRUE(plat::readWholeFile(path, raw));
      // Copying into unsigned bytes keeps values of 0x80 and above from turning negative in the
      // comparisons.
      std::vector<uint8_t> v(raw.begin(), raw.end());
      // Rounds the row up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, and (72 + 31) /
      // 32 = 3 words, or 12 bytes.
      const size_t stride = ((size_t(w) * bits + 31) / 32) * 4;
      // An assertion rather than an expectation, because the reads below index the vector without
      // a bounds check. For width 3 at 24 bits the size is 54 + 12 * 3 = 90.
      ASSERT_EQ(v.size(), 54 + stride * h);
      EXPECT_EQ(v[0], 'B');
      EXPECT_EQ(v[1], 'M');
      EXPECT_EQ(rd32(v, 2), v.size());
      EXPECT_EQ(rd32(v, 10), 54u);
      EXPECT_EQ(rd32(v, 14), 40u);
      EXPECT_EQ(int32_t(rd32(v, 18)), w);
      EXPECT_EQ(int32_t(rd32(v, 22)), h);  // positive: bottom-up
      EXPECT_EQ(rd16(v, 26), 1);
      EXPECT_EQ(rd16(v, 28), bits);
      EXPECT_EQ(rd32(v, 30), 0u);  // BI_RGB
      EXPECT_EQ(rd32(v, 34), stride * h);
      // The first row in the file is the bottom row; padding bytes are zero.
      EXPECT_EQ(v[54 + 0], GetBValue(pattern(0, h - 1)));
      EXPECT_EQ(v[54 + 2], GetRValue(pattern(0, h - 1)));
      for (size_t p = size_t(w) * (bits / 8); p < stride; ++p) EXPECT_EQ(v[54 + p], 0) << p;

      TBitmap back;
      back.LoadFromFile(path);
      EXPECT_EQ(back.Width(), w);
      EXPECT_EQ(back.Height(), h);
      EXPECT_EQ(back.PixelFormat(), f);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          EXPECT_EQ(back.PixelColor(x, y), pattern(x, y)) << x << "," << y;
    }
  }
}

TEST(BitmapTest, LoadsTopDownPalettedAndBitfieldFiles) {
  // 2 x 2, 24 bits, top-down: rows of 6 bytes padded to 8, top row first.
  std::vector<uint8_t> rows24 = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0,   // red, green
                                 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0};  // blue, white
  TBitmap a;
  // The height of -2 makes the first row in the file the top one; read as bottom-up, red and blue
  // would change places.
  std::vector<uint8_t> f24 = bmpFile(2, -2, 24, 0, {}, rows24);
  a.LoadFromMemory(f24.data(), f24.size());
  EXPECT_EQ(a.PixelColor(0, 0), clRed);
  EXPECT_EQ(a.PixelColor(1, 0), clLime);
  EXPECT_EQ(a.PixelColor(0, 1), clBlue);
  EXPECT_EQ(a.PixelColor(1, 1), clWhite);

  // 3 x 1, 8 bits with a 2-colour table.
  std::vector<uint8_t> palette = {0x00, 0x00, 0x00, 0, 0x10, 0x20, 0x30, 0};
  // The row holds three colour indices and one padding byte. The final 2 is the number of colours
  // in the table.
  std::vector<uint8_t> f8 = bmpFile(3, 1, 8, 0, palette, {1, 0, 1, 0}, 2);
  TBitmap p;
  p.LoadFromMemory(f8.data(), f8.size());
  // Paletted input is expanded on loading, so the bitmap does not keep the 8-bit format of the
  // file.
  EXPECT_EQ(p.PixelFormat(), pf32bit);
  EXPECT_EQ(p.PixelColor(0, 0), RGB(0x30, 0x20, 0x10));
  EXPECT_EQ(p.PixelColor(1, 0), clBlack);
  // Without a count the table has all 256 entries: 2 are not enough.
  std::vector<uint8_t> short8 = bmpFile(3, 1, 8, 0, palette, {1, 0, 1, 0});
  EXPECT_THROW(p.LoadFromMemory(short8.data(), short8.size()), EInvalidGraphic);

  // 1 x 1, 32 bits with the usual masks.
  std::vector<uint8_t> masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
  // Compression 3 means that masks follow the header. The last pixel byte, 0xFF, belongs to none
  // of them and must not leak into the colour.
  std::vector<uint8_t> f32 = bmpFile(1, 1, 32, 3, masks, {0x03, 0x02, 0x01, 0xFF});
  TBitmap m;
  m.LoadFromMemory(f32.data(), f32.size());
  EXPECT_EQ(m.PixelColor(0, 0), RGB(1, 2, 3));
}

TEST(BitmapTest, BadFilesRaise) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // Two pixels of 3 bytes are padded to 8 per row, so two rows need exactly 16 bytes. Dropping 4
  // of them leaves the last row incomplete.
  std::vector<uint8_t> good = bmpFile(2, 2, 24, 0, {}, std::vector<uint8_t>(16, 0));
  std::vector<uint8_t> truncated(good.begin(), good.end() - 4);
  std::vector<uint8_t> notBm = good;
  notBm[0] = 'X';
  const Case cases[] = {
      {"empty", {}},
      {"not BM", notBm},
      {"truncated rows", truncated},
      {"RLE8", bmpFile(2, 2, 8, 1, std::vector<uint8_t>(1024, 0), std::vector<uint8_t>(8, 0))},
      {"16 bits", bmpFile(2, 2, 16, 0, {}, std::vector<uint8_t>(8, 0))},
      {"zero width", bmpFile(0, 2, 24, 0, {}, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at 1 x 1 so that the width check after the failed load can tell whether the old
    // picture was kept.
    TBitmap b(1, 1);
    try {
      b.LoadFromMemory(c.bytes.data(), c.bytes.size());
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message, "Bitmap image is not valid");
    }
    EXPECT_EQ(b.Width(), 1);  // unchanged
  }
  TBitmap b;
  const std::string missing = tempPath("no-such.bmp");
  try {
    b.LoadFromFile(missing);
    ADD_FAILURE() << "no exception";
  } catch (const EFOpenError& e) {
    // Finding the text at position 0 means that the message starts with it. What follows the
    // prefix is not compared.
    EXPECT_EQ(e.Message.rfind("Cannot open file \"" + missing + "\". ", 0), 0u) << e.Message;
  }
}

// ---- Canvas ----

TEST(CanvasTest, DrawingOnABitmapChangesItsPixelsAndIsRecorded) {
  TBitmap b(10, 10, pf32bit);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 10, 10));
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(2, 2, 5, 4));  // right and bottom edges excluded
  EXPECT_EQ(b.PixelColor(2, 2), clRed);
  EXPECT_EQ(b.PixelColor(4, 3), clRed);
  EXPECT_EQ(b.PixelColor(5, 3), clWhite);
  EXPECT_EQ(b.PixelColor(4, 4), clWhite);

  c->Brush()->SetStyle(bsClear);
  // A clear brush paints nothing, so the white from the first fill stays.
  c->FillRect(Rect(0, 0, 2, 2));
  EXPECT_EQ(b.PixelColor(0, 0), clWhite);

  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clYellow);
  c->Pen()->SetColor(clBlue);
  // The pen draws the border and the brush the inside. Right and bottom are excluded as in
  // FillRect, so the shape covers 5 to 8 in both directions and (9, 9) stays white.
  c->Rectangle(5, 5, 9, 9);
  EXPECT_EQ(b.PixelColor(5, 5), clBlue);
  EXPECT_EQ(b.PixelColor(8, 6), clBlue);
  EXPECT_EQ(b.PixelColor(6, 6), clYellow);
  EXPECT_EQ(b.PixelColor(9, 9), clWhite);

  c->Pen()->SetColor(clGreen);
  c->MoveTo(0, 9);
  c->LineTo(4, 9);  // the end point is not drawn
  EXPECT_EQ(b.PixelColor(0, 9), clGreen);
  EXPECT_EQ(b.PixelColor(3, 9), clGreen);
  EXPECT_EQ(b.PixelColor(4, 9), clWhite);
  // The pen still moves to the end point, so a following LineTo would begin with the pixel left
  // out here.
  EXPECT_EQ(c->PenPos(), (TPoint{4, 9}));

  c->Font()->SetColor(clMaroon);
  c->Brush()->SetStyle(bsClear);
  c->TextOut(1, 1, "Hi");
  const std::vector<TCanvasOp>& ops = c->Ops();
  ASSERT_EQ(ops.size(), 6u);  // the white fill of the whole picture started the record
  EXPECT_EQ(ops[0].kind, TCanvasOp::FillRect);
  // The entry keeps the brush colour in force at the time of the call, although the brush has been
  // changed several times since.
  EXPECT_EQ(ops[0].brushColor, clWhite);
  EXPECT_EQ(ops[5].kind, TCanvasOp::TextOut);
  EXPECT_EQ(ops[5].text, "Hi");
  EXPECT_EQ(ops[5].fontColor, clMaroon);
  // Two characters of 5 x 13 from (1, 1) give a right edge of 1 + 10 = 11 and a bottom edge of 1 +
  // 13 = 14.
  EXPECT_EQ(ops[5].rect, (TRect{1, 1, 11, 14}));  // model metrics: 5 x 13 per character
  EXPECT_EQ(b.PixelColor(1, 1), clWhite);         // text is not rasterized

  c->Brush()->SetStyle(bsSolid);
  // The rectangle reaches past the bitmap on all sides, so this also checks that drawing is
  // clipped to it.
  c->FillRect(Rect(-5, -5, 20, 20));  // painting it all over drops the old record
  EXPECT_EQ(c->Ops().size(), 1u);
}

TEST(CanvasTest, DrawAndStretchDrawCopyPixels) {
  TBitmap src(2, 2);
  src.SetPixelColor(0, 0, clRed);
  src.SetPixelColor(1, 1, clBlue);
  TBitmap dst(6, 6);
  dst.Canvas()->Draw(1, 1, &src);
  EXPECT_EQ(dst.PixelColor(1, 1), clRed);
  EXPECT_EQ(dst.PixelColor(2, 2), clBlue);
  // Each source pixel becomes a 2 x 2 block in the 4 x 4 target: (3, 3) still comes from the red
  // (0, 0), (4, 4) from the blue (1, 1), and (5, 2) from the untouched black (1, 0).
  dst.Canvas()->StretchDraw(Rect(2, 2, 6, 6), &src);
  EXPECT_EQ(dst.PixelColor(3, 3), clRed);
  EXPECT_EQ(dst.PixelColor(4, 4), clBlue);
  EXPECT_EQ(dst.PixelColor(5, 2), clBlack);
  src.SetTransparent(true);
  src.SetTransparentColor(clBlack);
  dst.Canvas()->Brush()->SetColor(clWhite);
  // With a white background, a skipped black pixel can be told from a copied one.
  dst.Canvas()->FillRect(Rect(0, 0, 6, 6));
  dst.Canvas()->Draw(0, 0, &src);
  EXPECT_EQ(dst.PixelColor(1, 0), clWhite);  // transparent pixels are skipped
  EXPECT_EQ(dst.PixelColor(0, 0), clRed);
}

TEST(CanvasTest, AControlCanvasKeepsARecordAndSparsePixels) {
  // With no bitmap behind it, the canvas knows only the pixels that were set on it; others read as
  // invalid.
  TCanvas c;
  EXPECT_EQ(c.GetPixel(3, 3), CLR_INVALID);
  c.Pixels[3][3] = clRed;
  EXPECT_EQ(c.GetPixel(3, 3), clRed);
  c.Ellipse(0, 0, 10, 10);
  ASSERT_EQ(c.Ops().size(), 2u);
  EXPECT_EQ(c.Ops()[0].kind, TCanvasOp::Pixel);
  EXPECT_EQ(c.Ops()[1].kind, TCanvasOp::Ellipse);
  EXPECT_EQ(c.TextExtent("abc"), (TSize{15, 13}));
  c.Font()->SetSize(16);
  // Width per character doubles from 5 to 10, but the height goes from 13 to 23, so the two do not
  // scale by the same factor.
  EXPECT_EQ(c.TextExtent("abc"), (TSize{30, 23}));
  c.ClearOps();
  EXPECT_TRUE(c.Ops().empty());
}

TEST(CanvasTest, EllipseFillsInsideItsBox) {
  TBitmap b(11, 11);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 11, 11));
  c->Brush()->SetColor(clRed);
  c->Pen()->SetColor(clBlue);
  // The box spans 0 to 10 in both directions, which puts the centre at (5, 5) and the leftmost
  // outline point at (0, 5).
  c->Ellipse(0, 0, 11, 11);
  EXPECT_EQ(b.PixelColor(5, 5), clRed);
  EXPECT_EQ(b.PixelColor(0, 0), clWhite);  // corner outside
  EXPECT_EQ(b.PixelColor(0, 5), clBlue);   // on the outline
}

TEST(GraphicsTest, SystemColoursResolve) {
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  // A colour meaning none still has to resolve to something paintable, and that is black.
  EXPECT_EQ(ColorToRGB(clNone), clBlack);
  EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

// ---- Pictures and images ----

TEST(PictureTest, LoadsByExtensionAndKeepsCopies) {
  TBitmap b(4, 3, pf24bit);
  b.SetPixelColor(3, 2, clAqua);
  // The upper-case extension checks that the format lookup ignores case.
  const std::string path = tempPath("Sensor-Mini-Map.BMP");
  b.SaveToFile(path);

  TPicture pic;
  int changes = 0;
  pic.OnChange = [&](TObject*) { ++changes; };
  pic.LoadFromFile(path);
  // One load must give exactly one notification, however many steps it takes inside.
  EXPECT_EQ(changes, 1);
  ASSERT_NE(pic.Graphic(), nullptr);
  EXPECT_EQ(pic.Width(), 4);
  EXPECT_EQ(pic.Bitmap()->PixelColor(3, 2), clAqua);
  pic.Bitmap()->Canvas()->Pixels[0][0] = clRed;  // drawing is a change too
  EXPECT_EQ(changes, 2);

  // The picture takes a copy, so the local bitmap stays the caller's, and changing it afterwards
  // does not reach the picture.
  pic.SetGraphic(&b);
  b.SetPixelColor(3, 2, clRed);
  EXPECT_EQ(pic.Bitmap()->PixelColor(3, 2), clAqua);
  try {
    // This test never creates such a file; the expected error is about the extension, not about a
    // failed open.
    pic.LoadFromFile(tempPath("x.xyz"));
    FAIL();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message, "Unknown picture file extension (.xyz)");
  }
  pic.SetGraphic(nullptr);
  EXPECT_EQ(pic.Width(), 0);
  // Bitmap() still returns an object after the graphic is cleared, an empty one instead of null.
  EXPECT_TRUE(pic.Bitmap()->Empty());
}

TEST(ImageTest, CanvasMakesABitmapOfTheImageSize) {
  TImage img(nullptr);
  // The size must be set before Canvas() is called, because the bitmap made on that first access
  // takes the control's size at that moment.
  img.SetBounds(0, 0, 40, 30);
  std::vector<std::string> props;
  img.OnPropertyChanged = [&](TControl&, const char* p) { props.push_back(p); };
  img.Canvas()->Pixels[1][1] = clRed;
  ASSERT_NE(dynamic_cast<TBitmap*>(img.Picture()->Graphic()), nullptr);
  EXPECT_EQ(img.Picture()->Width(), 40);
  EXPECT_EQ(img.Picture()->Height(), 30);
  EXPECT_EQ(img.Picture()->Bitmap()->PixelColor(1, 1), clRed);
  ASSERT_FALSE(props.empty());
  EXPECT_EQ(props.back(), "Picture");
  // Automatic sizing is on before the new graphic arrives, so the control must follow the change
  // from 40 x 30 to 64 x 48.
  img.SetAutoSize(true);
  TBitmap big(64, 48);
  img.Picture()->SetGraphic(&big);
  EXPECT_EQ(img.Width(), 64);
  EXPECT_EQ(img.Height(), 48);
}

TEST(ImageTest, DestRectFollowsStretchProportionalAndCenter) {
  struct Case {
    bool stretch, proportional, center;
    int pw, ph;
    TRect expected;
  };
  // Client area 100 x 50.
  const Case cases[] = {
      {false, false, false, 40, 20, {0, 0, 40, 20}},
      {false, false, true, 40, 20, {30, 15, 70, 35}},
      {true, false, false, 40, 20, {0, 0, 100, 50}},
      {true, true, false, 40, 40, {0, 0, 50, 50}},
      {true, true, true, 40, 40, {25, 0, 75, 50}},
      {false, true, false, 40, 20, {0, 0, 40, 20}},     // small enough: kept
      {false, true, false, 400, 100, {0, 0, 100, 25}},  // too big: shrunk
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.stretch << c.proportional << c.center << " " << c.pw << "x" << c.ph);
    TImage img(nullptr);
    img.SetBounds(0, 0, 100, 50);
    img.SetStretch(c.stretch);
    img.SetProportional(c.proportional);
    img.SetCenter(c.center);
    TBitmap b(c.pw, c.ph);
    img.Picture()->SetGraphic(&b);
    EXPECT_EQ(img.DestRect(), c.expected);
  }
}

TEST(ImageTest, CanvasOfANonBitmapPictureRaises) {
  struct Other : TGraphic {
    RTL_CLASS_NAME(TOther, TGraphic)
    int Width() const override { return 1; }
    int Height() const override { return 1; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    void LoadFromFile(const std::string&) override {}
    void SaveToFile(const std::string&) const override {}
    std::unique_ptr<TGraphic> CloneGraphic() const override { return std::make_unique<Other>(); }
  } other;
  TImage img(nullptr);
  img.Picture()->SetGraphic(&other);
  try {
    // An empty image would get a new bitmap here. One that already holds another kind of graphic
    // raises instead of having it replaced.
    img.Canvas();
    FAIL();
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message, "Can only modify an image if it contains a bitmap");
  }
}

}  // namespace
