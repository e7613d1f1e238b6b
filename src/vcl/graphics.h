#pragma once
// Pictures and drawing as a headless model.
//
// TBitmap keeps its pixels in memory the way a device-independent bitmap does: rows of 32-bit
// pixels (pf32bit, also pfDevice) whose bytes are B, G, R, A (read as a little-endian uint32_t:
// 0xAARRGGBB; drawing writes A = 0), or rows of 24-bit B, G, R pixels (pf24bit) padded to a
// multiple of 4 bytes. Rows are stored top row first; ScanLine(y) points at row y.
//
// TCanvas draws into its bitmap's pixels (when it has one) and records every drawing call as a
// TCanvasOp, so a control's canvas (no bitmap) is a record of what was drawn. Text is recorded
// only (no glyphs reach the pixels); its size comes from the model's font metrics (TextWidth,
// TextHeight). GUI thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtl/exception.h"
#include "vcl/controls.h"

RTL_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
RTL_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)

enum TPixelFormat {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom
};
enum TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

struct TSize {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

inline TRect Rect(int ALeft, int ATop, int ARight, int ABottom) {
  return {ALeft, ATop, ARight, ABottom};
}
inline TRect Bounds(int ALeft, int ATop, int AWidth, int AHeight) {
  return {ALeft, ATop, ALeft + AWidth, ATop + AHeight};
}
inline TPoint Point(int X, int Y) { return {X, Y}; }

// 0x00BBGGRR colours.
constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) {
  return TColor(uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16));
}
constexpr uint8_t GetRValue(TColor c) { return uint8_t(uint32_t(c) & 0xFF); }
constexpr uint8_t GetGValue(TColor c) { return uint8_t((uint32_t(c) >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColor c) { return uint8_t((uint32_t(c) >> 16) & 0xFF); }
// System colours (clBtnFace...) become their classic RGB values; clNone and clDefault give
// black. Other colours are returned as they are.
TColor ColorToRGB(TColor c);
// The colour a GDI pixel read gives outside a bitmap.
inline constexpr TColor CLR_INVALID = TColor(0xFFFFFFFFu);

// The model's font metrics: a line is round(Size * 4 / 3) + 2 pixels high (13 for 8 pt) and a
// character about half the em wide (5 for 8 pt). A negative Size is a pixel height.
TSize TextExtentOf(const TFont& Font, std::string_view Text);

// Base of brushes and pens: OnChange on every change.
class TGraphicsObject : public TObject {
 public:
  RTL_CLASS_NAME(TGraphicsObject, TObject)
  TNotifyEvent OnChange;

 protected:
  void Changed() {
    if (OnChange) OnChange(this);
  }
};

class TBrush : public TGraphicsObject {
 public:
  RTL_CLASS_NAME(TBrush, TGraphicsObject)
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle v);
  void Assign(const TBrush& source);

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

class TPen : public TGraphicsObject {
 public:
  RTL_CLASS_NAME(TPen, TGraphicsObject)
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  int Width() const { return width_; }
  void SetWidth(int v);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle v);
  void Assign(const TPen& source);

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
};

class TGraphic;
class TBitmap;

// One recorded drawing call, with the canvas state it was made in.
struct TCanvasOp {
  enum Kind { FillRect, FrameRect, Rectangle, Ellipse, Line, Pixel, TextOut, Draw, StretchDraw };
  Kind kind = FillRect;
  TRect rect;        // the area drawn (Line: from Left,Top to Right,Bottom; TextOut: the text box)
  std::string text;  // TextOut
  TColor brushColor = clWhite;
  TBrushStyle brushStyle = bsSolid;
  TColor penColor = clBlack;
  TColor fontColor = clBlack;  // TextOut; Pixel: the colour set
};

class TCanvas : public TObject {
 public:
  // Pixels[x][y] reads and writes one pixel as a TColor.
  class PixelRef {
   public:
    PixelRef(TCanvas* c, int x, int y) : c_(c), x_(x), y_(y) {}
    operator TColor() const { return c_->GetPixel(x_, y_); }
    PixelRef& operator=(TColor v) {
      c_->SetPixel(x_, y_, v);
      return *this;
    }
    PixelRef& operator=(const PixelRef& other) { return *this = TColor(other); }

   private:
    TCanvas* c_;
    int x_, y_;
  };
  class PixelColumn {
   public:
    PixelColumn(TCanvas* c, int x) : c_(c), x_(x) {}
    PixelRef operator[](int y) const { return PixelRef(c_, x_, y); }

   private:
    TCanvas* c_;
    int x_;
  };
  class PixelArray {
   public:
    explicit PixelArray(TCanvas* c) : c_(c) {}
    PixelColumn operator[](int x) const { return PixelColumn(c_, x); }

   private:
    TCanvas* c_;
  };

  // A canvas of its own (a control's): drawing is recorded, pixels kept sparsely.
  TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  ~TCanvas() override;
  RTL_CLASS_NAME(TCanvas, TObject)

  TBrush* Brush() { return &brush_; }
  TPen* Pen() { return &pen_; }
  TFont* Font() { return &font_; }
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p) { penPos_ = p; }

  PixelArray Pixels{this};
  TColor GetPixel(int X, int Y) const;
  void SetPixel(int X, int Y, TColor Color);

  void MoveTo(int X, int Y) { penPos_ = {X, Y}; }
  // A pen line from PenPos to (X, Y), the end point excluded; PenPos moves there.
  void LineTo(int X, int Y);
  // Brush-filled area, right and bottom edges excluded; nothing with bsClear.
  void FillRect(const TRect& R);
  // A one-pixel border in the brush colour.
  void FrameRect(const TRect& R);
  // Pen outline and brush interior.
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  // Text at (X, Y) in the font colour; with a solid brush its box is filled first (recorded
  // as part of the call, pixels of a bitmap filled). PenPos is not moved.
  void TextOut(int X, int Y, const std::string& Text);
  // Text clipped to R (recorded with R).
  void TextRect(const TRect& R, int X, int Y, const std::string& Text);
  int TextWidth(const std::string& Text) const { return TextExtent(Text).cx; }
  int TextHeight(const std::string& Text) const { return TextExtent(Text).cy; }
  TSize TextExtent(const std::string& Text) const { return TextExtentOf(font_, Text); }
  // Copies a bitmap's pixels at (X, Y) (StretchDraw: scaled to R, nearest pixel).
  void Draw(int X, int Y, const TGraphic* Graphic);
  void StretchDraw(const TRect& R, const TGraphic* Graphic);

  // The recorded calls, oldest first. On a bitmap's canvas single pixels are not recorded and a
  // fill of the whole picture drops the earlier record; at most kMaxOps are kept (the oldest
  // half goes when full).
  static constexpr size_t kMaxOps = 4096;
  const std::vector<TCanvasOp>& Ops() const { return ops_; }
  void ClearOps() { ops_.clear(); }

  TNotifyEvent OnChange;

 protected:
  friend class TBitmap;
  explicit TCanvas(TBitmap* target);

 private:
  void record(TCanvasOp::Kind kind, const TRect& r, const std::string& text = {},
              TColor fontColor = clBlack);
  void fill(const TRect& r, TColor c);
  void plot(int x, int y, TColor c);
  void changed();

  TBitmap* target_ = nullptr;
  TBrush brush_;
  TPen pen_;
  TFont font_;
  TPoint penPos_;
  std::vector<TCanvasOp> ops_;
  std::unordered_map<int64_t, TColor> sparse_;  // pixels of a canvas without a bitmap
};

