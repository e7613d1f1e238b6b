/*
 * Tests and rewrites short 8-bit texts, handing back a verdict or a new string; only
 * stringToCharArray_openarray_ writes into a caller's buffer. Letters are judged in two ways, as
 * ASCII alone or with the accented Windows-1252 letters, so the filters are not interchangeable.
 * Larger rules are chained from smaller ones, as when makeIdentifierFromText trims, filters and
 * then replaces blanks. The one thing kept between calls is the compiled e-mail pattern, built on
 * first use.
 */
#include "foundation/text/text_filters.h"

#include <cstring>
#include <memory>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

// Must stand before pcre2.h, where it makes the unsuffixed pcre2 names stand for the 8-bit
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

constexpr char kQuote = '"';

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Letters of Windows-1252, ASCII included.
bool isLetter(char ch) {
  // char may be signed; without the cast, codes from 0x80 up would be negative and match none of
  // the cases below.
  const auto c = static_cast<unsigned char>(ch);
  if (isAsciiLetter(ch)) return true;
  switch (c) {
    case 0x83:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    case 0xAA:
    case 0xB5:
    case 0xBA: return true;
    default: break;
  }
  // From 0xC0 up Windows-1252 holds letters, apart from the multiplication sign 0xD7 and the
  // division sign 0xF7.
  return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

std::string upperChar(char c) { return AnsiUpperCase(std::string_view(&c, 1)); }
std::string lowerChar(char c) { return AnsiLowerCase(std::string_view(&c, 1)); }

// Whether the upper-case form of c occurs in the upper-case form of allowed.
bool isAllowedChar(char c, const std::string& allowedUpper) {
  // The list arrives already folded, so callers fold it once per text and not once per character.
  return allowedUpper.find(upperChar(c)) != std::string::npos;
}

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// The first call compiles the pattern and later calls share it; other threads wait meanwhile, and
// after a throw the next call tries again. The static keeps ownership, so callers must not free
// the result.
const pcre2_code* emailPattern() {
  static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
    static const char pattern[] = "(.*?)@(.*?)\\.(.*?)$";
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0,
                                  &error, &offset, nullptr);
    if (!c) throw Exception("(isValidEmailAddress) Unable to compile the e-mail pattern.");
    return std::unique_ptr<pcre2_code, CodeDeleter>(c);
  }();
  return code.get();
}

}  // namespace

// ---- booleans and numbers ----

std::string booleanToString(bool flag) { return flag ? "true" : "false"; }

bool isBooleanString(std::string_view text) {
  const std::string u = UpperCase(text);
  return u == "TRUE" || u == "FALSE";
}

bool stringToBoolean(std::string_view text) {
  const std::string u = UpperCase(text);
  if (u == "TRUE") return true;
  if (u == "FALSE") return false;
  throw Exception("(stringToBoolean) The provided string does not contain a boolean value: " +
                  std::string(text));
}

bool variantToBoolean(const Variant& value) {
  if (VarIsNull(value)) return false;
  return value.AsBoolean();
}

bool isAllDigits(std::string_view text) {
  // Without this check the loop would accept an empty text.
  if (text.empty()) return false;
  for (char c : text)
    if (!isDigit(c)) return false;
  return true;
}

bool isIntegerString(std::string_view text) {
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (isDigit(c)) continue;
    if (i == 0 && (c == '-' || c == '+')) continue;
    return false;
  }
  return true;
}

// Trims, then judges each character by its neighbours: a minus may stand first or right after "e",
// and an "e" only right before a minus. In "1e-5" both conditions hold; in "1e5" the "e" is
// followed by "5" and the text fails. A second dot fails too, as does a capital "E".
bool isNumericString(std::string_view text) {
  const std::string s = Trim(text);
  if (s.empty() || s == "-" || s == "+") return false;
  bool seenDot = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (isDigit(c)) continue;
    if (c == '-' && (i == 0 || s[i - 1] == 'e')) continue;
    if (c == '.' && !seenDot) {
      seenDot = true;
      continue;
    }
    if (c == 'e' && i + 1 < s.size() && s[i + 1] == '-') continue;
    return false;
  }
  return true;
}

std::string int64ToStr(int64_t value) { return IntToStr(value); }
std::string integerToStr(int32_t value) { return IntToStr(value); }
std::string wordToStr(uint16_t value) { return IntToStr(value); }

// ---- character arrays ----

void stringToCharArray_openarray_(std::string_view text, char* chars, int highIndex) {
  // highIndex is the last valid index, so 9 means ten chars; a negative one means an empty array,
  // which takes only an empty text.
  const size_t capacity = highIndex < 0 ? 0 : size_t(highIndex) + 1;
  if (text.size() > capacity)
    throw Exception(
        "(stringToCharArray_openarray_) The string is too long to fit in the given char array.");
  if (capacity == 0) return;
  // Zeroing everything first clears old contents behind the text and ends it with a zero. A text
  // of exactly capacity chars leaves no room for that zero.
  std::memset(chars, 0, capacity);
  if (!text.empty()) std::memcpy(chars, text.data(), text.size());
}

