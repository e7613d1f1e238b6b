/*
 * Models drawing in memory: a canvas records each operation and, when it belongs to a bitmap, also
 * paints the pixels. Painting ends in TBitmap::SetPixelColor, which clips and converts the colour,
 * and each canvas operation then reports one change. Bitmaps keep their rows top-down in blue,
 * green, red order, and convert to and from BMP data in LoadFromMemory and SaveToMemory. A picture
 * owns one graphic, picks its class by file extension and passes on its change reports. Failed
 * loads throw before the bitmap or picture is touched, so the earlier content survives.
 */
#include "vcl/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "plat/errors.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/sysutils.h"

namespace {

constexpr char kInvalidBitmap[] = "Bitmap image is not valid";

// Classic system colours by index (clSystemColor | index).
TColor systemColor(int index) {
  switch (index) {
    case 0: return RGB(0xC8, 0xC8, 0xC8);   // scroll bar
    case 1: return RGB(0x00, 0x00, 0x00);   // background
    case 2: return RGB(0x99, 0xB4, 0xD1);   // active caption
    case 3: return RGB(0xBF, 0xCD, 0xDB);   // inactive caption
    case 4: return RGB(0xF0, 0xF0, 0xF0);   // menu
    case 5: return RGB(0xFF, 0xFF, 0xFF);   // window
    case 6: return RGB(0x64, 0x64, 0x64);   // window frame
    case 7: return RGB(0x00, 0x00, 0x00);   // menu text
    case 8: return RGB(0x00, 0x00, 0x00);   // window text
    case 9: return RGB(0x00, 0x00, 0x00);   // caption text
    case 13: return RGB(0x33, 0x99, 0xFF);  // highlight
    case 14: return RGB(0xFF, 0xFF, 0xFF);  // highlight text
    case 15: return RGB(0xF0, 0xF0, 0xF0);  // button face
    case 16: return RGB(0xA0, 0xA0, 0xA0);  // button shadow
    case 17: return RGB(0x6D, 0x6D, 0x6D);  // grey text
    case 18: return RGB(0x00, 0x00, 0x00);  // button text
    case 23: return RGB(0x00, 0x00, 0x00);  // info text
    case 24: return RGB(0xFF, 0xFF, 0xE1);  // info background
    // Indices without an entry of their own get a middle grey instead of an error.
    default: return RGB(0x80, 0x80, 0x80);
  }
}

// Puts the edges in order, so {10, 0, 4, 5} becomes {4, 0, 10, 5}. The loops over areas rely on
// this, as they run from Left up to Right.
TRect normalized(TRect r) {
  if (r.Right < r.Left) std::swap(r.Left, r.Right);
  if (r.Bottom < r.Top) std::swap(r.Top, r.Bottom);
  return r;
}

// Assembles little-endian values byte by byte, which works at odd addresses and on any host byte
// order. The caller must have checked that the bytes exist.
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t* p) {
  // Each byte is widened to unsigned before the shift, since shifting a high byte by 24 as an int
  // would run into the sign bit.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void wr16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void wr32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// Packs x into the high half and y into the low half. Going through uint32_t stops a negative y
// from spreading its sign into x: (1, -1) gives 0x00000001FFFFFFFF.
int64_t pixelKey(int x, int y) { return int64_t((uint64_t(uint32_t(x)) << 32) | uint32_t(y)); }

[[noreturn]] void openError(const std::string& fileName) {
  // Read before the message is built, because building it could change the last error. Without a
  // recorded error, code 2 (file not found) is reported.
  DWORD err = GetLastError();
  throw EFOpenError("Cannot open file \"" + fileName + "\". " + SysErrorMessage(err ? err : 2));
}

std::map<std::string, TPicture::GraphicFactory>& formats() {
  // Built on first use, so formats can be registered during static initialization in other source
  // files. The factory gives an empty graphic that the caller then loads.
  static std::map<std::string, TPicture::GraphicFactory> m{
      {"bmp", [] { return std::unique_ptr<TGraphic>(new TBitmap); }}};
  return m;
}

}  // namespace

