#pragma once
// The record type of the system: an ordered set of named Variant values that can be posted to a
// window, written as NVP2 text and written to and read from a JSON object text. Names are
// case-sensitive; "SelfClassName" (in any case) is reserved and set by the constructor.
// JSON texts are UTF-8: the writer converts the 8-bit names and texts, the reader converts
// back and refuses a character that Windows-1252 cannot hold.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/name_value_pairs.h"
#include "rtl/exception.h"
#include "rtl/variant.h"

class TCriticalSection;

inline constexpr const char* AA_SELF_CLASS_NAME = "SelfClassName";
// How a Null value is written in JSON.
inline constexpr const char* AA_JSON_NULL_MARKER = "varNull(61195F56-16CF-463D-A064-4A860065C05C)";
// Growth is refused for an index at or above this.
inline constexpr int32_t AA_MAX_CAPACITY_LIMIT = 1000;

// True for "SelfClassName" in any letter case.
bool isSelfClassNameField(std::string_view name);

class EAA_VariableNotFound : public Exception {
 public:
  EAA_VariableNotFound(std::string variableName, std::string message)
      : Exception(std::move(message)), VariableName(std::move(variableName)) {}
  RTL_EXCEPTION_BODY(EAA_VariableNotFound, Exception)
  std::string VariableName;
};

class IIteratorForLists : public virtual IInterface {
 public:
  RTL_INTERFACE(IIteratorForLists, "{8871F2CB-0D34-41AE-A97F-6B5C34CA66D8}")
  virtual int32_t getIndex() = 0;
  virtual void setIndex(int32_t index) = 0;
  virtual int32_t getIterationCount() = 0;
  virtual void getName(std::string& name) = 0;
  virtual void setName(const std::string& name) = 0;
  virtual bool isBeforeFirst() = 0;
  virtual void reset() = 0;
  virtual bool next() = 0;
};

class IAssociativeArrayIterator : public virtual IIteratorForLists {
 public:
  RTL_INTERFACE(IAssociativeArrayIterator, "{B31BB153-D2D3-42FD-AC74-2E8E96CAE82F}")
  virtual void getIterValue(TNameVariantPair& pair) = 0;
  virtual void getRawIterValue(TNameVariantPair& pair) = 0;
};

class IAssociativeArray : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IAssociativeArray, "{7B72CC49-DA75-44EE-8350-CB70F6CBB271}")
  virtual void getVariable(std::string_view name, Variant& value) = 0;
  virtual void setVariable(std::string_view name, const Variant& value) = 0;
  virtual void getAsNvp2String(std::string& text) = 0;
  virtual void setFromNvp2String(const std::string& text) = 0;
  virtual void getNameVariantPairsCopy(TDynamicNameVariantPairArray& pairs) = 0;
  // The used pairs (the storage is trimmed to the count first).
  virtual void getNameVariantPairs(TDynamicNameVariantPairArray& pairs) = 0;
  virtual bool getStrictNames() = 0;
  virtual void toNameValueText(std::string& text) = 0;
  virtual void toNameValueText2(std::string& text) = 0;
  virtual void getPairByIndex(int32_t index, TNameVariantPair& pair) = 0;
  virtual void getNvpByNdx(int32_t index, TNameVariantPair& pair) = 0;
  // The number of pairs (this is also the posted object's counter slot).
  int32_t getCount() override = 0;
  virtual void getObjectAsJson(std::string& text) = 0;
  virtual void setObjectFromJson(const std::string& text) = 0;
  virtual void getChildAssociativeArray(std::string_view name, IPtr<IAssociativeArray>& child) = 0;
  virtual bool getChildAssociativeArray(std::string_view name) = 0;
  virtual void getSelfClassName(std::string& text) = 0;
  virtual int32_t addOrReplaceVariable(std::string_view name, const Variant& value) = 0;
  virtual bool variableExists(std::string_view name) = 0;
  virtual bool isVariableEqualTo(std::string_view name, const Variant& value) = 0;
  virtual void getIterator(IPtr<IAssociativeArrayIterator>& iterator) = 0;
  virtual bool isEqual(const IPtr<IAssociativeArray>& other) = 0;
  virtual void merge(const IPtr<IAssociativeArray>& source) = 0;
  virtual void setNameVariantPairs(const TDynamicNameVariantPairArray& pairs) = 0;
};

class TAssociativeArray : public TPostMessageUserData, public virtual IAssociativeArray {
 public:
  RTL_CLASS_NAME(TAssociativeArray, TPostMessageUserData)

  TAssociativeArray(bool strictNames, int32_t initialCapacity, bool threadSafe);
  // Strict, capacity 10, not thread-safe; then adds the one variable.
  TAssociativeArray(std::string_view name, const Variant& value);
  // Strict, capacity 10, not thread-safe; holds exactly the given pairs.
  explicit TAssociativeArray(TDynamicNameVariantPairArray pairs);
  // Strict, capacity 10, not thread-safe; the label is not kept.
  explicit TAssociativeArray(const std::string& label);
  explicit TAssociativeArray(const char* label) : TAssociativeArray(std::string(label)) {}

