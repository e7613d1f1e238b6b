// The camera pictures' decoder against libjpeg-turbo's own tools: pictures made by ffmpeg's test
// source, compressed by cjpeg, decoded by djpeg and by decodeJpegToDib, in the test's own folder.
#include "moviemaker/jpeg_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_root.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string folder() {
  const std::string dir = hubtest::testTempPath("pictures");
  std::filesystem::create_directories(dir);
  return dir;
}

void run(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// ffmpeg's moving test picture of the given size as PPM, once per test.
std::string testPicture(const std::string& size) {
  const std::string path = folder() + "/t" + size + ".ppm";
  if (!std::filesystem::exists(path))
    run("ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size + " -frames:v 1 " + path);
  return path;
}

// cjpeg's JPEG of a picture.
Bytes compressFile(const std::string& options, const std::string& ppm) {
  const std::string out = folder() + "/c.jpg";
  run("cjpeg " + options + " -outfile " + out + " " + ppm);
  return readBytes(out);
}

Bytes compress(const std::string& options) {
  return compressFile(options, testPicture("330x240"));
}

// A PPM (P6) or PGM (P5) picture: its size, samples per pixel and samples.
struct Netpbm {
  int width = 0, height = 0, channels = 0;
  Bytes samples;
};

Netpbm readNetpbm(const Bytes& file) {
  Netpbm pic;
  size_t pos = 0;
  auto word = [&] {
    while (pos < file.size() && std::isspace(file[pos])) ++pos;
    std::string w;
    while (pos < file.size() && !std::isspace(file[pos])) w += char(file[pos++]);
    return w;
  };
  const std::string magic = word();
  pic.channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
  pic.width = std::stoi(word());
  pic.height = std::stoi(word());
  word();  // maxval 255
  ++pos;
  pic.samples.assign(file.begin() + long(pos), file.end());
  return pic;
}

// djpeg's decode of the bytes, with replicated chroma and the float inverse DCT.
Netpbm reference(const Bytes& jpeg, const std::string& options = "") {
  const std::string in = folder() + "/r.jpg", out = folder() + "/r.ppm";
  writeBytes(in, jpeg);
  run("djpeg -nosmooth -dct float " + options + " -ppm -outfile " + out + " " + in);
  return readNetpbm(readBytes(out));
}

struct Decoded {
  uint8_t status = 255;
  TJpegDecodedImage* image = nullptr;
  Decoded() = default;
  explicit Decoded(const Bytes& jpeg) { status = decodeJpegToDib(jpeg.data(), jpeg.size(), image); }
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;
  ~Decoded() { freeJpegImage(image); }
  const uint8_t* pixel(int x, int y) const {
    return image->pixels + (size_t(y) * size_t(image->paddedWidth) + size_t(x)) * 4;
  }
};

int32_t le32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

// The largest difference of blue, green and red against the reference's pixels, and of the
// fourth byte against the reference's grey (luminance) picture.
struct Differences {
  int colour = 0, luminance = 0;
};

Differences compare(const Decoded& d, const Netpbm& rgb, const Netpbm& grey) {
  Differences diff;
  for (int y = 0; y < rgb.height; ++y)
    for (int x = 0; x < rgb.width; ++x) {
      const uint8_t* p = d.pixel(x, y);
      for (int c = 0; c < 3; ++c) {
        const int ref = rgb.channels == 3 ? rgb.samples[(size_t(y) * size_t(rgb.width) + size_t(x)) * 3 + size_t(2 - c)]
                                          : rgb.samples[size_t(y) * size_t(rgb.width) + size_t(x)];
        diff.colour = std::max(diff.colour, std::abs(p[c] - ref));
      }
      const int luma = grey.samples[size_t(y) * size_t(grey.width) + size_t(x)];
      diff.luminance = std::max(diff.luminance, std::abs(p[3] - luma));
    }
  return diff;
}

TEST(JpegDecoder, DecodesWhatTheReferenceDecoderDecodes) {
  struct Case {
    const char* options;
    int tolerance;
    bool grey;
  };
  const Case cases[] = {
      {"-sample 2x2", 2, false},   {"-sample 2x1", 2, false},
      {"-sample 1x2", 2, false},   {"-sample 1x1", 1, false},
      {"-grayscale", 1, true},     {"-sample 2x2 -restart 1", 2, false},
      {"-sample 2x2 -quality 95", 2, false}, {"-sample 1x1 -restart 3B", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const Bytes jpeg = compress(c.options);
    const Netpbm rgb = reference(jpeg), grey = reference(jpeg, "-grayscale");
    ASSERT_EQ(rgb.width, 330);
    ASSERT_EQ(rgb.channels, c.grey ? 1 : 3);
    Decoded d(jpeg);
    ASSERT_EQ(d.status, jdsDecoded);
    ASSERT_NE(d.image, nullptr);
    EXPECT_EQ(d.image->width, 330);
    EXPECT_EQ(d.image->height, 240);
    EXPECT_EQ(d.image->components, c.grey ? 1 : 3);
    uint8_t info[kJpegBitmapInfoSize];
    getJpegBitmapInfo(d.image, info);
    EXPECT_EQ(le32(info + 0), 40);
    EXPECT_EQ(le32(info + 4), 336);
    EXPECT_EQ(le32(info + 8), -240);
    EXPECT_EQ(info[12] | info[13] << 8, 1);   // planes
    EXPECT_EQ(info[14] | info[15] << 8, 32);  // bits per pixel
    for (size_t i = 16; i < kJpegBitmapInfoSize; ++i) EXPECT_EQ(info[i], 0) << "byte " << i;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d.image->pixels) % 16, 0u);
    const Differences diff = compare(d, rgb, grey);
    EXPECT_LE(diff.colour, c.tolerance);
    EXPECT_LE(diff.luminance, 1);
    if (c.grey) {
      for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 336; ++x) {
          const uint8_t* p = d.pixel(x, y);
          ASSERT_TRUE(p[0] == p[1] && p[1] == p[2] && p[2] == p[3]) << x << "," << y;
        }
    }
    // The padding columns hold the edge blocks' decoded pixels: cjpeg extends the picture by
    // its last column, so they stay near it.
    for (int y = 0; y < 240; ++y)
      for (int x = 330; x < 336; ++x)
        for (int b = 0; b < 4; ++b)
          ASSERT_LE(std::abs(d.pixel(x, y)[b] - d.pixel(329, y)[b]), 48) << x << "," << y;
  }
}

