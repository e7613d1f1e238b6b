/*
 * These tests pin down how a command line is split into arguments and how arguments are quoted and
 * joined into one. Two tables give fixed inputs with their exact results, one for
 * splitCommandLine() and one for quoteArgument(). The last test ties both directions together:
 * whatever joinCommandLine() writes, splitCommandLine() must read back unchanged.
 */
#include "plat/command_line.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Args = std::vector<std::string>;

// `text` is the whole command line, `expected` the arguments in order. An empty list means no
// argument at all, which differs from a list holding one empty argument.
struct SplitCase {
  const char* text;
  Args expected;
};

class SplitCommandLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, GivesTheArguments) {
  EXPECT_EQ(plat::splitCommandLine(GetParam().text), GetParam().expected) << GetParam().text;
}

// Quotes switch the meaning of blanks and may stand in the middle of an argument: a"b c"d e gives
// "ab cd" and "e". Backslashes count only in a run right before a quote: each pair gives one
// backslash, and an odd one left over makes the quote literal. An unclosed quote runs to the end
// of the text.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLine,
    ::testing::Values(
        SplitCase{"", {}}, SplitCase{"   \t  ", {}}, SplitCase{"prog", {"prog"}},
        SplitCase{"  prog   a\tb  ", {"prog", "a", "b"}},
        SplitCase{R"(prog job="C:\a b\x.jbx" noexit)", {"prog", R"(job=C:\a b\x.jbx)", "noexit"}},
        SplitCase{R"(SDGBPUCFZKWR=kscesgdfs job="C:\x.jbx")",
                  {"SDGBPUCFZKWR=kscesgdfs", R"(job=C:\x.jbx)"}},
        SplitCase{R"("a b" c)", {"a b", "c"}}, SplitCase{R"(a"b c"d e)", {"ab cd", "e"}},
        SplitCase{R"("")", {""}}, SplitCase{R"(a "" b)", {"a", "", "b"}},
        SplitCase{R"("" "")", {"", ""}}, SplitCase{"\"a\tb\"", {"a\tb"}},
        SplitCase{R"(a\"b)", {R"(a"b)"}},           // 1 backslash + quote: literal quote
        SplitCase{R"(a\\"b c")", {R"(a\b c)"}},     // 2: one backslash, quote toggles
        SplitCase{R"(a\\\"b)", {R"(a\"b)"}},        // 3: one backslash + literal quote
        SplitCase{R"(a\\\\"b c")", {R"(a\\b c)"}},  // 4: two backslashes, quote toggles
        SplitCase{R"(C:\dir\sub\ x)", {R"(C:\dir\sub\)", "x"}},  // not before a quote: literal
        SplitCase{R"(a\\b)", {R"(a\\b)"}}, SplitCase{R"("C:\dir\\" x)", {R"(C:\dir\)", "x"}},
        SplitCase{R"("C:\dir\" x)", {R"(C:\dir" x)"}},  // an escaped closing quote runs on
        SplitCase{R"("a""b c")", {R"(a"b c)"}},         // "" inside quotes: literal, still quoted
        SplitCase{R"("a""")", {R"(a")"}},
        SplitCase{R"(a""b)", {"ab"}},  // "" outside quotes: an empty quoted run
        SplitCase{R"("unterminated arg)", {"unterminated arg"}}, SplitCase{R"(x \)", {"x", R"(\)"}},
        SplitCase{"a\nb", {"a\nb"}}));  // only blanks and tabs separate

class QuoteArgument : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(QuoteArgument, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(plat::quoteArgument(GetParam().first), GetParam().second);
}

// Only an empty text, a blank, a tab or a quote brings quotes on. Backslashes before a quote are
// doubled, and one more escapes the quote itself, so a\"b has three of them in its result. A
// trailing backslash is doubled as well when the argument is quoted, or it would escape the
// closing quote; elsewhere backslashes stay single.
INSTANTIATE_TEST_SUITE_P(
    Table, QuoteArgument,
    ::testing::Values(std::pair{"plain", "plain"}, std::pair{"", R"("")"},
                      std::pair{R"(C:\a\b)", R"(C:\a\b)"}, std::pair{"a b", R"("a b")"},
                      std::pair{"a\tb", "\"a\tb\""}, std::pair{R"(a"b)", R"("a\"b")"},
                      std::pair{R"(C:\a b\)", R"("C:\a b\\")"}, std::pair{R"(a\"b)", R"("a\\\"b")"},
                      std::pair{R"(job=C:\a b\x.jbx)", R"("job=C:\a b\x.jbx")"}));

TEST(CommandLineRoundTrip, JoinedArgumentsSplitBackToThemselves) {
  // Hand-picked arguments that are easy to lose or merge: empty ones, which survive only as "",
  // and ones ending in backslashes or made of a single quote.
  std::vector<Args> samples = {
      {"prog"},
      {"prog", ""},
      {"", "", ""},
      {"a b", "c\td", R"(e"f)", R"(g\)", R"(h\\)", R"(i\"j)", R"(\\server\share\)", R"(")"},
      {R"(job=C:\a b\x.jbx)", "noexit"},
  };
  // The fixed seed gives the same sequence on every run, so a failure can be repeated.
  std::mt19937 rng(12345);
  // Nearly all of these characters have a meaning to the splitter, which makes runs such as
  // backslashes before a quote frequent. The array has no closing NUL, so its size is exactly the
  // six choices.
  const char alphabet[] = {'a', ' ', '\t', '"', '\\', 'x'};
  for (int i = 0; i < 300; ++i) {
    Args args;
    int count = 1 + int(rng() % 4);
    for (int a = 0; a < count; ++a) {
      std::string s;
      // Lengths run from 0 to 6, so empty arguments are among the random ones, too.
      int len = int(rng() % 7);
      for (int c = 0; c < len; ++c) s += alphabet[rng() % sizeof alphabet];
      args.push_back(s);
    }
    samples.push_back(args);
  }
  for (const auto& args : samples) {
    std::string line = plat::joinCommandLine(args);
    // The joined line is printed on failure, as it shows which quoting went wrong.
    EXPECT_EQ(plat::splitCommandLine(line), args) << line;
  }
}

}  // namespace
