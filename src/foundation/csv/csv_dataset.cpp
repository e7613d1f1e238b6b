/*
 * Keeps a CSV table in memory as rows of line text and serves typed field values from it. Opening
 * settles the column definitions, gives each column its position in the line, and then splits the
 * lines; later access to a row goes by those positions. Reading decodes a column's text on demand,
 * writing replaces that text in the active record, and posting puts the edit buffer into the rows.
 * Flush and closing pass through save, which does nothing unless a change is marked, and table
 * files are replaced whole.
 */
#include "foundation/csv/csv_dataset.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/records/name_value_pairs.h"
#include "foundation/text/text_splitting.h"
#include "plat/debug_output.h"
#include "plat/errors.h"
#include "plat/files.h"
#include "plat/paths.h"
#include "plat/whole_file_replace.h"
#include "rtl/sysutils.h"

namespace {

const char* const kRecordMoved =
    "Record position changed after calling Resync.\r\n"
    "Most likely this happened because the Located record is currently being filtered.";

// The lines of a file's text, split at CR LF, LF or CR.
void splitLines(const std::string& data, std::vector<std::string>& lines) {
  // A line end at the very end adds no empty line: "a\r\nb\r\n" gives two lines, while "a\n\nb"
  // gives three with an empty one in the middle.
  size_t start = 0;
  const size_t n = data.size();
  while (start < n) {
    size_t end = start;
    while (end < n && data[end] != '\r' && data[end] != '\n') ++end;
    lines.emplace_back(data, start, end - start);
    if (end < n && data[end] == '\r' && end + 1 < n && data[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

// A key column's number; a text that is not a number counts as -99999.9.
double keyNumber(std::string_view text) {
  double v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  // from_chars takes no leading plus sign, so "+5" would otherwise count as no number.
  if (b != e && *b == '+') ++b;
  const auto r = std::from_chars(b, e, v);
  // The parse must reach the end of the text: "12x" yields 12 but stops at the x, so it counts as
  // no number.
  return (b == e || r.ec != std::errc() || r.ptr != e) ? -99999.9 : v;
}

}  // namespace

ECSVDatabaseFileNotFound::ECSVDatabaseFileNotFound(const std::string& caller,
                                                   const std::string& fileName)
    : Exception("(" + caller + ") Missing data file or invalid data file name: " + fileName +
                "\r\n"),
      Caller(caller),
      FileName(fileName) {}

TJvCustomCsvDataSet::TJvCustomCsvDataSet(TComponent* owner)
    : TDataSet(owner), startFolder_(GetCurrentDir()) {}

TJvCustomCsvDataSet::~TJvCustomCsvDataSet() {
  // Closing has to happen here, as the base destructor can no longer reach this class's
  // InternalClose. It saves, and a failed save raises; an exception leaving a destructor would end
  // the program, so it goes to the debug output and the changes are lost.
  try {
    Close();
  } catch (const std::exception& e) {
    OutputDebugString(std::string("(TJvCustomCsvDataSet.Destroy) Changes not saved: ") + e.what());
  }
}

[[noreturn]] void TJvCustomCsvDataSet::fail(const std::string& message) const {
  throw EJvCsvDataSetError(Format("%0:s: %1:s", {fileName_, message}));
}

void TJvCustomCsvDataSet::SetFileName(const std::string& name) {
  if (Active()) throw EJvCsvDataSetError("Cannot perform this operation on an open dataset");
  // A leading "./" is resolved against the folder that was current at construction, so a later
  // change of the current folder does not move such a name.
  if (name.starts_with("./") || name.starts_with(".\\"))
    fileName_ = IncludeTrailingPathDelimiter(startFolder_) + name.substr(2);
  else
    fileName_ = name.empty() ? name : ExpandFileName(name);
}

void TJvCustomCsvDataSet::SetCsvFieldDef(const std::string& def) {
  if (Active()) throw EJvCsvDataSetError("Cannot perform this operation on an open dataset");
  csvFieldDef_ = def;
  // Columns, keys and rows were built from the old definition and mean nothing under the new one,
  // so they go together; the next opening builds them again.
  headerRow_.clear();
  FieldDefs().Clear();
  columns_.clear();
  keyColumns_.clear();
  rows_.clear();
}

void TJvCustomCsvDataSet::SetSeparator(char c) {
  // The length is given because the text begins with a zero character, which would end it at once
  // if it were taken as a C string.
  static const std::string_view refused("\x00\x08\x0a\x0c\x0d!\"#$%&'*-/@\\^", 18);
  if (refused.find(c) != std::string_view::npos) {
    // A control character is shown by its number: a line feed appears as #10.
    const std::string shown = uint8_t(c) < 32 ? Format("#%.2d", {int(c)}) : std::string(1, c);
    throw EJvCsvDataSetError(Format("Invalid separator character (%s)", {shown}));
  }
  separator_ = c;
}

// --- opening ---

void TJvCustomCsvDataSet::loadLines(std::vector<std::string>& lines) const {
  std::string data;
  if (!FileExists(fileName_) || !plat::readWholeFile(fileName_, data))
    throw ECSVDatabaseFileNotFound("TJvCustomCsvDataSet.InternalLoadFileStrings", fileName_);
  splitLines(data, lines);
}

void TJvCustomCsvDataSet::readColumnDefinitions(const std::vector<std::string>* lines) {
  FieldDefs().Clear();
  columns_.clear();
  keyColumns_.clear();
  std::string text = csvFieldDef_;
  // A definition that was set wins over the file's first line. The line is kept as the definition
  // only with ExtendedHeaderInfo, where headerLine writes it back on saving.
  if (text.empty() && HasHeaderRow && lines && !lines->empty()) {
    text = lines->front();
    if (ExtendedHeaderInfo) csvFieldDef_ = text;
  }
  if (text.empty())
    fail("Field Definition Error. CsvFieldDef, FieldDefs, and file contents must match");
  std::vector<TJvCsvFieldDefItem> items;
  try {
    items = parseCsvFieldDef(text, separator_);
  } catch (const EJvCsvDataSetError&) {
    throw;
  } catch (const Exception& e) {
    fail(e.Message);
  }
  for (auto& item : items) {
    FieldDefs().Add(item.name, item.type, item.size);
    // Position -1 means not yet placed; processCsvHeaderRow fills it in.
    columns_.push_back(TJvCsvColumn{std::move(item), -1, false});
  }
  // Comes last, because the key names are looked up among the definitions just added.
  parseKeys();
}

void TJvCustomCsvDataSet::parseKeys() {
  if (CsvKeyDef.empty()) return;
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    const size_t end = CsvKeyDef.find(separator_, start);
    // An empty piece is kept too: with a comma as separator, "ID," gives "ID" and "", which is
    // refused below.
    names.push_back(
        CsvKeyDef.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (names.size() > columns_.size())
    fail("Invalid CsvKeyDef property. InternalInitFieldDefs failed");
  for (const std::string& name : names) {
    if (name.empty()) fail("Internal Error parsing CsvKeyDef. InternalInitFieldDefs failed");
    // FieldDefs and columns_ were filled side by side, so one index serves both.
    const int index = FieldDefs().IndexOf(name);
    if (index < 0)
      fail(
          Format("CsvKeyDef contains field '%s' which is not defined. InternalInitFieldDefs failed",
                 {name}));
    columns_[size_t(index)].isKey = true;
    keyColumns_.push_back(index);
  }
}

// Places every column; answers how many were added to the header.
int TJvCustomCsvDataSet::processCsvHeaderRow() {
  int appended = 0;
  // Without validation the header is not looked at: the columns are taken to stand in the order of
  // their definitions.
  if (!ValidateHeaderRow) {
    for (size_t i = 0; i < columns_.size(); ++i) columns_[i].position = int(i);
  } else {
    for (auto& c : columns_) c.position = -1;
    size_t start = 0;
    int index = 0;
    // The test is <= so that a header ending in a separator still yields its last, empty item,
    // which is refused; an empty header is refused the same way.
    while (start <= headerRow_.size()) {
      size_t end = headerRow_.find(separator_, start);
      if (end == std::string::npos) end = headerRow_.size();
      std::string_view item = csvTrim(std::string_view(headerRow_).substr(start, end - start));
      // The name ends at the first colon, so "Name:x" is matched as "Name".
      item = item.substr(0, item.find(':'));
      if (item.empty()) fail("Error processing first line of CSV file");
      // A name given twice takes the next definition of that name.
      int def = -1;
      for (size_t d = 0; d < columns_.size() && def < 0; ++d)
        if (columns_[d].position < 0 && AnsiSameText(columns_[d].def.name, item)) def = int(d);
      if (def < 0)
        fail(Format("ProcessCsvHeaderRow: Field %s found in file, but not in field definitions",
                    {std::string(item)}));
      columns_[size_t(def)].position = index++;
      start = end + 1;
    }
    lineColumns_ = index;
    // Definitions the header lacks are placed after its own columns: with the header ID,Name and
    // the definitions ID,Age,Name, Age gets position 2, headerRow_ becomes ID,Name,Age and the
    // answer is 1.
    for (auto& c : columns_) {
      if (c.position >= 0) continue;
      if (!HasHeaderRow) fail(Format("Field %s not found in the data file", {c.def.name}));
      c.position = lineColumns_++;
      headerRow_ += separator_;
      headerRow_ += c.def.name;
      ++appended;
    }
  }
  // Worked out from the positions, whichever way they were set. columnsInOrder_ later decides
  // whether a row is written as its stored text or put together column by column.
  lineColumns_ = 0;
  columnsInOrder_ = true;
  for (size_t i = 0; i < columns_.size(); ++i) {
    lineColumns_ = std::max(lineColumns_, columns_[i].position + 1);
    if (columns_[i].position != int(i)) columnsInOrder_ = false;
  }
  return appended;
}

std::string TJvCustomCsvDataSet::headerLine() const {
  return ExtendedHeaderInfo ? csvFieldDef_ : fieldNamesLine();
}

// Runs in definition order, as rowLine does, so names and values agree in a saved file even when
// the loaded one had its columns in another order.
std::string TJvCustomCsvDataSet::fieldNamesLine() const {
  std::string line;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i) line += separator_;
    line += columns_[i].def.name;
  }
  return line;
}

void TJvCustomCsvDataSet::InternalOpen() {
  changed_ = false;
  const bool load = LoadsFromFile || loadOnce_;
  if (fileName_.empty() && load)
    throw EJvCsvDataSetError(
        Format("%0:s: %1:s",
               {"TableName not specified", "LoadFromFile = True, so a TableName is required"}));
  std::vector<std::string> lines;
  try {
    rows_.clear();
    // A definition that was set is parsed before the file is read. Without one the columns come
    // from the header line, so the lines have to be loaded first.
    if (!csvFieldDef_.empty()) readColumnDefinitions(nullptr);
    if (load) loadLines(lines);
    if (columns_.empty()) readColumnDefinitions(&lines);
    // An extended header is not split into names here; the names of the definitions stand in for
    // it, which puts the columns in definition order.
    headerRow_ =
        (HasHeaderRow && !ExtendedHeaderInfo && !lines.empty()) ? lines.front() : fieldNamesLine();
    const int appended = processCsvHeaderRow();
    const size_t first = HasHeaderRow ? 1 : 0;
    if (appended > 0)
      for (size_t i = first; i < lines.size(); ++i)
        if (!lines[i].empty()) lines[i].append(size_t(appended), separator_);

    // Rows; the field count of every line is checked once all are made.
    std::vector<int> counts(lines.size(), 0);
    std::vector<int> rowOfLine(lines.size(), -1);
    rows_.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i < first) {
        // The header is split where every separator stands (quotes have no meaning there), so
        // its rows must hold that many columns: counted with quotes, a quote in a definition
        // let rows pass that the saved header no longer matched.
        counts[i] = int(std::count(lines[i].begin(), lines[i].end(), separator_)) + 1;
        continue;
      }
      counts[i] = csvFieldCount(lines[i], separator_, EnquoteBackslash);
      std::string& line = lines[i];
      // A line beginning with ">>" goes to OnSpecialData, if set, and makes no row.
      if (line.starts_with(">>")) {
        if (OnSpecialData) OnSpecialData(this, int(i), line);
        continue;
      }
      if (line.empty()) continue;
      if (line.size() > size_t(MAXLOADLINELENGTH))
        throw EJvCsvDataSetError(
            Format("CSV string is too long: %s...", {shownLine(line).substr(0, 40)}));
      TJvCsvRow row;
      // The text moves into the row, so lines[i] no longer holds it; rowOfLine leads the check
      // below to where it went.
      row.text = std::move(line);
      csvSplitRow(row, separator_, EnquoteBackslash);
      rowOfLine[i] = int(rows_.size());
      rows_.push_back(std::move(row));
    }
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::string& line = rowOfLine[i] >= 0 ? rows_[size_t(rowOfLine[i])].text : lines[i];
      // Lines that made no row are checked as well. The last line alone may be blank or a single
      // separator.
      if (i + 1 == lines.size()) {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed == std::string(1, separator_)) continue;
      }
      if (counts[i] != counts[0])
        throw EJvCsvDataSetError(
            Format("(TJvCustomCsvDataSet.InternalOpen) Invalid field count for line #: %d.  "
                   "Expected field count is %d, "
                   "actual count is %d.\r\nInput CSV file: %s\r\nLine: %s\r\n",
                   {int(i), counts[0], counts[i], fileName_, shownLine(line)}));
    }
  } catch (...) {
    // Rows read before the failure must not stay behind as if the table were open.
    rows_.clear();
    throw;
  }
  // 0 means no known file time: nothing was loaded, or the time could not be read.
  if (!load || !plat::fileModified(fileName_, lastFileWriteDT_)) lastFileWriteDT_ = 0;
}

