#include "skype/skype_data.h"

#include "foundation/text/text_filters.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"

namespace {

// Every parser's pattern matches from the start of the text after the command ID.
constexpr uint32_t kParserOptions = REGEXPR_ANCHORED | REGEXPR_DOT_ALL | REGEXPR_DOLLAR_END_ONLY;
constexpr uint32_t kItemOptions = REGEXPR_DOT_ALL | REGEXPR_DOLLAR_END_ONLY;

}  // namespace

void skypeDataTrace(const std::string& line) {
  if (SKYPE_DATA_TRACE) OutputDebugString(line);
}

int32_t skypeTextToInteger(std::string_view text) {
  if (!isIntegerString(text))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return StrToInt(text);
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
    for (size_t i = 0; i < filter.size(); ++i)
      if (filter[i] != "*" && filter[i] != subMatch(int32_t(i) + 1)) return false;
  }
  return true;
}

bool TSkypeData::parseNewData(const std::string& text, const TDynamicStringArray& filter) {
  try {
    commandID_.clear();
    std::string body = text;
    if (!text.empty() && text[0] == '#') {
      // The end of the text stays as received: data read from a stream may end in blanks.
      const std::string rest = TrimLeft(std::string_view(text).substr(1));
      const size_t space = rest.find(' ');
      if (space == std::string::npos) {
        commandID_ = Trim(rest);
        body.clear();
      } else {
        commandID_ = Trim(std::string_view(rest).substr(0, space));
        body = TrimLeft(std::string_view(rest).substr(space + 1));
      }
    }
    if (SKYPE_DATA_TRACE) {
      skypeDataTrace("(TSkypeData.parseNewData):[" + ClassName() +
                     "] Evaluating new data: " + body);
      skypeDataTrace(
          "------------------------------------ REGEXPR "
          "--------------------------------------------------------");
      skypeDataTrace(">>>>>>>>>>>>>>>>>> parseNewData called for Classlet: " + ClassName() +
                     " with string: " + body);
    }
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
