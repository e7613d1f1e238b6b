// Format, FloatToStr, FloatToStrF and FormatFloat on the fixed format settings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// The call is wrapped in a function so that it runs inside the trace scope of checkCases and not
// while the table is built. The expected text is a std::string because one case contains a NUL
// byte, at which a C string would end.
struct FormatCase {
  const char* what;
  std::function<std::string()> run;
  std::string expected;
};

// Runs each case under its own label, so a failure names the entry and the remaining cases still
// run.
void checkCases(const std::vector<FormatCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.run(), c.expected);
  }
}

TEST(Format, IntegerSpecifiers) {
  // Precision is a minimum number of digits, filled with zeros after the sign; width then pads the
  // finished text with blanks. With "%6.3d", -5 becomes "-005" and gets two blanks in front.
  // Neither shortens a number, so 1234 survives "%.1d". A negative argument keeps the size of its
  // type in %u and %x: a 32-bit -1 gives FFFFFFFF, while an int64_t fills 16 digits.
  checkCases({
      {"%d", [] { return Format("%d", {42}); }, "42"},
      {"%d negative", [] { return Format("%d", {-42}); }, "-42"},
      {"%2d pads with blanks", [] { return Format("%2d", {5}); }, " 5"},
      {"%-5d left-justifies", [] { return Format("[%-5d]", {42}); }, "[42   ]"},
      {"%.5d zero-pads the digits after the sign", [] { return Format("%.5d", {-12}); }, "-00012"},
      {"%6.3d width around precision", [] { return Format("[%6.3d]", {-5}); }, "[  -005]"},
      {"%.1d shorter than the number", [] { return Format("%.1d", {1234}); }, "1234"},
      {"%d int64 minimum", [] { return Format("%d", {std::numeric_limits<int64_t>::min()}); },
       "-9223372036854775808"},
      {"%d uint64 maximum", [] { return Format("%d", {std::numeric_limits<uint64_t>::max()}); },
       "18446744073709551615"},
      {"%D upper-case letter", [] { return Format("%D", {7}); }, "7"},
      {"%u", [] { return Format("%u", {7u}); }, "7"},
      {"%u of a negative Integer is 32-bit", [] { return Format("%u", {-1}); }, "4294967295"},
      {"%x upper case", [] { return Format("%x", {255}); }, "FF"},
      {"%.4x zero-pads", [] { return Format("%.4x", {255}); }, "00FF"},
      {"%x of a negative Integer", [] { return Format("%x", {-1}); }, "FFFFFFFF"},
      {"%x of a wide negative", [] { return Format("%x", {int64_t(-0x100000000LL)}); },
       "FFFFFFFF00000000"},
      {"%8x", [] { return Format("[%8x]", {0xBEEF}); }, "[    BEEF]"},
  });
}

TEST(Format, FloatSpecifiers) {
  // Precision means something different per letter: %e and %g count significant digits, so "%.3e"
  // of 1234.5 is 1.23E+003, whereas %f, %n and %m count decimals. Rounding looks at the stored
  // binary value: 0.25 is an exact tie and goes away from zero to 0.3, but 1.005 is stored
  // slightly below its text and gives 1.00. A negative number that rounds to zero loses its sign,
  // as -0.04 does with "%.1f".
  checkCases({
      {"%e default precision 15", [] { return Format("%e", {1234.5}); }, "1.23450000000000E+003"},
      {"%.3e", [] { return Format("%.3e", {1234.5}); }, "1.23E+003"},
      {"%e negative small", [] { return Format("%e", {-0.000123}); }, "-1.23000000000000E-004"},
      {"%e zero", [] { return Format("%.4e", {0.0}); }, "0.000E+000"},
      {"%e large exponent", [] { return Format("%.2e", {1.5e300}); }, "1.5E+300"},
      {"%f default 2 decimals", [] { return Format("%f", {3.14159}); }, "3.14"},
      {"%.3f", [] { return Format("%.3f", {2.0 / 3}); }, "0.667"},
      {"%.0f rounds half away from zero", [] { return Format("%.0f", {2.5}); }, "3"},
      {"%.1f exact tie", [] { return Format("%.1f", {0.25}); }, "0.3"},
      {"%.1f negative tie", [] { return Format("%.1f", {-0.25}); }, "-0.3"},
      {"%.2f of 1.005 (binary value just below)", [] { return Format("%.2f", {1.005}); }, "1.00"},
      {"%.1f never gives -0", [] { return Format("%.1f", {-0.04}); }, "0.0"},
      {"%3.1f", [] { return Format("%3.1f", {12.34}); }, "12.3"},
      {"%8.2f", [] { return Format("[%8.2f]", {-1.5}); }, "[   -1.50]"},
      {"%.9f", [] { return Format("%3.9f", {0.1}); }, "0.100000000"},
      {"%f carries into a new digit", [] { return Format("%.2f", {9.999}); }, "10.00"},
      {"%f of a float argument", [] { return Format("%.1f", {2.5f}); }, "2.5"},
      {"%g like FloatToStr", [] { return Format("%g", {0.1}); }, "0.1"},
      {"%g exponent", [] { return Format("%g", {1e20}); }, "1E20"},
      {"%g 15 digits", [] { return Format("%g", {1.0 / 3}); }, "0.333333333333333"},
      {"%.3g", [] { return Format("%.3g", {1234.5}); }, "1.23E3"},
      {"%n thousands", [] { return Format("%n", {1234567.891}); }, "1,234,567.89"},
      {"%.0n", [] { return Format("%.0n", {1234.5}); }, "1,235"},
      {"%n negative", [] { return Format("%n", {-1234.5}); }, "-1,234.50"},
      {"%n below a thousand", [] { return Format("%n", {999.0}); }, "999.00"},
      {"%m", [] { return Format("%m", {1234.5}); }, "$1,234.50"},
      {"%m negative", [] { return Format("%m", {-1234.5}); }, "($1,234.50)"},
      {"%.0m", [] { return Format("%.0m", {5.0}); }, "$5"},
      {"%f NaN", [] { return Format("%f", {std::nan("")}); }, "NAN"},
      {"%8f infinity", [] { return Format("[%6f]", {-std::numeric_limits<double>::infinity()}); },
       "[  -INF]"},
  });
}

