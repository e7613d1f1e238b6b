// Elements, packages, the name/value and name/variant texts, and compaction.
#include "foundation/records/pipes_primitives.h"

#include <bitset>
#include <cstring>

#include "foundation/records/variant_conversion.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

// Turns arrays of name/value and name/Variant pairs into one wire text and back. Encoding builds
// quoted elements, joins them with commas and compacts the finished text last; decoding inflates
// first, then splits and unquotes, because a compaction code byte can equal a quote, comma or
// colon. In a name/Variant text each pair is a package of three elements, itself quoted as the
// value of an outer element, so its inner quotes are escaped once more. The table below is shared
// by both directions: a term's position is its code, so moving an entry changes what the codes
// mean.
const std::string_view kCompactionTerms[kCompactionTermCount] = {
    "varEmpty",
    "varNull",
    "varBoolean",
    "varSmallInt",
    "varInteger",
    "varDouble",
    "varWord",
    "varCurrency",
    "varDate",
    "varError",
    "varByte",
    "varString",
    "name",
    "theVariant",
    "variableExtractionMask",
    "arrayElement",
    "versionStamp",
    "<{CB19FAA3-F55C-4889-B951-6DDC4BD4BB7B}>",
    "</{CB19FAA3-F55C-4889-B951-6DDC4BD4BB7B}>",
    "pipeMetaField_MessageHeader",
    "pipeMetaField_MessageBody",
    "pipeMetaField_EmbeddedErrorObject",
    "KINETROVE_COMMAND_LIST",
    "PROGRESS_MESSAGE",
    "ERROR",
    "DATA_LINK_REQUEST",
    "DATA_LINK_RESULT",
    "DATA_LINK_UNSOLICITED_TRANSMISSION",
    "ADD_TO_SYSTEM_PATH",
    "SERVER_IS_READY",
    "DATA_LINK_ABORT_JOB",
    "APPLICATION_IDENTITY_REQUEST",
    "HEARTBEAT_CHECK",
    "CUSTOM_COMMAND_JOB_REQUEST",
    "CCJ_PACKAGE_REQUEST",
    "LAUNCH_NEW_TWQ",
    "RECLAIM_EXISTING_TWQ",
    "FOREIGN_SERVER_REQUEST",
    "REMOTE_ABORT_JOB",
    "GENERIC",
    "COMPONENT",
    "STATE_MACHINE_COMPONENT",
    "PEM_COMPONENT",
    "PEM_TASK",
    "UNSOLICITED_NAME_VALUE_PAIR_ARRAY",
    "UNSOLICITED_NAME_VARIANT_PAIR_ARRAY",
    "objectType_ccj",
    "objectType_ProgressOrNotify_ccj",
    "objectTypeString",
    "objectTypeStringList",
    "objectTypeNVP2Array",
    "objectTypeSimpleResult",
    "pipeMessageID",
    "pipeRequestType",
    "pipeRequestID",
    "pipeLaunchRequestID",
    "pipeObjectType",
    "pipeErrorType",
    "pipeErrorObject",
    "pipeRequestIDChain",
    "pipeMessageBodyIsCiphered",
    "ccjJobID",
    "ccjJobType",
    "ccjAuthorDisplayAsName",
    "ccjJobIsCompleted",
    "cmdPkgCommandName",
    "cmdPkgID",
    "cmdModWaitTime",
    "cmdOverrideRepCount",
    "SkypeName",
    "FullName",
    "Home",
    "Office",
    "Mobile",
    "OnlineStatus",
    "DisplayName",
    "CanLeaveVoiceMail",
    "MoodMessage",
};

