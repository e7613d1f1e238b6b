/*
 * Holds the constructors that refuse unusable input, the text form of an event, and the parse
 * refusal of the assembled chat message; the call-ready events go through the base event's
 * constructor, so its check covers them too.
 */
#include "skype/skype_events.h"

#include "rtl/exception.h"
#include "skype/skype_simple_parsers.h"

TSkypeEvent::TSkypeEvent(const IPtr<ISkypeData>& skypeData, const TSkypeCall& skypeCall)
    : TPostMessageUserData("TSkypeEvent"), skypeData_(skypeData), skypeCall_(skypeCall) {
  // getDescription calls through skypeData_ without a test, so no event may exist without data.
  if (!skypeData_) throw Exception("(TSkypeEvent.Create) The Skype Data object is unassigned.");
}

std::string TSkypeEvent::getDescription() {
  return "skypeData(" + skypeData_->getDescription() + ")" + ", " + "skypeCall(" +
         skypeCallToString(skypeCall_) + ")";
}

// The new TSKD_Null gives the base constructor the data it insists on; a null pointer would raise
// there.
TSkypeIncomingCallIsReady::TSkypeIncomingCallIsReady(const TSkypeCall& skypeCall)
    : TSkypeEvent(IPtr<ISkypeData>(new TSKD_Null()), skypeCall) {}

TSkypeCallEnvironmentIsReady::TSkypeCallEnvironmentIsReady(const TSkypeCall& skypeCall)
    : TSkypeEvent(IPtr<ISkypeData>(new TSKD_Null()), skypeCall) {}

TSkypeAPISendCommandResult::TSkypeAPISendCommandResult(const std::string& resultText,
                                                       bool succeeded)
    : TSkypeData("TSkypeAPISendCommandResult", "TSkypeAPISendCommandResult"),
      resultText_(resultText),
      succeeded_(succeeded) {
  if (resultText.empty())
    throw Exception("(TSkypeAPISendCommandResult.Create) The result message is empty.");
}

bool TSKD_ChatMessageBody::doParseNewData(const std::string&) {
  throw Exception(
      "(TSKD_ChatMessageBody.doParseNewData) Object is built by a state machine, not from an "
      "incoming Skype SendMessage() string.");
}