// 17 columns at 2x2: two MCUs make 32 columns; the luminance has blocks for 24 of them (its
// last column repeats), the chroma for all 32.
TEST(JpegDecoder, RepeatsTheLastDecodedColumnOfAComponentThatEndsShortOfTheMcu) {
  // ffmpeg makes even sizes only: the top left corner of its picture, cut here.
  const Netpbm big = readNetpbm(readBytes(testPicture("330x240")));
  std::string ppm = "P6\n17 16\n255\n";
  for (int y = 0; y < 16; ++y)
    ppm.append(reinterpret_cast<const char*>(big.samples.data()) + size_t(y) * 330 * 3, 17 * 3);
  const std::string path = folder() + "/corner.ppm";
  writeBytes(path, Bytes(ppm.begin(), ppm.end()));
  const Bytes jpeg = compressFile("-sample 2x2", path);
  const Netpbm rgb = reference(jpeg), grey = reference(jpeg, "-grayscale");
  Decoded d(jpeg);
  ASSERT_EQ(d.status, jdsDecoded);
  EXPECT_EQ(d.image->paddedWidth, 32);
  const Differences diff = compare(d, rgb, grey);
  EXPECT_LE(diff.colour, 2);
  EXPECT_LE(diff.luminance, 1);
  for (int y = 0; y < 16; ++y)
    for (int x = 24; x < 32; ++x) EXPECT_EQ(d.pixel(x, y)[3], d.pixel(23, y)[3]) << x << "," << y;
}

