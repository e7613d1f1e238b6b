#pragma once
// The words of the Skype client's text protocol that the Skype link names, compares or sends:
// call states and properties, user and chat message properties, chat message statuses, and
// the converters between the words it reasons about and their enumerations; also the empty
// call record and the call record's log text. Any thread; pure functions. Converters compare
// exactly (no trimming, case counts) and raise for a word outside their table.
#include <cstdint>
#include <string>
#include <string_view>

#include "transport/skype_interfaces.h"

// --- call status ---
inline constexpr const char* SKYPE_CALL_STATUS_RINGING = "RINGING";
inline constexpr const char* SKYPE_CALL_STATUS_INPROGRESS = "INPROGRESS";
inline constexpr const char* SKYPE_CALL_STATUS_FINISHED = "FINISHED";
inline constexpr const char* SKYPE_CALL_STATUS_VIDEO_SEND_STARTED = "VIDEO_SEND_STARTED";
inline constexpr const char* SKYPE_CALL_STATUS_ROUTING = "ROUTING";
inline constexpr const char* SKYPE_CALL_STATUS_EARLYMEDIA = "EARLYMEDIA";
inline constexpr const char* SKYPE_CALL_STATUS_ONHOLD = "ONHOLD";
inline constexpr const char* SKYPE_CALL_STATUS_TRANSFERRING = "TRANSFERRING";
inline constexpr const char* SKYPE_CALL_STATUS_TRANSFERRED = "TRANSFERRED";
inline constexpr const char* SKYPE_CALL_STATUS_VM_BUFFERING_GREETING = "VM_BUFFERING_GREETING";
inline constexpr const char* SKYPE_CALL_STATUS_VM_PLAYING_GREETING = "VM_PLAYING_GREETING";
inline constexpr const char* SKYPE_CALL_STATUS_VM_RECORDING = "VM_RECORDING";
inline constexpr const char* SKYPE_CALL_STATUS_VM_UPLOADING = "VM_UPLOADING";
inline constexpr const char* SKYPE_CALL_STATUS_VM_SENT = "VM_SENT";
inline constexpr const char* SKYPE_CALL_STATUS_VM_CANCELLED = "VM_CANCELLED";
inline constexpr const char* SKYPE_CALL_STATUS_VM_FAILED = "VM_FAILED";
inline constexpr const char* SKYPE_CALL_STATUS_WAITING_REDIAL_COMMAND = "WAITING_REDIAL_COMMAND";
inline constexpr const char* SKYPE_CALL_STATUS_REDIAL_PENDING = "REDIAL_PENDING";
inline constexpr const char* SKYPE_CALL_STATUS_UNPLACED = "UNPLACED";
inline constexpr const char* SKYPE_CALL_STATUS_MISSED = "MISSED";
inline constexpr const char* SKYPE_CALL_STATUS_FAILED = "FAILED";
inline constexpr const char* SKYPE_CALL_STATUS_REFUSED = "REFUSED";
inline constexpr const char* SKYPE_CALL_STATUS_BUSY = "BUSY";
inline constexpr const char* SKYPE_CALL_STATUS_CANCELLED = "CANCELLED";

// --- call properties ---
inline constexpr const char* SKYPE_CALL_PROPERTY_STREAM_CREATED = "STREAM_CREATED";
inline constexpr const char* SKYPE_CALL_PROPERTY_PARTNER_HANDLE = "PARTNER_HANDLE";
inline constexpr const char* SKYPE_CALL_PROPERTY_TYPE = "TYPE";
inline constexpr const char* SKYPE_CALL_PROPERTY_VIDEO_STATUS = "VIDEO_STATUS";
inline constexpr const char* SKYPE_CALL_PROPERTY_STATUS = "STATUS";

// --- user properties ---
inline constexpr const char* SKYPE_USER_PROPERTY_ISBLOCKED = "ISBLOCKED";
inline constexpr const char* SKYPE_USER_PROPERTY_ISAUTHORIZED = "ISAUTHORIZED";
inline constexpr const char* SKYPE_USER_PROPERTY_BUDDYSTATUS = "BUDDYSTATUS";
inline constexpr const char* SKYPE_USER_PROPERTY_ONLINESTATUS = "ONLINESTATUS";
inline constexpr const char* SKYPE_USER_PROPERTY_RECEIVEDAUTHREQUEST = "RECEIVEDAUTHREQUEST";

// --- chat message properties and statuses ---
inline constexpr const char* SKYPE_CHATMSG_PROPERTY_STATUS = "STATUS";
inline constexpr const char* SKYPE_CHATMSG_PROPERTY_BODY = "BODY";
inline constexpr const char* SKYPE_CHATMSG_PROPERTY_AUTHOR = "AUTHOR";
inline constexpr const char* SKYPE_CHATMSG_STATUS_RECEIVED = "RECEIVED";
inline constexpr const char* SKYPE_CHATMSG_STATUS_READ = "READ";
inline constexpr const char* SKYPE_CHATMSG_STATUS_SENDING = "SENDING";
inline constexpr const char* SKYPE_CHATMSG_STATUS_SENT = "SENT";
inline constexpr const char* SKYPE_CHATMSG_PROPERTY_TIMESTAMP = "TIMESTAMP";
inline constexpr const char* SKYPE_CHATMSG_PROPERTY_FROM_HANDLE = "FROM_HANDLE";
inline constexpr const char* SKYPE_CHATMSG_PROPERTY_FROM_DISPNAME = "FROM_DISPNAME";
inline constexpr const char* SKYPE_CHATMSG_PROPERTY_CHATNAME = "CHATNAME";
inline constexpr const char* SKYPE_CHATMSG_PROPERTY_TYPE = "TYPE";

// --- others ---
inline constexpr const char* SKYPE_ANY_USER = "*ANYUSER*";
inline constexpr int32_t SKYPE_NO_CALL_ID = -1;
// The program's application-to-application link.
inline constexpr const char* SKYPE_APPLICATION_NAME = "voxhub";

enum TSkypeUserOnlineStatus : int32_t {
  suosUnknown = 0,
  suosOnline = 1,
  suosOffline = 2,
  suosSkypeMe = 3,
  suosAway = 4,
  suosNA = 5,
  suosDND = 6,
  suosInvisible = 7,
  suosLoggedOut = 8,
};

enum TChatMessageStatus : int32_t {
  cmsNone = 0,  // an empty chat message body record
  cmsSending = 1,
  cmsSent = 2,
  cmsReceived = 3,
  cmsRead = 4,
};

TSkypeUserOnlineStatus stringToSkypeUserOnlineStatus(std::string_view word);
TChatMessageStatus stringToChatMessageStatus(std::string_view word);
TSkypeCallType skypeCallTypeToEnum(std::string_view word);
std::string skypeCallTypeToString(TSkypeCallType callType);
TSkypeVideoStatus skypeVideoStatusToObject(std::string_view word);
std::string skypeVideoStatusToString(const TSkypeVideoStatus& videoStatus);
std::string buddyStatusToString(int32_t buddyStatus);

// The call type word of the empty call record's text (type 4 has no protocol word).
inline constexpr const char* SKYPE_CALL_TYPE_NO_CALL_TEXT = "(no call)";

void initSkypeCall(TSkypeCall& call);
// The call record's log text; a record of type 4 (no call) shows SKYPE_CALL_TYPE_NO_CALL_TEXT.
std::string skypeCallToString(const TSkypeCall& call);
