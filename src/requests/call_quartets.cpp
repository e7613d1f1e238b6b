/*
 * Stores and looks up the values that travel with one call. The pair functions turn a name into
 * its key first and then search the array, so reading, setting, testing and appending agree on
 * which pair is meant. The append functions also hand back the new total. The clear methods let a
 * quartet be reused for the next call.
 */
#include "requests/call_quartets.h"

#include "rtl/exception.h"

void TNVP2CallQuartet::clear() {
  inputs.clear();
  outputs.clear();
  work.clear();
  returnValue = Unassigned();
}

void TObjectCallQuartet::clear() {
  inputs.clear();
  outputs.clear();
  work.clear();
  // Only the pointer is dropped; the object lives on with its owner.
  returnValue = nullptr;
}

void TInterfaceCallQuartet::clear() {
  inputs.clear();
  outputs.clear();
  work.clear();
  returnValue.reset();
}

namespace {

int findCallVariant(const TDynamicNameVariantPairArray& pairs, const std::string& key) {
  return findNameVariantPair(key, pairs, false);
}

}  // namespace

void getCallVariant(const TDynamicNameVariantPairArray& pairs, const std::string& name,
                    Variant& value) {
  const std::string key = namedCollectionKey(name);
  const int at = findCallVariant(pairs, key);
  // A negative index means not found. The exception leaves the caller's value unchanged.
  if (at < 0)
    throw Exception(
        "(TNamedObjectCollection.getAryVariant) There is no name-variant pair in the collection "
        "with the key: " +
        key);
  value = pairs[size_t(at)].value;
}

void setCallVariant(TDynamicNameVariantPairArray& pairs, const std::string& name,
                    const Variant& value) {
  const std::string key = namedCollectionKey(name);
  const int at = findCallVariant(pairs, key);
  if (at >= 0) {
    pairs[size_t(at)].value = value;
    return;
  }
  // The key is stored, not the name as given, so " total " and "Total" both find the pair "TOTAL"
  // later.
  pairs.push_back(TNameVariantPair{key, value, ""});
}

bool isCallVariantPresent(const TDynamicNameVariantPairArray& pairs, const std::string& name) {
  return findCallVariant(pairs, namedCollectionKey(name)) >= 0;
}

void appendToCallVariant(TDynamicNameVariantPairArray& pairs, const std::string& name,
                         const std::string& text, Variant& value) {
  const std::string key = namedCollectionKey(name);
  const int at = findCallVariant(pairs, key);
  if (at < 0) {
    pairs.push_back(TNameVariantPair{key, Variant(text), ""});
    value = pairs.back().value;
    return;
  }
  // A reference, so the sum lands in the array; the caller gets it through value.
  Variant& stored = pairs[size_t(at)].value;
  stored = stored + Variant(text);
  value = stored;
}

void appendToCallReturnValue(Variant& returnValue, const std::string& text, Variant& value) {
  // Starting from Unassigned, "ab" and then "cd" give "ab" and then "abcd".
  if (VarIsEmpty(returnValue))
    returnValue = Variant(text);
  else
    returnValue = returnValue + Variant(text);
  value = returnValue;
}
