// The ini reader. Every section and key it lists can be looked up, and the text it writes back
// reads as the same sections, keys and values.
#include <cstdint>

#include "fuzz_support.h"
#include "plat/ini_file.h"

namespace {

struct Entry {
  std::string section, key, value, raw;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> entriesOf(const plat::IniDocument& doc) {
  std::vector<Entry> out;
  for (const std::string& section : doc.sections()) {
    fuzz::require(doc.hasSection(section), "a listed section is found");
    for (const std::string& key : doc.keys(section)) {
      Entry e{section, key, {}, {}};
      fuzz::require(doc.value(section, key, e.value), "a listed key is found");
      fuzz::require(doc.rawValue(section, key, e.raw), "a listed key is found raw");
      fuzz::require(e.value.size() <= e.raw.size(), "removing quotes never adds bytes");
      out.push_back(std::move(e));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const plat::IniDocument doc(text);
  const std::vector<Entry> entries = entriesOf(doc);
  const plat::IniDocument again(doc.text());
  fuzz::require(entriesOf(again) == entries, "the written text reads the same");
  fuzz::require(again.text() == doc.text(), "the written text is stable");
  return 0;
}
