#pragma once
// TClientSocketSendDataRequest: a copy of bytes that a deluxe client socket in multi-threaded
// mode hands to its worker thread (thread message 1165, wParam 3). Immutable once made; any
// thread may read it. It never refers to the caller's buffer after creation.
#include <cstdint>
#include <string>

#include "foundation/messaging/posted_objects.h"

class IClientSocketSendDataRequest : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IClientSocketSendDataRequest, "{7418BE07-4775-46FD-9D18-D7861127FDEF}")
  // The bytes; nullptr when empty.
  virtual const void* getData() = 0;
  virtual int32_t getLength() = 0;
  virtual std::string getAsString() = 0;
};

class TClientSocketSendDataRequest : public TPostMessageUserData,
                                     public virtual IClientSocketSendDataRequest {
 public:
  RTL_CLASS_NAME(TClientSocketSendDataRequest, TPostMessageUserData)
  // A null buffer or a length <= 0 raises.
  TClientSocketSendDataRequest(const void* buffer, int32_t length);

  const void* getData() override { return data_.empty() ? nullptr : data_.data(); }
  int32_t getLength() override { return int32_t(data_.size()); }
  std::string getAsString() override { return data_; }

 private:
  std::string data_;
};
