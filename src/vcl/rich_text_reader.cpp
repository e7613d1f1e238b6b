/*
 * Turns a rich-text document into plain characters plus a style index for each, in one pass from
 * left to right. Reader keeps a stack of group states; control words change the top one, and emit
 * sends a character to the body, to the font or colour table, or nowhere, as that state says. The
 * tables must come before the text that refers to them, since numbers are looked up when the word
 * is read. A string without the rich-text opening passes through unchanged in a single style.
 */
#include "vcl/rich_text_reader.h"

#include <map>
#include <string_view>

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

// The table a group's text is read into.
enum class Table { none, fonts, colours };

// What a group carries: its text hidden or not, the table it fills, its character attributes.
struct GroupState {
  bool hidden = false;
  bool ignorable = false;  // a "\*" group: not even a table's text
  Table table = Table::none;
  TTextAttributesData attributes;
};

class Reader {
 public:
  Reader(const std::string& rtf, const TTextAttributesData& defaults)
      : rtf_(rtf), defaults_(defaults) {
    // This base state is never popped, so groups_.back() is valid even with surplus closing
    // braces.
    groups_.push_back({false, false, Table::none, defaults});
  }

  TRichTextDocument read() {
    const size_t n = rtf_.size();
    for (size_t i = 0; i < n;) {
      const char c = rtf_[i];
      if (c == '{') {
        // A group starts with a copy of the enclosing state and loses its own changes at the
        // closing brace. So bold ends with its group, and groups nested in a hidden one stay
        // hidden.
        groups_.push_back(groups_.back());
        skipFallback_ = 0;
        ++i;
      } else if (c == '}') {
        if (groups_.size() > 1) groups_.pop_back();
        skipFallback_ = 0;
        ++i;
      } else if (c == '\r' || c == '\n') {
        // Raw line ends only wrap the source; line breaks in the text come from control words or a
        // backslash before the line end.
        ++i;
      } else if (c != '\\') {
        emit(c);
        ++i;
      } else if (i + 1 >= n) {
        ++i;
      } else if (const char s = rtf_[i + 1]; s == '\\' || s == '{' || s == '}') {
        emit(s);
        i += 2;
      } else if (s == '\'') {
        const int hi = i + 2 < n ? HexDigitValue(rtf_[i + 2]) : -1;
        const int lo = i + 3 < n ? HexDigitValue(rtf_[i + 3]) : -1;
        if (hi >= 0 && lo >= 0) {
          // Two hex digits make one byte: "e9" gives 14 * 16 + 9 = 233. If either digit is
          // missing, only the backslash and quote are dropped and what follows is read as text.
          emit(char(hi * 16 + lo));
          i += 4;
        } else {
          i += 2;
        }
      } else if (s == '*') {
        groups_.back().hidden = true;
        groups_.back().ignorable = true;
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
        // Other control symbols produce no text.
        i += 2;
      } else {
        i = controlWord(i + 1);
      }
    }
    // Once the outer group is closed, the top is the base state again, so the text's end takes
    // that state's attributes.
    doc_.endStyle = intern(groups_.back().attributes);
    return std::move(doc_);
  }

 private:
  // Reads the control word starting at rtf_[j] (its first letter); returns where it ends.
  size_t controlWord(size_t j) {
    const size_t n = rtf_.size();
    const size_t start = j;
    while (j < n && isLetter(rtf_[j])) ++j;
    const std::string_view word(rtf_.data() + start, j - start);
    bool negative = false;
    if (j < n && rtf_[j] == '-') {
      negative = true;
      ++j;
    }
    long value = 0;
    bool hasValue = false;
    while (j < n && isDigit(rtf_[j])) {
      // Further digits are dropped once the value has nine, so it stays below 1000000000 and fits
      // a 32-bit long.
      if (value < 100000000) value = value * 10 + (rtf_[j] - '0');
      hasValue = true;
      ++j;
    }
    if (negative) value = -value;
    // One space after a word belongs to the word; a second one is text.
    if (j < n && rtf_[j] == ' ') ++j;
    apply(word, hasValue, value);
    return j;
  }