std::string charArrayToString(const char* chars, int highIndex) {
  if (highIndex < 0) return {};
  const size_t capacity = size_t(highIndex) + 1;
  // The search is bounded by the array, so a zero need not be present; without one the result is
  // empty, not the raw contents.
  const void* zero = std::memchr(chars, 0, capacity);
  if (!zero) return {};
  return std::string(chars, static_cast<const char*>(zero) - chars);
}

// ---- quoting and escaping ----

std::string wrapInDoubleQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += kQuote;
  out += text;
  out += kQuote;
  return out;
}

// Escapes first and wraps second, so the outer pair stays unescaped: a"b with wrap gives "a\"b".
// Backslashes already in the text are copied as they are.
std::string escapeDoubleQuotes(std::string_view text, bool wrap) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    if (c == kQuote) out += '\\';
    out += c;
  }
  return wrap ? wrapInDoubleQuotes(out) : out;
}

std::string stripSurroundingQuotes(std::string_view text) {
  // The length test keeps a lone quote from counting as both ends.
  if (text.size() >= 2 && text.front() == kQuote && text.back() == kQuote)
    return std::string(text.substr(1, text.size() - 2));
  return std::string(text);
}

std::string unescapeDoubleQuotes(std::string_view text, bool strip) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the backslash is skipped; the next turn copies the quote. A backslash before another
    // character, or at the end, stays.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == kQuote) continue;
    out += text[i];
  }
  return strip ? stripSurroundingQuotes(out) : out;
}

// Two bare quotes do not pass, so dequoteString returns them unchanged, whereas
// stripSurroundingQuotes turns them into an empty text.
bool isQuotedString(std::string_view text) {
  return text.size() > 2 && text.front() == kQuote && text.back() == kQuote;
}

std::string dequoteString(std::string_view text) {
  if (isQuotedString(text)) return std::string(text.substr(1, text.size() - 2));
  return std::string(text);
}

std::string escapeJsonSpecialChars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"':
      case '/':
      case ':':
      case '[':
      case '\\':
      case ']':
      case '{':
      case '}': out += '\\'; break;
      default: break;
    }
    out += c;
  }
  return out;
}

std::string escapeBackslashes(std::string_view text) {
  return replaceCharWithString(text, '\\', "\\\\");
}

std::string escapeAngleBrackets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<' || c == '>') out += '\\';
    out += c;
  }
  return out;
}

std::string unescapeAngleBrackets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '<' || text[i + 1] == '>'))
      continue;
    out += text[i];
  }
  return out;
}

// ---- replacing and filtering ----

std::string replaceChar(std::string_view text, char from, char to) {
  std::string out(text);
  for (char& c : out)
    if (c == from) c = to;
  return out;
}

// The input is scanned only once, so a replacement that holds the character is not expanded again;
// escapeBackslashes relies on this to turn one backslash into two.
std::string replaceCharWithString(std::string_view text, char character,
                                  std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == character)
      out += replacement;
    else
      out += c;
  }
  return out;
}

std::string removeChar(std::string_view text, char character) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != character) out += c;
  return out;
}

std::string removeFirstOccurrence(std::string_view substring, std::string_view text,
                                  bool caseSensitive) {
  if (substring.empty() || substring.size() > text.size()) return std::string(text);
  size_t at;
  if (caseSensitive) {
    at = text.find(substring);
  } else {
    // Case mapping keeps the length, so positions carry over.
    at = AnsiUpperCase(text).find(AnsiUpperCase(substring));
  }
  if (at == std::string::npos) return std::string(text);
  std::string out(text);
  out.erase(at, substring.size());
  return out;
}

std::string stringReplaceAllIgnoreCase(std::string_view text, std::string_view find,
                                       std::string_view replacement) {
  // An empty find would match without ever moving forward, and the loop would not end.
  if (find.empty()) return std::string(text);
  const std::string upperText = AnsiUpperCase(text);
  const std::string upperFind = AnsiUpperCase(find);
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (;;) {
    const size_t at = upperText.find(upperFind, from);
    if (at == std::string::npos) break;
    out.append(text.substr(from, at - from));
    out += replacement;
    // Offsets come from the folded copy but cut the original, so both must have the same length.
    // Inserted text is not searched again: replacing "x" by "xx" in "aXbx" gives "axxbxx".
    from = at + find.size();
  }
  out.append(text.substr(from));
  return out;
}

std::string collapseDoubleSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Looks back in the input, not the output, so a run of any length leaves one space.
    if (text[i] == ' ' && i > 0 && text[i - 1] == ' ') continue;
    out += text[i];
  }
  return out;
}

