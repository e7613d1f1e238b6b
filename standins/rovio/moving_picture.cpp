/*
 * Draws a numbered test picture and encodes it as a grey baseline JPEG without a general encoder.
 * blockLevels gives each 8x8 block one flat level, so movingPicture only has to code the DC
 * differences, each followed by an end-of-block code. The Huffman codes are derived from the same
 * kDcCounts that go into the file's table, so the two always agree.
 */
#include "moving_picture.h"

#include <vector>

namespace rvstandin {
namespace {

constexpr int kBlock = 8;
constexpr uint8_t kBackground = 64;
constexpr uint8_t kBar = 200;
constexpr uint8_t kDigit = 255;
constexpr int kBarBlocks = 2;

// 3x5 digits, a row a byte, the top bit the left cell.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// The standard luminance DC table (counts by code length 1..16, then the symbols).
constexpr uint8_t kDcCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};

// Collects bits, highest first, and appends each full byte to the caller's string, which must
// outlive the writer. finish must be called at the end, or the last partial byte is lost.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      acc_ = uint8_t((acc_ << 1) | ((bits >> i) & 1));
      if (++filled_ == 8) flushByte();
    }
  }
  // Pads the last byte with 1 bits.
  void finish() {
    while (filled_ != 0) put(1, 1);
  }

 private:
  void flushByte() {
    out_ += char(acc_);
    // In the coded data a 0xFF would start a marker; the zero after it marks it as plain data.
    if (acc_ == 0xFF) out_ += '\0';  // byte stuffing
    acc_ = 0;
    filled_ = 0;
  }
  std::string& out_;
  uint8_t acc_ = 0;
  int filled_ = 0;
};

// The length field counts its own two bytes but not the marker: a 14-byte body is written with
// length 16.
void marker(std::string& out, uint8_t code, const std::string& body) {
  out += '\xFF';
  out += char(code);
  out += char((body.size() + 2) >> 8);
  out += char((body.size() + 2) & 0xFF);
  out += body;
}

// The levels of the picture's blocks, row by row.
std::vector<uint8_t> blockLevels(uint64_t n, int columns, int rows) {
  std::vector<uint8_t> levels(size_t(columns * rows), kBackground);
  // The bar moves one block per picture and wraps around: with 22 columns, picture 22 has it in
  // columns 21 and 0. n must be at least 1.
  const int barStart = int((n - 1) % uint64_t(columns));
  for (int y = 0; y < rows; ++y)
    for (int b = 0; b < kBarBlocks; ++b)
      levels[size_t(y * columns + (barStart + b) % columns)] = kBar;
  const std::string number = std::to_string(n);
  int left = 1;
  for (char c : number) {
    const uint8_t* glyph = kDigits[c - '0'];
    for (int gy = 0; gy < 5; ++gy)
      for (int gx = 0; gx < 3; ++gx)
        if ((glyph[gy] >> (2 - gx)) & 1) {
          const int x = left + gx, y = 1 + gy;
          // Drawn after the bar, so digits cover it. Cells beyond the edge are dropped, which cuts
          // off a long number instead of writing into the next row.
          if (x < columns && y < rows) levels[size_t(y * columns + x)] = kDigit;
        }
    left += 4;
  }
  return levels;
}

// The JPEG size category: 0 needs 0 bits, 512 and -512 need 10.
int magnitudeBits(int value) {
  int v = value < 0 ? -value : value;
  int bits = 0;
  while (v) {
    ++bits;
    v >>= 1;
  }
  return bits;
}

}  // namespace

void pictureSize(int resolution, int& width, int& height) {
  switch (resolution) {
    case 0: width = 176, height = 144; return;
    case 2: width = 352, height = 240; return;
    case 3: width = 640, height = 480; return;
    default: width = 320, height = 240; return;
  }
}

std::string movingPicture(uint64_t n, int resolution) {
  int width = 0, height = 0;
  pictureSize(resolution, width, height);
  const int columns = width / kBlock, rows = height / kBlock;

  std::string out = "\xFF\xD8";
  marker(out, 0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
  // One quantisation table of ones: a flat block's DC is 8 * (level - 128).
  marker(out, 0xDB, std::string(1, '\0') + std::string(64, '\x01'));
  // One 8-bit component, with the height written before the width; with no colour components the
  // picture is grey.
  std::string frame = "\x08";
  frame += char(height >> 8);
  frame += char(height & 0xFF);
  frame += char(width >> 8);
  frame += char(width & 0xFF);
  frame += std::string("\x01\x01\x11\x00", 4);
  marker(out, 0xC0, frame);
  std::string dc(1, '\0');
  for (uint8_t c : kDcCounts) dc += char(c);
  for (int s = 0; s <= 11; ++s) dc += char(s);
  marker(out, 0xC4, dc);
  // The AC table holds one code, "0", for the end of block.
  std::string ac(1, '\x10');
  ac += '\x01';
  ac += std::string(15, '\0');
  ac += '\0';
  marker(out, 0xC4, ac);
  marker(out, 0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));

  // The DC codes, made from the table's counts in canonical order.
  uint32_t codes[12] = {};
  int lengths[12] = {};
  uint32_t code = 0;
  int symbol = 0;
  // Codes of equal length count upwards, and each step to a longer length appends a zero bit. Size
  // 0 gets 00, sizes 1 to 5 get 010 to 110, and size 6 gets 1110.
  for (int len = 1; len <= 16; ++len) {
    for (int i = 0; i < kDcCounts[len - 1]; ++i) {
      codes[symbol] = code++;
      lengths[symbol++] = len;
    }
    code <<= 1;
  }

  BitWriter bits(out);
  int previous = 0;
  for (uint8_t level : blockLevels(n, columns, rows)) {
    // The first background block has 8 * (64 - 128) = -512. Its difference from 0 has size 10, so
    // code 11111110 is written, then the ten bits of -512 + 1023 = 511.
    const int value = 8 * (int(level) - 128);
    const int diff = value - previous;
    previous = value;
    const int size = magnitudeBits(diff);
    bits.put(codes[size], lengths[size]);
    // A negative difference is stored as itself plus 2^size - 1, so its leading bit is 0 and tells
    // it from a positive one. Size 0 has no extra bits.
    if (size) bits.put(uint32_t(diff > 0 ? diff : diff + (1 << size) - 1), size);
    bits.put(0, 1);  // end of block
  }
  bits.finish();
  out += "\xFF\xD9";
  return out;
}

}  // namespace rvstandin
