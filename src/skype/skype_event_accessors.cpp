/*
 * Answers questions about a Skype event: whether its data is of a given kind, concerns a given
 * call, user, message or command, and what value it carries. An accessor asks the event's data for
 * a parser interface through querySkypeEventData or Supports, compares the names and IDs found
 * there and copies the value out. A false return means the event is not the one asked about, and
 * strings and numbers handed out are then empty or zero. Some accessors throw on an unassigned
 * event or a blank command ID, which sets a caller's mistake apart from an event that merely does
 * not match.
 */
#include "skype/skype_event_accessors.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "skype/skype_chat_parsers.h"

namespace {

// The event's data as T, for a guarded accessor.
template <class T>
bool guardedQuery(const IPtr<ISkypeEvent>& event, const char* name, IPtr<T>& out) {
  // Reset before the check, so that the caller holds no interface of an earlier event even when
  // the check throws.
  out.reset();
  checkSkypeEventAssigned(event, name);
  return querySkypeEventData(event, out);
}

// The unguarded counterpart of guardedQuery for callers that already hold the data: null data
// gives false instead of an exception.
template <class T>
bool dataAnswers(const IPtr<ISkypeData>& data, IPtr<T>& out) {
  out.reset();
  return data && Supports<T>(data.get(), out);
}

// The call property of the event's data when its name is `propertyName`.
bool callProperty(const IPtr<ISkypeEvent>& event, const std::string& propertyName,
                  TSKDRec_CallPropertyData& record) {
  // The record is filled before the names are compared, so after a false return it may hold
  // another property's data; callers copy from it only on true.
  IPtr<ISKD_CallPropertyData> property;
  if (!querySkypeEventData(event, property)) return false;
  record = property->getCallPropertyData();
  return record.propertyName == propertyName;
}

}  // namespace

// The name becomes the prefix of the message, as in "(isSkypeAudioIn) The skype event interface
// object is unassigned.", so each caller passes its own.
void checkSkypeEventAssigned(const IPtr<ISkypeEvent>& event, const std::string& name) {
  if (!event) throw Exception("(" + name + ") The skype event interface object is unassigned.");
}

// An ID of blanks alone counts as empty. The trimmed text serves this test only; the caller's
// string stays as it was.
void checkCommandIDAssigned(const std::string& commandID, const std::string& name) {
  if (Trim(commandID).empty()) throw Exception("(" + name + ") The desired command ID is empty.");
}

// The result is null when the object does not answer ISkypeEvent, so the caller has to allow for
// that.
IPtr<ISkypeEvent> toSkypeEvent(IInterface* intf) {
  IPtr<ISkypeEvent> event;
  Supports<ISkypeEvent>(intf, event);
  return event;
}

// --- calls ---

bool isSkypeCallStatusRinging(const IPtr<ISkypeData>& data, IPtr<ISKD_CallStatus>& callStatus) {
  // The status is read only once the interface is there. With a call status other than ringing the
  // result is false, but callStatus stays set and can still be read.
  return dataAnswers(data, callStatus) &&
         callStatus->getCallStatus().status == SKYPE_CALL_STATUS_RINGING;
}

bool isSkypeCallStatusConnected(const IPtr<ISkypeEvent>& event, IPtr<ISKD_CallStatus>& callStatus) {
  return guardedQuery(event, "isSkypeCallStatusConnected", callStatus) &&
         callStatus->getCallStatus().status == SKYPE_CALL_STATUS_FINISHED;
}

bool isSkypeCallStatusConnected(const IPtr<ISkypeEvent>& event) {
  IPtr<ISKD_CallStatus> callStatus;
  return isSkypeCallStatusConnected(event, callStatus);
}

bool getSkypeCallPropertyDataIntf(const IPtr<ISkypeEvent>& event,
                                  IPtr<ISKD_CallPropertyData>& out) {
  return querySkypeEventData(event, out);
}

// The four outcomes of a call that did not go through. FINISHED is not among them;
// isSkypeCallStatusEnded adds it.
bool isSkypeCallStatusFailure(const std::string& status) {
  return status == SKYPE_CALL_STATUS_FAILED || status == SKYPE_CALL_STATUS_REFUSED ||
         status == SKYPE_CALL_STATUS_BUSY || status == SKYPE_CALL_STATUS_CANCELLED;
}

