/*
 * Opens CSV tables for a derived form, finds rows by key, filters child tables to a parent's
 * current row and turns values into their enciphered forms and back. initializeDatasets comes
 * first: it prepares the field cipher, lets the derived class open its tables in loadTables and
 * keeps the dependency table reported there. synchronizeDatasets needs that table and returns
 * false without it. A lookup moves the table's own cursor, so the caller reads or edits the found
 * row through the table afterwards.
 */
#include "foundation/csv/dataset_manager_form.h"

#include "foundation/csv/dataset_keys.h"
#include "foundation/text/encodings.h"
#include "foundation/text/vocabulary.h"
#include "plat/files.h"
#include "plat/owner_only_files.h"
#include "plat/paths.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Accepts null, so that synchronizeDatasetsOrDie can still build its message when one of its
// tables is missing.
std::string componentName(const TComponent* c) { return c ? c->Name() : std::string(); }

// The header line of a definition text: each item's name (before its ":"), trimmed, joined
// with ","; empty items left out.
std::string headerOfDefinitions(const std::string& definitions) {
  std::string header;
  size_t start = 0;
  // The last item has no comma after it: end becomes the text's size and start passes it, which
  // ends the loop. "NAME,AGE:%" (10 characters) gives "NAME", then "AGE:%" with start at 11, and
  // the header "NAME,AGE".
  while (start <= definitions.size()) {
    size_t end = definitions.find(',', start);
    if (end == std::string::npos) end = definitions.size();
    const std::string item = Trim(definitions.substr(start, end - start));
    start = end + 1;
    if (item.empty()) continue;
    if (!header.empty()) header += ',';
    // Without a ":" find returns npos and substr takes the whole item.
    header += Trim(item.substr(0, item.find(':')));
  }
  return header;
}

}  // namespace

TDatasetManagerForm::TDatasetManagerForm(TComponent* owner) : TForm(owner) {}

TDatasetManagerForm::~TDatasetManagerForm() = default;

TJvVigenereCipher& TDatasetManagerForm::fieldCipher() {
  if (!fieldCipher_) {
    fieldCipher_ = new TJvVigenereCipher(this);
    fieldCipher_->setKey(getDatasetFieldKey());
  }
  return *fieldCipher_;
}

void TDatasetManagerForm::initializeDatasets() {
  // Called for its effect: a key setting that is missing and cannot be kept, or is malformed,
  // raises here before any table is opened.
  fieldCipher();
  loading_ = true;
  try {
    // Cleared first, because loadTables receives these members by reference and may leave them
    // alone. A second run must not keep the pointers of the first.
    dependencySource_ = nullptr;
    dependencyTable_ = nullptr;
    loadTables(dependencySource_, dependencyTable_);
    if (dependencyTable_) dependencyMirror_ = dependencyTable_->createMirror(false);
  } catch (...) {
    // After a failure the form no longer counts as loading, and initialized_ is not set by this
    // run.
    loading_ = false;
    throw;
  }
  loading_ = false;
  initialized_ = true;
}

void TDatasetManagerForm::openCSVDataset(TJvCsvDataSetExtended* table,
                                         const std::string& dataFolder, bool uniqueKeys,
                                         const std::string& keyList, const std::string& fileName) {
  if (!table) throw Exception("(TDatasetManagerForm.openCSVDataset) The dataset is unassigned.");
  // The folder may come with or without its closing delimiter.
  table->SetFileName(IncludeTrailingPathDelimiter(dataFolder) + "csv/" + fileName);
  // Key and quoting rules are set before Open, so that the table is loaded under them. They
  // overwrite whatever the table held before.
  table->CsvKeyDef = keyList;
  table->CsvUniqueKeys = uniqueKeys;
  table->EnquoteBackslash = true;
  table->CaseInsensitive = true;
  table->Open();
}

void TDatasetManagerForm::openCSVDataset_common(TJvCsvDataSetExtended* table,
                                                const std::string& fileName, bool uniqueKeys,
                                                const std::string& keyList) {
  openCSVDataset(table, dataPath(true), uniqueKeys, keyList, fileName);
}