  // --- IAssociativeArray ---
  void getVariable(std::string_view name, Variant& value) override;
  void setVariable(std::string_view name, const Variant& value) override;
  void getAsNvp2String(std::string& text) override;
  void setFromNvp2String(const std::string& text) override;
  void getNameVariantPairsCopy(TDynamicNameVariantPairArray& pairs) override;
  void getNameVariantPairs(TDynamicNameVariantPairArray& pairs) override;
  bool getStrictNames() override { return strictNames_; }
  void toNameValueText(std::string& text) override;
  void toNameValueText2(std::string& text) override { toNameValueText(text); }
  void getPairByIndex(int32_t index, TNameVariantPair& pair) override;
  void getNvpByNdx(int32_t index, TNameVariantPair& pair) override;
  int32_t getCount() override;
  void getObjectAsJson(std::string& text) override;
  void setObjectFromJson(const std::string& text) override;
  void getChildAssociativeArray(std::string_view name, IPtr<IAssociativeArray>& child) override;
  bool getChildAssociativeArray(std::string_view name) override;
  void getSelfClassName(std::string& text) override;
  int32_t addOrReplaceVariable(std::string_view name, const Variant& value) override;
  bool variableExists(std::string_view name) override;
  bool isVariableEqualTo(std::string_view name, const Variant& value) override;
  void getIterator(IPtr<IAssociativeArrayIterator>& iterator) override;
  // Same names with the same values, in any order; child arrays compare by their contents.
  bool isEqual(const IPtr<IAssociativeArray>& other) override;
  void merge(const IPtr<IAssociativeArray>& source) override;
  void setNameVariantPairs(const TDynamicNameVariantPairArray& pairs) override;

  // --- further operations ---
  bool isSelfClassNameMatch(const IPtr<IAssociativeArray>& other);
  bool allVariablesHaveValues();
  void getVariableByPropertyNdx(int32_t index, Variant& value);
  int32_t getIntegerByPropertyNdx(int32_t index);
  virtual void getPropertyNameByNdx(int32_t index, std::string& name);
  // child := the array that a varUnknown value holds, else nil.
  static void variantToAssociativeArray(const Variant& value, IPtr<IAssociativeArray>& child);
  // The name of the entry whose integer is `index`; `className` goes into the errors.
  static void findPropertyName(const TDynamicIntegerStringPairArray& table, int32_t index,
                               std::string& name, std::string_view className);

  // --- without the lock: for callers that hold it ---
  virtual int32_t doAddOrReplaceVariable(std::string_view name, const Variant& value);
  void doGetVariable(std::string_view name, Variant& value);
  void doSetVariable(std::string_view name, const Variant& value);
  void doGetObjectAsJson(std::string& text);
  void doSetObjectFromJson(const std::string& text);
  void doMerge(const IPtr<IAssociativeArray>& source);
  void doGrowArray(int32_t neededIndex);
  int32_t findVariableIndex(std::string_view name) const;

  // The array's own lock (re-entrant); no-ops for arrays that are not thread-safe.
  void lockArray();
  void unlockArray();
  bool isThreadSafe() const { return lock_ != nullptr; }

 protected:
  // For derived records: `selfClassName` is stored as "SelfClassName" (pass the class's name).
  TAssociativeArray(std::string_view selfClassName, bool strictNames, int32_t initialCapacity,
                    bool threadSafe);
  ~TAssociativeArray() override;

  // Extra members merged into getObjectAsJson's output; "{}" for none. An 8-bit text, made
  // UTF-8 by the writer.
  virtual void getAdditionalJson(std::string& text);
  // The JSON value text of a value that the writer cannot write itself; the base raises. An
  // 8-bit text, made UTF-8 by the writer.
  virtual void translateVarUnknown_json(const TNameVariantPair& pair, std::string& text);
  // Merges the members of `second` into `first` (both UTF-8 JSON object texts).
  static std::string mergeJsonStrings(const std::string& first, const std::string& second);

 private:
  friend struct AssociativeArrayJson;
  class Guard;
  int32_t storePair(std::string_view name, const Variant& value);
  void adoptPairs(TDynamicNameVariantPairArray pairs);
  void trimStorage();

  bool strictNames_;
  std::unique_ptr<TCriticalSection> lock_;
  int32_t initialCapacity_;
  bool classNameSealed_ = false;
  TDynamicNameVariantPairArray pairs_;
  int32_t highIndex_ = -1;
};

// A record of fixed shape: integer indexes map to its field names.
class TAAWithIndexedProperties : public TAssociativeArray {
 public:
  RTL_CLASS_NAME(TAAWithIndexedProperties, TAssociativeArray)
  explicit TAAWithIndexedProperties(const TDynamicIntegerStringPairArray& propertyNames);
  void getPropertyNameByNdx(int32_t index, std::string& name) override;

 protected:
  TAAWithIndexedProperties(std::string_view selfClassName,
                           const TDynamicIntegerStringPairArray& propertyNames);

 private:
  TDynamicIntegerStringPairArray propertyNames_;
};

class TIteratorForLists : public TInterfacedObject, public virtual IIteratorForLists {
 public:
  explicit TIteratorForLists(std::string_view name);
  int32_t getIndex() override { return index_; }
  void setIndex(int32_t index) override { index_ = index; }
  int32_t getIterationCount() override { return iterationCount_; }
  void getName(std::string& name) override { name = name_; }
  void setName(const std::string& name) override;
  bool isBeforeFirst() override { return index_ == -1; }
  void reset() override;
  bool next() override;
  virtual bool moveNext() = 0;

 protected:
  int32_t index_ = -1;

 private:
  int32_t iterationCount_ = 0;
  std::string name_;
};

class TAssociativeArrayIterator : public TIteratorForLists,
                                  public virtual IAssociativeArrayIterator {
 public:
  explicit TAssociativeArrayIterator(const IPtr<IAssociativeArray>& array);
  bool moveNext() override;
  void getIterValue(TNameVariantPair& pair) override;
  void getRawIterValue(TNameVariantPair& pair) override;

 private:
  IPtr<IAssociativeArray> array_;
};

// The program's arguments as an array that holds exactly the parsed pairs.
void commandLineToAssociativeArray(IPtr<IAssociativeArray>& args);
