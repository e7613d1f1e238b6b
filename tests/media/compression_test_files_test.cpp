// The compression test's job: the three test stores taken from the recordings folder (a
// missing one refused by name), the output movie beside them, the two options files by FOURCC,
// the log file in the log folder given, and nothing else set.
#include "media/compression_test_files.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"
#include "foundation/settings/app_settings.h"
#include "media/compressor_settings.h"
#include "plat/files.h"

namespace {

// Checks how fillCompressionTestJob turns two FOURCCs and a log folder into a complete job record.
// SetUp creates the three input stores it looks for, each holding only a placeholder word, as it
// is their presence that counts. One test compares the whole record and the other takes the stores
// away one at a time.
class CompressionTestFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = getSettingsFolder() + "recordings/";
    ASSERT_TRUE(ForceDirectories(folder));
    for (const char* name : {TEST_AUDIO_IN_FILE, TEST_AUDIO_OUT_FILE, TEST_VIDEO_IN_FILE})
      ASSERT_TRUE(plat::writeWholeFile(folder + name, "store"));
  }
  std::string folder;
};

TEST_F(CompressionTestFiles, TheJobNamesTheTestFilesAndTheOptionsFilesOnly) {
  EXPECT_EQ(testRecordingsFolder(), folder);
  TReelwrightMakerJobRec job;
  // A value left over from earlier use has to be gone after the fill; the comparison of images at
  // the end would show it.
  job.emailMovie = true;  // zero-filled first
  fillCompressionTestJob(job, FOURCC_FAKE_AUDIO, mmioFOURCC('X', 'V', 'I', 'D'),
                         getSettingsFolder() + "log/");
  EXPECT_EQ(job.audioInFileName, folder + "testAudioIn.wax");
  EXPECT_EQ(job.audioOutFileName, folder + "testAudioOut.wax");
  EXPECT_EQ(job.videoInFileName, folder + "testVideoIn.jpx");
  EXPECT_EQ(job.outputMovieFileName, folder + "testVideoOut.avi");
  // The FOURCC selects the options file: the fake audio code gives fake.opt, and XVID gives
  // XVID.opt.
  EXPECT_EQ(job.audioCompressorOptionsFileName, getSettingsFolder() + "compressor/fake.opt");
  EXPECT_EQ(job.videoCompressorOptionsFileName, getSettingsFolder() + "compressor/XVID.opt");
  EXPECT_EQ(job.logFileName, getSettingsFolder() + "log/reelwright.log");
  TReelwrightMakerJobRec expected;
  // Starts from a freshly initialised record and takes over only the seven names checked above, so
  // a difference in any other field of the image fails the test.
  initReelwrightMakerJobRec(expected);
  expected.audioInFileName = job.audioInFileName;
  expected.audioOutFileName = job.audioOutFileName;
  expected.videoInFileName = job.videoInFileName;
  expected.outputMovieFileName = job.outputMovieFileName;
  expected.audioCompressorOptionsFileName = job.audioCompressorOptionsFileName;
  expected.videoCompressorOptionsFileName = job.videoCompressorOptionsFileName;
  expected.logFileName = job.logFileName;
  EXPECT_EQ(jobRecordToImage(job), jobRecordToImage(expected));
}

TEST_F(CompressionTestFiles, EachMissingStoreIsRefusedByItsPath) {
  for (const char* name : {TEST_AUDIO_IN_FILE, TEST_AUDIO_OUT_FILE, TEST_VIDEO_IN_FILE}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(DeleteFile(folder + name));
    TReelwrightMakerJobRec job;
    EXPECT_EQ(raisedMessage([&] {
                fillCompressionTestJob(job, FOURCC_FAKE_AUDIO, FOURCC_DIB, folder);
              }),
              "(addPath) Unable to find the test file named: " + folder + name);
    // Puts the store back so that the next round has exactly one missing file and the message can
    // name only that one.
    ASSERT_TRUE(plat::writeWholeFile(folder + name, "store"));
  }
}

}  // namespace
