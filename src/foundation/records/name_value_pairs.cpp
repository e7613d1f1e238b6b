/*
 * Finds, merges, compares and converts arrays of name/value pairs whose values are either text or
 * Variants. Lookups go through findPair, a linear search in which the first match wins, so array
 * order decides between equal names. What nameVariantPairsToText writes can be read by
 * textToNameVariantPairs, with quotes marking text values, while the brace form and the spaced
 * form mask secrets and have no reader here. The URL functions encode or decode names and values
 * one by one, and the last functions fill templates and replace tokens in strings and string
 * lists.
 */
#include "foundation/records/name_value_pairs.h"

#include "foundation/text/text_filters.h"
#include "foundation/text/text_splitting.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"
#include "vcl/dataset.h"

namespace {

bool namesMatch(std::string_view a, std::string_view b, bool caseSensitive) {
  return caseSensitive ? a == b : AnsiSameText(a, b);
}

template <class Pairs>
int findPair(std::string_view name, const Pairs& pairs, bool caseSensitive) {
  for (size_t i = 0; i < pairs.size(); ++i)
    if (namesMatch(pairs[i].name, name, caseSensitive)) return int(i);
  return -1;
}

// First occurrence of a name (without regard to case) wins.
template <class Pairs>
Pairs mergePairs(const Pairs& first, const Pairs& second) {
  Pairs out;
  out.reserve(first.size() + second.size());
  // Each pair is checked against the result so far, so repeats inside one source are dropped too:
  // {A=1, a=2} merged with {B=3, A=4} gives {A=1, B=3}.
  for (const Pairs* source : {&first, &second})
    for (const auto& pair : *source)
      if (findPair(pair.name, out, false) < 0) out.push_back(pair);
  return out;
}

bool isInterfaceValue(const Variant& v) {
  const TVarType t = VarType(v);
  return t == varUnknown || t == varDispatch;
}

// Coarse kind of a value; two values are the same only within one kind.
enum class ValueKind {
  empty,
  null,
  integer,
  floating,
  boolean,
  date,
  text,
  intf,
  error,
  array,
  other
};

ValueKind kindOf(const Variant& v) {
  // Arrays are tested first because the mask below strips the array flag, and an array of doubles
  // would then count as a single floating value.
  if (VarIsArray(v)) return ValueKind::array;
  const TVarType t = VarType(v) & varTypeMask;
  switch (t) {
    case varEmpty: return ValueKind::empty;
    case varNull: return ValueKind::null;
    // Booleans are picked out here because VarIsOrdinal below accepts them too and would make them
    // integers.
    case varBoolean: return ValueKind::boolean;
    case varDate: return ValueKind::date;
    case varSingle:
    case varDouble:
    case varCurrency: return ValueKind::floating;
    case varUnknown:
    case varDispatch: return ValueKind::intf;
    case varError: return ValueKind::error;
    default: break;
  }
  if (VarIsStr(v)) return ValueKind::text;
  if (VarIsOrdinal(v)) return ValueKind::integer;
  return ValueKind::other;
}

bool samePairValue(const Variant& a, const Variant& b) {
  const ValueKind kind = kindOf(a);
  // Kinds must agree first, since comparing Variants converts between types and integer 1 could
  // match text "1". Integers of different widths share one kind, so they can still be equal.
  if (kind != kindOf(b)) return false;
  if (kind == ValueKind::array) {
    if (VarArrayDimCount(a) != 1 || VarArrayDimCount(b) != 1) return false;
    const int low = VarArrayLowBound(a, 1), high = VarArrayHighBound(a, 1);
    // Bounds must agree, not just lengths: the same two elements at 0..1 and at 1..2 are different
    // arrays. Elements then pass through the same kind check, nested arrays included.
    if (low != VarArrayLowBound(b, 1) || high != VarArrayHighBound(b, 1)) return false;
    for (int i = low; i <= high; ++i)
      if (!samePairValue(VarArrayGet(a, i), VarArrayGet(b, i))) return false;
    return true;
  }
  if (kind == ValueKind::other) return false;
  return VarSameValue(a, b);
}

// Debug text of a value: interfaces and values without a text form are "(unknown)".
std::string debugValueText(const Variant& v) {
  if (isInterfaceValue(v)) return "(unknown)";
  try {
    return VarToStr(v);
  } catch (const EVariantError&) {
    return "(unknown)";
  }
}

// Doubled quotes keep the quote parity that the quoted-string splitter counts.
std::string quotedValueText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// A value text in double quotes loses them and its doubled quotes; "" is the empty text.
std::string unquotedValueText(const std::string& text) {
  if (text == "\"\"") return {};
  if (!isQuotedString(text)) return text;
  // Outer quotes go first, then the doubled ones are halved: "a""b" becomes a""b and then a"b,
  // which undoes quotedValueText.
  return StringReplace(dequoteString(text), "\"\"", "\"", rfReplaceAll);
}

Variant typedValue(const std::string& text) {
  // An integer text is numeric as well, so testing integers first keeps 12 from becoming a float.
  // Quotes come off only in the last step, so the earlier tests still see them.
  if (isIntegerString(text)) return Variant(StrToInt(text));
  if (isNumericString(text)) return Variant(StrToFloat(text));
  if (isBooleanString(text)) return Variant(stringToBoolean(text));
  return Variant(unquotedValueText(text));
}

bool isUnreservedUrlChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string percentEncode(std::string_view text) {
  static const char hexDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, bytes from 128 up would shift to a negative index into hexDigits
    // without this cast. Byte 0xC3 splits into 12 and 3 and gives "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreservedUrlChar(c)) {
      out += ch;
    } else {
      out += '%';
      out += hexDigits[c >> 4];
      out += hexDigits[c & 15];
    }
  }
  return out;
}

