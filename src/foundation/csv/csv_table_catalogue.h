#pragma once
// The catalogue of the tables the global dataset manager holds: component, file, data folder,
// key list, column definitions (the CsvFieldDef text), whether the file holds secrets (its
// file is then readable by its owner only), the columns that hold them (never quoted in an
// error message) and whether the key column holds cipher texts (compared exactly). Constant
// data; any thread.
#include <array>
#include <string>
#include <string_view>

enum TCsvTableFolder {
  ctfCommon,         // the common data folder
  ctfCommonCreated,  // the common data folder, the file created holding its header when missing
  ctfRobot,          // the robot data folder
  ctfNeverOpened     // held by the form, never opened
};

struct TCsvTableCatalogueEntry {
  std::string_view componentName;
  std::string_view fileName;
  TCsvTableFolder folder;
  std::string_view keyList;
  std::string_view fieldDef;
  bool holdsSecrets;
  std::string_view secretColumns;  // separated by ","
  bool encipheredKey;
};

// Every table gets this backup count (the engine raises it to 10 at the first save).
inline constexpr int CATALOGUE_AUTO_BACKUP_COUNT = 3;

// In the order the tables are opened; the never-opened table last.
extern const std::array<TCsvTableCatalogueEntry, 22> kCsvTableCatalogue;

// Columns a table holds only when its file names them: files written before the column was
// added still load. Component name (exact) and the column's definition.
struct TCsvOptionalColumn {
  std::string_view componentName;
  std::string_view columnDef;
};
extern const std::array<TCsvOptionalColumn, 1> kCsvOptionalColumns;

// The entry's column definitions with the optional columns that the file's header line names
// (compared without regard to case, a column's type part ignored).
std::string csvFieldDefForHeader(const TCsvTableCatalogueEntry& entry, std::string_view header);

// The entry of a component name (exact); nullptr when none.
const TCsvTableCatalogueEntry* findCsvTableCatalogueEntry(std::string_view componentName);
