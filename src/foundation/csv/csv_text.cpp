/*
 * Converts between the text of CSV lines and the values in them. Column definitions are parsed
 * into names, types and sizes; a line is split once into column start offsets, and columns are
 * then read and replaced through those offsets without splitting again. Values pass through the
 * quoting functions on their way in and out, and the backslash setting must be the same for
 * splitting and dequoting as it was for writing. Further functions turn dates, times and numbers
 * into text and back, the parsers reporting bad input by answering false.
 */
#include "foundation/csv/csv_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "rtl/sysutils.h"

namespace {

// Line breaks do not count as blank, so trimming leaves them in place.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

[[noreturn]] void tooManyColumns() {
  throw ERangeError(
      Format("JvCsvData - Internal Limit of MAXCOLUMNS (%d) reached. CSV Data has too many columns",
             {MAXCOLUMNS}));
}

// Reads exactly `digits` digits at pos.
bool readDigits(std::string_view s, size_t& pos, int digits, int& value) {
  // Checked before the loop, so the reads below stay inside the text. On a failure pos may have
  // moved already, and callers give up then.
  if (pos + size_t(digits) > s.size()) return false;
  value = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = s[pos++];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool readSep(std::string_view s, size_t& pos, char a, char b) {
  if (pos >= s.size() || (s[pos] != a && s[pos] != b)) return false;
  ++pos;
  return true;
}

// Accepts 2024-03-05 and 2024/03/05, with month and day always in two digits.
bool readDate(std::string_view s, size_t& pos, TDateTime& out) {
  int y, m, d;
  if (!readDigits(s, pos, 4, y) || !readSep(s, pos, '-', '/') || !readDigits(s, pos, 2, m) ||
      !readSep(s, pos, '-', '/') || !readDigits(s, pos, 2, d))
    return false;
  if (y < 1900 || y > 3999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  // The test above lets 2023-02-30 through; the encoding refuses days the month does not have.
  return TryEncodeDate(y, m, d, out);
}

bool readTime(std::string_view s, size_t& pos, TDateTime& out) {
  int h, n, sec;
  if (!readDigits(s, pos, 2, h) || !readSep(s, pos, ':', '-') || !readDigits(s, pos, 2, n) ||
      !readSep(s, pos, ':', '-') || !readDigits(s, pos, 2, sec))
    return false;
  if (h > 23 || n > 59 || sec > 59) return false;
  return TryEncodeTime(h, n, sec, 0, out);
}

// The date-time rounded to whole seconds, then split.
void splitSeconds(TDateTime dt, int& y, int& m, int& d, int& h, int& n, int& s) {
  // A time stored as a fraction of a day can lie a hair below its second and would be cut to the
  // one before. Rounding may also carry: 23:59:59.6 becomes 00:00:00 of the next day.
  const double rounded = std::round(double(dt) * 86400.0) / 86400.0;
  int ms;
  DecodeDateTime(TDateTime(rounded), y, m, d, h, n, s, ms);
}

}  // namespace

// Turns a text such as "NAME:$40,PORT:%" into one item per column. An empty text gives no items
// and a separator at the very end is ignored, but an empty item between two separators raises.
std::vector<TJvCsvFieldDefItem> parseCsvFieldDef(std::string_view text, char separator) {
  std::vector<TJvCsvFieldDefItem> items;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = csvTrim(text.substr(start, end - start));
    start = end + 1;
    TJvCsvFieldDefItem def;
    size_t colon = item.find(':');
    // A semicolon introduces the type only when the item has no colon.
    if (colon == std::string_view::npos) colon = item.find(';');
    def.name = std::string(csvTrim(item.substr(0, colon)));
    if (def.name.empty()) throw Exception("Unexpected error parsing CSV Field Definitions");
    def.size = 80;
    if (colon != std::string_view::npos && colon + 1 < item.size()) {
      const char t = item[colon + 1];
      std::string_view lengthText = item.substr(colon + 2);
      // A letter is no type mark: the column stays a text, and what follows the colon is tried as
      // its length. A digit falls to the switch and raises, so a length needs its $ mark.
      if (uint8_t(t) >= uint8_t('A')) {
        lengthText = item.substr(colon + 1);
      } else {
        switch (t) {
          case '$': break;
          case '%':
            def.type = ftInteger;
            def.kind = jcsvNumeric;
            break;
          case '&':
            def.type = ftFloat;
            def.kind = jcsvNumeric;
            break;
          case '!':
            def.type = ftBoolean;
            def.kind = jcsvNumeric;
            break;
          case '@':
            def.type = ftDateTime;
            def.kind = jcsvAsciiDateTime;
            break;
          case '/':
            def.type = ftDate;
            def.kind = jcsvAsciiDate;
            break;
          case '*':
            def.type = ftTime;
            def.kind = jcsvAsciiTime;
            break;
          case '#':
            def.type = ftDateTime;
            def.kind = jcsvGMTDateTime;
            break;
          case '-':
            def.type = ftDateTime;
            def.kind = jcsvTZDateTime;
            break;
          default: throw Exception(Format("Invalid field type character: %s", {std::string(1, t)}));
        }
      }
      if (def.type == ftString) {
        int32_t length = 0;
        // A missing, malformed or non-positive length keeps the default of 80.
        if (csvParseInteger(csvTrim(lengthText), length) && length > 0) def.size = length;
      } else {
        def.size = 0;
      }
    }
    items.push_back(std::move(def));
  }
  return items;
}

// Records where each column starts. With a comma as separator, a,"b,c",d gives the starts 0, 2 and
// 8, as the comma inside the quotes does not split. An empty line still has one column, and after
// an unclosed quote the rest of the line belongs to that column.
void csvSplitRow(TJvCsvRow& row, char separator, bool enquoteBackslash) {
  row.starts.clear();
  row.starts.push_back(0);
  const std::string& s = row.text;
  const size_t n = s.size();
  // Checked before splitting, because the starts are kept as 16-bit offsets.
  if (n >= size_t(MAXLINELENGTH)) tooManyColumns();
  bool quoted = false;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[i];
    if (quoted) {
      if (c == '"') {
        // A doubled quote is a quote character within the value and does not end the quoted part.
        if (i + 1 < n && s[i + 1] == '"')
          ++i;
        else
          quoted = false;
      } else if (c == '\\' && enquoteBackslash && i + 1 < n) {
        // Passes over the escaped character, so that a quote after a backslash does not close the
        // column.
        ++i;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      if (int(row.starts.size()) >= MAXCOLUMNS) tooManyColumns();
      row.starts.push_back(uint16_t(i + 1));
    }
  }
}

// Counts by the same quoting rules as csvSplitRow but needs no row and sets no limit. A doubled
// quote switches the state twice and so leaves it as it was.
int csvFieldCount(std::string_view line, char separator, bool enquoteBackslash) {
  int count = 1;
  bool quoted = false;
  const size_t n = line.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = line[i];
    if (c == '"')
      quoted = !quoted;
    else if (quoted && enquoteBackslash && c == '\\' && i + 1 < n)
      ++i;
    else if (c == separator && !quoted)
      ++count;
  }
  return count;
}