// "%XX" becomes its byte; a "%" without two hex digits stays as it is.
std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The bound makes sure that both digits exist: "%41" has size 3, passes at i = 0 and gives 4 *
    // 16 + 1 = 65, the letter "A". Output is not decoded again, so "%2541" gives "%41", and a plus
    // sign stays a plus sign.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexDigitValue(text[i + 1]);
      const int low = HexDigitValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

// --- name/text pairs ---

void clearNameValuePairArray(TDynamicNameValuePairArray& pairs) { pairs.clear(); }

TDynamicNameValuePairArray newNameValuePairArray(const std::string& name,
                                                 const std::string& value) {
  return {TNameValuePair{name, value}};
}

int findNameValuePair(std::string_view name, const TDynamicNameValuePairArray& pairs,
                      bool caseSensitive) {
  return findPair(name, pairs, caseSensitive);
}

bool isNameValuePairPresent(std::string_view name, const TDynamicNameValuePairArray& pairs,
                            bool caseSensitive) {
  return findNameValuePair(name, pairs, caseSensitive) >= 0;
}

int setNameValuePair(const std::string& name, const std::string& value,
                     TDynamicNameValuePairArray& pairs) {
  // Names are matched with exact case here, while merging ignores case: setting "a" beside "A"
  // appends a second pair, and a later merge keeps only the first of them.
  const int at = findNameValuePair(name, pairs, true);
  if (at >= 0) {
    pairs[size_t(at)].value = value;
    return at;
  }
  pairs.push_back(TNameValuePair{name, value});
  return int(pairs.size()) - 1;
}

TDynamicNameValuePairArray mergeNameValuePairArrays(const TDynamicNameValuePairArray& first,
                                                    const TDynamicNameValuePairArray& second) {
  return mergePairs(first, second);
}

TDynamicNameValuePairArray newNameValuePairArrayWith(const std::string& name,
                                                     const std::string& value,
                                                     const TDynamicNameValuePairArray& pairs) {
  // The new pair goes first and therefore wins: name b with value 9 and {a=1, B=2} give {b=9,
  // a=1}.
  return mergeNameValuePairArrays(newNameValuePairArray(name, value), pairs);
}

void mergeFieldsIntoDatasetActiveRecord(TDataSet* dataset,
                                        const TDynamicNameValuePairArray& pairs) {
  if (!dataset)
    throw EAssertionFailed(
        "(mergeFieldsIntoDatasetActiveRecord) The Dataset must not be unassigned.");
  // Edit mode and posting are left to the caller. An unknown name raises in FieldByName, after the
  // pairs before it have already been written to the record.
  for (const TNameValuePair& pair : pairs)
    dataset->FieldByName(pair.name)->SetValue(Variant(pair.value));
}

