#pragma once
// The header line of a CSV table file from its column definitions (the CsvFieldDef text): the
// names joined with ",". Test thread only.
#include <string>
#include <string_view>

namespace foundationtest {

inline std::string headerOf(std::string_view defs) {
  std::string header;
  size_t start = 0;
  while (start < defs.size()) {
    size_t end = defs.find(',', start);
    if (end == std::string_view::npos) end = defs.size();
    std::string item(defs.substr(start, end - start));
    item = item.substr(item.find_first_not_of(' '));
    if (!header.empty()) header += ',';
    header += item.substr(0, item.find(':'));
    start = end + 1;
  }
  return header;
}

}  // namespace foundationtest
