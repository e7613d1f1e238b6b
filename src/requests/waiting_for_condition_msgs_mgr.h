#pragma once
// TWaitingForConditionMsgsMgr: the texts that say what a step or component is waiting for, in
// the order they were added, and a status line made of them. A text is listed once (compared
// without regard to case). It has no lock: one thread (the GUI thread) uses it.
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "requests/request_step_interfaces.h"
#include "rtl/interfaces.h"

class IWaitingForConditionMsgsMgr : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IWaitingForConditionMsgsMgr, "{85836CAC-8C1A-46E6-AAD8-77C6ADFB68FD}")
  // A copy, in insertion order.
  virtual void getMessages(TDynamicStringArray& messages) = 0;
  virtual void getStatusText(std::string& text) = 0;
  virtual bool isEmpty() = 0;
  // A text already listed raises.
  virtual void addMessage(const std::string& text) = 0;
  // An empty list or an absent text raises; the others keep their order.
  virtual void removeMessage(const std::string& text) = 0;
  virtual void clear() = 0;
};

class TWaitingForConditionMsgsMgr : public TPostMessageUserData,
                                    public virtual IWaitingForConditionMsgsMgr {
 public:
  RTL_CLASS_NAME(TWaitingForConditionMsgsMgr, TPostMessageUserData)
  TWaitingForConditionMsgsMgr() : TPostMessageUserData("TWaitingForConditionMsgsMgr") {}

  void getMessages(TDynamicStringArray& messages) override { messages = messages_; }
  void getStatusText(std::string& text) override;
  bool isEmpty() override { return messages_.empty(); }
  void addMessage(const std::string& text) override;
  void removeMessage(const std::string& text) override;
  void clear() override { messages_.clear(); }

 protected:
  ~TWaitingForConditionMsgsMgr() override = default;

 private:
  // The index of the text, -1 when absent.
  int indexOf(const std::string& text) const;

  TDynamicStringArray messages_;
};
