/*
 * Trims the received text, then compares it whole and case-sensitively with the three granting
 * texts; a partial match does not grant access.
 */
#include "foundation/telepresence/authorization_answers.h"

#include "rtl/sysutils.h"

bool authorizationAnswerGrantsAccess(const std::string& value) {
  const std::string answer = Trim(value);
  for (const char* grant : {AUTH_ANSWER_ALREADY_ADMINISTRATOR,
                            AUTH_ANSWER_UPGRADED_TO_ADMINISTRATOR, AUTH_ANSWER_NEW_ADMINISTRATOR})
    if (answer == grant) return true;
  return false;
}
