#pragma once
// The debug output: OutputDebugString hands each text to the installed sink. Programs write to
// stderr (one line per call, flushed at once); tests install a CapturingDebugSink. Any thread may
// call it; it never throws.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

void OutputDebugString(const std::string& text);

namespace plat {

// Receives every debug text. Called from any thread, possibly concurrently.
class DebugSink {
 public:
  virtual ~DebugSink() = default;
  virtual void write(const std::string& text) = 0;
};

// Writes each text as one line to stderr: trailing CR/LF are dropped and one LF is added.
class StderrDebugSink final : public DebugSink {
 public:
  void write(const std::string& text) override;
};

// Keeps every text exactly as written, one entry per call.
class CapturingDebugSink final : public DebugSink {
 public:
  void write(const std::string& text) override;
  std::vector<std::string> lines() const;
  // True when some text contains `part`.
  bool contains(const std::string& part) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Installs the sink (nullptr restores stderr); returns the previous one.
std::shared_ptr<DebugSink> setDebugSink(std::shared_ptr<DebugSink> sink);
std::shared_ptr<DebugSink> debugSink();

}  // namespace plat
