#include "moviemaker/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace {

// ---- The marker walk: decides what is decoded before anything is allocated. ----

struct FrameInfo {
  int width = 0, height = 0, components = 0;
  int h[3] = {}, v[3] = {};
  int maxH = 1, maxV = 1;
};

enum : int { kNoMarker = -1 };

constexpr uint8_t kSOF0 = 0xC0, kSOF1 = 0xC1, kDHT = 0xC4, kRST0 = 0xD0, kRST7 = 0xD7,
                  kSOI = 0xD8, kEOI = 0xD9, kSOS = 0xDA, kDQT = 0xDB, kDRI = 0xDD, kAPP0 = 0xE0;

// The next marker from pos on: bytes are skipped up to a 0xFF, further 0xFF fill bytes are
// skipped, and a following byte below 0xC0 (the stuffed 0x00 among them) is no marker. pos ends
// after the marker. kNoMarker when the data ends first.
int nextMarker(const uint8_t* p, size_t n, size_t& pos) {
  for (;;) {
    const void* ff = pos < n ? std::memchr(p + pos, 0xFF, n - pos) : nullptr;
    if (!ff) return kNoMarker;
    pos = size_t(static_cast<const uint8_t*>(ff) - p) + 1;
    while (pos < n && p[pos] == 0xFF) ++pos;
    if (pos >= n) return kNoMarker;
    const uint8_t m = p[pos++];
    if (m >= 0xC0) return m;
  }
}

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The frame header's fields, as far as they decide whether this decoder takes the picture.
uint8_t readFrameHeader(const uint8_t* body, size_t length, FrameInfo& frame) {
  if (length < 6) return jdsUnsupported;
  if (body[0] != 8) return jdsUnsupported;  // 12-bit samples are not decoded
  frame.height = be16(body + 1);
  frame.width = be16(body + 3);
  frame.components = body[5];
  if (frame.height == 0 || frame.width == 0) return jdsUnsupported;
  if (frame.components != 1 && frame.components != 3) return jdsUnsupported;
  if (length < 6 + 3 * size_t(frame.components)) return jdsUnsupported;
  frame.maxH = frame.maxV = 1;
  for (int c = 0; c < frame.components; ++c) {
    const uint8_t factors = body[6 + 3 * c + 1];
    frame.h[c] = factors >> 4;
    frame.v[c] = factors & 15;
    if (frame.h[c] < 1 || frame.h[c] > 4 || frame.v[c] < 1 || frame.v[c] > 4)
      return jdsUnsupported;
    if (frame.h[c] > frame.maxH) frame.maxH = frame.h[c];
    if (frame.v[c] > frame.maxV) frame.maxV = frame.v[c];
  }
  for (int c = 0; c < frame.components; ++c) {
    if (frame.maxH % frame.h[c] != 0 || frame.maxV % frame.v[c] != 0) return jdsUnsupported;
    if (frame.maxH / frame.h[c] > 2 || frame.maxV / frame.v[c] > 2) return jdsUnsupported;
  }
  return jdsDecoded;
}

// Walks the markers from SOI through the one scan to EOI. jdsDecoded when the picture is one
// this decoder takes (frame and soi set), else the status that ends the decode.
uint8_t walkMarkers(const uint8_t* p, size_t n, FrameInfo& frame, size_t& soi) {
  size_t pos = 0;
  int m = nextMarker(p, n, pos);
  if (m == kNoMarker) return jdsDataEnded;
  if (m != kSOI) return jdsUnsupported;
  soi = pos - 2;
  bool haveFrame = false;
  for (;;) {  // the headers
    m = nextMarker(p, n, pos);
    if (m == kNoMarker) return jdsDataEnded;
    const bool segment = m == kSOF0 || m == kSOF1 || m == kDHT || m == kDQT || m == kDRI ||
                         m == kSOS || m >= kAPP0;
    if (!segment) return jdsUnsupported;  // progressive, lossless, arithmetic, a stray SOI, ...
    if (n - pos < 2) return jdsDataEnded;
    const size_t length = be16(p + pos);
    if (length < 2) return jdsUnsupported;
    if (n - pos < length) return jdsDataEnded;
    const uint8_t* body = p + pos + 2;
    pos += length;
    if (m == kSOF0 || m == kSOF1) {
      const uint8_t status = readFrameHeader(body, length - 2, frame);
      if (status != jdsDecoded) return status;
      haveFrame = true;
    } else if (m == kSOS) {
      if (!haveFrame || length < 3 || body[0] != frame.components) return jdsUnsupported;
      break;
    }
  }
  for (;;) {  // the entropy-coded data: restart markers, then the end of the picture
    m = nextMarker(p, n, pos);
    if (m == kNoMarker) return jdsDataEnded;
    if (m == kEOI) return jdsDecoded;
    if (m < kRST0 || m > kRST7) return jdsUnsupported;  // a second scan among them
  }
}

