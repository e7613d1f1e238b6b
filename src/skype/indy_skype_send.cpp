/*
 * Queues sound from callers and writes it to the connected client from the listen thread. Send
 * copies the bytes into a fixed-size queue under a lock and sets an event; the thread's loop takes
 * out all that is queued as one round and writes it in pieces without the lock. highIndex_ is
 * shared under that lock and counts from 1: it is the position of the next free byte, so 1 means
 * empty. A full queue raises to the caller instead of making it wait.
 */
#include "skype/indy_skype_send.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

TIndySkypeSend* checkedSend(TIndySkypeSend* owner) {
  if (!owner)
    throw Exception(
        "(TIndySkypeListenThread_send.Create) The TIndySkypeSend component is unassigned.");
  return owner;
}

}  // namespace

// ---- the control ----

TIndySkypeSend::~TIndySkypeSend() { endListenThread(); }

void TIndySkypeSend::wakeListenThread() {
  // The cast holds because makeListenThread creates no other kind of thread; before the first
  // listen there is none to wake.
  if (auto* thread = static_cast<TIndySkypeListenThread_send*>(listenThread())) thread->wake();
}

TIndySkypeListenThread* TIndySkypeSend::makeListenThread(int port, HWND window) {
  return new TIndySkypeListenThread_send(
      this, port, window, sendBufferSize > 0 ? sendBufferSize : kDefaultSendBufferSize,
      writeDeliverySize > 0 ? writeDeliverySize : kDefaultDeliverySize, OnBgDataSent);
}

// Gives the thread only while a client is connected and the listen is active, so sound sent before
// the connection raises instead of being queued. The caller's name goes into the message.
TIndySkypeListenThread_send* TIndySkypeSend::sendThread(const char* operation,
                                                        const char* notConnected) {
  const std::string prefix = std::string("(TIndySkypeSend.") + operation + ") ";
  if (!simpleServer()->Connected()) throw Exception(prefix + notConnected);
  if (!isListening()) throw Exception(prefix + "The listen thread is not active.");
  auto* thread = static_cast<TIndySkypeListenThread_send*>(listenThread());
  if (!thread) throw Exception(prefix + "The listen thread is unassigned.");
  return thread;
}

void TIndySkypeSend::Send(const void* data, int count) {
  if (!data) throw Exception("(TIndySkypeSend.Send) The data pointer is unassigned.");
  if (count < 1) throw Exception("(TIndySkypeSend.Send) The data length is 0 or negative.");
  sendThread("Send", "The indy server is not connected.")->Send(data, count);
}

void TIndySkypeSend::clearSendBuffer() {
  sendThread("clearSendBuffer", "The indy server is not connected.")->clearSendBuffer();
}

int TIndySkypeSend::getBufferedByteCount() {
  if (!isListening())
    throw Exception("(TIndySkypeSend.getBufferedByteCount) The listen thread is not active.");
  return sendThread("getBufferedByteCount", "There is no active connection to send to.")
      ->getBufferedByteCount();
}

// ---- the listen thread ----

TIndySkypeListenThread_send::TIndySkypeListenThread_send(TIndySkypeSend* owner, int port,
                                                         HWND windowToNotify, int sendBufferSize,
                                                         int writeDeliverySize,
                                                         TIndySkypeSentEvent onSent)
    : TIndySkypeListenThread(port, windowToNotify, checkedSend(owner)->simpleServer(),
                             checkedSend(owner)->name()),
      onSent_(std::move(onSent)),
      deliverySize_(writeDeliverySize) {
  const std::string prefix = "(TIndySkypeListenThread_send.Create) ";
  if (sendBufferSize < 1) throw Exception(prefix + "The send buffer queue size is less than 1.");
  if (sendBufferSize < writeDeliverySize)
    throw Exception(prefix + "The send buffer queue size is less than the delivery size.");
  if (writeDeliverySize < 1) throw Exception(prefix + "The write delivery size is zero or less.");
  queue_.resize(size_t(sendBufferSize));
}

void TIndySkypeListenThread_send::Send(const void* data, int count) {
  TCriticalSectionGuard guard(lock_);
  if (highIndex_ < 1)
    throw Exception("(TIndySkypeListenThread_send.Send) The high index is less than 1.");
  // With a queue of 1000 bytes and 900 waiting, highIndex_ is 901: 100 more fit (1001 is not less
  // than 1001), 101 do not. The whole block is refused before a byte is copied.
  if (int(queue_.size()) + 1 < highIndex_ + count)
    throw ESendBufferOverflow("(TIndySkypeListenThread_send.Send) Send buffer is full.");
  std::memcpy(queue_.data() + (highIndex_ - 1), data, size_t(count));
  highIndex_ += count;
  wake_.SetEvent();
}

void TIndySkypeListenThread_send::clearSendBuffer() {
  TCriticalSectionGuard guard(lock_);
  // Drops only what is still queued; a round the thread has already taken out is written all the
  // same.
  highIndex_ = 1;
}

int TIndySkypeListenThread_send::getBufferedByteCount() {
  TCriticalSectionGuard guard(lock_);
  // Bytes of the round being written are no longer counted.
  return highIndex_ - 1;
}

void TIndySkypeListenThread_send::doExecute(TIdSimpleServer& server) {
  std::vector<uint8_t> round;
  while (server.Connected() && !Terminated()) {
    // The round is taken out of the queue under the lock and written without it, so a client
    // that reads slowly holds up only this thread, never a caller of Send.
    {
      TCriticalSectionGuard guard(lock_);
      const int buffered = highIndex_ - 1;
      if (buffered < 0)
        throw Exception(
            "(TIndySkypeListenThread_send.doExecute) The buffered byte count is negative.");
      if (buffered == 0) {
        // Reset under the lock that Send holds while setting the event, so a block queued after
        // this test still wakes the thread.
        wake_.ResetEvent();
      } else {
        round.assign(queue_.begin(), queue_.begin() + buffered);
        // The round now has its own copy, so callers can fill the whole queue again while it is
        // written.
        highIndex_ = 1;
      }
    }
    size_t done = 0;
    while (done < round.size() && server.Connected()) {
      // A round of 700 bytes with a delivery size of 320 goes out as 320, 320 and 60.
      const size_t n = std::min(round.size() - done, size_t(deliverySize_));
      server.WriteBuffer(round.data() + done, n);
      done += n;
    }
    // Called once for a round, however many writes it took, and in the listen thread.
    if (!round.empty() && onSent_) onSent_(&server);
    round.clear();
    // After a round the event is still set, so this returns at once and the next pass finds the
    // queue empty or takes new data. The time limit makes an idle loop look at the connection and
    // the terminate flag even without a wake-up.
    wake_.WaitFor(250);
  }
}
