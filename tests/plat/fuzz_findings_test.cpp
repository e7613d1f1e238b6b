// Inputs the fuzz targets found faults with, kept byte for byte, and the outcome now required.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/ini_file.h"

namespace {

using Lines = std::vector<std::string>;

// A second byte-order mark was kept as text of the first line, so [A] was no section; written
// back, the file began with the mark and [A] became one.
TEST(IniFuzzFindings, RepeatedByteOrderMarksAreNoText) {
  const std::string input("\xEF\xBB\xBF\xEF\xBB\xBF[A]\nk=v\r\n\r\n1", 18);
  const plat::IniDocument doc(input);
  EXPECT_EQ(doc.sections(), (Lines{"A"}));
  std::string value;
  EXPECT_TRUE(doc.value("A", "k", value));
  EXPECT_EQ(value, "v");
  const plat::IniDocument again(doc.text());
  EXPECT_EQ(again.sections(), doc.sections());
  EXPECT_EQ(again.text(), doc.text());
}

}  // namespace
