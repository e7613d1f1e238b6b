/*
 * Reads companion files into lines without the blank tail, and cuts "|" lists into trimmed items.
 */
#include "robot/companion_file_lines.h"

#include "foundation/settings/files_folders.h"
#include "plat/files.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

TDynamicStringArray companionFileLines(std::string_view text) {
  TStringList list;
  list.SetText(text);
  // Only the tail is cut: "a", "", "b", " " becomes "a", "", "b", so blank lines in between keep
  // their positions.
  TDynamicStringArray lines = stringListToArray(list);
  while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
  return lines;
}

TDynamicStringArray readCompanionFile(const std::string& fileName, const std::string& readerName) {
  if (!FileExists(fileName)) throw Exception("(" + readerName + ") Invalid file name: " + fileName);
  return companionFileLines(loadStringFromFile(fileName));
}

TDynamicStringArray splitCompanionList(std::string_view text) {
  TDynamicStringArray items;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    // With no further bar, npos as the length takes the rest: "a| b|" gives "a", "b" and "".
    items.push_back(Trim(text.substr(start, bar == std::string_view::npos ? bar : bar - start)));
    if (bar == std::string_view::npos) return items;
    start = bar + 1;
  }
}
