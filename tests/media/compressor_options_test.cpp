// The compressor choice and its options files: FOURCC texts, the 44-byte record written and read
// field by field with its blocks, short files, the settings keys (blanks read as no choice, a
// ratio of 0 or below never stored) and the result texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/temp_root.h"
#include "foundation/settings/app_settings.h"
#include "media/avi_results.h"
#include "media/compressor_options_file.h"
#include "media/compressor_settings.h"
#include "media/fourcc.h"

namespace {

// This text is expected twice: from the conversion itself and from reading a stored choice of the
// wrong length, because the settings code lets the conversion's exception through unchanged.
const char kNot4[] = "(stringToFOURCC) Invalid string, not 4 characters in length.";

// Binary mode keeps the bytes exactly as stored. A file that cannot be opened gives an empty
// string and no failure here, so callers check the size before they look at fields.
std::string fileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a loader opens it.
void putBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads a little-endian 32-bit value from the highest byte down: the bytes 0F 00 00 00 give 15.
// The cast to uint8_t stops a byte of 0x80 or more from being sign-extended into the upper bits.
// There is no range check, so offset + 3 must lie inside the string.
uint32_t fieldAt(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[offset + i]);
  return v;
}

TEST(FourccTest, FourCharacterTextsGoAndComeBackOtherLengthsAreRefused) {
  // The trailing blank of "DIB " is its fourth character, so neither direction may trim.
  for (const char* text : {"vids", "auds", "fake", "DIB ", "XVID"}) {
    EXPECT_EQ(FOURCCToString(stringToFOURCC(text)), text);
  }
  // The first character sits in the lowest byte.
  EXPECT_EQ(stringToFOURCC("vids"), 0x73646976u);
  EXPECT_EQ(streamtypeAUDIO, stringToFOURCC("auds"));
  for (const char* text : {"abc", "abcde", ""})
    EXPECT_EQ(raisedMessage([&] { stringToFOURCC(text); }), kNot4) << text;
}

TEST(CompressorOptionsFileTest, RecordWithoutBlocksIsExactly44BytesOfItsFields) {
  AVICOMPRESSOPTIONS o;
  o.fccType = streamtypeVIDEO;
  o.fccHandler = stringToFOURCC("XVID");
  o.dwKeyFrameEvery = 15;
  o.dwQuality = 7500;
  o.dwBytesPerSecond = 1234;
  o.dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID;
  o.dwInterleaveEvery = 3;
  const std::string name = hubtest::testTempPath("XVID.opt");
  ASSERT_EQ(saveCompressorOptionsToFile(name, o), AVIERR_OK);
  const std::string bytes = fileBytes(name);
  ASSERT_EQ(bytes.size(), 44u);
  // Entries 6 to 9 are the pointer and size fields of the two blocks, at offsets 24, 28, 32 and
  // 36. They are zero because this choice has no blocks, and the interleave value comes last, at
  // offset 40.
  const uint32_t expected[11] = {streamtypeVIDEO, stringToFOURCC("XVID"), 15, 7500, 1234,
                                 AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID, 0, 0, 0, 0, 3};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(fieldAt(bytes, 4 * i), expected[i]) << "field " << i;

  AVICOMPRESSOPTIONS back;
  // Old contents are put in first, so the empty check below proves that loading replaces a block
  // and does not merely leave it alone.
  back.format = {1, 2, 3};
  ASSERT_EQ(loadCompressOptionsFromFile(name, back), AVIERR_OK);
  EXPECT_EQ(back.fccHandler, o.fccHandler);
  EXPECT_EQ(back.dwKeyFrameEvery, 15u);
  EXPECT_EQ(back.dwQuality, 7500u);
  EXPECT_EQ(back.dwFlags, o.dwFlags);
  EXPECT_EQ(back.dwInterleaveEvery, 3u);
  EXPECT_TRUE(back.format.empty());
  EXPECT_TRUE(back.parms.empty());
}