void urlQueryToNameValuePairs(std::string_view url, TDynamicNameValuePairArray& pairs) {
  pairs.clear();
  const size_t question = url.find('?');
  if (question == std::string_view::npos) return;
  std::string_view query = url.substr(question + 1);
  // A fragment is not part of the query.
  const size_t hash = query.find('#');
  if (hash != std::string_view::npos) query = query.substr(0, hash);
  const std::string trimmed = Trim(query);
  if (trimmed.empty()) return;
  // Splitting comes before decoding, so an encoded "&" stays inside its value: "p?a=1&b=x%26y#t"
  // is cut to "a=1&b=x%26y" and gives a = "1" and b = "x&y".
  for (const std::string& item : splitStringToArray(trimmed, '&', false)) {
    std::string name, value;
    splitAtSeparator(item, "=", value, name, true);
    pairs.push_back(TNameValuePair{percentDecode(name), percentDecode(value)});
  }
}

// --- name/Variant pairs ---

int findNameVariantPair(std::string_view name, const TDynamicNameVariantPairArray& pairs,
                        bool caseSensitive) {
  return findPair(name, pairs, caseSensitive);
}

bool isNameVariantPairPresent(std::string_view name, const TDynamicNameVariantPairArray& pairs,
                              bool caseSensitive) {
  return findNameVariantPair(name, pairs, caseSensitive) >= 0;
}

TDynamicNameVariantPairArray mergeNameVariantPairArrays(
    const TDynamicNameVariantPairArray& first, const TDynamicNameVariantPairArray& second) {
  return mergePairs(first, second);
}

bool isSameNameVariantPairArray(const TDynamicNameVariantPairArray& a,
                                const TDynamicNameVariantPairArray& b) {
  // With equal sizes, each name of a is looked up in b with exact case, so the order of the pairs
  // does not matter. The xmask and secret members take no part.
  if (a.size() != b.size()) return false;
  for (const TNameVariantPair& pair : a) {
    const int at = findNameVariantPair(pair.name, b, true);
    if (at < 0 || !samePairValue(pair.value, b[size_t(at)].value)) return false;
  }
  return true;
}

namespace {

bool isMaskedPair(const TNameVariantPair& pair) {
  // A secret that has no value is not masked, so the output still shows that it is unset.
  return pair.secret && !VarIsNull(pair.value) && !VarIsEmpty(pair.value) &&
         !VarToStr(pair.value).empty();
}

}  // namespace

std::string nameVariantPairsToString(const TDynamicNameVariantPairArray& pairs) {
  if (pairs.empty()) return {};
  std::string out = "{";
  for (size_t i = 0; i < pairs.size(); ++i) {
    const TNameVariantPair& pair = pairs[i];
    if (i > 0) out += ',';
    const std::string value =
        isMaskedPair(pair) ? std::string(SECRET_VALUE_MASK) : debugValueText(pair.value);
    // Values of every kind are quoted, so this form does not tell text from numbers: a = 1 gives
    // {(name: a, var: "1", xmask: "")}.
    out += "(name: " + pair.name + ", var: " + AnsiQuotedStr(value, '"') +
           ", xmask: " + AnsiQuotedStr(pair.xmask, '"') + ")";
  }
  out += '}';
  return out;
}

std::string nameVariantPairsToText(const TDynamicNameVariantPairArray& pairs, char separator) {
  std::string out;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const TNameVariantPair& pair = pairs[i];
    if (i > 0) out += separator;
    // The separator is already written, so a Null pair leaves an empty item: {a=1, b=Null, c="x"}
    // with ";" gives a=1;;c="x". textToNameVariantPairs skips empty items, so b is lost on the way
    // back.
    if (VarIsNull(pair.value)) continue;
    out += pair.name + "=";
    if (isInterfaceValue(pair.value))
      out += "(custom_variant)";
    else if (VarIsStr(pair.value))
      out += quotedValueText(VarToStr(pair.value));
    else
      out += VarToStr(pair.value);
  }
  return out;
}

