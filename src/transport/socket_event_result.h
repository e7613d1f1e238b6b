#pragma once
// TSocketEventResult: one event of an extended client socket, posted as a result object through
// the request-step machinery; and the helper that takes the received text out of one.
//
// Threads: written once at creation, then only read, so any thread may read it. It does not
// own or count its sender; the sender must outlive the posts that name it.
#include <cstdint>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "transport/receive_buffer.h"

class TWSocketExtendedControl;

// Event kinds.
inline constexpr uint8_t SOCKET_EVENT_NONE = 0;
inline constexpr uint8_t SOCKET_EVENT_SESSION_CONNECTED = 1;
inline constexpr uint8_t SOCKET_EVENT_SESSION_CLOSED = 3;
inline constexpr uint8_t SOCKET_EVENT_DATA_AVAILABLE = 4;
inline constexpr uint8_t SOCKET_EVENT_DATA_SENT = 5;
inline constexpr uint8_t SOCKET_EVENT_DNS_LOOKUP_DONE = 6;
inline constexpr uint8_t SOCKET_EVENT_CHANGE_STATE = 7;
inline constexpr uint8_t SOCKET_EVENT_ERROR = 8;

std::string socketEventResultTypeToString(uint8_t eventKind);

class ISocketEventResult : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ISocketEventResult, "{A0F41DE9-5EC3-4BB3-93CB-CF241B2DCD16}")
  virtual int32_t getErrorCode() = 0;
  virtual void setErrorCode(int32_t value) = 0;
  virtual uint8_t getEventKind() = 0;
  virtual void setEventKind(uint8_t value) = 0;
  virtual TWSocketExtendedControl* getSender() = 0;
  virtual void setSender(TWSocketExtendedControl* value) = 0;
  virtual IPtr<IReceiveBufferForClientSocket> getReceiveBuffer() = 0;
  virtual void setReceiveBuffer(const IPtr<IReceiveBufferForClientSocket>& value) = 0;
  virtual uint8_t getOldState() = 0;
  virtual void setOldState(uint8_t value) = 0;
  virtual uint8_t getNewState() = 0;
  virtual void setNewState(uint8_t value) = 0;
};

class TSocketEventResult : public TPostMessageUserData, public virtual ISocketEventResult {
 public:
  RTL_CLASS_NAME(TSocketEventResult, TPostMessageUserData)
  // Raises without a sender, for kind 0, and for a data-available event without a buffer.
  TSocketEventResult(TWSocketExtendedControl* sender, int32_t errorCode, uint8_t eventKind,
                     const IPtr<IReceiveBufferForClientSocket>& receiveBuffer, uint8_t oldState,
                     uint8_t newState);

  int32_t getErrorCode() override { return errorCode_; }
  void setErrorCode(int32_t value) override { errorCode_ = value; }
  uint8_t getEventKind() override { return eventKind_; }
  void setEventKind(uint8_t value) override { eventKind_ = value; }
  TWSocketExtendedControl* getSender() override { return sender_; }
  void setSender(TWSocketExtendedControl* value) override { sender_ = value; }
  IPtr<IReceiveBufferForClientSocket> getReceiveBuffer() override { return receiveBuffer_; }
  void setReceiveBuffer(const IPtr<IReceiveBufferForClientSocket>& value) override {
    receiveBuffer_ = value;
  }
  uint8_t getOldState() override { return oldState_; }
  void setOldState(uint8_t value) override { oldState_ = value; }
  uint8_t getNewState() override { return newState_; }
  void setNewState(uint8_t value) override { newState_ = value; }

 protected:
  ~TSocketEventResult() override = default;

 private:
  int32_t errorCode_;
  uint8_t eventKind_;
  TWSocketExtendedControl* sender_;  // not owned, not counted
  IPtr<IReceiveBufferForClientSocket> receiveBuffer_;
  uint8_t oldState_;
  uint8_t newState_;
};

// The received text of a data-available result (empty for anything else); clearBuffer empties
// the buffer once its text is taken.
void getDataFromSocketEventResult(IPostMessageUserData* posted, bool clearBuffer,
                                  std::string& text);
