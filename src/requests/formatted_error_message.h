#pragma once
// Texts of error objects for display: one error object as type, flags and details, and any
// posted record as such a text or its posted-object name under a line of hyphens. Any thread;
// they never post or log.
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/error_objects.h"
#include "rtl/interfaces.h"

// "     -> Type: <type>, is Exception(true|false), time out related(true|false)" CR LF
// "     -> Details: <message>" CR LF. nil raises.
void buildFormattedErrorMessage(const IPtr<IErrorObject>& errorObject, std::string& text);
// An error object as above, any other record as its posted-object name, after 23 hyphens and
// CR LF. nil raises.
void TbuildFormattedErrorMessage(const IPtr<IPostMessageUserData>& record, std::string& text);
