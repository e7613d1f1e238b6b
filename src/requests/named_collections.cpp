/*
 * Two name-keyed collections over sorted string lists, one storing plain object pointers and the
 * other storing interfaces wrapped in TInterfaceHolder objects. Both constructors run prepareList
 * before any lookup, and both getters go through objectOfKey, which raises on an absent key. The
 * setters search first, then replace the entry found or add a new one.
 */
#include "requests/named_collections.h"

#include "foundation/messaging/posted_objects.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Find relies on the sorted order, and dupError makes a second add of a present key raise, so a
// setter has to search before it adds.
void prepareList(TStringList& list) {
  list.SetSorted(true);
  list.SetDuplicates(dupError);
}

// The object stored under the name's key; absent: raises `absentText` + the key.
TObject* objectOfKey(const TStringList& list, const std::string& name, const char* absentText) {
  const std::string key = namedCollectionKey(name);
  int index = 0;
  if (!list.Find(key, index)) throw Exception(absentText + key);
  return list.GetObject(index);
}

}  // namespace

std::string namedCollectionKey(const std::string& name) { return AnsiUpperCase(Trim(name)); }

// --- TNamedObjectCollection ---

TNamedObjectCollection::TNamedObjectCollection() { prepareList(list_); }

TObject* TNamedObjectCollection::getNamedObject(const std::string& name) const {
  return objectOfKey(list_, name,
                     "(TNamedObjectCollection.getNamedObject) There is no object in the collection "
                     "with the key: ");
}

void TNamedObjectCollection::setNamedObject(const std::string& name, TObject* object) {
  const std::string key = namedCollectionKey(name);
  int index = 0;
  if (list_.Find(key, index))
    list_.PutObject(index, object);
  else
    list_.AddObject(key, object);
}

void TNamedObjectCollection::clear() { list_.Clear(); }

// --- TNamedInterfaceCollection ---

TNamedInterfaceCollection::TNamedInterfaceCollection() : list_(true) { prepareList(list_); }

TNamedInterfaceCollection::~TNamedInterfaceCollection() = default;

void TNamedInterfaceCollection::getNamedInterface(const std::string& name,
                                                  IPtr<IInterface>& intf) const {
  // The cast holds because setNamedInterface puts nothing but TInterfaceHolder objects into this
  // list.
  intf = static_cast<TInterfaceHolder*>(
             objectOfKey(list_, name,
                         "(TNamedObjectCollection.getNamedInterface) There is no interface in the "
                         "collection with the key: "))
             ->getInterface();
}

void TNamedInterfaceCollection::setNamedInterface(const std::string& name,
                                                  const IPtr<IInterface>& intf) {
  const std::string key = namedCollectionKey(name);
  auto* holder = new TInterfaceHolder(intf, IInterface::IID);
  int index = 0;
  if (list_.Find(key, index)) {
    TObject* old = list_.GetObject(index);
    // The slot gets the new holder before the old one is freed, so the list never points at a
    // deleted object.
    list_.PutObject(index, holder);
    delete old;
    return;
  }
  try {
    list_.AddObject(key, holder);
  } catch (...) {
    // After a failed add the list does not own the holder, so it is freed here before the
    // exception travels on.
    delete holder;
    throw;
  }
}

void TNamedInterfaceCollection::clear() { list_.Clear(); }
