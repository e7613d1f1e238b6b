/*
 * Fills parser objects from the sub-matches of a reply and compares dotted version numbers. A
 * version is kept both as text and as a list of whole numbers, and greaterThanStored compares a
 * test version with that list, so a version has to be parsed or set first. The remaining parsers
 * either keep the whole match or refuse to parse.
 */
#include "skype/skype_simple_parsers.h"

#include <algorithm>

#include "rtl/exception.h"

bool TSKD_SimpleCommand::doParseNewData(const std::string&) {
  text_ = trimmedSubMatch(0);
  return true;
}

bool TSKD_Null::doParseNewData(const std::string&) {
  throw Exception(
      "(TSKD_Null.doParseNewData) The NULL skype data object should never be used to parse Skype "
      "client messages.");
}

std::vector<int32_t> TSKD_SkypeVersion::parseVersion(const std::string& text) {
  if (text.empty()) throw Exception("(TSKD_SkypeVersion.parseVersion) The version did not parse.");
  std::vector<int32_t> numbers;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    // For "8.5" the first pass reads 8 and the second, starting at 2, reads 5. With no further dot
    // the length is huge and substr cuts it to the end of the text.
    const int32_t number =
        skypeTextToInteger(Trim(std::string_view(text).substr(start, dot - start)));
    if (number < 0)
      throw Exception(
          "(TSKD_SkypeVersion.parseVersion) Negative numbers are not allowed in version strings.");
    numbers.push_back(number);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return numbers;
}

void TSKD_SkypeVersion::setVersionText(const std::string& text) {
  // Parsed into a local first, so a text that raises leaves the stored text and numbers as they
  // were.
  std::vector<int32_t> numbers = parseVersion(text);
  versionNumbers_ = std::move(numbers);
  versionText_ = text;
}

bool TSKD_SkypeVersion::doParseNewData(const std::string&) {
  if (highestMatchedSubExpr() < 1)
    throw Exception("(TSKD_SkypeVersion.parseNewData) Insufficient sub-expression matches.");
  versionText_ = trimmedSubMatch(1);
  versionNumbers_ = parseVersion(versionText_);
  return true;
}

bool TSKD_SkypeVersion::greaterThanStored(const std::string& testVersion) {
  if (versionNumbers_.empty())
    throw Exception(
        "(TSKD_SkypeVersion.greaterThanStored) The Skype Client version numbers array is empty.");
  if (testVersion.empty())
    throw Exception("(TSKD_SkypeVersion.greaterThanStored) The \"test\" version string is empty.");
  const std::vector<int32_t> test = parseVersion(testVersion);
  // With 8.5 stored, 8.5.1 and 8.5.0 both share 2 equal positions; the extra 1 makes the first
  // higher, the extra 0 does not.
  const size_t shared = std::min(test.size(), versionNumbers_.size());
  // The first difference decides, as numbers and not as text: against a stored 8.5, a test version
  // of 8.10 is greater because 10 > 5.
  for (size_t i = 0; i < shared; ++i) {
    if (test[i] < versionNumbers_[i]) {
      skypeDataTrace(
          "(TSKD_SkypeVersion.greaterThanStored) Test version is less than Skype Client(1).");
      return false;
    }
    if (test[i] > versionNumbers_[i]) {
      skypeDataTrace(
          "(TSKD_SkypeVersion.greaterThanStored) Test version is greater than Skype Client(1).");
      return true;
    }
  }
  // Equal over the shared positions: only a longer test version with a non-zero extra is higher.
  return std::any_of(test.begin() + std::ptrdiff_t(shared), test.end(),
                     [](int32_t n) { return n > 0; });
}
