// The waiting-for-condition list: its status texts, case-blind duplicates and removal.
#include "requests/waiting_for_condition_msgs_mgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"

namespace {

// Texts go in one at a time through addMessage, so two that differ only in case would raise from
// this helper. An empty vector yields an empty list.
IPtr<IWaitingForConditionMsgsMgr> listOf(const std::vector<std::string>& texts) {
  IPtr<IWaitingForConditionMsgsMgr> list(new TWaitingForConditionMsgsMgr());
  for (const auto& text : texts) list->addMessage(text);
  return list;
}

std::string statusOf(const IPtr<IWaitingForConditionMsgsMgr>& list) {
  std::string text;
  list->getStatusText(text);
  return text;
}

// The wording depends on the count: none gives a fixed phrase, one gives the singular without an
// index, and two or more give the count with indexes from 0, so three texts end at "2) c". No line
// break follows the last entry.
TEST(WaitingForConditionMsgsMgr, StatusTextForNoneOneAndSeveralConditions) {
  struct Case {
    std::vector<std::string> texts;
    std::string status;
  } cases[] = {
      {{}, "(not waiting for any conditions)"},
      {{"robot docked"}, "Waiting for the following condition to occur: \r\n    robot docked"},
      {{"robot docked", "call ready"},
       "Waiting for the following 2 conditions to occur: \r\n"
       "    0) robot docked\r\n"
       "    1) call ready"},
      {{"a", "b", "c"},
       "Waiting for the following 3 conditions to occur: \r\n    0) a\r\n    1) b\r\n    2) c"},
  };
  for (const auto& c : cases) {
    auto list = listOf(c.texts);
    EXPECT_EQ(statusOf(list), c.status);
    EXPECT_EQ(list->isEmpty(), c.texts.empty());
  }
}

TEST(WaitingForConditionMsgsMgr, ATextIsListedOnceWithoutRegardToCase) {
  auto list = listOf({"ready"});
  // The refusal quotes the text as passed, "Ready", while the list keeps the spelling added first,
  // "ready".
  EXPECT_EQ(raisedMessage([&] { list->addMessage("Ready"); }),
            "(TWaitingForConditionMsgsMgr.addMessage) The following message is already in the "
            "\"waiting-for-condition\" messages array: \r\nReady\r\n");
  TDynamicStringArray messages;
  list->getMessages(messages);
  EXPECT_EQ(messages, TDynamicStringArray{"ready"});
}

TEST(WaitingForConditionMsgsMgr, RemovalKeepsTheOrderOfTheOthersAndRefusesWhatIsNotThere) {
  // An empty list has its own refusal, distinct from the one for a text that is missing among
  // others.
  auto list = listOf({});
  EXPECT_EQ(raisedMessage([&] { list->removeMessage("x"); }),
            "(TWaitingForConditionMsgsMgr.removeMessage) The \"waiting-for-condition\" messages "
            "array is empty.  Unable to remove the condition message: \r\nx\r\n");

  list = listOf({"a", "b", "c"});
  EXPECT_EQ(raisedMessage([&] { list->removeMessage("d"); }),
            "(TWaitingForConditionMsgsMgr.removeMessage) The following message is not in the "
            "\"waiting-for-condition\" messages array: \r\nd\r\n");
  list->removeMessage("b");
  TDynamicStringArray messages;
  list->getMessages(messages);
  EXPECT_EQ(messages, (TDynamicStringArray{"a", "c"}));

  // The copy is the caller's own.
  messages.push_back("z");
  // getMessages replaces what the array held instead of appending: it goes in as a, c, z and comes
  // back as a, c. The added "z" therefore never reached the list.
  list->getMessages(messages);
  EXPECT_EQ(messages, (TDynamicStringArray{"a", "c"}));

  list->clear();
  EXPECT_TRUE(list->isEmpty());
  EXPECT_EQ(statusOf(list), "(not waiting for any conditions)");
}

}  // namespace
