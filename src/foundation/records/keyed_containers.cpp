/*
 * Keeps values under text keys: owned items in a sorted string list that is loaded from and saved
 * to text lines, and counted interface references in a locked map. In the item container the load
 * calls end in loadFromStrings, which builds an item from each line, asks getKey for its key and
 * then appends it. The map prepares keys with prepKey and takes its lock again in nested calls, so
 * a combined operation is one step for other threads. Operation states add a type check on top of
 * the map, and a plain string queue stands apart.
 */
#include "foundation/records/keyed_containers.h"

#include <memory>
#include <utility>

#include "plat/errors.h"
#include "plat/files.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

// --- TObjectContainer ---

TObjectContainer::TObjectContainer(TObjectContainedClass itemClass)
    : list_(/*ownsObjects=*/true), itemClass_(itemClass) {
  // The list refuses duplicates only while it is sorted, so this setting has no effect during
  // loading, which turns sorting off.
  list_.SetDuplicates(dupError);
  list_.SetCaseSensitive(false);
  list_.SetSorted(true);
}

TObjectContainer::~TObjectContainer() { TObjectContainer::clear(); }

void TObjectContainer::onBeforeDelete(TObjectContained*) {}

bool TObjectContainer::skipOnSave(TObjectContained*) { return false; }

