#pragma once
// Snapshots of a CSV table ("mirrors"): of one row (its filtered flag, tag, user data and
// every field's value) and of a whole table. They hold copies and no reference to the rows, so
// they stay as they were when the table changes later. Whoever receives one owns it.
// Plain data: any thread may read a mirror that no one changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/records/name_value_pairs.h"
#include "foundation/text/text_splitting.h"
#include "rtl/variant.h"

struct TJvCsvDatasetFieldMirror {
  std::string fieldName;
  Variant fieldValue;
};
using TDynamicJvCsvDatasetFieldMirrorArray = std::vector<TJvCsvDatasetFieldMirror>;

class TJvCsvDatasetRowMirror {
 public:
  bool filtered = false;
  int32_t tag = 0;
  void* userData = nullptr;
  TDynamicJvCsvDatasetFieldMirrorArray fields;  // in field order

  // Names without regard to case; an unknown name raises
  // "(TJvCsvDatasetRowMirror.getFieldValue) Invalid field name: <name>".
  Variant getFieldValue(const std::string& fieldName) const;
};
using TDynamicJvCsvDatasetRowMirrorArray = std::vector<std::unique_ptr<TJvCsvDatasetRowMirror>>;

class TJvCsvDatasetMirror {
 public:
  std::string datasetName;
  TDynamicJvCsvDatasetRowMirrorArray rows;
  bool hasHiddenRows = false;  // filtered rows were left out
  TDynamicStringArray keyFieldNames;

  int getRowCount() const { return int(rows.size()); }
  // Raises "(TJvCsvDatasetMirror.validateNdx) Invalid index for dataset(<name>) row index
  // requested: <index>" CR LF outside 0 .. count-1.
  const TJvCsvDatasetRowMirror& getRowMirror(int index) const;
  // One pair per row mirror: the name field's value as text, the value field's value (Null
  // without a value field), an empty mask.
  void nameVariantPairArrayBuilder(const std::string& nameField, const std::string& valueField,
                                   TDynamicNameVariantPairArray& pairs, bool skipFiltered) const;
};