void TJvCustomCsvDataSet::InternalClose() {
  // Comes before the clearing, since the rows hold the only copy of the changes; if the save
  // raises, they are still there.
  save();
  rows_.clear();
  userTags_.clear();
  resetFilter();
}

void TJvCustomCsvDataSet::LoadFromFile(const std::string& fileName) {
  Close();
  SetFileName(fileName);
  // Makes InternalOpen read the file even when LoadsFromFile is off. It is cleared on both ways
  // out, so that a later opening follows that setting again.
  loadOnce_ = true;
  try {
    Open();
  } catch (...) {
    loadOnce_ = false;
    throw;
  }
  loadOnce_ = false;
}

// --- saving ---

// The row's line in the header's column order. A column left with an open quote is closed
// before others follow it, and a line that would read back as something else (empty, so
// skipped, or beginning with ">>", so special data) gets its first column quoted.
std::string TJvCustomCsvDataSet::rowLine(const TJvCsvRow& row) const {
  std::string line;
  if (columnsInOrder_) {
    line = row.text;
  } else {
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (i) line += separator_;
      const std::string_view text = csvColumnText(row, columns_[i].position);
      // An open quote does no harm in the last column, as the line ends there, but before another
      // column it would swallow the separator and merge the two.
      if (i + 1 < columns_.size() && !csvQuotesClosed(text, EnquoteBackslash))
        line += csvRequote(text, EnquoteBackslash);
      else
        line += text;
    }
  }
  if (line.empty()) return "\"\"";
  if (line.starts_with(">>")) {
    // The line is split anew because row was split in the loaded order, while line may have its
    // columns rearranged.
    TJvCsvRow split;
    split.text = line;
    csvSplitRow(split, separator_, EnquoteBackslash);
    const std::string_view first = csvColumnText(split, 0);
    line.replace(0, first.size(), csvRequote(first, EnquoteBackslash));
  }
  return line;
}

