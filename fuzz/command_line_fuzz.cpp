// Command lines: the Windows-rules splitter of plat (a joined argument list splits back to the
// same list) and the foundation's reading of the arguments as name/value pairs.
#include <cstdint>

#include "foundation/settings/command_line_args.h"
#include "fuzz_support.h"
#include "plat/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> args = plat::splitCommandLine(text);
  fuzz::require(plat::splitCommandLine(plat::joinCommandLine(args)) == args,
                "a joined argument list splits back to itself");
  for (const std::string& arg : args)
    fuzz::require(plat::splitCommandLine(plat::quoteArgument(arg)) == std::vector<std::string>{arg},
                  "a quoted argument splits back to itself");

  setCommandLineArgumentsOverride(args);
  TDynamicNameVariantPairArray pairs;
  commandLineToNameVariantPairs(pairs);
  fuzz::require(pairs.size() == args.size() + 1, "one pair per argument after the program");
  std::string value;
  for (size_t i = 1; i < pairs.size(); ++i)
    if (!pairs[i].name.empty()) getCommandLineValue(pairs[i].name, value);
  wasStartedAsRestart();
  setCommandLineArgumentsOverride(std::nullopt);
  return 0;
}
