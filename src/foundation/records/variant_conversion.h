#pragma once
// Variant text: one Variant value as an opening tag naming its type, the value's text and
// the closing tag ("<varInteger>42</varInteger>"). Arrays of one dimension nest their
// elements. Positions are 0-based indices into the text.
#include <cstddef>
#include <string>
#include <string_view>

#include "rtl/datetime.h"
#include "rtl/variant.h"

// The first complete element found in a range of a Variant text.
struct TXmlTagInfo {
  std::string tag;          // the opening tag, e.g. "<varInteger>"; empty when none was found
  size_t contentStart = 0;  // first index after the opening tag's ">"
  size_t contentEnd = 0;    // index of the closing tag's "<" (one past the content)
  size_t endPos = 0;        // index of the closing tag's ">"
};

std::string Var2XML(const Variant& v);

// The shortest of the usual precisions ("." decimal) that reads back to the same value; with
// `single`, the same single-precision value.
std::string floatText(double d, bool single);

// Scans text[first..last] (last inclusive, clipped to the text). No tag at all gives an
// empty tag; a closing tag that does not match, or a missing closing tag, raises
// "(FindTag) Invalid XML!".
TXmlTagInfo FindTag(std::string_view text, size_t first, size_t last);

// Decodes the first element in text[first..last] (last inclusive).
Variant XML2Var(std::string_view text, size_t first, size_t last);

// Decodes the whole text.
Variant xmlTextToVariant(std::string_view text);

// "yyyy/mm/dd hh:nn:ss:zzz" to a date-time; a bad number or date raises EConvertError.
TDateTime xmlDateToDateTime(std::string_view content);
