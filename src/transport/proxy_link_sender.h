#pragma once
// IProxyLink2Sender: a proxy link that sends a block of bytes given by its address and length.
// The client's commonly used request steps make its calls on the main thread for the workers
// that hold one.
//
// Threads: whatever the implementation states; the callers here call it on the main thread.
#include <cstdint>

#include "rtl/interfaces.h"

class IProxyLink2Sender : public virtual IInterface {
 public:
  RTL_INTERFACE(IProxyLink2Sender, "{6B0C5E2A-51D4-4F0B-9C77-2E1D3A8F4B60}")
  virtual void send(const void* data, int32_t length) = 0;
};
