// The gyro menu's choices: the menu choices file (its table of lines, settings and refusals,
// the filler and the OK choice that make the row odd), the list of menu texts, the warped hit
// ranges for a panel of 900, the coordinate that finds a choice, and the focus that resets the
// inactivity count.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/raised.h"
#include "headset/emotiv_menu_choices_from_file.h"
#include "plat/files.h"

namespace {

// Gives the IDs in row order, so that one comparison checks which choices exist, how many there
// are and where OK and the filler stand.
std::vector<std::string> ids(const TMenuChoicesExtended_base& row) {
  std::vector<std::string> out;
  for (int i = 0; i < row.getCount(); ++i) out.push_back(row.getMenuChoiceExtendedByNdx(i)->ID);
  return out;
}

// Gives the minX and maxX of each choice from left to right. The tests call it after
// warpButtonSpace, which sets these ranges.
std::vector<std::pair<int, int>> ranges(const TMenuChoicesExtended_base& row) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < row.getCount(); ++i) {
    const TMenuChoiceExtended* c = row.getMenuChoiceExtendedByNdx(i);
    out.emplace_back(c->minX, c->maxX);
  }
  return out;
}

// Returns the text of the error that parsing raises. The name m.txt stands in for a file name and
// shows up only in the messages that quote one.
std::string fileError(const std::string& text) {
  return raisedMessage([&] { TMenuChoicesExtendedFile::fromText(text, "m.txt"); });
}

TEST(MenuChoicesFile, ReadsChoicesAndAddsTheFillerAndOKInTheMiddle) {
  struct Case {
    const char* text;
    std::vector<std::string> ids;
  };
  // An odd number of choices first gets a filler at the end, then OK goes in at half the resulting
  // count. Three choices become four with the filler, OK takes index 2, and the row has five; two
  // choices need no filler, and OK takes index 1 of three.
  const Case cases[] = {
      {"a,A,emcText,FALSE,ha\nb,B,emcText,FALSE,hb\n", {"a", "emcOK", "b"}},
      {"a,A,emcText,FALSE,\nb,B,emcText,FALSE,\nc,C,emcText,FALSE,",
       {"a", "b", "emcOK", "c", "emcFiller"}},
      {"// only one\na,A,emcText,FALSE,", {"a", "emcOK", "emcFiller"}},
      {"a,A,emcText,FALSE,\nb,B,emcText,FALSE,\nc,C,emcText,FALSE,\nd,D,emcText,FALSE,",
       {"a", "b", "emcOK", "c", "d"}},
  };
  for (const Case& c : cases) {
    auto row = TMenuChoicesExtendedFile::fromText(c.text, "m.txt");
    EXPECT_EQ(ids(*row), c.ids) << c.text;
  }
  // Spaces round the ID, the type and the boolean are dropped, while the caption and the hint keep
  // theirs, hence " Yes" and " Say yes" below. Quotes let a caption contain a comma without
  // starting a new field, and the carriage return does not end up in the hint.
  auto row = TMenuChoicesExtendedFile::fromText(
      "  yes , Yes, emcText, FALSE, Say yes\r\n"
      "box,\"Keep, please\",emcCheckBox,true,A box\r\n",
      "m.txt");
  const TMenuChoiceExtended* yes = row->getMenuChoiceExtendedByID("yes");
  EXPECT_EQ(yes->caption, " Yes");
  EXPECT_EQ(yes->choiceType, emcText);
  EXPECT_EQ(yes->hint, " Say yes");
  EXPECT_TRUE(yes->enabled);
  const TMenuChoiceExtended* box = row->getMenuChoiceExtendedByID("box");
  EXPECT_EQ(box->caption, "Keep, please");
  EXPECT_TRUE(box->isChecked);
  // With two choices read, index 1 is the OK that the parser put between them; its caption and
  // hint do not come from the text.
  const TMenuChoiceExtended* ok = row->getMenuChoiceExtendedByNdx(1);
  EXPECT_EQ(ok->caption, "OK");
  EXPECT_EQ(ok->choiceType, emcOK);
  EXPECT_EQ(ok->hint, "Select this button to close the form.");
  // These are the defaults that hold when the text has no settings line.
  EXPECT_FALSE(row->autoCloseOnSelect);
  EXPECT_FALSE(row->autoCloseOnInActivity);
  EXPECT_EQ(row->autoCloseDelay, 3000);
}

