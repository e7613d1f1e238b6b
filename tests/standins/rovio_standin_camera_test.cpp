// The robot stand-in's camera (GetData.cgi), run as its own process: the reply head the
// programs read, whole JPEGs numbered by their COM segment with nothing between a picture and
// the next part head, the pace by the frame rate, each viewer's own stream, pictures from a
// folder, and the camera faults. The stand-in paces by its own (real) clock: the pace is read
// from the due times it journals. The moving test picture is decoded with the JPEG library.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "common/real_time.h"
#include "common/rovio_standin_process.h"
#include "common/temp_root.h"
#include "foundation/text/encodings.h"
#include "standins/support/rovio_client.h"
#include "transport/http_rtsp_response.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

using hubtest::rovioCameraRequest;
using hubtest::RovioClient;
using hubtest::rovioCommand;
using hubtest::RovioStandinProcess;

const std::string kPartHead = buildMultipartJpegPartHeader("hubframe");

// Reads a camera stream: every part must be the part head straight followed by one JPEG.
class CameraStream {
 public:
  explicit CameraStream(WORD port, const std::string& request = rovioCameraRequest())
      : client_(port) {
    client_.send(request);
    head_ = client_.reply();
  }
  const hubtest::RovioReply& head() const { return head_; }
  // The next picture, SOI to EOI; "" (and a test failure) when the part is not whole.
  std::string next() {
    fill(kPartHead.size());
    EXPECT_EQ(buffer_.substr(0, kPartHead.size()), kPartHead);
    buffer_.erase(0, kPartHead.size());
    for (size_t from = 2;;) {
      const size_t eoi = buffer_.find("\xFF\xD9", from);
      if (eoi != std::string::npos) {
        std::string jpeg = buffer_.substr(0, eoi + 2);
        buffer_.erase(0, eoi + 2);
        EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
        return jpeg;
      }
      from = std::max<size_t>(buffer_.size(), 3) - 1;  // an EOI may be cut between two reads
      fill(buffer_.size() + 1);
    }
  }
  RovioClient& client() { return client_; }
  std::string& buffer() { return buffer_; }

 private:
  void fill(size_t n) {
    while (buffer_.size() < n) {
      const std::string more = client_.socket().ReadAvailable();
      if (more.empty()) throw std::runtime_error("the camera stream ended");
      buffer_ += more;
    }
  }
  RovioClient client_;
  hubtest::RovioReply head_;
  std::string buffer_;
};

// The number of the COM segment right after the SOI, or -1.
long long pictureNumber(const std::string& jpeg) {
  if (jpeg.size() < 6 || jpeg.compare(0, 4, "\xFF\xD8\xFF\xFE") != 0) return -1;
  const size_t length = size_t(uint8_t(jpeg[4])) << 8 | uint8_t(jpeg[5]);
  const std::string text = jpeg.substr(6, length - 2);
  if (text.compare(0, 6, "frame=") != 0) return -1;
  return std::atoll(text.c_str() + 6);
}

// Width and height from the first SOF0 segment.
std::pair<int, int> pictureSize(const std::string& jpeg) {
  const size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos || sof + 9 > jpeg.size()) return {0, 0};
  const auto byte = [&](size_t i) { return int(uint8_t(jpeg[sof + i])); };
  return {byte(7) << 8 | byte(8), byte(5) << 8 | byte(6)};
}

// The due times (ms) of the pictures journalled for a connection, from picture `first` on.
std::vector<long long> dueTimes(RovioStandinProcess& rovio, uint64_t first) {
  std::vector<long long> due;
  for (const std::string& l : rovio.journal()) {
    const auto j = hubtest::parseRovioJournalLine(l);
    const size_t at = j.text.find(" due=");
    if (j.direction != "out" || j.text.rfind("picture n=", 0) != 0 || at == std::string::npos)
      continue;
    if (std::strtoull(j.text.c_str() + 10, nullptr, 10) < first) continue;
    const long long d = std::atoll(j.text.c_str() + at + 5);
    EXPECT_GE(j.ms, d) << "sent before it was due: " << l;
    due.push_back(d);
  }
  return due;
}

class RovioStandinCamera : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rovio.start()); }
  RovioStandinProcess rovio;
};