std::string TJvCustomCsvDataSet::fileText() const {
  size_t size = 0;
  for (const auto& r : rows_) size += r.text.size() + 2;
  std::string text;
  text.reserve(size + headerRow_.size() + 2);
  if (HasHeaderRow) {
    text += headerLine();
    text += "\r\n";
  }
  for (const auto& r : rows_) {
    // The plain case appends the stored text without building a line. The three conditions are
    // exactly those under which rowLine would return it unchanged.
    if (columnsInOrder_ && !r.text.empty() && !r.text.starts_with(">>"))
      text += r.text;
    else
      text += rowLine(r);
    text += "\r\n";
  }
  return text;
}

std::string TJvCustomCsvDataSet::shownLine(const std::string& line) const {
  // Lines shown in error messages pass through here, so that the values of the columns named in
  // SecretColumns do not appear in them.
  if (SecretColumns.empty()) return line;
  TJvCsvRow split;
  split.text = line;
  try {
    csvSplitRow(split, separator_, EnquoteBackslash);
  } catch (const Exception&) {
    return SECRET_VALUE_MASK;  // columns that cannot be told apart are all hidden
  }
  // A line of another field count is damaged: a line break or a separator inside a secret, or
  // one lost before it, moves its parts into any of the other fields, so none is shown.
  if (split.columnCount() != lineColumns_) return SECRET_VALUE_MASK;
  for (const TJvCsvColumn& c : columns_) {
    if (c.position < 0 || c.position >= split.columnCount()) continue;
    // A mask that cannot be put in place hides the whole line, so the value does not get through.
    if (isStringInArray(c.def.name, SecretColumns, false) &&
        !csvSetColumnText(split, c.position, SECRET_VALUE_MASK, separator_))
      return SECRET_VALUE_MASK;
  }
  return split.text;
}

