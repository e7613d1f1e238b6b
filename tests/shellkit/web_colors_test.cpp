// The web colour names: the table as shipped and its exact, case-sensitive look-up.
#include "shellkit/web_colors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the colour table's size, order and repeated entry, and the look-up by name. An unknown
// name yields colour 0, the same value as RGB(0, 0, 0), so the result alone cannot tell a miss
// from black.
TEST(WebColors, TableHolds141EntriesInOrderWithMediumPurpleTwice) {
  const auto table = webColorTable();
  ASSERT_EQ(table.size(), 141u);
  int purples = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    const std::string name = table[i].name;
    if (name == "mediumpurple") ++purples;
    if (i == 0) continue;
    const std::string before = table[i - 1].name;
    // The second mediumpurple follows mediumseagreen, which sorts after it, so this one pair is
    // exempt from the strictly rising order.
    if (name == "mediumpurple" && before == "mediumseagreen") continue;  // the repeated entry
    EXPECT_LT(before, name) << "at " << i;
  }
  EXPECT_EQ(purples, 2);
  for (const char* absent : {"darkgrey", "darkslategrey", "dimgrey", "grey", "lightslategrey",
                             "slategrey", "lightgray", "rebeccapurple"})
    EXPECT_EQ(webColorNameToColor(absent), TColor(0)) << absent;
}

TEST(WebColors, LookUpIsExactAndInTheSystemsColourOrder) {
  struct Case {
    const char* name;
    TColor color;
  };
  // The last name is split into two literals because \xE9d would be read as one hexadecimal
  // escape.
  const Case cases[] = {
      {"red", RGB(0xFF, 0, 0)},
      {"Red", TColor(0)},
      {"RED", TColor(0)},
      {" red", TColor(0)},
      {"", TColor(0)},
      {"blue", RGB(0, 0, 0xFF)},
      {"aliceblue", RGB(0xF0, 0xF8, 0xFF)},
      {"yellowgreen", RGB(0x9A, 0xCD, 0x32)},
      {"mediumpurple", RGB(0x93, 0x70, 0xDB)},
      {"lightgrey", RGB(0xD3, 0xD3, 0xD3)},
      {"darkgray", RGB(0xA9, 0xA9, 0xA9)},
      {"rosybrown", RGB(0xBC, 0x8F, 0x8F)},
      {"r\xE9"
       "d",
       TColor(0)},
  };
  for (const Case& c : cases) EXPECT_EQ(webColorNameToColor(c.name), c.color) << c.name;
  // RGB keeps red in the lowest byte, so pure red is 255 and not 0xFF0000.
  EXPECT_EQ(uint32_t(webColorNameToColor("red")), 255u);
}

}  // namespace