void TDatasetManagerForm::openCSVDataset_robot(TJvCsvDataSetExtended* table,
                                               const std::string& fileName, bool uniqueKeys,
                                               const std::string& keyList) {
  openCSVDataset(table, dataPath(false), uniqueKeys, keyList, fileName);
}

bool TDatasetManagerForm::csvFileExists_common(const std::string& fileName) {
  return FileExists(IncludeTrailingPathDelimiter(dataPath(true)) + "csv/" + fileName);
}

void TDatasetManagerForm::openOrCreateCSVDataset_common(TJvCsvDataSetExtended* table,
                                                        const std::string& fileName) {
  if (!table)
    throw Exception(
        "(TDatasetManagerForm.openOrCreateCSVDataset_common) The dataset is unassignd.");
  // Only a missing file is written; the header of an existing one is left as it stands.
  if (!csvFileExists_common(fileName)) {
    const std::string folder = IncludeTrailingPathDelimiter(dataPath(true)) + "csv/";
    const std::string file = folder + fileName;
    if (!DirectoryExists(folder)) ForceDirectories(folder);
    // The order matters: an owner-only file is restricted before its header goes in, and when that
    // fails the || skips the write and the exception follows.
    if ((table->OwnerOnlyFile && !plat::makeOwnerOnlyFile(file)) ||
        !plat::writeWholeFile(file, headerOfDefinitions(table->CsvFieldDef())))
      throw Exception(
          "(TDatasetManagerForm.openOrCreateCSVDataset_common) Unable to create the table file: " +
          file);
  }
  // The table's own key settings are handed back to it, since openCSVDataset assigns both from its
  // arguments.
  openCSVDataset_common(table, fileName, table->CsvUniqueKeys, table->CsvKeyDef);
}

void TDatasetManagerForm::findByCSVKeyOrDie(TJvCsvDataSetExtended* table,
                                            const std::string& callerName, bool skipFiltered,
                                            const std::string& key, const std::string& label) {
  if (!table)
    throw Exception(
        "(TDatasetManagerForm.findByCSVKeyOrDie) The dataset object is unassigned.  Called by: " +
        callerName);
  if (!table->FindByCsvKey(key, skipFiltered))
    throw Exception("(" + callerName + ") :" + "Unable to find the *" + label + "* named: " + key +
                    CRLF + "Perhaps it is marked as \"filtered\"?");
}

bool TDatasetManagerForm::synchronizeDatasets(TJvCsvDataSetExtended* parent,
                                              TJvCsvDataSetExtended* child, int& childCount,
                                              const TDynamicNameValuePairArray* fields,
                                              bool appendBlank) {
  // Set before the early returns, so a false result comes with a count of 0.
  childCount = 0;
  if (!dependencyTable_ || !parent || !child) return false;
  // The dependency row is keyed by both component names, as in "jvdsetCommands,jvdsetCommandTags".
  // Renaming a table component therefore breaks its link unless the dependency table is changed
  // too.
  if (!dependencyTable_->FindByCsvKey(parent->Name() + "," + child->Name(), false)) return false;
  const std::string parentKeyField = dependencyTable_->FieldByName("ParentKeyField")->AsString();
  const std::string childKeyField = dependencyTable_->FieldByName("ChildKeyField")->AsString();
  // Read from the parent's current row, so the parent must already stand on the wanted record.
  const std::string value = parent->FieldByName(parentKeyField)->AsString();
  const TDynamicNameValuePairArray condition = newNameValuePairArray(childKeyField, value);
  child->CustomFilter(condition);
  childCount = child->RecordCount();
  if (appendBlank && childCount < 1) {
    child->Append();
    // The new row takes the parent's key value, which is what lets it pass the filter when that is
    // applied again below.
    child->FieldByName(childKeyField)->SetAsString(value);
    if (fields) mergeFieldsIntoDatasetActiveRecord(child, *fields);
    child->postAndSave();
    // Filtered and counted anew, so that childCount includes the row just saved.
    // synchronizeDatasetsOrDie relies on this to tell whether the append worked.
    child->CustomFilter(condition);
    childCount = child->RecordCount();
  }
  return true;
}

