#pragma once
// The data-set base: a cursor over records, fields addressed by name whose values are Variants,
// the inactive/browse/edit/insert states, posting, cancelling and deleting, and data-change
// notification of the attached data sources (held back while controls are disabled). The
// records themselves belong to a descendant, reached through the Internal* hooks.
// GUI thread only (a descendant may add its own lock); the base never touches files.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/exception.h"
#include "rtl/variant.h"
#include "vcl/component.h"

RTL_DECLARE_EXCEPTION(EDatabaseError, Exception)

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };
enum TFieldType { ftUnknown, ftString, ftInteger, ftBoolean, ftFloat, ftDate, ftTime, ftDateTime };
enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deUpdateRecord,
  deUpdateState
};

class TDataSet;
class TDataSource;

struct TFieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  int FieldNo = 0;  // 1-based
};

class TFieldDefs {
 public:
  TFieldDef& Add(const std::string& name, TFieldType type, int size);
  void Clear() { defs_.clear(); }
  int Count() const { return int(defs_.size()); }
  const TFieldDef& Items(int index) const;
  // -1 when absent; names compared without regard to case.
  int IndexOf(std::string_view name) const;

 private:
  std::vector<TFieldDef> defs_;
};

// A column of the open dataset; reads and writes go to the dataset's active record.
class TField : public TObject {
 public:
  RTL_CLASS_NAME(TField, TObject)
  TField(TDataSet* dataSet, const TFieldDef& def, int index);

  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int Size() const { return size_; }
  int FieldNo() const { return index_ + 1; }
  int Index() const { return index_; }
  TDataSet* DataSet() const { return dataSet_; }

  // Null where the record has no value (or there is no record).
  Variant Value() const;
  // Needs the edit or insert state: raises EDatabaseError "Dataset not in edit or insert mode".
  void SetValue(const Variant& value);
  bool IsNull() const { return VarIsNull(Value()); }
  std::string AsString() const { return VarToStr(Value()); }
  void SetAsString(const std::string& s) { SetValue(Variant(s)); }
  // Null reads as 0, 0.0, false and 0 here.
  int32_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;

 private:
  TDataSet* dataSet_;
  std::string name_;
  TFieldType type_;
  int size_;
  int index_;
};

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

class TDataSet : public TComponent {
 public:
  RTL_CLASS_NAME(TDataSet, TComponent)
  explicit TDataSet(TComponent* owner);
  // A descendant closes itself in its own destructor; the base only lets go of its sources.
  ~TDataSet() override;

  // --- opening ---
  bool Active() const { return state_ != dsInactive; }
  void SetActive(bool active) { active ? Open() : Close(); }
  // Failures of InternalOpen leave the dataset closed.
  void Open();
  // Pending edits are cancelled first. When InternalClose fails the dataset stays open.
  void Close();
  TDataSetState State() const { return state_; }

  // --- fields ---
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  const TFieldDefs& FieldDefs() const { return fieldDefs_; }
  int FieldCount() const { return int(fields_.size()); }
  TField* Fields(int index) const;
  TField* FindField(std::string_view name) const;  // nullptr when absent
  // Raises EDatabaseError "Field '<name>' not found".
  TField* FieldByName(std::string_view name) const;
  Variant FieldValue(std::string_view name) const { return FieldByName(name)->Value(); }
  void SetFieldValue(std::string_view name, const Variant& v) { FieldByName(name)->SetValue(v); }
  // The field names in field order.
  std::vector<std::string> FieldNames() const;

