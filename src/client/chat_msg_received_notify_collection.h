#pragma once
// The queue of received-chat-message reports that the client's main form fills from its Skype
// event handler and its worker thread empties: each report (the Skype link's
// ISKD_ChatMsgIDReceivedNotify) is held under its chat message ID by a
// TSkypeChatMessageNotifyHolder. Reports are taken in the order they arrived; an ID already
// queued is refused, the IDs compared without regard to letter case.
// Any thread: every operation of the collection holds its critical section for its whole
// length. It never reads the chat messages themselves.
#include <string>
#include <vector>

#include "foundation/messaging/posted_objects.h"
#include "plat/critical_section.h"
#include "skype/skype_parser_interfaces.h"

// The trimmed chat message ID of a report that travels with it. An ID empty after trimming
// raises "(<className>.Create) The chat ID is empty."; a nil report raises
// "(<className>.Create) The chat message notification interface is unassigned.".
std::string checkedChatMessageID(const char* className, const std::string& chatMessageID,
                                 const IPtr<ISKD_ChatMsgIDReceivedNotify>& notification);

// One queued report: the trimmed chat message ID and a counted reference to the report.
class TSkypeChatMessageNotifyHolder : public TPostMessageUserData {
 public:
  RTL_CLASS_NAME(TSkypeChatMessageNotifyHolder, TPostMessageUserData)
  // An ID empty after trimming raises "(TSkypeChatMessageNotifyHolder.Create) The chat ID is
  // empty."; a nil report raises "(TSkypeChatMessageNotifyHolder.Create) The chat message
  // notification interface is unassigned.".
  TSkypeChatMessageNotifyHolder(const std::string& chatMessageID,
                                const IPtr<ISKD_ChatMsgIDReceivedNotify>& notification);

  const std::string& getChatMessageID() const { return chatMessageID_; }
  IPtr<ISKD_ChatMsgIDReceivedNotify> getNotification() const { return notification_; }

 protected:
  ~TSkypeChatMessageNotifyHolder() override = default;

 private:
  std::string chatMessageID_;
  IPtr<ISKD_ChatMsgIDReceivedNotify> notification_;
};

class ISkypeChatMsgReceivedNotifyCollection : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ISkypeChatMsgReceivedNotifyCollection, "{7DD635ED-37F5-432D-A44A-5C42E2CA5FC4}")
  // Queues the report under its (trimmed) ID. An ID already queued raises the string list's
  // duplicate error ("String list does not allow duplicates") and adds nothing; the holder's
  // argument checks raise as the holder does.
  virtual void add(const std::string& chatMessageID,
                   const IPtr<ISKD_ChatMsgIDReceivedNotify>& notification) = 0;
  // An ID not queued raises "(TSkypeChatMsgReceivedNotifyCollection.remove) Unable to find a
  // record with the chat ID: " followed by the ID.
  virtual void remove(const std::string& chatMessageID) = 0;
  // The report that arrived first, taken off the queue; nil when the queue is empty.
  virtual IPtr<ISKD_ChatMsgIDReceivedNotify> takeFirst() = 0;
  virtual bool contains(const std::string& chatMessageID) = 0;
};

class TSkypeChatMsgReceivedNotifyCollection : public TPostMessageUserData,
                                              public virtual ISkypeChatMsgReceivedNotifyCollection {
 public:
  RTL_CLASS_NAME(TSkypeChatMsgReceivedNotifyCollection, TPostMessageUserData)
  TSkypeChatMsgReceivedNotifyCollection();

  void add(const std::string& chatMessageID,
           const IPtr<ISKD_ChatMsgIDReceivedNotify>& notification) override;
  void remove(const std::string& chatMessageID) override;
  IPtr<ISKD_ChatMsgIDReceivedNotify> takeFirst() override;
  bool contains(const std::string& chatMessageID) override;
  int count();

 protected:
  ~TSkypeChatMsgReceivedNotifyCollection() override = default;

 private:
  // The index of the ID in the queue (without regard to case), -1 when absent.
  int indexOf(const std::string& chatMessageID) const;

  TCriticalSection lock_;
  std::vector<IPtr<TSkypeChatMessageNotifyHolder>> holders_;  // in arrival order
};

// The process-wide collection, made on the first call; it lives until the program ends.
IPtr<ISkypeChatMsgReceivedNotifyCollection> getGlobalChatMsgReceivedNotifyCollection();