TEST(Format, StringsPointersAndLiterals) {
  // For strings, precision cuts and width pads, in that order: "%5.2s" of "abcdef" first becomes
  // "ab" and then gets three blanks. The NUL case passes a length of 3, since building the string
  // from the bare literal would stop at the zero byte.
  checkCases({
      {"%s", [] { return Format("<%s>", {"abc"}); }, "<abc>"},
      {"%s std::string", [] { return Format("%s", {std::string("xyz")}); }, "xyz"},
      {"%5s", [] { return Format("[%5s]", {"ab"}); }, "[   ab]"},
      {"%-5s", [] { return Format("[%-5s]", {"ab"}); }, "[ab   ]"},
      {"%.2s truncates", [] { return Format("%.2s", {"abcdef"}); }, "ab"},
      {"%5.2s truncates then pads", [] { return Format("[%5.2s]", {"abcdef"}); }, "[   ab]"},
      {"%s of a char", [] { return Format("%s", {'c'}); }, "c"},
      {"%s keeps NUL bytes", [] { return Format("%s", {std::string("a\0b", 3)}); },
       std::string("a\0b", 3)},
      {"%p 16 digits", [] { return Format("%p", {reinterpret_cast<const void*>(0x12AB)}); },
       "00000000000012AB"},
      {"%% is a percent sign", [] { return Format("100%% %d", {5}); }, "100% 5"},
      {"no specifiers", [] { return Format("plain text"); }, "plain text"},
      {"empty", [] { return Format(""); }, ""},
      {"extra arguments are ignored",
       [] {
         return Format("%d", {1, 2});
       },
       "1"},
      {"specifiers in a sentence",
       [] {
         return Format("Picking up call ID(%d) for %s", {17, "bob"});
       },
       "Picking up call ID(17) for bob"},
  });
}

TEST(Format, IndexAndStar) {
  // Indexes count from 0. A star takes its number from the argument list just ahead of the value
  // it applies to, so each star shifts the following arguments by one.
  checkCases({
      {"index",
       [] {
         return Format("%1:s %0:s", {"a", "b"});
       },
       "b a"},
      {"index moves the sequence",
       [] {
         // An index also moves the position for what follows: %1:s takes "b", the plain %s goes on
         // with "c", and %0:s goes back to "a".
         return Format("%1:s %s %0:s", {"a", "b", "c"});
       },
       "b c a"},
      {"index reuses", [] { return Format("%0:s-%0:s", {"x"}); }, "x-x"},
      {"index with width",
       [] {
         return Format("[%1:4d]", {1, 2});
       },
       "[   2]"},
      {"star width",
       [] {
         return Format("[%*d]", {5, 42});
       },
       "[   42]"},
      {"star width left",
       [] {
         return Format("[%-*d]", {4, 7});
       },
       "[7   ]"},
      {"negative star width left-justifies",
       [] {
         // A negative width from a star acts like the minus flag with width 4.
         return Format("[%*d]", {-4, 7});
       },
       "[7   ]"},
      {"star precision",
       [] {
         return Format("%.*f", {3, 3.14159});
       },
       "3.142"},
      {"star width and precision",
       [] {
         // The arguments are used as width 8, precision 2 and value, so 3.14 is padded with four
         // blanks.
         return Format("[%*.*f]", {8, 2, 3.14159});
       },
       "[    3.14]"},
      {"star index",
       [] {
         // The star reads 1 as the index, and argument 1 of the whole list, the star's own number
         // included, is "a".
         return Format("%*:s", {1, "a", "b"});
       },
       "a"},
  });
}

