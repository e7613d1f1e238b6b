#include "foundation/records/extra_template_variables.h"

#include <gtest/gtest.h>

namespace {

std::string listText(const TDynamicNameValuePairArray& pairs) {
  std::string out;
  for (const TNameValuePair& pair : pairs) out += pair.name + "=" + pair.value + ";";
  return out;
}

class ExtraTemplateVariablesTest : public ::testing::Test {
 protected:
  void SetUp() override { setGlobalExtraTemplateVariables({{"%A%", "1"}, {"%B%", "2"}}); }
  void TearDown() override { setGlobalExtraTemplateVariables({}); }
};

TEST_F(ExtraTemplateVariablesTest, NewPairsGoInFrontInTheirOrder) {
  putInFrontOfGlobalExtraTemplateVariables({{"%X%", "x"}, {"%Y%", "\xE9t\xE9"}});
  EXPECT_EQ(listText(globalExtraTemplateVariables()), "%X%=x;%Y%=\xE9t\xE9;%A%=1;%B%=2;");
}

// Putting the same names again (as every Skype text does) replaces the values: the list stays
// as long as it was, and a name in other case counts as the same name.
TEST_F(ExtraTemplateVariablesTest, TheSameNamesAgainReplaceTheirValues) {
  putInFrontOfGlobalExtraTemplateVariables({{"%X%", "x"}, {"%b%", "two"}});
  putInFrontOfGlobalExtraTemplateVariables({{"%X%", "x2"}, {"%b%", "three"}});
  EXPECT_EQ(listText(globalExtraTemplateVariables()), "%X%=x2;%b%=three;%A%=1;");
}

}  // namespace
