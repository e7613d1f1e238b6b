// The head of the camera stream's reply as the video liaison reads it: any bytes give one of the
// four outcomes without raising; a boundary found is never empty, holds no line feed, has no
// blank or control byte at either end and stands in the head after "boundary=".
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "robot/rovio_stream_head.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TRovioStreamHeadReader reader;
  const std::string head(reinterpret_cast<const char*>(data), size);
  std::string contentType = "unset", boundary = "unset";
  const TRovioStreamHead outcome = reader.read(head, contentType, boundary);
  if (outcome != TRovioStreamHead::found) {
    fuzz::require(contentType == "unset" && boundary == "unset",
                  "nothing is set without a boundary");
    return 0;
  }
  fuzz::require(!boundary.empty(), "a boundary found is never empty");
  fuzz::require(boundary.find('\n') == std::string::npos, "a boundary is one line");
  fuzz::require(uint8_t(boundary.front()) > ' ' && uint8_t(boundary.back()) > ' ',
                "a boundary is trimmed");
  fuzz::require(contentType.empty() ||
                    (uint8_t(contentType.front()) > ' ' && uint8_t(contentType.back()) > ' '),
                "a content type is trimmed");
  fuzz::require(head.find(boundary) != std::string::npos, "a boundary stands in the head");
  return 0;
}