void TJvCustomCsvDataSet::rotateBackups() {
  std::string folder = ExtractFilePath(fileName_);
  if (folder.empty() || !DirectoryExists(folder)) folder = GetCurrentDir();
  folder = IncludeTrailingPathDelimiter(folder) + "Backup";
  ForceDirectories(folder);
  const std::string name = ExtractFileName(fileName_);
  const int count = AutoBackupCount;
  auto copyName = [&](int k) {
    return IncludeTrailingPathDelimiter(folder) + name + "." + IntToStr(k) + ".bak";
  };
  int k = -1;
  for (int i = 0; i < count && k < 0; ++i)
    if (!FileExists(copyName(i))) k = i;
  // The copies form a ring with one gap that marks where the next goes. Filling gap k deletes the
  // copy after it, which becomes the new gap: of 10 with 0 to 4 present, 5 is written and 6
  // dropped; with only 9 free, 9 is written and 0 dropped.
  int drop = (k + 1) % count;
  // With no gap there is no telling where the ring stood, so it starts again by replacing copy 1
  // and dropping copy 2. save has already raised the count to at least 10.
  if (k < 0) {
    k = 1;
    drop = 2 % count;
  }
  // The copy replaces copy k only once it is whole, and the oldest copy goes only then: a copy
  // that fails leaves every backup as it was, and the save stops before the table is touched.
  std::string bytes;
  TDateTime modified = 0;
  const bool dated = plat::fileModified(fileName_, modified);
  if (!plat::readWholeFile(fileName_, bytes) ||
      !plat::replaceWholeFile(copyName(k), bytes, OwnerOnlyFile))
    fail("Unable to make the backup copy " + copyName(k) + ": " + SysErrorMessage(GetLastError()));
  // The copy gets the table's own file time, not the time of copying, if that could be read.
  if (dated) plat::setFileModified(copyName(k), modified);
  if (FileExists(copyName(drop))) DeleteFile(copyName(drop));
}

