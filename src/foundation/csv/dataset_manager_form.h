#pragma once
// TDatasetManagerForm: the base of the forms that own CSV tables as components. It is never
// shown: it opens its tables from the data folders, finds rows by key or raises a message that
// names the caller, keeps child tables in step with their parents through the dependency
// table, and enciphers key fields (the field cipher). The stored-password form of the PASSWORD
// columns (Vigenere under the stored-password key, then Base64) is obfuscation, not
// encryption: anyone holding the settings can read it back.
// GUI thread only. Never logs a key, a stored password or a deciphered value.
#include <memory>
#include <string>
#include <vector>

#include "foundation/csv/csv_dataset_extended.h"
#include "foundation/csv/csv_dataset_mirror.h"
#include "foundation/records/name_value_pairs.h"
#include "foundation/text/vigenere_cipher.h"
#include "vcl/dataset.h"
#include "vcl/forms.h"

class TDatasetManagerForm : public TForm {
 public:
  RTL_CLASS_NAME(TDatasetManagerForm, TForm)
  explicit TDatasetManagerForm(TComponent* owner);
  ~TDatasetManagerForm() override;

  // Makes the field cipher, opens every table (loadTables) and mirrors the dependency table.
  // Opening failures pass to the caller; the tables opened before stay open.
  void initializeDatasets();
  bool isLoading() const { return loading_; }
  bool isInitialized() const { return initialized_; }

  // FileName = data folder + "csv/" + file name; key list and unique keys as given,
  // EnquoteBackslash and CaseInsensitive on; then opens.
  void openCSVDataset(TJvCsvDataSetExtended* table, const std::string& dataFolder, bool uniqueKeys,
                      const std::string& keyList, const std::string& fileName);
  void openCSVDataset_common(TJvCsvDataSetExtended* table, const std::string& fileName,
                             bool uniqueKeys, const std::string& keyList);
  void openCSVDataset_robot(TJvCsvDataSetExtended* table, const std::string& fileName,
                            bool uniqueKeys, const std::string& keyList);
  // Opens the table in the common folder, first writing a file holding only the header (the
  // names of CsvFieldDef, no line break) when there is none. A table with OwnerOnlyFile set
  // gets a file only its owner may read.
  void openOrCreateCSVDataset_common(TJvCsvDataSetExtended* table, const std::string& fileName);
  bool csvFileExists_common(const std::string& fileName);

  // FindByCsvKey, or raises "(<caller>) :Unable to find the *<label>* named: <key>" CR LF
  // "Perhaps it is marked as \"filtered\"?".
  void findByCSVKeyOrDie(TJvCsvDataSetExtended* table, const std::string& callerName,
                         bool skipFiltered, const std::string& key, const std::string& label);
  // Filters the child to the rows of the parent's current row (the dependency row names the
  // key fields); with appendBlank, a child without rows gets one (its key field and the given
  // fields set), saved. False when no dependency row links the two.
  bool synchronizeDatasets(TJvCsvDataSetExtended* parent, TJvCsvDataSetExtended* child,
                           int& childCount, const TDynamicNameValuePairArray* fields,
                           bool appendBlank);
  void synchronizeDatasetsOrDie(TJvCsvDataSetExtended* parent, TJvCsvDataSetExtended* child,
                                int& childCount, const TDynamicNameValuePairArray* fields,
                                bool appendBlank);

  // Every table component of the form, in component order.
  void getAllCsvDatasets(std::vector<TJvCsvDataSetExtended*>& tables) const;
  void disableAllDatasetControls();
  void enableAllDatasetControls();

  // The field cipher: as many bytes out as in, any byte value; deterministic, so a cipher text
  // serves as a search key.
  std::string encipherFieldValue(const std::string& text);
  std::string decipherFieldValue(const std::string& text);
  // Finds the row whose (single) key column holds the cipher text of the plain key, exactly
  // (letter case counts, filtered rows included).
  bool findByEncipheredCSVKey(TJvCsvDataSetExtended* table, const std::string& plainKey);

  // The stored-password form and back (deciphering drops every "=" and decodes Base64 up to
  // the first character outside its alphabet).
  static std::string encipherStoredPassword(const std::string& text);
  static std::string decipherStoredPassword(const std::string& text);
  // Sets a string field of the record being edited to the stored-password form of the text;
  // a form longer than the field raises "(<caller>) The value of <field> is too long to be
  // stored." (it would be cut and never read back).
  static void setStoredPasswordField(TDataSet* table, const std::string& fieldName,
                                     const std::string& plain, const std::string& callerName);

  const TJvCsvDatasetMirror* dependencyMirror() const { return dependencyMirror_.get(); }

 protected:
  // Opens every table of the form; reports the dependency table and its data source (either
  // may stay nullptr).
  virtual void loadTables(TDataSource*& dependencySource,
                          TJvCsvDataSetExtended*& dependencyTable) = 0;
  // The folder that holds the "csv" folder, ending with "/".
  virtual std::string dataPath(bool common) = 0;
  virtual TJvCsvDataSetExtended* defaultTable() = 0;

  TJvVigenereCipher& fieldCipher();

 private:
  TDataSource* dependencySource_ = nullptr;
  TJvCsvDataSetExtended* dependencyTable_ = nullptr;
  std::unique_ptr<TJvCsvDatasetMirror> dependencyMirror_;
  TJvVigenereCipher* fieldCipher_ = nullptr;  // owned by the form
  bool loading_ = false;
  bool initialized_ = false;
};