std::string replaceLineBreaksWithSpaces(std::string_view text, bool trim) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t' || c == '\n' || c == '\r') {
      // Makes a line break pair yield one space: in "a\r\nb" the "\r" adds it and the "\n" finds
      // it there. Spaces of the input itself are copied, not merged.
      if (out.size() > 1 && out.back() == ' ') continue;
      out += ' ';
    } else {
      out += c;
    }
  }
  return trim ? Trim(out) : out;
}

std::string camelCaseToWords(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Each ASCII capital starts its own word, so "MyPDFFile" becomes "My P D F File".
    if (c >= 'A' && c <= 'Z' && i > 0 && text[i - 1] != ' ') out += ' ';
    out += c;
  }
  return out;
}

bool isAsciiLetterOrDigit(char character) {
  const char u = (character >= 'a' && character <= 'z') ? char(character - 'a' + 'A') : character;
  return isDigit(u) || (u >= 'A' && u <= 'Z');
}

// Digits, Windows-1252 letters and the allowed characters in either case pass; so does an empty
// text.
bool isAlphaNumericOrAllowed(std::string_view text, std::string_view allowed) {
  const std::string allowedUpper = AnsiUpperCase(allowed);
  for (char c : text) {
    if (isDigit(c) || isLetter(c)) continue;
    if (!isAllowedChar(c, allowedUpper)) return false;
  }
  return true;
}

std::string filterCharacters(std::string_view text, int caseMode, std::string_view allowed) {
  const std::string allowedUpper = AnsiUpperCase(allowed);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Accented letters are dropped unless allowed lists them. With allowed "-" and caseMode 1,
    // "ab-1!" gives "AB-1".
    if (!(c == ' ' || isDigit(c) || isAsciiLetter(c) || isAllowedChar(c, allowedUpper))) continue;
    if (caseMode == 1)
      out += upperChar(c);
    else if (caseMode == 2)
      out += lowerChar(c);
    else
      out += c;
  }
  return out;
}

// Trimming first keeps outer blanks from becoming underscores: " My File " with caseMode 2 gives
// "my_file".
std::string makeIdentifierFromText(std::string_view text, int caseMode) {
  return replaceChar(filterCharacters(Trim(text), caseMode, ""), ' ', '_');
}

// An empty text and a leading digit are both accepted, so a caller needing a stricter name must
// test for them.
bool isIdentifierText(std::string_view text) {
  for (char c : text)
    if (!(isLetter(c) || isDigit(c) || c == '_')) return false;
  return true;
}

std::string encodeNonAlphaNumericChars(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (c == ' ' || isDigit(c) || isAsciiLetter(c)) {
      out += c;
    } else {
      out += '-';
      // Unsigned, so that codes from 128 up do not print a minus of their own; "a.b" gives
      // "a-46_b".
      out += IntToStr(static_cast<unsigned char>(c));
      out += '_';
    }
  }
  // A "-" in the text is encoded as well, so a leading one can only open an encoded first
  // character: ".a" ends as "_46_a".
  if (!out.empty() && out.front() == '-') out.front() = '_';
  return out;
}

bool isCommentLine(std::string_view line) { return line.substr(0, 2) == "//"; }

bool isValidEmailAddress(std::string_view text) {
  const pcre2_code* code = emailPattern();
  // Made per call because a match writes its offsets here, while the shared compiled pattern is
  // only read.
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
      pcre2_match_data_create_from_pattern(code, nullptr));
  if (!match) return false;
  const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                             match.get(), nullptr);
  // rc is the number of pairs set: the whole match plus three sub-matches.
  if (rc != 4) return false;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
  for (int group = 1; group <= 3; ++group) {
    const PCRE2_SIZE start = ov[2 * group], end = ov[2 * group + 1];
    if (start == PCRE2_UNSET || end < start) return false;
    if (Trim(text.substr(start, end - start)).empty()) return false;
  }
  return true;
}

bool isSameString(std::string_view a, std::string_view b) { return AnsiCompareStr(a, b) == 0; }

// Mind the direction: type 2 looks for a inside b, while types 1 and 3 look for b at an end of a.
// "port" and "Report" match under 2, "Report" and "port" under 3. An empty b matches under 1 and
// 3, an empty a under 2.
bool isStringMatchExt(std::string_view a, std::string_view b, int matchType) {
  if (matchType < 0 || matchType > 3) throw Exception("(isStringMatchExt) Invalid match type.");
  const std::string ua = AnsiUpperCase(a);
  const std::string ub = AnsiUpperCase(b);
  switch (matchType) {
    case 0: return ua == ub;
    case 1: return ua.starts_with(ub);
    case 2: return ub.find(ua) != std::string::npos;
    default: return ua.ends_with(ub);
  }
}

// "Text" and "Txt" give "Text files (*.txt)|*.TXT": lower case in the visible part, upper case in
// the pattern.
std::string buildFileDialogFilter(std::string_view description, std::string_view extension) {
  return std::string(description) + " files (*." + LowerCase(extension) + ")|*." +
         UpperCase(extension);
}