void TJvCustomCsvDataSet::save() {
  if (!changed_ || !SavesChanges) return;
  if (fileName_.empty()) throw EJvCsvDataSetError("TableName not specified");
  // Built before any file is touched, so an exception raised here leaves the backups and the table
  // as they were.
  const std::string text = fileText();
  if (AutoBackupCount > 0) {
    if (AutoBackupCount < 10) AutoBackupCount = 10;
    if (FileExists(fileName_)) rotateBackups();
  }
  const std::string folder = ExtractFileDir(fileName_);
  if (!folder.empty() && !DirectoryExists(folder)) ForceDirectories(folder);
  // The old file stays whole until the new one is: a save that fails changes nothing.
  if (!plat::replaceWholeFile(fileName_, text, OwnerOnlyFile))
    fail("Unable to write the table file: " + SysErrorMessage(GetLastError()));
  // Cleared only once the file is replaced, so a save that failed can be tried again.
  changed_ = false;
  lastFileWriteDT_ = Now();
}

void TJvCustomCsvDataSet::Flush() { save(); }

// Writes every row, filtered ones too, whether or not anything changed. changed_ and the table's
// own name stay as they are, so pending changes still go to the table's file on closing.
void TJvCustomCsvDataSet::SaveToFile(const std::string& fileName) {
  const std::string full = ExpandFileName(fileName);
  const std::string folder = ExtractFileDir(full);
  if (!folder.empty() && !DirectoryExists(folder)) ForceDirectories(folder);
  if (!plat::replaceWholeFile(full, fileText(), OwnerOnlyFile))
    throw EJvCsvDataSetError(Format("%0:s: %1:s", {full, "Unable to write the table file: " +
                                                             SysErrorMessage(GetLastError())}));
}

// --- fields ---

const TJvCsvColumn& TJvCustomCsvDataSet::columnOf(const TField& field) const {
  if (field.Index() < 0 || field.Index() >= int(columns_.size()))
    fail(Format("Unable to locate CSV file information for field %s", {field.FieldName()}));
  const TJvCsvColumn& c = columns_[size_t(field.Index())];
  if (c.position < 0) fail(Format("Physical location of CSV field %s unknown", {c.def.name}));
  return c;
}