// ---- libjpeg-turbo behind the walk: raw Y, Cb, Cr rows, never an exit or a printed line. ----

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf exit;
  // What the decode comes to so far: a bad Huffman code or the data's end makes it 0.
  uint8_t status;
};

[[noreturn]] void errorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  err->status = err->pub.msg_code == JERR_OUT_OF_MEMORY ? jdsNoMemory : jdsUnsupported;
  std::longjmp(err->exit, 1);
}

void emitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level >= 0) return;  // trace lines
  // Corrupt-data warnings leave a wrong picture but no error, except the two failures the
  // statuses name.
  if (err->pub.msg_code == JWRN_HUFF_BAD_CODE || err->pub.msg_code == JWRN_JPEG_EOF)
    err->status = jdsDataEnded;
}

void outputMessage(j_common_ptr) {}

// The source hands the bytes over in pieces shorter than libjpeg-turbo's fast Huffman path asks
// for (512 bytes a block): that path takes a code that matches nothing as 0 without a warning,
// and the other one reports it.
constexpr size_t kSourcePiece = 256;

struct PieceSource {
  jpeg_source_mgr pub;
  const JOCTET* next;
  size_t left;
};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<PieceSource*>(cinfo->src);
  static const JOCTET kEndOfImage[2] = {0xFF, kEOI};
  if (src->left == 0) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  const size_t piece = src->left < kSourcePiece ? src->left : kSourcePiece;
  src->pub.next_input_byte = src->next;
  src->pub.bytes_in_buffer = piece;
  src->next += piece;
  src->left -= piece;
  return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  size_t skip = size_t(count);
  jpeg_source_mgr* src = cinfo->src;
  while (skip > src->bytes_in_buffer) {
    skip -= src->bytes_in_buffer;
    src->bytes_in_buffer = 0;
    fillInput(cinfo);
  }
  src->next_input_byte += skip;
  src->bytes_in_buffer -= skip;
}

// ---- The conversion of one row, sixteen pixels at a time. ----
//
// Blue, green and red are Y plus a term of Cb and Cr (centred on 0): the terms are worked out at
// the chroma's own resolution in 16-bit fixed point (14 fraction bits in the factors, the product
// rounded to the nearest integer), and added to Y in 16-bit lanes, whose pack to bytes clamps to
// 0..255 (Y is whole, so rounding Y + term is Y + the rounded term).

// Rows are read and written sixteen pixels at a time: every line and the pixel rows carry this
// many bytes of slack past their end (a padded row is a multiple of 8 pixels only).
constexpr size_t kLineSlack = 16;
constexpr size_t kPixelSlack = 8 * 4;

constexpr float kBlueCb = 1.772f, kGreenCb = -0.34414f, kGreenCr = -0.71414f, kRedCr = 1.402f;

// Fixed point: (c - 128) << 7 times the factor << 14, the product's high 16 bits, is 32 x the
// term (floored); + 16, >> 5 rounds it.
constexpr short fixedFactor(float k) { return short(k * 16384.0f + (k < 0 ? -0.5f : 0.5f)); }

#if defined(__SSE2__)

typedef short S8 __attribute__((vector_size(16)));
typedef char C16 __attribute__((vector_size(16)));

