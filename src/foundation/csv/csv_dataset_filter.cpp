// The table's lock, direct access, row filter and field checks.
#include "foundation/csv/csv_dataset.h"
#include "plat/debug_output.h"
#include "rtl/auto_reset.h"
#include "rtl/sysutils.h"

// Chooses the row that record access works on. Direct access takes precedence: in browse, edit and
// filter state the direct row is answered, so even during an edit the stored row is seen and not
// buffer_. Without it, browsing gives the current row, and editing or inserting gives buffer_. A
// nullptr means there is no row to work on.
TJvCsvRow* TJvCustomCsvDataSet::GetActiveRecordBuffer() {
  TAutoReset<int> nesting(nestingCount_, nestingCount_ + 1);
  // A count above 1 means this method was entered again before an earlier call ended; it is only
  // logged.
  if (nestingCount_ > 1)
    OutputDebugString("(GetActiveRecordBuffer) NESTING COUNT: " + IntToStr(nestingCount_));

  // The direct row may be -1 or past the end, and both give nullptr instead of an index outside
  // rows_.
  TJvCsvRow* direct =
      (directRow_ >= 0 && directRow_ < int(rows_.size())) ? &rows_[size_t(directRow_)] : nullptr;
  if (directAccess_) {
    switch (State()) {
      case dsBrowse:
      case dsEdit:
      case dsFilter: return direct;
      case dsInsert:
        throw EJvCsvDataSetError(
            "(TJvCustomCsvDataSet.GetActiveRecordBuffer) Appends and Inserts must not take place "
            "during a Direct "
            "Access operation.");
      default: return nullptr;
    }
  }
  switch (State()) {
    case dsBrowse: return CurrentIndex() < 0 ? nullptr : &rows_[size_t(CurrentIndex())];
    case dsEdit:
    case dsInsert: return &buffer_;
    case dsFilter: return direct;
    default: return nullptr;
  }
}

void TJvCustomCsvDataSet::beginDirectAccess() {
  directAccess_ = true;
  directRow_ = -1;
}

void TJvCustomCsvDataSet::endDirectAccess() {
  directAccess_ = false;
  directRow_ = -1;
}

void TJvCustomCsvDataSet::setDirectRow(int rowIndex) { directRow_ = rowIndex; }

// Without a filter both counts are 0, so passingCount_ tells the number of visible rows only after
// CustomFilter has run.
void TJvCustomCsvDataSet::resetFilter() {
  for (auto& r : rows_) r.filtered = false;
  buffer_.filtered = false;
  filteredCount_ = passingCount_ = 0;
  allHidden_ = false;
  SetFilteredFlag(false);
}

void TJvCustomCsvDataSet::clearCustomFilter(bool keepPosition) {
  resetFilter();
  if (keepPosition && Active()) {
    if (CurrentIndex() >= 0)
      Resync();
    else
      First();
  }
}

// Runs the callback once per row in row order, with that row as the direct row, and hides the rows
// it answers false for. With 5 rows of which rows 2 and 4 pass, filteredCount_ ends at 3,
// passingCount_ at 2 and firstKept at 2.
void TJvCustomCsvDataSet::CustomFilter(const TJvCsvFilterCallback& callback) {
  if (!callback)
    throw EAssertionFailed(
        "(TJvCustomCsvDataSet.CustomFilter) Filter Callback function is unassigned.");
  TCriticalSectionGuard hold(lock_);
  // Declared after the lock guard and therefore destroyed before it, so direct access ends while
  // the lock is still held, on a return as well as on an exception.
  struct EndDirect {
    TJvCustomCsvDataSet* ds;
    ~EndDirect() { ds->endDirectAccess(); }
  } endDirect{this};
  resetFilter();
  beginDirectAccess();
  // An empty table leaves with the state of resetFilter: the filtered flag is off and allHidden_
  // is false.
  if (rows_.empty()) return;
  int firstKept = -1;
  try {
    for (size_t i = 0; i < rows_.size(); ++i) {
      setDirectRow(int(i));
      const bool hidden = !callback(this, int(i));
      rows_[i].filtered = hidden;
      // The row under edit also exists as a copy in buffer_, whose flag must agree with the stored
      // row's.
      if (State() == dsEdit && CurrentIndex() == int(i)) buffer_.filtered = hidden;
      if (hidden) {
        ++filteredCount_;
      } else {
        ++passingCount_;
        if (firstKept < 0) firstKept = int(i);
      }
    }
  } catch (...) {
    // A callback that throws halfway would leave only some rows judged, so all rows are shown
    // again before the exception goes on.
    resetFilter();
    throw;
  }
  SetFilteredFlag(true);
  allHidden_ = passingCount_ == 0;
  if (Active()) {
    // When no row passed, this is -1 and the direct row is nullptr.
    setDirectRow(firstKept);
    First();
  }
}

bool TJvCustomCsvDataSet::getRowFilteredStatus(int rowIndex) const {
  if (rowIndex < 0 || rowIndex >= int(rows_.size()))
    throw EJvCsvDataSetError("(TJvCustomCsvDataSet.getRowFilteredStatus) Invalid row index.");
  return rows_[size_t(rowIndex)].filtered;
}

void TJvCustomCsvDataSet::validateField(const std::string& fieldName) const {
  if (FieldDefs().IndexOf(fieldName) < 0)
    throw EJvCsvDataSetError("(TJvCustomCsvDataSet.validateField) Invalid field name: " +
                             fieldName);
}

void TJvCustomCsvDataSet::checkFieldDataType(const std::string& caller,
                                             const std::string& fieldName,
                                             const std::string& typeName,
                                             TFieldType fieldType) const {
  validateField(fieldName);
  // The index is valid here, because validateField has already raised for an unknown name.
  if (FieldDefs().Items(FieldDefs().IndexOf(fieldName)).DataType != fieldType)
    throw EJvCsvDataSetError("(" + caller + ") The field named \"" + fieldName + "\" is not a " +
                             typeName + " field");
}
