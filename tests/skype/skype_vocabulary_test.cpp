/*
 * Checks the conversions between the words of the Skype API and the program's own values, and the
 * text made of a call record. Words must match exactly, and an unknown word or a value out of
 * range raises an exception whose whole message is compared. The record's text is built from the
 * smaller conversions, so a bad call type inside a record raises the same exception as converting
 * it directly.
 */
#include "skype/skype_vocabulary.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"

namespace {

TEST(SkypeVocabulary, OnlineStatusWords) {
  const char* words[] = {"UNKNOWN", "ONLINE", "OFFLINE",   "SKYPEME",  "AWAY",
                         "NA",      "DND",    "INVISIBLE", "LOGGEDOUT"};
  // The position in the list is the expected value, so UNKNOWN is 0 and LOGGEDOUT is 8. Reordering
  // the enum would break this.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(stringToSkypeUserOnlineStatus(words[i]), i) << words[i];
  // Neither case nor spaces are forgiven, and an empty word is an error too, not UNKNOWN. The
  // message ends with the word exactly as it was given.
  for (const char* bad : {"na", " ONLINE", "ONLINE ", "", "BUSY"})
    EXPECT_EQ(raisedMessage([&] { stringToSkypeUserOnlineStatus(bad); }),
              std::string("(stringToSkypeUserOnlineStatus) Invalid Skype user status: ") + bad);
}

TEST(SkypeVocabulary, ChatMessageStatusWords) {
  EXPECT_EQ(stringToChatMessageStatus("SENDING"), cmsSending);
  EXPECT_EQ(stringToChatMessageStatus("SENT"), cmsSent);
  EXPECT_EQ(stringToChatMessageStatus("RECEIVED"), cmsReceived);
  // Compared with a number, which pins the value of this status and not just its name.
  EXPECT_EQ(stringToChatMessageStatus("READ"), 4);
  EXPECT_EQ(raisedMessage([] { stringToChatMessageStatus("read"); }),
            "(stringToChatMessageStatus) Invalid Skype chat message status string: read");
}

TEST(SkypeVocabulary, CallTypesBothWays) {
  const char* words[] = {"INCOMING_PSTN", "OUTGOING_PSTN", "INCOMING_P2P", "OUTGOING_P2P"};
  // The same index is used in both directions, which ties the values 0 to 3 to their words.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(skypeCallTypeToEnum(words[i]), i);
    EXPECT_EQ(skypeCallTypeToString(TSkypeCallType(i)), words[i]);
  }
  EXPECT_EQ(raisedMessage([] { skypeCallTypeToEnum("incoming_p2p"); }),
            "(skypeCallTypeToEnum) Unknown Skype call type: incoming_p2p.");
  // Values just past each end of the range, and one further on. The message does not include the
  // bad value, unlike the one for a bad word.
  for (int bad : {4, -1, 5})
    EXPECT_EQ(raisedMessage([&] { skypeCallTypeToString(TSkypeCallType(bad)); }),
              "(skypeCallTypeToString) Unknown Skype call type encountered.");
}

TEST(SkypeVocabulary, VideoStatusBothWays) {
  const struct {
    const char* word;
    bool send, receive;
  } cases[] = {{"VIDEO_NONE", false, false},
               {"VIDEO_SEND_ENABLED", true, false},
               {"VIDEO_RECV_ENABLED", false, true},
               {"VIDEO_BOTH_ENABLED", true, true}};
  for (const auto& c : cases) {
    const TSkypeVideoStatus status = skypeVideoStatusToObject(c.word);
    EXPECT_EQ(status.callerCanSendVideo, c.send) << c.word;
    EXPECT_EQ(status.callerCanReceiveVideo, c.receive) << c.word;
  }
  // The way back gives a descriptive text of the two flags, not the word that Skype uses, so it
  // cannot be fed into skypeVideoStatusToObject() again.
  EXPECT_EQ(skypeVideoStatusToString(skypeVideoStatusToObject("VIDEO_SEND_ENABLED")),
            "skypeVideoStatus(callerCanSendVideo: true, callerCanReceiveVideo: false)");
  EXPECT_EQ(raisedMessage([] { skypeVideoStatusToObject("VIDEO_ALL"); }),
            "(skypeVideoStatusToObject) Unknown Skype video status type: VIDEO_ALL.");
}