// Base of pictures. Assign between unrelated kinds raises EConvertError
// "Cannot assign a <source class> to a <target class>".
class TGraphic : public TObject {
 public:
  TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;
  RTL_CLASS_NAME(TGraphic, TObject)

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int v) = 0;
  virtual void SetHeight(int v) = 0;
  virtual bool Empty() const { return Width() == 0 || Height() == 0; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  bool Modified() const { return modified_; }
  void SetModified(bool v) { modified_ = v; }

  virtual void Assign(const TGraphic& Source);
  // A missing file raises EFOpenError "Cannot open file "<name>". <system text>".
  virtual void LoadFromFile(const std::string& FileName) = 0;
  virtual void SaveToFile(const std::string& FileName) const = 0;
  // A new graphic of the same class with the same content.
  virtual std::unique_ptr<TGraphic> CloneGraphic() const = 0;

  TNotifyEvent OnChange;

 protected:
  void Changed();

 private:
  bool transparent_ = false;
  bool modified_ = false;
};

class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int AWidth, int AHeight, TPixelFormat Format = pf32bit);
  ~TBitmap() override;
  RTL_CLASS_NAME(TBitmap, TGraphic)

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetWidth(int v) override { SetSize(v, height_); }
  void SetHeight(int v) override { SetSize(width_, v); }
  // The overlapping top-left part is kept; new pixels are black.
  void SetSize(int AWidth, int AHeight);

  // pfDevice is 32 bits here. pf24bit and pf32bit convert the pixels; other formats raise
  // EInvalidGraphic "Unsupported pixel format".
  TPixelFormat PixelFormat() const { return format_; }
  void SetPixelFormat(TPixelFormat v);
  int BitsPerPixel() const { return format_ == pf24bit ? 24 : 32; }
  // Bytes of one row: 4 * Width (32-bit), or 3 * Width rounded up to 4 (24-bit).
  int BytesPerScanLine() const { return stride_; }
  // Row Row of the pixels (see the file comment); raises EInvalidGraphicOperation
  // "Scan line index out of range" outside 0 .. Height - 1.
  void* ScanLine(int Row);
  const void* ScanLine(int Row) const;
  // The row as 32-bit pixels; raises EInvalidGraphicOperation "Bitmap is not 32 bits per pixel"
  // on a 24-bit bitmap.
  uint32_t* ScanLine32(int Row);

  // Drawing on the pixels (made on first use).
  TCanvas* Canvas();

  // Deep copy of another bitmap (size, format, pixels, transparency).
  void Assign(const TGraphic& Source) override;
  // Uncompressed Windows bitmap files: 24- and 32-bit (BI_RGB, or BI_BITFIELDS with the usual
  // masks), 1-, 4- and 8-bit with a colour table (loaded as 32-bit); bottom-up or top-down.
  // Anything else raises EInvalidGraphic "Bitmap image is not valid". Saving writes a bottom-up
  // BI_RGB file of the bitmap's own depth (24 or 32 bits).
  void LoadFromFile(const std::string& FileName) override;
  void SaveToFile(const std::string& FileName) const override;
  void LoadFromMemory(const void* Data, size_t Size);
  std::vector<uint8_t> SaveToMemory() const;
  std::unique_ptr<TGraphic> CloneGraphic() const override;

  // TColor of one pixel (no canvas needed); out of range gives CLR_INVALID / is ignored.
  TColor PixelColor(int X, int Y) const;
  void SetPixelColor(int X, int Y, TColor C);

  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor v) { transparentColor_ = v; }
  void Dormant() {}
  void FreeImage() {}

 private:
  friend class TCanvas;
  void notePixelsChanged() { Changed(); }
  static int strideFor(int width, TPixelFormat f);

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = pfDevice;
  int stride_ = 0;
  std::vector<uint8_t> pixels_;
  std::unique_ptr<TCanvas> canvas_;
  TColor transparentColor_ = clDefault;
};

