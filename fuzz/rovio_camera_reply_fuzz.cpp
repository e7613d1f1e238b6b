// What the server reads of the robot's bytes beyond the framing: a picture cut from the camera's
// stream ends at its last end marker (never longer than it was, and ending in FF D9 when it holds
// one), and a command reply's responses code (found or not, never raising, a code that has no
// description refused with a text).
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "robot/rovio_reply_status.h"
#include "server/rovio_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const int32_t length = rovioPictureLength(text, int32_t(size));
  fuzz::require(length >= 0 && size_t(length) <= size, "a picture is never longer than its bytes");
  const std::string_view bytes(text, size);
  const bool hasEnd = bytes.find("\xFF\xD9") != std::string_view::npos;
  if (hasEnd)
    fuzz::require(length >= 2 && bytes.substr(size_t(length) - 2, 2) == "\xFF\xD9" &&
                      bytes.find("\xFF\xD9", size_t(length) - 1) == std::string_view::npos,
                  "a picture ends at its last end marker");
  else
    fuzz::require(size_t(length) == size, "a picture without an end marker is kept whole");

  int32_t code = -1;
  const bool found = rovioReplyResponsesCode(bytes, code);
  fuzz::require(!found || (code >= 0 && code <= 999999999), "a code of at most nine digits");
  const std::string message = rovioReplyResponsesErrorMessage(bytes);
  fuzz::require(message.empty() == (!found || code == 0), "a non-zero code always fails");
  return 0;
}