  // --- cursor ---
  void First();
  void Next();
  void Prior();
  void Last();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return recIdx_ < 0; }
  // The records the cursor can stand on (all of them unless a filter hides some).
  virtual int RecordCount() const;
  // 1-based index of the current record among all records; 0 without one.
  virtual int RecNo() const { return recIdx_ + 1; }
  // A number outside the records is ignored; a hidden record raises EDatabaseError.
  virtual void SetRecNo(int recNo);
  // Puts the cursor back on a record that can be shown: the current one, else the next shown
  // one, else the one before.
  void Resync();
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool filtered);
  // Searches the shown records from the first; fields separated by ";" (or ","), values one
  // Variant or a Variant array. Moves there and answers true, or leaves the cursor.
  virtual bool Locate(const std::string& keyFields, const Variant& keyValues,
                      TLocateOptions options);

  // --- editing ---
  void Edit();    // on an empty dataset: Insert
  void Insert();  // a new record before the current one
  void Append();  // a new record after the last
  void Post();
  void Cancel();
  void Delete();
  // Asks the attached sources to put their editors' values into the record (deUpdateRecord).
  void UpdateRecord();
  // Posts a pending edit (edit or insert state); raises when inactive.
  void CheckBrowseMode();
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

  // --- attached controls ---
  void DisableControls() { ++disableCount_; }
  // The last EnableControls sends one deDataSetChange when anything was held back.
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // A field of the active record changed (sends deFieldChange).
  void DataEvent(TDataEvent event, TField* field);

 protected:
  friend class TField;
  friend class TDataSource;

  // Reads the definitions into FieldDefs and the records; the fields are made after it.
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  // Number of records in storage, hidden ones included.
  virtual int InternalRecordCount() const = 0;
  // Whether the record at an index is hidden while Filtered is set.
  virtual bool InternalRecordHidden(int) const { return false; }
  virtual Variant GetFieldData(const TField& field) = 0;
  virtual void SetFieldData(const TField& field, const Variant& value) = 0;
  // Copies the current record into the edit record.
  virtual void InternalEdit() = 0;
  // Prepares the new record of the insert state (the state is already dsInsert).
  virtual void InternalInitRecord(int insertAt, bool append) = 0;
  // Stores the edit or new record; answers the index it now has. Raises when refused (the
  // state stays as it is).
  virtual int InternalPost(int insertAt) = 0;
  virtual void InternalCancel() {}
  virtual void InternalDelete(int index) = 0;
  virtual bool CanModify() const { return !readOnly_; }

  // The index of the current record, -1 without one.
  int CurrentIndex() const { return recIdx_; }
  // Stands on the record at an index (which the caller checked) and notifies.
  void SetCurrentIndex(int index);
  // Sets the flag without moving the cursor.
  void SetFilteredFlag(bool filtered) { filtered_ = filtered; }
  bool IsHidden(int index) const { return filtered_ && InternalRecordHidden(index); }

 private:
  void setState(TDataSetState state);
  void checkActive() const;
  void checkCanModify() const;
  void beginInsert(bool append);
  int nextShown(int from, int step) const;
  void createFields();
  void attach(TDataSource* source);
  void detach(TDataSource* source);

  TDataSetState state_ = dsInactive;
  TFieldDefs fieldDefs_;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<TDataSource*> sources_;
  int recIdx_ = -1;
  int insertAt_ = 0;
  bool bof_ = true;
  bool eof_ = true;
  bool filtered_ = false;
  bool readOnly_ = false;
  int disableCount_ = 0;
  bool pendingChange_ = false;
};

using TDataChangeEvent = std::function<void(TObject* Sender, TField* Field)>;

// Connects a dataset to the controls that show it: they hear of scrolling, record and field
// changes (OnDataChange), state changes (OnStateChange) and are asked for their editors'
// values before a post (OnUpdateData).
class TDataSource : public TComponent {
 public:
  RTL_CLASS_NAME(TDataSource, TComponent)
  explicit TDataSource(TComponent* owner);
  ~TDataSource() override;

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  TDataSetState State() const { return dataSet_ ? dataSet_->State() : dsInactive; }
  bool Enabled = true;

  TDataChangeEvent OnDataChange;
  TNotifyEvent OnStateChange;
  TNotifyEvent OnUpdateData;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TDataSet;
  void dataEvent(TDataEvent event, TField* field);

  TDataSet* dataSet_ = nullptr;
};
