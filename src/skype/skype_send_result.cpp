/*
 * Words the outcome of a command, or a fault that a caller caught, and hands it to the subscribers
 * as a result object. Both public reports end in one helper, which does the posting and keeps a
 * failed post from reaching the caller.
 */
#include "skype/skype_send_result.h"

#include "foundation/logs/component_log.h"
#include "rtl/exception.h"
#include "skype/skype_events.h"

namespace {

void postResult(TSubscriberForms* subscribers, const std::string& postedBy, const std::string& text,
                bool succeeded) {
  if (!subscribers) return;
  IPtr<ISkypeAPISendCommandResult> result(new TSkypeAPISendCommandResult(text, succeeded));
  result->setPostedBy(postedBy);
  // Only Exception and its descendants stop here; anything else thrown would still reach the
  // caller.
  try {
    subscribers->doNotifySubscribers(int32_t(WM_SKYPE_SEND_COMMAND_RESULT), result);
  } catch (const Exception&) {
    // The subscriber list has logged the failed post; a report never stops the link.
  }
}

}  // namespace

std::string skypeSendCommandResultText(const std::string& label, const std::string& command,
                                       const std::string& detail, bool succeeded) {
  // Label A, command PING and a failure give "(A) FAILED: Sending command to skype - (PING)". The
  // choice needs its parentheses because + binds tighter than ?:.
  std::string text = "(" + label + ") " + (succeeded ? "SUCCEEDED" : "FAILED") +
                     ": Sending command to skype - (" + command + ")";
  if (!detail.empty()) text += "\r\n" + detail;
  return text;
}

void postSkypeSendCommandResult(TSubscriberForms* subscribers, const std::string& postedBy,
                                const std::string& label, const std::string& command,
                                const std::string& detail, bool succeeded) {
  postResult(subscribers, postedBy, skypeSendCommandResultText(label, command, detail, succeeded),
             succeeded);
}

void reportSkypeLinkFault(TSubscriberForms* subscribers, const std::string& postedBy,
                          const std::string& errorText) {
  // The log entry comes first and needs no list, so a fault is recorded even when subscribers is
  // null.
  postComponentErrorMessage(errorText, SKYPE_COMM_MGR_COMPONENT_NAME);
  postResult(subscribers, postedBy, errorText, false);
}
