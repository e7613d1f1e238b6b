/*
 * Stores named Variant values in insertion order and converts them to and from JSON, nvp2 text and
 * plain pair lists. The pairs sit in a vector that may have spare slots at its end; highIndex_
 * marks the last used one, and lookups are linear. Public methods that take the optional lock hand
 * over to do... methods that expect it to be held already. The array's own class name is kept as
 * an ordinary pair, written by the constructor and then sealed against the normal setters. Reading
 * JSON or adopting a pair list replaces the whole contents, while merging adds to them.
 */
#include "foundation/records/associative_array.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "foundation/records/pipes_primitives.h"
#include "foundation/records/variant_conversion.h"
#include "foundation/settings/command_line_args.h"
#include "plat/critical_section.h"
#include "plat/debug_output.h"
#include "plat/sync.h"
#include "rtl/sysutils.h"
#include "rtl/windows_1252.h"

namespace {

using ojson = nlohmann::ordered_json;

constexpr int32_t kDefaultCapacity = 10;

[[noreturn]] void raiseClassNameError(const char* where, const std::string& className) {
  throw Exception(std::string(where) +
                  " The class name field can only be set in the TAssociativeArray constructor.  "
                  "Current class name: " +
                  className);
}

// Standard JSON string escapes: \" \\ and control characters as \u00XX; the 8-bit text
// becomes UTF-8.
void appendJsonString(std::string& out, std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  out += '"';
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 0x0F];
    } else if (u >= 0x80) {
      out += rtl::windows1252ToUtf8(std::string_view(&c, 1));
    } else {
      out += c;
    }
  }
  out += '"';
}

// A value's text; floats with digits enough to read back the same double (a single as its
// exact double value).
std::string jsonValueText(const Variant& v) {
  // Infinities and NaN skip floatText and take the general text conversion.
  const TVarType vt = v.VType();
  if ((vt == varSingle || vt == varDouble) && std::isfinite(v.AsDouble()))
    return floatText(v.AsDouble(), false);
  return VarToStr(v);
}

// Element-wise for arrays, by contents for child arrays, else the Variant same-value test.
bool sameValue(const Variant& a, const Variant& b);

// Lengths are compared, not bounds, so an array indexed 0..2 can equal one indexed 1..3. Two empty
// arrays are equal, since the loop does not run.
bool sameArrays(const Variant& a, const Variant& b) {
  int lowA = VarArrayLowBound(a, 1), highA = VarArrayHighBound(a, 1);
  int lowB = VarArrayLowBound(b, 1), highB = VarArrayHighBound(b, 1);
  if (highA - lowA != highB - lowB) return false;
  for (int i = 0; i <= highA - lowA; ++i)
    if (!sameValue(VarArrayGet(a, lowA + i), VarArrayGet(b, lowB + i))) return false;
  return true;
}

// The order of the tests matters: an array never equals a single value, and child arrays are
// compared by contents before the general Variant test sees them. Interfaces that are not both
// associative arrays fall through to that test.
bool sameValue(const Variant& a, const Variant& b) {
  bool arrA = VarIsArray(a), arrB = VarIsArray(b);
  if (arrA || arrB) return arrA && arrB && sameArrays(a, b);
  if (a.VType() == varUnknown && b.VType() == varUnknown) {
    IPtr<IAssociativeArray> childA, childB;
    TAssociativeArray::variantToAssociativeArray(a, childA);
    TAssociativeArray::variantToAssociativeArray(b, childB);
    // The pointer test spares a full comparison when both values hold the same child.
    if (childA && childB) return childA.get() == childB.get() || childA->isEqual(childB);
  }
  try {
    return VarSameValue(a, b);
  } catch (const EVariantError&) {
    return false;  // values that do not compare are not the same
  }
}

}  // namespace

// Ignores case, unlike findVariableIndex. A differently cased spelling of the class name field is
// therefore refused by the setters too, instead of becoming a second entry.
bool isSelfClassNameField(std::string_view name) { return SameText(name, "selfclassname"); }

// Takes the array's lock for a scope (nothing for arrays that are not thread-safe).
class TAssociativeArray::Guard : public TCriticalSectionGuard {
 public:
  // lock_ is null for an array created without thread safety, and the base guard receives that
  // null pointer.
  explicit Guard(TAssociativeArray& a) : TCriticalSectionGuard(a.lock_.get()) {}
};

