/*
 * Writes one name{value} field and reads such fields back from a longer text; a value may hold no
 * braces because the reader ends it at the first "}".
 */
#include "foundation/text/skype_data_fields.h"

#include "foundation/text/regexpr_holder.h"
#include "rtl/exception.h"

std::string makeSkypeDataFieldForSharing(const std::string& name, const std::string& value) {
  if (value.find_first_of("{}") != std::string::npos)
    throw Exception(
        "(makeSkypeDataFieldForSharing) Data field value contains an illegal character (delimiter "
        "character used).");
  return name + "{" + value + "}";
}

// The "s" option lets a value span lines; "a{1}b{2}" gives (a, 1) and (b, 2).
void parseSkypeDataFields(const std::string& text, TDynamicNameValuePairArray& pairs) {
  pairs.clear();
  IPtr<TRegExprHolder> field(new TRegExprHolder(R"((?si)([^\s]*?)\{(.*?)\})"));
  for (bool found = field->exec(text); found; found = field->execNext())
    pairs.push_back(TNameValuePair{regExprSubMatch(*field, 1), regExprSubMatch(*field, 2)});
}
