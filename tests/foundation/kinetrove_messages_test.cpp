// The five registered window messages: each registered by its name, five distinct numbers.
#include "foundation/messaging/kinetrove_messages.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "plat/messages.h"

namespace {

// Registering one name twice gives one number, which is what ties each constant to its name here.
TEST(RegisteredMessages, FiveDistinctNumbersKeptByName) {
  registerKinetroveMessages();
  // Built after registration, so the table copies the numbers as they stand after that call.
  const std::vector<std::pair<UINT, const char*>> messages = {
      {WM_KINETROVE_TRIGGER_ROBOT, KINETROVE_TRIGGER_ROBOT_MESSAGE_NAME},
      {WM_KINETROVE_START_PLAY, KINETROVE_START_PLAY_MESSAGE_NAME},
      {WM_KINETROVE_END_PLAY, KINETROVE_END_PLAY_MESSAGE_NAME},
      {WM_KINETROVE_WHO_IS_HERE, KINETROVE_WHO_IS_HERE_MESSAGE_NAME},
      {WM_KINETROVE_I_AM_HERE, KINETROVE_I_AM_HERE_MESSAGE_NAME}};
  std::set<UINT> numbers;
  for (const auto& [number, name] : messages) {
    SCOPED_TRACE(name);
    // RegisterWindowMessage answers from 0xC000 up and gives 0 on failure, so a failed
    // registration stops here.
    EXPECT_GE(number, 0xC000u);
    EXPECT_EQ(number, RegisterWindowMessage(name));
    numbers.insert(number);
  }
  // The set drops duplicates: two names sharing a number would leave 4.
  EXPECT_EQ(numbers.size(), 5u);
  EXPECT_STREQ(KINETROVE_I_AM_HERE_MESSAGE_NAME, "KINETROVE I AM HERE");
}

}  // namespace
