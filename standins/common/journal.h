#pragma once
// A stand-in's journal: every request, text or frame received and every answer given, each with
// a sequence number (from 1, no gaps), the milliseconds since start, the direction, where it came
// from or went to (a window, a connection, "control") and the fault applied. The same lines go to
// the log file, which may be capped: past its size the file becomes <path>.1 (the older ones
// <path>.2 ... up to the count kept, the oldest dropped) and a new one begins. Lines are written
// out at once, or with a flush interval at most that often (and when the journal goes), so that a
// busy stand-in does not pay a write per line. Any thread.
//
// A line: "<seq> <ms> <in|out|note|drop> <where> <fault|-> <text>", the text with "%", CR, LF and
// NUL percent-encoded so that each entry stays one line (bytes of 0x80 and above stay as they
// are). It never holds a secret: callers hand it none (no pipe key; Basic credentials hidden, job
// texts masked).
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "plat/ticks.h"

namespace standin {

class Journal {
 public:
  // "" or a file that cannot be opened: no file. maxFileBytes 0: the file is not capped;
  // else it holds at most that many bytes (a longer line alone) and keepOldFiles old files stay.
  // flushEveryMs 0: every line is written out at once.
  explicit Journal(const std::string& logPath, uint64_t maxFileBytes = 0, int keepOldFiles = 0,
                   plat::Ticks flushEveryMs = 0);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  uint64_t add(const std::string& direction, const std::string& where, const std::string& text,
               const std::string& fault = "");
  // The lines with a sequence number >= seq.
  std::vector<std::string> since(uint64_t seq) const;
  // The clock's ticks at the start (a line's ms counts from there).
  plat::Ticks start() const { return start_; }

 private:
  mutable std::mutex mutex_;
  plat::Ticks start_;
  // Under the lock: the file is full for a line of that many bytes, and the new file begun.
  void rotateFor(size_t lineBytes);

  std::string path_;
  uint64_t maxFileBytes_ = 0;
  int keepOldFiles_ = 0;
  uint64_t fileBytes_ = 0;
  plat::Ticks flushEveryMs_;
  plat::Ticks lastFlush_;
  std::FILE* file_ = nullptr;
  std::vector<std::string> lines_;
};

// The text as the journal writes it.
std::string journalText(const std::string& text);

}  // namespace standin
