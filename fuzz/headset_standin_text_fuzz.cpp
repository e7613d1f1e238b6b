// The headset stand-in's readers of outside input, the input's first byte choosing which: its
// script, line by line (what a line reads into keeps the shape the engine relies on), or the
// text of a user profile file (what reads writes and reads back equal).
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "script_line.h"

namespace {

using namespace headset_standin;

void script(std::string_view text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    ScriptCommand c;
    std::string error;
    const bool read = parseScriptLine(text.substr(start, nl - start), c, error);
    fuzz::require(read == error.empty(), "a refused line says why, a read one does not");
    if (read) {
      fuzz::require(c.ms >= 0, "due times are not negative");
      fuzz::require(c.dx.size() == c.dy.size(), "one dy per dx");
      if (c.verb == Verb::Gyro) fuzz::require(int(c.dx.size()) == c.count, "count reads");
      if (c.verb == Verb::GyroSeq) fuzz::require(!c.dx.empty(), "a sequence has reads");
      if (c.verb == Verb::UserAdded) fuzz::require(c.user <= 9, "user IDs below 10");
      if (c.verb == Verb::Error) fuzz::require(!c.function.empty(), "an error names a function");
      if (c.state.contactQuality)
        fuzz::require(c.state.contactQuality->size() == 17, "17 channels");
    }
    start = nl + 1;
  }
}

void profile(std::string_view text) {
  Profile p;
  if (!profileFromText(text, p)) return;
  Profile back;
  fuzz::require(profileFromText(profileToText(p), back), "a written profile reads");
  fuzz::require(back == p, "a profile reads back equal");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1)
    profile(text);
  else
    script(text);
  return 0;
}