TColor ColorToRGB(TColor c) {
  if (c == clNone || c == clDefault) return clBlack;
  // The high bit marks a system colour whose index is in the low byte: 0x8000000F looks up index
  // 15, the button face. Other values just lose their top byte.
  if (uint32_t(c) & 0x80000000u) return systemColor(int(uint32_t(c) & 0xFF));
  return TColor(uint32_t(c) & 0x00FFFFFF);
}

TSize TextExtentOf(const TFont& Font, std::string_view Text) {
  // A negative size is a height in pixels; a positive one is in points, at 96 pixels to 72 points.
  // Size 9 gives 12 pixels, a line height of 14 and 6 pixels per character, so "abc" measures 18
  // by 14, or 21 by 14 in bold.
  int px = Font.Size() < 0 ? -Font.Size() : int(std::lround(Font.Size() * 4.0 / 3.0));
  int lineHeight = px + 2;
  int charWidth = std::max(1, px / 2);
  if (Font.Style() & fsBold) charWidth += 1;
  return {int(Text.size()) * charWidth, lineHeight};
}

// ---- TBrush, TPen ----

void TBrush::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Changed();
}

void TBrush::SetStyle(TBrushStyle v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}

void TBrush::Assign(const TBrush& source) {
  // Equal values raise no event, and a real difference raises one for the whole brush rather than
  // one per property.
  if (source.color_ == color_ && source.style_ == style_) return;
  color_ = source.color_;
  style_ = source.style_;
  Changed();
}

void TPen::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Changed();
}

void TPen::SetWidth(int v) {
  if (v == width_) return;
  width_ = v;
  Changed();
}

void TPen::SetStyle(TPenStyle v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}

void TPen::Assign(const TPen& source) {
  if (source.color_ == color_ && source.width_ == width_ && source.style_ == style_) return;
  color_ = source.color_;
  width_ = source.width_;
  style_ = source.style_;
  Changed();
}

// ---- TCanvas ----

TCanvas::TCanvas() { font_.SetColor(clBlack); }

// The target is not owned. The bitmap creates and owns the canvas that points back to it.
TCanvas::TCanvas(TBitmap* target) : target_(target) { font_.SetColor(clBlack); }

TCanvas::~TCanvas() = default;

// The bitmap is told first, then the listeners of the canvas itself.
void TCanvas::changed() {
  if (target_) target_->notePixelsChanged();
  if (OnChange) OnChange(this);
}

void TCanvas::record(TCanvasOp::Kind kind, const TRect& r, const std::string& text,
                     TColor fontColor) {
  if (kind == TCanvasOp::Pixel && target_) return;  // a bitmap's pixels are their own record
  // Earlier operations can no longer be seen once the bitmap is fully covered. On a 10 by 10
  // bitmap {0, 0, 10, 10} drops them, while {1, 0, 10, 10} leaves a column visible and keeps them.
  if (kind == TCanvasOp::FillRect && target_ && brush_.Style() != bsClear && r.Left <= 0 &&
      r.Top <= 0 && r.Right >= target_->Width() && r.Bottom >= target_->Height())
    ops_.clear();  // the whole picture is painted over
  // Caps the record. Dropping the older half in one go avoids shifting the whole list on every
  // later operation.
  if (ops_.size() >= kMaxOps) ops_.erase(ops_.begin(), ops_.begin() + kMaxOps / 2);
  TCanvasOp op;
  op.kind = kind;
  op.rect = r;
  op.text = text;
  // The colours are copied at the time of the call, so later changes to the brush or pen do not
  // alter the record.
  op.brushColor = brush_.Color();
  op.brushStyle = brush_.Style();
  op.penColor = pen_.Color();
  op.fontColor = fontColor;
  ops_.push_back(std::move(op));
}

void TCanvas::plot(int x, int y, TColor c) {
  if (target_) {
    target_->SetPixelColor(x, y, c);
  } else {
    // Without a bitmap, single pixels are kept in a map, where any coordinate is valid, negative
    // ones included.
    sparse_[pixelKey(x, y)] = ColorToRGB(c);
  }
}