// Answers the raw text, quotes included, or an empty view for a position outside the row. The view
// points into row.text and must not be used after that text changes.
std::string_view csvColumnText(const TJvCsvRow& row, int position) {
  if (position < 0 || position >= row.columnCount()) return {};
  const size_t start = row.starts[size_t(position)];
  // The next column's start less one leaves out the separator between them.
  const size_t end = position + 1 < row.columnCount() ? size_t(row.starts[size_t(position) + 1]) - 1
                                                      : row.text.size();
  return std::string_view(row.text).substr(start, end - start);
}

// Replaces one column's raw text and adds empty columns when the row is too short. The text goes
// in as it stands, so a value that needs quotes must be enquoted first. Writing x at position 2 of
// the row "a" gives "a,,x" with the starts 0, 2 and 3. False means the line would grow beyond
// MAXLOADLINELENGTH.
bool csvSetColumnText(TJvCsvRow& row, int position, std::string_view text, char separator,
                      bool enquoteBackslash) {
  if (position >= MAXCOLUMNS) tooManyColumns();
  if (row.starts.empty()) row.starts.push_back(0);
  if (row.columnCount() <= position) {
    // New columns after an unterminated quote would end up inside it.
    const int last = row.columnCount() - 1;
    const std::string_view lastText = csvColumnText(row, last);
    if (!csvQuotesClosed(lastText, enquoteBackslash)) {
      // A separate string is needed, as lastText points into the text being replaced. No start
      // moves, since this is the last column.
      const std::string requoted = csvRequote(lastText, enquoteBackslash);
      row.text.replace(row.starts[size_t(last)], lastText.size(), requoted);
    }
  }
  const int missing = std::max(0, position + 1 - row.columnCount());
  // The first test ignores the text about to be replaced; only when it fails is the old length
  // measured and taken off.
  if (row.text.size() + size_t(missing) + text.size() > size_t(MAXLOADLINELENGTH)) {
    const size_t oldLength = csvColumnText(row, position).size();
    if (row.text.size() + size_t(missing) + text.size() - oldLength > size_t(MAXLOADLINELENGTH))
      return false;
  }
  while (row.columnCount() <= position) {
    row.text += separator;
    row.starts.push_back(uint16_t(row.text.size()));
  }
  const size_t start = row.starts[size_t(position)];
  const size_t end = position + 1 < row.columnCount() ? size_t(row.starts[size_t(position) + 1]) - 1
                                                      : row.text.size();
  // Signed, because a shorter text moves the later columns to the left: x in place of abc gives
  // -2.
  const long delta = long(text.size()) - long(end - start);
  row.text.replace(start, end - start, text);
  for (size_t k = size_t(position) + 1; k < row.starts.size(); ++k)
    row.starts[k] = uint16_t(row.starts[k] + delta);
  return true;
}

