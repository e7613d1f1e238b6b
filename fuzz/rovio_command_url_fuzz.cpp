// The Rovio command sender's URL reader and request: any text is refused with the sender's
// error or gives a host, a port from 0 to 65535 and a non-empty script, and the request built
// from them has exactly its designed lines: the request line, nine header lines and the blank
// line, then the body unchanged.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "robot/rovio_command_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The input's first line is the URL, the rest the command string.
  const size_t cut = text.find('\n');
  const std::string url = text.substr(0, cut);
  const std::string body = cut == std::string::npos ? "" : text.substr(cut + 1);
  TRovioCommandUrl parts;
  if (fuzz::raises([&] { parts = parseRovioCommandUrl(url); })) return 0;
  fuzz::require(parts.port >= 0 && parts.port <= 65535, "the port is a port number");
  fuzz::require(!parts.cgiPath.empty(), "the script is not empty");
  const std::string request = buildRovioCommandRequest(parts, "admin", "secret", body);
  const size_t headEnd = request.find("\r\n\r\n");
  fuzz::require(headEnd != std::string::npos, "the head ends with a blank line");
  const std::string head = request.substr(0, headEnd + 2);
  size_t lines = 0;
  for (size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '\r' || head[i] == '\n') {
      fuzz::require(head[i] == '\r' && i + 1 < head.size() && head[i + 1] == '\n',
                    "the head has no bare line break");
      ++lines;
      ++i;
    }
  }
  fuzz::require(lines == 10, "the request line and nine header lines");
  fuzz::require(request.substr(headEnd + 4) == body, "the body follows unchanged");
  return 0;
}
