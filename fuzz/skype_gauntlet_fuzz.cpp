// Feeds arbitrary texts to the classlet gauntlet, the way the Skype client's texts reach it.
// A parser may refuse a text by raising Exception (as the comm manager then reports it); any
// other failure, a crash or a sanitizer finding is a fault. Each parsed object is also read
// through its description, so every field the parse stored is touched.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "skype/skype_classlet_gauntlet.h"

namespace {

// The parsers write every refused text to the debug output; the run does not need it.
class SilentDebugSink final : public plat::DebugSink {
 public:
  void write(const std::string&) override {}
};

TSkypeClassletGauntlet& gauntlet() {
  static TSkypeClassletGauntlet* instance = [] {
    plat::setDebugSink(std::make_shared<SilentDebugSink>());
    return new TSkypeClassletGauntlet();
  }();
  return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    IPtr<TSkypeData> parsed = gauntlet().parse(text);
    if (!parsed || parsed->getSourceString() != text) __builtin_trap();
    (void)parsed->getDescription();
  } catch (const Exception&) {
    // A refused text: the pass ends, the gauntlet stays usable.
  }
  return 0;
}