// A JSON (UTF-8) text as the 8-bit text it stands for.
static std::string fromJsonText(const std::string& utf8) {
  // Raises at the first text that does not fit the 8-bit character set, so nothing is silently
  // replaced.
  std::string out;
  uint32_t bad = 0;
  if (!rtl::utf8ToWindows1252(utf8, out, bad))
    throw Exception("(TAssociativeArray.doSetObjectFromJson) The JSON text holds the character U+" +
                    IntToHex(bad, 4) + ", which has no Windows-1252 form.");
  return out;
}

// JSON reading helpers with access to the storage.
struct AssociativeArrayJson {
  static Variant toVariant(const ojson& v);
  static void readObject(TAssociativeArray& a, const ojson& obj);
};

Variant AssociativeArrayJson::toVariant(const ojson& v) {
  switch (v.type()) {
    case ojson::value_t::null: return Null();
    case ojson::value_t::boolean: return Variant(v.get<bool>());
    case ojson::value_t::number_integer: {
      int64_t n = v.get<int64_t>();
      // The smallest fitting integer kind is chosen, so ordinary numbers come back as 32-bit
      // integers. The JSON parser reports non-negative numbers as unsigned, so 3000000000 reaches
      // the next case and becomes a signed 64-bit value there.
      if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
        return Variant(int(n));
      return Variant(static_cast<long long>(n));
    }
    case ojson::value_t::number_unsigned: {
      uint64_t n = v.get<uint64_t>();
      if (n <= uint64_t(std::numeric_limits<int32_t>::max())) return Variant(int(n));
      if (n <= uint64_t(std::numeric_limits<int64_t>::max()))
        return Variant(static_cast<long long>(n));
      return Variant(static_cast<unsigned long long>(n));
    }
    case ojson::value_t::number_float: return Variant(v.get<double>());
    case ojson::value_t::string: {
      const std::string s = fromJsonText(v.get_ref<const std::string&>());
      // The counterpart of doGetObjectAsJson, which writes a Null as this marker string. A plain
      // JSON null gives the same result.
      if (s == AA_JSON_NULL_MARKER) return Null();
      return Variant(s);
    }
    case ojson::value_t::array: {
      // An empty JSON array gives the bounds 0..-1, and the loop then stores nothing.
      Variant arr = VarArrayCreate(0, int(v.size()) - 1, varVariant);
      int i = 0;
      for (const auto& e : v) VarArrayPut(arr, toVariant(e), i++);
      return arr;
    }
    case ojson::value_t::object: {
      // Nested objects become child arrays without a lock. readObject discards the class name the
      // constructor stored, so the child takes its class name from the JSON.
      IPtr<TAssociativeArray> child(new TAssociativeArray(true, kDefaultCapacity, false));
      readObject(*child, v);
      return Variant(IPtr<IAssociativeArray>(child.get()));
    }
    default: return Variant();
  }
}

// Replaces the contents as a whole or not at all: the old pairs are set aside, the new ones are
// built up in the emptied storage, and any exception brings the old ones back. Values are
// converted through toVariant, which calls this method again for nested objects.
void AssociativeArrayJson::readObject(TAssociativeArray& a, const ojson& obj) {
  TDynamicNameVariantPairArray old;
  old.swap(a.pairs_);
  int32_t oldHigh = std::exchange(a.highIndex_, -1);
  try {
    for (const auto& [utf8Key, value] : obj.items()) {
      const std::string key = fromJsonText(utf8Key);
      // The class name must go in through storePair, because doAddOrReplaceVariable refuses that
      // field once the constructor has sealed it.
      if (isSelfClassNameField(key))
        a.storePair(key, toVariant(value));  // the writer always writes it
      else
        a.doAddOrReplaceVariable(key, toVariant(value));
    }
  } catch (...) {
    // Storage and highIndex_ must be restored together, since the index is meaningful only for the
    // vector it was counted on.
    a.pairs_.swap(old);
    a.highIndex_ = oldHigh;
    throw;
  }
}

// ---------------- TAssociativeArray ----------------

TAssociativeArray::TAssociativeArray(std::string_view selfClassName, bool strictNames,
                                     int32_t initialCapacity, bool threadSafe)
    : TPostMessageUserData("Associative Array"),
      strictNames_(strictNames),
      initialCapacity_(initialCapacity) {
  if (initialCapacity < 0)
    throw Exception("(TAssociativeArray.Create) Initial capacity can not be less than 0.");
  pairs_.resize(size_t(initialCapacity));
  highIndex_ = -1;
  // Asks for an index one past the initial length, which makes the storage double at once: a
  // capacity of 10 gives 20 slots, while 0 gives 1.
  doGrowArray(initialCapacity);
  if (threadSafe) lock_ = std::make_unique<TCriticalSection>();
  // The class name takes index 0. It has to be stored before the seal is set, and the seal must be
  // set before other code can use the setters.
  storePair(AA_SELF_CLASS_NAME, Variant(std::string(selfClassName)));
  classNameSealed_ = true;
}