bool isSkypeCallStatusEnded(const std::string& status) {
  return status == SKYPE_CALL_STATUS_FINISHED || isSkypeCallStatusFailure(status);
}

// Reports a status change of whichever call the event concerns; the caller compares callID itself.
// For call 12 and the value "RINGING" it gives callID 12 and status "RINGING".
bool isSkypeCallStatusChange(const IPtr<ISkypeEvent>& event, int32_t& callID, std::string& status) {
  callID = 0;
  status.clear();
  TSKDRec_CallPropertyData record;
  if (!callProperty(event, SKYPE_CALL_PROPERTY_STATUS, record)) return false;
  callID = record.callID;
  status = record.value;
  return true;
}

bool isSkypeCallPartnerHandle(const IPtr<ISkypeEvent>& event, std::string& handle) {
  handle.clear();
  checkSkypeEventAssigned(event, "isSkypeCallPartnerHandle");
  TSKDRec_CallPropertyData record;
  if (!callProperty(event, SKYPE_CALL_PROPERTY_PARTNER_HANDLE, record)) return false;
  handle = record.value;
  return true;
}

// Accepts the partner handle only from the reply to one command. The wanted ID is trimmed before
// the comparison, so " 7 " matches a reply with ID "7"; the reply's own ID is compared as it
// stands.
bool isSkypeCallPartnerHandle(const IPtr<ISkypeEvent>& event, const std::string& commandID,
                              std::string& handle) {
  handle.clear();
  const std::string wanted = Trim(commandID);
  if (wanted.empty())
    throw Exception("(isSkypeCallPartnerHandle) The desired command id is blank.");
  checkSkypeEventAssigned(event, "isSkypeCallPartnerHandle");
  // The command ID is tested before the property, so a handle that belongs to another command's
  // reply never reaches the caller.
  IPtr<ISkypeData> data = event->getSkypeData();
  return data && data->getCommandID() == wanted && isSkypeCallPartnerHandle(event, handle);
}

// The common lookup of a call property by name. callID counts only when checkCallID is true: with
// callID 12, a record of call 15 is then refused, while without the check its value is handed out.
bool doGetSkypeCallPropertyValue(IInterface* intf, const std::string& propertyName, int32_t callID,
                                 std::string& value, bool checkCallID) {
  value.clear();
  if (!intf) throw Exception("(doGetSkypeCallPropertyValue) The interface object is unassigned.");
  if (propertyName.empty())
    throw Exception("(doGetSkypeCallPropertyValue) The property name can not be empty.");
  TSKDRec_CallPropertyData record;
  if (!callProperty(toSkypeEvent(intf), propertyName, record)) return false;
  if (checkCallID && record.callID != callID) return false;
  value = record.value;
  return true;
}

bool getSkypeCallPropertyValue(const IPtr<ISkypeEvent>& event, const std::string& propertyName,
                               std::string& value) {
  // The 0 is only a filler, because the false after the value turns the call ID comparison off. An
  // unassigned event raises the exception of doGetSkypeCallPropertyValue.
  return doGetSkypeCallPropertyValue(event.get(), propertyName, 0, value, false);
}

bool isSkypeStreamsListUpdate(const IPtr<ISkypeEvent>& event, IPtr<ISKD_StreamsListUpdate>& out) {
  return guardedQuery(event, "isSkypeStreamsListUpdate", out);
}

bool isSkypeActiveCallsListUpdate(const IPtr<ISkypeEvent>& event,
                                  IPtr<ISKD_ActiveCallsListUpdate>& out) {
  return guardedQuery(event, "isSkypeActiveCallsListUpdate", out);
}

bool isSkypeVideoStatus_started(const IPtr<ISkypeEvent>& event, int32_t callID,
                                IPtr<ISKD_CallVideoStatus>& out) {
  // As with the ringing test, out stays set when the record is there but its call or status
  // differs.
  if (!guardedQuery(event, "isSkypeVideoStatus_started", out)) return false;
  const TSKDRec_CallVideoStatus record = out->getCallVideoStatus();
  return record.callID == callID && record.videoSendStatus == "STARTING";
}

// --- users ---

