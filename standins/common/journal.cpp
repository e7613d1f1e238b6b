#include "journal.h"

#include "plat/clock.h"

namespace standin {

std::string journalText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      case '\0': out += "%00"; break;
      default: out += c;
    }
  }
  return out;
}

Journal::Journal(const std::string& logPath, plat::Ticks flushEveryMs)
    : start_(plat::clock().ticks()), flushEveryMs_(flushEveryMs), lastFlush_(start_) {
  if (!logPath.empty()) file_ = std::fopen(logPath.c_str(), "a");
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
  if (file_) {
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    const plat::Ticks now = flushEveryMs_ ? plat::clock().ticks() : 0;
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