TAssociativeArray::TAssociativeArray(bool strictNames, int32_t initialCapacity, bool threadSafe)
    : TAssociativeArray("TAssociativeArray", strictNames, initialCapacity, threadSafe) {}

TAssociativeArray::TAssociativeArray(std::string_view name, const Variant& value)
    : TAssociativeArray(true, kDefaultCapacity, false) {
  // Works although the array has strict names, because adding or replacing does not consult
  // strictNames_; only setVariable does.
  addOrReplaceVariable(name, value);
}

TAssociativeArray::TAssociativeArray(TDynamicNameVariantPairArray pairs)
    : TAssociativeArray(true, kDefaultCapacity, false) {
  // Replaces everything the delegated constructor stored, so the array holds exactly the given
  // pairs.
  adoptPairs(std::move(pairs));
}

TAssociativeArray::TAssociativeArray(const std::string& /*label*/)
    : TAssociativeArray(true, kDefaultCapacity, false) {}

TAssociativeArray::~TAssociativeArray() = default;

// Lets a caller keep several calls together as one step. Each call needs a matching unlockArray;
// without a lock both do nothing.
void TAssociativeArray::lockArray() {
  if (lock_) lock_->Enter();
}
void TAssociativeArray::unlockArray() {
  if (lock_) lock_->Leave();
}

// Takes over the list without checking names and leaves no spare slots: three pairs give a
// highIndex_ of 2, an empty list gives -1.
void TAssociativeArray::adoptPairs(TDynamicNameVariantPairArray pairs) {
  pairs_ = std::move(pairs);
  highIndex_ = int32_t(pairs_.size()) - 1;
}

// Drops the spare slots so that pairs_ can be handed out or encoded as it stands. The next new
// name makes the storage grow again.
void TAssociativeArray::trimStorage() { pairs_.resize(size_t(highIndex_ + 1)); }

// Exact, case-sensitive search returning the first match, or -1. It must stop at highIndex_,
// because spare slots have empty names and would otherwise match an empty search name.
int32_t TAssociativeArray::findVariableIndex(std::string_view name) const {
  if (pairs_.empty() || highIndex_ < 0) return -1;
  for (int32_t i = 0; i <= highIndex_; ++i)
    if (pairs_[size_t(i)].name == name) return i;
  return -1;
}

// Makes neededIndex a valid slot by doubling, starting from the current length or the initial
// capacity, whichever is larger, so it never shrinks the storage. With 20 slots, index 20 leads to
// 40. It leaves highIndex_ alone: the new slots are spare until storePair uses them.
void TAssociativeArray::doGrowArray(int32_t neededIndex) {
  if (neededIndex >= AA_MAX_CAPACITY_LIMIT)
    throw Exception(
        "(TAssociativeArray.doGrowArray) Array has grown beyond the maximum capacity limit of :" +
        IntToStr(AA_MAX_CAPACITY_LIMIT));
  int32_t newLength = std::max(int32_t(pairs_.size()), initialCapacity_);
  // Doubling zero would never end, so the length starts from at least 1.
  if (newLength < 1) newLength = 1;
  while (neededIndex >= newLength) newLength *= 2;
  pairs_.resize(size_t(newLength), TNameVariantPair{std::string(), Null(), std::string()});
  // Only a used first element can be a suspicious Null.
  if (highIndex_ >= 0 && VarIsNull(pairs_[0].value)) OutputDebugString("First element is NULL.");
}

// Adds or overwrites without any check on the name, which is why the constructor and the JSON
// reader can use it for the class name. An existing name keeps its position; a new one goes to the
// end. Returns the index used.
int32_t TAssociativeArray::storePair(std::string_view name, const Variant& value) {
  int32_t i = findVariableIndex(name);
  if (i >= 0) {
    pairs_[size_t(i)].value = value;
    return i;
  }
  int32_t index = highIndex_ + 1;
  if (index > int32_t(pairs_.size()) - 1) doGrowArray(index);  // raises before anything changes
  TNameVariantPair& p = pairs_[size_t(index)];
  p.name.assign(name);
  p.value = value;
  // Raised last, so a slot counts as used only once its name and value are in place.
  highIndex_ = index;
  return index;
}

