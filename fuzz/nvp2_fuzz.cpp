// The name/variant package decoder with decompaction. A package that decodes encodes to a text
// that decodes to the same names, values (type and value) and masks.
#include <cstdint>

#include "foundation/records/pipes_primitives.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TDynamicNameVariantPairArray pairs;
  if (fuzz::raises([&] { pairs = decode_nvp2(text); })) return 0;
  std::string written;
  if (fuzz::raises([&] { written = encode_nvp2(pairs); })) return 0;  // refused, and said so
  TDynamicNameVariantPairArray back;
  fuzz::require(!fuzz::raises([&] { back = decode_nvp2(written); }), "the encoder's text decodes");
  fuzz::require(fuzz::samePairs(pairs, back), "a package survives a round trip");
  fuzz::require(encode_nvp2(back) == written, "the encoder is stable");
  return 0;
}
