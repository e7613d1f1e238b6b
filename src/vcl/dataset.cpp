/*
 * Runs the cursor, the state changes and the notifications, and leaves storage to the Internal*
 * hooks. Cursor moves begin with CheckBrowseMode, which posts a pending edit, so a refused post
 * stops the move before recIdx_ changes. Post and Cancel call the storage hook first, then set the
 * browse state, then place the cursor. News goes through DataEvent to the attached TDataSource
 * objects, which call their handlers. TField objects hold no values; Open makes them, Close drops
 * them, and they read through the dataset.
 */
#include "vcl/dataset.h"

#include <algorithm>

#include "rtl/sysutils.h"

// --- field definitions ---

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int size) {
  // The size is read before the push, so the first definition gets number 1. The returned
  // reference points into the vector and is good only until the next Add or Clear.
  defs_.push_back(TFieldDef{name, type, size, int(defs_.size()) + 1});
  return defs_.back();
}

const TFieldDef& TFieldDefs::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EListError(Format("List index out of bounds (%d)", {index}));
  return defs_[size_t(index)];
}

int TFieldDefs::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (AnsiSameText(defs_[i].Name, name)) return int(i);
  return -1;
}

// --- fields ---

TField::TField(TDataSet* dataSet, const TFieldDef& def, int index)
    : dataSet_(dataSet), name_(def.Name), type_(def.DataType), size_(def.Size), index_(index) {}

Variant TField::Value() const { return dataSet_->GetFieldData(*this); }

void TField::SetValue(const Variant& value) {
  const TDataSetState st = dataSet_->State();
  if (st != dsEdit && st != dsInsert) throw EDatabaseError("Dataset not in edit or insert mode");
  dataSet_->SetFieldData(*this, value);
  dataSet_->DataEvent(deFieldChange, this);
}

int32_t TField::AsInteger() const {
  const Variant v = Value();
  return VarIsNull(v) ? 0 : v.AsInteger();
}

double TField::AsFloat() const {
  const Variant v = Value();
  return VarIsNull(v) ? 0.0 : v.AsDouble();
}

bool TField::AsBoolean() const {
  const Variant v = Value();
  return VarIsNull(v) ? false : v.AsBoolean();
}

TDateTime TField::AsDateTime() const {
  const Variant v = Value();
  return VarIsNull(v) ? TDateTime(0) : v.AsDateTime();
}

// --- dataset ---

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
  // A source that outlives the dataset must not call detach on it later; with dataSet_ null, its
  // SetDataSet skips that step.
  for (TDataSource* s : sources_) s->dataSet_ = nullptr;
  sources_.clear();
}

void TDataSet::checkActive() const {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::checkCanModify() const {
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
}

void TDataSet::setState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  DataEvent(deUpdateState, nullptr);
}

void TDataSet::createFields() {
  fields_.clear();
  for (int i = 0; i < fieldDefs_.Count(); ++i)
    fields_.push_back(std::make_unique<TField>(this, fieldDefs_.Items(i), i));
}

void TDataSet::Open() {
  if (Active()) return;
  InternalOpen();
  createFields();
  recIdx_ = -1;
  bof_ = eof_ = true;
  // First raises on an inactive dataset, so the browse state has to be set before it.
  setState(dsBrowse);
  First();
}

void TDataSet::Close() {
  if (!Active()) return;
  if (state_ == dsEdit || state_ == dsInsert) Cancel();
  // A store that fails keeps the dataset open with its records.
  InternalClose();
  // Frees the TField objects, so pointers from Fields or FindField must not be kept past a close.
  fields_.clear();
  recIdx_ = -1;
  bof_ = eof_ = true;
  setState(dsInactive);
  DataEvent(deDataSetChange, nullptr);
}

TField* TDataSet::Fields(int index) const {
  if (index < 0 || index >= FieldCount())
    throw EListError(Format("List index out of bounds (%d)", {index}));
  return fields_[size_t(index)].get();
}

TField* TDataSet::FindField(std::string_view name) const {
  for (const auto& f : fields_)
    if (AnsiSameText(f->FieldName(), name)) return f.get();
  return nullptr;
}

TField* TDataSet::FieldByName(std::string_view name) const {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError("Field '" + std::string(name) + "' not found");
  return f;
}

std::vector<std::string> TDataSet::FieldNames() const {
  std::vector<std::string> names;
  for (const auto& f : fields_) names.push_back(f->FieldName());
  return names;
}