// Adds unknown names even when names are strict. The class name field is refused here once
// construction is over.
int32_t TAssociativeArray::doAddOrReplaceVariable(std::string_view name, const Variant& value) {
  if (classNameSealed_ && isSelfClassNameField(name))
    raiseClassNameError("(TAssociativeArray.doAddOrReplaceVariable)", ClassName());
  return storePair(name, value);
}

// A missing name raises in both modes; strictNames_ only changes the wording. The caller's value
// is left untouched in that case.
void TAssociativeArray::doGetVariable(std::string_view name, Variant& value) {
  int32_t i = findVariableIndex(name);
  if (i < 0) {
    std::string n(name);
    if (strictNames_)
      throw EAA_VariableNotFound(n,
                                 "(TAssociativeArray.doGetVariable) Invalid variable name: " + n);
    throw EAA_VariableNotFound(
        n, "(TAssociativeArray.doGetVariable) Variable has not been given a value yet: " + n);
  }
  value = pairs_[size_t(i)].value;
}

// Differs from doAddOrReplaceVariable in strict mode: there an unknown name raises instead of
// being added.
void TAssociativeArray::doSetVariable(std::string_view name, const Variant& value) {
  if (classNameSealed_ && isSelfClassNameField(name))
    raiseClassNameError("(TAssociativeArray.doSetVariable)", ClassName());
  int32_t i = findVariableIndex(name);
  if (i < 0) {
    if (strictNames_) {
      std::string n(name);
      throw EAA_VariableNotFound(n,
                                 "(TAssociativeArray.doSetVariable) Invalid variable name: " + n);
    }
    // Creates the entry with a Null first; the assignment below then serves both new and existing
    // names.
    i = doAddOrReplaceVariable(name, Null());
  }
  pairs_[size_t(i)].value = value;
}

void TAssociativeArray::getVariable(std::string_view name, Variant& value) {
  // doMerge calls locking methods while the lock is already held, so the lock has to let the same
  // thread enter again.
  Guard g(*this);
  doGetVariable(name, value);
}

void TAssociativeArray::setVariable(std::string_view name, const Variant& value) {
  Guard g(*this);
  doSetVariable(name, value);
}

void TAssociativeArray::getAsNvp2String(std::string& text) {
  Guard g(*this);
  // Without this the spare slots would be encoded as nameless pairs.
  trimStorage();
  text = encode_nvp2(pairs_);
}

void TAssociativeArray::setFromNvp2String(const std::string& text) {
  Guard g(*this);
  // Decoded into a local first, so text that makes the decoder raise leaves the present contents
  // alone.
  TDynamicNameVariantPairArray decoded = decode_nvp2(text);
  adoptPairs(std::move(decoded));
}

// Copies the used pairs only and leaves the storage as it is, whereas getNameVariantPairs trims it
// first. Just name and value are copied; the third member of each pair is left empty.
void TAssociativeArray::getNameVariantPairsCopy(TDynamicNameVariantPairArray& pairs) {
  TDynamicNameVariantPairArray out;
  out.reserve(size_t(highIndex_ + 1));
  for (int32_t i = 0; i <= highIndex_; ++i)
    out.push_back(TNameVariantPair{pairs_[size_t(i)].name, pairs_[size_t(i)].value, std::string()});
  pairs = std::move(out);
}

void TAssociativeArray::getNameVariantPairs(TDynamicNameVariantPairArray& pairs) {
  if (highIndex_ < 0) {
    pairs.clear();
    return;
  }
  trimStorage();
  pairs = pairs_;
}

// Produces text such as "a=1 b=(null_variant)". Names and values are not quoted or escaped, so a
// value with spaces cannot be told apart from further pairs.
void TAssociativeArray::toNameValueText(std::string& text) {
  std::string out;
  for (int32_t i = 0; i <= highIndex_; ++i) {
    const TNameVariantPair& p = pairs_[size_t(i)];
    if (i > 0) out += ' ';
    out += p.name;
    out += '=';
    if (VarIsNull(p.value))
      out += "(null_variant)";
    else if (p.value.VType() == varUnknown)
      out += "(custom_variant)";
    else
      out += VarToStr(p.value);
  }
  text = std::move(out);
}