inline C16 load16(const uint8_t* p) {
  C16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Bytes 0..7 and 8..15 as 16-bit numbers.
inline S8 lowWords(C16 v) {
  return S8(__builtin_shufflevector(v, C16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22,
                                    7, 23));
}
inline S8 highWords(C16 v) {
  return S8(__builtin_shufflevector(v, C16{}, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14,
                                    30, 15, 31));
}
// Each byte of 0..7 twice (a line at half the horizontal resolution).
inline C16 doubled(C16 v) {
  return __builtin_shufflevector(v, v, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}

// The three terms of eight chroma pairs, rounded (to nearest, the processor's default).
struct Terms {
  S8 blue, green, red;
};

inline S8 factor(float k) {
  const short f = fixedFactor(k);
  return S8{f, f, f, f, f, f, f, f};
}

inline Terms terms(S8 cb, S8 cr) {
  const S8 c128 = {128, 128, 128, 128, 128, 128, 128, 128}, half = {16, 16, 16, 16, 16, 16, 16, 16};
  const S8 b = (cb - c128) << 7, r = (cr - c128) << 7;
  const S8 blue = __builtin_ia32_pmulhw128(b, factor(kBlueCb));
  const S8 green = __builtin_ia32_pmulhw128(b, factor(kGreenCb)) +
                   __builtin_ia32_pmulhw128(r, factor(kGreenCr));
  const S8 red = __builtin_ia32_pmulhw128(r, factor(kRedCr));
  return {(blue + half) >> 5, (green + half) >> 5, (red + half) >> 5};
}

// Each word of 0..3 and 4..7 twice.
inline S8 lowTwice(S8 w) { return __builtin_shufflevector(w, w, 0, 8, 1, 9, 2, 10, 3, 11); }
inline S8 highTwice(S8 w) { return __builtin_shufflevector(w, w, 4, 12, 5, 13, 6, 14, 7, 15); }

inline void store16(uint8_t* out, S8 v) { std::memcpy(out, &v, sizeof v); }

// Sixteen pixels of blue, green, red and the luminance from their Y and the terms of pixels
// 0..7 and 8..15.
inline void writeSixteen(C16 y, const Terms& low, const Terms& high, uint8_t* out) {
  const S8 yLow = lowWords(y), yHigh = highWords(y);
  const C16 b = __builtin_ia32_packuswb128(yLow + low.blue, yHigh + high.blue);
  const C16 g = __builtin_ia32_packuswb128(yLow + low.green, yHigh + high.green);
  const C16 r = __builtin_ia32_packuswb128(yLow + low.red, yHigh + high.red);
  const S8 bgLow = S8(__builtin_shufflevector(b, g, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6,
                                              22, 7, 23));
  const S8 ryLow = S8(__builtin_shufflevector(r, y, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6,
                                              22, 7, 23));
  store16(out, __builtin_shufflevector(bgLow, ryLow, 0, 8, 1, 9, 2, 10, 3, 11));
  store16(out + 16, __builtin_shufflevector(bgLow, ryLow, 4, 12, 5, 13, 6, 14, 7, 15));
  const S8 bgHigh = S8(__builtin_shufflevector(b, g, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13,
                                               29, 14, 30, 15, 31));
  const S8 ryHigh = S8(__builtin_shufflevector(r, y, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13,
                                               29, 14, 30, 15, 31));
  store16(out + 32, __builtin_shufflevector(bgHigh, ryHigh, 0, 8, 1, 9, 2, 10, 3, 11));
  store16(out + 48, __builtin_shufflevector(bgHigh, ryHigh, 4, 12, 5, 13, 6, 14, 7, 15));
}

// The lines of the three components (half: at half the horizontal resolution) into blue,
// green, red and luminance.
void convertColourRow(const uint8_t* const line[3], const bool half[3], uint8_t* out,
                      int width) {
  for (int x = 0; x < width; x += 16) {
    const C16 y = half[0] ? doubled(load16(line[0] + x / 2)) : load16(line[0] + x);
    uint8_t* o = out + size_t(x) * 4;
    if (half[1] && half[2]) {
      // Eight chroma pairs serve the sixteen pixels: their terms, each twice.
      const Terms t = terms(lowWords(load16(line[1] + x / 2)), lowWords(load16(line[2] + x / 2)));
      writeSixteen(y, {lowTwice(t.blue), lowTwice(t.green), lowTwice(t.red)},
                   {highTwice(t.blue), highTwice(t.green), highTwice(t.red)}, o);
    } else {
      const C16 cb = half[1] ? doubled(load16(line[1] + x / 2)) : load16(line[1] + x);
      const C16 cr = half[2] ? doubled(load16(line[2] + x / 2)) : load16(line[2] + x);
      writeSixteen(y, terms(lowWords(cb), lowWords(cr)), terms(highWords(cb), highWords(cr)), o);
    }
  }
}

void convertGreyRow(const uint8_t* line, uint8_t* out, int width) {
  for (int x = 0; x < width; x += 16) {
    const C16 v = load16(line + x);
    const S8 low = S8(doubled(v)), high = S8(__builtin_shufflevector(
                                       v, v, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30,
                                       15, 31));
    uint8_t* o = out + size_t(x) * 4;
    store16(o, lowTwice(low));
    store16(o + 16, highTwice(low));
    store16(o + 32, lowTwice(high));
    store16(o + 48, highTwice(high));
  }
}

#else  // without SSE2: the same arithmetic, one pixel at a time

inline uint8_t clampSample(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
inline int product(int c, float k) { return ((c - 128) * 128 * fixedFactor(k)) >> 16; }

void convertColourRow(const uint8_t* const line[3], const bool half[3], uint8_t* out,
                      int width) {
  for (int x = 0; x < width; ++x) {
    const int y = line[0][half[0] ? x / 2 : x];
    const int cb = line[1][half[1] ? x / 2 : x], cr = line[2][half[2] ? x / 2 : x];
    out[4 * x + 0] = clampSample(y + ((product(cb, kBlueCb) + 16) >> 5));
    out[4 * x + 1] = clampSample(y + ((product(cb, kGreenCb) + product(cr, kGreenCr) + 16) >> 5));
    out[4 * x + 2] = clampSample(y + ((product(cr, kRedCr) + 16) >> 5));
    out[4 * x + 3] = uint8_t(y);
  }
}

void convertGreyRow(const uint8_t* line, uint8_t* out, int width) {
  for (int x = 0; x < width; ++x) std::memset(out + 4 * x, line[x], 4);
}

#endif

bool processorHasSimd() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("sse");
#else
  return true;
#endif
}

// The rows of the picture that jpeg_start_decompress began, converted into image->pixels.
void decodeRows(jpeg_decompress_struct& cinfo, const FrameInfo& frame, TJpegDecodedImage* image) {
  const int padded = image->paddedWidth;
  const int mcuRows = frame.maxV * DCTSIZE;
  const int components = frame.components;
  JSAMPARRAY planes[3] = {};
  int planeWidth[3] = {}, decodedWidth[3] = {}, planeRows[3] = {}, ratioH[3] = {},
      ratioV[3] = {};
  for (int c = 0; c < components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    ratioH[c] = frame.maxH / comp.h_samp_factor;
    ratioV[c] = frame.maxV / comp.v_samp_factor;
    decodedWidth[c] = int(comp.width_in_blocks) * DCTSIZE;
    planeWidth[c] = padded / ratioH[c];
    if (planeWidth[c] < decodedWidth[c]) planeWidth[c] = decodedWidth[c];
    planeRows[c] = comp.v_samp_factor * DCTSIZE;
    planes[c] = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                           JDIMENSION(size_t(planeWidth[c]) + kLineSlack),
                                           JDIMENSION(planeRows[c]));
  }
  bool half[3] = {};
  for (int c = 0; c < components; ++c) half[c] = ratioH[c] == 2;
  const size_t rowBytes = size_t(padded) * 4;
  for (int top = 0; top < frame.height; top += mcuRows) {
    jpeg_read_raw_data(&cinfo, planes, JDIMENSION(mcuRows));
    // Where a component's blocks end short of a whole MCU, its last decoded column repeats.
    for (int c = 0; c < components; ++c)
      if (decodedWidth[c] < planeWidth[c])
        for (int r = 0; r < planeRows[c]; ++r)
          std::memset(planes[c][r] + decodedWidth[c], planes[c][r][decodedWidth[c] - 1],
                      size_t(planeWidth[c] - decodedWidth[c]));
    const int rows = frame.height - top < mcuRows ? frame.height - top : mcuRows;
    for (int r = 0; r < rows; ++r) {
      const uint8_t* line[3] = {};
      for (int c = 0; c < components; ++c) line[c] = planes[c][r / ratioV[c]];
      uint8_t* out = image->pixels + size_t(top + r) * rowBytes;
      if (components == 1)
        convertGreyRow(line[0], out, padded);
      else
        convertColourRow(line, half, out, padded);
    }
  }
}

// Decodes the walked picture into image->pixels. Only libjpeg's structures live across the
// setjmp: its errors leave through longjmp.
uint8_t decodeRaw(const uint8_t* data, size_t count, const FrameInfo& frame,
                  TJpegDecodedImage* image) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  PieceSource src;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = errorExit;
  err.pub.emit_message = emitMessage;
  err.pub.output_message = outputMessage;
  err.status = jdsDecoded;
  src.pub.init_source = initSource;
  src.pub.fill_input_buffer = fillInput;
  src.pub.skip_input_data = skipInput;
  src.pub.resync_to_restart = jpeg_resync_to_restart;
  src.pub.term_source = termSource;
  src.pub.bytes_in_buffer = 0;
  src.pub.next_input_byte = nullptr;
  src.next = data;
  src.left = count;
  if (setjmp(err.exit)) {
    jpeg_destroy_decompress(&cinfo);
    return err.status;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.src = &src.pub;
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.num_components != frame.components || int(cinfo.image_width) != frame.width ||
      int(cinfo.image_height) != frame.height) {
    jpeg_destroy_decompress(&cinfo);
    return jdsUnsupported;
  }
  cinfo.raw_data_out = TRUE;
  cinfo.dct_method = JDCT_FLOAT;
  jpeg_start_decompress(&cinfo);
  decodeRows(cinfo, frame, image);
  jpeg_destroy_decompress(&cinfo);
  return err.status;
}

