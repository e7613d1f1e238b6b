// Case mapping, comparison, trimming, quoting and searching of 8-bit strings.
#include <algorithm>
#include <array>

#include "rtl/sysutils.h"
#include "rtl/windows_1252.h"

namespace rtl_detail {
namespace {

// Bytes outside a to z, accented letters included, come back unchanged.
unsigned char asciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
unsigned char asciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

template <typename Map>
std::string mapChars(std::string_view s, Map map) {
  // The cast to unsigned char matters where plain char is signed: a byte above 127 would otherwise
  // reach the map as a negative number.
  std::string out(s);
  for (char& c : out) c = static_cast<char>(map(static_cast<unsigned char>(c)));
  return out;
}

// The first position whose keys differ decides. When the common part is equal the shorter text
// sorts first, so "ab" against "abc" gives -1, and 0 implies equal lengths.
template <typename Key>
int compareBy(std::string_view a, std::string_view b, Key key) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int ka = key(static_cast<unsigned char>(a[i]));
    int kb = key(static_cast<unsigned char>(b[i]));
    if (ka != kb) return ka < kb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

unsigned char ansiLower(unsigned char c) { return rtl::windows1252(c).lower; }
unsigned char ansiUpper(unsigned char c) { return rtl::windows1252(c).upper; }

bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Returns a 0-based position or npos. The case-insensitive branch tries each start in turn and
// folds both sides with the Windows-1252 table, so accented letters match across case too.
size_t findFrom(std::string_view s, std::string_view pattern, size_t from, bool ignoreCase) {
  if (!ignoreCase) return s.find(pattern, from);
  if (pattern.size() > s.size()) return std::string_view::npos;
  for (size_t i = from; i + pattern.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < pattern.size() && ansiLower(static_cast<unsigned char>(s[i + k])) ==
                                     ansiLower(static_cast<unsigned char>(pattern[k])))
      ++k;
    if (k == pattern.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace
}  // namespace rtl_detail

using namespace rtl_detail;

std::string UpperCase(std::string_view s) { return mapChars(s, asciiUpper); }
std::string LowerCase(std::string_view s) { return mapChars(s, asciiLower); }
std::string AnsiUpperCase(std::string_view s) { return mapChars(s, ansiUpper); }
std::string AnsiLowerCase(std::string_view s) { return mapChars(s, ansiLower); }

int CompareStr(std::string_view a, std::string_view b) {
  return compareBy(a, b, [](unsigned char c) { return int(c); });
}

// Folding goes to upper case, which places the characters between 'Z' and 'a' after the letters:
// "a_" sorts after "ab", because '_' is 95 and 'B' is 66.
int CompareText(std::string_view a, std::string_view b) {
  return compareBy(a, b, [](unsigned char c) { return int(asciiUpper(c)); });
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

// Case-insensitive order first; between texts equal but for case, lower case sorts first
// at the first difference ("a" < "A" < "b").
int AnsiCompareStr(std::string_view a, std::string_view b) {
  // A zero result implies equal lengths, so the loop below can index b with a's positions.
  if (int r = AnsiCompareText(a, b)) return r;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return ansiLower(ca) == ca ? -1 : 1;
  }
  return 0;
}

// An accented letter sorts with its base letter (E acute before f); texts that differ only in
// accents are then ordered by the accents, from the first difference on.
int AnsiCompareText(std::string_view a, std::string_view b) {
  // The letters of the whole text are compared before the accents, so a later letter outweighs an
  // earlier accent: "éa" sorts before "eb" although é follows e.
  if (int r = compareBy(a, b, [](unsigned char c) { return int(rtl::windows1252(c).primary); }))
    return r;
  return compareBy(a, b, [](unsigned char c) { return int(rtl::windows1252(c).secondary); });
}

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

// TrimRight reads a view of TrimLeft's temporary string, which lives until the full expression
// ends, and returns its own copy.
std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && isBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

// The quoted text at the start of s, doubled quotes made single; s itself when s does not
// begin and end with the quote and the quoted part is empty or runs to the end.
std::string AnsiDequotedStr(std::string_view s, char quote) {
  std::string text;
  size_t i = 0;
  // Without an opening quote nothing is scanned: i stays 0 and text stays empty.
  if (!s.empty() && s[0] == quote) {
    i = 1;
    while (i < s.size()) {
      if (s[i] == quote) {
        if (i + 1 < s.size() && s[i + 1] == quote) {
          text += quote;
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      text += s[i++];
    }
  }
  bool atEnd = i >= s.size();
  // With a double quote as the quote, "abc"x gives abc, since the quoted part is not empty and
  // ends early. An unterminated "abc and a text like ""x come back whole.
  if ((text.empty() || atEnd) && !s.empty() && (s.front() != quote || s.back() != quote))
    return std::string(s);
  return text;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern,
                          std::string_view newPattern, unsigned flags) {
  // An empty pattern would match without advancing from, and the replace-all loop would not end.
  if (oldPattern.empty()) return std::string(s);
  const bool ignoreCase = flags & rfIgnoreCase;
  std::string out;
  size_t from = 0;
  while (true) {
    size_t at = findFrom(s, oldPattern, from, ignoreCase);
    if (at == std::string_view::npos) break;
    out.append(s.substr(from, at - from));
    out.append(newPattern);
    // The search resumes behind the match in the source, so inserted text is not searched again
    // and replacing "a" by "aa" terminates.
    from = at + oldPattern.size();
    if (!(flags & rfReplaceAll)) break;
  }
  out.append(s.substr(from));
  return out;
}

int Pos(std::string_view sub, std::string_view s, int offset) {
  if (sub.empty() || offset < 1 || size_t(offset) > s.size()) return 0;
  // The result counts from the start of s, not from offset: Pos("a", "banana", 3) is 4.
  size_t at = s.find(sub, size_t(offset - 1));
  return at == std::string_view::npos ? 0 : int(at) + 1;
}

std::string Copy(std::string_view s, int index, int count) {
  // Raising a low index leaves count as it is, so Copy("abcdef", -1, 3) gives "abc".
  if (index < 1) index = 1;
  // This test has to precede substr, which throws when its start lies beyond the end of the text.
  if (count <= 0 || size_t(index) > s.size()) return {};
  return std::string(s.substr(size_t(index - 1), size_t(count)));
}

std::string StringOfChar(char c, int count) {
  // A negative count would turn into a huge size_t, hence the test before the cast.
  return count > 0 ? std::string(size_t(count), c) : std::string();
}
