#pragma once
// TSocketStateChanged: a posted object telling a socket's state and error code at the time it
// was made. The socket reference is not counted: its socket marks the object invalid when it
// is destroyed (deluxe sockets do; see newSocketStateChanged), after which getSocket raises.
// Made and read on the socket's thread; carried between threads like any posted object, but
// getSocket is for the socket's thread only.
#include <cstdint>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "plat/async_socket.h"

class ISocketStateChanged : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ISocketStateChanged, "{B751EC0B-7B0A-4C0C-8CDD-8345DA1C4732}")
  virtual TWSocket* getSocket() = 0;
  virtual TSocketState getState() = 0;
  virtual uint16_t getErrorCode() = 0;
  virtual std::string getSocketID() = 0;
  virtual bool isSocketReferenceValid() = 0;
  virtual void setIsSocketReferenceValid(bool value) = 0;
};

class TSocketStateChanged : public TPostMessageUserData, public virtual ISocketStateChanged {
 public:
  RTL_CLASS_NAME(TSocketStateChanged, TPostMessageUserData)
  TSocketStateChanged(TWSocket* socket, TSocketState state, uint16_t errorCode,
                      std::string socketID);

  TWSocket* getSocket() override;
  TSocketState getState() override { return state_; }
  uint16_t getErrorCode() override { return errorCode_; }
  std::string getSocketID() override { return socketID_; }
  bool isSocketReferenceValid() override { return valid_; }
  void setIsSocketReferenceValid(bool value) override { valid_ = value; }

 private:
  TWSocket* socket_;  // not owned
  TSocketState state_;
  uint16_t errorCode_;
  std::string socketID_;
  bool valid_ = true;
};
