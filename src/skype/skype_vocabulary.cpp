/*
 * Converts between words of the Skype text protocol and enumerations or small records, and builds
 * log texts from them. Three of the word converters share indexOfWord and a table whose order
 * mirrors the enumeration, so a word's position gives its value. Words and numbers outside the
 * known set raise an exception that names the converter. The functions keep no state between
 * calls.
 */
#include "skype/skype_vocabulary.h"

#include <array>

#include "foundation/text/text_filters.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// The order must stay that of TSkypeUserOnlineStatus, because the index is cast straight to it:
// "AWAY" is at index 4, which is suosAway. A word inserted in the middle would shift all the later
// ones.
constexpr std::array<const char*, 9> kOnlineStatusWords = {
    "UNKNOWN", "ONLINE", "OFFLINE", "SKYPEME", "AWAY", "NA", "DND", "INVISIBLE", "LOGGEDOUT"};

// In enumeration order from 1 (0 is "none").
constexpr std::array<const char*, 4> kChatMessageStatusWords = {
    SKYPE_CHATMSG_STATUS_SENDING, SKYPE_CHATMSG_STATUS_SENT, SKYPE_CHATMSG_STATUS_RECEIVED,
    SKYPE_CHATMSG_STATUS_READ};

// Used in both directions, so the positions must equal the TSkypeCallType values 0 to 3. The "no
// call" type 4 has no entry.
constexpr std::array<const char*, 4> kCallTypeWords = {"INCOMING_PSTN", "OUTGOING_PSTN",
                                                       "INCOMING_P2P", "OUTGOING_P2P"};

// Index of the word in the table, -1 when absent (exact comparison).
template <size_t N>
int indexOfWord(const std::array<const char*, N>& words, std::string_view word) {
  // The string_view operand makes this a comparison of characters and not of pointers. It is
  // exact, so "online" is not found among the status words.
  for (size_t i = 0; i < N; ++i)
    if (word == words[i]) return int(i);
  return -1;
}

}  // namespace

TSkypeUserOnlineStatus stringToSkypeUserOnlineStatus(std::string_view word) {
  const int i = indexOfWord(kOnlineStatusWords, word);
  if (i < 0)
    throw Exception("(stringToSkypeUserOnlineStatus) Invalid Skype user status: " +
                    std::string(word));
  return TSkypeUserOnlineStatus(i);
}

TChatMessageStatus stringToChatMessageStatus(std::string_view word) {
  const int i = indexOfWord(kChatMessageStatusWords, word);
  if (i < 0)
    throw Exception("(stringToChatMessageStatus) Invalid Skype chat message status string: " +
                    std::string(word));
  // One is added because cmsNone holds 0 and has no word: "SENDING" at index 0 becomes cmsSending,
  // which is 1.
  return TChatMessageStatus(i + 1);
}

TSkypeCallType skypeCallTypeToEnum(std::string_view word) {
  const int i = indexOfWord(kCallTypeWords, word);
  if (i < 0)
    throw Exception("(skypeCallTypeToEnum) Unknown Skype call type: " + std::string(word) + ".");
  return TSkypeCallType(i);
}

std::string skypeCallTypeToString(TSkypeCallType callType) {
  const int32_t i = int32_t(callType);
  // The range is checked before the table is indexed, since an enumeration variable can hold a
  // number without a word. Type 4 raises here too, so a caller that may have an empty call record
  // must handle it first, as skypeCallToString does.
  if (i < 0 || i >= int32_t(kCallTypeWords.size()))
    throw Exception("(skypeCallTypeToString) Unknown Skype call type encountered.");
  return kCallTypeWords[size_t(i)];
}

TSkypeVideoStatus skypeVideoStatusToObject(std::string_view word) {
  TSkypeVideoStatus status;
  // No flag is touched for this word, so the result is the record as constructed. The other words
  // switch on only the directions they name.
  if (word == "VIDEO_NONE") return status;
  if (word == "VIDEO_SEND_ENABLED") {
    status.callerCanSendVideo = true;
  } else if (word == "VIDEO_RECV_ENABLED") {
    status.callerCanReceiveVideo = true;
  } else if (word == "VIDEO_BOTH_ENABLED") {
    status.callerCanSendVideo = true;
    status.callerCanReceiveVideo = true;
  } else {
    throw Exception(
        "(skypeVideoStatusToObject) Unknown Skype video status type: " + std::string(word) + ".");
  }
  return status;
}

std::string skypeVideoStatusToString(const TSkypeVideoStatus& videoStatus) {
  // This is log text and not a protocol word, so skypeVideoStatusToObject does not accept it back.
  return "skypeVideoStatus(callerCanSendVideo: " + booleanToString(videoStatus.callerCanSendVideo) +
         ", " + "callerCanReceiveVideo: " + booleanToString(videoStatus.callerCanReceiveVideo) +
         ")";
}

std::string buddyStatusToString(int32_t buddyStatus) {
  // The texts do not share one form: 0 and 3 are written with " = ", 1 and 2 with a colon, which
  // matters to code that compares or searches them.
  switch (buddyStatus) {
    case 0: return "Buddy Status = Never in contact list";
    case 1: return "Buddy Status:Deleted from contact list";
    case 2: return "Buddy Status:Pending authorization";
    case 3: return "Buddy Status = Added to contact list";
    default: throw Exception("(buddyStatusToString) Unknown buddy status.");
  }
}

// Assigning a fresh record resets all the fields at once, so a field added to TSkypeCall later is
// covered without a change here.
void initSkypeCall(TSkypeCall& call) { call = TSkypeCall{}; }

std::string skypeCallToString(const TSkypeCall& call) {
  // The empty record is singled out first because skypeCallTypeToString raises for sctNoCall, and
  // logging an empty call must not fail.
  const std::string callType = call.callType == sctNoCall ? SKYPE_CALL_TYPE_NO_CALL_TEXT
                                                          : skypeCallTypeToString(call.callType);
  // The std::string around the second literal is needed, as two plain literals cannot be joined
  // with +. The user part is fixed text and does not depend on the call.
  return "skypeCall(" + std::string("skypeUser(no fields yet)") + ", " + " callType: " + callType +
         ", " + " callID: " + IntToStr(call.callID) + ", " +
         " partnerHandle: " + call.partnerHandle + ", " +
         skypeVideoStatusToString(call.videoStatus) + ", " +
         " mainAppStreamID: " + skypeStreamIDToString(call.mainAppStreamID) + ")";
}
