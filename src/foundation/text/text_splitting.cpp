/*
 * Cuts texts into string arrays, joins, sorts and searches such arrays, and pulls marked pieces
 * out of longer texts. Functions that change an array work on a copy and return it, while the
 * splitters overwrite their output parameters. Searches without regard to case run on upper-case
 * copies whose offsets are then used in the original, which relies on case mapping keeping the
 * length. extractHtmlTagContent hands its attributes to splitQuotedString. Index bases differ:
 * ScanF and extractHtmlTagContent count from 1, the array searches from 0.
 */
#include "foundation/text/text_splitting.h"

#include <algorithm>
#include <unordered_set>

#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

namespace {

// 0-based offset of needle in haystack from `from`, without regard to case; npos when none.
size_t findNoCase(std::string_view haystack, std::string_view needle, size_t from) {
  if (from > haystack.size()) return std::string::npos;
  std::string h = AnsiUpperCase(haystack);
  std::string n = AnsiUpperCase(needle);
  return h.find(n, from);
}

bool sameText(std::string_view a, std::string_view b, bool caseSensitive) {
  return caseSensitive ? a == b : AnsiSameText(a, b);
}

// Tells "<b>" from "<br>" by the character behind the name; the end of the text counts as an end
// too.
bool isTagNameEnd(std::string_view html, size_t pos) {
  if (pos >= html.size()) return true;
  char c = html[pos];
  return static_cast<unsigned char>(c) <= ' ' || c == '>' || c == '/';
}

}  // namespace

// --- splitting ---

void splitAtSeparator(std::string_view text, std::string_view separator, std::string& value,
                      std::string& name, bool trim) {
  // This copy is taken before the outputs are written, so text may view name or value. Only the
  // first separator splits: "a=b=c" at "=" gives name "a" and value "b=c".
  std::string s = trim ? Trim(text) : std::string(text);
  size_t p = separator.empty() ? std::string::npos : findNoCase(s, separator, 0);
  if (p == std::string::npos) {
    // Without a separator the whole text is the name; an empty separator is treated the same way.
    name = s;
    value.clear();
    return;
  }
  name = s.substr(0, p);
  value = s.substr(p + separator.size());
  if (trim) {
    name = Trim(name);
    value = Trim(value);
  }
}

void splitNameValuePair(std::string_view text, std::string& name, std::string& value) {
  // splitAtSeparator takes value before name, the reverse of this function's own order.
  splitAtSeparator(text, "=", value, name, true);
}

// Pieces are always trimmed. With keepEmpty, "a,,b," gives "a", "" and "b": the empty piece in the
// middle stays, but the one behind the last separator is dropped.
TDynamicStringArray splitStringToArray(std::string_view text, char separator, bool keepEmpty) {
  TDynamicStringArray out;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find(separator, begin);
    bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view piece = text.substr(begin, end - begin);
    if (last && piece.empty()) break;  // trailing separator or empty text
    std::string item = Trim(piece);
    if (keepEmpty || !item.empty()) out.push_back(std::move(item));
    if (last) break;
    begin = end + 1;
  }
  return out;
}

void splitQuotedString(std::string_view text, char separator, bool keepQuotes,
                       TDynamicStringArray& items, bool backslashEscapes, bool trimItems,
                       bool keepEmpty, char quoteChar) {
  // Clearing comes first, so text must not view a string stored in items.
  items.clear();
  bool quoted = false;
  std::string item;
  auto emit = [&] {
    // Emptiness is judged before trimming, so an item of blanks counts as filled.
    if (keepEmpty || !item.empty()) items.push_back(trimItems ? Trim(item) : item);
    item.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // An escaped quote is ordinary text: it does not switch the quoted state, and its backslash
    // stays in the item.
    bool isQuote = c == quoteChar && !(backslashEscapes && i > 0 && text[i - 1] == '\\');
    if (isQuote) {
      quoted = !quoted;
      if (keepQuotes) item += c;
    } else if (!quoted && c == separator) {
      emit();
    } else {
      item += c;
    }
  }
  // The last item has no separator behind it, so it is emitted here; with keepEmpty an empty text
  // therefore gives one empty item, unlike splitStringToArray.
  emit();
}

void splitCommaSeparatedLine(std::string_view text, TDynamicStringArray& items) {
  splitQuotedString(text, ',', true, items, true, false, true, '"');
}

// --- joining and array handling ---