std::string_view csvTrim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// Blanks at either end need quotes because trimming would remove them. An empty value needs none.
bool csvNeedsQuotes(std::string_view value, char separator, bool enquoteBackslash) {
  if (value.empty()) return false;
  if (isBlank(value.front()) || isBlank(value.back()) || value.starts_with(">>")) return true;
  for (const char c : value)
    if (c == separator || c == '"' || uint8_t(c) < 32 || (enquoteBackslash && c == '\\'))
      return true;
  return false;
}

// Wraps a value in quotes and doubles the quotes inside. enquoteBackslash is also an output: it
// turns true when the text was written with escapes, and must then be read back with the setting
// on. It is never turned off here.
std::string csvEnquote(std::string_view value, bool& enquoteBackslash) {
  // Decided before the loop, because once a line break is written as an escape, every backslash
  // must be doubled too, even one that stands before the break.
  const bool escaping = enquoteBackslash || value.find_first_of("\r\n") != std::string_view::npos;
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  for (const char c : value) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '"': out += "\"\""; break;
      case '\\':
        if (escaping) {
          out += "\\\\";
          enquoteBackslash = true;
        } else {
          out += c;
        }
        break;
      default: out += c; break;
    }
  }
  if (escaping) enquoteBackslash = true;
  out += '"';
  return out;
}

bool csvQuotesClosed(std::string_view columnText, bool enquoteBackslash) {
  bool quoted = false;
  for (size_t i = 0; i < columnText.size(); ++i) {
    const char c = columnText[i];
    if (c == '"')
      quoted = !quoted;
    else if (quoted && enquoteBackslash && c == '\\' && i + 1 < columnText.size())
      ++i;
  }
  return !quoted;
}

// Goes through the plain value, so an opening quote that was never closed becomes data: "abc turns
// into """abc".
std::string csvRequote(std::string_view columnText, bool enquoteBackslash) {
  bool escaping = enquoteBackslash;
  return csvEnquote(csvDequote(csvTrim(columnText), enquoteBackslash), escaping);
}