void TAssociativeArray::getPairByIndex(int32_t index, TNameVariantPair& pair) {
  getNvpByNdx(index, pair);
}

void TAssociativeArray::getNvpByNdx(int32_t index, TNameVariantPair& pair) {
  Guard g(*this);
  if (index < 0 || index > highIndex_)
    throw Exception("(TAssociativeArray.getNvpByNdx) Invalid index.");
  pair = pairs_[size_t(index)];
}

int32_t TAssociativeArray::getCount() {
  Guard g(*this);
  return highIndex_ + 1;
}

void TAssociativeArray::getObjectAsJson(std::string& text) {
  Guard g(*this);
  doGetObjectAsJson(text);
}

void TAssociativeArray::setObjectFromJson(const std::string& text) {
  Guard g(*this);
  doSetObjectFromJson(text);
}

// A missing field is not an error and leaves child null; a field that exists but holds something
// else raises. The overload below answers false in both cases.
void TAssociativeArray::getChildAssociativeArray(std::string_view name,
                                                 IPtr<IAssociativeArray>& child) {
  child.reset();
  if (name.empty())
    throw Exception("(TAssociativeArray.getChildAssociativeArray) The field name is empty.");
  if (!variableExists(name)) return;
  Variant v;
  getVariable(name, v);
  variantToAssociativeArray(v, child);
  if (!child)
    throw Exception("(TAssociativeArray.getChildAssociativeArray) Field(" + std::string(name) +
                    ") found but it does not contain an associative array.");
}

bool TAssociativeArray::getChildAssociativeArray(std::string_view name) {
  if (name.empty())
    throw Exception("(TAssociativeArray.getChildAssociativeArray) The field name is empty.");
  if (!variableExists(name)) return false;
  Variant v;
  getVariable(name, v);
  IPtr<IAssociativeArray> child;
  variantToAssociativeArray(v, child);
  return bool(child);
}

// Reads the stored entry, not ClassName(), so it follows whatever JSON or pair list was loaded
// last and raises when that brought no such entry.
void TAssociativeArray::getSelfClassName(std::string& text) {
  Variant v;
  getVariable(AA_SELF_CLASS_NAME, v);
  text = VarToStr(v);
}

int32_t TAssociativeArray::addOrReplaceVariable(std::string_view name, const Variant& value) {
  Guard g(*this);
  return doAddOrReplaceVariable(name, value);
}

bool TAssociativeArray::variableExists(std::string_view name) {
  Guard g(*this);
  return findVariableIndex(name) >= 0;
}

// A missing name gives false, even when compared with Null.
bool TAssociativeArray::isVariableEqualTo(std::string_view name, const Variant& value) {
  Guard g(*this);
  int32_t i = findVariableIndex(name);
  return i >= 0 && sameValue(pairs_[size_t(i)].value, value);
}

// The iterator is given a reference to this array and works on the live contents, not on a
// snapshot.
void TAssociativeArray::getIterator(IPtr<IAssociativeArrayIterator>& iterator) {
  Guard g(*this);
  iterator =
      IPtr<IAssociativeArrayIterator>(new TAssociativeArrayIterator(IPtr<IAssociativeArray>(this)));
}

// The order of the pairs does not matter. Equal counts are checked first, then each of our names
// must be found with the same value on the other side. The class name is a stored pair, so it
// takes part as well.
bool TAssociativeArray::isEqual(const IPtr<IAssociativeArray>& other) {
  if (!other) return false;
  if (other.get() == static_cast<IAssociativeArray*>(this)) return true;
  TDynamicNameVariantPairArray theirs;
  other->getNameVariantPairs(theirs);
  if (int32_t(theirs.size()) != highIndex_ + 1) return false;
  for (int32_t i = 0; i <= highIndex_; ++i) {
    const TNameVariantPair& mine = pairs_[size_t(i)];
    int j = findNameVariantPair(mine.name, theirs, true);
    if (j < 0 || !sameValue(mine.value, theirs[size_t(j)].value)) return false;
  }
  return true;
}

void TAssociativeArray::merge(const IPtr<IAssociativeArray>& source) {
  Guard g(*this);
  doMerge(source);
}