TEST(MenuChoicesFile, SettingsLinesLaterValuesWin) {
  // Settings lines may stand before or after the choices and do not count as choices. The keyword
  // and the setting names are read without regard to case, and spaces inside the parentheses are
  // ignored.
  auto row = TMenuChoicesExtendedFile::fromText(
      "settings: autoCloseOnSelect(TRUE), AUTOCLOSEDELAY( 1500 )\n"
      "a,A,emcText,FALSE,\nb,B,emcText,FALSE,\n"
      "SETTINGS:autoCloseOnInActivity(true),autoCloseDelay(2000)\n",
      "m.txt");
  // The second settings line does not name autoCloseOnSelect, so the value from the first line
  // stays; a later line replaces only the settings it names.
  EXPECT_TRUE(row->autoCloseOnSelect);
  EXPECT_TRUE(row->autoCloseOnInActivity);
  EXPECT_EQ(row->autoCloseDelay, 2000);
}

TEST(MenuChoicesFile, RefusesWhatDoesNotRead) {
  const std::pair<const char*, const char*> cases[] = {
      {"a,A,emcText,FALSE,\n\nb,B,emcText,FALSE,", "() Invalid number of fields found on line # 1"},
      {"// c\na,A,emcText,FALSE", "() Invalid number of fields found on line # 1"},
      {"a,A,emcText,FALSE,h,x", "() Invalid number of fields found on line # 0"},
      {"a,A,emcEmotion,FALSE,", "(stringToMenuChoiceType) Invalid menu choice type: emcEmotion"},
      {"a,A,emctext,FALSE,", "(stringToMenuChoiceType) Invalid menu choice type: emctext"},
      {"a,A,emcText,yes,",
       "(stringToBoolean) The provided string does not contain a boolean value: yes"},
      {"SETTINGS: autoCloseOnSelect=TRUE",
       "(parseSettingsLine) Invalid settings line: SETTINGS: autoCloseOnSelect=TRUE"},
      {"SETTINGS: (TRUE)", "(doSetting) The setting name is empty."},
      {"SETTINGS: closeSoon(TRUE)", "(doSetting) Invalid settings label: closeSoon"},
      {"SETTINGS: autoCloseDelay(0)",
       "(doSetting) Auto-close delay value must not be less than or equal to 0: autoCloseDelay"},
      {"SETTINGS: autoCloseOnSelect(maybe)",
       "(stringToBoolean) The provided string does not contain a boolean value: maybe"},
      {"// nothing\nSETTINGS: autoCloseOnSelect(TRUE)",
       "(TMenuChoicesExtendedFile.Create) The menu choice file was empty. File name: m.txt"},
      {"", "(TMenuChoicesExtendedFile.Create) The menu choice file was empty. File name: m.txt"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(fileError(text), error) << text;
}

TEST(MenuChoicesFile, ReadsTheFileAndRefusesAMissingOne) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "menu-choices-test.txt").string();
  // The assertion ends the test here if the file cannot be written; otherwise the constructor
  // below would raise its missing-file error and hide the cause.
  ASSERT_TRUE(plat::writeWholeFile(path, "a,A,emcText,FALSE,\nb,B,emcText,FALSE,\n"));
  TMenuChoicesExtendedFile row(path);
  EXPECT_EQ(row.fileName(), path);
  EXPECT_EQ(ids(row), (std::vector<std::string>{"a", "emcOK", "b"}));
  // Removing the file lets the same path serve as the missing one in the next check.
  std::filesystem::remove(path);
  EXPECT_EQ(raisedMessage([&] { TMenuChoicesExtendedFile gone(path); }),
            "(TMenuChoicesExtendedFile.Create) Unable to find the menu choices file name: " + path);
}

