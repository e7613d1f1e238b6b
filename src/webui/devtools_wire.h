#pragma once
// What the browser's DevTools end point sends, read as outside input: the line its process
// prints when it listens, the head of its answer to the WebSocket upgrade, and the protocol's
// messages (a command's answer, or an event), of the browser or of one attached page. Pure
// reading: any thread; nothing here raises, and a text that is not what the protocol promises
// is refused whole.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace webui {

// Where the browser's DevTools WebSocket listens: "DevTools listening on ws://127.0.0.1:<port>
// /devtools/browser/<id>". Only a loopback address of the port's own is taken.
struct DevToolsEndpoint {
  int port = 0;
  std::string path;  // "/devtools/browser/<id>"
};
// Finds the listening line in the browser's output so far; false while there is none (or only
// one naming another host, a port out of range or a path of other characters).
bool findDevToolsEndpoint(std::string_view output, DevToolsEndpoint& endpoint);

// The answer to the WebSocket upgrade, as its bytes arrive.
enum class UpgradeAnswer { Incomplete, Accepted, Refused };
// Accepted when the head is whole, its status is 101 and Sec-WebSocket-Accept is the one the
// key asks for; headLength is then the head's length with its blank line (what follows is the
// first frames). Refused for another status or accept value, or a head over 16 KiB.
UpgradeAnswer readUpgradeAnswer(std::string_view bytes, std::string_view expectedAccept,
                                size_t& headLength);

// One message. An answer has an id and a result (or an error: failed, errorText); an event has
// a method and its params. sessionId names the attached page, empty for the browser itself.
struct DevToolsMessage {
  bool isEvent = false;
  int64_t id = 0;
  std::string method;
  std::string sessionId;
  nlohmann::json body;  // the result or the params: always an object
  bool failed = false;
  std::string errorText;
};
// Deepest nesting of arrays and objects a message may have.
inline constexpr int kDevToolsMaxDepth = 64;
// False for a text that is not one JSON object of either shape: not JSON, nested deeper than
// kDevToolsMaxDepth, an id that is no positive integer, a method or session that is no text, a
// result, params or error that is no object.
bool parseDevToolsMessage(std::string_view utf8, DevToolsMessage& message);

// The bytes of a Base64 text (a screencast picture); false when it is not Base64.
bool decodeDevToolsBase64(std::string_view text, std::string& bytes);

}  // namespace webui