  void apply(std::string_view word, bool hasValue, long value) {
    GroupState& g = groups_.back();
    TTextAttributesData& a = g.attributes;
    // A switch word without a number or with a nonzero one turns its style on, and 0 turns it off:
    // "b" and "b1" set bold, "b0" clears it.
    const bool on = !hasValue || value != 0;
    const auto style = [&](TFontStyles bit) { a.Style = on ? (a.Style | bit) : (a.Style & ~bit); };
    if (word == "par" || word == "line") {
      emit('\r');
      emit('\n');
    } else if (word == "tab") {
      emit('\t');
    } else if (word == "u" && hasValue) {
      // Codes above 32767 are written as negative numbers, so -3913 means 61623. Codes below 256
      // become that byte, others a question mark.
      const long code = value < 0 ? value + 65536 : value;
      emit(code >= 0 && code < 256 ? char(code) : '?');
      skipFallback_ = 1;
    } else if (word == "fonttbl") {
      g.hidden = true;
      g.table = Table::fonts;
    } else if (word == "colortbl") {
      g.hidden = true;
      g.table = Table::colours;
    } else if (isHiddenDestination(word)) {
      g.hidden = true;
    } else if (g.table == Table::fonts) {
      // Inside the font table this word numbers the entry being read. The table branches therefore
      // come before the formatting words, where the same word selects a font.
      if (word == "f" && hasValue) tableFont_ = value;
    } else if (g.table == Table::colours) {
      if (word == "red") red_ = uint8_t(value);
      if (word == "green") green_ = uint8_t(value);
      if (word == "blue") blue_ = uint8_t(value);
      if (word == "red" || word == "green" || word == "blue") colourSet_ = true;
    } else if (word == "plain") {
      a = defaults_;
    } else if (word == "b") {
      style(fsBold);
    } else if (word == "i") {
      style(fsItalic);
    } else if (word == "strike") {
      style(fsStrikeOut);
    } else if (word == "ulnone") {
      a.Style &= ~fsUnderline;
    } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" ||
               word == "uldash" || word == "ulth" || word == "ulwave") {
      style(fsUnderline);
    } else if (word == "fs" && hasValue && value > 0) {
      // Odd values round up: 16 gives 8 points, 17 gives 9.
      a.Size = int((value + 1) / 2);  // half points
    } else if (word == "f" && hasValue) {
      const auto it = fonts_.find(value);
      // An unknown font number leaves the current name in place.
      if (it != fonts_.end()) a.Name = it->second;
    } else if (word == "cf" && hasValue) {
      a.Color = colour(value, defaults_.Color);
    } else if ((word == "highlight" || word == "cb") && hasValue) {
      a.BackColor = colour(value, defaults_.BackColor);
    }
  }

  // The colour table's entry, or the default for 0 ("auto") and entries it does not have.
  TColor colour(long index, TColor fallback) const {
    if (index <= 0 || size_t(index) >= colours_.size() || !colours_[size_t(index)].set)
      return fallback;
    return colours_[size_t(index)].colour;
  }

  void emit(char c) {
    if (skipFallback_ > 0) {
      --skipFallback_;
      return;
    }
    const GroupState& g = groups_.back();
    // Tested before hidden, because the table groups are hidden too and their text would never
    // reach tableText. Ignorable groups nested in a font entry are dropped here, so their
    // characters do not end up in the font's name.
    if (g.table != Table::none) {
      if (!g.ignorable) tableText(g.table, c);
      return;
    }
    if (g.hidden) return;
    doc_.text += c;
    // Text and charStyles grow together, so position k in one is position k in the other.
    doc_.charStyles.push_back(intern(g.attributes));
  }

  // The text of a table: a font's name, or the end of a colour; ";" ends an entry.
  void tableText(Table table, char c) {
    if (table == Table::fonts) {
      if (c != ';') {
        fontName_ += c;
        return;
      }
      // Names are kept under the number last given in the table; text before the first number is
      // discarded.
      if (tableFont_ >= 0) fonts_[tableFont_] = Trim(fontName_);
      fontName_.clear();
    } else if (c == ';') {
      // An entry without components is stored as unset. A table that opens with ";" and goes on
      // with red 255 and ";" has an unset entry 0 and red as entry 1.
      colours_.push_back({colourSet_, RGB(red_, green_, blue_)});
      red_ = green_ = blue_ = 0;
      colourSet_ = false;
    }
  }

  // Styles are numbered in order of first use; past 65535 of them, new ones fall back to the
  // first.
  uint16_t intern(const TTextAttributesData& d) {
    for (size_t k = 0; k < doc_.styles.size(); ++k)
      if (doc_.styles[k] == d) return uint16_t(k);
    if (doc_.styles.size() >= 0xFFFF) return 0;
    doc_.styles.push_back(d);
    return uint16_t(doc_.styles.size() - 1);
  }

  struct TableColour {
    bool set = false;
    TColor colour = 0;
  };

  // Only a reference, so the source string must outlive the reader.
  const std::string& rtf_;
  const TTextAttributesData defaults_;
  std::vector<GroupState> groups_;
  TRichTextDocument doc_;
  // Characters still to skip after a \u: the stand-in of a character this text cannot hold.
  int skipFallback_ = 0;
  std::map<long, std::string> fonts_;
  long tableFont_ = -1;
  std::string fontName_;
  std::vector<TableColour> colours_;
  uint8_t red_ = 0, green_ = 0, blue_ = 0;
  bool colourSet_ = false;
};

}  // namespace

// Looks at the very start only: a leading space makes the string plain text.
bool isRichTextDocument(const std::string& text) { return text.rfind("{\\rtf", 0) == 0; }

TRichTextDocument readRichText(const std::string& rtf, const TTextAttributesData& defaults) {
  if (isRichTextDocument(rtf)) return Reader(rtf, defaults).read();
  TRichTextDocument doc;
  doc.text = rtf;
  doc.styles.push_back(defaults);
  // All characters point at style 0, the defaults just added.
  doc.charStyles.assign(rtf.size(), 0);
  return doc;
}

std::string richTextToPlainText(const std::string& rtf) {
  if (!isRichTextDocument(rtf)) return rtf;
  return readRichText(rtf, TTextAttributesData()).text;
}
