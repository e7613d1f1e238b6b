#pragma once
// Keyed containers: an owning object container under text keys that loads and saves its items
// as text lines, a locked key-to-interface map with trimmed upper-case keys, the operation-state
// collection built on it, and a first-in first-out queue of strings.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "foundation/records/error_objects.h"
#include "plat/critical_section.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"
#include "rtl/strings.h"

// --- object container ---

// An item of a TObjectContainer: it writes itself as one text line and reads itself back.
class TObjectContained : public TObject {
 public:
  RTL_CLASS_NAME(TObjectContained, TObject)
  TObjectContained() = default;
  TObjectContained(const TObjectContained&) = delete;
  TObjectContained& operator=(const TObjectContained&) = delete;

  virtual void SaveToString(std::string& text) = 0;
  virtual void loadFromString(const std::string& text) = 0;
  virtual bool isSameAs(TObjectContained* other) = 0;
  virtual TObjectContained* clone() = 0;
};

// The item class of a container: makes a new, empty item (the parameterless constructor).
using TObjectContainedClass = TObjectContained* (*)();
template <class T>
TObjectContained* newObjectContained() {
  return new T();
}

// Owns its items under the keys that getKey gives, sorted without regard to letter case;
// a duplicate key is refused while sorted. Not locked: one thread uses it.
class TObjectContainer : public TObject {
 public:
  RTL_CLASS_NAME(TObjectContainer, TObject)
  // itemClass makes the objects that loading creates (nullptr: the container cannot load).
  explicit TObjectContainer(TObjectContainedClass itemClass);
  ~TObjectContainer() override;
  TObjectContainer(const TObjectContainer&) = delete;
  TObjectContainer& operator=(const TObjectContainer&) = delete;

  virtual void onBeforeDelete(TObjectContained* object);  // empty here
  virtual bool skipOnSave(TObjectContained* object);      // false here
  // Replaces the items by one per non-blank (trimmed) line. Keys are not checked for
  // duplicates while loading; the items read before a failure stay.
  virtual void loadFromStrings(const TStrings& lines);
  virtual void clear();  // frees every item
  // One line per item in key order (without the skipped ones); overwrites the file.
  // Raises EFCreateError when the file cannot be written.
  virtual void saveToFile(const std::string& fileName);
  // Remembers the file name; a missing file raises EFOpenError.
  virtual void loadFromFile(const std::string& fileName);
  virtual void loadFromString(const std::string& text);  // forgets the file name
  virtual void getKey(TObjectContained* object, std::string& key) = 0;
  virtual TObjectContained* findObject(const std::string& key);  // nullptr when absent

  // Takes ownership of the object; a duplicate key raises EStringListError "String list does
  // not allow duplicates" and the object stays the caller's.
  void add(TObjectContained* object);
  // `delete` in the design. onBeforeDelete, then the entry is removed and the object freed.
  void Delete(const std::string& key);
  int getCount() const;
  TObjectContained* getObjectByNdx(int index) const;  // position in key order
  const std::string& getFileName() const { return fileName_; }

 protected:
  TStringList& entries() { return list_; }

 private:
  void validateIndex(int index, const std::string& where) const;

  TStringList list_;
  TObjectContainedClass itemClass_;
  std::string fileName_;
};

// --- key-to-interface map ---

// A map from trimmed, upper-cased keys to counted interface references, in key order. Any
// thread may use it; every operation holds the (re-entrant) lock for its whole run.
class TStringListForInterfaces : public TObject {
 public:
  RTL_CLASS_NAME(TStringListForInterfaces, TObject)
  TStringListForInterfaces() = default;
  ~TStringListForInterfaces() override;  // releases every held reference
  TStringListForInterfaces(const TStringListForInterfaces&) = delete;
  TStringListForInterfaces& operator=(const TStringListForInterfaces&) = delete;

  // A key already present raises "(TStringListForInterfaces.Add) Duplicate key: " + KEY.
  virtual void Add(const std::string& key, const IPtr<IInterface>& intf);
  // False (or the "Key does not exist" error when raiseIfMissing) for an absent key.
  virtual bool Remove(const std::string& key, bool raiseIfMissing);
  // True when the key was present (its old reference released); an absent key raises when
  // raiseIfMissing, else is added. Result false when it was added.
  virtual bool Replace(const std::string& key, const IPtr<IInterface>& intf, bool raiseIfMissing);
  // True and a counted reference when present; false and nil otherwise.
  virtual bool find(const std::string& key, IPtr<IInterface>& intf);

  int getCount();

  // Trimmed and upper-cased; an empty result raises "(" + caller + "::prepKey) Key is empty.".
  static std::string prepKey(std::string_view key, std::string_view caller);

 protected:
  // Holds the container's lock for a scope (derived classes join several calls under it).
  class TLock : public TCriticalSectionGuard {
   public:
    explicit TLock(TStringListForInterfaces& owner) : TCriticalSectionGuard(owner.lock_) {}
  };
  // Visits the entries in key order under the lock.
  void forEachEntry(
      const std::function<void(const std::string& key, const IPtr<IInterface>& intf)>& visit);

 private:
  struct KeyLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };

  TCriticalSection lock_;
  std::map<std::string, IPtr<IInterface>, KeyLess> entries_;
};

// --- operation states ---

// Operation name -> IOperationState, under the map's lock.
class TOperationStateCollection : public TStringListForInterfaces {
 public:
  RTL_CLASS_NAME(TOperationStateCollection, TStringListForInterfaces)
  void addOpState(const std::string& key, const IPtr<IOperationState>& opState);
  // False and nil when absent; an entry that is not an IOperationState raises.
  bool findOpState(const std::string& key, IPtr<IOperationState>& opState);
  // Removes the key's entry when present, then adds.
  void replaceOpState(const std::string& key, const IPtr<IOperationState>& opState);
};

// --- queue of strings ---

// Strings in the order pushed; pop takes the oldest. Not locked: one thread uses it.
class TStackOfStrings : public TObject {
 public:
  RTL_CLASS_NAME(TStackOfStrings, TObject)
  void push(const std::string& text);
  // Takes the oldest entry; on an empty stack text is cleared and the result is false.
  bool pop(std::string& text);
  // An index outside 0..count-1 raises "(TStackOfStrings.getStackString) Invalid index: <i>.".
  void getStackString(int index, std::string& text) const;
  bool isValidIndex(int index) const;
  int getCount() const { return int(entries_.size()); }

 private:
  std::deque<std::string> entries_;
};