// The statuses of pictures this decoder does not decode; none leaves an image.
TEST(JpegDecoder, RefusesWhatItCannotDecode) {
  const Bytes whole = compress("-sample 2x2");
  const Bytes progressive = compress("-progressive");
  // A precision-12 frame header made by hand, and the same precision in a real picture.
  const Bytes twelveBit = {0xFF, 0xD8, 0xFF, 0xC1, 0x00, 0x0B, 0x0C, 0x00, 0x10, 0x00,
                           0x10, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
  Bytes twelveInPicture = whole;
  for (size_t i = 0; i + 4 < twelveInPicture.size(); ++i)
    if (twelveInPicture[i] == 0xFF && twelveInPicture[i + 1] == 0xC0) {
      twelveInPicture[i + 4] = 12;
      break;
    }
  // 48 one-bits in the middle of the scan (stuffed 0xFF bytes): whatever code or extra bits
  // they begin inside, a run of 16 ones follows, which no Huffman code is.
  Bytes badCode = whole;
  const size_t middle = badCode.size() / 2;
  for (size_t i = 0; i < 12; ++i) badCode[middle + i] = i % 2 ? 0x00 : 0xFF;
  // Four components, and a sampling ratio of 4 (chroma 1x1 under luminance 4x1).
  Bytes fourComponents = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x14, 0x08, 0x00, 0x10, 0x00, 0x10, 0x04};
  for (uint8_t c = 1; c <= 4; ++c) fourComponents.insert(fourComponents.end(), {c, 0x11, 0x00});
  fourComponents.insert(fourComponents.end(), {0xFF, 0xD9});
  const Bytes ratioFour = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10,
                           0x03, 0x01, 0x41, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01,
                           0xFF, 0xD9};
  struct Case {
    const char* what;
    Bytes bytes;
    uint8_t status;
  };
  const Case cases[] = {
      {"progressive", progressive, jdsUnsupported},
      {"precision 12, by hand", twelveBit, jdsUnsupported},
      {"precision 12 in a picture", twelveInPicture, jdsUnsupported},
      {"four components", fourComponents, jdsUnsupported},
      {"sampling ratio 4", ratioFour, jdsUnsupported},
      {"no start of image", Bytes(whole.begin() + 2, whole.end()), jdsUnsupported},
      {"a symbol that matches no code", badCode, jdsDataEnded},
      {"nothing", Bytes(), jdsDataEnded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Decoded d(c.bytes);
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.image, nullptr);
  }
}

// `head -c` cuts: inside a header segment, inside the scan, just before the end-of-image marker.
TEST(JpegDecoder, APictureCutShortIsStatusZero) {
  const Bytes whole = compress("-sample 2x2");
  const std::string path = folder() + "/whole.jpg", cut = folder() + "/cut.jpg";
  writeBytes(path, whole);
  for (size_t length : {size_t(1), size_t(3), size_t(30), size_t(200), whole.size() / 2,
                        whole.size() - 2, whole.size() - 1}) {
    SCOPED_TRACE(length);
    run("head -c " + std::to_string(length) + " " + path + " > " + cut);
    Decoded d(readBytes(cut));
    EXPECT_EQ(d.status, jdsDataEnded);
    EXPECT_EQ(d.image, nullptr);
  }
}

