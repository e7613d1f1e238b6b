#pragma once
// Chat data fields: "<name>{<value>}" inside a Skype chat message, the way a remote client's access
// key and the server's answer travel in Skype chat texts. Any thread; pure functions.
#include <string>

#include "foundation/records/name_value_pairs.h"

// "<name>{<value>}"; a value holding "{" or "}" raises.
std::string makeSkypeDataFieldForSharing(const std::string& name, const std::string& value);

// Every field of the text, left to right: the name is the run of non-blank characters before
// the "{" (possibly empty), the value runs to the first "}"; neither is trimmed. `pairs` is
// emptied first.
void parseSkypeDataFields(const std::string& text, TDynamicNameValuePairArray& pairs);
