/*
 * Runs PCRE2 over Windows-1252 text, one byte per character, with character tables built from the
 * system's own letter table. The constructor compiles the pattern once; exec stores a copy of the
 * subject and searches from its start, and execNext continues behind the previous match. PCRE2
 * reports matches as offsets into that stored copy, so results can be read only while the last
 * search succeeded. Each search overwrites the offsets, which makes a holder a stateful object for
 * one search sequence at a time.
 */
#include "foundation/text/regexpr_holder.h"

#include <array>

// Must precede the include: it makes the unsuffixed pcre2 names mean the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "rtl/windows_1252.h"

namespace foundation_detail {
namespace {

// PCRE2's character tables in its documented layout, made from the Windows-1252 table so that
// (?i), \w and the letter classes follow the same letter case as the rest of the system:
// lower case, flipped case, ten class bitmaps, then one type byte per character.
constexpr size_t kLowerOffset = 0, kFlipOffset = 256, kClassOffset = 512, kTypeOffset = 832;
// Ten bitmaps of 32 bytes follow offset 512 and end at 832; 256 type bytes bring the total to
// 1088.
constexpr size_t kTablesLength = 1088;
// Byte offsets of the bitmaps inside the class area; 32 bytes hold one bit for each of the 256
// characters. PCRE2 reads them by position, so neither order nor values may change.
enum ClassMap : size_t {
  mapSpace = 0,
  mapXDigit = 32,
  mapDigit = 64,
  mapUpper = 96,
  mapLower = 128,
  mapWord = 160,
  mapGraph = 192,
  mapPrint = 224,
  mapPunct = 256,
  mapCntrl = 288
};
// Bit values PCRE2 itself tests in the type bytes; they cannot be renumbered.
enum TypeBit : uint8_t {
  typeSpace = 0x01,
  typeLetter = 0x02,
  typeLowerLetter = 0x04,
  typeDigit = 0x08,
  typeWord = 0x10
};

struct CharacterTables {
  std::array<uint8_t, kTablesLength> bytes{};
  CharacterTables() {
    for (int i = 0; i < 256; ++i) {
      const auto c = static_cast<unsigned char>(i);
      const rtl::Windows1252Char& e = rtl::windows1252(c);
      const bool upper = e.letter && e.lower != c;
      // A letter that is its own lower case counts as lower, even if it has no upper-case partner.
      const bool lower = e.letter && !upper;
      const bool digit = c >= '0' && c <= '9';
      const bool space = c == ' ' || (c >= 0x09 && c <= 0x0D);
      // Bytes 0x80 to 0x9F are control characters only where the table gives them no character of
      // their own; the euro sign at 0x80, for instance, is printable.
      const bool cntrl = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0 && e.codePoint < 0xA0);
      const bool print = !cntrl;
      // The no-break space 0xA0 is printable but not graphic, and it is not in the space class
      // above either.
      const bool graph = print && c != ' ' && c != 0xA0;
      const bool word = e.letter || digit || c == '_';
      bytes[kLowerOffset + c] = e.lower;
      bytes[kFlipOffset + c] = upper ? e.lower : e.upper;
      const auto mark = [&](size_t map, bool on) {
        // For "A" (65) this sets bit 1 of byte 8 in the chosen bitmap; in mapUpper that is table
        // byte 512 + 96 + 8 = 616.
        if (on) bytes[kClassOffset + map + c / 8] |= uint8_t(1u << (c % 8));
      };
      mark(mapSpace, space);
      mark(mapXDigit, digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
      mark(mapDigit, digit);
      mark(mapUpper, upper);
      mark(mapLower, lower);
      mark(mapWord, word);
      mark(mapGraph, graph);
      mark(mapPrint, print);
      mark(mapPunct, graph && !e.letter && !digit);
      mark(mapCntrl, cntrl);
      bytes[kTypeOffset + c] =
          uint8_t((space ? typeSpace : 0) | (e.letter ? typeLetter : 0) |
                  (lower ? typeLowerLetter : 0) | (digit ? typeDigit : 0) | (word ? typeWord : 0));
    }
  }
};

}  // namespace

// Static because PCRE2 keeps the pointer instead of copying the tables: compiled patterns go on
// reading them while matching.
const uint8_t* windows1252CharacterTables() {
  static const CharacterTables tables;
  return tables.bytes.data();
}

// A compile context that uses those tables; shared, never changed after it is made.
pcre2_compile_context* windows1252CompileContext() {
  // Built once, even when several threads arrive together. If the lambda throws, the static stays
  // unset and the next call tries again.
  static pcre2_compile_context* const context = [] {
    uint32_t length = 0;
    pcre2_config(PCRE2_CONFIG_TABLES_LENGTH, &length);
    // Tables of another size would make the library read wrong classes or beyond the array, so
    // this is checked before they are handed over.
    if (length != kTablesLength)
      throw Exception(
          "(TRegExprHolder.Create) The regular expression library has character tables "
          "of another layout.");
    pcre2_compile_context* c = pcre2_compile_context_create(nullptr);
    if (!c) throw Exception("(TRegExprHolder.Create) Out of memory.");
    pcre2_set_character_tables(c, windows1252CharacterTables());
    return c;
  }();
  return context;
}

// Owns the compiled pattern and its match block; the destructor accepts a half-built object, which
// the constructor of TRegExprHolder relies on when memory runs out.
struct CompiledRegExpr {
  pcre2_code* code = nullptr;
  pcre2_match_data* match = nullptr;
  uint32_t captureCount = 0;
  ~CompiledRegExpr() {
    if (match) pcre2_match_data_free(match);
    if (code) pcre2_code_free(code);
  }
};
}  // namespace foundation_detail

