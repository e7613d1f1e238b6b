#pragma once
// Name/text and name/Variant pair arrays: lookups, merges, their text forms, URL arguments
// and template variables.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/variant.h"

class TDataSet;
class TStrings;

struct TNameValuePair {
  std::string name;
  std::string value;
};
using TDynamicNameValuePairArray = std::vector<TNameValuePair>;

struct TNameVariantPair {
  std::string name;
  Variant value;
  std::string xmask;    // extra text carried along with the pair
  bool secret = false;  // the dump texts show the value as SECRET_VALUE_MASK
  // The value is a command definition's own text, so its "[$name$]" references are filled in
  // when the command is sent; a value that came from outside is never a template.
  bool isTemplate = false;
};
using TDynamicNameVariantPairArray = std::vector<TNameVariantPair>;

// What a secret pair's value shows as in texts meant for logs and screens.
inline constexpr const char* SECRET_VALUE_MASK = "********";

struct TIntegerStringPair {
  int32_t number = 0;
  std::string text;
};
using TDynamicIntegerStringPairArray = std::vector<TIntegerStringPair>;

// Template labels; their values come from the code that substitutes them.
inline constexpr const char* TEMPLATE_LABEL_EXE_NAME_ONLY = "%EXE_NAME_ONLY%";
inline constexpr const char* TEMPLATE_LABEL_INSTALL_DIR = "%INSTALL_DIR%";
inline constexpr const char* TEMPLATE_LABEL_TECH_SUPPORT_FORUM = "%TECH_SUPPORT_FORUM%";
inline constexpr const char* TEMPLATE_LABEL_APPLICATION_CURRENT_VERSION =
    "%APPLICATION_CURRENT_VERSION%";
inline constexpr const char* TEMPLATE_LABEL_SKYPE_CURRENT_VERSION = "%SKYPE_CURRENT_VERSION%";
inline constexpr const char* TEMPLATE_LABEL_SKYPE_DESIRED_VERSION = "%SKYPE_DESIRED_VERSION%";
inline constexpr const char* TEMPLATE_LABEL_SKYPE_NEW_CONTACT_NAME = "%SKYPE_NEW_CONTACT_NAME%";
inline constexpr const char* TEMPLATE_LABEL_SKYPE_CURRENT_USER = "%SKYPE_CURRENT_USER%";
inline constexpr const char* TEMPLATE_LABEL_CURRENT_ROBOT_ALIAS = "%CURRENT_ROBOT_ALIAS%";
inline constexpr const char* TEMPLATE_LABEL_SERVER_AUTH_RESPONSE = "%SERVER_AUTH_RESPONSE%";
inline constexpr const char* TEMPLATE_INCLUDE_FILE_PATTERN = "%INCLUDE_FILE\\((.*?)\\)%";

// --- name/text pairs ---
void clearNameValuePairArray(TDynamicNameValuePairArray& pairs);
TDynamicNameValuePairArray newNameValuePairArray(const std::string& name, const std::string& value);
int findNameValuePair(std::string_view name, const TDynamicNameValuePairArray& pairs,
                      bool caseSensitive);
bool isNameValuePairPresent(std::string_view name, const TDynamicNameValuePairArray& pairs,
                            bool caseSensitive);
int setNameValuePair(const std::string& name, const std::string& value,
                     TDynamicNameValuePairArray& pairs);
TDynamicNameValuePairArray mergeNameValuePairArrays(const TDynamicNameValuePairArray& first,
                                                    const TDynamicNameValuePairArray& second);
TDynamicNameValuePairArray newNameValuePairArrayWith(const std::string& name,
                                                     const std::string& value,
                                                     const TDynamicNameValuePairArray& pairs);
// Sets each named field of the dataset's current record (in edit or insert state) to the
// pair's text. A nil dataset raises EAssertionFailed.
void mergeFieldsIntoDatasetActiveRecord(TDataSet* dataset, const TDynamicNameValuePairArray& pairs);
// Arguments after the first "?", split at "&", names and values percent-decoded.
void urlQueryToNameValuePairs(std::string_view url, TDynamicNameValuePairArray& pairs);

// --- name/Variant pairs ---
int findNameVariantPair(std::string_view name, const TDynamicNameVariantPairArray& pairs,
                        bool caseSensitive);
bool isNameVariantPairPresent(std::string_view name, const TDynamicNameVariantPairArray& pairs,
                              bool caseSensitive);
TDynamicNameVariantPairArray mergeNameVariantPairArrays(const TDynamicNameVariantPairArray& first,
                                                        const TDynamicNameVariantPairArray& second);
bool isSameNameVariantPairArray(const TDynamicNameVariantPairArray& a,
                                const TDynamicNameVariantPairArray& b);
// The debug dump "{(name: n, var: "v", xmask: "m"),...}" and the spaced "n=v n=v" form; both
// show a secret pair's value (when it holds one) as SECRET_VALUE_MASK. The other text forms
// carry values whole.
std::string nameVariantPairsToString(const TDynamicNameVariantPairArray& pairs);
std::string nameVariantPairsToText(const TDynamicNameVariantPairArray& pairs, char separator);
std::string nameVariantPairsToSpacedText(const TDynamicNameVariantPairArray& pairs);
void textToNameVariantPairs(std::string_view text, char separator,
                            std::string_view nameValueSeparator,
                            TDynamicNameVariantPairArray& pairs);
// "?a=1&b=two" (names and values percent-encoded).
std::string nameVariantPairArrayToCommandLineToUrlArguments(
    const TDynamicNameVariantPairArray& pairs, bool withQuestionMark);

// --- template texts ---
std::string makeTemplateVarRef(const std::string& name);
std::string substituteTemplateVariables(const std::string& text,
                                        const TDynamicNameVariantPairArray& pairs);
int replaceTokenCounting(std::string& text, const std::string& name, const std::string& replacement,
                         const std::string& prefix, const std::string& suffix);
int replaceInStringList(TStrings& list, const std::string& find, const std::string& replacement);
int replaceTokenInStringList(TStrings& list, const std::string& name,
                             const std::string& replacement, const std::string& prefix,
                             const std::string& suffix);
