#pragma once
// The base of every parser of the Skype client's texts: splits off the command ID that the
// program put in front of its own commands, runs the class's pattern from the start of the rest
// ("." across line breaks, "$" only at the very end), checks an optional field filter and hands
// the match to the class's own field extraction. Each object compiles its pattern once, at
// construction. One thread parses into an object at a time (the GUI thread); once handed out an
// object is only read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/regexpr_holder.h"
#include "foundation/text/text_splitting.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "transport/skype_interfaces.h"

// The parser trace: off unless the build defines HUB_SKYPE_TRACE=1 (e.g. in CMAKE_CXX_FLAGS).
#ifndef HUB_SKYPE_TRACE
#define HUB_SKYPE_TRACE 0
#endif
inline constexpr bool SKYPE_DATA_TRACE = HUB_SKYPE_TRACE != 0;

// Writes the line to the debug output when the trace is on.
void skypeDataTrace(const std::string& line);

// A whole decimal number (an optional sign, then digits; no blanks, no hex) as an Integer;
// anything else, or a number out of range, raises EConvertError.
int32_t skypeTextToInteger(std::string_view text);
// A time stamp in seconds since 1970 as the client gives it, whole or with a fraction
// ("1234567890.123456"): the whole seconds. The part before the point converts as
// skypeTextToInteger does; a fraction holds digits only, else it raises EConvertError too.
int32_t skypeTimestampToSeconds(std::string_view text);

// Splits a received text at the command-ID prefix the program put before its command: a text
// beginning with "#" gives the ID (the first word after the "#", trimmed) and the text after it
// (blanks before it dropped, its end kept as received); any other text has no ID and is the body
// whole. "#42" alone is the ID 42 with an empty body.
void splitSkypeCommandID(const std::string& text, std::string& commandID, std::string& body);

// items[index] of a parsed list; an index outside the list raises `message`.
template <class T>
const T& skypeListItem(const std::vector<T>& items, int32_t index, const char* message) {
  if (index < 0 || index >= int32_t(items.size())) throw Exception(message);
  return items[size_t(index)];
}

class TSkypeData : public TPostMessageUserData, public virtual ISkypeData {
 public:
  RTL_CLASS_NAME(TSkypeData, TPostMessageUserData)

  std::string getSourceString() override { return sourceString_; }
  void setSourceString(const std::string& text) override { sourceString_ = text; }
  std::string getRegularExpression() override { return pattern_; }
  // " sourceString(<trimmed source>), objectClass(<class>), userMessage(<name>)".
  std::string getDescription() override;
  std::string getCommandID() override { return commandID_; }
  std::string getID() override { return TPostMessageUserData::getID(); }
  bool parseNewData(const std::string& text, const TDynamicStringArray& filter) override;
  bool parseNewData(const std::string& text) { return parseNewData(text, {}); }

 protected:
  // className: the designed name the class's ClassName() gives; it names the object. An empty
  // pattern matches every text without sub-matches. Raises for the two abstract class names.
  TSkypeData(const std::string& className, const std::string& pattern);
  ~TSkypeData() override = default;

  // Stores the fields of a text that the pattern matched; raises for content it cannot store.
  virtual bool doParseNewData(const std::string& text) = 0;

  // The last run's sub-matches: the highest group that took part (0: only the whole pattern);
  // a group that took no part, or that the pattern does not have, gives "".
  int32_t highestMatchedSubExpr();
  std::string subMatch(int32_t index);
  std::string trimmedSubMatch(int32_t index) { return Trim(subMatch(index)); }
  int32_t subMatchAsInteger(int32_t index) { return skypeTextToInteger(trimmedSubMatch(index)); }

 private:
  bool runPattern(const std::string& text, const TDynamicStringArray& filter);

  std::string pattern_;
  IPtr<TRegExprHolder> regExpr_;  // none for an empty pattern
  std::string commandID_;
  std::string sourceString_;
};

// A pattern that a parser runs over parts of its text (list items, profiles): "." across line
// breaks and "$" only at the very end; searched anywhere from where the search starts, or, when
// anchored, matching only right there.
IPtr<TRegExprHolder> newSkypeItemPattern(const std::string& pattern, bool anchored = false);
