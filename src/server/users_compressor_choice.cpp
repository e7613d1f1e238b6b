/*
 * Makes a fresh copy of the test movie, checks that it holds a stream of the wanted type, then
 * shows the options dialog and saves the result under the chosen FOURCC. The checks come first, so
 * a missing or unreadable movie raises before the person is asked anything. The copy stays on disk
 * afterwards, and the next call replaces it.
 */
#include "server/users_compressor_choice.h"

#include <string>
#include <vector>

#include "media/avi_results.h"
#include "media/avi_stream_headers.h"
#include "media/compression_test_files.h"
#include "server/compressor_options_dialog.h"
#include "media/compressor_options_file.h"
#include "media/compressor_settings.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "rtl/exception.h"

namespace {

constexpr const char* kContext = "doGetUsersCompressorChoice";

[[noreturn]] void refuse(const std::string& text) {
  throw Exception(std::string("(") + kContext + ") " + text);
}

// The result of opening the first stream of the type in the file read-only.
HRESULT openFirstStream(const std::string& fileName, FOURCC streamType) {
  std::vector<TAviStreamHeader> headers;
  // Headers that cannot be read count as a failed open; a readable file without a matching stream
  // gets the other code below.
  if (!readAviStreamHeaders(fileName, headers)) return AVIERR_FILEOPEN;
  for (const TAviStreamHeader& header : headers)
    if (header.fccType == streamType) return 0;
  return AVIERR_NODATA;
}

}  // namespace

FOURCC doGetUsersCompressorChoice(TCustomForm* callingForm, FOURCC streamType) {
  if (!callingForm) refuse("The calling form is unassigned.");
  const std::string source = testRecordingsFolder() + TEST_SOURCE_MOVIE_FILE;
  if (!FileExists(source)) refuse("Unable to find the test video file: " + source);
  const std::string copy = ChangeFileExt(source, TEST_SOURCE_COPY_EXTENSION);
  // The old copy has to go first, because the TRUE passed to CopyFile makes it fail when the
  // destination exists.
  if (FileExists(copy) && !DeleteFile(copy)) refuse("Unable to delete the test video file: " + copy);
  if (!CopyFile(source, copy, TRUE))
    refuse("Unable to copy the source video file to the test video file (source, dest): " +
           source + ", " + copy);
  checkAviResult(kContext, openFirstStream(copy, streamType),
                 "Unable to open the test video file (AVIStreamOpenFromFile)");

  AVICOMPRESSOPTIONS options;
  // Cancelling leaves before any options file is named or written.
  if (!showCompressorOptionsDialog(streamType, options)) return 0;
  // Audio ignores the handler in the options, so each audio choice is filed under the same code.
  const FOURCC chosen = streamType == streamtypeAUDIO ? FOURCC_FAKE_AUDIO : options.fccHandler;
  const std::string fileName = getCompressorOptionsFileName(chosen);
  if (saveCompressorOptionsToFile(fileName, options) != 0)
    refuse("Unable to save the compressor options to disk, file name: " + fileName);
  return chosen;
}
