#pragma once
// Elements, packages and the name/value and name/variant package texts of the wire, with
// the compaction of whole package texts.
//
// An element is name:"value" (quotes in the value escaped with "\"); a package is elements
// joined by ",". Compaction doubles every 0xFF byte and replaces the protocol's frequent
// terms by 0xFF and the term's number.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/records/name_value_pairs.h"

std::string encode_nvp(const TDynamicNameValuePairArray& pairs);
TDynamicNameValuePairArray decode_nvp(const std::string& text);
std::string encode_nvp2(const TDynamicNameVariantPairArray& pairs);
TDynamicNameVariantPairArray decode_nvp2(const std::string& text);

// The compaction terms; code i + 1 stands for kCompactionTerms[i]. Fixed by the protocol.
inline constexpr int kCompactionTermCount = 78;
extern const std::string_view kCompactionTerms[kCompactionTermCount];

std::string deflateString(std::string_view text);
// Raises "(inflateString) Invalid character found in the last byte of the string." or
// "(inflateString) Invalid term index.".
std::string inflateString(std::string_view text);

// Cuts at every "," outside double quotes (a quote after "\" does not count); parts are
// kept untrimmed, empty ones too.
std::vector<std::string> splitPackage(std::string_view text);
// The same, raising "(<caller>:splitPackage) Invalid pipe message. Expected <n> fields,
// found: <m>" when the count differs.
std::vector<std::string> splitPackage(std::string_view callerName, std::string_view text,
                                      int expectedCount);

// No double quote and no colon.
bool isValidElementName(std::string_view name);
// name:"value". Refuses names that are not valid or would not survive decoding (a comma, or
// blanks or control characters at either end), and values ending with a backslash.
std::string encodeElement(std::string_view name, std::string_view value);
void decodeElement(std::string_view element, std::string& name, std::string& value);
std::string quoteElementValue(std::string_view value);
std::string unquoteElementValue(std::string_view text);

// Raises "(<context> C string NULL character in source string.\r\n<text>\r\n" when the text
// holds a zero byte; context is e.g. "encode_nvp2::Result > NVP2 index: 3".
void checkNoNulCharacter(std::string_view text, std::string_view context);
