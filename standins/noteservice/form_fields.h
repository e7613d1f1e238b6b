#pragma once
// The note-service stand-in's reading of what a browser or the movie maker sends: a form body or
// a query ("a=1&b=2"), split at "&" and "=", each name and value decoded as a form handler
// decodes it ("%XX" a byte, "+" a blank; a "%" without two hex digits stays as it is). Outside
// input: never raises, any bytes. One thread; no state.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nsstandin {

using FormFields = std::vector<std::pair<std::string, std::string>>;

std::string formDecode(std::string_view text);
// The pairs in order; an item without "=" has an empty value; empty items are skipped.
FormFields splitFormFields(std::string_view text);
// The value of the first pair of that name, or "".
std::string fieldValue(const FormFields& fields, std::string_view name);
// The HTML text of a value for an attribute or an element's text.
std::string htmlEscape(std::string_view text);

}  // namespace nsstandin
