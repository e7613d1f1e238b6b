#pragma once
// DebugCapture: sends plat's debug output to a capturing sink for as long as it lives and puts
// the previous sink back when it goes. Make one on the test's thread.
#include <memory>
#include <string>
#include <vector>

#include "plat/debug_output.h"

namespace hubtest {

class DebugCapture {
 public:
  DebugCapture()
      : sink_(std::make_shared<plat::CapturingDebugSink>()), previous_(plat::setDebugSink(sink_)) {}
  ~DebugCapture() { plat::setDebugSink(previous_); }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;
  std::vector<std::string> lines() const { return sink_->lines(); }

 private:
  std::shared_ptr<plat::CapturingDebugSink> sink_;
  std::shared_ptr<plat::DebugSink> previous_;
};

}  // namespace hubtest
