#include "moviemaker/movie_job_logs.h"

#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "rtl/exception.h"

namespace {

std::string jobsLogFolder() { return getAppDataSubFolder(MOVIE_MAKER_JOBS_LOG_FOLDER); }

}  // namespace

std::string getMovieMakerJobsLogFileName() {
  return jobsLogFolder() + MOVIE_MAKER_JOBS_LOG_FILE;
}

void writeMovieJobLogs(const std::string& text, const std::string& jobLogFileName) {
  if (!jobLogFileName.empty()) saveStringToFile(text, jobLogFileName);
  const std::string folder = jobsLogFolder();
  if (!DirectoryExists(folder) && !ForceDirectories(folder))
    throw Exception(
        "(TfrmMain_moviemaker_.doJob) Unable to create the directories needed for the log "
        "file: " +
        folder);
  if (!plat::appendToFile(getMovieMakerJobsLogFileName(), text)) RaiseLastOSError();
}