TEST(CompressorOptionsFileTest, BlocksFollowTheRecordAndPointerFieldsInTheFileMeanNothing) {
  AVICOMPRESSOPTIONS o;
  o.fccType = streamtypeAUDIO;
  o.fccHandler = 0;
  // A GSM 6.10 wave format as the audio choice carries it.
  o.format = {0x31, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x59, 0x06, 0, 0, 65, 0, 0, 0, 2, 0, 0x40, 0x01};
  o.parms = {9, 8, 7};
  const std::string name = hubtest::testTempPath("fake.opt");
  ASSERT_EQ(saveCompressorOptionsToFile(name, o), AVIERR_OK);
  std::string bytes = fileBytes(name);
  // The record comes first, then the format at 44 to 63, then the parameters at 64 to 66, with no
  // padding between them: 67 bytes in all.
  ASSERT_EQ(bytes.size(), 44u + 20 + 3);
  EXPECT_EQ(fieldAt(bytes, 28), 20u);
  EXPECT_EQ(fieldAt(bytes, 36), 3u);
  EXPECT_EQ(bytes.substr(44, 20), std::string(o.format.begin(), o.format.end()));
  EXPECT_EQ(bytes.substr(64), std::string(o.parms.begin(), o.parms.end()));

  // A file another build wrote keeps its addresses in the pointer fields: they are ignored.
  for (size_t at : {24, 32}) bytes.replace(at, 4, "\x10\x20\x30\x40", 4);
  putBytes(name, bytes);
  AVICOMPRESSOPTIONS back;
  ASSERT_EQ(loadCompressOptionsFromFile(name, back), AVIERR_OK);
  EXPECT_EQ(back.fccType, streamtypeAUDIO);
  EXPECT_EQ(back.format, o.format);
  EXPECT_EQ(back.parms, o.parms);
}

// The loader reports a truncated file through its return code, while a file that cannot be opened
// at all raises an exception. Callers have to handle both.
TEST(CompressorOptionsFileTest, AFileEndingBeforeWhatItAnnouncesIsAReadError) {
  AVICOMPRESSOPTIONS o;
  o.fccHandler = stringToFOURCC("MJPG");
  // With 40 bytes of format and 8 of parameters the whole file is 92 bytes, the length from which
  // the cuts below are made.
  o.format.assign(40, 0x11);
  o.parms.assign(8, 0x22);
  const std::string name = hubtest::testTempPath("MJPG.opt");
  ASSERT_EQ(saveCompressorOptionsToFile(name, o), AVIERR_OK);
  const std::string whole = fileBytes(name);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string huge = whole;
  // Offset 28 holds the format size. The announced 4294967295 bytes must end in the same read
  // error as an ordinary short file.
  huge.replace(28, 4, "\xFF\xFF\xFF\xFF", 4);  // a format size of 4 GB
  // The cuts each fall one byte short of a boundary: 43 of the 44 record bytes, 39 of the 40
  // format bytes, and 91 of the 92 bytes in all.
  const Case cases[] = {
      {"empty", ""},
      {"inside the record", whole.substr(0, 43)},
      {"inside the format", whole.substr(0, 44 + 39)},
      {"inside the parameters", whole.substr(0, whole.size() - 1)},
      {"a size past the end", huge},
  };
  for (const Case& c : cases) {
    putBytes(name, c.bytes);
    AVICOMPRESSOPTIONS back;
    EXPECT_EQ(loadCompressOptionsFromFile(name, back), AVIERR_FILEREAD) << c.what;
  }
  // Finding the text at position 0 with rfind is a starts-with test, so the rest of the message is
  // left open.
  EXPECT_EQ(raisedMessage<EFOpenError>([&] {
              AVICOMPRESSOPTIONS back;
              loadCompressOptionsFromFile(hubtest::testTempPath("none.opt"), back);
            }).rfind("Cannot open file", 0),
            0u);
  // Only the exception type matters here; the helper returns "<no exception>" when nothing was
  // raised.
  EXPECT_NE(raisedMessage<EFCreateError>([&] {
              saveCompressorOptionsToFile(hubtest::testTempPath("no/such/folder.opt"), o);
            }),
            "<no exception>");
}

TEST(CompressorOptionsFileTest, OptionsFilesLiveInTheCompressorFolderNamedByTheirFourcc) {
  const std::string folder = getSettingsFolder() + "compressor/";
  // The folder must be absent at first, since the test shows that asking for a file name is what
  // creates it.
  ASSERT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(getCompressorOptionsFileName(FOURCC_FAKE_AUDIO), folder + "fake.opt");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(getCompressorOptionsFileName(FOURCC_DIB), folder + "DIB .opt");
}

// The program's settings folder exists, as it does for the server that keeps the choice.
class CompressorSettingsTest : public ::testing::Test {
 protected:
  // Runs before each test of this fixture; create_directories does not fail when the folder is
  // already there.
  void SetUp() override { std::filesystem::create_directories(getSettingsFolder()); }
};

