// Base64 both ways, the Basic authorization line, the RTSP request head and IPv4 texts.
#include "foundation/text/encodings.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"

namespace {

// Each pair is checked in both directions, and the last one holds a zero byte and bytes above
// 0x7F, so its length is given explicitly.
TEST(Base64, EncodesAsTheStandardAlphabetWithPadding) {
  struct Case {
    std::string plain, encoded;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"abc", "YWJj"},
      {"ab", "YWI="},
      {"a", "YQ=="},
      {std::string("\x00\xff\x80\xfb", 4), "AP+A+w=="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodeBase64(c.plain), c.encoded);
    EXPECT_EQ(decodeBase64(c.encoded), c.plain);
  }
}

TEST(Base64, DecoderStripsPaddingAnywhereAndStopsAtTheFirstStranger) {
  // The sign in the middle is dropped, which leaves YWJj.
  EXPECT_EQ(decodeBase64("YW=Jj"), "abc");
  // A line break counts as a stranger too, so the second group is not decoded.
  EXPECT_EQ(decodeBase64("YWJj\r\nYWJj"), "abc");
  EXPECT_EQ(decodeBase64("Zm9v!YmFy"), "foo");
  // Four characters give three bytes; the fifth brings six bits, too few for another byte.
  EXPECT_EQ(decodeBase64("Zm9vY"), "foo");  // left-over bits go
  EXPECT_EQ(decodeBase64("***"), "");
}

TEST(Encodings, BasicAuthorizationLine) {
  EXPECT_EQ(buildBasicAuthHeader("admin", "secret"), "Authorization: Basic YWRtaW46c2VjcmV0");
  // An empty password keeps the colon: the encoded text is "user:".
  EXPECT_EQ(buildBasicAuthHeader("user", ""), "Authorization: Basic dXNlcjo=");
}

TEST(Encodings, RtspRequestHead) {
  // Passed by reference and raised before it is written, so a start at 0 sends 1 first.
  int sequence = 0;
  std::string request;
  buildRtspRequest("192.168.1.20", sequence, "DESCRIBE", request, "");
  EXPECT_EQ(sequence, 1);
  EXPECT_EQ(request, "DESCRIBE rtsp://192.168.1.20/webcam RTSP/1.0\r\nCSeq : 1\r\n");
  // The old text in request is replaced, not extended.
  buildRtspRequest("cam:554", sequence, "SETUP", request, "/track1");
  EXPECT_EQ(request, "SETUP rtsp://cam:554/webcam/track1 RTSP/1.0\r\nCSeq : 2\r\n");
}

TEST(Encodings, IpAddressTexts) {
  TDynamicIntegerArray n;
  ipAddressStringToArray("10.0.0.1", n);
  EXPECT_EQ(n, (TDynamicIntegerArray{10, 0, 0, 1}));
  ipAddressStringToArray("1.2.3.999", n);
  EXPECT_EQ(n, (TDynamicIntegerArray{1, 2, 3, 999}));
  // Wrong part counts, letters, an empty text and a Pascal-style hexadecimal part are all refused,
  // with the input repeated on the second line.
  for (const char* bad : {"10.0.0", "10.0.x.1", "1.2.3.4.5", "", "1.2.3.$1F"})
    EXPECT_EQ(raisedMessage([&] { ipAddressStringToArray(bad, n); }),
              std::string("(ipAddressStringToArray) Invalid IP address\r\n --> ") + bad);
}

}  // namespace
