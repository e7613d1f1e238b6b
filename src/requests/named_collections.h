#pragma once
// Named collections of a procedural call's parameters: objects (not owned) and interfaces (each
// held by a counted reference) under keys that are trimmed and upper-cased before any use, so
// " pass_me" and "PASS_ME" name one entry. Sorted; a key is there at most once. No lock: one
// thread at a time (the thread-safe parameter record locks around them).
#include <string>

#include "rtl/interfaces.h"
#include "rtl/object.h"
#include "rtl/strings.h"

// The key form of a parameter name: trimmed and upper-cased.
std::string namedCollectionKey(const std::string& name);

class TNamedObjectCollection : public TObject {
 public:
  RTL_CLASS_NAME(TNamedObjectCollection, TObject)
  TNamedObjectCollection();
  TNamedObjectCollection(const TNamedObjectCollection&) = delete;
  TNamedObjectCollection& operator=(const TNamedObjectCollection&) = delete;

  // An absent key raises "(TNamedObjectCollection.getNamedObject) There is no object in the
  // collection with the key: " + the key.
  TObject* getNamedObject(const std::string& name) const;
  // Adds the key or replaces its object (the object stays its owner's).
  void setNamedObject(const std::string& name, TObject* object);
  void clear();
  int count() const { return list_.Count(); }

 private:
  TStringList list_;
};

class TNamedInterfaceCollection : public TObject {
 public:
  RTL_CLASS_NAME(TNamedInterfaceCollection, TObject)
  TNamedInterfaceCollection();
  ~TNamedInterfaceCollection() override;
  TNamedInterfaceCollection(const TNamedInterfaceCollection&) = delete;
  TNamedInterfaceCollection& operator=(const TNamedInterfaceCollection&) = delete;

  // An absent key raises "(TNamedObjectCollection.getNamedInterface) There is no interface in
  // the collection with the key: " + the key.
  void getNamedInterface(const std::string& name, IPtr<IInterface>& intf) const;
  // A new key gets a new holder; an existing key's holder is replaced by one of the new
  // interface (the old interface is released).
  void setNamedInterface(const std::string& name, const IPtr<IInterface>& intf);
  // Frees every holder (releasing the interfaces) and empties the list.
  void clear();
  int count() const { return list_.Count(); }

 private:
  TStringList list_;  // owns its TInterfaceHolder objects
};