void TCanvas::fill(const TRect& r0, TColor c) {
  TRect r = normalized(r0);
  if (target_) {
    // Clipping before the loops keeps the work within the bitmap's size however large the
    // rectangle is. Right and Bottom are exclusive, and an area wholly outside leaves the loops
    // empty.
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, target_->Width());
    r.Bottom = std::min(r.Bottom, target_->Height());
  } else {
    return;  // a canvas of its own keeps only the record of areas
  }
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) target_->SetPixelColor(x, y, c);
}

TColor TCanvas::GetPixel(int X, int Y) const {
  if (target_) return target_->PixelColor(X, Y);
  auto it = sparse_.find(pixelKey(X, Y));
  // CLR_INVALID means that no pixel was set here; a bitmap target gives the same answer for points
  // outside it.
  return it == sparse_.end() ? CLR_INVALID : it->second;
}

void TCanvas::SetPixel(int X, int Y, TColor Color) {
  // The pixel's colour travels in the operation's font colour field, as neither brush nor pen
  // takes part.
  record(TCanvasOp::Pixel, {X, Y, X + 1, Y + 1}, {}, Color);
  plot(X, Y, Color);
  changed();
}

void TCanvas::LineTo(int X, int Y) {
  TPoint from = penPos_;
  record(TCanvasOp::Line, {from.X, from.Y, X, Y});
  if (pen_.Style() != psClear) {
    int x0 = from.X, y0 = from.Y;
    int dx = std::abs(X - x0), sx = x0 < X ? 1 : -1;
    int dy = -std::abs(Y - y0), sy = y0 < Y ? 1 : -1;
    // Bresenham's line: err tells which axis to step next, and both may step at once. From (0, 0)
    // to (3, 1) it plots (0, 0), (1, 0) and (2, 1). The end point is left out, so a following
    // LineTo starts on it without painting it twice.
    int err = dx + dy;
    while (!(x0 == X && y0 == Y)) {
      plot(x0, y0, pen_.Color());
      int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  // The pen moves even when its style is clear and nothing was painted.
  penPos_ = {X, Y};
  changed();
}

void TCanvas::FillRect(const TRect& R) {
  record(TCanvasOp::FillRect, R);
  if (brush_.Style() != bsClear) fill(R, brush_.Color());
  changed();
}

void TCanvas::FrameRect(const TRect& R0) {
  TRect R = normalized(R0);
  record(TCanvasOp::FrameRect, R);
  if (R.Width() > 0 && R.Height() > 0) {
    TColor c = brush_.Color();
    // Four strips one pixel thick, all inside the rectangle and in the brush colour; the pen is
    // not used.
    fill({R.Left, R.Top, R.Right, R.Top + 1}, c);
    fill({R.Left, R.Bottom - 1, R.Right, R.Bottom}, c);
    fill({R.Left, R.Top, R.Left + 1, R.Bottom}, c);
    fill({R.Right - 1, R.Top, R.Right, R.Bottom}, c);
  }
  changed();
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  TRect R = normalized({X1, Y1, X2, Y2});
  record(TCanvasOp::Rectangle, R);
  bool outline = pen_.Style() != psClear;
  // The outline lies inside the rectangle and takes at least one pixel. With a pen of 2, a 10 by
  // 10 rectangle gets its brush from 2 up to 8 and the pen on the strips around it. A clear pen
  // leaves the whole area to the brush.
  int w = outline ? std::max(1, pen_.Width()) : 0;
  if (brush_.Style() != bsClear)
    fill({R.Left + w, R.Top + w, R.Right - w, R.Bottom - w}, brush_.Color());
  if (outline && R.Width() > 0 && R.Height() > 0) {
    TColor c = pen_.Color();
    fill({R.Left, R.Top, R.Right, R.Top + w}, c);
    fill({R.Left, R.Bottom - w, R.Right, R.Bottom}, c);
    fill({R.Left, R.Top, R.Left + w, R.Bottom}, c);
    fill({R.Right - w, R.Top, R.Right, R.Bottom}, c);
  }
  changed();
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  TRect R = normalized({X1, Y1, X2, Y2});
  record(TCanvasOp::Ellipse, R);
  if (target_ && R.Width() > 0 && R.Height() > 0) {
    // The centre is measured between pixel centres, hence the minus one: edges 0 and 10 cover
    // pixels 0 to 9, with the centre at 4.5 and a radius of 5.
    const double cx = (R.Left + R.Right - 1) / 2.0, cy = (R.Top + R.Bottom - 1) / 2.0;
    const double rx = R.Width() / 2.0, ry = R.Height() / 2.0;
    const bool outline = pen_.Style() != psClear;
    const double w = outline ? std::max(1, pen_.Width()) : 0;
    for (int y = R.Top; y < R.Bottom; ++y) {
      for (int x = R.Left; x < R.Right; ++x) {
        // Distances are scaled by the radii, so a sum of squares up to 1 lies within the ellipse.
        // In the 10 pixel case with a pen of 1, row 4 has pixel 0 at 0.81 + 0.01, inside the shape
        // but outside the inner ellipse, so it takes the pen.
        double nx = (x - cx) / rx, ny = (y - cy) / ry;
        double d = nx * nx + ny * ny;
        if (d > 1.0) continue;
        // Inside the inner ellipse (shrunk by the pen width): brush; else the outline.
        double ix = (x - cx) / std::max(0.5, rx - w), iy = (y - cy) / std::max(0.5, ry - w);
        bool inner = ix * ix + iy * iy <= 1.0;
        // A pen as wide as the horizontal radius leaves no interior, so every pixel becomes
        // outline. The lower limit of 0.5 on the inner radii above prevents a division by zero in
        // that case.
        if (inner && !(outline && w >= rx)) {
          if (brush_.Style() != bsClear) plot(x, y, brush_.Color());
        } else if (outline) {
          plot(x, y, pen_.Color());
        }
      }
    }
  }
  changed();
}

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  TSize sz = TextExtent(Text);
  TRect box{X, Y, X + sz.cx, Y + sz.cy};
  record(TCanvasOp::TextOut, box, Text, font_.Color());
  // No glyphs are painted. The text and its colour exist only in the record, and the bitmap
  // receives just the background box.
  if (brush_.Style() != bsClear) fill(box, brush_.Color());
  changed();
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text) {
  // The given rectangle is recorded and filled as it is; the text position has no effect on
  // either.
  record(TCanvasOp::TextOut, R, Text, font_.Color());
  (void)X;
  (void)Y;
  if (brush_.Style() != bsClear) fill(R, brush_.Color());
  changed();
}

void TCanvas::Draw(int X, int Y, const TGraphic* Graphic) {
  if (!Graphic) return;
  record(TCanvasOp::Draw, {X, Y, X + Graphic->Width(), Y + Graphic->Height()});
  if (target_) {
    // Only bitmaps have pixels to copy; any other graphic leaves just the recorded operation.
    if (auto* b = dynamic_cast<const TBitmap*>(Graphic)) {
      for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->Width(); ++x) {
          TColor c = b->PixelColor(x, y);
          // PixelColor returns plain RGB, so the transparent colour must be resolved the same way
          // or a system colour would never match.
          if (b->Transparent() && c == ColorToRGB(b->TransparentColor())) continue;
          target_->SetPixelColor(X + x, Y + y, c);
        }
    }
  }
  changed();
}

