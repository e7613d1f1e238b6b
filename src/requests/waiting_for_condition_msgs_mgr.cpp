/*
 * Keeps the conditions something is waiting for and words them as a status text. Adding and
 * removing both look a text up without regard to case and raise on misuse before changing
 * anything, so a failed call leaves the list as it was.
 */
#include "requests/waiting_for_condition_msgs_mgr.h"

#include "foundation/text/vocabulary.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {}

int TWaitingForConditionMsgsMgr::indexOf(const std::string& text) const {
  for (size_t i = 0; i < messages_.size(); ++i)
    if (AnsiSameText(messages_[i], text)) return int(i);
  return -1;
}

void TWaitingForConditionMsgsMgr::addMessage(const std::string& text) {
  if (indexOf(text) >= 0)
    throw Exception(
        "(TWaitingForConditionMsgsMgr.addMessage) The following message is already in the "
        "\"waiting-for-condition\" messages array: " +
        std::string(CRLF) + text + CRLF);
  messages_.push_back(text);
}

void TWaitingForConditionMsgsMgr::removeMessage(const std::string& text) {
  // An empty list gets its own message, which tells a removal with nothing pending from a removal
  // of the wrong text.
  if (messages_.empty())
    throw Exception(
        "(TWaitingForConditionMsgsMgr.removeMessage) The \"waiting-for-condition\" messages array "
        "is empty.  Unable to remove the condition message: " +
        std::string(CRLF) + text + CRLF);
  int index = indexOf(text);
  if (index < 0)
    throw Exception(
        "(TWaitingForConditionMsgsMgr.removeMessage) The following message is not in the "
        "\"waiting-for-condition\" messages array: " +
        std::string(CRLF) + text + CRLF);
  messages_.erase(messages_.begin() + index);
}

void TWaitingForConditionMsgsMgr::getStatusText(std::string& text) {
  if (messages_.empty()) {
    text = "(not waiting for any conditions)";
    return;
  }
  if (messages_.size() == 1) {
    text = "Waiting for the following condition to occur: " + std::string(CRLF) + "    " +
           messages_[0];
    return;
  }
  // Numbering starts at 0: texts A and B give a heading with the count 2, then "0) A" and "1) B"
  // on indented lines. The heading ends in a line break, so the first entry adds none.
  text = "Waiting for the following " + IntToStr(int64_t(messages_.size())) +
         " conditions to occur: " + CRLF;
  for (size_t i = 0; i < messages_.size(); ++i) {
    if (i > 0) text += CRLF;
    text += "    " + IntToStr(int64_t(i)) + ") " + messages_[i];
  }
}