std::string joinStringArray(const TDynamicStringArray& items, std::string_view separator) {
  // Empty items still get their separators, so "a", "" and "b" joined with "," give "a,,b".
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

std::string joinStrings(TOpenStringArray items, std::string_view separator) {
  return joinStringArray(openArrayToStringArray(items), separator);
}

TDynamicStringArray appendToStringArray(const TDynamicStringArray& items, std::string_view text) {
  TDynamicStringArray out = items;
  out.emplace_back(text);
  return out;
}

TDynamicStringArray concatStringArrays(const TDynamicStringArray& a, const TDynamicStringArray& b) {
  TDynamicStringArray out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

TDynamicStringArray openArrayToStringArray(TOpenStringArray items) {
  TDynamicStringArray out;
  out.reserve(items.size());
  for (std::string_view s : items) out.emplace_back(s);
  return out;
}

TDynamicStringArray stringListToArray(const TStrings& list) {
  TDynamicStringArray out;
  int n = list.Count();
  out.reserve(size_t(n));
  for (int i = 0; i < n; ++i) out.push_back(list.Strings(i));
  return out;
}

TDynamicStringArray sortStringArray(const TDynamicStringArray& items) {
  TDynamicStringArray out = items;
  // The stable sort keeps strings that differ only in case in their given order: "b", "A", "a"
  // becomes "A", "a", "b".
  std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return AnsiCompareText(a, b) < 0;
  });
  return out;
}

TDynamicStringArray removeDuplicateStrings(const TDynamicStringArray& items, bool caseSensitive) {
  TDynamicStringArray out;
  std::unordered_set<std::string> seen;
  for (const std::string& s : items) {
    // Only the lookup key is folded; the output keeps the first spelling met, in input order.
    if (seen.insert(caseSensitive ? s : AnsiLowerCase(s)).second) out.push_back(s);
  }
  return out;
}

int findStringInArray(std::string_view text, const TDynamicStringArray& items, bool caseSensitive) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (sameText(items[i], text, caseSensitive)) return int(i);
  }
  return -1;
}

bool isStringInArray(std::string_view text, const TDynamicStringArray& items, bool caseSensitive) {
  return findStringInArray(text, items, caseSensitive) >= 0;
}

int findStringInOpenArray(std::string_view text, TOpenStringArray items, bool caseSensitive) {
  int i = 0;
  for (std::string_view s : items) {
    if (sameText(s, text, caseSensitive)) return i;
    ++i;
  }
  return -1;
}

bool isStringInOpenArray(std::string_view text, TOpenStringArray items, bool caseSensitive) {
  return findStringInOpenArray(text, items, caseSensitive) >= 0;
}

std::string getFirstString(const TDynamicStringArray& items, bool trim) {
  if (items.empty()) return {};
  return trim ? Trim(items.front()) : items.front();
}

std::string getLongestString(const TStrings& list) {
  return getLongestString(stringListToArray(list));
}

std::string getLongestString(const TDynamicStringArray& items) {
  const std::string* best = nullptr;
  for (const std::string& s : items) {
    // The strict comparison lets the first of several equally long strings win.
    if (!best || s.size() > best->size()) best = &s;
  }
  return best ? *best : std::string();
}

// --- searching ---

bool startsWith(std::string_view text, std::string_view prefix, bool caseSensitive) {
  if (prefix.size() > text.size()) return false;
  return sameText(text.substr(0, prefix.size()), prefix, caseSensitive);
}

bool endsWith(std::string_view text, std::string_view suffix, bool caseSensitive) {
  // Must come before the subtraction below, which would wrap around for a suffix longer than the
  // text.
  if (suffix.size() > text.size()) return false;
  return sameText(text.substr(text.size() - suffix.size()), suffix, caseSensitive);
}

// The sign of start picks the mode, negative meaning without regard to case, and its size is the
// 1-based position to begin at. The result counts from the start of the text, 0 meaning not found:
// "b" in "aBcb" gives 4 for start 1 and 2 for start -1.
int ScanF(std::string_view substring, std::string_view text, int start) {
  if (start == 0) throw Exception("(ScanF) startPos can not be zero.");
  if (substring.empty()) return 0;
  // Widened before negating, as the lowest int has no positive counterpart.
  size_t from = size_t(start < 0 ? -int64_t(start) : int64_t(start)) - 1;
  if (from >= text.size()) return 0;
  size_t p = start < 0 ? findNoCase(text, substring, from) : text.find(substring, from);
  return p == std::string_view::npos ? 0 : int(p) + 1;
}

