#pragma once
// How receivers test which kind of Skype event they hold and read its parts: each function
// answers whether the event (or data) is of the kind in question and gives the interesting parts
// in its out parameters, cleared first. Texts compare exactly. Functions with a guard name raise
// for an unassigned event; the others answer false. Any thread that holds the event; nothing
// here changes it.
#include <cstdint>
#include <string>

#include "skype/skype_events.h"
#include "skype/skype_parser_interfaces.h"

// --- guards ---
// Raise "(<name>) The skype event interface object is unassigned." / "(<name>) The desired
// command ID is empty." (after trimming).
void checkSkypeEventAssigned(const IPtr<ISkypeEvent>& event, const std::string& name);
void checkCommandIDAssigned(const std::string& commandID, const std::string& name);

IPtr<ISkypeEvent> toSkypeEvent(IInterface* intf);

// The event is assigned, carries data, and the data answers T.
template <class T>
bool querySkypeEventData(const IPtr<ISkypeEvent>& event, IPtr<T>& out) {
  out.reset();
  if (!event) return false;
  IPtr<ISkypeData> data = event->getSkypeData();
  return data && Supports<T>(data.get(), out);
}

// --- calls ---
// The data is a call status "RINGING"; out receives the call status whenever the data is one.
bool isSkypeCallStatusRinging(const IPtr<ISkypeData>& data, IPtr<ISKD_CallStatus>& callStatus);
// True for a call status "FINISHED": the call has ended.
bool isSkypeCallStatusConnected(const IPtr<ISkypeEvent>& event, IPtr<ISKD_CallStatus>& callStatus);
bool isSkypeCallStatusConnected(const IPtr<ISkypeEvent>& event);
bool getSkypeCallPropertyDataIntf(const IPtr<ISkypeEvent>& event, IPtr<ISKD_CallPropertyData>& out);
// "FAILED", "REFUSED", "BUSY" or "CANCELLED".
bool isSkypeCallStatusFailure(const std::string& status);
// "FINISHED" or a failure.
bool isSkypeCallStatusEnded(const std::string& status);
bool isSkypeCallStatusChange(const IPtr<ISkypeEvent>& event, int32_t& callID, std::string& status);
bool isSkypeCallPartnerHandle(const IPtr<ISkypeEvent>& event, std::string& handle);
// Only the reply to the command with that ID (trimmed; a blank ID raises).
bool isSkypeCallPartnerHandle(const IPtr<ISkypeEvent>& event, const std::string& commandID,
                              std::string& handle);
// `intf` must be an event whose data is that call property (of that call ID when asked).
bool doGetSkypeCallPropertyValue(IInterface* intf, const std::string& propertyName, int32_t callID,
                                 std::string& value, bool checkCallID);
bool getSkypeCallPropertyValue(const IPtr<ISkypeEvent>& event, const std::string& propertyName,
                               std::string& value);
bool isSkypeStreamsListUpdate(const IPtr<ISkypeEvent>& event, IPtr<ISKD_StreamsListUpdate>& out);
bool isSkypeActiveCallsListUpdate(const IPtr<ISkypeEvent>& event,
                                  IPtr<ISKD_ActiveCallsListUpdate>& out);
// A video send status "STARTING" of that call.
bool isSkypeVideoStatus_started(const IPtr<ISkypeEvent>& event, int32_t callID,
                                IPtr<ISKD_CallVideoStatus>& out);

// --- users ---
bool getSkypeUserPropertyValue(const IPtr<ISkypeEvent>& event, const std::string& propertyName,
                               std::string& userName, Variant& value);
bool isSkypeUserPropertyValue(const IPtr<ISkypeEvent>& event, const std::string& propertyName,
                              const std::string& userName, Variant& value);
// The value converted: a value that is not a Boolean / whole number raises the Variant error.
bool doGetSkypeUserIsAuthorized(const IPtr<ISkypeEvent>& event, const std::string& userName,
                                bool& isAuthorized);
bool doGetSkypeUserBuddyStatus(const IPtr<ISkypeEvent>& event, const std::string& userName,
                               int32_t& buddyStatus);
// Any user's ONLINESTATUS; a word outside the table raises.
bool doGetSkypeUserOnlineStatus(const IPtr<ISkypeEvent>& event, std::string& userName,
                                TSkypeUserOnlineStatus& status);
// The reply to the command with that ID; raises when it is not a user search result.
bool isSkypeUserSearchResultsMine(const IPtr<ISkypeEvent>& event, const std::string& commandID,
                                  IPtr<ISKD_SkypeUserSearchResults>& out);

// --- devices ---
bool isSkypeAudioIn(const IPtr<ISkypeEvent>& event, IPtr<ISKD_AudioIn>& out);
bool isSkypeAudioIn(const IPtr<ISkypeData>& data, IPtr<ISKD_AudioIn>& out);
bool isSkypeAudioOut(const IPtr<ISkypeEvent>& event, IPtr<ISKD_AudioOut>& out);
bool isSkypeAudioOut(const IPtr<ISkypeData>& data, IPtr<ISKD_AudioOut>& out);
bool isSkypeVideoIn(const IPtr<ISkypeEvent>& event, IPtr<ISKD_VideoIn>& out);
bool isSkypeVideoIn(const IPtr<ISkypeData>& data, IPtr<ISKD_VideoIn>& out);
// The same test as isSkypeVideoIn: every VIDEO_IN reply satisfies it.
bool isSkypeVideoInChanged(const IPtr<ISkypeEvent>& event, IPtr<ISKD_VideoIn>& out);

// --- chat messages ---
bool getChatMessagePropertyValue(const IPtr<ISkypeEvent>& event, std::string& messageID,
                                 std::string& propertyName, std::string& value);
bool isChatMessagePropertyValue(const std::string& messageID, const IPtr<ISkypeEvent>& event,
                                const std::string& propertyName, std::string& value);
bool isChatMessagePropertyReply(const std::string& commandID, const std::string& messageID,
                                const IPtr<ISkypeEvent>& event, std::string& value,
                                const std::string& propertyName);
bool isChatMessageProperty(const IPtr<ISkypeEvent>& event, const std::string& propertyName,
                           std::string& messageID, std::string& value);
bool isChatMessageStatusReply(const IPtr<ISkypeEvent>& event, std::string& messageID,
                              std::string& status);
bool getChatMsgsSearchResults(const IPtr<ISkypeEvent>& event, TDynamicStringArray& messageIDs);
// The event announces a chat message of this account's (Skype's own "CHATMESSAGE <id> STATUS
// RECEIVED" or "... STATUS SENT", no command ID): out receives the report of its ID. A text of
// that kind the report does not parse raises "<where> The chat message property value string did
// not parse as a chat message ID received string: <text>".
bool getChatMsgIDReceivedNotify(const IPtr<ISkypeEvent>& event, const std::string& where,
                                IPtr<ISKD_ChatMsgIDReceivedNotify>& out);