// Holds one graphic (owned). File formats are found by extension; "bmp" is built in and
// others can be registered (a JPEG image class, for instance).
class TPicture : public TObject {
 public:
  using GraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

  TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  ~TPicture() override;
  RTL_CLASS_NAME(TPicture, TObject)

  TGraphic* Graphic() const { return graphic_.get(); }
  // Keeps a copy of the graphic (nullptr empties the picture).
  void SetGraphic(const TGraphic* G);
  // The picture as a bitmap: an empty bitmap replaces any other kind of graphic.
  TBitmap* Bitmap();
  void SetBitmap(const TBitmap* B) { SetGraphic(B); }
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }

  // Unknown extensions raise EInvalidGraphic "Unknown picture file extension (.<ext>)".
  void LoadFromFile(const std::string& FileName);
  // An empty picture writes nothing.
  void SaveToFile(const std::string& FileName) const;
  void Assign(const TPicture& Source) { SetGraphic(Source.Graphic()); }
  void Assign(const TGraphic* Source) { SetGraphic(Source); }

  // ext without the dot, without regard to case.
  static void RegisterFileFormat(const std::string& Extension, GraphicFactory Factory);

  TNotifyEvent OnChange;

 private:
  void adopt(std::unique_ptr<TGraphic> g);
  void changed();
  std::unique_ptr<TGraphic> graphic_;
};
