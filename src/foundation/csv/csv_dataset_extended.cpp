/*
 * Reads columns, single rows or a whole copy of a CSV table while the cursor stays where it is.
 * The readers share one loop, which holds the table's lock, points field reads at one row after
 * another and puts the earlier direct-access state back at the end. Filtering by name and value
 * pairs stores the conditions and hands the base class a callback that tests a row against them.
 * Loading a file also keeps a mirror of its rows.
 */
#include "foundation/csv/csv_dataset_extended.h"

#include "rtl/sysutils.h"

TJvCsvDataSetExtended::TJvCsvDataSetExtended(TComponent* owner) : TJvCsvDataSet(owner) {}

TJvCsvDataSetExtended::~TJvCsvDataSetExtended() = default;

// Returns how many rows were skipped, not how many were visited. With five rows of which 1 and 3
// are hidden, onlyUnfiltered runs fn for 0, 2 and 4 and returns 2; without it nothing is skipped
// and the result is 0.
template <class F>
int TJvCsvDataSetExtended::forEachRowDirect(bool onlyUnfiltered, F&& fn) {
  // A nested call takes this lock again on the same thread, so it must be re-entrant. Declared
  // before restore, it is released last, after the direct-access state is back, also when fn
  // raises.
  TCriticalSectionGuard hold(lock());
  // A direct operation may run inside another (a filter callback): the outer one's state
  // comes back afterwards.
  struct Restore {
    TJvCsvDataSetExtended* ds;
    bool wasDirect;
    int row;
    ~Restore() {
      if (wasDirect)
        ds->setDirectRow(row);
      else
        ds->endDirectAccess();
    }
  } restore{this, directAccess(), directRow()};
  if (!restore.wasDirect) beginDirectAccess();
  int passed = 0;
  for (int i = 0; i < getRowCount(); ++i) {
    if (onlyUnfiltered && row(i).filtered) {
      ++passed;
      continue;
    }
    setDirectRow(i);
    fn(i);
  }
  return passed;
}

void TJvCsvDataSetExtended::nameVariantPairArrayBuilder_direct(const std::string& nameField,
                                                               const std::string& valueField,
                                                               TDynamicNameVariantPairArray& pairs,
                                                               bool onlyUnfiltered,
                                                               const std::string& maskField) {
  pairs.clear();
  // The fields are looked up once: their reads follow the direct row. An empty field name gives ""
  // or Null in every pair.
  TField* name = nameField.empty() ? nullptr : FieldByName(nameField);
  TField* value = valueField.empty() ? nullptr : FieldByName(valueField);
  TField* mask = maskField.empty() ? nullptr : FieldByName(maskField);
  forEachRowDirect(onlyUnfiltered, [&](int) {
    pairs.push_back({name ? name->AsString() : "", value ? value->Value() : Null(),
                     mask ? mask->AsString() : ""});
  });
}

void TJvCsvDataSetExtended::getAllValuesForField_direct(const std::string& fieldName,
                                                        bool onlyUnfiltered,
                                                        std::vector<Variant>& values) {
  values.clear();
  values.reserve(size_t(getRowCount()));
  TField* field = FieldByName(fieldName);
  forEachRowDirect(onlyUnfiltered, [&](int) { values.push_back(field->Value()); });
}

void TJvCsvDataSetExtended::getAllValuesForField_strings(const std::string& fieldName,
                                                         bool onlyUnfiltered,
                                                         TDynamicStringArray& texts) {
  // Checked before the clear, so a type error that raises leaves the caller's texts untouched.
  checkFieldDataType("TJvCsvDataSetExtended.getAllValuesForField_strings", fieldName, "STRING",
                     ftString);
  texts.clear();
  texts.reserve(size_t(getRowCount()));
  TField* field = FieldByName(fieldName);
  forEachRowDirect(onlyUnfiltered, [&](int) { texts.push_back(field->AsString()); });
}

// Built while the row is the direct row.
std::unique_ptr<TJvCsvDatasetRowMirror> TJvCsvDataSetExtended::rowMirror(int rowIndex) {
  auto mirror = std::make_unique<TJvCsvDatasetRowMirror>();
  mirror->filtered = row(rowIndex).filtered;
  const auto tagAndData = rowTagAndData(rowIndex);
  mirror->tag = tagAndData.first;
  mirror->userData = tagAndData.second;
  // Values come from the direct row, while the flag and tag above come from rowIndex; the two must
  // be the same row.
  for (int f = 0; f < FieldCount(); ++f)
    mirror->fields.push_back({Fields(f)->FieldName(), Fields(f)->Value()});
  return mirror;
}

std::unique_ptr<TJvCsvDatasetMirror> TJvCsvDataSetExtended::createMirror(bool onlyUnfiltered) {
  auto mirror = std::make_unique<TJvCsvDatasetMirror>();
  mirror->datasetName = Name();
  mirror->keyFieldNames = splitStringToArray(CsvKeyDef, ',', false);
  const int passed =
      forEachRowDirect(onlyUnfiltered, [&](int i) { mirror->rows.push_back(rowMirror(i)); });
  mirror->hasHiddenRows = passed > 0;
  return mirror;
}

std::unique_ptr<TJvCsvDatasetRowMirror> TJvCsvDataSetExtended::getRecord_direct(
    const std::string& fieldName, const std::string& value, bool onlyUnfiltered) {
  TField* field = FieldByName(fieldName);
  std::unique_ptr<TJvCsvDatasetRowMirror> found;
  forEachRowDirect(onlyUnfiltered, [&](int i) {
    // The walk goes on after a match, so the last one wins: matches at rows 2 and 5 return row 5.
    // No match returns null. Letter case is ignored whatever CaseInsensitive says.
    if (AnsiSameText(field->AsString(), value)) found = rowMirror(i);
  });
  return found;
}

// Conditions are joined by AND, and the first that fails ends the test.
bool TJvCsvDataSetExtended::conditionsHold() {
  for (const TNameValuePair& c : conditions_) {
    const Variant v = FieldByName(c.name)->Value();
    bool holds;
    if (VarIsStr(v))
      holds = CaseInsensitive ? AnsiSameText(VarToStr(v), c.value) : VarToStr(v) == c.value;
    else
      holds = v == Variant(c.value);
    if (!holds) return false;
  }
  return true;
}

void TJvCsvDataSetExtended::CustomFilter(const TDynamicNameValuePairArray& conditions) {
  if (conditions.empty())
    throw EAssertionFailed(
        "(TJvCsvDataSetExtended.CustomFilter) the filter conditions array can not be empty.");
  TCriticalSectionGuard hold(lock());
  // Names are checked before conditions_ is replaced, so one that raises leaves the earlier
  // conditions in place.
  for (const TNameValuePair& c : conditions) validateField(c.name);
  conditions_ = conditions;
  TJvCustomCsvDataSet::CustomFilter([this](TJvCustomCsvDataSet*, int) { return conditionsHold(); });
}

void TJvCsvDataSetExtended::postAndSave() {
  // Post moves the edited record into the rows first; Flush writes the rows, so the reverse order
  // would miss the edit.
  Post();
  Flush();
}

void TJvCsvDataSetExtended::LoadFromFile(const std::string& fileName) {
  TJvCsvDataSet::LoadFromFile(fileName);
  // Taken after the load, hidden rows included; a load that raises keeps the previous mirror.
  mirror_ = createMirror(false);
}