// A restart interval that the data does not follow gives a wrong picture, but no error.
TEST(JpegDecoder, ARestartIntervalTheDataDoesNotFollowDecodesWrongly) {
  Bytes jpeg = compress("-sample 2x2 -restart 1");
  const Decoded right(jpeg);
  ASSERT_EQ(right.status, jdsDecoded);
  bool changed = false;
  for (size_t i = 0; i + 5 < jpeg.size() && !changed; ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDD) {
      ASSERT_EQ((jpeg[i + 4] << 8 | jpeg[i + 5]), 21);  // one row of 21 MCUs
      jpeg[i + 5] = 8;
      changed = true;
    }
  ASSERT_TRUE(changed);
  const Decoded wrong(jpeg);
  ASSERT_EQ(wrong.status, jdsDecoded);
  ASSERT_NE(wrong.image, nullptr);
  EXPECT_NE(std::memcmp(right.image->pixels, wrong.image->pixels, 336 * 240 * 4), 0);
}

// APP1 (Exif) and comment segments before the frame header change nothing.
TEST(JpegDecoder, SkipsApplicationAndCommentSegments) {
  const Bytes plain = compress("-sample 2x2");
  Bytes withSegments(plain.begin(), plain.begin() + 2);
  const Bytes app1 = {0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0, 0,
                      'M', 'M', 0, 42, 0, 0, 0, 8};
  const Bytes comment = {0xFF, 0xFE, 0x00, 0x09, 'c', 'a', 'm', 'e', 'r', 'a', 0xFF};
  withSegments.insert(withSegments.end(), app1.begin(), app1.end());
  withSegments.insert(withSegments.end(), comment.begin(), comment.end());
  withSegments.insert(withSegments.end(), plain.begin() + 2, plain.end());
  const Decoded a(plain), b(withSegments);
  ASSERT_EQ(a.status, jdsDecoded);
  ASSERT_EQ(b.status, jdsDecoded);
  EXPECT_EQ(std::memcmp(a.image->pixels, b.image->pixels, 336 * 240 * 4), 0);
}

TEST(JpegDecoder, FreesOnlyWhatCarriesTheTag) {
  EXPECT_EQ(freeJpegImage(nullptr), nullptr);
  TJpegDecodedImage untagged;
  untagged.pixels = reinterpret_cast<uint8_t*>(&untagged);
  EXPECT_EQ(freeJpegImage(&untagged), &untagged);
  EXPECT_EQ(untagged.pixels, reinterpret_cast<uint8_t*>(&untagged));
  const Bytes jpeg = compress("-grayscale");
  TJpegDecodedImage* image = nullptr;
  ASSERT_EQ(decodeJpegToDib(jpeg.data(), jpeg.size(), image), jdsDecoded);
  EXPECT_EQ(image->tag, kJpegDecodedImageTag);
  EXPECT_EQ(freeJpegImage(image), nullptr);
  uint8_t info[kJpegBitmapInfoSize];
  std::memset(info, 0xAA, sizeof info);
  getJpegBitmapInfo(nullptr, info);
  for (uint8_t b : info) EXPECT_EQ(b, 0);
}

// Decodes share nothing: four threads at once give the pictures one thread gives.
TEST(JpegDecoder, DecodesOnSeveralThreadsAtOnce) {
  const Bytes pictures[] = {compress("-sample 2x2"), compress("-sample 1x1"),
                            compress("-grayscale"), compress("-sample 2x1 -restart 1")};
  std::vector<Bytes> alone;
  for (const Bytes& jpeg : pictures) {
    const Decoded d(jpeg);
    ASSERT_EQ(d.status, jdsDecoded);
    alone.emplace_back(d.image->pixels, d.image->pixels + 336 * 240 * 4);
  }
  bool same[4] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      bool ok = true;
      for (int round = 0; round < 5; ++round) {
        const Decoded d(pictures[t]);
        ok = ok && d.status == jdsDecoded &&
             std::memcmp(d.image->pixels, alone[size_t(t)].data(), alone[size_t(t)].size()) == 0;
      }
      same[t] = ok;
    });
  for (std::thread& th : threads) th.join();
  for (bool s : same) EXPECT_TRUE(s);
}

}  // namespace
