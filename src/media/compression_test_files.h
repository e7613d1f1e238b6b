#pragma once
// The compression test's files: the four test recordings the installation puts in the
// recordings folder (settings folder + "recordings/"), the movie the test makes there, and the
// test's job record naming them with the two compressor options files and the log file.
//
// Threads: free functions over the file system; any thread, one test at a time. Never writes
// a recording: the installation brings them.
#include <string>

#include "media/fourcc.h"
#include "media/movie_job_record.h"

// The source movie of the compressor choice (a video and a sound stream).
inline constexpr const char* TEST_SOURCE_MOVIE_FILE = "test-settings-q-medium.mixed.avi";
// The working copy's extension, in place of ".avi".
inline constexpr const char* TEST_SOURCE_COPY_EXTENSION = ".comptest.avi";
inline constexpr const char* TEST_AUDIO_IN_FILE = "testAudioIn.wax";
inline constexpr const char* TEST_AUDIO_OUT_FILE = "testAudioOut.wax";
inline constexpr const char* TEST_VIDEO_IN_FILE = "testVideoIn.jpx";
inline constexpr const char* TEST_VIDEO_OUT_FILE = "testVideoOut.avi";
inline constexpr const char* COMPRESSION_TEST_LOG_FILE = "reelwright.log";
inline constexpr const char* MOVIE_JOB_FILE = "ReelwrightMaker.jbx";

// settings folder + "recordings/".
std::string testRecordingsFolder();

// The recordings folder + name, which must exist: "(addPath) Unable to find the test file
// named: " + the path.
std::string addPath(const std::string& fileName);

// Zero-fills the record and names the three test stores (each must exist, as addPath), the
// output movie testVideoOut.avi beside them (need not exist), the options files of the two
// FOURCCs (media/compressor_options_file.h) and the log file in logFolder (a folder text ending
// with its separator); delivery stays off.
void fillCompressionTestJob(TReelwrightMakerJobRec& record, FOURCC audioCompressor,
                            FOURCC videoCompressor, const std::string& logFolder);