std::string csvDequote(std::string_view text, bool enquoteBackslash) {
  // Text without a quote at both ends is returned as it is, backslashes included.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
  const std::string_view inner = text.substr(1, text.size() - 2);
  std::string out;
  out.reserve(inner.size());
  for (size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (c == '"' && i + 1 < inner.size() && inner[i + 1] == '"') {
      out += '"';
      ++i;
    } else if (c == '\\' && enquoteBackslash && i + 1 < inner.size()) {
      const char next = inner[++i];
      switch (next) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 's': out += ' '; break;
        case 't': out += '\t'; break;
        // An unknown escape gives the character itself, which is also how a doubled backslash
        // becomes one.
        default: out += next; break;
      }
    } else {
      out += c;
    }
  }
  return out;
}

// A date alone means midnight. Otherwise exactly one space and a full time must follow, with
// nothing after it; out is set only on success.
bool csvParseAsciiDateTime(std::string_view text, TDateTime& out) {
  size_t pos = 0;
  TDateTime date, time = 0;
  if (!readDate(text, pos, date)) return false;
  if (pos < text.size()) {
    if (text[pos++] != ' ' || !readTime(text, pos, time) || pos != text.size()) return false;
  }
  out = TDateTime(double(date) + double(time));
  return true;
}

// Here out can be written although the answer is false, when text follows a valid date, so it
// counts only with true.
bool csvParseAsciiDate(std::string_view text, TDateTime& out) {
  size_t pos = 0;
  return readDate(text, pos, out) && pos == text.size();
}

bool csvParseAsciiTime(std::string_view text, TDateTime& out) {
  size_t pos = 0;
  return readTime(text, pos, out) && pos == text.size();
}

std::string csvFormatAsciiDateTime(TDateTime dt) {
  int y, m, d, h, n, s;
  splitSeconds(dt, y, m, d, h, n, s);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
  return buf;
}

// Characters 0 to 9 of the full form are the date and those from 11 on the time. Both are cut from
// the rounded value, so a date can move to the next day.
std::string csvFormatAsciiDate(TDateTime dt) { return csvFormatAsciiDateTime(dt).substr(0, 10); }

std::string csvFormatAsciiTime(TDateTime dt) { return csvFormatAsciiDateTime(dt).substr(11); }

// Reads hexadecimal Unix seconds, without a 0x prefix, and adds the correction: 0000003C with 3600
// is 60 + 3600 = 3660, which is 01:01:00 on 1970-01-01. Sums of zero or less give TDateTime(0).
bool csvParseHexDateTime(std::string_view text, int correction, TDateTime& out) {
  if (text.empty()) return false;
  uint64_t value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  if (value > 0xFFFFFFFFFFull) return false;
  const int64_t seconds = int64_t(value) + correction;
  out = seconds > 0 ? UnixToDateTime(seconds) : TDateTime(0);
  return true;
}

// Takes off the correction that csvParseHexDateTime adds, so 3660 with 3600 is written as
// 0000003C. Negative results become 0.
std::string csvFormatHexDateTime(TDateTime dt, int correction) {
  int64_t seconds = DateTimeToUnix(dt) - correction;
  if (seconds < 0) seconds = 0;
  return IntToHex(seconds, 8);
}

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// whatever the locale.
std::string csvFormatFloat(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// Drops characters that cannot belong to a number before parsing, so "1,234.50" reads as 1234.5. A
// comma is thus no decimal mark: "1,5" reads as 15.
bool csvParseFloat(std::string_view text, double& out) {
  std::string kept;
  for (const char c : text)
    if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')
      kept += c;
  const char* b = kept.data();
  // std::from_chars does not accept a leading plus sign.
  if (!kept.empty() && kept[0] == '+') ++b;
  const char* e = kept.data() + kept.size();
  if (b == e) return false;
  const auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e;
}

// The whole text must be a number within 32 bits; blanks are refused, so callers trim first.
bool csvParseInteger(std::string_view text, int32_t& out) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}
