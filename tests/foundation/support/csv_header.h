#pragma once
// The header line of a CSV table file from its column definitions (the CsvFieldDef text): the
// names joined with ","; and the files of the global dataset manager's catalogue in the
// settings root. Test thread only.
#include <map>
#include <string>
#include <string_view>

#include "foundation/csv/csv_table_catalogue.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "rtl/sysutils.h"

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

// Writes every table file the manager opens (common and robot folders): its header line and
// the rows given for its file name. False when a folder or file cannot be made.
inline bool writeCatalogueTables(const std::map<std::string, std::string>& rows) {
  const std::string common = getSettingsFolder() + "data/csv/";
  const std::string robot = getSettingsFolder() + "data/ROVIO_V1/csv/";
  if (!ForceDirectories(common) || !ForceDirectories(robot)) return false;
  for (const TCsvTableCatalogueEntry& e : kCsvTableCatalogue) {
    if (e.folder != ctfCommon && e.folder != ctfRobot) continue;
    const std::string file(e.fileName);
    const auto it = rows.find(file);
    if (!plat::writeWholeFile((e.folder == ctfCommon ? common : robot) + file,
                              headerOf(e.fieldDef) + "\r\n" + (it == rows.end() ? "" : it->second)))
      return false;
  }
  return true;
}

}  // namespace foundationtest
