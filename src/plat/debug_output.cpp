/*
 * Routes each debug text to one process-wide sink, a shared pointer guarded by its own mutex.
 * OutputDebugString copies the pointer under that lock and writes after releasing it, so a sink
 * replaced meanwhile lives until the write returns. Sinks therefore do their own locking where
 * they keep state, as CapturingDebugSink does. What a sink throws ends in OutputDebugString.
 */
#include "plat/debug_output.h"

#include <unistd.h>

#include <cerrno>

namespace plat {
namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<DebugSink>& currentSink() {
  static std::shared_ptr<DebugSink> sink = std::make_shared<StderrDebugSink>();
  return sink;
}

}  // namespace

void StderrDebugSink::write(const std::string& text) {
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  line += '\n';
  // One write per line, so lines of several threads and processes do not interleave.
  const char* p = line.data();
  size_t left = line.size();
  // A short write goes on from where it stopped and an interrupted one is repeated; on another
  // error the rest of the line is dropped.
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= size_t(n);
  }
}

void CapturingDebugSink::write(const std::string& text) {
  std::lock_guard lk(mutex_);
  lines_.push_back(text);
}

std::vector<std::string> CapturingDebugSink::lines() const {
  std::lock_guard lk(mutex_);
  return lines_;
}

bool CapturingDebugSink::contains(const std::string& part) const {
  std::lock_guard lk(mutex_);
  for (const auto& l : lines_)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

void CapturingDebugSink::clear() {
  std::lock_guard lk(mutex_);
  lines_.clear();
}

std::shared_ptr<DebugSink> setDebugSink(std::shared_ptr<DebugSink> sink) {
  if (!sink) sink = std::make_shared<StderrDebugSink>();
  std::lock_guard lk(sinkMutex());
  // After the swap the local holds the previous sink, so the caller can put it back later.
  std::swap(currentSink(), sink);
  return sink;
}

std::shared_ptr<DebugSink> debugSink() {
  std::lock_guard lk(sinkMutex());
  return currentSink();
}

}  // namespace plat

void OutputDebugString(const std::string& text) {
  try {
    auto sink = plat::debugSink();
    if (sink) sink->write(text);
  } catch (...) {
    // The debug output never fails its caller.
  }
}
