// Inputs the fuzz targets found faults with, kept byte for byte, and the outcome now required.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/raised.h"
#include "foundation/csv/csv_dataset.h"
#include "foundation/records/associative_array.h"
#include "foundation/records/variant_conversion.h"
#include "plat/files.h"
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
      "{\"n\":0,\"big\":900,\"l\":[900004073709551615.0000000000000000000000000],\"u\":"
      "\"\\u00e900\","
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

// A quote in a header's definitions: the header is split at every separator, but its column
// count was taken with quotes toggling, so rows with fewer columns than the header named
// passed, and the saved file (header "NAME,.") no longer opened. The kept input (its first
// byte, the fuzzer's options, stands for EnquoteBackslash) is now refused at open.
TEST(CsvTableFuzzFindings, AHeaderIsCountedTheWayItIsSplit) {
  const std::string input(
      "\x01NAME:AGE:\x00\x00\x00\xc6"
      "E:AGD:-PRICE:\xff\xff\xff\xff\xff\x01\",.\n;\r\n;W",
      42);
  const std::string dir = std::string(std::getenv("HUB_TEST_TMP")) + "/";
  const std::string file = input.substr(1);
  ASSERT_TRUE(plat::writeWholeFile(dir + "finding.csv", file));
  TJvCsvDataSet t(nullptr);
  t.EnquoteBackslash = true;
  t.SetFileName(dir + "finding.csv");
  t.SetCsvFieldDef(file.substr(0, file.find('\n')));
  EXPECT_EQ(raisedMessage([&] { t.Open(); }),
            "(TJvCustomCsvDataSet.InternalOpen) Invalid field count for line #: 1.  Expected field "
            "count is 2, "
            "actual count is 1.\r\nInput CSV file: " +
                dir + "finding.csv\r\nLine: ;\r\n");
  EXPECT_FALSE(t.Active());

  // Rows that hold every column the header names open, save and open again the same.
  ASSERT_TRUE(plat::writeWholeFile(dir + "quoted.csv", "NAME:$9\",NOTE\r\nann,\"a, b\"\r\n"));
  for (const char* name : {"quoted.csv", "saved.csv"}) {
    TJvCsvDataSet q(nullptr);
    q.EnquoteBackslash = true;
    q.SetFileName(dir + name);
    q.SetCsvFieldDef("NAME:$9\",NOTE");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1) << name;
    EXPECT_EQ(q.FieldByName("NAME")->AsString(), "ann") << name;
    EXPECT_EQ(q.FieldByName("NOTE")->AsString(), "a, b") << name;
    q.SaveToFile(dir + "saved.csv");
  }
}

}  // namespace
