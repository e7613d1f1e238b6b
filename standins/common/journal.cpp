/*
 * Numbers each line, keeps it in memory and copies it to the log file when one is open. add() does
 * all of this under one lock, so the numbers, the order in memory and the order in the file agree.
 * since() reads memory only, so rotating the file takes nothing from its answers.
 */
#include "journal.h"

#include "plat/clock.h"

namespace standin {

std::string journalText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      // The percent sign is encoded too, so a text that holds "%0A" becomes "%250A" and stays
      // distinct from a line feed.
      case '%': out += "%25"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      case '\0': out += "%00"; break;
      default: out += c;
    }
  }
  return out;
}

// lastFlush_ copies start_, so the class has to declare start_ first.
Journal::Journal(const std::string& logPath, uint64_t maxFileBytes, int keepOldFiles,
                 plat::Ticks flushEveryMs)
    : start_(plat::clock().ticks()),
      path_(logPath),
      maxFileBytes_(maxFileBytes),
      keepOldFiles_(keepOldFiles < 0 ? 0 : keepOldFiles),
      flushEveryMs_(flushEveryMs),
      lastFlush_(start_) {
  if (logPath.empty()) return;
  file_ = std::fopen(logPath.c_str(), "a");
  // What an existing log already holds counts towards the cap.
  if (file_ && std::fseek(file_, 0, SEEK_END) == 0) {
    const long at = std::ftell(file_);
    fileBytes_ = at > 0 ? uint64_t(at) : 0;
  }
}

void Journal::rotateFor(size_t lineBytes) {
  // With a cap of 100 and 90 bytes in the file, a line of 10 still fits and one of 11 starts a new
  // file; an empty file takes a line of any length.
  if (!file_ || maxFileBytes_ == 0 || fileBytes_ == 0 || fileBytes_ + lineBytes <= maxFileBytes_)
    return;
  std::fclose(file_);
  file_ = nullptr;
  const auto old = [this](int n) { return path_ + "." + std::to_string(n); };
  if (keepOldFiles_ == 0) {
    std::remove(path_.c_str());
  } else {
    std::remove(old(keepOldFiles_).c_str());
    // From the highest number down, so that each name is free before it is taken: .2 becomes .3,
    // then .1 becomes .2.
    for (int n = keepOldFiles_ - 1; n >= 1; --n) std::rename(old(n).c_str(), old(n + 1).c_str());
    std::rename(path_.c_str(), old(1).c_str());
  }
  file_ = std::fopen(path_.c_str(), "w");
  fileBytes_ = 0;
}

Journal::~Journal() {
  if (file_) std::fclose(file_);
}

uint64_t Journal::add(const std::string& direction, const std::string& where,
                      const std::string& text, const std::string& fault) {
  std::lock_guard lock(mutex_);
  const uint64_t seq = lines_.size() + 1;
  const long long ms = static_cast<long long>(plat::clock().ticks() - start_);
  std::string line = std::to_string(seq) + " " + std::to_string(ms) + " " + direction + " " +
                     where + " " + (fault.empty() ? "-" : fault) + " " + journalText(text);
  rotateFor(line.size() + 1);
  if (file_) {
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    fileBytes_ += line.size() + 1;
    const plat::Ticks now = flushEveryMs_ ? plat::clock().ticks() : 0;
    // Looked at only when a line comes: lines held back wait for a later one or for fclose.
    if (!flushEveryMs_ || now - lastFlush_ >= flushEveryMs_) {
      std::fflush(file_);
      lastFlush_ = now;
    }
  }
  lines_.push_back(std::move(line));
  return seq;
}

std::vector<std::string> Journal::since(uint64_t seq) const {
  std::lock_guard lock(mutex_);
  if (seq == 0) seq = 1;
  if (seq > lines_.size()) return {};
  return std::vector<std::string>(lines_.begin() + static_cast<long>(seq - 1), lines_.end());
}

}  // namespace standin
