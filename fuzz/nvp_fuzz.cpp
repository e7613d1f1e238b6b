// The name/value package decoder with decompaction. Compaction round-trips any text; a package
// that decodes encodes to a text that decodes to the same pairs.
#include <cstdint>

#include "foundation/records/pipes_primitives.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::require(inflateString(deflateString(text)) == text, "compaction round-trips any text");

  TDynamicNameValuePairArray pairs;
  if (fuzz::raises([&] { pairs = decode_nvp(text); })) return 0;
  std::string written;
  if (fuzz::raises([&] { written = encode_nvp(pairs); })) return 0;  // refused, and said so
  const TDynamicNameValuePairArray back = decode_nvp(written);
  fuzz::require(back.size() == pairs.size(), "a package keeps its element count");
  for (size_t i = 0; i < back.size(); ++i)
    fuzz::require(back[i].name == pairs[i].name && back[i].value == pairs[i].value,
                  "an element survives a round trip");
  fuzz::require(encode_nvp(back) == written, "the encoder is stable");
  return 0;
}
