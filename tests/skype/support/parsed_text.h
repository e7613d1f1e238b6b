#pragma once
// One line that shows a parsed Skype text: its class, its command ID and the fields its
// interfaces give, so tables of texts can state the whole outcome in one string.
#include <string>

#include "transport/skype_interfaces.h"

// "<class>[ #<command ID>]: <fields>", e.g. "TSKD_CallStatus #42: call=7 status=RINGING".
std::string parsedText(ISkypeData& data);
