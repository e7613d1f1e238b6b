/*
 * Translates enumeration values and colours to texts and back by table lookup. For the
 * enumerations, a text's position in its array is the enumerator's value, so an array and its enum
 * must be reordered or extended together. Two helpers do the searching and the bounds check and
 * report a miss as -1 or nullptr; each public function then decides whether a miss raises or
 * yields a fallback text. Colours use name and value pairs instead, since their values are not
 * consecutive.
 */
#include "foundation/text/enumeration_texts.h"

#include <array>
#include <utility>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Returns the position of the first equal text, or -1. N is the declared array length: one larger
// than its list of texts would leave null pointers at the end, which this loop would compare.
template <size_t N>
int indexOf(const std::array<const char*, N>& texts, std::string_view text, bool caseSensitive) {
  for (size_t i = 0; i < N; ++i)
    if (caseSensitive ? text == texts[i] : AnsiSameText(text, texts[i])) return int(i);
  return -1;
}

// Takes a plain int so that a value outside the enumeration can be detected here instead of
// reading beyond the array.
template <size_t N>
const char* textAt(const std::array<const char*, N>& texts, int value) {
  return value >= 0 && value < int(N) ? texts[size_t(value)] : nullptr;
}

// Indexed by TRSMediaMode: "arm" is found at 3, which is rsmArm.
const std::array<const char*, 4> kMediaModes = {"COMMON", "CONTROL", "MEDIA", "ARM"};
const std::array<const char*, 3> kPyErrors = {
    "Undefined Variable", "Symbol used as both Global and Local variable", "Unknown error type"};
const std::array<const char*, 2> kHttpTypes = {"POST", "GET"};
const std::array<const char*, 4> kZones = {"ttzNone", "ttzLeft", "ttzMiddle", "ttzRight"};
// Indexed by the exit code itself, 0 to 4; there is no enumeration behind it.
const std::array<const char*, 5> kExitCodes = {
    "Successful exit", "Job file not found", "Movie creation process failed",
    "Unable to E-mail movie", "Operation succeeded but logging failed"};
const std::array<const char*, 2> kUserStatus = {"Free", "Premium"};

// In the order in which a later name wins over an earlier one of the same value.
const std::array<std::pair<const char*, TColor>, 22> kColors = {{
    {"clBlack", 0x000000},      {"clAqua", 0xFFFF00},   {"clBlue", 0xFF0000},
    {"clCream", 0xF0FBFF},      {"clDkGray", 0x808080}, {"clFuchsia", 0xFF00FF},
    {"clGray", 0x808080},       {"clGreen", 0x008000},  {"clLime", 0x00FF00},
    {"clLtGray", 0xC0C0C0},     {"clMaroon", 0x000080}, {"clMedGray", 0xA4A0A0},
    {"clMoneyGreen", 0xC0DCC0}, {"clNavy", 0x800000},   {"clOlive", 0x008080},
    {"clPurple", 0x800080},     {"clRed", 0x0000FF},    {"clSilver", 0xC0C0C0},
    {"clSkyBlue", 0xF0CAA6},    {"clTeal", 0x808000},   {"clWhite", 0xFFFFFF},
    {"clYellow", 0x00FFFF},
}};

}  // namespace

TRSMediaMode stringToRSMediaMode(std::string_view text) {
  const int i = indexOf(kMediaModes, text, false);
  if (i < 0)
    throw Exception("(stringToRSMediaMode) Unknown Robosapien RS Media command MODE: " +
                    std::string(text));
  return TRSMediaMode(i);
}

// An unlisted text raises; it is not mapped to pyerrUnknown, which stands only for the listed text
// "Unknown error type".
TPyErrorCategory stringToPyErrorCategory(std::string_view text) {
  const int i = indexOf(kPyErrors, text, true);
  if (i < 0)
    throw Exception("(stringToPyErrorCategory) Invalid error message category: " +
                    std::string(text));
  return TPyErrorCategory(i);
}

// Unlike its inverse this does not raise, so it can be used while reporting another error.
std::string pyErrorCategoryToString(int value) {
  const char* t = textAt(kPyErrors, value);
  return t ? t : "Invalid pyerrValue";
}

std::string myHttpRequestTypeToString(int value) {
  const char* t = textAt(kHttpTypes, value);
  if (!t) throw Exception("(myHttpRequestTypeToString) Unknown HTTP request type.");
  return t;
}

TMyHttpRequestType stringToMyHttpRequestType(std::string_view text) {
  const int i = indexOf(kHttpTypes, text, false);
  if (i < 0) throw Exception("(stringToMyHttpRequestType) Unknown HTTP request type.");
  return TMyHttpRequestType(i);
}

std::string zoneTypeToStringEnum(int value) {
  const char* t = textAt(kZones, value);
  if (!t) throw Exception("(zoneTypeToStringEnum) Invalid zone type.");
  return t;
}

std::string movieMakerExitCodeToString(int code) {
  const char* t = textAt(kExitCodes, code);
  return t ? t : "(invalid exit code)";
}

TEvernoteUserStatus stringToEvernoteUserStatus(std::string_view text) {
  const int i = indexOf(kUserStatus, text, false);
  if (i < 0) throw Exception("(stringToEvernoteUserStatus) Invalid string.");
  return TEvernoteUserStatus(i);
}

std::string evernoteUserStatusToString(int value) {
  const char* t = textAt(kUserStatus, value);
  if (!t) throw Exception("(evernoteUserStatusToString) Invalid user status.");
  return t;
}

// Each status is named here instead of being looked up, so a newly added one raises until it is
// given a limit.
int evernoteUserStatusToPerNoteLimitMB(int value) {
  if (value == eusFree) return 25;
  if (value == eusPremium) return 50;
  throw Exception("(evernoteUserStatusToPerNoteLimitMB) Invalid user status.");
}

// Two names may give the same colour: "clDkGray" and "clGray" both return 0x808080.
TColor stringToColor(std::string_view name) {
  for (const auto& [label, value] : kColors)
    if (name == label) return value;
  throw Exception("(stringToColor) Invalid color name: " + std::string(name));
}

std::string TColorToLabel(TColor value) {
  const char* found = nullptr;
  // Runs through the whole table without stopping, so the last match stays. For 0x808080 found is
  // first "clDkGray", then "clGray"; going from name to value and back can therefore change the
  // name, but not the colour.
  for (const auto& [label, v] : kColors)
    if (v == value) found = label;
  if (!found) throw Exception("(TColorToLabel) Unknown TColor value: " + IntToStr(value) + ".");
  return found;
}
