// Feeds arbitrary texts to the codes file reader of the robot command tables (line kinds,
// GROUP and ITEM lines, the checks of adding them): any input must end in a refusal (an
// Exception) or tables, never in a crash or a hang; tables read write again, and what they
// write reads again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "robot/robosapien_commands.h"
#include "rtl/strings.h"

namespace {

TDynamicStringArray linesOf(const std::string& text) {
  TStringList list;
  list.SetText(text);
  return stringListToArray(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  IPtr<TRobosapienCommands> tables = TRobosapienCommands::createEmpty("FUZZ", "fuzz-codes.txt");
  fuzz::raises([&] { tables->loadCodesLines(linesOf(text)); });
  tables->sortCommands();
  const std::string written = tables->getCodesFileText();
  IPtr<TRobosapienCommands> again = TRobosapienCommands::createEmpty("FUZZ", "fuzz-codes.txt");
  fuzz::raises([&] { again->loadCodesLines(linesOf(written)); });
  again->getCodesFileText();
  return 0;
}
