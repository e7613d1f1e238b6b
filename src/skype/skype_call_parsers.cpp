/*
 * Moves the groups of each parser's PATTERN into the record or list its getters return. The text
 * argument goes unused, so the pattern must already have been matched when doParseNewData runs,
 * and the group numbers here must follow any change to PATTERN.
 */
#include "skype/skype_call_parsers.h"

#include "foundation/text/text_filters.h"
#include "rtl/exception.h"
#include "skype/skype_vocabulary.h"

bool TSKD_CallStatus::doParseNewData(const std::string&) {
  record_.callID = subMatchAsInteger(1);
  record_.status = trimmedSubMatch(2);
  return true;
}

TSKDRec_CallPropertyData TSKD_CallStatus::getCallPropertyData() {
  return TSKDRec_CallPropertyData{record_.callID, SKYPE_CALL_PROPERTY_STATUS, record_.status};
}

bool TSKD_CallVideoStatus::doParseNewData(const std::string&) {
  record_.callID = subMatchAsInteger(1);
  record_.videoSendStatus = trimmedSubMatch(2);
  return true;
}

bool TSKD_CallPropertyData::doParseNewData(const std::string&) {
  record_.callID = subMatchAsInteger(1);
  record_.propertyName = trimmedSubMatch(2);
  record_.value = trimmedSubMatch(3);
  return true;
}

bool TSKD_ActiveCallsListUpdate::doParseNewData(const std::string&) {
  callIDs_.clear();
  const std::string list = trimmedSubMatch(1);
  if (highestMatchedSubExpr() > 0 && !list.empty()) {
    for (const std::string& item : splitStringToArray(list, ',', false)) {
      // One non-numeric item raises rather than returning false: "12,x" stores 12, then fails at x
      // and leaves 12 in callIDs_.
      if (!isAllDigits(item))
        throw Exception(
            "(TSKD_ActiveCallsListUpdate.doParseNewData) Sub-string found is not a call ID "
            "(numeric): " +
            item);
      callIDs_.push_back(skypeTextToInteger(item));
    }
  }
  return true;
}
