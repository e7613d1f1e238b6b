/*
 * Maps each built-in table to a place on disk and writes those that are absent. The installer
 * takes the tables one by one, asks shippedRobotTableDestination for the target and creates its
 * folder before writing. The destination depends on the global robot list, so that list must be
 * loaded first.
 */
#include "robot/shipped_robot_data.h"

#include "foundation/csv/csv_table_catalogue.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/files_folders.h"
#include "plat/files.h"
#include "plat/owner_only_files.h"
#include "plat/paths.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_data_path.h"
#include "robot/robot_list.h"
#include "rtl/exception.h"
#include "shipped_robot_tables.h"

namespace {

// The comparison is exact, including case, and a file the catalogue does not list counts as
// holding no secrets.
bool holdsSecrets(const std::string& fileName) {
  for (const TCsvTableCatalogueEntry& entry : kCsvTableCatalogue)
    if (entry.fileName == fileName) return entry.holdsSecrets;
  return false;
}

}  // namespace

const std::vector<std::pair<std::string_view, std::string_view>>& shippedRobotTables() {
  static const std::vector<std::pair<std::string_view, std::string_view>> tables(
      std::begin(kShippedRobotTables), std::end(kShippedRobotTables));
  return tables;
}

std::string shippedRobotTableDestination(std::string_view shippedPath) {
  const size_t slash = shippedPath.find('/');
  if (slash != std::string_view::npos) {
    const std::string first(shippedPath.substr(0, slash));
    const std::string rest(shippedPath.substr(slash + 1));
    if (first == "common") return getSettingsFolder() + "data/" + rest;
    // A first folder that names no listed robot falls through, so the file keeps its whole shipped
    // path under the codes folder.
    if (getGlobalRobotList()->findRobotIndex(first) >= 0) return robotDataPath(first) + rest;
  }
  return getRobotCodesFolder() + std::string(shippedPath);
}

int installShippedRobotTables() {
  int written = 0;
  for (const auto& [path, bytes] : shippedRobotTables()) {
    const std::string destination = shippedRobotTableDestination(path);
    if (FileExists(destination)) continue;
    const std::string folder = ExtractFilePath(destination);
    if (!ForceDirectories(folder))
      throw Exception("(installShippedRobotTables) Unable to create the folder: " + folder);
    // The restriction comes before the bytes are written, so that secret content is not first
    // stored under default access.
    if (holdsSecrets(ExtractFileName(destination)) && !plat::makeOwnerOnlyFile(destination))
      throw Exception("(installShippedRobotTables) Unable to create the file: " + destination);
    saveStringToFile(bytes, destination);
    ++written;
  }
  return written;
}
