#pragma once
// TAudioFilterNotification: the notice a chain's buffer store sends when one of its channels has
// drained (code 0), carrying the channel's buffer ID as the stream ID.
//
// Threads: made on the streaming thread that mixed the channel empty, read on the thread that
// receives it; its fields are set before it is posted and not changed while it travels.
// Never: an empty stream ID (refused at creation).
#include <cstdint>
#include <string>

#include "foundation/messaging/posted_objects.h"

class IAudioFilterNotification : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IAudioFilterNotification, "{633BF96F-F8AD-4112-B478-1F6D7D2765BA}")
  virtual uint8_t getCode() = 0;
  virtual void setCode(uint8_t value) = 0;
  virtual std::string getStreamID() = 0;
  virtual void setStreamID(const std::string& value) = 0;
};

// The code of a drained buffer channel.
inline constexpr uint8_t AUDIO_FILTER_NOTIFICATION_DRAINED = 0;

class TAudioFilterNotification : public TPostMessageUserData,
                                 public virtual IAudioFilterNotification {
 public:
  RTL_CLASS_NAME(TAudioFilterNotification, TPostMessageUserData)
  // The ID is kept trimmed; one empty after trimming raises
  // "(TAudioFilterNotification.Create) The stream ID is empty.".
  TAudioFilterNotification(const std::string& streamID, uint8_t code);

  uint8_t getCode() override { return code_; }
  void setCode(uint8_t value) override { code_ = value; }
  std::string getStreamID() override { return streamID_; }
  void setStreamID(const std::string& value) override { streamID_ = value; }

 private:
  std::string streamID_;
  uint8_t code_;
};
