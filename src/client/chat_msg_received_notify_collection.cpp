/*
 * Keeps reports in a vector in arrival order, each in a holder that pairs it with its trimmed ID.
 * add appends at the back, takeFirst takes from the front, and remove and contains find an entry
 * through indexOf. The public operations take the lock themselves, while indexOf relies on its
 * caller to hold it.
 */
#include "client/chat_msg_received_notify_collection.h"

#include <mutex>

#include "rtl/exception.h"
#include "rtl/strings.h"
#include "rtl/sysutils.h"

// The ID is checked first, so when both arguments are bad the error names the ID. The holder calls
// this while initializing its members, so a bad argument raises before a holder exists.
std::string checkedChatMessageID(const char* className, const std::string& chatMessageID,
                                 const IPtr<ISKD_ChatMsgIDReceivedNotify>& notification) {
  const std::string id = Trim(chatMessageID);
  const std::string prefix = std::string("(") + className + ".Create) ";
  if (id.empty()) throw Exception(prefix + "The chat ID is empty.");
  if (!notification)
    throw Exception(prefix + "The chat message notification interface is unassigned.");
  return id;
}

TSkypeChatMessageNotifyHolder::TSkypeChatMessageNotifyHolder(
    const std::string& chatMessageID, const IPtr<ISKD_ChatMsgIDReceivedNotify>& notification)
    : TPostMessageUserData("TSkypeChatMessageNotifyHolder"),
      chatMessageID_(
          checkedChatMessageID("TSkypeChatMessageNotifyHolder", chatMessageID, notification)),
      notification_(notification) {}

TSkypeChatMsgReceivedNotifyCollection::TSkypeChatMsgReceivedNotifyCollection()
    : TPostMessageUserData("TSkypeChatMsgReceivedNotifyCollection") {}

// Only the argument is trimmed, because the stored IDs already are: " ab1 " finds an entry queued
// as "AB1". The caller must hold lock_, or the vector could change during the search.
int TSkypeChatMsgReceivedNotifyCollection::indexOf(const std::string& chatMessageID) const {
  const std::string id = Trim(chatMessageID);
  for (size_t i = 0; i < holders_.size(); ++i)
    if (AnsiSameText(holders_[i]->getChatMessageID(), id)) return int(i);
  return -1;
}

void TSkypeChatMsgReceivedNotifyCollection::add(
    const std::string& chatMessageID, const IPtr<ISKD_ChatMsgIDReceivedNotify>& notification) {
  TCriticalSectionGuard hold(lock_);
  // Making the holder first runs the argument checks before the queue is touched; if the duplicate
  // check then raises, the counted reference frees the holder.
  IPtr<TSkypeChatMessageNotifyHolder> holder(
      new TSkypeChatMessageNotifyHolder(chatMessageID, notification));
  if (indexOf(holder->getChatMessageID()) >= 0)
    throw EStringListError("String list does not allow duplicates");
  holders_.push_back(holder);
}

void TSkypeChatMsgReceivedNotifyCollection::remove(const std::string& chatMessageID) {
  TCriticalSectionGuard hold(lock_);
  const int index = indexOf(chatMessageID);
  if (index < 0)
    throw Exception(
        "(TSkypeChatMsgReceivedNotifyCollection.remove) Unable to find a record with the chat "
        "ID: " +
        chatMessageID);
  holders_.erase(holders_.begin() + index);
}

IPtr<ISKD_ChatMsgIDReceivedNotify> TSkypeChatMsgReceivedNotifyCollection::takeFirst() {
  TCriticalSectionGuard hold(lock_);
  if (holders_.empty()) return nullptr;
  // The entry itself leaves the queue: the report's own ID may differ from the trimmed one it
  // was queued under.
  IPtr<ISKD_ChatMsgIDReceivedNotify> notification = holders_.front()->getNotification();
  holders_.erase(holders_.begin());
  return notification;
}

bool TSkypeChatMsgReceivedNotifyCollection::contains(const std::string& chatMessageID) {
  TCriticalSectionGuard hold(lock_);
  return indexOf(chatMessageID) >= 0;
}

// The number may be out of date once the lock is released, so emptying the queue should rest on
// takeFirst returning nil.
int TSkypeChatMsgReceivedNotifyCollection::count() {
  TCriticalSectionGuard hold(lock_);
  return int(holders_.size());
}

IPtr<ISkypeChatMsgReceivedNotifyCollection> getGlobalChatMsgReceivedNotifyCollection() {
  static std::mutex made;
  static IPtr<ISkypeChatMsgReceivedNotifyCollection> collection;
  // The mutex covers both the test and the creation, so two threads making the first call get the
  // same collection.
  std::lock_guard hold(made);
  if (!collection)
    collection =
        IPtr<ISkypeChatMsgReceivedNotifyCollection>(new TSkypeChatMsgReceivedNotifyCollection());
  return collection;
}
