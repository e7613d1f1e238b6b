// The Variant text decoder. A value that decodes writes a text that decodes to the same type
// and value, and writing that value again gives the same text.
#include <cstdint>

#include "foundation/records/variant_conversion.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Variant value;
  if (fuzz::raises([&] { value = xmlTextToVariant(text); })) return 0;
  std::string written;
  if (fuzz::raises([&] { written = Var2XML(value); })) return 0;  // refused, and said so
  Variant back;
  fuzz::require(!fuzz::raises([&] { back = xmlTextToVariant(written); }),
                "the writer's text decodes");
  fuzz::require(fuzz::sameVariant(value, back), "a decoded value survives a round trip");
  fuzz::require(Var2XML(back) == written, "the writer is stable");
  return 0;
}