// A null source changes nothing. Otherwise both stored class names must match exactly, case
// included. Values from the source win: merging b=3, c=4 into a=1, b=2 gives a=1, b=3, c=4.
void TAssociativeArray::doMerge(const IPtr<IAssociativeArray>& source) {
  if (!source) return;
  std::string theirs, ours;
  source->getSelfClassName(theirs);
  getSelfClassName(ours);
  if (theirs != ours)
    throw Exception("(TAssociativeArray.doMerge) The source associative array's self class name(" +
                    theirs + ") does not match ours: " + ours);
  IPtr<IAssociativeArrayIterator> it;
  source->getIterator(it);
  TNameVariantPair pair;
  while (it->next()) {
    it->getIterValue(pair);
    // Already known to be equal, and addOrReplaceVariable would raise on this field.
    if (isSelfClassNameField(pair.name)) continue;
    addOrReplaceVariable(pair.name, pair.value);
  }
}

void TAssociativeArray::setNameVariantPairs(const TDynamicNameVariantPairArray& pairs) {
  Guard g(*this);
  adoptPairs(pairs);
}

// Compares the other array's stored name with this object's ClassName(), ignoring case; doMerge
// instead compares the two stored names.
bool TAssociativeArray::isSelfClassNameMatch(const IPtr<IAssociativeArray>& other) {
  if (!other)
    throw Exception(
        "(TAssociativeArray.isSelfClassNameMatch) The associative array is unassigned.");
  std::string theirs;
  other->getSelfClassName(theirs);
  return SameText(theirs, ClassName());
}

// Both Null and Empty count as having no value. An array without pairs gives false.
bool TAssociativeArray::allVariablesHaveValues() {
  Guard g(*this);
  if (highIndex_ < 0) return false;
  for (int32_t i = 0; i <= highIndex_; ++i) {
    const Variant& v = pairs_[size_t(i)].value;
    if (VarIsNull(v) || VarIsEmpty(v)) return false;
  }
  return true;
}

// A class that wants access by property index must override this; the ...ByPropertyNdx methods all
// come through here to turn the index into a name.
void TAssociativeArray::getPropertyNameByNdx(int32_t /*index*/, std::string& /*name*/) {
  throw Exception(
      "(TAssociativeArray.getPropertyNameByNdx) Derived class forgot to override this method.  "
      "Class name: " +
      ClassName());
}

void TAssociativeArray::getVariableByPropertyNdx(int32_t index, Variant& value) {
  std::string name;
  getPropertyNameByNdx(index, name);
  getVariable(name, value);
}

int32_t TAssociativeArray::getIntegerByPropertyNdx(int32_t index) {
  Variant v;
  getVariableByPropertyNdx(index, v);
  return v.AsInteger();
}

// Leaves child null for anything that is not an associative array, without raising, so callers use
// it both as a test and as a conversion.
void TAssociativeArray::variantToAssociativeArray(const Variant& value,
                                                  IPtr<IAssociativeArray>& child) {
  child.reset();
  if (value.VType() != varUnknown) return;
  IPtr<IInterface> intf = value.AsInterface();
  if (intf) Supports<IAssociativeArray>(intf.get(), child);
}

// Numbers may have gaps and need no order. With entries 0, 1 and 5, index 6 is reported as out of
// bounds and index 3 as not found. If a number occurs twice, the first entry wins.
void TAssociativeArray::findPropertyName(const TDynamicIntegerStringPairArray& table, int32_t index,
                                         std::string& name, std::string_view className) {
  name.clear();
  if (table.empty())
    throw Exception(
        "(TAssociativeArray.findPropertyName) The property names array is empty or unassigned.");
  int32_t highest = table.front().number;
  for (const auto& e : table) highest = std::max(highest, e.number);
  if (index < 0 || index > highest)
    throw Exception(
        "(TAssociativeArray.getPropertyNameByNdx) The property name index is out of "
        "bounds(" +
        IntToStr(index) + ") for class name: " + std::string(className));
  for (const auto& e : table)
    if (e.number == index) {
      name = e.text;
      return;
    }
  throw Exception(
      "(TAssociativeArray.getPropertyNameByNdx) The property name index(" + IntToStr(index) +
      " could not be found in the look-up array for class name: " + std::string(className));
}

// ---------------- JSON ----------------

void TAssociativeArray::getAdditionalJson(std::string& text) { text = "{}"; }

// Called for byte values and for interfaces that are not associative arrays. A class that stores
// such fields must override it and supply the complete JSON value, quotes included where needed,
// as 8-bit text.
void TAssociativeArray::translateVarUnknown_json(const TNameVariantPair& pair,
                                                 std::string& /*text*/) {
  throw Exception(
      "(TAssociativeArray.translateVarUnknown_json) Sub-class forgot to provide a translation "
      "call to translate the field named: \"" +
      pair.name + "\".");
}

