#pragma once
// The two files a job run's log text goes to: the job's own log file (named by the job, replaced
// by each run) and the movie maker's jobs log "ReelwrightMakerJobs.log" in the folder "logs" of
// its settings folder, to which every run appends its whole text.
//
// Threads: any thread; the movie maker calls it on its GUI thread at the end of each run. Never
// keeps a file open, and never writes anything but the text it is given.
#include <string>

inline constexpr const char* MOVIE_MAKER_JOBS_LOG_FOLDER = "logs";
inline constexpr const char* MOVIE_MAKER_JOBS_LOG_FILE = "ReelwrightMakerJobs.log";

// The jobs log's full name (its folder is not made here).
std::string getMovieMakerJobsLogFileName();

// Writes the text to jobLogFileName (when not empty), replacing it, and to the jobs log
// (appendToJobsLog), the jobs log also when the job's own log fails; raises the first failure
// once both were tried.
void writeMovieJobLogs(const std::string& text, const std::string& jobLogFileName);
// Makes the jobs log's folder with its parents (failure raises "(TfrmMain_moviemaker_.doJob)
// Unable to create the directories needed for the log file: " + the folder) and appends the
// text to the jobs log, creating it when missing. The file system's failures raise its error.
void appendToJobsLog(const std::string& text);
