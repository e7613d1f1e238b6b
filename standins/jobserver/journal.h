#pragma once
// The stand-in's journal: every frame received and sent, every job run and every control request,
// each with a sequence number (from 1, no gaps), the milliseconds since start, the direction,
// the connection it came from or went to, and the fault applied. The same lines go to the log
// file. Any thread.
//
// A line: "<seq> <ms> <in|out|note> <where> <fault|-> <text>", the text with "%", CR, LF and NUL
// percent-encoded so that each entry stays one line (bytes of 0x80 and above stay as they are).
// It never holds a secret: callers hand it no pipe key, and job texts only in their masked form.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "plat/ticks.h"

namespace jsstandin {

class Journal {
 public:
  explicit Journal(const std::string& logPath);  // "" or a file that cannot be opened: no file
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  uint64_t add(const std::string& direction, const std::string& where, const std::string& text,
               const std::string& fault = "");
  // The lines with a sequence number >= seq.
  std::vector<std::string> since(uint64_t seq) const;

 private:
  mutable std::mutex mutex_;
  plat::Ticks start_;
  std::FILE* file_ = nullptr;
  std::vector<std::string> lines_;
};

// The text as the journal writes it.
std::string journalText(const std::string& text);

}  // namespace jsstandin
