#pragma once
// TJvCustomCsvDataSet / TJvCsvDataSet: a table held in a CSV text file, read whole into memory
// and written back whole, offered as a dataset. Rows keep their lines as read (unchanged rows
// are written back byte for byte, always in the header's column order); key columns, unique
// keys, rotating backups; a lock per table, a direct-access mode that reads any row without
// moving the cursor, and a row filter decided per row by a callback.
// GUI thread for the dataset operations; the lock serialises the filter and the direct
// operations only. Never reads the locale: numbers use ".".
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/csv/csv_text.h"
#include "plat/critical_section.h"
#include "rtl/datetime.h"
#include "vcl/dataset.h"

RTL_DECLARE_EXCEPTION(EJvCsvDataSetError, EDatabaseError)
RTL_DECLARE_EXCEPTION(EJvCsvKeyError, EDatabaseError)

// "(<caller>) Missing data file or invalid data file name: <file>" CR LF
class ECSVDatabaseFileNotFound : public Exception {
 public:
  ECSVDatabaseFileNotFound(const std::string& caller, const std::string& fileName);
  RTL_EXCEPTION_BODY(ECSVDatabaseFileNotFound, Exception)
  std::string Caller;
  std::string FileName;
};

class TJvCustomCsvDataSet;

// Decides whether the row at an index stays visible; the row's fields read through the
// ordinary field access while it runs.
using TJvCsvFilterCallback = std::function<bool(TJvCustomCsvDataSet* dataSet, int rowIndex)>;
using TJvCsvOnSpecialData =
    std::function<void(TObject* Sender, int Index, const std::string& NonCsvData)>;

// One column: its definition and where it stands in the lines.
struct TJvCsvColumn {
  TJvCsvFieldDefItem def;
  int position = -1;  // column of the line, -1 while unknown
  bool isKey = false;
};

class TJvCustomCsvDataSet : public TDataSet {
 public:
  RTL_CLASS_NAME(TJvCustomCsvDataSet, TDataSet)
  explicit TJvCustomCsvDataSet(TComponent* owner);
  // Closes (saving changes); a failure to save is written to the debug output.
  ~TJvCustomCsvDataSet() override;

  // --- properties ---
  const std::string& FileName() const { return fileName_; }
  // "./name" is taken relative to the folder current when the dataset was made; any other
  // name is expanded to a full path. Only while closed.
  void SetFileName(const std::string& name);
  const std::string& CsvFieldDef() const { return csvFieldDef_; }
  // Only while closed; clears the header in use, the definitions and the rows.
  void SetCsvFieldDef(const std::string& def);
  std::string CsvKeyDef;
  bool CsvUniqueKeys = false;
  bool CaseInsensitive = false;
  // The key columns hold cipher texts: they compare exactly whatever CaseInsensitive says (the
  // letter case of the plain values is folded before they are enciphered).
  bool ExactKeyCase = false;
  bool HasHeaderRow = true;
  bool ValidateHeaderRow = true;
  bool ExtendedHeaderInfo = false;
  char Separator() const { return separator_; }
  // Raises EJvCsvDataSetError "Invalid separator character (<c>)" for a character that the
  // format uses itself.
  void SetSeparator(char c);
  bool LoadsFromFile = true;
  bool SavesChanges = true;
  // 1 to 9 become 10 at the first save.
  int AutoBackupCount = 0;
  // Without it a value holding a CR or an LF is refused: only backslash escapes carry a line
  // break, and switching them on would change the values of the rows already read.
  bool EnquoteBackslash = false;
  int TimeZoneCorrection = 0;  // seconds
  const std::string& HeaderRow() const { return headerRow_; }
  TDateTime lastFileWriteDT() const { return lastFileWriteDT_; }
  bool Changed() const { return changed_; }
  bool StoreDefs = false;
  // The file (and so its backups) is readable by its owner only: for tables that hold secrets.
  bool OwnerOnlyFile = false;
  // Columns that hold secrets: an error message that quotes a line shows their texts as
  // "********".
  std::vector<std::string> SecretColumns;
  TJvCsvOnSpecialData OnSpecialData;

  // --- operations ---
  // Moves to the first row whose key columns equal the key text (items separated by the
  // separator); false when none.
  bool FindByCsvKey(const std::string& key, bool skipFiltered = false);
  // The same with the key values apart (so a value may hold the separator), in key order. A
  // string value is compared in the form the writer gives it (quoted where it must be), so
  // values with quotes, backslashes or control bytes are found again; a value that reads back
  // as itself unquoted is also found as a file written by hand holds it. exactCase compares
  // letter case even in a CaseInsensitive table.
  bool FindByCsvKeyValues(const std::vector<std::string>& values, bool skipFiltered = false,
                          bool exactCase = false);
  // The row's key values as texts joined with the separator.
  std::string GetCsvKeyFieldString(int rowIndex);
  int getRowTag();
  void* getRowUserData();
  int getRowCount() const { return int(rows_.size()); }
  // Deletes every row and, with SavesChanges, the file.
  void emptyAllRecords();
  // Closes, takes the name and opens reading the file whatever LoadsFromFile says.
  virtual void LoadFromFile(const std::string& fileName);
  // Writes the header and rows to another file (no backups), replacing it whole as a save does.
  void SaveToFile(const std::string& fileName);
  // Saves now when changed (backups first). The file is replaced only once the new one is
  // whole and flushed, and only after the backup copy succeeded: a save that fails (a full
  // disk) raises and leaves the file and its backups as they were.
  void Flush();
  void SetRecNo(int recNo) override;
  bool Locate(const std::string& keyFields, const Variant& keyValues,
              TLocateOptions options) override;