// Writes the pairs in stored order, picking the form by the kind of value. Names and values are
// turned into UTF-8 piece by piece, so text that is already UTF-8 must not be converted again.
void TAssociativeArray::doGetObjectAsJson(std::string& text) {
  std::string out = "{";
  std::string piece;
  for (int32_t i = 0; i <= highIndex_; ++i) {
    const TNameVariantPair& p = pairs_[size_t(i)];
    if (i > 0) out += ',';
    appendJsonString(out, p.name);
    out += ':';
    const Variant& v = p.value;
    TVarType vt = v.VType();
    IPtr<IAssociativeArray> child;
    variantToAssociativeArray(v, child);
    // Tested before the general varUnknown branch, which would otherwise send child arrays to
    // translateVarUnknown_json. The child's JSON is already UTF-8 and goes in unchanged.
    if (child) {
      child->getObjectAsJson(piece);
      out += piece;
    } else if (VarIsArray(v)) {
      out += '[';
      int low = VarArrayLowBound(v, 1), high = VarArrayHighBound(v, 1);
      for (int k = low; k <= high; ++k) {
        if (k > low) out += ',';
        // Elements are written as strings whatever their kind: an array of 1 and 2 becomes
        // ["1","2"] and reads back as texts.
        appendJsonString(out, jsonValueText(VarArrayGet(v, k)));
      }
      out += ']';
    } else if (vt == varByte || vt == varUnknown) {
      translateVarUnknown_json(p, piece);
      out += rtl::windows1252ToUtf8(piece);
    } else if (vt == varBoolean) {
      out += v.AsBoolean() ? "true" : "false";
    } else if (vt == varNull) {
      appendJsonString(out, AA_JSON_NULL_MARKER);
    } else if (vt == varSmallint || vt == varInteger || vt == varShortInt) {
      out += VarToStr(v);
    } else if (vt == varSingle || vt == varDouble) {
      if (std::isfinite(v.AsDouble()))
        out += jsonValueText(v);
      else
        appendJsonString(out, VarToStr(v));  // JSON has no number for these
    } else {
      // Strings, and whatever kinds have no branch above, go out as quoted text.
      appendJsonString(out, VarToStr(v));
    }
  }
  out += '}';
  std::string extra;
  getAdditionalJson(extra);
  // The base class adds "{}", so the usual case skips the cost of parsing and rewriting the whole
  // text.
  if (!extra.empty() && extra != "{}") out = mergeJsonStrings(out, rtl::windows1252ToUtf8(extra));
  text = std::move(out);
}

namespace {
// Copies plain values and arrays of them. An object raises even deep inside an array, so
// additional JSON can hold no nested objects.
ojson cloneLkJsonObject(const ojson& v) {
  switch (v.type()) {
    case ojson::value_t::null:
    case ojson::value_t::boolean:
    case ojson::value_t::number_integer:
    case ojson::value_t::number_unsigned:
    case ojson::value_t::number_float:
    case ojson::value_t::string: return v;
    case ojson::value_t::array: {
      ojson out = ojson::array();
      for (const auto& e : v) out.push_back(cloneLkJsonObject(e));
      return out;
    }
    case ojson::value_t::object:
      throw Exception("(cloneLkJsonObject) Can not clone objects of type jsBase or jsObject.");
    default: throw Exception("(cloneLkJsonObject) Invalid json type.");
  }
}
}  // namespace