void TCanvas::StretchDraw(const TRect& R0, const TGraphic* Graphic) {
  if (!Graphic) return;
  TRect R = normalized(R0);
  record(TCanvasOp::StretchDraw, R);
  auto* b = dynamic_cast<const TBitmap*>(Graphic);
  if (target_ && b && !b->Empty() && R.Width() > 0 && R.Height() > 0) {
    for (int y = 0; y < R.Height(); ++y) {
      // Nearest-neighbour scaling, with a 64-bit product so that large sizes do not overflow.
      // Stretching 2 source columns to 5 reads columns 0, 0, 0, 1, 1.
      int sy = int(int64_t(y) * b->Height() / R.Height());
      for (int x = 0; x < R.Width(); ++x) {
        int sx = int(int64_t(x) * b->Width() / R.Width());
        target_->SetPixelColor(R.Left + x, R.Top + y, b->PixelColor(sx, sy));
      }
    }
  }
  changed();
}

// ---- TGraphic ----

void TGraphic::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  Changed();
}

void TGraphic::Changed() {
  // The flag is set before the listeners run, so a handler already sees the graphic as modified.
  modified_ = true;
  if (OnChange) OnChange(this);
}

void TGraphic::Assign(const TGraphic& Source) {
  // Reached when a subclass does not know the source's type; TBitmap::Assign falls back to it for
  // anything but a bitmap.
  throw EConvertError("Cannot assign a " + Source.ClassName() + " to a " + ClassName());
}