  // --- lock, direct access and row filter ---
  TCriticalSection& lock() { return lock_; }
  // Hides the rows for which the callback answers false. A callback that raises leaves no row
  // hidden and the filter off.
  void CustomFilter(const TJvCsvFilterCallback& callback);
  void clearCustomFilter(bool keepPosition);
  bool getRowFilteredStatus(int rowIndex) const;
  void validateField(const std::string& fieldName) const;
  void checkFieldDataType(const std::string& caller, const std::string& fieldName,
                          const std::string& typeName, TFieldType fieldType) const;
  int filteredCount() const { return filteredCount_; }
  int passingCount() const { return passingCount_; }
  bool allHidden() const { return allHidden_; }
  // Set while a direct operation runs.
  bool directAccess() const { return directAccess_; }

  const std::vector<TJvCsvColumn>& columns() const { return columns_; }

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  int InternalRecordCount() const override { return int(rows_.size()); }
  bool InternalRecordHidden(int index) const override { return rows_[size_t(index)].filtered; }
  Variant GetFieldData(const TField& field) override;
  void SetFieldData(const TField& field, const Variant& value) override;
  void InternalEdit() override;
  void InternalInitRecord(int insertAt, bool append) override;
  int InternalPost(int insertAt) override;
  void InternalDelete(int index) override;

  // The record that field reads and writes address (see the resolution in csv_dataset_filter).
  TJvCsvRow* GetActiveRecordBuffer();
  // Direct access: field reads address the given row while the flag is set.
  void beginDirectAccess();
  void endDirectAccess();
  void setDirectRow(int rowIndex);
  int directRow() const { return directRow_; }
  // The tag and user data of a row (0 and nullptr without an entry).
  std::pair<int, void*> rowTagAndData(int rowIndex);
  const TJvCsvRow& row(int index) const { return rows_[size_t(index)]; }

 private:
  [[noreturn]] void fail(const std::string& message) const;
  void readColumnDefinitions(const std::vector<std::string>* lines);
  int processCsvHeaderRow();
  void parseKeys();
  void loadLines(std::vector<std::string>& lines) const;
  std::string headerLine() const;
  std::string fieldNamesLine() const;
  std::string rowLine(const TJvCsvRow& row) const;
  std::string fileText() const;
  // The line as an error message may quote it: the texts of the secret columns masked; a line
  // that does not split into the table's field count is masked whole.
  std::string shownLine(const std::string& line) const;
  void rotateBackups();
  void save();
  Variant readColumn(const TJvCsvRow& row, const TJvCsvColumn& column) const;
  std::string columnText(const TJvCsvColumn& column, const Variant& value);
  int compareKeys(const TJvCsvRow& a, const TJvCsvRow& b, bool skipFiltered,
                  bool caseInsensitive) const;
  int findKey(const TJvCsvRow& probe, bool skipFiltered, bool caseInsensitive) const;
  TJvCsvRow emptyRow() const;
  const TJvCsvColumn& columnOf(const TField& field) const;
  void resetFilter();

  std::string fileName_;
  std::string startFolder_;
  std::string csvFieldDef_;
  std::string headerRow_;
  char separator_ = ',';
  TDateTime lastFileWriteDT_ = 0;
  bool changed_ = false;
  bool loadOnce_ = false;

  std::vector<TJvCsvColumn> columns_;
  std::vector<int> keyColumns_;  // indexes into columns_, in key order
  bool columnsInOrder_ = true;   // every column stands at its definition's index
  int lineColumns_ = 0;          // columns per line
  std::vector<TJvCsvRow> rows_;
  TJvCsvRow buffer_;  // the record being edited or inserted
  std::map<std::string, std::pair<int, void*>> userTags_;

  TCriticalSection lock_;
  bool directAccess_ = false;
  int directRow_ = -1;
  int nestingCount_ = 0;
  int filteredCount_ = 0;
  int passingCount_ = 0;
  bool allHidden_ = false;
};

class TJvCsvDataSet : public TJvCustomCsvDataSet {
 public:
  RTL_CLASS_NAME(TJvCsvDataSet, TJvCustomCsvDataSet)
  explicit TJvCsvDataSet(TComponent* owner) : TJvCustomCsvDataSet(owner) {}
};