TEST(SkypeVocabulary, BuddyStatusTexts) {
  // The texts differ in punctuation, " = " for 0 and 3 but a colon for 1 and 2, and must match as
  // they are.
  EXPECT_EQ(buddyStatusToString(0), "Buddy Status = Never in contact list");
  EXPECT_EQ(buddyStatusToString(1), "Buddy Status:Deleted from contact list");
  EXPECT_EQ(buddyStatusToString(2), "Buddy Status:Pending authorization");
  EXPECT_EQ(buddyStatusToString(3), "Buddy Status = Added to contact list");
  for (int bad : {4, -1})
    EXPECT_EQ(raisedMessage([&] { buddyStatusToString(bad); }),
              "(buddyStatusToString) Unknown buddy status.");
}

TEST(SkypeCallRecord, TheEmptyRecordAndItsText) {
  TSkypeCall call;
  // The fields are filled first, so the checks below prove that initSkypeCall() resets a used
  // record and does not rely on a fresh one.
  call.callID = 3;
  call.partnerHandle = "x";
  call.mainAppStreamID.streamNumber = 4;
  call.mainAppStreamID.pendingCount = 9;
  initSkypeCall(call);
  EXPECT_EQ(call.callType, sctNoCall);
  EXPECT_EQ(call.callID, -1);
  EXPECT_EQ(call.partnerHandle, "");
  EXPECT_FALSE(call.videoStatus.callerCanSendVideo);
  EXPECT_FALSE(call.videoStatus.callerCanReceiveVideo);
  EXPECT_EQ(call.mainAppStreamID.applicationName, "");
  EXPECT_EQ(call.mainAppStreamID.streamNumber, -1);
  EXPECT_EQ(call.mainAppStreamID.pendingCount, 0);
  // The stream part joins application name, partner handle and stream number with colons, so two
  // empty names and -1 give {::-1}. The pending count does not appear in the text.
  EXPECT_EQ(
      skypeCallToString(call),
      "skypeCall(skypeUser(no fields yet),  callType: (no call),  callID: -1,  partnerHandle: , "
      "skypeVideoStatus(callerCanSendVideo: false, callerCanReceiveVideo: false),  "
      "mainAppStreamID: "
      "{::-1})");
}

TEST(SkypeCallRecord, TextOfACall) {
  TSkypeCall call;
  call.callType = sctIncomingP2P;
  call.callID = 17;
  call.partnerHandle = "bob";
  // rfind with position 0 matches only at the start, so this is a prefix check. It stops before
  // the stream ID because this record has not been through initSkypeCall().
  EXPECT_EQ(skypeCallToString(call).rfind(
                "skypeCall(skypeUser(no fields yet),  callType: INCOMING_P2P,  callID: 17,  "
                "partnerHandle: "
                "bob, skypeVideoStatus(callerCanSendVideo: false, callerCanReceiveVideo: false),  "
                "mainAppStreamID: ",
                0),
            0u);
  call.mainAppStreamID.applicationName = "voxhub";
  // The stream has a partner handle of its own, separate from the one of the call; this is the bob
  // inside {voxhub:bob:2}.
  call.mainAppStreamID.partnerHandle = "bob";
  call.mainAppStreamID.streamNumber = 2;
  call.videoStatus.callerCanReceiveVideo = true;
  EXPECT_EQ(
      skypeCallToString(call),
      "skypeCall(skypeUser(no fields yet),  callType: INCOMING_P2P,  callID: 17,  partnerHandle: "
      "bob, "
      "skypeVideoStatus(callerCanSendVideo: false, callerCanReceiveVideo: true),  mainAppStreamID: "
      "{voxhub:bob:2})");
  // The exception comes from the call type conversion and passes through skypeCallToString()
  // unchanged, so no partial text is returned.
  call.callType = TSkypeCallType(9);
  EXPECT_EQ(raisedMessage([&] { skypeCallToString(call); }),
            "(skypeCallTypeToString) Unknown Skype call type encountered.");
}

}  // namespace
