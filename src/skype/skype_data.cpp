/*
 * Carries a text from the Skype client through the steps common to its parsers. parseNewData
 * splits off the command ID, runPattern matches the rest and checks the filter, and the derived
 * class's doParseNewData then reads its fields from the sub-matches. Those sub-matches live in the
 * object's pattern holder and belong to the last run, so they must be read before the next parse.
 * The free functions convert numbers and time stamps strictly, raising instead of guessing.
 */
#include "skype/skype_data.h"

#include "foundation/text/text_filters.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"

namespace {

// Every parser's pattern matches from the start of the text after the command ID.
constexpr uint32_t kParserOptions = REGEXPR_ANCHORED | REGEXPR_DOT_ALL | REGEXPR_DOLLAR_END_ONLY;
// Without the anchor, a search may find an item further on in the text instead of only at its
// starting point.
constexpr uint32_t kItemOptions = REGEXPR_DOT_ALL | REGEXPR_DOLLAR_END_ONLY;

}  // namespace

void skypeDataTrace(const std::string& line) {
  if (SKYPE_DATA_TRACE) OutputDebugString(line);
}

int32_t skypeTextToInteger(std::string_view text) {
  // The form is checked before the conversion, so a text such as "$1F" or " 5" is refused here
  // whatever StrToInt would make of it.
  if (!isIntegerString(text))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return StrToInt(text);
}

int32_t skypeTimestampToSeconds(std::string_view text) {
  const size_t point = text.find('.');
  if (point == std::string_view::npos) return skypeTextToInteger(text);
  // The fraction is checked and then dropped, not rounded: "12.9" gives 12. "12." fails for its
  // empty fraction, and "12.5.6" because the second point is not a digit.
  const std::string_view fraction = text.substr(point + 1);
  if (fraction.empty() || fraction.find_first_not_of("0123456789") != std::string_view::npos)
    throw EConvertError("'" + std::string(text) + "' is not a valid time stamp");
  return skypeTextToInteger(text.substr(0, point));
}

IPtr<TRegExprHolder> newSkypeItemPattern(const std::string& pattern, bool anchored) {
  return IPtr<TRegExprHolder>(
      new TRegExprHolder(pattern, anchored ? kParserOptions : kItemOptions));
}

TSkypeData::TSkypeData(const std::string& className, const std::string& pattern)
    : TPostMessageUserData(className), pattern_(pattern) {
  if (SameText(className, "TSkypeData") || SameText(className, "TSKD_SkypePropertyValue"))
    throw Exception(
        "(TSkypeData.Create) Creating the following class type is not allowed since it does not "
        "implement the abstract method doParseNewDaata(): " +
        className);
  if (!pattern.empty())
    regExpr_ = IPtr<TRegExprHolder>(new TRegExprHolder(pattern, kParserOptions));
}

std::string TSkypeData::getDescription() {
  return " sourceString(" + Trim(sourceString_) + ")" + ", " + "objectClass(" + ClassName() + ")" +
         ", " + "userMessage(" + getName() + ")";
}

int32_t TSkypeData::highestMatchedSubExpr() {
  return regExpr_ ? regExpr_->getHighestMatchedSubExpr() : 0;
}

std::string TSkypeData::subMatch(int32_t index) {
  return regExpr_ ? regExprSubMatch(*regExpr_, index) : std::string();
}

bool TSkypeData::runPattern(const std::string& text, const TDynamicStringArray& filter) {
  if (!regExpr_) return true;
  if (!regExpr_->exec(text)) return false;
  // A filter longer than the matched groups is not applied.
  if (!filter.empty() && size_t(regExpr_->getHighestMatchedSubExpr()) + 1 >= filter.size()) {
    // Entry i is compared, case included, with group i + 1, and "*" accepts anything: {"*",
    // "ONLINE"} looks at group 2 alone. If the highest matched group is 2, a third entry is still
    // compared, with "", while a filter of four entries is skipped and the text accepted.
    for (size_t i = 0; i < filter.size(); ++i)
      if (filter[i] != "*" && filter[i] != subMatch(int32_t(i) + 1)) return false;
  }
  return true;
}

void splitSkypeCommandID(const std::string& text, std::string& commandID, std::string& body) {
  commandID.clear();
  // Set first, so a text without "#" passes through whole; "#7 USER x" becomes the ID "7" and the
  // body "USER x".
  body = text;
  if (text.empty() || text[0] != '#') return;
  // The end of the text stays as received: data read from a stream may end in blanks.
  const std::string rest = TrimLeft(std::string_view(text).substr(1));
  const size_t space = rest.find(' ');
  if (space == std::string::npos) {
    commandID = Trim(rest);
    body.clear();
  } else {
    commandID = Trim(std::string_view(rest).substr(0, space));
    body = TrimLeft(std::string_view(rest).substr(space + 1));
  }
}

bool TSkypeData::parseNewData(const std::string& text, const TDynamicStringArray& filter) {
  try {
    commandID_.clear();
    std::string body;
    splitSkypeCommandID(text, commandID_, body);
    if (SKYPE_DATA_TRACE) {
      skypeDataTrace("(TSkypeData.parseNewData):[" + ClassName() +
                     "] Evaluating new data: " + body);
      skypeDataTrace(
          "------------------------------------ REGEXPR "
          "--------------------------------------------------------");
      skypeDataTrace(">>>>>>>>>>>>>>>>>> parseNewData called for Classlet: " + ClassName() +
                     " with string: " + body);
    }
    // The order matters: doParseNewData relies on the sub-matches of this run, so it is called
    // only after the pattern and the filter have accepted the body.
    const bool result = runPattern(body, filter) && doParseNewData(body);
    if (SKYPE_DATA_TRACE)
      skypeDataTrace(">>>>>>>>>>>>>>>>>> parseNewData called for Classlet: " + ClassName() +
                     " returned Result: " + booleanToString(result));
    return result;
  } catch (const Exception& e) {
    OutputDebugString("In a Skype Data Object of class(" + ClassName() +
                      ") the following Exception occurred: " + e.Message);
    throw;
  }
}
