#pragma once
// The text rules of the CSV table files: column definitions, a row's line and its column
// starts, enquoting and dequoting values, and the date forms of the date columns.
// Pure functions on texts; any thread may call them. They never touch files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/datetime.h"
#include "vcl/dataset.h"

inline constexpr int MAXCOLUMNS = 120;
inline constexpr int MAXLINELENGTH = 16384;      // a row's line in memory
inline constexpr int MAXLOADLINELENGTH = 16382;  // a line read from a file

// How a column's text is read and written.
enum TJvCsvColumnFlag {
  jcsvString,
  jcsvNumeric,
  jcsvAsciiDateTime,  // "yyyy-mm-dd hh:nn:ss"
  jcsvGMTDateTime,    // seconds since 1970 as 8 hexadecimal digits
  jcsvTZDateTime,     // the same, less the time-zone correction
  jcsvAsciiDate,      // "yyyy-mm-dd"
  jcsvAsciiTime       // "hh:nn:ss"
};

struct TJvCsvFieldDefItem {
  std::string name;
  TFieldType type = ftString;
  TJvCsvColumnFlag kind = jcsvString;
  int size = 0;  // characters of a string column
};

// Parses a column definition text ("NAME,AGE:%,PRICE:&,NOTE:$200"). Raises Exception with
// the bare message ("Invalid field type character: x", "Unexpected error parsing CSV Field
// Definitions"); the caller adds the file name.
std::vector<TJvCsvFieldDefItem> parseCsvFieldDef(std::string_view text, char separator);

// One line of a table and where its columns start.
struct TJvCsvRow {
  std::string text;
  std::vector<uint16_t> starts;  // start of each column in text
  bool dirty = false;
  bool filtered = false;

  int columnCount() const { return int(starts.size()); }
};

// Finds the column starts of row.text: a double quote toggles quoting; inside quotes a doubled
// quote and (with enquoteBackslash) a backslash and the character after it are plain. Raises
// ERangeError "JvCsvData - Internal Limit of MAXCOLUMNS (120) reached. CSV Data has too many
// columns" past 120 columns or at position 16384.
void csvSplitRow(TJvCsvRow& row, char separator, bool enquoteBackslash);
// Columns of a line as the field-count check counts them: quotes toggle, empties count, and
// (with enquoteBackslash) a backslash inside quotes takes the next character, as csvSplitRow
// does, so that every line that passes the check splits into that many columns.
int csvFieldCount(std::string_view line, char separator, bool enquoteBackslash);
// The column's text as it stands in the line (untrimmed, quotes kept); empty past the end.
std::string_view csvColumnText(const TJvCsvRow& row, int position);
// Replaces the column's text and moves the starts after it; missing columns are added. False
// (the row unchanged) when the line would grow past MAXLOADLINELENGTH, so that every line kept
// in memory can be read back from its file.
bool csvSetColumnText(TJvCsvRow& row, int position, std::string_view text, char separator,
                      bool enquoteBackslash = false);
// Blanks and tabs off both ends.
std::string_view csvTrim(std::string_view text);

// Whether a value must be written quoted: it holds the separator, a double quote, a control
// character, (with enquoteBackslash) a backslash, begins or ends with a blank or a tab, or
// begins with ">>" (which would make its line special data).
bool csvNeedsQuotes(std::string_view value, char separator, bool enquoteBackslash);
// The quoted form: CR and LF become "\r" and "\n"; with backslash escaping (enquoteBackslash,
// or the value holds a CR or an LF) a backslash is doubled and enquoteBackslash is switched
// on; quotes are doubled; every other byte is kept.
std::string csvEnquote(std::string_view value, bool& enquoteBackslash);
// Whether a column's text leaves the quoting closed (false for an unterminated quote, which
// would swallow whatever follows it on the line).
bool csvQuotesClosed(std::string_view columnText, bool enquoteBackslash);
// The column's text written again in quotes: it reads back as the same value and closes its
// quotes.
std::string csvRequote(std::string_view columnText, bool enquoteBackslash);
// The value of a quoted column text (already trimmed); other texts come back unchanged.
std::string csvDequote(std::string_view text, bool enquoteBackslash);

// Text dates: false when the text does not fit its form or names no real date.
bool csvParseAsciiDateTime(std::string_view text, TDateTime& out);
bool csvParseAsciiDate(std::string_view text, TDateTime& out);
bool csvParseAsciiTime(std::string_view text, TDateTime& out);
std::string csvFormatAsciiDateTime(TDateTime dt);
std::string csvFormatAsciiDate(TDateTime dt);
std::string csvFormatAsciiTime(TDateTime dt);
// Hexadecimal seconds since 1970 (plus correction); 0 when the result is not above 0; false
// when the text is not hexadecimal.
bool csvParseHexDateTime(std::string_view text, int correction, TDateTime& out);
std::string csvFormatHexDateTime(TDateTime dt, int correction);
// Shortest "." form that reads back to the same double, whatever the locale.
std::string csvFormatFloat(double value);
// "." decimal point; characters that cannot belong to a number are left out.
bool csvParseFloat(std::string_view text, double& out);
// Strict decimal 32-bit integer with an optional sign.
bool csvParseInteger(std::string_view text, int32_t& out);
