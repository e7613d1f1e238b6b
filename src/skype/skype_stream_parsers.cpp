/*
 * Turns the item list that follows an application name into stream records. Both parsers drop the
 * records of an earlier parse, take the name and the list from sub-matches 1 and 2, and append one
 * record per blank-separated item. They differ in how an item is taken apart: one cuts at the
 * colon, the other uses a pattern built once per object.
 */
#include "skype/skype_stream_parsers.h"

#include "rtl/exception.h"

namespace {

// The list's items: cut at blanks, empty items dropped; no item at all raises.
TDynamicStringArray streamListItems(const std::string& list, const std::string& prefix) {
  TDynamicStringArray items = splitStringToArray(list, ' ', false);
  if (items.empty()) throw Exception(prefix + " Invalid STREAMS list: " + list);
  return items;
}

// A stream record of the application; the other fields keep a new element's values.
TSkypeApplicationStreamIDRec newStreamRecord(const std::string& applicationName) {
  TSkypeApplicationStreamIDRec stream;
  stream.applicationName = applicationName;
  stream.streamNumber = 0;
  return stream;
}

}  // namespace

bool TSKD_StreamsListUpdate::doParseNewData(const std::string&) {
  streams_.clear();
  applicationName_ = trimmedSubMatch(1);
  const std::string list = trimmedSubMatch(2);
  // An empty list is a valid reply that leaves no streams. It has to be skipped here because
  // streamListItems raises when it finds no item.
  if (highestMatchedSubExpr() > 1 && !list.empty()) {
    for (const std::string& item :
         streamListItems(list, "(TSKD_StreamsListUpdate.doParseNewData)")) {
      // "<handle>:<number>"; without ":" the number is empty and does not convert.
      TSkypeApplicationStreamIDRec stream = newStreamRecord(applicationName_);
      // "user1:12" has its colon at 5, which gives the handle user1 and the number 12. Only the
      // first colon counts, so a second one would land in the number text.
      const size_t colon = item.find(':');
      stream.partnerHandle = Trim(std::string_view(item).substr(0, colon));
      stream.streamNumber = skypeTextToInteger(
          colon == std::string::npos ? std::string()
                                     : Trim(std::string_view(item).substr(colon + 1)));
      streams_.push_back(stream);
    }
  }
  return true;
}

TSKD_NewStreamDataAvailable::TSKD_NewStreamDataAvailable()
    : TSkypeData("TSKD_NewStreamDataAvailable", PATTERN),
      itemPattern_(newSkypeItemPattern(ITEM_PATTERN)) {}

bool TSKD_NewStreamDataAvailable::doParseNewData(const std::string&) {
  const std::string prefix = "(TSKD_NewStreamDataAvailable.doParseNewData)";
  streams_.clear();
  applicationName_ = trimmedSubMatch(1);
  const std::string list = trimmedSubMatch(2);
  if (highestMatchedSubExpr() > 1 && !list.empty()) {
    for (const std::string& item : streamListItems(list, prefix)) {
      TSkypeApplicationStreamIDRec stream = newStreamRecord(applicationName_);
      // An item that does not match is still appended, with the application name and stream number
      // 0.
      if (itemPattern_->exec(item)) {
        // The pattern lets the size be absent, but this check does not: "user1:1" reaches only
        // sub-match 2 and raises.
        if (itemPattern_->getHighestMatchedSubExpr() < 3)
          throw Exception(prefix + " Invalid stream item field found in STREAMS list: " + list);
        // "user1:12=5" gives user1 and 12; the size 5 has to be present but is not stored.
        stream.partnerHandle = Trim(regExprSubMatch(*itemPattern_, 1));
        stream.streamNumber = skypeTextToInteger(Trim(regExprSubMatch(*itemPattern_, 2)));
      }
      streams_.push_back(stream);
    }
  }
  return true;
}