// The next shown record from `from` (exclusive) in direction `step`; -1 when none.
int TDataSet::nextShown(int from, int step) const {
  // The scan starts one step beyond from, so -1 going forward begins at record 0, and the record
  // count going backward begins at the last. With records 0 to 4 and 3 hidden, forward from 2
  // gives 4, and from 4 gives -1.
  const int n = InternalRecordCount();
  for (int i = from + step; i >= 0 && i < n; i += step)
    if (!IsHidden(i)) return i;
  return -1;
}

void TDataSet::First() {
  CheckBrowseMode();
  recIdx_ = nextShown(-1, 1);
  bof_ = true;
  eof_ = recIdx_ < 0;
  DataEvent(deDataSetChange, nullptr);
}

void TDataSet::Last() {
  CheckBrowseMode();
  recIdx_ = nextShown(InternalRecordCount(), -1);
  eof_ = true;
  bof_ = recIdx_ < 0;
  DataEvent(deDataSetChange, nullptr);
}

void TDataSet::Next() {
  CheckBrowseMode();
  if (eof_) return;
  const int i = nextShown(recIdx_, 1);
  if (i < 0) {
    // recIdx_ stays on the last shown record; only the flag tells that the end was passed. With
    // one record, First leaves eof_ false and the first Next sets it, so a loop until Eof visits
    // that record once.
    eof_ = true;
  } else {
    recIdx_ = i;
    bof_ = false;
  }
  DataEvent(deDataSetScroll, nullptr);
}

void TDataSet::Prior() {
  CheckBrowseMode();
  if (bof_) return;
  const int i = nextShown(recIdx_, -1);
  if (i < 0) {
    bof_ = true;
  } else {
    recIdx_ = i;
    eof_ = false;
  }
  DataEvent(deDataSetScroll, nullptr);
}

int TDataSet::RecordCount() const {
  if (!Active()) return 0;
  const int n = InternalRecordCount();
  if (!filtered_) return n;
  int shown = 0;
  for (int i = 0; i < n; ++i)
    if (!InternalRecordHidden(i)) ++shown;
  return shown;
}

void TDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  if (recNo < 1 || recNo > InternalRecordCount()) return;
  if (IsHidden(recNo - 1)) throw EDatabaseError("Record not found");
  SetCurrentIndex(recNo - 1);
}

void TDataSet::SetCurrentIndex(int index) {
  recIdx_ = index;
  bof_ = eof_ = index < 0;
  DataEvent(deDataSetChange, nullptr);
}

void TDataSet::Resync() {
  if (!Active()) return;
  const int n = InternalRecordCount();
  // After a delete, recIdx_ already names the record that followed. With records 0 to 4 and 4
  // deleted, the count is 4 and the minimum gives 3, the new last record.
  int i = std::min(recIdx_, n - 1);
  if (i < 0 || IsHidden(i)) {
    const int after = nextShown(i, 1);
    i = after >= 0 ? after : nextShown(std::max(i, 0), -1);
  }
  recIdx_ = i;
  if (i < 0)
    bof_ = eof_ = true;
  else
    bof_ = eof_ = false;
  DataEvent(deDataSetChange, nullptr);
}

void TDataSet::SetFiltered(bool filtered) {
  if (filtered_ == filtered) return;
  filtered_ = filtered;
  if (Active()) First();
}

bool TDataSet::Locate(const std::string& keyFields, const Variant& keyValues,
                      TLocateOptions options) {
  CheckBrowseMode();
  // One semicolon anywhere makes it the separator, and commas then belong to the names: "A,B;C"
  // gives the names "A,B" and "C".
  const char sep = keyFields.find(';') != std::string::npos ? ';' : ',';
  std::vector<TField*> fields;
  size_t start = 0;
  while (start <= keyFields.size()) {
    size_t end = keyFields.find(sep, start);
    if (end == std::string::npos) end = keyFields.size();
    const std::string name = Trim(std::string_view(keyFields).substr(start, end - start));
    if (!name.empty()) fields.push_back(FieldByName(name));
    start = end + 1;
  }
  if (fields.empty()) return false;
  auto valueAt = [&](size_t k) {
    return VarIsArray(keyValues) ? VarArrayGet(keyValues, VarArrayLowBound(keyValues, 1) + int(k))
                                 : keyValues;
  };
  auto matches = [&](TField* f, const Variant& want) {
    const Variant have = f->Value();
    if (VarIsNull(want) || VarIsNull(have)) return VarIsNull(want) && VarIsNull(have);
    std::string a = VarToStr(have), b = VarToStr(want);
    if (options & loCaseInsensitive) {
      a = AnsiUpperCase(a);
      b = AnsiUpperCase(b);
    }
    // Compares only as many characters as the wanted value has: "Smith" matches "Smi", and an
    // empty wanted text matches any value that is not null. Numbers are compared as text here too,
    // so 12 matches 1.
    if (options & loPartialKey) return a.compare(0, b.size(), b) == 0;
    if (VarIsStr(have) || (options & loCaseInsensitive)) return a == b;
    return have == want;
  };
  const int saved = recIdx_;
  for (int i = nextShown(-1, 1); i >= 0; i = nextShown(i, 1)) {
    // TField reads the active record, so the cursor is moved silently for each trial; controls
    // hear of it only when SetCurrentIndex reports the match.
    recIdx_ = i;
    bool all = true;
    for (size_t k = 0; k < fields.size() && all; ++k) all = matches(fields[k], valueAt(k));
    if (all) {
      SetCurrentIndex(i);
      return true;
    }
  }
  recIdx_ = saved;
  return false;
}