Variant TJvCustomCsvDataSet::readColumn(const TJvCsvRow& row, const TJvCsvColumn& column) const {
  const std::string_view text = csvTrim(csvColumnText(row, column.position));
  const TJvCsvFieldDefItem& def = column.def;
  // Strings are handled before the test for empty text: an empty string column reads as "", an
  // empty column of another type as Null.
  if (def.type == ftString) {
    // The trimming comes before the quotes are removed, so spaces inside quotes are kept. The size
    // counts bytes: with size 3, "abcde" reads as "abc".
    std::string value = csvDequote(text, EnquoteBackslash);
    if (int(value.size()) > def.size) value.resize(size_t(def.size));
    return Variant(std::move(value));
  }
  if (text.empty()) return Null();
  TDateTime dt = 0;
  switch (def.kind) {
    case jcsvAsciiDateTime: return csvParseAsciiDateTime(text, dt) ? VarFromDateTime(dt) : Null();
    case jcsvAsciiDate: return csvParseAsciiDate(text, dt) ? VarFromDateTime(dt) : Null();
    // An unreadable time gives 0, where the other date kinds give Null.
    case jcsvAsciiTime: return VarFromDateTime(csvParseAsciiTime(text, dt) ? dt : TDateTime(0));
    case jcsvGMTDateTime: return csvParseHexDateTime(text, 0, dt) ? VarFromDateTime(dt) : Null();
    case jcsvTZDateTime:
      return csvParseHexDateTime(text, TimeZoneCorrection, dt) ? VarFromDateTime(dt) : Null();
    default: break;
  }
  if (def.type == ftFloat) {
    double v = 0;
    return csvParseFloat(text, v) ? Variant(v) : Null();
  }
  int32_t v = 0;
  if (!csvParseInteger(text, v)) return Null();
  // A boolean is stored as an integer: 0 is false, any other number, such as 2, is true.
  return def.type == ftBoolean ? Variant(v != 0) : Variant(v);
}

std::string TJvCustomCsvDataSet::columnText(const TJvCsvColumn& column, const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) return {};
  const TJvCsvFieldDefItem& def = column.def;
  switch (def.kind) {
    case jcsvAsciiDateTime: return csvFormatAsciiDateTime(value.AsDateTime());
    case jcsvAsciiDate: return csvFormatAsciiDate(value.AsDateTime());
    case jcsvAsciiTime: return csvFormatAsciiTime(value.AsDateTime());
    case jcsvGMTDateTime: return csvFormatHexDateTime(value.AsDateTime(), 0);
    case jcsvTZDateTime: return csvFormatHexDateTime(value.AsDateTime(), TimeZoneCorrection);
    default: break;
  }
  switch (def.type) {
    case ftInteger: return IntToStr(value.AsInteger());
    case ftBoolean: return value.AsBoolean() ? "1" : "0";
    case ftFloat: return csvFormatFloat(value.AsDouble());
    default: break;
  }
  std::string s = VarToStr(value);
  // Cut before quoting, so that the size limits the value itself and the cut cannot take off a
  // closing quote.
  if (int(s.size()) > def.size) s.resize(size_t(def.size));
  // splitLines knows nothing of quotes, so a raw line break would split the row in two at the next
  // load.
  if (!EnquoteBackslash && s.find_first_of("\r\n") != std::string::npos)
    fail(
        Format("The value of %s holds a line break, which a table without EnquoteBackslash can "
               "not store",
               {def.name}));
  bool escaping = EnquoteBackslash;
  return csvNeedsQuotes(s, separator_, EnquoteBackslash) ? csvEnquote(s, escaping) : s;
}

Variant TJvCustomCsvDataSet::GetFieldData(const TField& field) {
  const TJvCsvRow* row = GetActiveRecordBuffer();
  if (!row) return Null();
  return readColumn(*row, columnOf(field));
}

void TJvCustomCsvDataSet::SetFieldData(const TField& field, const Variant& value) {
  TJvCsvRow* row = GetActiveRecordBuffer();
  if (!row) throw EJvCsvDataSetError("No database record");
  const TJvCsvColumn& column = columnOf(field);
  // Made before the row is touched, so a value that cannot be stored raises with the row
  // unchanged.
  const std::string text = columnText(column, value);
  if (!csvSetColumnText(*row, column.position, text, separator_, EnquoteBackslash))
    throw EJvCsvDataSetError(
        Format("CSV string is too long: %s...", {shownLine(row->text).substr(0, 40)}));
  row->dirty = true;
}

// --- editing ---

TJvCsvRow TJvCustomCsvDataSet::emptyRow() const {
  TJvCsvRow row;
  // Three columns need two separators. The max keeps a column count of 0 from giving -1, which as
  // size_t would be a huge length.
  row.text.assign(size_t(std::max(lineColumns_ - 1, 0)), separator_);
  csvSplitRow(row, separator_, false);
  return row;
}

// The edit works on a copy, so rows_ keeps the old record until InternalPost puts buffer_ back.
void TJvCustomCsvDataSet::InternalEdit() { buffer_ = rows_[size_t(CurrentIndex())]; }

