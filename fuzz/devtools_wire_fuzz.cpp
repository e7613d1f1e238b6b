// What the browser's DevTools end point sends (webui/devtools_wire.h), as outside input: its
// listening line, its answer to the WebSocket upgrade, the protocol's messages and the Base64 of
// its pictures. Each reader must take any bytes without raising or running away, and what it
// accepts must be what it promises: a message's body is an object, an event has a method, an
// answer a positive id; an address is a loopback port in range with the browser's path; an
// accepted upgrade's head lies inside the bytes; a picture decodes to three bytes per four.
//
// Input: one byte (its value modulo 4 chooses the reader), then the text.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "webui/devtools_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: {
      webui::DevToolsMessage m;
      if (webui::parseDevToolsMessage(text, m)) {
        fuzz::require(m.body.is_object(), "the body is an object");
        if (m.isEvent)
          fuzz::require(!m.method.empty() && m.id == 0, "an event has a method");
        else
          fuzz::require(m.id > 0, "an answer has a positive id");
      }
      break;
    }
    case 1: {
      webui::DevToolsEndpoint e;
      if (webui::findDevToolsEndpoint(text, e)) {
        fuzz::require(e.port >= 1 && e.port <= 65535, "the port is in range");
        fuzz::require(e.path.rfind("/devtools/browser/", 0) == 0 && e.path.size() > 18,
                      "the path is the browser's");
        for (char c : e.path) fuzz::require(c != ' ' && c != '\r' && c != '\n', "one line");
      }
      break;
    }
    case 2: {
      size_t head = 0;
      const auto answer = webui::readUpgradeAnswer(text, "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=", head);
      if (answer == webui::UpgradeAnswer::Accepted)
        fuzz::require(head >= 4 && head <= text.size() && text.substr(head - 4, 4) == "\r\n\r\n",
                      "the head ends with its blank line inside the bytes");
      break;
    }
    default: {
      std::string bytes;
      if (webui::decodeDevToolsBase64(text, bytes)) {
        size_t padding = 0;
        if (!text.empty() && text.back() == '=') ++padding;
        if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
        fuzz::require(bytes.size() == text.size() / 4 * 3 - padding, "three bytes per four");
      }
      break;
    }
  }
  return 0;
}
