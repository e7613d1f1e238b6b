/*
 * Fills one job record for the compression test from the recordings folder, the two compressor
 * options files and the log folder. The record is cleared first, and a missing recording raises
 * partway, so a caller that catches the exception holds a partly filled record.
 */
#include "media/compression_test_files.h"

#include "foundation/settings/app_settings.h"
#include "foundation/text/vocabulary.h"
#include "media/compressor_options_file.h"
#include "plat/files.h"
#include "rtl/exception.h"

std::string testRecordingsFolder() {
  return getAppDataSubFolder(RECORDINGS_FOLDER);
}

std::string addPath(const std::string& fileName) {
  const std::string path = testRecordingsFolder() + fileName;
  if (!FileExists(path)) throw Exception("(addPath) Unable to find the test file named: " + path);
  return path;
}

void fillCompressionTestJob(TReelwrightMakerJobRec& record, FOURCC audioCompressor,
                            FOURCC videoCompressor, const std::string& logFolder) {
  initReelwrightMakerJobRec(record);
  record.audioInFileName = addPath(TEST_AUDIO_IN_FILE);
  record.audioOutFileName = addPath(TEST_AUDIO_OUT_FILE);
  record.videoInFileName = addPath(TEST_VIDEO_IN_FILE);
  record.outputMovieFileName = testRecordingsFolder() + TEST_VIDEO_OUT_FILE;
  // Gives only the path, making the folder if needed; the options file itself may still be absent.
  record.audioCompressorOptionsFileName = getCompressorOptionsFileName(audioCompressor);
  record.videoCompressorOptionsFileName = getCompressorOptionsFileName(videoCompressor);
  record.logFileName = logFolder + COMPRESSION_TEST_LOG_FILE;
}