void freeImage(TJpegDecodedImage* image) {
  if (image->pixels) ::operator delete(image->pixels, std::align_val_t(16));
  delete image;
}

void putLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

uint8_t decodeJpegToDib(const void* data, size_t count, TJpegDecodedImage*& image) {
  image = nullptr;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (!bytes) count = 0;
  FrameInfo frame;
  size_t soi = 0;
  const uint8_t walked = walkMarkers(bytes, count, frame, soi);
  if (walked != jdsDecoded) return walked;

  auto* made = new (std::nothrow) TJpegDecodedImage;
  if (!made) return jdsNoMemory;
  if (!processorHasSimd()) {
    delete made;
    return jdsNoSimd;
  }
  made->tag = kJpegDecodedImageTag;
  made->width = frame.width;
  made->height = frame.height;
  const int mcuWidth = DCTSIZE * frame.maxH;
  made->paddedWidth = (frame.width + mcuWidth - 1) / mcuWidth * mcuWidth;
  made->components = frame.components;
  made->pixels = static_cast<uint8_t*>(::operator new(
      size_t(made->paddedWidth) * size_t(made->height) * 4 + kPixelSlack, std::align_val_t(16),
      std::nothrow));
  if (!made->pixels) {
    delete made;
    return jdsNoMemory;
  }
  const uint8_t status = decodeRaw(bytes + soi, count - soi, frame, made);
  if (status != jdsDecoded) {
    freeImage(made);
    return status;
  }
  made->status = status;
  image = made;
  return status;
}

void getJpegBitmapInfo(const TJpegDecodedImage* image, uint8_t info[kJpegBitmapInfoSize]) {
  std::memset(info, 0, kJpegBitmapInfoSize);
  if (!image) return;
  putLE32(info + 0, 40);
  putLE32(info + 4, uint32_t(image->paddedWidth));
  putLE32(info + 8, uint32_t(-image->height));
  info[12] = 1;  // planes
  info[14] = uint8_t(image->bitsPerPixel);
}

BITMAPINFOHEADER getJpegBitmapInfoHeader(const TJpegDecodedImage* image) {
  uint8_t info[kJpegBitmapInfoSize];
  getJpegBitmapInfo(image, info);
  BITMAPINFOHEADER header;
  std::memcpy(&header, info, sizeof header);  // the record is packed little-endian, as here
  return header;
}

TJpegDecodedImage* freeJpegImage(TJpegDecodedImage* image) {
  if (!image) return image;
  uint32_t tag;
  std::memcpy(&tag, image, sizeof tag);
  if (tag != kJpegDecodedImageTag) return image;
  image->tag = 0;
  freeImage(image);
  return nullptr;
}
