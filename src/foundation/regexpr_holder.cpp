/*
 * Compiles one PCRE2 pattern and runs it over a stored copy of a subject text. exec keeps the text
 * and searches from its start, while execNext goes on from the end of the last match; both use
 * runFrom, which records in matchActive_ whether there is a match to read. getMatch and
 * getHighestMatchedSubExpr read the offsets the last search left in the match data, so they depend
 * on a successful search before them.
 */
#include "foundation/regexpr_holder.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace foundation_detail {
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
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), compileOptions(options),
                                   &error, &errorOffset, nullptr);
  if (!code) {
    PCRE2_UCHAR text[256];
    pcre2_get_error_message(error, text, sizeof text);
    throw Exception("(TRegExprHolder.Create) " + std::string(reinterpret_cast<char*>(text)) +
                    " at offset " + UIntToStr(errorOffset));
  }
  auto* re = new foundation_detail::CompiledRegExpr;
  re->code = code;
  re->match = pcre2_match_data_create_from_pattern(code, nullptr);
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &re->captureCount);
  if (!re->match) {
    // re_ is not set yet and the destructor does not run after a throwing constructor, so the
    // compiled code is freed here.
    delete re;
    throw Exception("(TRegExprHolder.Create) Out of memory.");
  }
  re_ = re;
}

TRegExprHolder::~TRegExprHolder() { delete re_; }

bool TRegExprHolder::runFrom(size_t offset) {
  // Cleared first so that a failed or raising search leaves no stale match to read.
  matchActive_ = false;
  // Ends the walk after an empty match at the very end: in a 3-byte subject offset 3 can still
  // match emptily, offset 4 stops.
  if (offset > subject_.size()) return false;
  // The whole subject goes in with an offset, not a cut string, so lookbehind sees the earlier
  // text and the resulting offsets index subject_ directly.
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
  const PCRE2_SIZE start = ov[2 * index], end = ov[2 * index + 1];
  // A group that took no part reads as empty text, the same as one that matched nothing.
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
  // The result is 0 when the pattern matched but no group took part, as opposed to -1 for no
  // match.
  int32_t highest = int32_t(re_->captureCount);
  while (highest > 0 && ov[2 * highest] == PCRE2_UNSET) --highest;
  return highest;
}