TEST_F(CompressorSettingsTest, TheChoiceIsKeptAsFourCharacters) {
  EXPECT_EQ(loadVideoCompressorFOURCC(), 0u);
  EXPECT_EQ(loadAudioCompressorFOURCC(), 0u);
  saveAudioCompressorFOURCC(FOURCC_FAKE_AUDIO);
  // Reads the stored text directly, so a save and a load that agreed on some other form would
  // still be caught.
  EXPECT_EQ(quickLoadIniVar(INI_SECTION_VFW_VARIABLES, INI_KEY_VFW_AUDIO_COMPRESSOR), "fake");
  EXPECT_EQ(loadAudioCompressorFOURCC(), FOURCC_FAKE_AUDIO);
  // The second code ends in a blank, which has to survive being stored and read back; it also
  // replaces the first choice.
  for (FOURCC code : {stringToFOURCC("XVID"), FOURCC_DIB}) {
    saveVideoCompressorFOURCC(code);
    EXPECT_EQ(loadVideoCompressorFOURCC(), code) << FOURCCToString(code);
  }
}

TEST_F(CompressorSettingsTest, BlanksReadAsNoChoiceAndOtherLengthsAreRefused) {
  // Four blanks have a valid length and would convert to 0x20202020, so the blank test has to come
  // before the conversion. A tab counts as blank too.
  for (const char* blanks : {"", " ", "    ", " \t "}) {
    quickSaveIniVar(INI_SECTION_VFW_VARIABLES, INI_KEY_VFW_VIDEO_COMPRESSOR, blanks);
    EXPECT_EQ(loadVideoCompressorFOURCC(), 0u) << "'" << blanks << "'";
  }
  quickSaveIniVar(INI_SECTION_VFW_VARIABLES, INI_KEY_VFW_VIDEO_COMPRESSOR, "abcde");
  EXPECT_EQ(raisedMessage([] { loadVideoCompressorFOURCC(); }), kNot4);
}

TEST_F(CompressorSettingsTest, ARatioOfZeroOrBelowIsNeverStored) {
  EXPECT_EQ(loadCompressionRatioMBperSec(), 0.0);
  for (double bad : {0.0, -0.5}) {
    EXPECT_EQ(raisedMessage([&] { saveCompressionRatioMBperSec(bad); }),
              "(saveCompressionRatioMBperSec) The compression ratio is less than or equal to "
              "zero.");
  }
  // The refused values left the setting untouched: it still reads as the 0.0 that stands for
  // nothing stored.
  EXPECT_EQ(loadCompressionRatioMBperSec(), 0.0);
  saveCompressionRatioMBperSec(0.125);
  EXPECT_DOUBLE_EQ(loadCompressionRatioMBperSec(), 0.125);
}

TEST(AviResultsTest, CodesHaveTheirTextsAndOnlyFailuresRaise) {
  struct Case {
    HRESULT code;
    const char* text;
  };
  // The last two rows are codes without a text of their own, one with the failure bit set and one
  // without; both get the general text.
  const Case cases[] = {
      {0, "Success"},
      {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG: file type not recognised"},
      {AVIERR_BADFORMAT, "AVIERR_BADFORMAT: corrupt file or unrecognized format"},
      {AVIERR_BADPARAM, "AVIERR_BADPARAM"},
      {AVIERR_FILEWRITE, "AVIERR_FILEWRITE: disk error while writing file"},
      {AVIERR_NOCOMPRESSOR, "AVIERR_NOCOMPRESSOR: a suitable compressor could not be found"},
      {AVIERR_USERABORT, "AVIERR_USERABORT"},
      {AVIERR_ERROR, "AVIERR_ERROR"},
      {HRESULT(0x80044076u), "unknown avi result code"},
      {1, "unknown avi result code"},
  };
  for (const Case& c : cases) EXPECT_EQ(aviResultToString(c.code), c.text) << std::hex << c.code;
  EXPECT_EQ(raisedMessage([] { checkAviResult("Here", 0, "never"); }), "<no exception>");
  // The raised message is built as the place in parentheses, the caller's text, a colon and the
  // text of the code.
  EXPECT_EQ(raisedMessage([] { checkAviResult("TfrmMain_moviemaker_.cmdTestClick",
                                              AVIERR_BADPARAM, "Unable add video frame"); }),
            "(TfrmMain_moviemaker_.cmdTestClick) Unable add video frame: AVIERR_BADPARAM");
}

}  // namespace
