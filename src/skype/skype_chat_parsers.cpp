/*
 * Copies the groups of each chat parser's PATTERN into the fields its getters return. The text
 * argument goes unused, so a match must precede doParseNewData, and regrouping a pattern means
 * renumbering here.
 */
#include "skype/skype_chat_parsers.h"

#include "rtl/exception.h"

bool TSKD_ChatMessagePropertyValue::doParseNewData(const std::string&) {
  messageID_ = trimmedSubMatch(1);
  propertyName_ = trimmedSubMatch(2);
  // Group 3 carries the blanks before the value, hence the trim: "MESSAGE 7 BODY hi" gives " hi",
  // stored as "hi".
  propertyValue_ = Variant(trimmedSubMatch(3));
  return true;
}

bool TSKD_ChatMsgsSearchResultsByAuthor::doParseNewData(const std::string&) {
  chatIDs_.clear();
  if (highestMatchedSubExpr() > 0) chatIDs_ = splitStringToArray(trimmedSubMatch(1), ',', false);
  return true;
}

std::string TSKD_ChatMsgsSearchResultsByAuthor::getChatIDByNdx(int32_t index) {
  return skypeListItem(chatIDs_, index,
                       "(TSKD_ChatMsgsSearchResultsByAuthor.getChatIDByNdx) Invalid chat messages "
                       "search results array index.");
}

bool TSKD_ChatMessageNotify::doParseNewData(const std::string&) {
  record_.creatorHandle = trimmedSubMatch(1);
  record_.partnerHandle = trimmedSubMatch(2);
  record_.chatIdentifier = trimmedSubMatch(3);
  record_.friendlyName = trimmedSubMatch(4);
  record_.friendlyNameDetail = trimmedSubMatch(5);
  return true;
}

bool TSKD_ChatData::doParseNewData(const std::string&) {
  record_.chatName = trimmedSubMatch(1);
  record_.status = trimmedSubMatch(2);
  return true;
}

bool TSKD_ChatMsgIDReceivedNotify::doParseNewData(const std::string&) {
  // Group 1 is the CHAT prefix, so the ID is group 2.
  chatMessageID_ = trimmedSubMatch(2);
  return true;
}