std::string nameVariantPairsToSpacedText(const TDynamicNameVariantPairArray& pairs) {
  std::string out;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const TNameVariantPair& pair = pairs[i];
    if (i > 0) out += ' ';
    out += pair.name + "=";
    // The mask test comes before the branches that write the value, so the text of a secret does
    // not reach the output.
    if (isMaskedPair(pair))
      out += SECRET_VALUE_MASK;
    else if (VarIsNull(pair.value))
      out += "(null_variant)";
    else if (isInterfaceValue(pair.value))
      out += "(custom_variant)";
    else
      out += VarToStr(pair.value);
  }
  return out;
}

void textToNameVariantPairs(std::string_view text, char separator,
                            std::string_view nameValueSeparator,
                            TDynamicNameVariantPairArray& pairs) {
  pairs.clear();
  TDynamicStringArray items;
  splitQuotedString(text, separator, true, items, true, true, false, '"');
  for (const std::string& item : items) {
    if (item.empty()) continue;  // blanks only
    std::string name, valueText;
    splitAtSeparator(item, nameValueSeparator, valueText, name, true);
    pairs.push_back(TNameVariantPair{name, typedValue(valueText), {}});
  }
}

std::string nameVariantPairArrayToCommandLineToUrlArguments(
    const TDynamicNameVariantPairArray& pairs, bool withQuestionMark) {
  std::string out;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const TNameVariantPair& pair = pairs[i];
    if (VarIsNull(pair.value))
      throw Exception(
          "(nameVariantPairArrayToCommandLineToUrlArguments) The following field is a NULL "
          "variant: " +
          pair.name);
    if (i > 0)
      out += '&';
    else if (withQuestionMark)
      out += '?';
    // Name and value are encoded separately, so the "=" and "&" written here remain the only
    // separators: {a b=1, c=x&y} with the question mark gives ?a%20b=1&c=x%26y. An empty array
    // gives empty text, without a "?".
    out += percentEncode(pair.name) + "=" + percentEncode(VarToStr(pair.value));
  }
  return out;
}

// --- template texts ---

std::string makeTemplateVarRef(const std::string& name) { return "[$" + name + "$]"; }

std::string substituteTemplateVariables(const std::string& text,
                                        const TDynamicNameVariantPairArray& pairs) {
  std::string out = text;
  // Pairs are applied in turn to the whole result, so a value may bring in a reference that a
  // later pair fills: with a = "[$b$]" and b = "1", "[$a$]" becomes "[$b$]" and then "1". In the
  // opposite order of pairs it stays "[$b$]".
  for (const TNameVariantPair& pair : pairs)
    out = stringReplaceAllIgnoreCase(out, makeTemplateVarRef(pair.name), VarToStr(pair.value));
  return out;
}

int replaceTokenCounting(std::string& text, const std::string& name, const std::string& replacement,
                         const std::string& prefix, const std::string& suffix) {
  const std::string token = prefix + name + suffix;
  // An empty token would be found at every position and the loop would not end.
  if (token.empty()) return 0;
  int count = 0;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(token, from);
    if (at == std::string::npos) break;
    text.replace(at, token.size(), replacement);
    // With token "X" and replacement "XX", "aXbX" becomes "aXXbX", the search goes on at 1 + 2 = 3
    // and finds the X at 4, so the count is 2. Going on from the match itself would find the
    // inserted X again without end.
    from = at + replacement.size();  // the inserted text is not searched again
    ++count;
  }
  return count;
}

int replaceInStringList(TStrings& list, const std::string& find, const std::string& replacement) {
  if (find.empty()) return 0;
  int changed = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const std::string line = list[i];
    if (line.find(find) == std::string::npos) continue;
    list.Put(i, stringReplaceAllIgnoreCase(line, find, replacement));
    // Counts lines, not occurrences: a line with two hits adds one. Lines without a hit are not
    // written back.
    ++changed;
  }
  return changed;
}

int replaceTokenInStringList(TStrings& list, const std::string& name,
                             const std::string& replacement, const std::string& prefix,
                             const std::string& suffix) {
  return replaceInStringList(list, prefix + name + suffix, replacement);
}