bool getSkypeUserPropertyValue(const IPtr<ISkypeEvent>& event, const std::string& propertyName,
                               std::string& userName, Variant& value) {
  userName.clear();
  value = Variant();
  IPtr<ISKD_SkypeUserPropertyValue> property;
  // The user name is handed out, not compared, so the caller learns whose property changed. Both
  // outputs are filled only after the property name matches.
  if (!querySkypeEventData(event, property) || property->getPropertyName() != propertyName)
    return false;
  userName = property->getUserName();
  value = property->getPropertyValue();
  return true;
}

bool isSkypeUserPropertyValue(const IPtr<ISkypeEvent>& event, const std::string& propertyName,
                              const std::string& userName, Variant& value) {
  std::string user;
  // The inner call has already filled value when only the user differs, so it is emptied again;
  // otherwise another user's value would come with the false result.
  if (!getSkypeUserPropertyValue(event, propertyName, user, value) || user != userName) {
    value = Variant();
    return false;
  }
  return true;
}

// The return value tells whether the event answers the question, and isAuthorized holds the
// answer. True with isAuthorized false means the user is not authorized; false means this event
// says nothing about that user.
bool doGetSkypeUserIsAuthorized(const IPtr<ISkypeEvent>& event, const std::string& userName,
                                bool& isAuthorized) {
  isAuthorized = false;
  Variant value;
  if (!isSkypeUserPropertyValue(event, SKYPE_USER_PROPERTY_ISAUTHORIZED, userName, value))
    return false;
  isAuthorized = value.AsBoolean();
  return true;
}

bool doGetSkypeUserBuddyStatus(const IPtr<ISkypeEvent>& event, const std::string& userName,
                               int32_t& buddyStatus) {
  // 0 is also what a false return leaves here, so the buddy status means something only after
  // true.
  buddyStatus = 0;
  Variant value;
  if (!isSkypeUserPropertyValue(event, SKYPE_USER_PROPERTY_BUDDYSTATUS, userName, value))
    return false;
  buddyStatus = value.AsInteger();
  return true;
}

// Unlike the two accessors above, this one takes the status of whichever user the event names and
// gives the name back in userName.
bool doGetSkypeUserOnlineStatus(const IPtr<ISkypeEvent>& event, std::string& userName,
                                TSkypeUserOnlineStatus& status) {
  status = suosUnknown;
  Variant value;
  if (!getSkypeUserPropertyValue(event, SKYPE_USER_PROPERTY_ONLINESTATUS, userName, value))
    return false;
  status = stringToSkypeUserOnlineStatus(value.AsString());
  return true;
}

// A reply with another command ID is simply not ours and gives false. Once the ID matches, data of
// another kind is an error and throws, so a caller waiting for its results does not go on waiting
// unaware.
bool isSkypeUserSearchResultsMine(const IPtr<ISkypeEvent>& event, const std::string& commandID,
                                  IPtr<ISKD_SkypeUserSearchResults>& out) {
  out.reset();
  checkSkypeEventAssigned(event, "isSkypeUserSearchResultsMine");
  checkCommandIDAssigned(commandID, "isSkypeUserSearchResultsMine");
  IPtr<ISkypeData> data = event->getSkypeData();
  if (!data || data->getCommandID() != commandID) return false;
  if (!Supports<ISKD_SkypeUserSearchResults>(data.get(), out))
    throw Exception(
        "(isSkypeUserSearchResults) The object returned by the Skype request bearing "
        "command ID (" +
        commandID + ") is not a user search results object.");
  return true;
}

// --- devices ---

bool isSkypeAudioIn(const IPtr<ISkypeEvent>& event, IPtr<ISKD_AudioIn>& out) {
  return guardedQuery(event, "isSkypeAudioIn", out);
}

bool isSkypeAudioIn(const IPtr<ISkypeData>& data, IPtr<ISKD_AudioIn>& out) {
  return dataAnswers(data, out);
}

bool isSkypeAudioOut(const IPtr<ISkypeEvent>& event, IPtr<ISKD_AudioOut>& out) {
  return guardedQuery(event, "isSkypeAudioOut", out);
}

bool isSkypeAudioOut(const IPtr<ISkypeData>& data, IPtr<ISKD_AudioOut>& out) {
  return dataAnswers(data, out);
}

bool isSkypeVideoIn(const IPtr<ISkypeEvent>& event, IPtr<ISKD_VideoIn>& out) {
  return guardedQuery(event, "isSkypeVideoIn", out);
}

bool isSkypeVideoIn(const IPtr<ISkypeData>& data, IPtr<ISKD_VideoIn>& out) {
  return dataAnswers(data, out);
}

