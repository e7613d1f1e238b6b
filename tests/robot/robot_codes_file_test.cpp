// The codes file's GROUP and ITEM lines: fields, counts, numbers, quotes and 8-bit texts, and
// the lines the writer makes reading back equal.
#include "robot/robot_codes_file.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"

namespace {

// A valid line of exactly ten fields with no comma at its end, so tests can append more fields to
// reach eleven, thirteen or fourteen. It carries escaped quotes, uneven blanks and an empty phrase
// for the parser to clean up.
const std::string kItem10 =
    "walk, 500, \"Walk \\\"on\\\"\", \"go | walk  | \", MOVES, 1, TRUE, none, 3, false";

}  // namespace

// Fields are trimmed and lose their outer quotes, and an empty field keeps its place. The
// backslash of an escaped quote stays at this stage; the line parsers resolve it later, as the
// title and notes checks below show.
TEST(CodesFileFields, CommasInsideQuotesAndEscapedQuotesStay) {
  EXPECT_EQ(splitCodesFileFields("a, \"b, c\" ,, \"x\\\"y\""),
            (TDynamicStringArray{"a", "b, c", "", "x\\\"y"}));
}

TEST(CodesFileLines, KindsOfLines) {
  // Receives the trimmed text after the colon for ITEM and GROUP lines. The keyword is accepted in
  // any letter case, with blanks before it.
  std::string rest;
  EXPECT_EQ(codesLineKind("   ", rest), clkSkip);
  EXPECT_EQ(codesLineKind("  // ITEM: a", rest), clkSkip);
  EXPECT_EQ(codesLineKind(" item: a,b ", rest), clkItem);
  EXPECT_EQ(rest, "a,b");
  EXPECT_EQ(codesLineKind("Group: g", rest), clkGroup);
  EXPECT_EQ(rest, "g");
  // A keyword must match as a whole: ITEMS is not taken for ITEM, and the message quotes the
  // trimmed line.
  EXPECT_EQ(raisedMessage([&] { codesLineKind(" ITEMS: a", rest); }),
            "(TRobosapienCommands.loadFromFile) Invalid command line, unknown line type: \r\n"
            "ITEMS: a");
}

TEST(CodesFileLines, ItemLinesOfTenOrThirteenFields) {
  const TCommandDetails legacy = parseItemLine(kItem10);
  EXPECT_EQ(legacy.name, "walk");
  EXPECT_EQ(legacy.defaultWaitTime, 500);
  EXPECT_EQ(legacy.title, "Walk \"on\"");
  // The phrases are trimmed and upper-cased, and the empty one after the last bar is dropped.
  EXPECT_EQ(legacy.voiceRecoPhrases, (TDynamicStringArray{"GO", "WALK"}));
  EXPECT_EQ(legacy.groupName, "MOVES");
  EXPECT_EQ(legacy.groupColumnNumber, 1);
  EXPECT_TRUE(legacy.interruptible);
  EXPECT_EQ(legacy.repeatCount, 3);
  EXPECT_FALSE(legacy.voiceEnable);
  EXPECT_EQ(legacy.style, csLegacy);
  EXPECT_EQ(legacy.ccjType, "");

  // Blanks just inside the quotes of the notes are trimmed too, and the escaped quotes become
  // plain ones.
  const TCommandDetails ccj = parseItemLine(kItem10 + ", CCJ, \" say \\\"hi\\\" \", HTTP ");
  EXPECT_EQ(ccj.style, csCCJ);
  EXPECT_EQ(ccj.notes, "say \"hi\"");
  EXPECT_EQ(ccj.ccjType, "HTTP");

  // Lines of eleven, fourteen and nine fields. Only ten or thirteen are accepted, so the three
  // extra fields come all together or not at all.
  for (const std::string& line : {kItem10 + ", CCJ", kItem10 + ", CCJ, n, HTTP, x",
                                  std::string("a, 1, t, p, g, 0, true, none, 1")})
    EXPECT_EQ(raisedMessage([&] { parseItemLine(line); }),
              "(TCommandDetails.loadFromString) Invalid item line, incorrect number of fields: "
              "\r\n" +
                  line);
  // The style name must be in upper case, unlike the keyword at the start of the line.
  EXPECT_EQ(raisedMessage([&] { parseItemLine(kItem10 + ", ccj, n, HTTP"); }),
            "(stringToCommandStyle) Invalid value: ccj");
}

TEST(CodesFileLines, NumbersAreDecimalOnly) {
  // Hexadecimal, exponent and empty forms are all refused, and the message quotes the field as it
  // was written.
  for (const char* number : {"$10", "0x10", "1e2", ""})
    EXPECT_EQ(raisedMessage([&] {
                parseItemLine(std::string("a, ") + number + ", t, p, g, 0, true, none, 1, true");
              }),
              std::string("'") + number + "' is not a valid integer value");
  // A sign of either kind is read. The column 2 and the unknown group g pass here because the
  // parser sees one line only; checking them against the groups is left to the command tables.
  EXPECT_EQ(parseItemLine("a, -7, t, p, g, +2, true, none, -1, true").defaultWaitTime, -7);
}