namespace {

constexpr char kCode = '\xFF';

// True when text[p] is the second byte of a 0xFF pair: an odd run of 0xFF bytes precedes it.
bool isCodeByte(const std::string& text, size_t p) {
  // After FF FF a letter is plain text (run of 2), while after a single FF it is the code of a
  // term (run of 1).
  size_t run = 0;
  while (run < p && text[p - 1 - run] == kCode) ++run;
  return run % 2 == 1;
}

// Without blanks and control characters at either end.
std::string_view trimmed(std::string_view s) {
  // The unsigned casts keep bytes from 0x80 up, such as those of UTF-8 letters, from counting as
  // control characters.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

bool endsWithBackslash(std::string_view s) { return !s.empty() && s.back() == '\\'; }

// Names that encode and decode back unchanged.
bool isEncodableElementName(std::string_view name) {
  // The name stands outside the quotes, so a comma in it would split the package, a colon would
  // end the name early, and blanks at its ends would be trimmed away by decodeElement. An empty
  // name passes.
  for (char c : name)
    if (c == '"' || c == ':' || c == ',') return false;
  return name.empty() || (static_cast<unsigned char>(name.front()) > ' ' &&
                          static_cast<unsigned char>(name.back()) > ' ');
}

// Pair names of a name/variant text are quoted values: only a quote or colon (refused by the
// element rules) and a last backslash (it would hide the closing quote) do not come back.
bool isEncodableNvp2Name(std::string_view name) {
  // A name such as "a,b" is accepted here although encode_nvp refuses it, because here it travels
  // inside quotes.
  return isValidElementName(name) && !endsWithBackslash(name);
}

void checkNvp2Text(std::string_view text, const char* label, size_t index) {
  // Returns before the label is put together, so text without a zero byte costs one search and no
  // string building.
  if (text.find('\0') == std::string_view::npos) return;
  checkNoNulCharacter(
      text, std::string("encode_nvp2::") + label + " > NVP2 index: " + IntToStr(int64_t(index)));
}

}  // namespace

std::string deflateString(std::string_view text) {
  std::string cur;
  cur.reserve(text.size() + 16);
  // Doubling comes first, so from here on a 0xFF followed by anything but 0xFF can only be a code
  // put in by the loop further down.
  for (size_t i = 0; i < text.size();) {
    const void* hit = std::memchr(text.data() + i, 0xFF, text.size() - i);
    const size_t j = hit ? size_t(static_cast<const char*>(hit) - text.data()) : text.size();
    cur.append(text, i, j - i);
    if (j == text.size()) break;
    cur += kCode;
    cur += kCode;
    i = j + 1;
  }
  // Replacements only add pairs with a 0xFF byte, which no term holds: a term whose byte
  // pairs are not all in the text now never appears later.
  std::bitset<65536> pairs;
  for (size_t i = 1; i < cur.size(); ++i)
    pairs.set(size_t(static_cast<unsigned char>(cur[i - 1])) << 8 |
              static_cast<unsigned char>(cur[i]));
  // A cheap filter against scanning the whole text for each term. False is certain; true only
  // means that every byte pair of the term is somewhere in the text, so find still decides.
  auto mayOccur = [&](std::string_view term) {
    if (term.size() > cur.size()) return false;
    for (size_t i = 1; i < term.size(); ++i)
      if (!pairs.test(size_t(static_cast<unsigned char>(term[i - 1])) << 8 |
                      static_cast<unsigned char>(term[i])))
        return false;
    return true;
  };
  std::string next;
  // Terms are replaced in table order, so a short term listed earlier wins over a longer one
  // containing it: "objectTypeStringList" becomes the code of "objectTypeString" followed by
  // "List". Inflating restores it either way, but another order would give other bytes.
  for (int k = 0; k < kCompactionTermCount; ++k) {
    const std::string_view term = kCompactionTerms[k];
    if (!mayOccur(term)) continue;
    size_t p = cur.find(term);
    if (p == std::string::npos) continue;
    next.clear();
    next.reserve(cur.size());
    size_t from = 0;
    bool replaced = false;
    while (p != std::string::npos) {
      // A code byte can look like a term's first letter; it is never part of a match.
      if (isCodeByte(cur, p)) {
        // For example, "SkypeNameullName" becomes FF 46 "ullName" (code 70 is the letter F), which
        // then looks like "FullName". Replacing that would destroy the code, so the search goes on
        // one byte later.
        p = cur.find(term, p + 1);
        continue;
      }
      next.append(cur, from, p - from);
      next += kCode;
      // Codes start at 1, so a zero byte is never written as a code.
      next += char(k + 1);
      from = p + term.size();
      replaced = true;
      p = cur.find(term, from);
    }
    // Nothing was replaced, so the text stays as it is and is not copied.
    if (!replaced) continue;
    next.append(cur, from, std::string::npos);
    // Swapping hands the old buffer to the next round, which clears and reuses it.
    cur.swap(next);
  }
  return cur;
}

// Works in one pass and never rescans its output, so a restored 0xFF cannot be taken for the start
// of a code. FF 0D, for example, gives "name", the 13th term.
std::string inflateString(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  size_t i = 0;
  while (i < text.size()) {
    const void* hit = std::memchr(text.data() + i, 0xFF, text.size() - i);
    const size_t j = hit ? size_t(static_cast<const char*>(hit) - text.data()) : text.size();
    out.append(text, i, j - i);
    if (j == text.size()) break;
    // Checked before the code byte is read, since a 0xFF in last place has none.
    if (j + 1 == text.size())
      throw Exception("(inflateString) Invalid character found in the last byte of the string.");
    const unsigned char code = static_cast<unsigned char>(text[j + 1]);
    // Codes 1 to 78 are terms and FF is the byte itself; 0 and 79 to 254 raise.
    if (code == 0xFF)
      out += kCode;
    else if (code >= 1 && code <= kCompactionTermCount)
      out += kCompactionTerms[code - 1];
    else
      throw Exception("(inflateString) Invalid term index.");
    i = j + 2;
  }
  return out;
}

// Follows the quote state while scanning, so a:"1,2",b:"3" gives two parts. Quotes and backslashes
// stay in the parts for decodeElement to remove.
std::vector<std::string> splitPackage(std::string_view text) {
  std::vector<std::string> parts;
  bool quoted = false;
  size_t start = 0;
  const char* d = text.data();
  for (size_t i = 0, n = text.size(); i < n; ++i) {
    const char c = d[i];
    if (c == '"') {
      // Only the byte just before the quote is looked at, so two backslashes before a quote still
      // leave it escaped. That fits appendQuoted, which does not double backslashes.
      if (i == 0 || d[i - 1] != '\\') quoted = !quoted;
    } else if (c == ',' && !quoted) {
      parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The rest after the last comma is added even when empty, so there is at least one part and
  // empty text gives exactly one empty part.
  parts.emplace_back(text.substr(start));
  return parts;
}

std::vector<std::string> splitPackage(std::string_view callerName, std::string_view text,
                                      int expectedCount) {
  std::vector<std::string> parts = splitPackage(text);
  if (parts.size() != size_t(expectedCount))
    throw Exception("(" + std::string(callerName) + ":splitPackage" + ") " +
                    "Invalid pipe message. Expected " + IntToStr(expectedCount) +
                    " fields, found: " + IntToStr(int64_t(parts.size())));
  return parts;
}

bool isValidElementName(std::string_view name) {
  for (char c : name)
    if (c == '"' || c == ':') return false;
  return true;
}

namespace {

// Puts a backslash before each quote and leaves other backslashes alone, so say "hi" becomes "say
// \"hi\"". When such text is quoted again, each quote gets one more backslash, and each unquoting
// takes one off.
void appendQuoted(std::string& out, std::string_view value) {
  out += '"';
  size_t from = 0;
  for (size_t q = value.find('"'); q != std::string_view::npos; q = value.find('"', q + 1)) {
    out.append(value, from, q - from);
    out += "\\\"";
    from = q + 1;
  }
  out.append(value, from, std::string_view::npos);
  out += '"';
}

}  // namespace

std::string quoteElementValue(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 8);
  appendQuoted(out, value);
  return out;
}

std::string unquoteElementValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  // The search starts at 1 because the byte before the quote is read; a quote at position 0 can
  // only be the opening one.
  for (size_t q = text.find('"', 1); q != std::string_view::npos; q = text.find('"', q + 1)) {
    if (text[q - 1] != '\\') continue;
    out.append(text, from, q - 1 - from);  // drop the backslash
    // The next run starts at the quote itself, so the quote is kept and only its backslash is
    // lost.
    from = q;
  }
  out.append(text, from, std::string_view::npos);
  // The outer quotes go only as a pair; a value that came without them is returned as it is.
  if (out.size() >= 2 && out.front() == '"' && out.back() == '"') {
    out.pop_back();
    out.erase(0, 1);
  }
  return out;
}

std::string encodeElement(std::string_view name, std::string_view value) {
  if (!isEncodableElementName(name))
    throw Exception("(encodeElement) Invalid element name: " + std::string(name));
  if (endsWithBackslash(value))
    throw Exception("(encodeElement) Invalid element value: a value cannot end with a backslash.");
  std::string out;
  out.reserve(name.size() + value.size() + 8);
  out.append(name);
  out += ':';
  appendQuoted(out, value);
  return out;
}

void decodeElement(std::string_view element, std::string& name, std::string& value) {
  const std::string_view e = trimmed(element);
  // The first colon ends the name, which cannot hold one itself; later ones belong to the value,
  // as in time:"12:30".
  const size_t colon = e.find(':');
  // Without a colon the whole text is the name and the value is empty.
  if (colon == std::string_view::npos) {
    name.assign(e);
    value.clear();
    return;
  }
  name.assign(trimmed(e.substr(0, colon)));
  // Only blanks outside the quotes are trimmed; those inside are part of the value and stay.
  value = unquoteElementValue(trimmed(e.substr(colon + 1)));
}

void checkNoNulCharacter(std::string_view text, std::string_view context) {
  if (text.find('\0') == std::string_view::npos) return;
  throw Exception("(" + std::string(context) + " C string NULL character in source string." +
                  "\r\n" + std::string(text) + "\r\n");
}

std::string encode_nvp(const TDynamicNameValuePairArray& pairs) {
  std::string text;
  for (size_t i = 0; i < pairs.size(); ++i) {
    // encodeElement refuses the same names; testing here first makes the error point to the pair
    // array.
    if (!isEncodableElementName(pairs[i].name))
      throw Exception("(encode_nvp) Invalid field name found in Name/Value pair array: " +
                      pairs[i].name);
    if (i) text += ',';
    text += encodeElement(pairs[i].name, pairs[i].value);
  }
  return deflateString(text);
}

// Empty text gives one pair with an empty name and value, since splitPackage returns one empty
// part; decode_nvp2 returns no pairs for it.
TDynamicNameValuePairArray decode_nvp(const std::string& text) {
  TDynamicNameValuePairArray pairs;
  for (const std::string& part : splitPackage(inflateString(text))) {
    TNameValuePair p;
    decodeElement(part, p.name, p.value);
    pairs.push_back(std::move(p));
  }
  return pairs;
}

// A pair n = 5 becomes
// arrayElement:"name:\"n\",theVariant:\"<varInteger>5</varInteger>\",variableExtractionMask:\"\""
// before compaction. Secret values are written whole, and neither the secret nor the isTemplate
// flag is sent.
std::string encode_nvp2(const TDynamicNameVariantPairArray& pairs) {
  std::string text;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const TNameVariantPair& pair = pairs[i];
    if (!isEncodableNvp2Name(pair.name))
      throw Exception("(encode_nvp2) Invalid field name found in Name/Variant pair array: " +
                      pair.name);
    const std::string nameElement = encodeElement("name", pair.name);
    // Each stage is checked under its own label, so the error tells which piece of which pair held
    // the zero byte.
    checkNvp2Text(nameElement, "theName2", i);
    const std::string xml = Var2XML(pair.value);
    checkNvp2Text(xml, "theVariantAsXML", i);
    const std::string variantElement = encodeElement("theVariant", xml);
    checkNvp2Text(variantElement, "theVariantAsXML2", i);
    const std::string maskElement = encodeElement("variableExtractionMask", pair.xmask);
    checkNvp2Text(maskElement, "theExtractionMask2", i);
    // The joined text ends with the mask's closing quote, so the rule against a last backslash
    // cannot refuse it.
    const std::string arrayElement =
        encodeElement("arrayElement", nameElement + "," + variantElement + "," + maskElement);
    checkNvp2Text(arrayElement, "theVariantArrayElementAsString", i);
    if (i) text += ',';
    text += arrayElement;
  }
  // Every piece was checked as it was added, so one pass over the whole text suffices.
  if (!pairs.empty()) checkNvp2Text(text, "Result", pairs.size() - 1);
  return deflateString(text);
}

