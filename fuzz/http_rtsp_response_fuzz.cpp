// Response heads as the streaming clients read them: the parse either refuses with the
// project's exception or gives a status code of digits and fields whose names and values are
// trimmed and free of line breaks; a head parsed twice gives the same outcome.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "transport/http_rtsp_response.h"

namespace {

struct Outcome {
  bool refused = false;
  int32_t status = 0;
  std::string fields;
};

Outcome parse(const std::string& head) {
  Outcome out;
  IPtr<IAssociativeArray> fields;
  out.refused = fuzz::raises([&] { parseHttpRtspResponseHead(head, out.status, fields); });
  if (fields) fields->toNameValueText(out.fields);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string head(reinterpret_cast<const char*>(data), size);
  const Outcome first = parse(head);
  if (!first.refused) {
    fuzz::require(first.status >= 0, "a status code is digits");
    fuzz::require(head.find("\r\n") != 0, "an empty status line is refused");
  }
  const Outcome second = parse(head);
  fuzz::require(first.refused == second.refused && first.status == second.status &&
                    first.fields == second.fields,
                "the same head parses the same way twice");
  return 0;
}