void TObjectContainer::loadFromStrings(const TStrings& lines) {
  clear();
  // With sorting off, lines are appended in the order read and equal keys are not refused. The
  // list must be sorted again on every way out, failure included, because Delete searches it with
  // Find.
  list_.SetSorted(false);
  list_.BeginUpdate();
  auto restore = [this] {
    list_.EndUpdate();
    list_.SetSorted(true);  // sorts what was read
  };
  try {
    for (int i = 0; i < lines.Count(); ++i) {
      std::string line = Trim(lines[i]);
      if (line.empty()) continue;
      // Tested only for a non-blank line, so a container without an item class still accepts blank
      // text and ends up empty.
      if (!itemClass_)
        throw Exception("(TObjectContainer.loadFromStrings) The item class is not assigned.");
      // The pointer owns the item until the list has taken it, so a failure in parsing, getKey or
      // AddObject frees it. The key is asked for last because getKey needs the filled item.
      std::unique_ptr<TObjectContained> object(itemClass_());
      object->loadFromString(line);
      std::string key;
      getKey(object.get(), key);
      list_.AddObject(key, object.get());
      object.release();
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TObjectContainer::clear() { list_.Clear(); }

void TObjectContainer::saveToFile(const std::string& fileName) {
  // The whole text is gathered before the file is written, so an item that raises in SaveToString
  // leaves an existing file as it was.
  TStringList lines;
  for (int i = 0; i < list_.Count(); ++i) {
    auto* object = static_cast<TObjectContained*>(list_.Objects(i));
    if (!object)
      throw Exception("(TObjectContainer.saveToFile) NULL voice command to script record found.");
    if (skipOnSave(object)) continue;
    std::string text;
    object->SaveToString(text);
    lines.Add(text);
  }
  if (!plat::writeWholeFile(fileName, lines.Text())) {
    // Read before the message is built, since later calls may overwrite the code. When it is 0, a
    // fixed code still gives the message a text.
    DWORD err = GetLastError();
    throw EFCreateError("Cannot create file \"" + fileName + "\". " +
                        SysErrorMessage(err ? err : 5));
  }
}

void TObjectContainer::loadFromFile(const std::string& fileName) {
  // Set before reading, so getFileName names the file even when opening fails. The old items stay
  // in that case, because loadFromStrings, which clears them, is not reached.
  fileName_ = fileName;
  std::string data;
  if (!plat::readWholeFile(fileName, data)) {
    DWORD err = GetLastError();
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + SysErrorMessage(err ? err : 2));
  }
  TStringList lines;
  lines.SetText(data);
  loadFromStrings(lines);
}

void TObjectContainer::loadFromString(const std::string& text) {
  fileName_.clear();
  TStringList lines;
  lines.SetText(text);
  loadFromStrings(lines);
}

TObjectContained* TObjectContainer::findObject(const std::string& key) {
  int index = 0;
  if (list_.Sorted()) {
    if (!list_.Find(key, index)) return nullptr;
  } else {
    index = list_.IndexOf(key);  // only while an item reads itself during loading
    if (index < 0) return nullptr;
  }
  return static_cast<TObjectContained*>(list_.Objects(index));
}

void TObjectContainer::add(TObjectContained* object) {
  std::string key;
  // The key is taken once, here. An item whose key changes later stays filed under the old one.
  getKey(object, key);
  list_.AddObject(key, object);
}

void TObjectContainer::Delete(const std::string& key) {
  int index = 0;
  if (!list_.Find(key, index))
    throw Exception("(TObjectContainer.delete) There is no object with the ID: " + key + ".");
  // The hook runs while the object is still listed and alive. If it removes the entry itself, the
  // second search fails and nothing more is deleted.
  onBeforeDelete(static_cast<TObjectContained*>(list_.Objects(index)));
  // onBeforeDelete may have changed the list: look the key up again.
  if (list_.Find(key, index)) list_.Delete(index);
}

int TObjectContainer::getCount() const { return list_.Count(); }

TObjectContained* TObjectContainer::getObjectByNdx(int index) const {
  validateIndex(index, "");
  return static_cast<TObjectContained*>(list_.Objects(index));
}

void TObjectContainer::validateIndex(int index, const std::string& where) const {
  if (index < 0 || index >= list_.Count())
    throw Exception("(TObjectContainer.validateIndex -> [" + where +
                    "]) Invalid index: " + IntToStr(index) + ".");
}

// --- TStringListForInterfaces ---

bool TStringListForInterfaces::KeyLess::operator()(const std::string& a,
                                                   const std::string& b) const {
  return AnsiCompareText(a, b) < 0;
}

TStringListForInterfaces::~TStringListForInterfaces() {
  decltype(entries_) held;
  {
    TLock guard(*this);
    held.swap(entries_);
  }
  // Released outside the lock: a last release may run code that uses other locks.
}

std::string TStringListForInterfaces::prepKey(std::string_view key, std::string_view caller) {
  std::string prepared = AnsiUpperCase(Trim(key));
  if (prepared.empty()) throw Exception("(" + std::string(caller) + "::prepKey) Key is empty.");
  return prepared;
}

void TStringListForInterfaces::Add(const std::string& key, const IPtr<IInterface>& intf) {
  TLock guard(*this);
  std::string k = prepKey(key, "TStringListForInterfaces.Add");
  // try_emplace leaves an existing entry alone, so a refused duplicate does not disturb the stored
  // reference.
  auto [it, added] = entries_.try_emplace(k, intf);
  if (!added) throw Exception("(TStringListForInterfaces.Add) Duplicate key: " + k);
}

bool TStringListForInterfaces::Remove(const std::string& key, bool raiseIfMissing) {
  IPtr<IInterface> old;  // released after the lock is left (declared before the guard)
  TLock guard(*this);
  std::string k = prepKey(key, "TStringListForInterfaces.Remove");
  auto it = entries_.find(k);
  if (it == entries_.end()) {
    if (raiseIfMissing)
      throw Exception("(TStringListForInterfaces.Remove) Key does not exist: " + k);
    return false;
  }
  old = std::move(it->second);
  entries_.erase(it);
  return true;
}

bool TStringListForInterfaces::Replace(const std::string& key, const IPtr<IInterface>& intf,
                                       bool raiseIfMissing) {
  // The lock is held across Remove and Add, which enter it again, so no other thread can see the
  // key missing in between.
  TLock guard(*this);
  std::string k = prepKey(key, "TStringListForInterfaces.Replace");
  bool found = entries_.count(k) != 0;
  if (found)
    Remove(k, true);
  else if (raiseIfMissing)
    throw Exception("(TStringListForInterfaces.Remove) Key does not exist: " + k);
  Add(k, intf);
  return found;
}

bool TStringListForInterfaces::find(const std::string& key, IPtr<IInterface>& intf) {
  IPtr<IInterface> previous = std::move(intf);  // the caller's old reference, released last
  intf.reset();
  TLock guard(*this);
  std::string k = prepKey(key, "TStringListForInterfaces.find");
  auto it = entries_.find(k);
  if (it == entries_.end()) return false;
  // Copied under the lock, so the caller has its own counted reference before another thread can
  // remove the entry.
  intf = it->second;
  return true;
}

int TStringListForInterfaces::getCount() {
  TLock guard(*this);
  return int(entries_.size());
}

void TStringListForInterfaces::forEachEntry(
    const std::function<void(const std::string& key, const IPtr<IInterface>& intf)>& visit) {
  TLock guard(*this);
  // visit may call back into the map on the same thread, but it must not remove the entry it is
  // given: the loop's iterator would become invalid.
  for (const auto& [key, intf] : entries_) visit(key, intf);
}

// --- TOperationStateCollection ---

void TOperationStateCollection::addOpState(const std::string& key,
                                           const IPtr<IOperationState>& opState) {
  TLock guard(*this);
  Add(key, IPtr<IInterface>(opState.get()));
}

bool TOperationStateCollection::findOpState(const std::string& key,
                                            IPtr<IOperationState>& opState) {
  opState.reset();
  TLock guard(*this);
  IPtr<IInterface> intf;
  if (!find(key, intf)) return false;
  // The inherited Add takes any interface, so the type of the entry has to be tested here.
  if (!Supports<IOperationState>(intf.get(), opState))
    throw Exception(
        "(TOperationStateCollection.findOpState) The returned interface object does not support "
        "IOperationState.  Key: " +
        key);
  return true;
}

void TOperationStateCollection::replaceOpState(const std::string& key,
                                               const IPtr<IOperationState>& opState) {
  IPtr<IInterface> existing;  // released after the lock is left
  TLock guard(*this);
  // While existing holds a reference, the release in Remove cannot be the last one for the old
  // state.
  if (find(key, existing)) Remove(key, true);
  addOpState(key, opState);
}

// --- TStackOfStrings ---

void TStackOfStrings::push(const std::string& text) { entries_.push_back(text); }

bool TStackOfStrings::pop(std::string& text) {
  text.clear();
  if (entries_.empty()) return false;
  // push appends at the back and pop takes the front: after pushing "a" and then "b", pop gives
  // "a", and index 0 becomes "b".
  text = std::move(entries_.front());
  entries_.pop_front();
  return true;
}

void TStackOfStrings::getStackString(int index, std::string& text) const {
  if (!isValidIndex(index))
    throw Exception("(TStackOfStrings.getStackString) Invalid index: " + IntToStr(index) + ".");
  text = entries_[size_t(index)];
}

bool TStackOfStrings::isValidIndex(int index) const { return index >= 0 && index < getCount(); }
