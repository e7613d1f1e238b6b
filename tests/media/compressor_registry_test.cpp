// The compressors of this build by FOURCC: names within the record's fields, handlers found
// without regard to case, and refusals naming the FOURCC.
#include "media/compressor_registry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/raised.h"

namespace {

TEST(CompressorRegistryTest, TheThreeCompressorsDescribeThemselvesWithinTheRecord) {
  for (const char* code : {"DIB ", "MJPG", "XVID", "xvid", "mjpg"}) {
    const TVideoCompressorEntry* entry = findVideoCompressor(stringToFOURCC(code));
    ASSERT_NE(entry, nullptr) << code;
    // Being strictly shorter than the field leaves room for the closing zero in the 16 and 128
    // character fields.
    EXPECT_LT(std::strlen(entry->shortName), 16u) << code;
    EXPECT_LT(std::strlen(entry->description), 128u) << code;

    ICINFO info;
    // The record is filled with a nonzero pattern first, so a field the call fails to write cannot
    // pass for zero.
    std::memset(&info, 0x5A, sizeof info);
    getCompressorInfoString(stringToFOURCC(code), ICTYPE_VIDEO, info);
    // Six 4-byte fields make 24 bytes, and 16 + 128 + 128 two-byte characters make 544, together
    // 568.
    EXPECT_EQ(info.dwSize, 568u);
    EXPECT_EQ(info.fccType, ICTYPE_VIDEO);
    EXPECT_EQ(wideFieldToString(info.szName, 16), entry->shortName);
    EXPECT_EQ(wideFieldToString(info.szDescription, 128), entry->description);
    // Zero-filled where the table says nothing.
    EXPECT_EQ(info.szDriver[0], 0);
    EXPECT_EQ(info.szName[15], 0);
  }
  EXPECT_STREQ(findVideoCompressor(FOURCC_DIB)->encoder, "");
  EXPECT_STREQ(findVideoCompressor(stringToFOURCC("XVID"))->encoder, "mpeg4");
  EXPECT_STREQ(findVideoCompressor(stringToFOURCC("MJPG"))->encoder, "mjpeg");
}

TEST(CompressorRegistryTest, ACompressorThisBuildLacksCannotBeOpened) {
  ICINFO info;
  for (const char* code : {"cvid", "DIB\0"}) {
    // The code is put together from single characters because the second one ends in a zero byte.
    // As a C string it would be only three characters long and stringToFOURCC would refuse it. It
    // also differs from "DIB ", which is found.
    FOURCC fcc = mmioFOURCC(code[0], code[1], code[2], code[3]);
    EXPECT_EQ(findVideoCompressor(fcc), nullptr);
    EXPECT_EQ(raisedMessage([&] { getCompressorInfoString(fcc, ICTYPE_VIDEO, info); }),
              "(getCompressorInfoString) Unable to open the compressor with ID: " +
                  FOURCCToString(fcc));
  }
  // Not a video compressor type.
  EXPECT_EQ(raisedMessage([&] {
              getCompressorInfoString(stringToFOURCC("XVID"), stringToFOURCC("audc"), info);
            }),
            "(getCompressorInfoString) Unable to open the compressor with ID: XVID");
}

}  // namespace