// ---- TBitmap ----

TBitmap::TBitmap() : stride_(0) {}

TBitmap::TBitmap(int AWidth, int AHeight, TPixelFormat Format) {
  // The format comes first, so the buffer is allocated once in its final layout instead of being
  // converted afterwards.
  SetPixelFormat(Format);
  SetSize(AWidth, AHeight);
}

TBitmap::~TBitmap() = default;

int TBitmap::strideFor(int width, TPixelFormat f) {
  // 24-bit rows are padded to a multiple of four bytes: width 5 needs 15 bytes and gets 16.
  // Four-byte pixels need no padding.
  return f == pf24bit ? (width * 3 + 3) & ~3 : width * 4;
}

void TBitmap::SetSize(int AWidth, int AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == width_ && AHeight == height_) return;
  int newStride = strideFor(AWidth, format_);
  // The new buffer starts as zeros, so added area is black. Rows are copied one at a time because
  // the old and new strides can differ; the common top left part survives.
  std::vector<uint8_t> next(size_t(newStride) * size_t(AHeight), 0);
  int bpp = BitsPerPixel() / 8;
  int rows = std::min(height_, AHeight), cols = std::min(width_, AWidth);
  for (int y = 0; y < rows; ++y)
    std::memcpy(&next[size_t(y) * size_t(newStride)], &pixels_[size_t(y) * size_t(stride_)],
                size_t(cols * bpp));
  pixels_ = std::move(next);
  width_ = AWidth;
  height_ = AHeight;
  stride_ = newStride;
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat v) {
  if (v != pfDevice && v != pf24bit && v != pf32bit)
    throw EInvalidGraphic("Unsupported pixel format");
  if (v == format_) return;
  bool was24 = format_ == pf24bit, is24 = v == pf24bit;
  // Device and 32-bit formats share the four-byte layout, so pixels are rewritten only when 24-bit
  // is on one side. Going from 24 to 32 bits leaves the fourth byte zero.
  if (was24 != is24 && width_ > 0 && height_ > 0) {
    int newStride = strideFor(width_, v);
    std::vector<uint8_t> next(size_t(newStride) * size_t(height_), 0);
    for (int y = 0; y < height_; ++y) {
      const uint8_t* s = &pixels_[size_t(y) * size_t(stride_)];
      uint8_t* d = &next[size_t(y) * size_t(newStride)];
      for (int x = 0; x < width_; ++x) {
        const uint8_t* sp = s + x * (was24 ? 3 : 4);
        uint8_t* dp = d + x * (is24 ? 3 : 4);
        dp[0] = sp[0];
        dp[1] = sp[1];
        dp[2] = sp[2];
      }
    }
    pixels_ = std::move(next);
    stride_ = newStride;
  } else {
    stride_ = strideFor(width_, v);
  }
  format_ = v;
  Changed();
}

void* TBitmap::ScanLine(int Row) {
  return const_cast<void*>(static_cast<const TBitmap*>(this)->ScanLine(Row));
}

