#pragma once
// Cutting texts into items, joining string arrays and finding things in texts.
// Texts are 8-bit strings; "without regard to case" uses the runtime's Windows-1252 case
// table and order (AnsiCompareText / AnsiUpperCase), never the machine's locale. Text
// positions are 1-based, array indexes 0-based.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TStrings;

using TDynamicStringArray = std::vector<std::string>;
using TDynamicCharArray = std::vector<char>;
// A fixed list of texts given inline by the caller: {"a", "b", s}.
using TOpenStringArray = std::initializer_list<std::string_view>;

// --- splitting ---

// Splits at the first occurrence of separator (found without regard to case). Not found:
// name = the whole text, value empty. With trim the text and both parts are trimmed.
void splitAtSeparator(std::string_view text, std::string_view separator, std::string& value,
                      std::string& name, bool trim);
// splitAtSeparator at "=" with trimming.
void splitNameValuePair(std::string_view text, std::string& name, std::string& value);
// Cut at every separator; items trimmed. A trailing separator adds no empty last item, a
// leading one makes an empty first item. Without keepEmpty, items empty after trimming go.
TDynamicStringArray splitStringToArray(std::string_view text, char separator, bool keepEmpty);
// Splits at separators outside quotes. A quote toggles quoting and is kept in the item only
// with keepQuotes; with backslashEscapes a quote right after a backslash is an ordinary
// character. An item is emitted when keepEmpty is set or it is not empty (before trimming);
// with trimItems the emitted item is trimmed. items is replaced.
void splitQuotedString(std::string_view text, char separator, bool keepQuotes,
                       TDynamicStringArray& items, bool backslashEscapes, bool trimItems,
                       bool keepEmpty, char quoteChar = '"');
// splitQuotedString at "," with '"', quotes kept, backslash escapes, untrimmed, empties kept.
void splitCommaSeparatedLine(std::string_view text, TDynamicStringArray& items);

// --- joining and array handling ---

std::string joinStringArray(const TDynamicStringArray& items, std::string_view separator);
std::string joinStrings(TOpenStringArray items, std::string_view separator);
TDynamicStringArray appendToStringArray(const TDynamicStringArray& items, std::string_view text);
TDynamicStringArray concatStringArrays(const TDynamicStringArray& a, const TDynamicStringArray& b);
TDynamicStringArray openArrayToStringArray(TOpenStringArray items);
TDynamicStringArray stringListToArray(const TStrings& list);
// Sorted copy in string-list order (locale-aware, without regard to case); stable.
TDynamicStringArray sortStringArray(const TDynamicStringArray& items);
// Keeps the first occurrence of each text, in order.
TDynamicStringArray removeDuplicateStrings(const TDynamicStringArray& items, bool caseSensitive);
// Index of the first equal item, -1 when absent. Case-sensitive means byte-exact.
int findStringInArray(std::string_view text, const TDynamicStringArray& items, bool caseSensitive);
bool isStringInArray(std::string_view text, const TDynamicStringArray& items, bool caseSensitive);
int findStringInOpenArray(std::string_view text, TOpenStringArray items, bool caseSensitive);
bool isStringInOpenArray(std::string_view text, TOpenStringArray items, bool caseSensitive);
// The first item (trimmed when asked); empty for an empty array.
std::string getFirstString(const TDynamicStringArray& items, bool trim);
// The first line with the greatest length; empty for an empty list.
std::string getLongestString(const TStrings& list);
std::string getLongestString(const TDynamicStringArray& items);

// --- searching ---

bool startsWith(std::string_view text, std::string_view prefix, bool caseSensitive);
bool endsWith(std::string_view text, std::string_view suffix, bool caseSensitive);
// 1-based position of substring in text at or after |start|, 0 when none. A negative start
// searches from -start without regard to case. Start 0 raises Exception.
int ScanF(std::string_view substring, std::string_view text, int start);
// The text between the first startTag and the next endTag after it; empty when either is missing.
std::string extractBetween(std::string_view text, std::string_view startTag,
                           std::string_view endTag);
// 0-based index of the first exact match of search in chars[start..max], -1 when none.
// max <= 0 means the last index. Bad bounds or an empty search raise Exception.
int searchCharArray(const TDynamicCharArray& chars, std::string_view search, int start, int max);
// Finds the element <tag ...> from startPos (1-based; tag name without regard to case).
// True when found: content is the trimmed text up to </tag> (empty for META, IMG and
// self-closed tags), nextPos the 1-based position after the element, attributes the
// opening tag's items after the name. When false the outputs are left as they were.
bool extractHtmlTagContent(std::string_view html, std::string_view tag, int startPos,
                           std::string& content, int& nextPos, TDynamicStringArray& attributes);
bool extractHtmlTagContent(std::string_view html, std::string_view tag, int startPos,
                           std::string& content);
