// CSV table files from the input: whatever opens must save and open again to the same rows.
// The first byte picks the options (bit 0 backslash escapes, bit 1 ";" as separator, bit 2
// no header row with fixed definitions); the rest is the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/csv/csv_dataset.h"
#include "fuzz_support.h"
#include "plat/files.h"
#include "rtl/exception.h"

namespace {

const std::string& workFolder() {
  static const std::string folder = fuzz::temporaryFolder("csv-table-fuzz") + "/";
  return folder;
}

struct Options {
  bool backslash;
  char separator;
  bool noHeader;
};

using Table = std::vector<std::vector<std::string>>;

// Opens the file and reads every row (type and text of each field); false when it does not open.
bool readTable(const std::string& file, const Options& o, const std::string& defs, Table& out,
               std::string& defsUsed, const std::string& saveTo) {
  TJvCsvDataSet t(nullptr);
  t.SetSeparator(o.separator);
  t.EnquoteBackslash = o.backslash;
  t.HasHeaderRow = !o.noHeader;
  t.SavesChanges = false;
  t.SetFileName(file);
  t.SetCsvFieldDef(defs);
  try {
    t.Open();
  } catch (const Exception&) {
    return false;
  }
  for (t.First(); !t.Eof(); t.Next()) {
    std::vector<std::string> row;
    for (int f = 0; f < t.FieldCount(); ++f) {
      const Variant v = t.Fields(f)->Value();
      row.push_back(std::to_string(VarType(v)) + ":" + VarToStr(v));
    }
    out.push_back(std::move(row));
  }
  defsUsed = t.CsvFieldDef();
  if (!saveTo.empty()) t.SaveToFile(saveTo);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Options o{(data[0] & 1) != 0, (data[0] & 2) ? ';' : ',', (data[0] & 4) != 0};
  const std::string first = workFolder() + "in.csv";
  const std::string second = workFolder() + "out.csv";
  if (!plat::writeWholeFile(first, std::string(reinterpret_cast<const char*>(data) + 1, size - 1)))
    std::abort();

  // Definitions: fixed without a header row, else the file's own first line.
  std::string defs;
  if (o.noHeader)
    defs = std::string("A") + o.separator + "N:%" + o.separator + "F:&" + o.separator + "D:@";
  else {
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    defs = text.substr(0, text.find_first_of("\r\n"));
  }
  Table before, after;
  std::string used;
  if (!readTable(first, o, defs, before, used, second)) return 0;
  if (!readTable(second, o, defs, after, used, "")) std::abort();  // a saved table must open again
  if (before != after) std::abort();
  return 0;
}