TEST_F(RovioStandinCamera, WholeNumberedPicturesStraightAfterEachOther) {
  CameraStream s(rovio.httpPort());
  EXPECT_EQ(s.head().status, 200);
  EXPECT_EQ(s.head().text,
            "HTTP/1.1 200 OK\r\nConnection: close\r\n"
            "Content-Type: multipart/x-mixed-replace;boundary=hubframe\r\n"
            "Cache-Control: no-cache\r\n\r\n");
  for (long long n = 1; n <= 6; ++n) {
    const std::string jpeg = s.next();
    EXPECT_EQ(pictureNumber(jpeg), n);
    EXPECT_EQ(pictureSize(jpeg), std::make_pair(320, 240));
  }
}

TEST_F(RovioStandinCamera, PicturesComeAtTheFrameRate) {
  CameraStream s(rovio.httpPort());
  for (int n = 1; n <= 8; ++n) s.next();
  std::vector<long long> due = dueTimes(rovio, 1);
  ASSERT_GE(due.size(), 8u);
  for (size_t k = 1; k < 8; ++k) EXPECT_EQ(due[k] - due[0], (long long)(k * 1000 / 15)) << k;

  EXPECT_EQ(rovioCommand(rovio.httpPort(), "ChangeFramerate.cgi", "Framerate=30").status, 200);
  const long long last = pictureNumber(s.next());
  for (int n = 0; n < 8; ++n) s.next();
  // The new pace starts where the old one stood: every gap is 1000/30 ms, rounded down or up.
  due = dueTimes(rovio, uint64_t(last + 1));
  ASSERT_GE(due.size(), 8u);
  for (size_t k = 1; k < 8; ++k) {
    EXPECT_GE(due[k] - due[k - 1], 33) << k;
    EXPECT_LE(due[k] - due[k - 1], 34) << k;
  }
}

TEST_F(RovioStandinCamera, TheResolutionPicksThePicture) {
  CameraStream s(rovio.httpPort());
  s.next();
  const std::pair<int, int> sizes[] = {{176, 144}, {352, 240}, {640, 480}, {320, 240}};
  const char* codes[] = {"ResType=0", "ResType=2", "ResType=3", "ResType=1"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(codes[i]);
    rovioCommand(rovio.httpPort(), "ChangeResolution.cgi", codes[i]);
    // The picture being paced when the change came may still have the old size.
    s.next();
    EXPECT_EQ(pictureSize(s.next()), sizes[i]);
  }
}

// The picture without the COM segment that numbers it.
std::string unnumbered(const std::string& jpeg) {
  if (pictureNumber(jpeg) < 0) return jpeg;
  const size_t length = size_t(uint8_t(jpeg[4])) << 8 | uint8_t(jpeg[5]);
  return jpeg.substr(0, 2) + jpeg.substr(4 + length);
}

// A resolution's picture as a viewer gets it, unnumbered.
struct PictureBytes {
  const char* code;  // the ChangeResolution.cgi parameter
  size_t size;
  uint64_t checksum;
};

// FNV-1a, 64 bits.
uint64_t checksum(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : bytes) h = (h ^ uint8_t(c)) * 0x100000001b3ULL;
  return h;
}

// The embedded pictures are the camera's fixed bytes: a viewer sees the same JPEG of each
// resolution, byte for byte, whatever the stand-in builds it from.
TEST_F(RovioStandinCamera, TheEmbeddedPicturesKeepTheirBytes) {
  const PictureBytes pictures[] = {
      {"ResType=0", 781, 0x2815f6ca1a19ec81ULL},
      {"ResType=2", 1094, 0xf1a565ee293c5e66ULL},
      {"ResType=3", 2735, 0x86c8e2b5858a262dULL},
      {"ResType=1", 1041, 0x9cf4655e5a14d793ULL},
  };
  CameraStream s(rovio.httpPort());
  s.next();
  for (const PictureBytes& e : pictures) {
    SCOPED_TRACE(e.code);
    rovioCommand(rovio.httpPort(), "ChangeResolution.cgi", e.code);
    s.next();  // may still be of the resolution before
    const std::string jpeg = unnumbered(s.next());
    EXPECT_EQ(jpeg.size(), e.size);
    EXPECT_EQ(checksum(jpeg), e.checksum);
  }
}

