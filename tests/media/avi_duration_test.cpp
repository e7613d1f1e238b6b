// The stream headers of AVI files built here chunk by chunk: the play time of the longest
// stream, the refusals of getAviDurationSecs, a handler set in place, and damaged files read
// within their bounds.
#include "media/avi_duration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/temp_root.h"
#include "media/avi_stream_headers.h"
#include "media/little_endian.h"
#include "media/support/avi_chunks.h"

namespace {

using namespace mediatest;

// Builds small AVI images in memory, has put write each to a file, and hands the path to the
// duration and header functions. The duration tests look at the returned seconds or the raised
// message. The header tests go a level lower: readAviStreamHeaders fills a vector with one record
// for each stream, and a record from it tells writeAviStreamHandler where to write, so a read has
// to come before a write.
TEST(AviDurationTest, TheLongestStreamsLengthOverItsRateGivesThePlayTime) {
  // 30 frames at 15 a second; 24000 samples of 16-bit sound at 8000 a second.
  const std::string file = put("two.avi", aviFile(streamList("vids", "DIB ", 1, 15, 30) +
                                                  streamList("auds", "\0\0\0\0", 2, 16000, 24000)));
  // The video lasts 30 * 1 / 15 = 2 s and the sound 24000 * 2 / 16000 = 3 s, so the second stream
  // has to win.
  EXPECT_NEAR(double(getAviDurationSecs(file)), 3.0, 1e-12);
  // 45 * 1000 / 15000 = 3 s; the rate counts only when divided by the scale.
  const std::string video = put("one.avi", aviFile(streamList("vids", "XVID", 1000, 15000, 45)));
  EXPECT_NEAR(double(getAviDurationSecs(video)), 3.0, 1e-12);
}

TEST(AviDurationTest, FilesWithoutAUsableHeaderAreRefusedNamingTheFile) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"text.avi", "not an AVI file at all, only text", "Error opening the AVI file: "},
      {"wave.avi", list("RIFF", "WAVE", chunk("fmt ", std::string(16, '\0'))),
       "Error opening the AVI file: "},
      {"nostreams.avi", aviFile(""), "Unable to get file information record from the AVI file: "},
      {"scale0.avi", aviFile(streamList("vids", "DIB ", 0, 15, 30)),
       "Invalid dwScale value found in the AVI file information record: "},
  };
  for (const Case& c : cases) {
    const std::string file = put(c.name, c.bytes);
    // The expected text ends in the path, so each case has to name its own file.
    EXPECT_EQ(raisedMessage([&] { getAviDurationSecs(file); }),
              std::string("(getAviDurationSecs) ") + c.message + file);
  }
  const std::string missing = hubtest::testTempPath("missing.avi");
  EXPECT_EQ(raisedMessage([&] { getAviDurationSecs(missing); }),
            "(getAviDurationSecs) Error opening the AVI file: " + missing);
}

TEST(AviStreamHeadersTest, AHandlerIsSetInPlaceAndNothingElseChanges) {
  const std::string file = put("h.avi", aviFile(streamList("auds", "\1\0\0\0", 1, 8000, 10) +
                                                streamList("vids", "\0\0\0\0", 1, 15, 30)));
  const std::string before = fileBytes(file);
  std::vector<TAviStreamHeader> headers;
  ASSERT_TRUE(readAviStreamHeaders(file, headers));
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].fccType, streamtypeAUDIO);
  EXPECT_EQ(headers[1].fccType, streamtypeVIDEO);
  EXPECT_EQ(headers[1].dwRate, 15u);
  EXPECT_EQ(headers[1].dwLength, 30u);
  ASSERT_TRUE(writeAviStreamHandler(file, headers[1], FOURCC_DIB));
  std::string after = fileBytes(file);
  ASSERT_EQ(after.size(), before.size());
  // handlerOffset counts from the start of the file, so it indexes the whole image directly.
  EXPECT_EQ(after.substr(size_t(headers[1].handlerOffset), 4), "DIB ");
  // Putting back the four zeros the video stream was built with makes the image equal to the
  // earlier one only if no other byte changed.
  after.replace(size_t(headers[1].handlerOffset), 4, std::string(4, '\0'));
  EXPECT_EQ(after, before);
  ASSERT_TRUE(readAviStreamHeaders(file, headers));
  EXPECT_EQ(headers[1].fccHandler, FOURCC_DIB);
}

TEST(AviStreamHeadersTest, CutAndOversizedFilesAreReadWithinTheirBounds) {
  const std::string whole =
      aviFile(streamList("vids", "DIB ", 1, 15, 30) + streamList("auds", "\1\0\0\0", 2, 16000, 8));
  std::vector<TAviStreamHeader> headers;
  // Every cut: never more than the two streams, and nothing read past the end.
  for (size_t length = 0; length < whole.size(); ++length) {
    const std::string file = put("cut.avi", whole.substr(0, length));
    readAviStreamHeaders(file, headers);
    EXPECT_LE(headers.size(), 2u) << length;
  }
  // Sizes that claim more than their parents hold.
  std::string oversized = whole;
  // The list type follows the four-byte tag and the four-byte size, so the list starts 8 bytes
  // before "strl" and its size field lies at strl + 4.
  const size_t strl = oversized.find("strl") - 8;
  oversized.replace(strl + 4, 4, "\xF0\xFF\xFF\x0F", 4);
  ASSERT_TRUE(readAviStreamHeaders(put("big.avi", oversized), headers));
  EXPECT_TRUE(headers.empty());
  std::string hugeList = whole;
  // Offset 16 comes after the RIFF tag, its size, the form type and the LIST tag, four bytes each.
  hugeList.replace(16, 4, "\xFF\xFF\xFF\xFF", 4);  // the header list's own size
  EXPECT_FALSE(readAviStreamHeaders(put("huge.avi", hugeList), headers));
}

}  // namespace
