// The contacts list frame as both wizards use it: filled from a contacts list or a user search
// in the objects' order, its lookups without regard to letter case, a selection only inside the
// list, and the first start-up message alone clearing it.
#include "skype/skype_contacts_list_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/messaging/message_numbers.h"
#include "skype/skype_user_parsers.h"

namespace {

// A text that does not parse is reported with the text itself, and the test goes on with whatever
// the object holds. The text includes the leading word of the notification.
IPtr<ISKD_SkypeContactsList> contactsFrom(const std::string& text) {
  IPtr<TSKD_SkypeContactsList> list(new TSKD_SkypeContactsList());
  EXPECT_TRUE(list->parseNewData(text)) << text;
  return IPtr<ISKD_SkypeContactsList>(list);
}

IPtr<ISKD_SkypeUserSearchResults> searchFrom(const std::string& text) {
  IPtr<TSKD_SkypeUserSearchResults> results(new TSKD_SkypeUserSearchResults());
  EXPECT_TRUE(results->parseNewData(text)) << text;
  return IPtr<ISKD_SkypeUserSearchResults>(results);
}

// Reads the names from the list control itself, so the tests check what the user sees and not a
// copy kept beside it.
std::vector<std::string> namesOf(const TframeSkypeContactsList& frame) {
  std::vector<std::string> names;
  for (int i = 0; i < frame.getCount(); ++i)
    names.push_back(frame.lstSkypeContactsList->Items()->Get(i));
  return names;
}

// The names are out of alphabetical order, so a sorted list would fail. The second contact ends in
// "at home, mostly", which holds a comma: splitting at commas alone would make "mostly" a fourth
// contact.
constexpr const char* kThree =
    "AUTH_CONTACTS_PROFILES zed.server;Zed;;;;ONLINE;Zed;TRUE;,Robot.Home;Robot;;;;OFFLINE;Robot;"
    "FALSE;at home, mostly,anna;Anna;;;;AWAY;Anna;TRUE;";

struct FrameTest : ::testing::Test {
  TframeSkypeContactsList frame{nullptr};
};

// Both kinds of object fill the same list, and a fill does not add to what was there. The leading
// word with nothing after it is a valid, empty contacts list.
TEST_F(FrameTest, FillsInTheObjectsOrderAndEachFillReplacesTheList) {
  EXPECT_TRUE(frame.isEmpty());
  frame.setContactList(contactsFrom(kThree));
  EXPECT_EQ(namesOf(frame), (std::vector<std::string>{"zed.server", "Robot.Home", "anna"}));
  EXPECT_FALSE(frame.isEmpty());
  frame.setContactList(searchFrom("USERS bob, Alice"));
  EXPECT_EQ(namesOf(frame), (std::vector<std::string>{"bob", "Alice"}));
  frame.setContactList(contactsFrom("AUTH_CONTACTS_PROFILES "));
  EXPECT_TRUE(frame.isEmpty()) << "an account without contacts";
  EXPECT_EQ(frame.getCount(), 0);
}

// The type of the empty pointer picks the overload, and each has its own text. The check must come
// before the list is cleared, so "bob" is still there afterwards.
TEST_F(FrameTest, AnUnassignedObjectRaisesAndLeavesTheList) {
  frame.setContactList(searchFrom("USERS bob"));
  EXPECT_EQ(raisedMessage([&] { frame.setContactList(IPtr<ISKD_SkypeContactsList>()); }),
            "(TframeSkypeContactsList.setContactList) Skype contacts list object is unassigned.");
  EXPECT_EQ(raisedMessage([&] { frame.setContactList(IPtr<ISKD_SkypeUserSearchResults>()); }),
            "(TframeSkypeContactsList.setContactList) Skype search results object is "
            "unassigned.");
  EXPECT_EQ(namesOf(frame), (std::vector<std::string>{"bob"}));
}

// The whole name has to match: "robot" is just the start of a name, and the space in "zed.server "
// is not trimmed away.
TEST_F(FrameTest, ContainsNameIgnoresLetterCase) {
  frame.setContactList(contactsFrom(kThree));
  const struct {
    const char* name;
    bool held;
  } cases[] = {{"Robot.Home", true}, {"robot.home", true}, {"ROBOT.HOME", true},
               {"ANNA", true},       {"robot", false},     {"", false}, {"zed.server ", false}};
  for (const auto& c : cases) EXPECT_EQ(frame.containsName(c.name), c.held) << c.name;
}

TEST_F(FrameTest, SelectsOnlyInsideTheListAndOtherwiseRaisesWithTheIndex) {
  EXPECT_FALSE(frame.hasSelection());
  EXPECT_EQ(frame.getSelectedName(), "");
  EXPECT_EQ(raisedMessage([&] { frame.selectContactByIndex(0); }),
            "(TframeSkypeContactsList.selectContactByIndex) Invalid index; 0")
      << "an empty list";
  frame.setContactList(contactsFrom(kThree));
  const struct {
    int index;
    const char* selected;  // nullptr: raises
  } cases[] = {{0, "zed.server"}, {2, "anna"}, {3, nullptr}, {-1, nullptr}, {1, "Robot.Home"}};
  // The cases build on one another. Index 3 equals the count and is the first one outside; it and
  // -1 come after "anna" was selected and must leave that selection as it is.
  for (const auto& c : cases) {
    if (!c.selected) {
      const std::string before = frame.getSelectedName();
      EXPECT_EQ(raisedMessage([&] { frame.selectContactByIndex(c.index); }),
                "(TframeSkypeContactsList.selectContactByIndex) Invalid index; " +
                    std::to_string(c.index));
      EXPECT_EQ(frame.getSelectedName(), before) << "the selection stays";
      continue;
    }
    frame.selectContactByIndex(c.index);
    EXPECT_TRUE(frame.hasSelection());
    EXPECT_EQ(frame.getSelectedName(), c.selected);
  }
}

TEST_F(FrameTest, OnlyTheFirstStartUpMessageClearsTheList) {
  frame.setContactList(searchFrom("USERS bob"));
  // Perform hands the message straight to the control, so its effect can be checked without
  // running a message loop.
  frame.Perform(WM_FRAMESTARTUP);
  EXPECT_TRUE(frame.started());
  EXPECT_TRUE(frame.isEmpty());
  frame.setContactList(searchFrom("USERS bob"));
  // The frame has started by now, so a repeated message must not wipe a list that was filled in
  // the meantime.
  frame.Perform(WM_FRAMESTARTUP);
  EXPECT_EQ(namesOf(frame), (std::vector<std::string>{"bob"}));
}

}  // namespace
