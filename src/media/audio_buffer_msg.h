#pragma once
// TAudioBufferMsg: the posted notice of the sound routing: a broadcaster's buffer reached a
// listener's queue (TAudioBufferRecordedMsg) or overflowed it while being added
// (TAudioOverflowErrorMsg); the notice text is the posted object's name.
//
// Threads: made on the thread that added the buffer, read on the thread it is posted to; the
// IDs may be set before it is posted, never while it travels.
// Never: it carries no sound, only the IDs of the two ends.
#include <string>

#include "foundation/messaging/posted_objects.h"

class IAudioBufferMsg : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IAudioBufferMsg, "{23688E61-BAF4-45B2-B274-70F9DC2D07E4}")
  virtual std::string getBroadcasterID() = 0;
  virtual void setBroadcasterID(const std::string& value) = 0;
  virtual bool getConnectionsEnded() = 0;
  virtual std::string getListenerID() = 0;
  virtual void setListenerID(const std::string& value) = 0;
};

class IAudioBufferRecordedMsg : public virtual IAudioBufferMsg {
 public:
  RTL_INTERFACE(IAudioBufferRecordedMsg, "{3C57B618-146B-4475-9967-EB0696627387}")
};

class IAudioOverflowErrorMsg : public virtual IAudioBufferMsg {
 public:
  RTL_INTERFACE(IAudioOverflowErrorMsg, "{4A451EB6-79C6-4F36-B525-8B935303DEED}")
};

class TAudioBufferMsg : public TPostMessageUserData, public virtual IAudioBufferMsg {
 public:
  RTL_CLASS_NAME(TAudioBufferMsg, TPostMessageUserData)
  TAudioBufferMsg(const std::string& broadcasterID, bool connectionsEnded,
                  const std::string& noticeText, const std::string& listenerID)
      : TPostMessageUserData(noticeText),
        broadcasterID_(broadcasterID),
        listenerID_(listenerID),
        connectionsEnded_(connectionsEnded) {}

  std::string getBroadcasterID() override { return broadcasterID_; }
  void setBroadcasterID(const std::string& value) override { broadcasterID_ = value; }
  bool getConnectionsEnded() override { return connectionsEnded_; }
  std::string getListenerID() override { return listenerID_; }
  void setListenerID(const std::string& value) override { listenerID_ = value; }

 private:
  std::string broadcasterID_;
  std::string listenerID_;
  bool connectionsEnded_;
};

class TAudioBufferRecordedMsg : public TAudioBufferMsg, public virtual IAudioBufferRecordedMsg {
 public:
  RTL_CLASS_NAME(TAudioBufferRecordedMsg, TAudioBufferMsg)
  using TAudioBufferMsg::TAudioBufferMsg;
};

class TAudioOverflowErrorMsg : public TAudioBufferMsg, public virtual IAudioOverflowErrorMsg {
 public:
  RTL_CLASS_NAME(TAudioOverflowErrorMsg, TAudioBufferMsg)
  using TAudioBufferMsg::TAudioBufferMsg;
};
