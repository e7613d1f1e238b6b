// The client stand-in's reader of outside input: a program's WM_COPYDATA text with its command ID
// (the reply prefix rule). Its control and relay lines are the shared reader's
// (standin_control_line_fuzz).
#include <cstdint>
#include <string>

#include "command_text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string copied = skstandin::copyDataText(text.data(), text.size());
  fuzz::require(copied.find('\0') == std::string::npos, "a text ends at its NUL");
  const skstandin::CommandText command = skstandin::splitCommandText(copied);
  const std::string reply = skstandin::prefixedReply(command, "X");
  fuzz::require(command.hasId ? reply == "#" + command.id + " X" : reply == "X",
                "the reply carries the text's ID");
  fuzz::require(command.id.find(' ') == std::string::npos, "an ID holds no blank");
  return 0;
}