TEST_F(RovioStandinCamera, EachViewerHasItsOwnStream) {
  CameraStream a(rovio.httpPort());
  EXPECT_EQ(pictureNumber(a.next()), 1);
  EXPECT_EQ(pictureNumber(a.next()), 2);
  CameraStream b(rovio.httpPort());
  EXPECT_EQ(pictureNumber(b.next()), 1);
  EXPECT_EQ(pictureNumber(a.next()), 3);
  EXPECT_EQ(pictureNumber(b.next()), 2);
}

TEST_F(RovioStandinCamera, BadOrMissingCredentialsGet401AndAClose) {
  for (const std::string& auth : {buildBasicAuthHeader("admin", "\xE9t\xE9"), std::string()}) {
    SCOPED_TRACE(auth);
    RovioClient c(rovio.httpPort());
    c.send(rovioCameraRequest(auth));
    EXPECT_EQ(c.reply().status, 401);
    EXPECT_TRUE(c.closedByPeer());
  }
}

TEST_F(RovioStandinCamera, StatusAndBoundaryFaults) {
  rovio.fault("camera-status code=500");
  {
    RovioClient c(rovio.httpPort());
    c.send(rovioCameraRequest());
    EXPECT_EQ(c.reply().status, 500);
    EXPECT_TRUE(c.closedByPeer());
  }
  const std::pair<const char*, const char*> boundaryFaults[] = {
      {"camera-no-boundary", "multipart/x-mixed-replace"},
      {"camera-empty-boundary", "multipart/x-mixed-replace;boundary="}};
  for (const auto& [fault, contentType] : boundaryFaults) {
    SCOPED_TRACE(fault);
    rovio.fault(fault);
    CameraStream s(rovio.httpPort());
    EXPECT_EQ(s.head().status, 200);
    EXPECT_EQ(s.head().header("Content-Type"), contentType);
    s.client().socket().ReadTimeoutMs = 300;
    EXPECT_THROW(s.client().socket().ReadAvailable(), ESocketException);  // no picture follows
  }
  CameraStream s(rovio.httpPort());  // used up
  EXPECT_EQ(pictureNumber(s.next()), 1);
}

TEST_F(RovioStandinCamera, AStallHoldsAPictureUntilRelease) {
  const int id = rovio.fault("camera-stall after=2 bytes=100");
  CameraStream s(rovio.httpPort());
  EXPECT_EQ(pictureNumber(s.next()), 1);
  EXPECT_EQ(pictureNumber(s.next()), 2);
  while (s.buffer().size() < 100) s.buffer() += s.client().socket().ReadAvailable();
  s.client().socket().ReadTimeoutMs = 300;
  EXPECT_THROW(s.client().socket().ReadAvailable(), ESocketException);
  EXPECT_EQ(s.buffer().size(), 100u);  // k bytes of the third picture, then silence
  EXPECT_NE(rovio.waitForJournal("camera-stall#" + std::to_string(id)), "");
  s.client().socket().ReadTimeoutMs = 10000;
  EXPECT_EQ(rovio.release(id), 1);
  EXPECT_EQ(pictureNumber(s.next()), 3);  // the rest of it: whole
  EXPECT_EQ(pictureNumber(s.next()), 4);
}

TEST_F(RovioStandinCamera, AStallCanEndInAClose) {
  rovio.fault("camera-stall after=1 bytes=30 then=close");
  CameraStream s(rovio.httpPort());
  EXPECT_EQ(pictureNumber(s.next()), 1);
  std::string rest;
  for (std::string more; !(more = s.client().socket().ReadAvailable()).empty();) rest += more;
  EXPECT_EQ(s.buffer().size() + rest.size(), 30u);
}

TEST(RovioStandinCameraFolder, PicturesOfAFolderInNameOrder) {
  const std::string folder = hubtest::testTempPath("rovio-jpeg");
  std::filesystem::create_directories(folder);
  const std::string b = "\xFF\xD8\xFF\xE0 second \xFF\xD9", a = "\xFF\xD8\xFF\xE0 first \xFF\xD9";
  std::ofstream(folder + "/b.jpg", std::ios::binary) << b;
  std::ofstream(folder + "/a.jpg", std::ios::binary) << a;
  std::ofstream(folder + "/c.txt", std::ios::binary) << "not a picture";
  RovioStandinProcess rovio({"--jpeg-dir=" + folder});
  ASSERT_TRUE(rovio.start());
  CameraStream s(rovio.httpPort());
  for (int n = 1; n <= 4; ++n) {
    const std::string jpeg = s.next();
    EXPECT_EQ(pictureNumber(jpeg), n);
    const std::string& file = n % 2 ? a : b;
    EXPECT_EQ(jpeg.substr(jpeg.size() - (file.size() - 2)), file.substr(2));
  }
  std::filesystem::remove_all(folder);
}