// Adds the members of second to first. A name present in both keeps its place and takes the second
// value; new names go to the end. Parsing runs with exceptions off, so malformed text fails the
// is_object test and raises the messages here.
std::string TAssociativeArray::mergeJsonStrings(const std::string& first,
                                                const std::string& second) {
  ojson a = ojson::parse(first, nullptr, false);
  if (!a.is_object())
    throw Exception("(TAssociativeArray.mergeJsonStrings) First json object is empty.");
  ojson b = ojson::parse(second, nullptr, false);
  if (!b.is_object())
    throw Exception("(TAssociativeArray.mergeJsonStrings) Second json object is invalid.");
  // Returns the original text untouched, without the reformatting a parse and dump would bring.
  if (b.empty()) return first;
  for (const auto& [key, value] : b.items()) a[key] = cloneLkJsonObject(value);
  // Compact output; bytes that are not valid UTF-8 are replaced instead of making dump throw.
  return a.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

// The text is parsed and checked before readObject touches the storage, so invalid JSON leaves the
// contents as they were.
void TAssociativeArray::doSetObjectFromJson(const std::string& text) {
  ojson j = ojson::parse(text, nullptr, false);
  if (!j.is_object())
    throw Exception(
        "(TAssociativeArray.doSetObjectFromJson) Invalid JSON string.  Can not decode.");
  AssociativeArrayJson::readObject(*this, j);
}

// ---------------- TAAWithIndexedProperties ----------------

TAAWithIndexedProperties::TAAWithIndexedProperties(
    const TDynamicIntegerStringPairArray& propertyNames)
    : TAAWithIndexedProperties("TAAWithIndexedProperties", propertyNames) {}

// Enters each property name with a Null value. Names are strict, so setVariable needs these
// entries to exist before it can assign to them.
TAAWithIndexedProperties::TAAWithIndexedProperties(
    std::string_view selfClassName, const TDynamicIntegerStringPairArray& propertyNames)
    : TAssociativeArray(selfClassName, true, 10, false) {
  if (propertyNames.empty())
    throw Exception("(TAAWithIndexedProperties) The field index to name pairs array is empty.");
  propertyNames_ = propertyNames;
  for (const auto& e : propertyNames_) {
    // Catches a name listed twice as well as one equal to the class name entry, which is already
    // stored at this point.
    if (findVariableIndex(e.text) >= 0)
      throw Exception(
          "(TAAWithIndexedProperties.Create) The following field name already exists in the "
          "associative array: " +
          e.text);
    doAddOrReplaceVariable(e.text, Null());
  }
}

// Supplies the index-to-name step that the inherited ...ByPropertyNdx methods rely on.
void TAAWithIndexedProperties::getPropertyNameByNdx(int32_t index, std::string& name) {
  findPropertyName(propertyNames_, index, name, ClassName());
}

// ---------------- iterators ----------------

TIteratorForLists::TIteratorForLists(std::string_view name) {
  setName(std::string(name));
  reset();
}

// Names are kept trimmed and in lower case; one that is blank after trimming raises and leaves the
// old name in place.
void TIteratorForLists::setName(const std::string& name) {
  std::string n = Trim(LowerCase(name));
  if (n.empty()) throw Exception("(TIteratorForLists.Create) The name is empty.");
  name_ = std::move(n);
}

// Index -1 stands before the first element, so next() must be called once before a value can be
// read.
void TIteratorForLists::reset() {
  index_ = -1;
  iterationCount_ = 0;
}

// The concrete iterator supplies moveNext; only successful moves are counted.
bool TIteratorForLists::next() {
  bool ok = moveNext();
  if (ok) ++iterationCount_;
  return ok;
}

TAssociativeArrayIterator::TAssociativeArrayIterator(const IPtr<IAssociativeArray>& array)
    : TIteratorForLists("tassociativearrayiterator"), array_(array) {
  if (!array_)
    throw Exception("(TAssociativeArrayIterator.Create) The associative array is unassigned.");
}

// The count is read again on each move, so pairs added during the loop are visited too. With two
// pairs the index goes 0, 1, then 2 with a result of false, and further calls leave it at 2.
bool TAssociativeArrayIterator::moveNext() {
  int32_t count = array_->getCount();
  if (index_ >= count) return false;
  ++index_;
  return index_ < count;
}

// Raises before the first next() and after next() has returned false. This goes through
// getPairByIndex while getRawIterValue calls getNvpByNdx directly; in TAssociativeArray both give
// the same pair.
void TAssociativeArrayIterator::getIterValue(TNameVariantPair& pair) {
  if (index_ < 0 || index_ >= array_->getCount())
    throw Exception("(TAssociativeArrayIterator.getIterValue) The iterator index is invalid.");
  array_->getPairByIndex(index_, pair);
}

void TAssociativeArrayIterator::getRawIterValue(TNameVariantPair& pair) {
  if (index_ < 0 || index_ >= array_->getCount())
    throw Exception("(TAssociativeArrayIterator.getRawIterValue) The iterator index is invalid.");
  array_->getNvpByNdx(index_, pair);
}

// The result holds just the command-line pairs, because the constructor used here replaces the
// initial contents. Any array that args held before is let go.
void commandLineToAssociativeArray(IPtr<IAssociativeArray>& args) {
  TDynamicNameVariantPairArray pairs;
  commandLineToNameVariantPairs(pairs);
  args = IPtr<IAssociativeArray>(new TAssociativeArray(std::move(pairs)));
}
