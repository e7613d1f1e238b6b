// The stand-ins' shared control-line reader (every stand-in's control lines and the client
// stand-ins' relay text): what was read formats to one line that reads back the same, and each
// value's percent coding decodes to itself.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "standins/common/control_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  standin::ControlLine line;
  if (!standin::parseControlLine(text, line)) return 0;
  const std::string formatted = standin::formatControlLine(line);
  fuzz::require(formatted.find('\n') == std::string::npos, "a formatted line is one line");
  standin::ControlLine again;
  fuzz::require(standin::parseControlLine(formatted, again), "a formatted line reads back");
  fuzz::require(again.verb == line.verb && again.args == line.args && again.words == line.words,
                "a formatted line reads back the same");
  std::string decoded;
  for (const auto& [k, v] : line.args)
    fuzz::require(standin::percentDecode(standin::percentEncode(v), decoded) && decoded == v,
                  "an encoded value decodes to itself");
  return 0;
}