TEST(MenuChoicesFile, MenuTextsAreTextChoicesWithoutFillerOrOK) {
  // Each text is trimmed and then used as ID, caption and hint alike. Three texts stay three
  // choices, because this constructor does not add an OK.
  TMenuChoicesExtendedFile row(std::vector<std::string>{" left ", "middle", "right"});
  EXPECT_EQ(ids(row), (std::vector<std::string>{"left", "middle", "right"}));
  EXPECT_EQ(row.getMenuChoiceExtendedByNdx(0)->caption, "left");
  EXPECT_EQ(row.getMenuChoiceExtendedByNdx(0)->hint, "left");
  EXPECT_EQ(row.getMenuChoiceExtendedByNdx(0)->choiceType, emcText);
  EXPECT_EQ(row.fileName(), "");
  EXPECT_EQ(raisedMessage([] { TMenuChoicesExtendedFile r(std::vector<std::string>{}); }),
            "(TMenuChoicesExtendedFile.Create) The menu text array is empty.");
  // A text of spaces only is empty once trimmed, and the index in the message counts from 0.
  EXPECT_EQ(raisedMessage([] {
              TMenuChoicesExtendedFile r(std::vector<std::string>{"a", " "});
            }),
            "(TMenuChoicesExtendedFile.Create) Empty menu text found at index(1) in the menu text "
            "array.");
  // Four texts get no filler: the row cannot warp.
  TMenuChoicesExtendedFile four(std::vector<std::string>{"a", "b", "c", "d"});
  EXPECT_EQ(raisedMessage([&] { four.warpButtonSpace(900, 0.705); }),
            "(TMenuChoicesExtended_base.warpButtonSpace) The number of menu choices is not odd.");
}

TEST(MenuChoicesFile, WarpsThreeAndFiveButtonsOverNineHundredPixels) {
  TMenuChoicesExtendedFile three(std::vector<std::string>{"a", "b", "c"});
  three.warpButtonSpace(900, 0.705);
  // The middle button gets 900 * 0.705 = 634.5, cut to 634, and the two outer ones share the rest,
  // 265.5 / 2 = 132.75, cut to 132. Because of the cuts the row ends at 898, not 900. Neighbours
  // share their edge value.
  EXPECT_EQ(ranges(three), (std::vector<std::pair<int, int>>{{0, 132}, {132, 766}, {766, 898}}));
  EXPECT_EQ(three.getMenuChoiceExtendedByNdx(1)->widthX, 634);
  EXPECT_EQ(three.getMenuChoiceExtendedByNdx(1)->centerX(), 449);
  TMenuChoicesExtendedFile five(std::vector<std::string>{"a", "b", "c", "d", "e"});
  five.warpButtonSpace(900, 0.705);
  // With five buttons the three inner ones divide the 634 pixels, 211 each, while the outer ones
  // keep their 132. The row therefore ends at 132 + 3 * 211 + 132 = 897.
  EXPECT_EQ(ranges(five), (std::vector<std::pair<int, int>>{
                              {0, 132}, {132, 343}, {343, 554}, {554, 765}, {765, 897}}));

  const std::string p = "(TMenuChoicesExtended_base.warpButtonSpace) ";
  // Two is also an even number, so the message shows that the minimum count is tested before the
  // odd count.
  TMenuChoicesExtendedFile two(std::vector<std::string>{"a", "b"});
  EXPECT_EQ(raisedMessage([&] { two.warpButtonSpace(900, 0.7); }),
            p + "The number of menu choices is less than 3.");
  EXPECT_EQ(raisedMessage([&] { three.warpButtonSpace(900, 0.09); }),
            p + "The warp ratio is not between 0.1 and 1.");
  EXPECT_EQ(raisedMessage([&] { three.warpButtonSpace(1, 0.7); }),
            p + "The panel width is less than 2.");
  // Five choices get a filler and an OK, which makes seven: odd and large enough, so only the
  // upper limit refuses it. A menu file can thus hold at most four choices if its row is to be
  // warped.
  auto seven = TMenuChoicesExtendedFile::fromText(
      "a,A,emcText,FALSE,\nb,B,emcText,FALSE,\nc,C,emcText,FALSE,\nd,D,emcText,FALSE,\n"
      "e,E,emcText,FALSE,",
      "m.txt");
  EXPECT_EQ(raisedMessage([&] { seven->warpButtonSpace(900, 0.705); }),
            p + "Currently the limit for the number of buttons is 5.");
}