std::string extractBetween(std::string_view text, std::string_view startTag,
                           std::string_view endTag) {
  size_t s = text.find(startTag);
  if (s == std::string_view::npos) return {};
  s += startTag.size();
  // Searched only behind the start tag, so the two may be equal. A missing tag and an empty
  // content both give an empty result.
  size_t e = text.find(endTag, s);
  if (e == std::string_view::npos) return {};
  return std::string(text.substr(s, e - s));
}

int searchCharArray(const TDynamicCharArray& chars, std::string_view search, int start, int max) {
  int last = int(chars.size()) - 1;
  if (start < 0) throw Exception("(searchCharArray) The start index can not be less than 0.");
  if (start > last)
    throw Exception("(searchCharArray) The start index exceeds the char array boundaries.");
  if (search.empty()) throw Exception("(searchCharArray) The search string is empty.");
  // max is the last index a match may touch, not a count; zero or less means the whole array.
  if (max <= 0) max = last;
  if (max > last)
    throw Exception("(searchCharArray) The maximum index specified exceeds the array bounds..");
  int len = int(search.size());
  // The match must end at or before max: with two search characters and max 3, the last i tried is
  // 2.
  for (int i = start; i + len - 1 <= max; ++i) {
    if (std::equal(search.begin(), search.end(), chars.begin() + i)) return i;
  }
  return -1;
}

// For <a href="x y">Hi</a> with tag "a" and startPos 1, content is "Hi", attributes holds href="x
// y" and nextPos is 21, ready to be passed as the next startPos. On failure the outputs keep their
// old values.
bool extractHtmlTagContent(std::string_view html, std::string_view tag, int startPos,
                           std::string& content, int& nextPos, TDynamicStringArray& attributes) {
  if (tag.empty()) return false;
  std::string upper = AnsiUpperCase(html);
  std::string open = "<" + AnsiUpperCase(tag);
  size_t from = startPos > 1 ? size_t(startPos) - 1 : 0;
  size_t begin = std::string::npos;
  // "<b" must not match "<br>" or "<body>".
  while (from <= upper.size()) {
    size_t p = upper.find(open, from);
    if (p == std::string::npos) return false;
    if (isTagNameEnd(upper, p + open.size())) {
      begin = p;
      break;
    }
    // A longer tag name was hit; the search resumes one character on.
    from = p + 1;
  }
  if (begin == std::string::npos) return false;
  size_t gt = html.find('>', begin);
  if (gt == std::string_view::npos) return false;
  size_t afterOpen = gt + 1;
  std::string_view inner = html.substr(begin + 1, gt - begin - 1);
  bool selfClosed = !inner.empty() && inner.back() == '/';
  if (selfClosed) inner.remove_suffix(1);

  // A self-closed tag has no content even when a later element of that name is closed.
  std::string text;
  // Stays right behind the opening tag when the element is self-closed, or is a META or IMG
  // without a closing tag.
  size_t next = afterOpen;
  if (!selfClosed) {
    std::string close = "</" + AnsiUpperCase(tag) + ">";
    size_t c = upper.find(close, afterOpen);
    if (c != std::string::npos) {
      text = Trim(html.substr(afterOpen, c - afterOpen));
      next = c + close.size();
    } else if (!AnsiSameText(tag, "META") && !AnsiSameText(tag, "IMG")) {
      return false;
    }
  }

  // Blanks outside double quotes separate the attributes; tabs and line breaks count as blanks.
  std::string normalized(inner);
  // Quotes toggle here just as in the splitQuotedString call below, so both agree on which blanks
  // separate. Quoted line breaks are left alone.
  bool quoted = false;
  for (char& ch : normalized) {
    if (ch == '"')
      quoted = !quoted;
    else if (!quoted && static_cast<unsigned char>(ch) < ' ')
      ch = ' ';
  }
  TDynamicStringArray items;
  splitQuotedString(normalized, ' ', true, items, false, false, false, '"');
  // The first item is the tag name itself, not an attribute.
  if (!items.empty()) items.erase(items.begin());

  content = std::move(text);
  nextPos = int(next) + 1;
  attributes = std::move(items);
  return true;
}

bool extractHtmlTagContent(std::string_view html, std::string_view tag, int startPos,
                           std::string& content) {
  int next = 0;
  TDynamicStringArray attributes;
  return extractHtmlTagContent(html, tag, startPos, content, next, attributes);
}
