#pragma once
// Small exact text rules: booleans and numbers as text, character arrays, quoting and
// escaping, character filters, identifiers and file-name-safe texts, simple checks.
// Texts are 8-bit (Windows-1252); upper/lower case follows the fixed Windows-1252 table.
#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/variant.h"

// Booleans and numbers as text.
std::string booleanToString(bool flag);       // "true" / "false"
bool isBooleanString(std::string_view text);  // "TRUE"/"FALSE" in any case, no trimming
bool stringToBoolean(std::string_view text);  // raises for anything else
bool variantToBoolean(const Variant& value);  // Null gives false
bool isAllDigits(std::string_view text);
bool isIntegerString(std::string_view text);  // digits; the first may be '-' or '+'
bool isNumericString(std::string_view text);  // '12', '-3.5', '1e-5', '.'; not '1e5'
std::string int64ToStr(int64_t value);
std::string integerToStr(int32_t value);
std::string wordToStr(uint16_t value);

// Character arrays of indexes 0..highIndex.
void stringToCharArray_openarray_(std::string_view text, char* chars, int highIndex);
std::string charArrayToString(const char* chars, int highIndex);

// Quoting and escaping; the quote character is '"'.
std::string wrapInDoubleQuotes(std::string_view text);
std::string escapeDoubleQuotes(std::string_view text, bool wrap);
std::string stripSurroundingQuotes(std::string_view text);
std::string unescapeDoubleQuotes(std::string_view text, bool strip);
bool isQuotedString(std::string_view text);  // longer than 2, '"' at both ends
std::string dequoteString(std::string_view text);
std::string escapeJsonSpecialChars(std::string_view text);  // '\' before " / : [ \ ] { }
std::string escapeBackslashes(std::string_view text);
std::string escapeAngleBrackets(std::string_view text);
std::string unescapeAngleBrackets(std::string_view text);

// Replacing and filtering.
std::string replaceChar(std::string_view text, char from, char to);
std::string replaceCharWithString(std::string_view text, char character,
                                  std::string_view replacement);
std::string removeChar(std::string_view text, char character);
std::string removeFirstOccurrence(std::string_view substring, std::string_view text,
                                  bool caseSensitive);
std::string stringReplaceAllIgnoreCase(std::string_view text, std::string_view find,
                                       std::string_view replacement);
std::string collapseDoubleSpaces(std::string_view text);
std::string replaceLineBreaksWithSpaces(std::string_view text, bool trim);
std::string camelCaseToWords(std::string_view text);
bool isAsciiLetterOrDigit(char character);
bool isAlphaNumericOrAllowed(std::string_view text, std::string_view allowed);
// caseMode: 0 keep, 1 upper case, 2 lower case.
std::string filterCharacters(std::string_view text, int caseMode, std::string_view allowed);
std::string makeIdentifierFromText(std::string_view text, int caseMode);
bool isIdentifierText(std::string_view text);
std::string encodeNonAlphaNumericChars(std::string_view text);
bool isCommentLine(std::string_view line);
bool isValidEmailAddress(std::string_view text);
bool isSameString(std::string_view a, std::string_view b);
// Case-insensitive: 0 a equals b, 1 a starts with b, 2 b contains a, 3 a ends with b.
bool isStringMatchExt(std::string_view a, std::string_view b, int matchType);
std::string buildFileDialogFilter(std::string_view description, std::string_view extension);
