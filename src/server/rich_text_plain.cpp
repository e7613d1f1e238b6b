#include "server/rich_text_plain.h"

#include <string_view>
#include <vector>

#include "rtl/sysutils.h"

namespace {

// Groups whose text is not part of the document's body.
bool isHiddenDestination(std::string_view word) {
  for (std::string_view d : {"fonttbl",      "colortbl",
                             "stylesheet",   "info",
                             "pict",         "object",
                             "header",       "footer",
                             "headerl",      "headerr",
                             "footerl",      "footerr",
                             "listtable",    "listoverridetable",
                             "rsidtbl",      "generator",
                             "themedata",    "datastore",
                             "latentstyles", "xmlnstbl"})
    if (word == d) return true;
  return false;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string richTextToPlainText(const std::string& rtf) {
  if (rtf.rfind("{\\rtf", 0) != 0) return rtf;
  std::string out;
  // One flag per open group: whether its text is hidden.
  std::vector<bool> hidden{false};
  // Characters still to skip after a \u: the stand-in of a character this text cannot hold.
  int skipFallback = 0;
  const auto emit = [&](char c) {
    if (skipFallback > 0) {
      --skipFallback;
      return;
    }
    if (!hidden.back()) out += c;
  };
  const size_t n = rtf.size();
  for (size_t i = 0; i < n;) {
    const char c = rtf[i];
    if (c == '{') {
      // A nested group starts with its parent's flag, so what lies inside a hidden group stays
      // hidden.
      hidden.push_back(hidden.back());
      skipFallback = 0;
      ++i;
    } else if (c == '}') {
      // The first flag stands for the text outside all groups and is never popped, so
      // hidden.back() stays valid when there are more closing braces than opening ones.
      if (hidden.size() > 1) hidden.pop_back();
      skipFallback = 0;
      ++i;
    } else if (c == '\r' || c == '\n') {
      ++i;
    } else if (c != '\\') {
      emit(c);
      ++i;
    } else if (i + 1 >= n) {
      ++i;
    } else if (const char s = rtf[i + 1]; s == '\\' || s == '{' || s == '}') {
      emit(s);
      i += 2;
    } else if (s == '\'') {
      const int hi = i + 2 < n ? HexDigitValue(rtf[i + 2]) : -1;
      const int lo = i + 3 < n ? HexDigitValue(rtf[i + 3]) : -1;
      if (hi >= 0 && lo >= 0) {
        emit(char(hi * 16 + lo));
        i += 4;
      } else {
        i += 2;
      }
    } else if (s == '*') {
      hidden.back() = true;
      i += 2;
    } else if (s == '~') {
      emit('\xA0');
      i += 2;
    } else if (s == '_') {
      emit('-');
      i += 2;
    } else if (s == '\r' || s == '\n') {
      // A backslash before a line end is a paragraph mark.
      emit('\r');
      emit('\n');
      i += 2;
    } else if (!isLetter(s)) {
      i += 2;
    } else {
      size_t j = i + 1;
      while (j < n && isLetter(rtf[j])) ++j;
      const std::string_view word(rtf.data() + i + 1, j - i - 1);
      bool negative = false;
      if (j < n && rtf[j] == '-') {
        negative = true;
        ++j;
      }
      long value = 0;
      bool hasValue = false;
      while (j < n && isDigit(rtf[j])) {
        // Once the value reaches 100000000, further digits are read but not counted, so it stays
        // below 1000000000 and fits a 32-bit long.
        if (value < 100000000) value = value * 10 + (rtf[j] - '0');
        hasValue = true;
        ++j;
      }
      if (negative) value = -value;
      // One space after a control word belongs to the word; a second one is text.
      if (j < n && rtf[j] == ' ') ++j;
      i = j;
      if (word == "par" || word == "line") {
        emit('\r');
        emit('\n');
      } else if (word == "tab") {
        emit('\t');
      } else if (word == "u" && hasValue) {
        // RTF writes codes above 32767 as negative numbers: -3913 becomes 61623 and gives '?',
        // while 233 is kept as one byte.
        const long code = value < 0 ? value + 65536 : value;
        emit(code >= 0 && code < 256 ? char(code) : '?');
        skipFallback = 1;
      } else if (isHiddenDestination(word)) {
        hidden.back() = true;
      }
    }
  }
  return out;
}