TEST(Format, MismatchesRaiseConvertError) {
  // fmt must repeat the format used inside run, because the expected message quotes it.
  struct Bad {
    std::string fmt;
    std::function<std::string()> run;
  };
  // Kinds are not converted into each other: %f refuses the integer 1 just as %d refuses 1.5, a
  // bool or the text "12". The other entries run out of arguments, use an unknown letter, or end
  // before the specifier is complete.
  const std::vector<Bad> cases = {
      {"%d", [] { return Format("%d", {1.5}); }},
      {"%d", [] { return Format("%d", {"12"}); }},
      {"%d", [] { return Format("%d", {true}); }},
      {"%x", [] { return Format("%x", {2.0}); }},
      {"%f", [] { return Format("%f", {"x"}); }},
      {"%f", [] { return Format("%f", {1}); }},
      {"%e", [] { return Format("%e", {'c'}); }},
      {"%s", [] { return Format("%s", {5}); }},
      {"%s", [] { return Format("%s", {false}); }},
      {"%p", [] { return Format("%p", {5}); }},
      {"%d", [] { return Format("%d"); }},
      {"%s and %s", [] { return Format("%s and %s", {"a"}); }},
      {"%k", [] { return Format("%k", {1}); }},
      {"50%", [] { return Format("50%", {1}); }},
      {"%5.", [] { return Format("%5.", {1}); }},
      {"%*d",
       [] {
         // The star asks for an integer width but gets a string.
         return Format("%*d", {"x", 5});
       }},
      {"%2:d",
       [] {
         // Index 2 is one past the end of a two-element list.
         return Format("%2:d", {1, 2});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fmt);
    try {
      c.run();
      // Reached when run returns normally; an exception of another type is not caught here and
      // fails the test.
      ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, "Format '" + c.fmt + "' invalid or incompatible with argument");
    }
  }
}