TDynamicNameVariantPairArray decode_nvp2(const std::string& text) {
  TDynamicNameVariantPairArray pairs;
  // Needed because splitting empty text would give one empty part, which fails the "arrayElement"
  // test; encode_nvp2 writes an empty array as empty text.
  if (text.empty()) return pairs;
  const std::vector<std::string> parts = splitPackage(inflateString(text));
  pairs.reserve(parts.size());
  for (const std::string& part : parts) {
    std::string name, value;
    decodeElement(part, name, value);
    if (name != "arrayElement")
      throw Exception("(decode_nvp2) Could not find the \"arrayElement\" package.");
    // decodeElement has taken off one level of escaping, so the quotes of the inner elements count
    // again and this second split works.
    const std::vector<std::string> fields = splitPackage(value);
    if (fields.size() != 3)
      throw Exception("(decode_nvp2) Found " + IntToStr(int64_t(fields.size())) +
                      " fields in the Name/Variant encoded tuple, expected " + IntToStr(3) + ".");
    // secret and isTemplate keep their default of false, so a received value is never treated as a
    // template.
    TNameVariantPair pair;
    bool haveName = false, haveValue = false, haveMask = false;
    // The three fields are told apart by name and may come in any order.
    for (const std::string& field : fields) {
      std::string fieldName, fieldValue;
      decodeElement(field, fieldName, fieldValue);
      if (fieldName == "name") {
        pair.name = std::move(fieldValue);
        haveName = true;
      } else if (fieldName == "theVariant") {
        pair.value = xmlTextToVariant(fieldValue);
        haveValue = true;
      } else if (fieldName == "variableExtractionMask") {
        pair.xmask = std::move(fieldValue);
        haveMask = true;
      } else {
        throw Exception("(decode_nvp2) Invalid Name/Variant pair field name: " + fieldName);
      }
    }
    // Three fields can still repeat a name: two "name" fields pass the count but leave another
    // flag unset.
    if (!haveName || !haveValue || !haveMask)
      throw Exception("(decode_nvp2) Missing fields for Name/Variant pair array element.");
    pairs.push_back(std::move(pair));
  }
  return pairs;
}