const void* TBitmap::ScanLine(int Row) const {
  if (Row < 0 || Row >= height_) throw EInvalidGraphicOperation("Scan line index out of range");
  // Row 0 is the top row. The pointer is good only until the pixel buffer is replaced, as by a new
  // size or a load, and writing through it raises no change event.
  return &pixels_[size_t(Row) * size_t(stride_)];
}

uint32_t* TBitmap::ScanLine32(int Row) {
  // A 24-bit row cannot be read as whole 32-bit values, because its pixels are three bytes apart.
  if (format_ == pf24bit) throw EInvalidGraphicOperation("Bitmap is not 32 bits per pixel");
  return static_cast<uint32_t*>(ScanLine(Row));
}

TColor TBitmap::PixelColor(int X, int Y) const {
  if (X < 0 || Y < 0 || X >= width_ || Y >= height_) return CLR_INVALID;
  const uint8_t* p =
      &pixels_[size_t(Y) * size_t(stride_) + size_t(X) * (format_ == pf24bit ? 3 : 4)];
  return RGB(p[2], p[1], p[0]);
}

void TBitmap::SetPixelColor(int X, int Y, TColor C) {
  // Points outside are ignored, which is the clipping that the drawing code relies on. No change
  // is reported here; the canvas does so once per operation rather than per pixel.
  if (X < 0 || Y < 0 || X >= width_ || Y >= height_) return;
  TColor c = ColorToRGB(C);
  uint8_t* p = &pixels_[size_t(Y) * size_t(stride_) + size_t(X) * (format_ == pf24bit ? 3 : 4)];
  p[0] = GetBValue(c);
  p[1] = GetGValue(c);
  p[2] = GetRValue(c);
  if (format_ != pf24bit) p[3] = 0;
}

TCanvas* TBitmap::Canvas() {
  // Made on first request and kept, so repeated calls return the same canvas with its record and
  // pen position.
  if (!canvas_) canvas_.reset(new TCanvas(this));
  return canvas_.get();
}

void TBitmap::Assign(const TGraphic& Source) {
  if (&Source == this) return;
  auto* b = dynamic_cast<const TBitmap*>(&Source);
  if (!b) {
    TGraphic::Assign(Source);
    return;
  }
  width_ = b->width_;
  height_ = b->height_;
  format_ = b->format_;
  stride_ = b->stride_;
  pixels_ = b->pixels_;
  transparentColor_ = b->transparentColor_;
  // SetTransparent may notify listeners, so it comes after the size and pixels are in place and
  // they never see a half-copied bitmap.
  if (Transparent() != b->Transparent()) SetTransparent(b->Transparent());
  Changed();
}

std::unique_ptr<TGraphic> TBitmap::CloneGraphic() const {
  auto b = std::make_unique<TBitmap>();
  b->Assign(*this);
  // Assign marks the copy as modified; a fresh clone has no changes of its own.
  b->SetModified(false);
  return b;
}

void TBitmap::LoadFromFile(const std::string& FileName) {
  std::string data;
  if (!plat::readWholeFile(FileName, data)) openError(FileName);
  LoadFromMemory(data.data(), data.size());
}

void TBitmap::SaveToFile(const std::string& FileName) const {
  std::vector<uint8_t> bytes = SaveToMemory();
  if (!plat::writeWholeFile(FileName, std::string(bytes.begin(), bytes.end()))) {
    DWORD err = GetLastError();
    // Code 5 (access denied) stands in when the failed write left no last error.
    throw EFCreateError("Cannot create file \"" + FileName + "\". " +
                        SysErrorMessage(err ? err : 5));
  }
}

