// The robot stand-in's readers of outside input, the input's first byte choosing which: the
// request reader fed in pieces cut where the input says (the same requests as fed whole, each
// body exactly its announced length); a WAV file's samples; a command's parameters and its
// sub-commands. Its control lines are the shared reader's (standin_control_line_fuzz).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "mic_sound.h"
#include "request_reader.h"

namespace {

struct Read {
  std::vector<rvstandin::Request> requests;
  bool failed = false;
};

Read readAll(const std::string& text, const std::vector<size_t>& cuts) {
  Read out;
  rvstandin::RequestReader reader;
  size_t at = 0;
  auto drain = [&] {
    for (;;) {
      rvstandin::Request r;
      const auto result = reader.next(r);
      if (result == rvstandin::RequestReader::Result::more) return true;
      if (result == rvstandin::RequestReader::Result::error) {
        out.failed = true;
        return false;
      }
      fuzz::require(r.bodyFollows || int64_t(r.body.size()) == r.contentLength,
                    "a body is its announced length");
      fuzz::require(r.lines.size() == r.headers.size(), "one header a line");
      const bool following = r.bodyFollows;
      out.requests.push_back(std::move(r));
      if (following) return false;  // the rest is the caller's, not requests
    }
  };
  for (size_t cut : cuts) {
    if (cut <= at || cut > text.size()) continue;
    reader.feed(std::string_view(text).substr(at, cut - at));
    at = cut;
    if (!drain()) return out;
  }
  reader.feed(std::string_view(text).substr(at));
  drain();
  return out;
}

bool same(const rvstandin::Request& a, const rvstandin::Request& b) {
  return a.head == b.head && a.method == b.method && a.target == b.target &&
         a.version == b.version && a.lines == b.lines && a.headers == b.headers &&
         a.body == b.body && a.bodyFollows == b.bodyFollows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  switch (data[0] % 3) {
    case 0: {
      // Cut points: every (data[1] + 1)-th byte, and where the text holds a NUL.
      std::vector<size_t> cuts;
      for (size_t i = 1; i < text.size(); ++i)
        if (i % (size_t(data[1]) + 1) == 0 || text[i] == '\0') cuts.push_back(i);
      const Read whole = readAll(text, {});
      const Read pieces = readAll(text, cuts);
      fuzz::require(whole.failed == pieces.failed, "pieces fail where the whole fails");
      fuzz::require(whole.requests.size() == pieces.requests.size(),
                    "pieces give as many requests");
      for (size_t i = 0; i < whole.requests.size(); ++i)
        fuzz::require(same(whole.requests[i], pieces.requests[i]), "pieces give the same requests");
      return 0;
    }
    case 1: {
      std::vector<int16_t> samples;
      std::string error;
      if (rvstandin::readWavSamples(text, samples, error))
        fuzz::require(!samples.empty() && samples.size() * 2 <= text.size(), "samples of the file");
      else
        fuzz::require(!error.empty(), "a refused file says why");
      return 0;
    }
    default: {
      for (const auto& [name, value] : rvstandin::splitParameters(text)) {
        fuzz::require(name.find('&') == std::string::npos && value.find('&') == std::string::npos,
                      "parameters end at &");
        fuzz::require(name.find('=') == std::string::npos, "a name ends at its =");
      }
      // Each sub-command begins with Cmd= (a text without one is one sub-command) and the
      // sub-commands are the text's end, joined by "&", from its first Cmd= on.
      const std::vector<std::string> subs = rvstandin::splitSubCommands(text);
      fuzz::require(!subs.empty(), "a text has a sub-command");
      std::string joined;
      for (const std::string& sub : subs) {
        if (subs.size() > 1 || text.find("Cmd=") == 0 || text.find("&Cmd=") != std::string::npos)
          fuzz::require(sub.compare(0, 4, "Cmd=") == 0, "a sub-command begins with Cmd=");
        joined += (joined.empty() ? "" : "&") + sub;
      }
      fuzz::require(text.size() >= joined.size() &&
                        text.compare(text.size() - joined.size(), joined.size(), joined) == 0,
                    "the sub-commands are the text from its first Cmd= on");
      return 0;
    }
  }
}
