#pragma once
// The report of a command sent to Skype: the text of the result ("(label) SUCCEEDED: Sending
// command to skype - (command)", FAILED on failure, a detail on a line of its own) and its post
// as message 1181 to the comm manager's subscribers. The send thread reports every write with
// it, and the comm manager reports its own steps in the same form. Also the report of a fault of
// the link that must not end it: a failed result and a line in the component error log.
// Any thread may call these; they never wait for a subscriber and never raise: a post that fails
// is logged by the subscriber list.
#include <string>

#include "foundation/messaging/subscriber_forms.h"

// The component name of the Skype link in the component log.
inline constexpr const char* SKYPE_COMM_MGR_COMPONENT_NAME = "SKYPE_COMM_MGR";

// "(" + label + ") " + "SUCCEEDED" or "FAILED" + ": Sending command to skype - (" + command +
// ")", then CR LF and the detail when the detail is not empty.
std::string skypeSendCommandResultText(const std::string& label, const std::string& command,
                                       const std::string& detail, bool succeeded);

// Posts a TSkypeAPISendCommandResult of that text and flag, marked as posted by postedBy, to the
// subscribers of message 1181. Without a subscriber list nothing is posted.
void postSkypeSendCommandResult(TSubscriberForms* subscribers, const std::string& postedBy,
                                const std::string& label, const std::string& command,
                                const std::string& detail, bool succeeded);

// A fault the link survives: a failed result whose text is errorText (as it stands) to the
// subscribers (when there is a list), marked as posted by postedBy, and errorText in the
// component error log under SKYPE_COMM_MGR_COMPONENT_NAME.
void reportSkypeLinkFault(TSubscriberForms* subscribers, const std::string& postedBy,
                          const std::string& errorText);
