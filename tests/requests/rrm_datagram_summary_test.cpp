// The Skype datagram reader: the three fields of a good datagram and each designed refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/text/pipe_cipher.h"
#include "requests/datagram_summary.h"
#include "requests/support/rrm_skype_fakes.h"

namespace {

class DatagramSummaryTest : public ::testing::Test {
 protected:
  // Enciphers the plain text first, so the cases can be written readably while the parser still
  // receives what it would get from Skype. The answer is the error text, or "<no exception>" on
  // success, and the fields are left in summary for the caller.
  std::string parse(const std::string& plain, TDatagramSummary& summary) {
    return raisedMessage([&] {
      parseDatagramToSummary(cipher.get(), *expression, cipher->EncodeString(plain), summary);
    });
  }
  std::unique_ptr<TJvVigenereCipher> cipher = newPipeMessageCipher();
  IPtr<TRegExprHolder> expression{new TRegExprHolder(DATAGRAM_EXPRESSION)};
};

TEST_F(DatagramSummaryTest, AGoodDatagramGivesItsThreeTrimmedFields) {
  TDatagramSummary s;
  // Blanks surround each of the three fields here and must be gone afterwards, while the comma and
  // equals signs inside the contents stay as they are.
  EXPECT_EQ(parse(" TSimpleResult_basic ( ABC ): x=1,y=two ", s), "<no exception>");
  EXPECT_EQ(s.selfClassName, "TSimpleResult_basic");
  EXPECT_EQ(s.requestStepID, "ABC");
  EXPECT_EQ(s.nameValuePairContents, "x=1,y=two");
  // Bytes above 0x7F pass through the cipher and the expression unchanged.
  EXPECT_EQ(parse("TSimpleResult_basic(ABC):name=Caf\xE9", s), "<no exception>");
  EXPECT_EQ(s.nameValuePairContents, "name=Caf\xE9");
}

TEST_F(DatagramSummaryTest, EachMalformedDatagramIsRefusedWithItsText) {
  struct Case {
    std::string plain, error;
  };
  // The first two cases do not fit the expression at all: one lacks the colon, the other is empty.
  // The last three fit but leave one field without content, and a field of blanks, as in "( )",
  // counts as empty.
  const std::vector<Case> cases = {
      {"TSimpleResult_basic(ABC)x=1",
       "(parseDatagramToSummary) Unable to parse incoming data gram from Skype."},
      {"", "(parseDatagramToSummary) Unable to parse incoming data gram from Skype."},
      {"(ABC):x=1", "(parseDatagramToSummary) The self class name capture group is empty."},
      {"TSimpleResult_basic( ):x=1",
       "(parseDatagramToSummary) The request step ID capture group is empty."},
      {"TSimpleResult_basic(ABC):  ",
       "(parseDatagramToSummary) The name value pair contents list capture group is empty."},
  };
  for (const Case& c : cases) {
    // Filled with old values so that a refused datagram can be seen to leave no class name behind
    // from an earlier parse.
    TDatagramSummary s{"old", "old", "old"};
    EXPECT_EQ(parse(c.plain, s), c.error) << c.plain;
    EXPECT_NE(s.selfClassName, "old") << c.plain;  // emptied first
  }
  IPtr<ISKD_NewDatagramReceived> none;
  TDatagramSummary s;
  EXPECT_EQ(raisedMessage([&] { parseDatagramToSummary(cipher.get(), *expression, none, s); }),
            "(parseDatagramToSummary) The datagram interface object is unassigned.");
}

TEST_F(DatagramSummaryTest, TheNotificationFormReadsTheDatagramText) {
  // The fake carries the text enciphered, so this overload has to take the text from the object
  // and decipher it like the string form does.
  IPtr<ISKD_NewDatagramReceived> datagram(new rrmtest::FakeDatagramReceived(
      rrmtest::skypeStream("pilot.one", 2), cipher->EncodeString("TSimpleResult_basic(Q1):a=1")));
  TDatagramSummary s;
  parseDatagramToSummary(cipher.get(), *expression, datagram, s);
  EXPECT_EQ(s.requestStepID, "Q1");
}

}  // namespace