void TDataSet::CheckBrowseMode() {
  checkActive();
  if (state_ == dsEdit || state_ == dsInsert) Post();
}

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  checkActive();
  checkCanModify();
  if (recIdx_ < 0) {
    Insert();
    return;
  }
  InternalEdit();
  setState(dsEdit);
  DataEvent(deRecordChange, nullptr);
}

void TDataSet::beginInsert(bool append) {
  CheckBrowseMode();
  checkCanModify();
  // Taken after CheckBrowseMode, since posting can move recIdx_. On record 3 an insert aims at 3;
  // without a record, max turns -1 into 0. An edit does not set insertAt_, so InternalPost may
  // rely on it only in the insert state.
  insertAt_ = append ? InternalRecordCount() : std::max(recIdx_, 0);
  setState(dsInsert);
  try {
    InternalInitRecord(insertAt_, append);
  } catch (...) {
    setState(dsBrowse);
    throw;
  }
  DataEvent(deDataSetChange, nullptr);
}

void TDataSet::Insert() { beginInsert(false); }
void TDataSet::Append() { beginInsert(true); }

void TDataSet::UpdateRecord() {
  if (state_ == dsEdit || state_ == dsInsert) DataEvent(deUpdateRecord, nullptr);
}

void TDataSet::Post() {
  checkActive();
  // Must come before the store, so values still in editors reach the record, and before the state
  // change, as UpdateRecord does nothing in browse state.
  UpdateRecord();
  const int index = InternalPost(insertAt_);
  setState(dsBrowse);
  SetCurrentIndex(index);
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  InternalCancel();
  setState(dsBrowse);
  Resync();
}

void TDataSet::Delete() {
  checkActive();
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (recIdx_ < 0) throw EDatabaseError("Cannot perform this operation on an empty dataset");
  checkCanModify();
  if (state_ == dsEdit) {
    // Calling Cancel instead would run Resync, which can move the cursor off the record about to
    // be deleted when a filter hides it.
    InternalCancel();
    setState(dsBrowse);
  }
  InternalDelete(recIdx_);
  Resync();
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ == 0 && pendingChange_) {
    // Cleared first, so that changes held back by a handler that disables controls again are not
    // lost.
    pendingChange_ = false;
    DataEvent(deDataSetChange, nullptr);
  }
}

void TDataSet::DataEvent(TDataEvent event, TField* field) {
  if (disableCount_ > 0) {
    // However many events are held back, one flag remains, and a single deDataSetChange stands in
    // for them. A request for editor values is dropped, not delayed.
    if (event != deUpdateRecord) pendingChange_ = true;
    return;
  }
  // A handler may detach a source while we walk the list.
  const std::vector<TDataSource*> sources = sources_;
  // The copy may name a source that has gone since; its destructor detached it, so the pointer is
  // looked up in the live list before it is used.
  for (TDataSource* s : sources)
    if (std::find(sources_.begin(), sources_.end(), s) != sources_.end())
      s->dataEvent(event, field);
}

void TDataSet::attach(TDataSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
    sources_.push_back(source);
}

void TDataSet::detach(TDataSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

// --- data source ---

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() { SetDataSet(nullptr); }

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet_ == dataSet) return;
  if (dataSet_) {
    dataSet_->detach(this);
    dataSet_->RemoveFreeNotification(this);
  }
  dataSet_ = dataSet;
  if (dataSet_) {
    dataSet_->attach(this);
    dataSet_->FreeNotification(this);
  }
  // The state seen through the source can differ after the switch, even though neither dataset
  // changed its own.
  if (OnStateChange) OnStateChange(this);
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == dataSet_) {
    dataSet_->detach(this);
    dataSet_ = nullptr;
  }
}

void TDataSource::dataEvent(TDataEvent event, TField* field) {
  if (!Enabled) return;
  switch (event) {
    case deUpdateState:
      if (OnStateChange) OnStateChange(this);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    case deFieldChange:
      if (OnDataChange) OnDataChange(this, field);
      break;
    default:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
  }
}
