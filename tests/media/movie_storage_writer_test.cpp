// The session stores' writers: the bytes they leave (the 56- and 53-byte headers at their
// offsets, the 21-byte record headers, the record-number rule, the final header rewrite), the
// file name they choose, and the refusals before any file exists.
#include "media/movie_storage_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/temp_root.h"
#include "foundation/audio/audio_formats.h"
#include "foundation/settings/app_settings.h"
#include "foundation/text/text_filters.h"

namespace {

namespace fs = std::filesystem;
using hubtest::testTempPath;

// The tests also call this while a writer is still open; it then returns what has reached the disk
// so far.
std::vector<uint8_t> writtenFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

template <class T>
T at(const std::vector<uint8_t>& bytes, size_t offset) {
  // The fields lie at odd offsets such as 7 and 11, so the value is copied rather than read in
  // place. The caller makes sure that the offset plus the size stays within the bytes, as nothing
  // is checked here.
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

std::string text(const std::vector<uint8_t>& bytes, size_t offset, size_t count) {
  return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, count);
}

WAVEFORMATEX pcm8k() {
  WAVEFORMATEX f{};
  waveFormatExBuilder(1, 16, 8000, f);
  return f;
}

std::string recordingsFolder() { return getAppDataSubFolder("recordings"); }

size_t filesIn(const std::string& folder) {
  // A folder not created yet counts as empty; the directory iterator would throw on it.
  if (!fs::exists(folder)) return 0;
  return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(MovieStorageWriter, AStoreWithoutRecordsIsItsHeaderAloneWithCountAndTimesZero) {
  std::string jpx, wax;
  TDateTime jpegCreated = 0;
  {
    TMovieStorageJpeg_writer jpeg({320, 240, 10}, "robot");
    TMovieStorageWav_writer wav(pcm8k(), "robot");
    jpx = jpeg.fileName();
    wax = wav.fileName();
    // The header is on disk as soon as the writer exists. Its creation time is noted now, to be
    // compared with the header left after the closing brace has destroyed both writers.
    jpegCreated = at<double>(writtenFileBytes(jpx), 11);
    EXPECT_EQ(at<int32_t>(writtenFileBytes(jpx), 7), 0);
  }
  const auto j = writtenFileBytes(jpx);
  // 7 bytes of marker, 4 of count, 8 of creation time, three numbers of 4, 9 bytes of adjustments
  // and two times of 8 make 56. In the other store the 18-byte wave format takes the place of the
  // numbers and adjustments, which makes 53.
  ASSERT_EQ(j.size(), 56u);
  EXPECT_EQ(text(j, 0, 7), "$!jpx!$");
  EXPECT_EQ(at<int32_t>(j, 7), 0);
  EXPECT_GT(at<double>(j, 11), 0.0);
  EXPECT_EQ(at<double>(j, 11), jpegCreated);  // the final rewrite keeps the creation time
  EXPECT_EQ(at<int32_t>(j, 19), 320);
  EXPECT_EQ(at<int32_t>(j, 23), 240);
  EXPECT_EQ(at<int32_t>(j, 27), 10);
  // These nine bytes are a one-byte flag at 31 and two 4-byte numbers at 32 and 36, zero until
  // adjustments are set.
  for (size_t i = 31; i < 40; ++i) EXPECT_EQ(j[i], 0) << "adjustment byte " << i;
  EXPECT_EQ(at<double>(j, 40), 0.0);
  EXPECT_EQ(at<double>(j, 48), 0.0);

  const auto w = writtenFileBytes(wax);
  ASSERT_EQ(w.size(), 53u);
  EXPECT_EQ(text(w, 0, 7), "$!wav!$");
  EXPECT_EQ(at<int32_t>(w, 7), 0);
  EXPECT_GT(at<double>(w, 11), 0.0);
  EXPECT_EQ(at<uint16_t>(w, 19), 1);      // format tag
  EXPECT_EQ(at<uint16_t>(w, 21), 1);      // channels
  EXPECT_EQ(at<uint32_t>(w, 23), 8000u);  // samples per second
  EXPECT_EQ(at<uint32_t>(w, 27), 16000u);
  EXPECT_EQ(at<uint16_t>(w, 31), 2);
  EXPECT_EQ(at<uint16_t>(w, 33), 16);
  EXPECT_EQ(at<uint16_t>(w, 35), 0);
  EXPECT_EQ(at<double>(w, 37), 0.0);
  EXPECT_EQ(at<double>(w, 45), 0.0);
}

TEST(MovieStorageWriter, RecordsFollowTheHeaderNumberedWithoutGapsAndTheFinalHeaderCountsThem) {
  std::string name;
  const std::vector<std::string> data = {"first", "the second record", "3"};
  const std::vector<double> times = {46000.5, 45999.25, 46001.75};  // not increasing
  {
    TMovieStorageWav_writer wav(pcm8k(), "robot");
    name = wav.fileName();
    for (size_t i = 0; i < data.size(); ++i)
      wav.addRecord(data[i].data(), int32_t(data[i].size()), times[i]);
    EXPECT_EQ(wav.recordCount(), 3);
  }
  const auto b = writtenFileBytes(name);
  // A record header takes 5 + 4 + 4 + 8 = 21 bytes for marker, length, number and time. The data
  // are 5, 17 and 1 bytes long, so the records start at 53, 79 and 117, and the file must end at
  // 139.
  size_t offset = 53;
  for (size_t i = 0; i < data.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(text(b, offset, 5), "$!#!$");
    EXPECT_EQ(at<int32_t>(b, offset + 5), int32_t(data[i].size()));
    // The records are numbered from 0, so the last one carries 2 while the count in the file
    // header is 3.
    EXPECT_EQ(at<int32_t>(b, offset + 9), int32_t(i));
    EXPECT_EQ(at<double>(b, offset + 13), times[i]);
    EXPECT_EQ(text(b, offset + 21, data[i].size()), data[i]);
    offset += 21 + data[i].size();
  }
  EXPECT_EQ(b.size(), offset);
  EXPECT_EQ(at<int32_t>(b, 7), 3);
  // The time of the last record comes before that of the first in the header. With these times a
  // writer that kept the smallest and largest values would be caught.
  EXPECT_EQ(at<double>(b, 37), times[2]);  // last written, not the latest
  EXPECT_EQ(at<double>(b, 45), times[0]);
}

TEST(MovieStorageWriter, TimestampZeroBecomesNowAndANegativeOneIsKept) {
  std::string name;
  TDateTime before = 0, after = 0;
  {
    TMovieStorageJpeg_writer jpeg({2, 2, 1}, "robot");
    name = jpeg.fileName();
    const char picture[] = "JPEG";
    // The clock is read on both sides of the call, so the time the writer puts in for 0 can be
    // bounded without knowing it exactly.
    before = Now();
    jpeg.addRecord(picture, 4, 0.0);
    after = Now();
    jpeg.addRecord(picture, 4, -2.5);
  }
  const auto b = writtenFileBytes(name);
  // The time stands 13 bytes into a record header. The first record takes 21 + 4 = 25 bytes, which
  // places the second at 56 + 25.
  const double first = at<double>(b, 56 + 13);
  EXPECT_GE(first, before);
  EXPECT_LE(first, after);
  EXPECT_EQ(at<double>(b, 56 + 25 + 13), -2.5);
  // The header holds the replaced time, not the 0 that was passed in. Its other time is the
  // negative one, as that record was written last.
  EXPECT_EQ(at<double>(b, 48), first);
  EXPECT_EQ(at<double>(b, 40), -2.5);
}

TEST(MovieStorageWriter, TheVideoAdjustmentsSetBeforeCloseReachTheFinalHeader) {
  std::string name;
  {
    TMovieStorageJpeg_writer jpeg({320, 240, 10}, "robot");
    name = jpeg.fileName();
    // The header written at creation has no adjustments yet. They arrive through the rewrite when
    // the scope ends, which is why the file is read again afterwards.
    EXPECT_EQ(writtenFileBytes(name)[31], 0);
    jpeg.setVideoAdjustments({true, 2, 7});
  }
  const auto b = writtenFileBytes(name);
  EXPECT_EQ(b[31], 1);
  EXPECT_EQ(at<int32_t>(b, 32), 2);
  EXPECT_EQ(at<int32_t>(b, 36), 7);
}

TEST(MovieStorageWriter, TheFileIsNamedAfterTheEncodedOwnerAndAGuidInTheRecordingsFolder) {
  TMovieStorageJpeg_writer jpeg({320, 240, 10}, "  Rovio #1 (lab)  ");
  const std::string folder = recordingsFolder();
  // The search is limited to position 0, so this asks whether the path begins with the folder. The
  // folder's text has to end in its separator, because the rest is matched as a bare file name.
  ASSERT_EQ(jpeg.fileName().rfind(folder, 0), 0u) << jpeg.fileName();
  const std::string name = jpeg.fileName().substr(folder.size());
  // A character outside letters, digits and spaces becomes "-", its code and "_": "#" is 35 and
  // the parentheses are 40 and 41. The result holds nothing special to a regular expression, so it
  // can go into the pattern as it is.
  const std::string owner = encodeNonAlphaNumericChars("Rovio #1 (lab)");
  EXPECT_EQ(owner, "Rovio -35_1 -40_lab-41_");
  // The GUID's braced text, encoded: its leading "-123_" ("{") becomes "_123_".
  EXPECT_TRUE(std::regex_match(
      name,
      std::regex(owner + " -- _123_[0-9A-F]{8}(-45_[0-9A-F]{4}){3}-45_[0-9A-F]{12}-125_\\.jpx")))
      << name;
  // A folder handed in by the caller takes the place of the recordings folder, and a missing slash
  // at its end is supplied.
  TMovieStorageWav_writer wav(pcm8k(), "x", testTempPath("out"));
  EXPECT_EQ(wav.fileName().rfind(testTempPath("out") + "/x -- ", 0), 0u) << wav.fileName();
  EXPECT_EQ(wav.fileName().substr(wav.fileName().size() - 4), ".wax");
}

// The base with an extension of the caller's choice.
class AnyExtensionWriter : public TMovieStorageBase_writer {
 public:
  AnyExtensionWriter(const std::string& owner, const std::string& extension)
      : TMovieStorageBase_writer(owner, extension, "") {
    // The file is created here and not in the base constructor, where a virtual call would not yet
    // reach this class's overrides.
    createTheFile();
  }
  // The store is closed while this class still exists; in the base destructor a call to doFinalize
  // would no longer arrive here.
  ~AnyExtensionWriter() override { closeQuietly(); }

 protected:
  void doHeader() override {}
  void doFinalize() override {}
};

TEST(MovieStorageWriter, RefusalsComeBeforeAnyFileExists) {
  WAVEFORMATEX noRate = pcm8k();
  noRate.nSamplesPerSec = 0;
  // The second case has both a bad height and an empty owner, and the height is reported: the
  // frame numbers are checked before the base looks at the owner. The last case needs the class
  // above, since the two stores pass no extension of the caller's choice.
  const struct {
    std::function<void()> create;
    std::string message;
  } cases[] = {
      {[] {
         TMovieStorageJpeg_writer w({0, 240, 10}, "robot");
       },
       "(TMovieStorageJpeg_writer.Create) The frame width is less than or equal to 0."},
      {[] {
         TMovieStorageJpeg_writer w({320, -1, 10}, "");
       },
       "(TMovieStorageJpeg_writer.Create) The frame height is less than or equal to 0."},
      {[] {
         TMovieStorageJpeg_writer w({320, 240, 0}, "robot");
       },
       "(TMovieStorageJpeg_writer.Create) The frames per second is less than or equal to 0."},
      {[] {
         TMovieStorageJpeg_writer w({320, 240, 10}, "");
       },
       "(TMovieStorageBase_writer.Create) The owner name is empty."},
      {[] { TMovieStorageWav_writer w(pcm8k(), " \t "); },
       "(TMovieStorageBase_writer.Create) The owner name is empty."},
      {[&] { TMovieStorageWav_writer w(noRate, "robot"); },
       "(TMovieStorageWav_writer.Create) Sample rate is zero for filter named."},
      {[] { AnyExtensionWriter w("robot", "j.px"); },
       "(TMovieStorageBase_writer.Create) The file extension contains a period(\".\")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(raisedMessage(c.create), c.message);
    // The default folder is counted after each refusal, so a constructor that created its file
    // first and raised afterwards would be noticed.
    EXPECT_EQ(filesIn(recordingsFolder()), 0u) << c.message;
  }
}

TEST(MovieStorageWriter, AddRecordRefusesNoDataAnEmptyLengthAndAClosedStore) {
  TMovieStorageJpeg_writer jpeg({320, 240, 10}, "robot");
  const char byte = 'x';
  EXPECT_EQ(raisedMessage([&] { jpeg.addRecord(nullptr, 1, 1.0); }),
            "(TMovieStorageBase_writer.addRecord) The pointer is unassigned.");
  // Negative lengths are refused like zero. The pointer is a good one here, so the length alone is
  // at fault.
  for (int32_t length : {0, -5})
    EXPECT_EQ(raisedMessage([&] { jpeg.addRecord(&byte, length, 1.0); }),
              "(TMovieStorageBase_writer.addRecord) The buffer length is less than or equal to "
              "zero.");
  // Refused calls use up no record number.
  EXPECT_EQ(jpeg.recordCount(), 0);
  // After closing, good data is refused as well, because the output file is gone. The file name
  // can still be asked for, and the file holds just its 56-byte header.
  jpeg.close();
  EXPECT_EQ(raisedMessage([&] { jpeg.addRecord(&byte, 1, 1.0); }),
            "(TMovieStorageBase_writer.addRecord) The output file is unassigned.");
  EXPECT_EQ(writtenFileBytes(jpeg.fileName()).size(), 56u);
}

TEST(MovieStorageWriter, TheFolderThatCannotBeMadeIsNamed) {
  // A plain file stands where a folder is needed, so nothing can be created beneath it. The
  // message names the path with the slash that the writer added.
  const std::string blocker = testTempPath("plain-file");
  std::ofstream(blocker) << "x";
  EXPECT_EQ(raisedMessage([&] {
              TMovieStorageJpeg_writer w({1, 1, 1}, "robot", blocker + "/sub");
            }),
            "(TMovieStorageBase_writer.Create) Unable to create the path for recordings: " +
                blocker + "/sub/");
}

}  // namespace