TEST(CodesFileLines, GroupLinesOfEightOrNineFields) {
  const TCommandGroupDetails group =
      parseGroupLine("MOVES, \"Moves\", 2, \"Left | | Right\", clAqua, \"Tab\", pic.bmp, walk");
  EXPECT_EQ(group.name, "MOVES");
  EXPECT_EQ(group.numberOfColumns, 2);
  // Empty labels are dropped, so three parts become two, which agrees with the column count of 2.
  EXPECT_EQ(group.columnHeaderLabels, (TDynamicStringArray{"Left", "Right"}));
  // The color has red in its lowest byte, so aqua, which is green plus blue, is 0xFFFF00.
  EXPECT_EQ(group.color, 0xFFFF00);
  EXPECT_EQ(group.voiceControlTabTitle, "Tab");
  EXPECT_EQ(group.bitmapFileName, "pic.bmp");
  EXPECT_EQ(group.voiceRecoPhrase, "WALK");
  EXPECT_EQ(group.notes, "");
  EXPECT_EQ(parseGroupLine("G, T, 1, A, clRed, , , , \" a \\\"note\\\" \"").notes, "a \"note\"");
  // Seven and ten fields, one outside the accepted eight and nine on each side.
  for (const char* line : {"G, T, 1, A, clRed, , ", "G, T, 1, A, clRed, , , , n, x"})
    EXPECT_EQ(raisedMessage([&] { parseGroupLine(line); }),
              std::string("(TRobosapienCommands.parseGroupLine) Invalid group line, incorrect "
                          "number of fields: \r\n") +
                  line);
  // Color names need their cl prefix.
  EXPECT_EQ(raisedMessage([&] { parseGroupLine("G, T, 1, A, red, , , "); }),
            "(stringToColor) Invalid color name: red");
}

// Fills the structures by hand, writes them as lines and parses those again. Quotes, commas and
// 8-bit letters in the texts must all survive, or saving the codes file would change the user's
// commands.
TEST(CodesFileLines, WrittenLinesReadBackEqual) {
  // 8-bit texts: upper-casing follows the Windows-1252 table ("\xE4" to "\xC4").
  TCommandDetails command;
  command.name = "vorw\xE4rts";
  command.defaultWaitTime = 250;
  command.title = "Vorw\xE4rts, \"schnell\"";
  // Given in upper case because the parser upper-cases phrases; lower case here could not read
  // back equal.
  command.voiceRecoPhrases = {"VORW\xC4RTS", "LOS"};
  command.groupName = "FAHREN";
  command.groupColumnNumber = 2;
  command.interruptible = true;
  command.specialUsageLabel = "none";
  command.repeatCount = -1;
  command.voiceEnable = false;
  command.style = csCCJ;
  // The literal is split after \xA0 because the b of the next word is a hexadecimal digit and
  // would be taken into the escape.
  command.notes =
      "Geschwindigkeit 1\xA0"
      "bis 10, \"1\" am schnellsten \xFF";
  command.ccjType = "HTTP";
  EXPECT_EQ(parseItemLine(commandDetailsToCodesText(command)), command);
  EXPECT_EQ(parseItemLine("a, 1, t, vorw\xE4rts | b, g, 0, true, none, 1, true").voiceRecoPhrases,
            (TDynamicStringArray{"VORW\xC4RTS", "B"}));

  TCommandGroupDetails group;
  group.name = "FAHREN";
  group.title = "Fahren \xFC";
  group.numberOfColumns = 3;
  group.columnHeaderLabels = {"Gerade", "Schr\xE4g", "Drehen"};
  group.color = 0xC0DCC0;
  group.voiceControlTabTitle = "Fahren";
  group.voiceRecoPhrase = "FAHREN \xDC";
  group.notes = "Eine Notiz, mit \"Anf\xFChrung\"";
  EXPECT_EQ(parseGroupLine(groupDetailsToCodesText(group)), group);
}

TEST(CodesFileText, HeaderGroupsThenItems) {
  TCommandGroupDetails group = parseGroupLine("G, T, 1, A, clRed, , , ");
  TCommandDetails command = parseItemLine("a, 1, t, , G, 0, false, stop, 1, true");
  // The lists hold pointers to the two local objects, which must outlive the call.
  const std::string text = codesFileText({&group}, {&command});
  // The opening line is 16 characters and its line break 2, hence 18.
  EXPECT_EQ(text.substr(0, 18), "// FILE FORMAT: \r\n");
  EXPECT_NE(text.find("labels\"!//\tignore_on\r\n//\tignore_off\r\n"), std::string::npos);
  // The item was read from ten fields but is written with all thirteen, the style as LEGACY and
  // the last two empty. Titles, labels, phrases and notes are quoted even when empty; the bitmap
  // name and the last item field are not.
  EXPECT_NE(text.find("CASE SENSITIVE!\r\n// ----------------\r\n\r\nGROUP: G, \"T\", 1, \"A\", "
                      "clRed, \"\", , \"\", \"\"\r\nITEM: a, 1, \"t\", \"\", G, 0, false, stop, 1, "
                      "true, LEGACY, \"\", \r\n"),
            std::string::npos)
      << text;
}