void TJvCustomCsvDataSet::InternalInitRecord(int, bool) {
  GetActiveRecordBuffer();  // refuses an insert during direct access
  buffer_ = emptyRow();
}

int TJvCustomCsvDataSet::compareKeys(const TJvCsvRow& a, const TJvCsvRow& b, bool skipFiltered,
                                     bool caseInsensitive) const {
  // The 1 only says "not equal" here and gives no order, so skipFiltered suits searching but not
  // sorting.
  if (skipFiltered && (a.filtered || b.filtered)) return 1;
  for (const int k : keyColumns_) {
    const TJvCsvColumn& c = columns_[size_t(k)];
    std::string_view ta = csvTrim(csvColumnText(a, c.position));
    std::string_view tb = csvTrim(csvColumnText(b, c.position));
    if (c.def.kind == jcsvNumeric) {
      const double da = keyNumber(ta), db = keyNumber(tb);
      if (std::fabs(da - db) <= 0.02) continue;
      return da < db ? -1 : 1;
    }
    // The stored text is compared with its quotes, so "x" in quotes and a plain x differ; this is
    // why FindByCsvKeyValues may try two forms.
    int r;
    if (caseInsensitive)
      r = AnsiUpperCase(ta).compare(AnsiUpperCase(tb));
    else
      r = ta.compare(tb);
    if (r != 0) return r;
  }
  // Also reached without any key columns, where the rows then count as equal; InternalPost
  // therefore tests for keys before it searches.
  return 0;
}

int TJvCustomCsvDataSet::findKey(const TJvCsvRow& probe, bool skipFiltered,
                                 bool caseInsensitive) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (compareKeys(rows_[i], probe, skipFiltered, caseInsensitive) == 0) return int(i);
  return -1;
}

int TJvCustomCsvDataSet::InternalPost(int insertAt) {
  const TDataSetState st = State();
  if (st != dsEdit && st != dsInsert)
    throw EJvCsvDataSetError("Cannot post. Not in dsEdit or dsInsert mode");
  if (CsvUniqueKeys && !keyColumns_.empty()) {
    // Filtered rows are searched too, since a duplicate reaches the file whether it is shown or
    // not. During an edit rows_ still has the old record, so an unchanged key may find the row
    // itself, which is allowed.
    const int found = findKey(buffer_, false, CaseInsensitive && !ExactKeyCase);
    if (found >= 0 && (st == dsInsert || found != CurrentIndex()))
      throw EJvCsvKeyError(Format("%s - Key is not unique ", {fileName_}));
  }
  buffer_.dirty = true;
  changed_ = true;
  if (st == dsEdit) {
    rows_[size_t(CurrentIndex())] = buffer_;
    return CurrentIndex();
  }
  // A place outside the table moves to its nearest end: with 3 rows, 10 appends at 3 and -1
  // inserts at 0.
  const int at = std::clamp(insertAt, 0, int(rows_.size()));
  rows_.insert(rows_.begin() + at, buffer_);
  return at;
}

void TJvCustomCsvDataSet::InternalDelete(int index) {
  // The tag is filed under the row's key text, so it has to go while the row is still there to
  // give that key.
  if (!userTags_.empty()) userTags_.erase(GetCsvKeyFieldString(index));
  rows_.erase(rows_.begin() + index);
  changed_ = true;
}

// --- keys and searching ---

bool TJvCustomCsvDataSet::FindByCsvKey(const std::string& key, bool skipFiltered) {
  std::vector<std::string> values;
  // The added separator ends the last value like the others: with commas, "5,Ann" gives 5 and Ann.
  // With fewer values than key columns the loop stops early and the remaining keys stay empty in
  // the probe; surplus values are ignored.
  const std::string text = key + separator_;
  size_t start = 0;
  for (size_t k = 0; k < keyColumns_.size(); ++k) {
    const size_t end = text.find(separator_, start);
    if (end == std::string::npos) break;
    values.emplace_back(csvTrim(std::string_view(text).substr(start, end - start)));
    start = end + 1;
  }
  return FindByCsvKeyValues(values, skipFiltered);
}

