#pragma once
// TIndySkypeSend: the call-sound end point that gives the Skype client the call's input sound
// (16000 samples/s, 16-bit mono). Send appends bytes to a bounded queue (64000 bytes unless
// told otherwise); the listen thread (TIndySkypeListenThread_send) writes them to the client in
// blocks of 320 bytes (10 ms). A block that does not fit raises ESendBufferOverflow and leaves
// the queue as it was: nothing already queued is lost, and a caller that cannot afford the
// exception looks at getBufferedByteCount first.
//
// Threads: as TIndySkype (main thread); Send, clearSendBuffer and getBufferedByteCount may be
// called from any thread while the control lives; OnBgDataSent runs in the listen thread after
// each round of writes. The queue is guarded by the thread's critical section, which a socket
// write never holds, so Send never waits for the client.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "plat/critical_section.h"
#include "plat/sync.h"
#include "rtl/exception.h"
#include "skype/indy_skype.h"

RTL_DECLARE_EXCEPTION(ESendBufferOverflow, Exception)

using TIndySkypeSentEvent = std::function<void(TIdSimpleServer* connection)>;

class TIndySkypeListenThread_send;

class TIndySkypeSend : public TIndySkype {
 public:
  static constexpr int kDefaultSendBufferSize = 64000;
  static constexpr int kDefaultDeliverySize = 320;

  using TIndySkype::TIndySkype;
  ~TIndySkypeSend() override;

  // The queue's size in bytes and the bytes per write; 0 or less: the defaults. Read when a
  // listen starts.
  int sendBufferSize = 0;
  int writeDeliverySize = 0;
  // Set before Listen; called in the listen thread after each round of writes.
  TIndySkypeSentEvent OnBgDataSent;

  // Queues the bytes for the client (connected and listening only).
  void Send(const void* data, int count);
  // Empties the queue.
  void clearSendBuffer();
  // The bytes still queued.
  int getBufferedByteCount();

 protected:
  TIndySkypeListenThread* makeListenThread(int port, HWND window) override;
  void wakeListenThread() override;

 private:
  TIndySkypeListenThread_send* sendThread(const char* operation, const char* notConnected);
};

class TIndySkypeListenThread_send : public TIndySkypeListenThread {
 public:
  // A queue below 1 byte or below the delivery size, an unassigned control and a delivery size
  // of 0 or less raise.
  TIndySkypeListenThread_send(TIndySkypeSend* owner, int port, HWND windowToNotify,
                              int sendBufferSize, int writeDeliverySize,
                              TIndySkypeSentEvent onSent);
  RTL_CLASS_NAME(TIndySkypeListenThread_send, TIndySkypeListenThread)

  // Appends under the lock and wakes the writer; ESendBufferOverflow when it does not fit.
  void Send(const void* data, int count);
  void clearSendBuffer();
  int getBufferedByteCount();
  // Wakes the writer from its wait (any thread).
  void wake() { wake_.SetEvent(); }

 protected:
  // Writes what is queued in deliveries, waking on Send or every 250 ms, until the connection
  // closes or the thread is terminated.
  void doExecute(TIdSimpleServer& server) override;

 private:
  TIndySkypeSentEvent onSent_;
  const int deliverySize_;
  TCriticalSection lock_;
  TEvent wake_;
  std::vector<uint8_t> queue_;  // its size is the queue's size
  int highIndex_ = 1;           // the buffered byte count is highIndex_ - 1
};
