/*
 * Reads table snapshots: it finds a field of a copied row by a linear search, hands out row copies
 * by checked index, and turns a whole copy into name and value pairs through that same field
 * search.
 */
#include "foundation/csv/csv_dataset_mirror.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

Variant TJvCsvDatasetRowMirror::getFieldValue(const std::string& fieldName) const {
  // If two names differ only in case, the first in field order wins.
  for (const auto& f : fields)
    if (AnsiSameText(f.fieldName, fieldName)) return f.fieldValue;
  throw Exception("(TJvCsvDatasetRowMirror.getFieldValue) Invalid field name: " + fieldName);
}

const TJvCsvDatasetRowMirror& TJvCsvDatasetMirror::getRowMirror(int index) const {
  if (index < 0 || index >= getRowCount())
    throw Exception("(TJvCsvDatasetMirror.validateNdx) Invalid index for dataset(" + datasetName +
                    ") row index requested: " + IntToStr(index) + "\r\n");
  return *rows[size_t(index)];
}

void TJvCsvDatasetMirror::nameVariantPairArrayBuilder(const std::string& nameField,
                                                      const std::string& valueField,
                                                      TDynamicNameVariantPairArray& pairs,
                                                      bool skipFiltered) const {
  pairs.clear();
  for (const auto& row : rows) {
    // A skipped row adds no pair, so a pair's position need not be its row's index.
    if (skipFiltered && row->filtered) continue;
    pairs.push_back({VarToStr(row->getFieldValue(nameField)),
                     valueField.empty() ? Null() : row->getFieldValue(valueField), ""});
  }
}
