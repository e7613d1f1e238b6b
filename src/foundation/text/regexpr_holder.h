#pragma once
// A compiled Perl-style regular expression that can travel as a posted object. Letter case,
// \w and the letter classes follow the Windows-1252 table of the runtime.
#include <cstdint>
#include <string>

#include "foundation/messaging/posted_objects.h"

class IRegExpr : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IRegExpr, "{668F490D-5118-498E-A078-6E784093FE78}")
  // Sub-expressions of the pattern while a match is active, else 0.
  virtual int32_t getSubExprCount() = 0;
  // Sub-match `index` of the current match (0: the whole match; "" for a group that took no part).
  virtual void getMatch(int32_t index, std::string& text) = 0;
  // Run on `text` from its start; the result is stored as the "match active" flag.
  virtual bool exec(const std::string& text) = 0;
  virtual bool matches(const std::string& text) = 0;
  // Continue after the current match.
  virtual bool execNext() = 0;
};

namespace foundation_detail {
struct CompiledRegExpr;
// The regular-expression library's character tables built from the Windows-1252 table.
const uint8_t* windows1252CharacterTables();
}  // namespace foundation_detail

// Compile options beyond a pattern's inline modifiers.
inline constexpr uint32_t REGEXPR_DOT_ALL = 1;          // "." matches line breaks too
inline constexpr uint32_t REGEXPR_DOLLAR_END_ONLY = 2;  // "$" only at the very end of the text
inline constexpr uint32_t REGEXPR_ANCHORED = 4;         // a match begins where its search begins

class TRegExprHolder : public TPostMessageUserData, public virtual IRegExpr {
 public:
  RTL_CLASS_NAME(TRegExprHolder, TPostMessageUserData)
  explicit TRegExprHolder(const std::string& pattern, uint32_t options = 0);

  int32_t getSubExprCount() override;
  void getMatch(int32_t index, std::string& text) override;
  bool exec(const std::string& text) override;
  bool matches(const std::string& text) override { return exec(text); }
  bool execNext() override;
  // The highest-numbered group that took part in the current match (a zero-length part counts),
  // 0 when only the whole pattern matched, -1 without a current match.
  int32_t getHighestMatchedSubExpr();

  const std::string& pattern() const { return pattern_; }

 protected:
  ~TRegExprHolder() override;

 private:
  bool runFrom(size_t offset);

  std::string pattern_;
  foundation_detail::CompiledRegExpr* re_ = nullptr;  // owned
  std::string subject_;
  bool matchActive_ = false;
};

// Sub-match `index` of the current match; "" for a group that took no part or that the pattern
// does not have.
std::string regExprSubMatch(IRegExpr& regExpr, int32_t index);