// Asks for ISKD_VideoIn, because TSKD_VideoIn comes before TSKD_VideoInChanged with the same
// pattern and so is the parser that takes these replies.
bool isSkypeVideoInChanged(const IPtr<ISkypeEvent>& event, IPtr<ISKD_VideoIn>& out) {
  return guardedQuery(event, "isSkypeVideoInChanged", out);
}

// --- chat messages ---

bool getChatMessagePropertyValue(const IPtr<ISkypeEvent>& event, std::string& messageID,
                                 std::string& propertyName, std::string& value) {
  messageID.clear();
  propertyName.clear();
  value.clear();
  IPtr<ISKD_ChatMessagePropertyValue> property;
  if (!querySkypeEventData(event, property)) return false;
  messageID = property->getMessageID();
  propertyName = property->getPropertyName();
  // The property value is a Variant and is handed out as text, whatever type it holds.
  value = VarToStr(property->getPropertyValue());
  return true;
}

bool getChatMsgIDReceivedNotify(const IPtr<ISkypeEvent>& event, const std::string& where,
                                IPtr<ISKD_ChatMsgIDReceivedNotify>& out) {
  out.reset();
  IPtr<ISKD_ChatMessagePropertyValue> property;
  // A command ID marks a reply to a request, so only data without one counts as a notification
  // here. The property must also be STATUS, with the value RECEIVED or SENT.
  if (!querySkypeEventData(event, property) || !property->getCommandID().empty() ||
      property->getPropertyName() != "STATUS")
    return false;
  const std::string status = VarToStr(property->getPropertyValue());
  if (status != "RECEIVED" && status != "SENT") return false;
  IPtr<TSKD_ChatMsgIDReceivedNotify> notify(new TSKD_ChatMsgIDReceivedNotify());
  // The notification object is built by parsing the source text again with its own parser. The
  // property data already came from this text, so a failed parse is treated as an error, not as a
  // mismatch.
  const std::string source = property->getSourceString();
  if (!notify->parseNewData(source))
    throw Exception(where +
                    " The chat message property value string did not parse as a chat message ID "
                    "received string: " +
                    source);
  out = IPtr<ISKD_ChatMsgIDReceivedNotify>(notify.get());
  return true;
}

bool isChatMessagePropertyValue(const std::string& messageID, const IPtr<ISkypeEvent>& event,
                                const std::string& propertyName, std::string& value) {
  std::string id, name;
  // The getter fills value for any message property, so a different message or property name falls
  // through to the clearing below.
  if (getChatMessagePropertyValue(event, id, name, value) && id == messageID &&
      name == propertyName)
    return true;
  value.clear();
  return false;
}

bool isChatMessagePropertyReply(const std::string& commandID, const std::string& messageID,
                                const IPtr<ISkypeEvent>& event, std::string& value,
                                const std::string& propertyName) {
  value.clear();
  // An unassigned event gives false here instead of an exception.
  if (!event) return false;
  IPtr<ISkypeData> data = event->getSkypeData();
  return data && data->getCommandID() == commandID &&
         isChatMessagePropertyValue(messageID, event, propertyName, value);
}

// The message ID is an output: the property name selects the event, and the caller learns which
// message it concerns. On a mismatch both outputs are emptied again, since the getter has already
// filled them.
bool isChatMessageProperty(const IPtr<ISkypeEvent>& event, const std::string& propertyName,
                           std::string& messageID, std::string& value) {
  std::string name;
  if (getChatMessagePropertyValue(event, messageID, name, value) && name == propertyName)
    return true;
  messageID.clear();
  value.clear();
  return false;
}

bool isChatMessageStatusReply(const IPtr<ISkypeEvent>& event, std::string& messageID,
                              std::string& status) {
  return isChatMessageProperty(event, SKYPE_CHATMSG_PROPERTY_STATUS, messageID, status);
}

// The list is emptied first, so an empty list may mean either a search without hits or an event of
// another kind; only the return value tells them apart.
bool getChatMsgsSearchResults(const IPtr<ISkypeEvent>& event, TDynamicStringArray& messageIDs) {
  messageIDs.clear();
  IPtr<ISKD_ChatMsgsSearchResultsByAuthor> results;
  if (!querySkypeEventData(event, results)) return false;
  messageIDs = results->getChatIDs();
  return true;
}
