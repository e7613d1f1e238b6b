#pragma once
// The call quartets of a procedural call: for each kind of value (Variants, objects,
// interfaces) the inputs, outputs, work values and return value of one call. Variant pairs are
// named by the trimmed, upper-cased parameter name; a new name is appended, an existing one has
// its value replaced. No lock: one thread at a time.
#include <memory>
#include <string>

#include "foundation/records/name_value_pairs.h"
#include "requests/named_collections.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"
#include "rtl/variant.h"

struct TNVP2CallQuartet {
  TDynamicNameVariantPairArray inputs;
  TDynamicNameVariantPairArray outputs;
  TDynamicNameVariantPairArray work;
  Variant returnValue;  // Unassigned: no return value
  void clear();
};

struct TObjectCallQuartet {
  TNamedObjectCollection inputs;
  TNamedObjectCollection outputs;
  TNamedObjectCollection work;
  TObject* returnValue = nullptr;  // not owned
  void clear();
};

struct TInterfaceCallQuartet {
  TNamedInterfaceCollection inputs;
  TNamedInterfaceCollection outputs;
  TNamedInterfaceCollection work;
  IPtr<IInterface> returnValue;
  void clear();
};

// --- the pairs of one quartet member ---
// An absent name raises "(TNamedObjectCollection.getAryVariant) There is no name-variant pair in
// the collection with the key: " + the key.
void getCallVariant(const TDynamicNameVariantPairArray& pairs, const std::string& name,
                    Variant& value);
void setCallVariant(TDynamicNameVariantPairArray& pairs, const std::string& name,
                    const Variant& value);
bool isCallVariantPresent(const TDynamicNameVariantPairArray& pairs, const std::string& name);
// Present: value := value + text (Variant addition, so texts are concatenated); absent: the
// text becomes the value. `value` is the new value.
void appendToCallVariant(TDynamicNameVariantPairArray& pairs, const std::string& name,
                         const std::string& text, Variant& value);
// The same on a return value, present when it is not Unassigned.
void appendToCallReturnValue(Variant& returnValue, const std::string& text, Variant& value);
