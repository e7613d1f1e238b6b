// Inputs the fuzz targets found faults with, kept byte for byte, and the outcome now required.
#include <gtest/gtest.h>

#include <string>

#include "foundation/associative_array.h"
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

// A number of more digits than 15 was written with 15, so the text read back another value.
TEST(JsonFuzzFindings, NumbersWriteDigitsEnoughToReadBackTheSameValue) {
  const std::string input =
      "{\"n\":1,\"big\":90000000007777777777777777777777777777777777777777777777777777777777777"
      "7777777777777777777777777777777777777777777777777777777777,\"f\":0.5,\"(s\":\"RRRRRRRRRR"
      "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRt\",\"b\":false,\"z\""
      ":null,\"m\":\"varNull(610\",\"e\":1e300}";
  ASSERT_EQ(input.size(), 284u);
  // The same in an array, whose elements are written as texts (the fuzzer's U+089E, which no
  // 8-bit text holds and the reader now refuses, became U+00E9).
  const std::string inArray =
      "{\"n\":0,\"big\":900,\"l\":[900004073709551615.0000000000000000000000000],\"u\":\"\\u00e900\","
      "\"e\":1e003}";
  std::string written;
  for (const std::string& text : {input, inArray}) {
    IPtr<IAssociativeArray> first(new TAssociativeArray(true, 10, false));
    first->setObjectFromJson(text);
    first->getObjectAsJson(written);
    IPtr<IAssociativeArray> second(new TAssociativeArray(true, 10, false));
    second->setObjectFromJson(written);
    EXPECT_TRUE(second->isEqual(first)) << written;
  }

  // The same for a value whose shortest text needs 17 digits, and for a single.
  IPtr<IAssociativeArray> a(new TAssociativeArray(true, 10, false));
  a->addOrReplaceVariable("sum", 0.1 + 0.2);
  a->addOrReplaceVariable("single", VarAsType(Variant(0.1), varSingle));
  a->addOrReplaceVariable("list", VarArrayOf({Variant(900004073709551615.0), Variant(0.1 + 0.2)}));
  a->getObjectAsJson(written);
  IPtr<IAssociativeArray> b(new TAssociativeArray(true, 10, false));
  b->setObjectFromJson(written);
  EXPECT_TRUE(b->isEqual(a)) << written;
}

}  // namespace
