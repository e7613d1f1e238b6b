#pragma once
// TIndySendingClient: a streaming client whose connection carries data the other way: Send
// queues bytes (any thread), and the thread's streaming handler, the queue drainer, writes them
// to the connection in the order they were queued. The form sets only OnBgStreamSetup.
//
// Threads: Send from any thread, never blocking longer than its lock time-out; the drainer runs
// on the client's thread. A send that does not fit in the queue answers false and leaves the
// queued bytes as they are: a true answer means the bytes will go out in order.
#include <cstdint>
#include <memory>

#include "plat/sync.h"
#include "transport/indy_streaming_client.h"
#include "transport/message_accumulator.h"
#include "transport/receive_buffer.h"

// The largest chunk that one Send is designed to queue; the queue holds one such chunk.
inline constexpr int32_t INDY_SEND_CHUNK_SIZE = 30000;
inline constexpr DWORD INDY_SEND_QUEUE_LOCK_TIME_OUT_MS = 1000;
inline constexpr DWORD INDY_SEND_DATA_WAIT_MS = 1000;

class TIndySendingClient : public TIndyStreamingClient {
 public:
  RTL_CLASS_NAME(TIndySendingClient, TIndyStreamingClient)
  explicit TIndySendingClient(TComponent* AOwner);
  ~TIndySendingClient() override;

  void startStreaming(const IPtr<ITinySocketEasyInterface>& requester) override;

  // False for a count of 0 or less, without a running thread, when the queue lock is not had
  // within its time-out, and when the bytes do not fit; a missing buffer raises.
  bool Send(const void* buffer, int32_t count);

 protected:
  void wakeThread() override;
  // The drainer (OnBgStreaming): one round of taking the queue and writing it.
  void ourOnBgStreaming(TObject* Sender, const std::shared_ptr<TBlockingSocket>& indyHTTP);
  TMessageAccumulator& sendQueue() { return sendQueue_; }

 private:
  TMessageAccumulator sendQueue_;
  IPtr<IReceiveBufferForClientSocket> transferBuffer_;
  TEvent dataSignal_;
};