void TDatasetManagerForm::synchronizeDatasetsOrDie(TJvCsvDataSetExtended* parent,
                                                   TJvCsvDataSetExtended* child, int& childCount,
                                                   const TDynamicNameValuePairArray* fields,
                                                   bool appendBlank) {
  // A null parent or child, or a form without a dependency table, ends in this same message.
  if (!synchronizeDatasets(parent, child, childCount, fields, appendBlank))
    throw Exception(
        "(TDatasetManagerForm.synchronizeDatasetsOrDie) No dependency record exists for the "
        "parent/child Datasets "
        "named" +
        componentName(parent) + "/" + componentName(child));
  if (appendBlank && childCount <= 0)
    throw Exception(
        "(TDatasetManagerForm.synchronizeDatasetsOrDie) Unable to append a blank record for the "
        "parent/child "
        "Datasets named" +
        componentName(parent) + "/" + componentName(child));
}

void TDatasetManagerForm::getAllCsvDatasets(std::vector<TJvCsvDataSetExtended*>& tables) const {
  tables.clear();
  // The form also owns data sources and the field cipher; the cast leaves those out.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* t = dynamic_cast<TJvCsvDataSetExtended*>(Components(i))) tables.push_back(t);
}

void TDatasetManagerForm::disableAllDatasetControls() {
  std::vector<TJvCsvDataSetExtended*> tables;
  getAllCsvDatasets(tables);
  // Inactive tables are skipped here and in enableAllDatasetControls, so the two calls balance as
  // long as no table is opened or closed between them.
  for (TJvCsvDataSetExtended* t : tables)
    if (t->Active()) t->DisableControls();
}

void TDatasetManagerForm::enableAllDatasetControls() {
  std::vector<TJvCsvDataSetExtended*> tables;
  getAllCsvDatasets(tables);
  for (TJvCsvDataSetExtended* t : tables)
    if (t->Active()) t->EnableControls();
}

std::string TDatasetManagerForm::encipherFieldValue(const std::string& text) {
  return fieldCipher().EncodeString(text);
}

std::string TDatasetManagerForm::decipherFieldValue(const std::string& text) {
  return fieldCipher().DecodeString(text);
}

bool TDatasetManagerForm::findByEncipheredCSVKey(TJvCsvDataSetExtended* table,
                                                 const std::string& plainKey) {
  if (!table)
    throw Exception("(TDatasetManagerForm.findByEncipheredCSVKey) The dataset is unassigned.");
  // The plain key is enciphered and sought as cipher text; no row is deciphered. The cipher text
  // can hold any byte, a comma included, so it is passed as a list of values and not as the
  // comma-joined key text.
  return table->FindByCsvKeyValues({encipherFieldValue(plainKey)}, false, true);
}

std::string TDatasetManagerForm::encipherStoredPassword(const std::string& text) {
  // A local cipher with its own key keeps this apart from the field cipher and lets the method be
  // static. The key is read from its settings file at each call.
  TJvVigenereCipher cipher;
  cipher.setKey(getStoredPasswordKey());
  return encodeBase64(cipher.EncodeString(text));
}

std::string TDatasetManagerForm::decipherStoredPassword(const std::string& text) {
  TJvVigenereCipher cipher;
  cipher.setKey(getStoredPasswordKey());
  // The steps of encipherStoredPassword in reverse: Base64 comes off before the cipher does.
  return cipher.DecodeString(decodeBase64(text));
}

void TDatasetManagerForm::setStoredPasswordField(TDataSet* table, const std::string& fieldName,
                                                 const std::string& plain,
                                                 const std::string& callerName) {
  TField* field = table->FieldByName(fieldName);
  const std::string stored = encipherStoredPassword(plain);
  // The stored form is measured, not the plain text, because Base64 makes 4 characters of 3 bytes:
  // a 30-byte password needs a field of 40. The exception comes before the field is set, and the
  // caller has to cancel the edit.
  if (field->DataType() == ftString && int(stored.size()) > field->Size())
    throw Exception("(" + callerName + ") The value of " + fieldName +
                    " is too long to be stored.");
  field->SetAsString(stored);
}