void TBitmap::LoadFromMemory(const void* Data, size_t Size) {
  const uint8_t* d = static_cast<const uint8_t*>(Data);
  auto bad = [] { throw EInvalidGraphic(kInvalidBitmap); };
  // A file header of 14 bytes and an info header of at least 40 must be present before any field
  // is read.
  if (Size < 14 + 40 || d[0] != 'B' || d[1] != 'M') bad();
  const uint32_t offBits = rd32(d + 10);
  const uint8_t* ih = d + 14;
  const uint32_t hdrSize = rd32(ih);
  if (hdrSize < 40 || 14 + size_t(hdrSize) > Size) bad();
  const int32_t w = int32_t(rd32(ih + 4));
  const int32_t hRaw = int32_t(rd32(ih + 8));
  const uint16_t planes = rd16(ih + 12);
  const uint16_t bits = rd16(ih + 14);
  const uint32_t compression = rd32(ih + 16);
  uint32_t clrUsed = rd32(ih + 32);
  // The limits keep the row size within an int and rule out the lowest 32-bit value, which could
  // not be negated below. A negative height marks rows stored top-down.
  if (planes != 1 || w <= 0 || hRaw == 0 || w > 65535 || hRaw > 65535 || hRaw < -65535) bad();
  const bool topDown = hRaw < 0;
  const int h = topDown ? -hRaw : hRaw;
  constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3;
  if (compression == BI_BITFIELDS) {
    if (bits != 32) bad();
    // Headers of 52 bytes or more hold the masks inside, at offset 40; shorter ones have them
    // directly behind. Only the masks that match the bitmap's own byte order pass, so 32-bit rows
    // can be copied without conversion.
    const uint8_t* masks = hdrSize >= 52 ? ih + 40 : ih + hdrSize;
    if (masks + 12 > d + Size) bad();
    if (rd32(masks) != 0x00FF0000 || rd32(masks + 4) != 0x0000FF00 || rd32(masks + 8) != 0x000000FF)
      bad();
  } else if (compression != BI_RGB) {
    bad();
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) bad();
  std::vector<TColor> palette;
  if (bits <= 8) {
    // Zero stands for a full palette, 256 entries at 8 bits, and larger counts are cut down to
    // that.
    if (clrUsed == 0 || clrUsed > (1u << bits)) clrUsed = 1u << bits;
    const uint8_t* pal = ih + hdrSize;
    if (pal + size_t(clrUsed) * 4 > d + Size) bad();
    for (uint32_t i = 0; i < clrUsed; ++i)
      palette.push_back(RGB(pal[i * 4 + 2], pal[i * 4 + 1], pal[i * 4]));
  }
  // File rows are padded to 32 bits: 10 pixels at 1 bit take 4 bytes, and 5 pixels at 24 bits take
  // 16.
  const size_t srcStride = ((size_t(w) * bits + 31) / 32) * 4;
  // The offset is tested first, since the unsigned subtraction would wrap if it lay beyond the
  // end.
  if (offBits > Size || size_t(Size - offBits) < srcStride * size_t(h)) bad();

  // Decoding goes into a temporary, and this bitmap takes over the result only after every row is
  // done. Palette images become 32-bit.
  TBitmap tmp;
  tmp.SetPixelFormat(bits == 24 ? pf24bit : pf32bit);
  tmp.SetSize(w, h);
  for (int row = 0; row < h; ++row) {
    // Bottom-up files store the last row first: with a height of 3, row 0 is read from stored row
    // 2.
    const uint8_t* s = d + offBits + srcStride * size_t(topDown ? row : h - 1 - row);
    uint8_t* t = &tmp.pixels_[size_t(row) * size_t(tmp.stride_)];
    if (bits == 24) {
      std::memcpy(t, s, size_t(w) * 3);
    } else if (bits == 32) {
      std::memcpy(t, s, size_t(w) * 4);
    } else {
      for (int x = 0; x < w; ++x) {
        unsigned bitPos = unsigned(x) * bits;
        unsigned byte = s[bitPos / 8];
        // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 starts at bit
        // 12, so it is in byte 1 with a shift of 0, the low half.
        unsigned idx = (byte >> (8 - bits - (bitPos % 8))) & ((1u << bits) - 1);
        // An index beyond a shortened palette becomes black rather than reading past its end.
        TColor c = idx < palette.size() ? palette[idx] : clBlack;
        uint8_t* p = t + x * 4;
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
        p[3] = 0;
      }
    }
  }
  width_ = tmp.width_;
  height_ = tmp.height_;
  format_ = tmp.format_;
  stride_ = tmp.stride_;
  pixels_ = std::move(tmp.pixels_);
  Changed();
}

