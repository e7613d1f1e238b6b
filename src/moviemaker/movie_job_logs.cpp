#include "moviemaker/movie_job_logs.h"

#include <exception>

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
  // The jobs log is written even when the job's own log cannot be: the run's block is kept
  // there, and its folder (the settings folder's) is made.
  std::exception_ptr jobLogFailure;
  if (!jobLogFileName.empty()) {
    try {
      saveStringToFile(text, jobLogFileName);
    } catch (...) {
      jobLogFailure = std::current_exception();
    }
  }
  try {
    appendToJobsLog(text);
  } catch (...) {
    if (!jobLogFailure) throw;
  }
  if (jobLogFailure) std::rethrow_exception(jobLogFailure);
}

void appendToJobsLog(const std::string& text) {
  const std::string folder = jobsLogFolder();
  if (!DirectoryExists(folder) && !ForceDirectories(folder))
    throw Exception(
        "(TfrmMain_moviemaker_.doJob) Unable to create the directories needed for the log "
        "file: " +
        folder);
  if (!plat::appendToFile(getMovieMakerJobsLogFileName(), text)) RaiseLastOSError();
}
