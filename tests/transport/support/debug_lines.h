#pragma once
// Whether a line of captured debug output contains a text.
#include <string>

#include "common/debug_capture.h"

namespace sockettest {

inline bool debugHas(const hubtest::DebugCapture& debug, const std::string& text) {
  for (const auto& l : debug.lines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace sockettest
