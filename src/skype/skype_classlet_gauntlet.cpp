/*
 * Offers a text to a fixed list of parser prototypes and hands out the first that accepts it.
 * parse runs offer, which leaves the parsed fields in the prototype itself, then handOut, which
 * takes that object out of its slot, puts a new one there and stamps the winner with source text
 * and time. The map from class name to factory supplies the new object.
 */
#include "skype/skype_classlet_gauntlet.h"

#include <functional>
#include <map>

#include "rtl/datetime.h"
#include "rtl/exception.h"
#include "skype/skype_call_parsers.h"
#include "skype/skype_chat_parsers.h"
#include "skype/skype_device_parsers.h"
#include "skype/skype_error_parser.h"
#include "skype/skype_simple_parsers.h"
#include "skype/skype_stream_parsers.h"
#include "skype/skype_user_parsers.h"

namespace {

using Factory = std::function<TSkypeData*()>;

// T needs a default constructor; the raw pointer has no owner until
// createNewSkypeDataObjFromExisting wraps it in an IPtr.
template <class T>
Factory factoryOf() {
  return [] { return new T(); };
}

// The renewable classes by designed name.
const std::map<std::string, Factory>& renewableClasses() {
  // Built on the first call and kept; a key must match ClassName() letter for letter to be found.
  static const std::map<std::string, Factory> classes = {
      {"TSKD_SkypeError", factoryOf<TSKD_SkypeError>()},
      {"TSKD_CallStatus", factoryOf<TSKD_CallStatus>()},
      {"TSKD_CallVideoStatus", factoryOf<TSKD_CallVideoStatus>()},
      {"TSKD_CallPropertyData", factoryOf<TSKD_CallPropertyData>()},
      {"TSKD_StreamsListUpdate", factoryOf<TSKD_StreamsListUpdate>()},
      {"TSKD_NewStreamDataAvailable", factoryOf<TSKD_NewStreamDataAvailable>()},
      {"TSKD_SkypeContactsList", factoryOf<TSKD_SkypeContactsList>()},
      {"TSKD_SkypeUserSearchResults", factoryOf<TSKD_SkypeUserSearchResults>()},
      {"TSKD_SkypeUserPropertyValue", factoryOf<TSKD_SkypeUserPropertyValue>()},
      {"TSKD_ChatMessagePropertyValue", factoryOf<TSKD_ChatMessagePropertyValue>()},
      {"TSKD_ChatMsgsSearchResultsByAuthor", factoryOf<TSKD_ChatMsgsSearchResultsByAuthor>()},
      {"TSKD_ChatMessageNotify", factoryOf<TSKD_ChatMessageNotify>()},
      {"TSKD_AudioIn", factoryOf<TSKD_AudioIn>()},
      {"TSKD_AudioOut", factoryOf<TSKD_AudioOut>()},
      {"TSKD_VideoIn", factoryOf<TSKD_VideoIn>()},
      {"TSKD_ActiveCallsListUpdate", factoryOf<TSKD_ActiveCallsListUpdate>()},
      {"TSKD_NewDatagramReceived", factoryOf<TSKD_NewDatagramReceived>()},
      {"TSKD_SimpleCommand", factoryOf<TSKD_SimpleCommand>()},
      {"TSKD_NewStreamDataReceived", factoryOf<TSKD_NewStreamDataReceived>()},
      {"TSKD_ChatData", factoryOf<TSKD_ChatData>()},
      {"TSKD_ChatMsgIDReceivedNotify", factoryOf<TSKD_ChatMsgIDReceivedNotify>()},
      {"TSKD_IsVideoCapable", factoryOf<TSKD_IsVideoCapable>()},
      {"TSKD_SkypeApplicationCreated", factoryOf<TSKD_SkypeApplicationCreated>()},
      {"TSKD_SkypeApplicationDeleted", factoryOf<TSKD_SkypeApplicationDeleted>()},
      {"TSKD_SkypeVersion", factoryOf<TSKD_SkypeVersion>()},
      {"TSKD_Null", factoryOf<TSKD_Null>()},
  };
  return classes;
}

}  // namespace

IPtr<TSkypeData> createNewSkypeDataObjFromExisting(TSkypeData& existing) {
  const std::string className = existing.ClassName();
  const auto it = renewableClasses().find(className);
  if (it == renewableClasses().end())
    throw Exception(
        "(createNewSkypeDataObjFromExisting) Unexpected Skype Data object found of class name: " +
        className);
  // Only the class is carried over: the factory takes no arguments, so no parsed field of existing
  // reaches the new object.
  return IPtr<TSkypeData>(it->second());
}

TSkypeClassletGauntlet::TSkypeClassletGauntlet() {
  // Order decides where patterns overlap: "CALL 5 STATUS RINGING" also fits TSKD_CallPropertyData,
  // with STATUS as the property, so TSKD_CallStatus and TSKD_CallVideoStatus must stand before it.
  // TSKD_SimpleCommand takes every text and must stay last, or the parsers after it would not be
  // reached.
  prototypes_ = {
      IPtr<TSkypeData>(new TSKD_SkypeError()),
      IPtr<TSkypeData>(new TSKD_CallStatus()),
      IPtr<TSkypeData>(new TSKD_CallVideoStatus()),
      IPtr<TSkypeData>(new TSKD_CallPropertyData()),
      IPtr<TSkypeData>(new TSKD_StreamsListUpdate()),
      IPtr<TSkypeData>(new TSKD_NewStreamDataAvailable()),
      IPtr<TSkypeData>(new TSKD_SkypeContactsList()),
      IPtr<TSkypeData>(new TSKD_SkypeUserSearchResults()),
      IPtr<TSkypeData>(new TSKD_SkypeUserPropertyValue()),
      IPtr<TSkypeData>(new TSKD_ChatMessagePropertyValue()),
      IPtr<TSkypeData>(new TSKD_ChatMsgsSearchResultsByAuthor()),
      IPtr<TSkypeData>(new TSKD_ChatMessageNotify()),
      IPtr<TSkypeData>(new TSKD_AudioIn()),
      IPtr<TSkypeData>(new TSKD_AudioOut()),
      IPtr<TSkypeData>(new TSKD_VideoIn()),
      IPtr<TSkypeData>(new TSKD_VideoInChanged()),
      IPtr<TSkypeData>(new TSKD_ActiveCallsListUpdate()),
      IPtr<TSkypeData>(new TSKD_NewDatagramReceived()),
      IPtr<TSkypeData>(new TSKD_SimpleCommand("")),
  };
}

IPtr<TSkypeData> TSkypeClassletGauntlet::parse(const std::string& text) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return handOut(offer(text), text);
}

int32_t TSkypeClassletGauntlet::offer(const std::string& text) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  for (size_t i = 0; i < prototypes_.size(); ++i)
    if (prototypes_[i]->parseNewData(text)) return int32_t(i);
  throw Exception("(TSkypeClassletGauntlet.parse) No classlet took the text.");
}

// Call it with the index and text of the latest offer: another offer in between could overwrite
// the fields held in the prototype.
IPtr<TSkypeData> TSkypeClassletGauntlet::handOut(int32_t index, const std::string& text) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // at() raises for an index out of range, a negative one included, since the cast turns it into a
  // huge number.
  IPtr<TSkypeData>& slot = prototypes_.at(size_t(index));
  IPtr<TSkypeData> winner = slot;
  // winner already holds a reference, so replacing the slot does not free the parsed object, and
  // the next offer fills the new instance instead of the one handed out.
  slot = createNewSkypeDataObjFromExisting(*winner);
  winner->setSourceString(text);
  winner->setCreationTime(Now());
  return winner;
}
