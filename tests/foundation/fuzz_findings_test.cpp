// Inputs the fuzz targets found faults with, kept byte for byte, and the outcome now required.
#include <gtest/gtest.h>

#include <string>

#include "foundation/variant_conversion.h"
#include "rtl/variant.h"

namespace {

// A word the library reads only with the blanks around it came back as a 64-bit integer, and
// its own text then read as a 32-bit word: the type changed on the way.
TEST(VariantTextFuzzFindings, AWordReadWithBlanksKeepsTheTypeOfItsValue) {
  const std::string input(
      "<varWord>\x01\x00\x00\x00\x00\x00\x00\x17"
      "0000200000000</varWord>A",
      41);
  const Variant v = xmlTextToVariant(input);
  EXPECT_EQ(VarType(v), varLongWord);
  EXPECT_EQ(v.AsInt64(), 200000000);
  const Variant back = xmlTextToVariant(Var2XML(v));
  EXPECT_EQ(VarType(back), varLongWord);
  EXPECT_EQ(back.AsInt64(), 200000000);
}

}  // namespace