bool TJvCustomCsvDataSet::FindByCsvKeyValues(const std::vector<std::string>& values,
                                             bool skipFiltered, bool exactCase) {
  CheckBrowseMode();
  // The probe as the writer writes the values, and as they stand (a file written by hand may
  // hold a value plain that the writer would quote). The plain probe is only for values that
  // read back as themselves unquoted: for any other it would take another row's value (" x"
  // trimmed is "x", "\"x\"" dequoted is x), so that a name never added would pass for another.
  TJvCsvRow written = emptyRow();
  TJvCsvRow plain = emptyRow();
  bool differ = false;
  bool plainReadsBack = true;
  for (size_t i = 0; i < keyColumns_.size() && i < values.size(); ++i) {
    const TJvCsvColumn& column = columns_[size_t(keyColumns_[i])];
    std::string form = values[i];
    if (column.def.type == ftString && csvNeedsQuotes(form, separator_, EnquoteBackslash)) {
      bool escaping = EnquoteBackslash;
      form = csvEnquote(form, escaping);
      differ = true;
    }
    plainReadsBack =
        plainReadsBack && csvTrim(values[i]).size() == values[i].size() &&
        values[i].find_first_of(std::string("\"\r\n") + separator_) == std::string::npos;
    csvSetColumnText(written, column.position, form, separator_);
    csvSetColumnText(plain, column.position, values[i], separator_);
  }
  const bool caseInsensitive = CaseInsensitive && !exactCase && !ExactKeyCase;
  int found = findKey(written, skipFiltered, caseInsensitive);
  // The quoted form has precedence. A second pass over the rows is spared when both probes are the
  // same.
  if (found < 0 && differ && plainReadsBack) found = findKey(plain, skipFiltered, caseInsensitive);
  if (found < 0) return false;
  SetCurrentIndex(found);
  Resync();
  // With skipFiltered false the match may be a row that the filter hides, so the position is
  // checked again after Resync.
  if (CurrentIndex() != found)
    throw EJvCsvDataSetError(std::string("(FindByCsvKey.SetRecNo) ") + kRecordMoved);
  return true;
}

void TJvCustomCsvDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  // Record numbers start at 1 and row indexes at 0. A number outside the table is ignored without
  // an error, while a hidden row raises.
  if (recNo < 1 || recNo > int(rows_.size())) return;
  if (IsHidden(recNo - 1))
    throw EJvCsvDataSetError(std::string("(TJvCustomCsvDataSet.SetRecNo) ") + kRecordMoved);
  SetCurrentIndex(recNo - 1);
}

bool TJvCustomCsvDataSet::Locate(const std::string& keyFields, const Variant& keyValues,
                                 TLocateOptions options) {
  std::string fields = keyFields;
  // The base class expects semicolons between field names, so "ID,Name" is passed on as "ID;Name".
  if (fields.find(',') != std::string::npos) std::replace(fields.begin(), fields.end(), ',', ';');
  return TDataSet::Locate(fields, keyValues, options);
}

std::string TJvCustomCsvDataSet::GetCsvKeyFieldString(int rowIndex) {
  if (rowIndex < 0 || rowIndex >= int(rows_.size())) throw EJvCsvDataSetError("No database record");
  std::string out;
  for (size_t i = 0; i < keyColumns_.size(); ++i) {
    if (i) out += separator_;
    // Uses the values as they are read, trimmed and without quotes. Key columns holding 5 and Ann
    // give "5,Ann" with a comma, the form that FindByCsvKey takes apart.
    out += VarToStr(readColumn(rows_[size_t(rowIndex)], columns_[size_t(keyColumns_[i])]));
  }
  return out;
}

std::pair<int, void*> TJvCustomCsvDataSet::rowTagAndData(int rowIndex) {
  if (userTags_.empty() || rowIndex < 0 || rowIndex >= int(rows_.size())) return {0, nullptr};
  // Tags hang on the key text and not on the row's place, so inserting or deleting other rows does
  // not shift them; rows with equal keys share one.
  const auto it = userTags_.find(GetCsvKeyFieldString(rowIndex));
  return it == userTags_.end() ? std::pair<int, void*>{0, nullptr} : it->second;
}

int TJvCustomCsvDataSet::getRowTag() { return rowTagAndData(CurrentIndex()).first; }

void* TJvCustomCsvDataSet::getRowUserData() { return rowTagAndData(CurrentIndex()).second; }

void TJvCustomCsvDataSet::emptyAllRecords() {
  // An open edit is dropped first, because posting it later would use an index into rows that are
  // gone.
  if (State() == dsEdit || State() == dsInsert) Cancel();
  rows_.clear();
  userTags_.clear();
  changed_ = true;
  if (Active()) First();
  // The file goes at once, without waiting for a save. As changed_ is set, the next save writes it
  // anew with the rows present by then.
  if (SavesChanges && !fileName_.empty() && FileExists(fileName_)) DeleteFile(fileName_);
}