TEST(MenuChoicesFile, ACoordinateFindsItsChoice) {
  TMenuChoicesExtendedFile row(std::vector<std::string>{"a", "b", "c"});
  row.warpButtonSpace(900, 0.705);
  // A shared edge belongs to the button on its left: 132 is still a, and 133 is b. Coordinates
  // outside the row go to the nearest end, so -5 finds a and 899, past the last edge at 898, finds
  // c.
  const std::pair<int, const char*> cases[] = {
      {-5, "a"}, {0, "a"}, {132, "a"}, {133, "b"}, {766, "b"}, {767, "c"}, {898, "c"}, {899, "c"},
  };
  for (const auto& [x, id] : cases) EXPECT_EQ(row.getButtonThatContainsCoordinateX(x)->ID, id) << x;
  TMenuChoiceExtended* b = row.getMenuChoiceExtendedByNdx(1);
  // The pointer leads to the row's own choice, so this empties b's range from 132..766 to
  // 132..132. The lookup then raises an error instead of passing over the choice.
  b->maxX = b->minX;
  EXPECT_EQ(raisedMessage([&] { row.getButtonThatContainsCoordinateX(500); }),
            "(TMenuChoiceExtended.getIsInButtonX) The minimum value is greater than or equal to "
            "the maximimum value for the menu choice with ID: b");
}

TEST(MenuChoicesFile, LookupsAndFocus) {
  TMenuChoicesExtendedFile row(std::vector<std::string>{"a", "b", "c"});
  EXPECT_EQ(raisedMessage([&] { row.getMenuChoiceExtendedByNdx(3); }),
            "(TMenuChoicesExtended_base.getMenuChoiceExtendedByNdx) Invalid menu choice index.");
  // IDs are compared with regard to case, so "A" does not find the choice "a".
  EXPECT_EQ(raisedMessage([&] { row.getMenuChoiceExtendedByID("A"); }),
            "(TMenuChoicesExtended_base.getMenuChoiceExtendedByID) Invalid menu choice ID: A.");
  // A null owner matches none of the choices, and the message then ends without a component name.
  EXPECT_EQ(raisedMessage([&] { row.getMenuChoiceByOwner(nullptr); }),
            "(TMenuChoicesExtended_base.getMenuChoiceByOwner) None of the menu choices have the "
            "given Component has their owner.  Component name: ");
  EXPECT_EQ(raisedMessage([&] { row.insertMenuChoiceAtNdx(5, "x", "x", "x", false, emcText); }),
            "(insertMenuChoiceAtNdx) Invalid insertion index");
  EXPECT_EQ(raisedMessage([] { menuChoiceTypeToString(TMenuChoiceType(9)); }),
            "(menuChoiceTypeToString) Invalid menu choice type.  Ordinal value of menu choice "
            "type provided: 9");
  // This type has a name here although the menu file parser refuses it as a choice type.
  EXPECT_EQ(menuChoiceTypeToString(emcEmotion), "emcEmotion");
  // The focus resets the inactivity count only when it moves to another choice.
  TMenuChoiceExtended* a = row.getMenuChoiceExtendedByNdx(0);
  TMenuChoiceExtended* b = row.getMenuChoiceExtendedByNdx(1);
  row.setFocused(a);
  // Set after the first focus call, so that only the calls that follow can change it.
  row.inactivityMS = 500;
  row.setFocused(a);
  EXPECT_EQ(row.inactivityMS, 500);
  row.setFocused(b);
  EXPECT_EQ(row.inactivityMS, 0);
  EXPECT_EQ(row.lastFocused(), b);
}

}  // namespace