namespace {
// Maps the holder's option bits to PCRE2's; bits other than these three are ignored.
uint32_t compileOptions(uint32_t options) {
  uint32_t result = 0;
  if (options & REGEXPR_DOT_ALL) result |= PCRE2_DOTALL;
  if (options & REGEXPR_DOLLAR_END_ONLY) result |= PCRE2_DOLLAR_ENDONLY;
  if (options & REGEXPR_ANCHORED) result |= PCRE2_ANCHORED;
  return result;
}
}  // namespace

TRegExprHolder::TRegExprHolder(const std::string& pattern, uint32_t options)
    : TPostMessageUserData("TRegExprHolder"), pattern_(pattern) {
  if (pattern.empty())
    throw Exception("(TRegExprHolder.Create) The regular expression can not be empty.");
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  // The library's start-of-match shortcuts take the other case of y diaeresis from Unicode
  // (U+0178) rather than from the tables, and would miss 0x9F; they stay off.
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   compileOptions(options) | PCRE2_NO_START_OPTIMIZE, &error,
                                   &errorOffset, foundation_detail::windows1252CompileContext());
  if (!code) {
    PCRE2_UCHAR text[256];
    pcre2_get_error_message(error, text, sizeof text);
    throw Exception("(TRegExprHolder.Create) " + std::string(reinterpret_cast<char*>(text)) +
                    " at offset " + UIntToStr(errorOffset));
  }
  auto* re = new foundation_detail::CompiledRegExpr;
  re->code = code;
  // Sized from the pattern, so there is an offset pair for the whole match and for every group.
  re->match = pcre2_match_data_create_from_pattern(code, nullptr);
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &re->captureCount);
  if (!re->match) {
    // The holder's destructor does not run when its constructor throws, so the pattern must be
    // freed here.
    delete re;
    throw Exception("(TRegExprHolder.Create) Out of memory.");
  }
  re_ = re;
}

TRegExprHolder::~TRegExprHolder() { delete re_; }

bool TRegExprHolder::runFrom(size_t offset) {
  // Cleared first, so that neither a failed search nor an exception leaves an older match
  // readable.
  matchActive_ = false;
  if (offset > subject_.size()) return false;
  // The whole subject is passed along with an offset, not a shortened text, so "^", "\b" and
  // lookbehind still see what stands before the offset.
  const int rc = pcre2_match(re_->code, reinterpret_cast<PCRE2_SPTR>(subject_.data()),
                             subject_.size(), offset, 0, re_->match, nullptr);
  if (rc >= 0) {
    matchActive_ = true;
  } else if (rc != PCRE2_ERROR_NOMATCH) {
    PCRE2_UCHAR text[256];
    pcre2_get_error_message(rc, text, sizeof text);
    throw Exception("(TRegExprHolder.exec) " + std::string(reinterpret_cast<char*>(text)));
  }
  return matchActive_;
}

bool TRegExprHolder::exec(const std::string& text) {
  subject_ = text;
  return runFrom(0);
}

bool TRegExprHolder::execNext() {
  if (!matchActive_) return false;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(re_->match);
  size_t next = ov[1];
  // With "a*" on "ba" the empty match at 0 moves on to 1, where "a" is found; the empty match at 2
  // then gives 3, which lies beyond the text and ends the search in runFrom.
  if (ov[1] == ov[0]) ++next;  // an empty match: step on so the search moves
  return runFrom(next);
}

int32_t TRegExprHolder::getSubExprCount() { return matchActive_ ? int32_t(re_->captureCount) : 0; }

void TRegExprHolder::getMatch(int32_t index, std::string& text) {
  if (!matchActive_)
    throw Exception(
        "(TRegExprHolder.getMatch) There is no current match active in the regular expression "
        "object.");
  if (index < 0 || index > getSubExprCount())
    throw Exception("(TRegExprHolder.getMatch) Invalid index.");
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(re_->match);
  // Pair 0 is the whole match, pair n is group n.
  const PCRE2_SIZE start = ov[2 * index], end = ov[2 * index + 1];
  // A group that took no part gives an empty text, not an error: "(a)|(b)" on "b" leaves group 1
  // unset.
  if (start == PCRE2_UNSET || end < start) {
    text.clear();
    return;
  }
  text = subject_.substr(start, end - start);
}

int32_t TRegExprHolder::getHighestMatchedSubExpr() {
  if (!matchActive_) return -1;
  // Groups after the highest one that took part are unset.
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(re_->match);
  // With "(a)|(b)" on "a" group 2 is unset, so the result is 1; 0 means that only the whole match
  // exists.
  int32_t highest = int32_t(re_->captureCount);
  while (highest > 0 && ov[2 * highest] == PCRE2_UNSET) --highest;
  return highest;
}

// An index outside 0 to getSubExprCount() gives an empty text without calling getMatch, so callers
// may ask for groups the pattern does not have.
std::string regExprSubMatch(IRegExpr& regExpr, int32_t index) {
  std::string text;
  if (index >= 0 && index <= regExpr.getSubExprCount()) regExpr.getMatch(index, text);
  return text;
}