std::vector<uint8_t> TBitmap::SaveToMemory() const {
  const int bits = BitsPerPixel();
  // A 24-bit bitmap 3 wide and 2 high has 9 data bytes a row padded to 12, so 24 bytes of image
  // and a file of 78.
  const size_t fileStride = ((size_t(width_) * bits + 31) / 32) * 4;
  const size_t imageSize = fileStride * size_t(height_);
  std::vector<uint8_t> v;
  v.reserve(54 + imageSize);
  v.push_back('B');
  v.push_back('M');
  wr32(v, uint32_t(54 + imageSize));
  wr16(v, 0);
  wr16(v, 0);
  // The pixels follow directly behind both headers, 14 + 40 bytes, as no palette is written.
  wr32(v, 54);
  wr32(v, 40);
  wr32(v, uint32_t(width_));
  wr32(v, uint32_t(height_));  // positive: bottom-up rows
  wr16(v, 1);
  wr16(v, uint16_t(bits));
  wr32(v, 0);  // BI_RGB
  wr32(v, uint32_t(imageSize));
  wr32(v, 3780);  // 96 dpi
  wr32(v, 3780);
  wr32(v, 0);
  wr32(v, 0);
  for (int row = height_ - 1; row >= 0; --row) {
    const uint8_t* s = &pixels_[size_t(row) * size_t(stride_)];
    size_t n = size_t(width_) * size_t(bits / 8);
    v.insert(v.end(), s, s + n);
    // Fills the row up to the file's stride with zeros; for 32-bit rows this adds nothing.
    v.insert(v.end(), fileStride - n, 0);
  }
  return v;
}

// ---- TPicture ----

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::changed() {
  if (OnChange) OnChange(this);
}

void TPicture::adopt(std::unique_ptr<TGraphic> g) {
  graphic_ = std::move(g);
  // Later edits to the graphic surface as changes of the picture. The handler keeps a pointer to
  // the picture, which owns the graphic.
  if (graphic_) graphic_->OnChange = [this](TObject*) { changed(); };
  changed();
}

void TPicture::SetGraphic(const TGraphic* G) {
  // Passing the picture its own graphic does nothing. Anything else is cloned, so the caller keeps
  // its object and later changes to it do not reach the picture.
  if (G == graphic_.get()) return;
  adopt(G ? G->CloneGraphic() : nullptr);
}

TBitmap* TPicture::Bitmap() {
  if (auto* b = dynamic_cast<TBitmap*>(graphic_.get())) return b;
  // A graphic of another kind is discarded and replaced by an empty bitmap, which also raises a
  // change.
  adopt(std::make_unique<TBitmap>());
  return static_cast<TBitmap*>(graphic_.get());
}

void TPicture::RegisterFileFormat(const std::string& Extension, GraphicFactory Factory) {
  // Keys are lower case and without a dot, to match the lookup in LoadFromFile. Registering an
  // extension again replaces its factory.
  formats()[LowerCase(Extension)] = std::move(Factory);
}

void TPicture::LoadFromFile(const std::string& FileName) {
  std::string ext = ExtractFileExt(FileName);
  // The lookup ignores the dot and the case, so "photo.BMP" finds "bmp".
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  auto it = formats().find(LowerCase(ext));
  if (it == formats().end()) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
  std::unique_ptr<TGraphic> g = it->second();
  g->LoadFromFile(FileName);
  // Loading marks the graphic as modified, so the flag is cleared before the picture takes it.
  // adopt then reports a single change, and a failed load never gets that far.
  g->SetModified(false);
  adopt(std::move(g));
}

void TPicture::SaveToFile(const std::string& FileName) const {
  // An empty picture writes no file and raises no error.
  if (graphic_) graphic_->SaveToFile(FileName);
}
