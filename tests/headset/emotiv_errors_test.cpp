/*
 * Checks the exact wording that the headset's error layer produces. Return codes go through
 * emotivErrorCodeToString, which gives a fixed sentence for a code it knows and a hexadecimal
 * fallback for the unlisted ones tried here. A missing profile starts as an exception object,
 * which is then handed to an error object that gives the profile's name and file back separately.
 */
#include "headset/emotiv_errors.h"

#include <gtest/gtest.h>

#include "common/raised.h"

namespace {

TEST(EngineErrors, EveryReturnCodeHasItsText) {
  const std::pair<int32_t, const char*> rows[] = {
      {0x0000, "success"},
      {0x0001, "An internal error occurred."},
      {0x0101,
       "The contents of the buffer supplied to EE_SetUserProfile aren't a valid, serialized "
       "EmoEngine profile."},
      {0x0102,
       "Returned from EE_EmoEngineEventGetUserId if the event supplied contains a base profile "
       "(which isn't associated with specific user)."},
      {0x0200, "The EmoEngine is unable to acquire EEG data for processing."},
      {0x0300, "The buffer supplied to the function isn't large enough"},
      {0x0301, "A parameter supplied to the function is out of range"},
      {0x0302, "One of the parameters supplied to the function is invalid"},
      {0x0303,
       "The parameter value is currently locked by a running detection and cannot be modified "
       "at this time."},
      {0x0304, "The current training action is not in the list of expected training actions"},
      {0x0305, "The current training control is not in the list of expected training controls"},
      {0x0306, "One of the fields in the action bits vector is invalid"},
      {0x0307, "The current action bits vector contains more action types than it is allowed"},
      {0x0308,
       "A trained signature is not currently available for use - addition actions (including "
       "neutral) may be required"},
      {0x0309, "A filesystem error occurred that prevented the function from succeeding"},
      {0x0400, "The user ID supplied to the function is invalid"},
      {0x0500, "The EDK needs to be initialized via EE_EngineConnect or EE_EngineRemoteConnect"},
      {0x0501,
       "The connection with a remote instance of the EmoEngine (made via "
       "EE_EngineRemoteConnect) has been lost"},
      {0x0502,
       "The API was unable to establish a connection with a remote instance of the EmoEngine."},
      {0x0600, "There are no new EmoEngine events at this time"},
      {0x0700, "The gyro is not calibrated. Ask the user to stay still for at least 0.5s"},
      {0x0800, "Operation failure due to optimization"},
      {0x0900, "Reserved return value"},
  };
  // Guards the table itself: a row lost in an edit would only shorten the loop below, which would
  // still pass. A new code needs its row here and a higher count.
  EXPECT_EQ(std::size(rows), 23u);
  // The code is printed in decimal on failure, so a wrong text for 0x0303 is reported as 771.
  for (const auto& [code, text] : rows) EXPECT_EQ(emotivErrorCodeToString(code), text) << code;
}

TEST(EngineErrors, UnknownCodesShowInHexadecimal) {
  // Short values are padded to four digits and longer ones keep all of theirs. 1283 is 5 * 256 +
  // 3, so 0x0503, one past the last listed code of its group.
  EXPECT_EQ(emotivErrorCodeToString(5), "error code(0005)");
  EXPECT_EQ(emotivErrorCodeToString(1283), "error code(0503)");
  EXPECT_EQ(emotivErrorCodeToString(0xABCDE), "error code(ABCDE)");
}

TEST(EngineErrors, MissingProfileReachesTheErrorObject) {
  const EEmotivUserProfileNotFound e("TEmoLinkWorkerThread.Create",
                                     "/s/data/emotiv/profiles/anna.emu", "anna");
  // Message carries the place and the profile name but not the path, which is reached through
  // profileFileName() below.
  EXPECT_EQ(e.Message, "(TEmoLinkWorkerThread.Create) User profile not found: \"anna\"");
  EXPECT_TRUE(e.InheritsFromName("EEmotivError"));
  IPtr<IEmoErr_UserProfileNotFound> err(new TEmoErr_UserProfileNotFound(&e));
  EXPECT_EQ(err->profileName(), "anna");
  EXPECT_EQ(err->profileFileName(), "/s/data/emotiv/profiles/anna.emu");
  // A null source is refused by the constructor itself, so no error object without details comes
  // into being.
  EXPECT_EQ(
      raisedMessage([] { IPtr<IErrorObject> none(new TEmoErr_UserProfileNotFound(nullptr)); }),
      "(TEmoErr_UserProfileNotFound.Create) The Emotiv error for user profiles that can "
      "not be located is unassigned.");
}

}  // namespace
