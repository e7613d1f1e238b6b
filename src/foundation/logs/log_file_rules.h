#pragma once
// The rules every log file of the programs keeps, whoever writes it (the plain log files, the
// errors log, the data logger and so the state machines' traces):
// - its folder is the user's alone (0700) and the file too (0600), from their creation: a log
//   may quote what the tables keep enciphered;
// - it is capped: a write that would take it past maxBytes moves it to NAME.1 first (NAME.1 to
//   NAME.2 ..., the oldest beyond keptOldFiles dropped; with none kept it starts empty again).
//   A single write longer than the cap goes whole into a fresh file.
//
// Any thread; the callers serialise the writes of one file (each writer has its own lock). The
// caps are one setting of the process, with the defaults below, that a program may set from its
// own settings before it logs.
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {
class File;
}

struct TLogFileCaps {
  int64_t maxBytes = 10 * 1024 * 1024;
  int32_t keptOldFiles = 3;
};

TLogFileCaps logFileCaps();
void setLogFileCaps(const TLogFileCaps& caps);

// Makes a log folder the user's alone (its missing parents made as ForceDirectories does). False
// with the last error set when that fails.
bool makeLogFolder(const std::string& folder);
// Opens the log for writing at its end, its folder (missing levels made) and itself made the
// user's alone first. False with the last error set when that fails.
bool openLogFile(plat::File& file, const std::string& path);
// Before `bytes` more are written to the open log: when they would take it past the cap it is
// closed, moved aside as above and opened afresh. False with the last error set when it could
// not be opened again (the file is then closed).
bool makeRoomInLogFile(plat::File& file, const std::string& path, size_t bytes);