// A greyscale picture decoded; width 0 when the JPEG library refused it.
struct GreyPicture {
  int width = 0, height = 0, components = 0;
  std::vector<uint8_t> pixels;
  int at(int x, int y) const { return pixels[size_t(y * width + x)]; }
};

struct JumpingErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

GreyPicture decode(const std::string& jpeg) {
  // Everything that lives across the jump is made before it.
  GreyPicture picture;
  jpeg_decompress_struct info{};
  JumpingErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<JumpingErrors*>(c->err)->jump, 1);
  };
  errors.manager.output_message = [](j_common_ptr) {};
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    picture.width = 0;
    return picture;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.data()),
               static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  picture.width = int(info.output_width);
  picture.height = int(info.output_height);
  picture.components = info.output_components;
  picture.pixels.resize(size_t(picture.width * picture.height * picture.components));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = picture.pixels.data() + size_t(info.output_scanline) * size_t(picture.width);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return picture;
}

// The column where the bar of picture n starts, in pixels (two blocks of 8 wide, a block a
// step, wrapping at the right edge).
int barStart(long long n, int width) { return int((n - 1) % (width / 8)) * 8; }

TEST(RovioStandinMovingPicture, DecodesAndMovesFromPictureToPicture) {
  RovioStandinProcess rovio({"--moving-picture"});
  ASSERT_TRUE(rovio.start());
  CameraStream s(rovio.httpPort());
  GreyPicture previous;
  for (long long n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const std::string jpeg = s.next();
    EXPECT_EQ(pictureNumber(jpeg), n);
    const GreyPicture p = decode(jpeg);
    ASSERT_EQ(p.width, 320);
    ASSERT_EQ(p.height, 240);
    ASSERT_EQ(p.components, 1);
    // Below the digits: the bar is light where it stands and nowhere else on the row.
    const int bar = barStart(n, p.width);
    for (int x = 0; x < p.width; ++x) {
      const bool onBar = x >= bar && x < bar + 16;
      EXPECT_NEAR(p.at(x, 200), onBar ? 200 : 64, 3) << "x=" << x;
    }
    if (n > 1) {
      EXPECT_NE(p.pixels, previous.pixels);
    }
    previous = p;
  }
}

TEST(RovioStandinMovingPicture, ShowsThePictureNumberAndFollowsTheResolution) {
  RovioStandinProcess rovio({"--moving-picture"});
  ASSERT_TRUE(rovio.start());
  CameraStream s(rovio.httpPort());
  // "1" lights the middle cell of its top row only, "2" all three (a cell is a block at
  // column 1 + i, row 1); an unlit cell shows the background or the bar, never the digits'
  // white.
  const GreyPicture one = decode(s.next());
  const GreyPicture two = decode(s.next());
  ASSERT_GT(one.width, 0);
  ASSERT_GT(two.width, 0);
  EXPECT_LT(one.at(12, 12), 230);
  EXPECT_NEAR(one.at(20, 12), 255, 3);
  EXPECT_NEAR(two.at(12, 12), 255, 3);
  EXPECT_NEAR(two.at(28, 12), 255, 3);

  rovioCommand(rovio.httpPort(), "ChangeResolution.cgi", "ResType=3");
  s.next();  // the picture being paced when the change came may still have the old size
  const std::string jpeg = s.next();
  const GreyPicture large = decode(jpeg);
  EXPECT_EQ(large.width, 640);
  EXPECT_EQ(large.height, 480);
  EXPECT_NEAR(large.at(barStart(pictureNumber(jpeg), 640) + 4, 400), 200, 3);
}

TEST(RovioStandinMovingPicture, ExcludesAPictureFolder) {
  RovioStandinProcess rovio({"--moving-picture", "--jpeg-dir=/tmp"});
  EXPECT_FALSE(rovio.start());
}

}  // namespace