TEST(FloatToStr, GeneralFormWithFifteenDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  // Values are rounded to 15 significant digits, which hides binary noise: 0.1 + 0.2 prints as
  // 0.3. Plain notation is kept up to 15 digits before the point and down to 0.0001; 1e15 and 1e-5
  // switch to an exponent. The switch is decided after rounding, so 999999999999999.9 becomes
  // 1E15. Negative zero loses its sign.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {1.005, "1.005"},
      {1.5, "1.5"},
      {100, "100"},
      {-0.5, "-0.5"},
      {0.0, "0"},
      {-0.0, "0"},
      {123456.789, "123456.789"},
      {1e14, "100000000000000"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {999999999999999.9, "1E15"},  // rounding carries into a 16th digit
      {12345678901234.5, "12345678901234.5"},
      {123456789012345678.0, "1.23456789012346E17"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {1e-5, "1E-5"},
      {1.23456789012346e-5, "1.23456789012346E-5"},
      {-2.5e-7, "-2.5E-7"},
      {1e300, "1E300"},
      {1.5e-300, "1.5E-300"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {std::nan(""), "NAN"},
      {inf, "INF"},
      {-inf, "-INF"},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(FloatToStr(value), expected);
  }
}

TEST(FloatToStrF, EachFormat) {
  struct Case {
    double value;
    TFloatFormat format;
    // precision limits the significant digits in every format. digits is the number of decimals
    // for ffFixed, ffNumber and ffCurrency, but the minimum length of the exponent for ffExponent
    // and ffGeneral, where 1e20 with 3 gives 1E020.
    int precision, digits;
    std::string expected;
  };
  // Rounding to precision comes first: 1234.5 with 4 digits becomes 1235, and the two decimals are
  // then just zeros. In the same way 1/3 shows fifteen threes followed by three zeros. Rounding
  // can also lengthen the number: -9.99 with 2 digits turns into -10, written -1.0E+1.
  const std::vector<Case> cases = {
      {1.005, ffFixed, 15, 2, "1.00"},
      {2.675, ffFixed, 15, 2, "2.67"},  // 2.67499999...
      {0.125, ffFixed, 15, 2, "0.13"},  // exact tie
      {1.0 / 3, ffFixed, 15, 18, "0.333333333333333000"},
      {1234.5, ffFixed, 4, 2, "1235.00"},  // precision limits the significant digits
      {-0.001, ffFixed, 15, 2, "0.00"},
      {0.5, ffFixed, 15, 0, "1"},
      {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
      {123.0, ffNumber, 15, 0, "123"},
      {-1234.5, ffCurrency, 15, 2, "($1,234.50)"},
      {0.0, ffCurrency, 15, 2, "$0.00"},
      {1234.5, ffExponent, 6, 2, "1.23450E+03"},
      {0.000123, ffExponent, 3, 0, "1.23E-4"},
      {-9.99, ffExponent, 2, 1, "-1.0E+1"},
      {123.456, ffGeneral, 4, 0, "123.5"},
      {1e20, ffGeneral, 15, 3, "1E020"},
      {0.5, ffGeneral, 1, 0, "0.5"},
      {std::nan(""), ffFixed, 15, 2, "NAN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.expected);
  }
}

TEST(FormatFloat, Pictures) {
  // A 0 in the picture forces a digit and a # shows one if it is needed, so 0 prints as nothing
  // under "#". Semicolons separate the positive, negative and zero sections. The choice follows
  // the rounded value: 0.001 under "0.00" counts as zero and prints the third section. An empty
  // negative section falls back to the first one with a minus sign. Literals may stand between
  // digits, as in 123-45-6789, and quotes protect a semicolon from splitting the picture. "E+"
  // writes the sign of any exponent, "E-" just a negative one.
  const std::vector<std::tuple<std::string, double, std::string>> cases = {
      {"0.00", 1.005, "1.00"},
      {"0.00", 2.5, "2.50"},
      {"0.000", 0.0005, "0.001"},
      {"#,##0.00", 1234.5, "1,234.50"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      {"#,##0", 999.5, "1,000"},
      {"#,##0", 0, "0"},
      {"#", 0, ""},
      {"#.##", 0.5, ".5"},
      {"0.##", 1.0, "1"},
      {"0.##", 1.5, "1.5"},
      {"0.0#", 1.234, "1.23"},
      {"0.0#", 1.0, "1.0"},
      {".00", 12.5, "12.50"},
      {"000", 7, "007"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0", -0.3, "0"},
      {"0.00", -1.5, "-1.50"},
      {"0.00;(0.00)", -1.5, "(1.50)"},
      {"0.00;(0.00)", 1.5, "1.50"},
      {"0.00;;'zero'", -1.5, "-1.50"},
      {"0.00;(0.00);'zero'", 0, "zero"},
      {"0.00;(0.00);'zero'", 0.001, "zero"},
      {"0.00;(0.00);'zero'", -0.001, "zero"},
      {"0.00E+00", 1234.5, "1.23E+03"},
      {"0.00E-00", 1234.5, "1.23E03"},
      {"0.00E+00", 0.000123, "1.23E-04"},
      {"0.00e-0", 0.000123, "1.23e-4"},
      {"00.0E+0", 1234, "12.3E+2"},
      {"0.00E+00", 0, "0.00E+00"},
      {"$#,##0.00 'USD'", 1234.5, "$1,234.50 USD"},
      {"000-00-0000", 123456789, "123-45-6789"},
      {"\"Total: \"0", 5, "Total: 5"},
      {"'a;b' 0", 5, "a;b 5"},
      {"", 1.5, "1.5"},
      {"0.00", std::nan(""), "NAN"},
  };
  for (const auto& [picture, value, expected] : cases) {
    SCOPED_TRACE(picture + " of " + std::to_string(value));
    EXPECT_EQ(FormatFloat(picture, value), expected);
  }
}

// The expected texts in the tests above rest on these values, so a change here would alter the
// output of Format and FormatFloat too.
TEST(FormatSettings, AreFixed) {
  const TFormatSettings& fs = FormatSettings();
  EXPECT_EQ(fs.DecimalSeparator, '.');
  EXPECT_EQ(fs.ThousandSeparator, ',');
  EXPECT_EQ(fs.DateSeparator, '/');
  EXPECT_EQ(fs.TimeSeparator, ':');
  EXPECT_EQ(fs.ShortDateFormat, "mm/dd/yy");
  EXPECT_EQ(fs.LongTimeFormat, "hh:nn:ss");
  // Both calls must return the same object, not a fresh copy, so a reference taken once agrees
  // with later calls.
  EXPECT_EQ(&fs, &FormatSettings());
}

}  // namespace
