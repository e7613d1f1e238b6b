// The note-service stand-in's form reader (a query or a posted form body): any bytes split into
// pairs without fault, no name or value longer than the text, and a text of pairs whose names
// and values hold no reserved character reads back as itself.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "standins/noteservice/form_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const nsstandin::FormFields fields = nsstandin::splitFormFields(text);
  std::string plain;
  bool reserved = false;
  for (const auto& [name, value] : fields) {
    fuzz::require(name.size() <= text.size() && value.size() <= text.size(),
                  "a decoded part is never longer than the text");
    for (const std::string* part : {&name, &value})
      for (const char c : *part)
        if (c == '&' || c == '=' || c == '%' || c == '+' || c == ' ') reserved = true;
    plain += (plain.empty() ? "" : "&") + name + "=" + value;
  }
  if (!reserved && !fields.empty()) {
    const nsstandin::FormFields again = nsstandin::splitFormFields(plain);
    fuzz::require(again == fields, "plain pairs read back as themselves");
  }
  (void)nsstandin::htmlEscape(text);
  return 0;
}
