// The client stand-in's readers of outside input: a control line or relay text (what was read
// formats to a line that reads back the same) and a program's WM_COPYDATA text with its command
// ID (the reply prefix rule), the input's first byte choosing which.
#include <cstdint>
#include <string>

#include "command_text.h"
#include "control_line.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    skstandin::ControlLine line;
    if (!skstandin::parseControlLine(text, line)) return 0;
    const std::string formatted = skstandin::formatControlLine(line);
    fuzz::require(formatted.find('\n') == std::string::npos, "a formatted line is one line");
    skstandin::ControlLine again;
    fuzz::require(skstandin::parseControlLine(formatted, again), "a formatted line reads back");
    fuzz::require(again.verb == line.verb && again.args == line.args && again.words == line.words,
                  "a formatted line reads back the same");
    std::string decoded;
    for (const auto& [k, v] : line.args)
      fuzz::require(skstandin::percentDecode(skstandin::percentEncode(v), decoded) && decoded == v,
                    "an encoded value decodes to itself");
    return 0;
  }
  const std::string copied = skstandin::copyDataText(text.data(), text.size());
  fuzz::require(copied.find('\0') == std::string::npos, "a text ends at its NUL");
  const skstandin::CommandText command = skstandin::splitCommandText(copied);
  const std::string reply = skstandin::prefixedReply(command, "X");
  fuzz::require(command.hasId ? reply == "#" + command.id + " X" : reply == "X",
                "the reply carries the text's ID");
  fuzz::require(command.id.find(' ') == std::string::npos, "an ID holds no blank");
  return 0;
}
