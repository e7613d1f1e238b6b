#pragma once
// TJvCsvDataSetExtended: the class of every table the dataset managers hold. On top of the
// CSV table it filters rows by a list of field conditions, reads whole columns and finds rows
// directly (without moving the cursor that forms display), makes mirrors of the table or of
// one row, and posts and saves in one step.
// GUI thread; the direct operations and the condition filter hold the table's lock.
#include <memory>
#include <string>
#include <vector>

#include "foundation/csv/csv_dataset.h"
#include "foundation/csv/csv_dataset_mirror.h"
#include "foundation/records/name_value_pairs.h"
#include "foundation/text/text_splitting.h"

class TJvCsvDataSetExtended : public TJvCsvDataSet {
 public:
  RTL_CLASS_NAME(TJvCsvDataSetExtended, TJvCsvDataSet)
  explicit TJvCsvDataSetExtended(TComponent* owner);
  ~TJvCsvDataSetExtended() override;

  using TJvCustomCsvDataSet::CustomFilter;
  // Keeps the rows whose fields equal every condition's value (texts without regard to case
  // when CaseInsensitive is set). Every condition must name a field.
  void CustomFilter(const TDynamicNameValuePairArray& conditions);
  void beginEdit() { Edit(); }
  // Takes the editors' values into the record, posts it and saves the table at once.
  void postAndSave();

  // One pair per row: name = the name field as text ("" without one), value = the value
  // field (Null without one), mask = the mask field as text ("" without one).
  void nameVariantPairArrayBuilder_direct(const std::string& nameField,
                                          const std::string& valueField,
                                          TDynamicNameVariantPairArray& pairs, bool onlyUnfiltered,
                                          const std::string& maskField = "");
  void getAllValuesForField_direct(const std::string& fieldName, bool onlyUnfiltered,
                                   std::vector<Variant>& values);
  // The field must be a string field.
  void getAllValuesForField_strings(const std::string& fieldName, bool onlyUnfiltered,
                                    TDynamicStringArray& texts);
  std::unique_ptr<TJvCsvDatasetMirror> createMirror(bool onlyUnfiltered);
  // The mirror of the last row whose field, as text, equals the value without regard to case;
  // nullptr when none does.
  std::unique_ptr<TJvCsvDatasetRowMirror> getRecord_direct(const std::string& fieldName,
                                                           const std::string& value,
                                                           bool onlyUnfiltered);
  // Opens the file and keeps a mirror of all its rows (tableMirror).
  void LoadFromFile(const std::string& fileName) override;
  const TJvCsvDatasetMirror* tableMirror() const { return mirror_.get(); }
  const TDynamicNameValuePairArray& filterConditions() const { return conditions_; }

 private:
  // Runs fn(rowIndex) with each row (hidden ones passed by when asked) as the direct row,
  // under the lock; answers how many rows were passed by.
  template <class F>
  int forEachRowDirect(bool onlyUnfiltered, F&& fn);
  std::unique_ptr<TJvCsvDatasetRowMirror> rowMirror(int rowIndex);
  bool conditionsHold();

  TDynamicNameValuePairArray conditions_;
  std::unique_ptr<TJvCsvDatasetMirror> mirror_;
};
