// Enumeration and colour texts both ways, with their failures.
#include "foundation/text/enumeration_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "rtl/exception.h"

namespace {

// One table covers many small conversions. Names for modes, request types and user status are
// accepted in other letter cases, as "Common", "ARM", "post" and "PREMIUM" show, while colour
// names must match exactly: "clRed" works and "CLRED" is refused.
TEST(EnumerationTexts, TextsAndValues) {
  struct Case {
    // Numeric results are turned into text inside the call, so functions with different return
    // types fit one signature.
    std::function<std::string()> call;
    // Either the converted result or the message of the raised exception, whichever the call ends
    // with.
    std::string expected;
  };
  // Colour values keep red in the lowest byte, so clRed is 0x0000FF. The last row's message shows
  // the value in decimal: 0x123456 is 1193046.
  const Case cases[] = {
      {[] { return std::to_string(stringToRSMediaMode("media")); }, "2"},
      {[] { return std::to_string(stringToRSMediaMode("Common")); }, "0"},
      {[] { return std::to_string(stringToRSMediaMode("ARM")); }, "3"},
      {[] { return std::to_string(stringToRSMediaMode("arms")); },
       "(stringToRSMediaMode) Unknown Robosapien RS Media command MODE: arms"},
      {[] {
         return std::to_string(
             stringToPyErrorCategory("Symbol used as both Global and Local variable"));
       },
       "1"},
      {[] { return std::to_string(stringToPyErrorCategory("undefined variable")); },
       "(stringToPyErrorCategory) Invalid error message category: undefined variable"},
      {[] { return pyErrorCategoryToString(2); }, "Unknown error type"},
      {[] { return pyErrorCategoryToString(5); }, "Invalid pyerrValue"},
      {[] { return myHttpRequestTypeToString(1); }, "GET"},
      {[] { return myHttpRequestTypeToString(2); },
       "(myHttpRequestTypeToString) Unknown HTTP request type."},
      {[] { return std::to_string(stringToMyHttpRequestType("post")); }, "0"},
      {[] { return std::to_string(stringToMyHttpRequestType("PUT")); },
       "(stringToMyHttpRequestType) Unknown HTTP request type."},
      {[] { return zoneTypeToStringEnum(3); }, "ttzRight"},
      {[] { return zoneTypeToStringEnum(-1); }, "(zoneTypeToStringEnum) Invalid zone type."},
      {[] { return movieMakerExitCodeToString(0); }, "Successful exit"},
      {[] { return movieMakerExitCodeToString(4); }, "Operation succeeded but logging failed"},
      {[] { return movieMakerExitCodeToString(7); }, "(invalid exit code)"},
      {[] { return std::to_string(stringToEvernoteUserStatus("PREMIUM")); }, "1"},
      {[] { return std::to_string(stringToEvernoteUserStatus("gold")); },
       "(stringToEvernoteUserStatus) Invalid string."},
      {[] { return evernoteUserStatusToString(0); }, "Free"},
      {[] { return evernoteUserStatusToString(2); },
       "(evernoteUserStatusToString) Invalid user status."},
      {[] { return std::to_string(evernoteUserStatusToPerNoteLimitMB(0)); }, "25"},
      {[] { return std::to_string(evernoteUserStatusToPerNoteLimitMB(1)); }, "50"},
      {[] { return std::to_string(evernoteUserStatusToPerNoteLimitMB(9)); },
       "(evernoteUserStatusToPerNoteLimitMB) Invalid user status."},
      {[] { return std::to_string(stringToColor("clRed")); }, std::to_string(0x0000FF)},
      {[] { return std::to_string(stringToColor("clSkyBlue")); }, std::to_string(0xF0CAA6)},
      {[] { return std::to_string(stringToColor("CLRED")); },
       "(stringToColor) Invalid color name: CLRED"},
      {[] { return TColorToLabel(0xC0C0C0); }, "clSilver"},
      {[] { return TColorToLabel(0x808080); }, "clGray"},
      {[] { return TColorToLabel(0x000000); }, "clBlack"},
      {[] { return TColorToLabel(0x123456); }, "(TColorToLabel) Unknown TColor value: 1193046."},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so a result from an earlier row cannot pass for this one.
    std::string got;
    // Catching by the base class covers derived exceptions as well; a type outside that tree would
    // escape and fail the test.
    try {
      got = c.call();
    } catch (const Exception& e) {
      got = e.Message;
    }
    // Returned and raised texts are compared alike, so a row fixes the wording but not which of
    // the two ways it came.
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
