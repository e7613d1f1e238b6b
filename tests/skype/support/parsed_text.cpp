/*
 * Turns a parsed Skype text into one line that a test can compare as a plain string. parsedText()
 * writes the object's class name and command ID, then adds what fieldsOf() finds by asking the
 * object for one data interface after another. The small helpers above them write streams and
 * lists in brackets, so an empty list still shows as "[]".
 */
#include "skype/support/parsed_text.h"

#include "rtl/sysutils.h"
#include "rtl/variant.h"
#include "skype/skype_events.h"
#include "skype/skype_parser_interfaces.h"

namespace {

// Application "chess", partner "bob" and stream 2 give "chess:bob:2".
std::string streamText(const TSkypeApplicationStreamIDRec& s) {
  return s.applicationName + ":" + s.partnerHandle + ":" + IntToStr(s.streamNumber);
}

std::string streamsText(const TDynamicSkypeAppStreamIDRecArray& streams) {
  std::string text;
  // The right side is built before the append, so text.empty() is true for the first stream only:
  // two streams give "[chess:bob:1 chess:bob:2]", with no space at either end.
  for (const auto& s : streams) text += (text.empty() ? "" : " ") + streamText(s);
  return "[" + text + "]";
}

// Joins call IDs or names with commas: the IDs 7 and 9 give "[7,9]".
template <class T>
std::string listText(const T& items) {
  std::string text;
  for (const auto& item : items) {
    if (!text.empty()) text += ",";
    // The choice is made at compile time because IntToStr takes no string, and a number appended
    // directly would go in as a single character. decay_t strips the const and the reference that
    // decltype(item) carries, without which the comparison with int32_t would never match.
    if constexpr (std::is_same_v<std::decay_t<decltype(item)>, int32_t>)
      text += IntToStr(item);
    else
      text += item;
  }
  return "[" + text + "]";
}

// The first interface the object supports decides the whole text and later ones are not asked, so
// the order of the tests matters for an object that supports several. Supports() fills the pointer
// that the if declares, and the pointer lives only for that branch.
std::string fieldsOf(ISkypeData& data) {
  IInterface* d = &data;
  if (IPtr<ISKD_SkypeError> e; Supports(d, e))
    return "number=" + IntToStr(e->getErrorNumber()) + " description=" + e->getErrorDescription() +
           " text=" + e->getErrorText() + (e->isFailureReason() ? " failure" : "");
  if (IPtr<ISKD_CallStatus> c; Supports(d, c))
    return "call=" + IntToStr(c->getCallStatus().callID) + " status=" + c->getCallStatus().status;
  if (IPtr<ISKD_CallVideoStatus> c; Supports(d, c))
    return "call=" + IntToStr(c->getCallVideoStatus().callID) +
           " videoSend=" + c->getCallVideoStatus().videoSendStatus;
  if (IPtr<ISKD_CallPropertyData> c; Supports(d, c)) {
    const TSKDRec_CallPropertyData r = c->getCallPropertyData();
    return "call=" + IntToStr(r.callID) + " property=" + r.propertyName + " value=" + r.value;
  }
  // The count is written beside the streams, so a count that disagrees with the list shows up in
  // the line.
  if (IPtr<ISKD_StreamsListUpdate> s; Supports(d, s))
    return "app=" + s->getApplicationName() + " streams=" + streamsText(s->getStreams()) +
           " count=" + IntToStr(s->getStreamCount());
  if (IPtr<ISKD_NewStreamDataAvailable> s; Supports(d, s))
    return "app=" + s->getApplicationName() + " streams=" + streamsText(s->getStreams()) +
           " count=" + IntToStr(s->getStreamCount());
  // The brackets make empty data and spaces at its ends visible.
  if (IPtr<ISKD_NewStreamDataReceived> s; Supports(d, s))
    return "stream=" + streamText(s->getStreamID()) + " data=[" + s->getStreamData() + "]";
  if (IPtr<ISKD_NewDatagramReceived> s; Supports(d, s))
    return "stream=" + streamText(s->getStreamID()) + " data=[" + s->getDatagramText() + "]";
  if (IPtr<ISKD_SkypeContactsList> l; Supports(d, l)) {
    std::string text;
    for (int32_t i = 0; i < l->getContactCount(); ++i) {
      IPtr<ISkypeContact> c = l->getSkypeContactByNdx(i);
      // Contacts are parted by a space and their nine values by bars. An empty value keeps its
      // bars, so the later ones stay in their positions: a contact with only the names "bob" and
      // "Bob B" starts "bob|Bob B||||".
      text += (i ? " " : "") + c->getSkypeName() + "|" + c->getFullName() + "|" + c->getHome() +
              "|" + c->getOffice() + "|" + c->getMobile() + "|" + c->getOnlineStatus() + "|" +
              c->getDisplayName() + "|" + BoolToStr(c->getCanLeaveVoiceMail(), true) + "|" +
              c->getMoodMessage();
    }
    return "contacts=[" + text + "]";
  }
  if (IPtr<ISKD_SkypeUserSearchResults> u; Supports(d, u))
    return "users=" + listText(u->getUserNames());
  if (IPtr<ISKD_SkypeUserPropertyValue> p; Supports(d, p))
    return "user=" + p->getUserName() + " property=" + p->getPropertyName() +
           " value=" + VarToStr(p->getPropertyValue());
  if (IPtr<ISKD_ChatMessagePropertyValue> p; Supports(d, p))
    return "message=" + p->getMessageID() + " property=" + p->getPropertyName() +
           " value=" + VarToStr(p->getPropertyValue());
  if (IPtr<ISKD_ChatMsgsSearchResultsByAuthor> r; Supports(d, r))
    return "ids=" + listText(r->getChatIDs());
  if (IPtr<ISKD_ChatMessageNotify> n; Supports(d, n)) {
    const TSKDRec_ChatMessageNotify r = n->getChatMessageNotify();
    return "creator=" + r.creatorHandle + " partner=" + r.partnerHandle +
           " chat=" + r.chatIdentifier + " name=" + r.friendlyName +
           " detail=" + r.friendlyNameDetail;
  }
  // The four device interfaces give the same wording; only the class name that parsedText() puts
  // in front tells them apart.
  if (IPtr<ISKD_AudioIn> a; Supports(d, a)) return "device=" + a->getDeviceName();
  if (IPtr<ISKD_AudioOut> a; Supports(d, a)) return "device=" + a->getDeviceName();
  if (IPtr<ISKD_VideoIn> v; Supports(d, v)) return "device=" + v->getDeviceName();
  if (IPtr<ISKD_VideoInChanged> v; Supports(d, v)) return "device=" + v->getDeviceName();
  if (IPtr<ISKD_ActiveCallsListUpdate> a; Supports(d, a))
    return "calls=" + listText(a->getCallIDs());
  if (IPtr<ISKD_SimpleCommand> s; Supports(d, s)) return "text=" + s->getText();
  if (IPtr<ISKD_ChatData> c; Supports(d, c))
    return "chat=" + c->getChatData().chatName + " status=" + c->getChatData().status;
  if (IPtr<ISKD_ChatMsgIDReceivedNotify> n; Supports(d, n))
    return "message=" + n->getChatMessageID();
  if (IPtr<ISKD_IsVideoCapable> v; Supports(d, v))
    return "user=" + v->getIsVideoCapable().userName +
           " videoCapable=" + BoolToStr(v->getIsVideoCapable().isVideoCapable, true);
  if (IPtr<ISKD_SkypeApplicationCreated> a; Supports(d, a)) return "app=" + a->getApplicationName();
  if (IPtr<ISKD_SkypeApplicationDeleted> a; Supports(d, a)) return "app=" + a->getApplicationName();
  if (IPtr<ISKD_SkypeVersion> v; Supports(d, v)) return "version=" + v->getVersionText();
  // An object with none of these interfaces still gets a line, which ends after the colon and
  // space.
  return "";
}

}  // namespace

std::string parsedText(ISkypeData& data) {
  // Without a command ID the " #" part is dropped too, and the colon follows the class name
  // directly.
  const std::string id = data.getCommandID();
  return data.getObjectInstance()->ClassName() + (id.empty() ? "" : " #" + id) + ": " +
         fieldsOf(data);
}
