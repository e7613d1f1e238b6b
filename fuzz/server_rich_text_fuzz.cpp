// The help text's rich-text reader: any text reads without a fault, a text that is not rich
// text comes back unchanged, and the plain text is never more than twice the input (a control
// word gives at most a line break).
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "server/rich_text_plain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string plain = richTextToPlainText(text);
  if (text.rfind("{\\rtf", 0) != 0) fuzz::require(plain == text, "other text is unchanged");
  fuzz::require(plain.size() <= 2 * text.size(), "the plain text is bounded by its input");
  return 0;
}
