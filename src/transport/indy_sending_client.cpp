/*
 * Sends queued bytes over the streaming connection from the client's thread. Send appends to
 * sendQueue_ under its lock and sets dataSignal_; a round of ourOnBgStreaming moves the whole
 * queue into transferBuffer_ and writes it with the lock released, so a slow network does not hold
 * up Send. When the queue is empty the round waits on the signal, and the inherited thread loop
 * calls it again while the connection lives.
 */
#include "transport/indy_sending_client.h"

#include "foundation/logs/component_log.h"
#include "foundation/records/exception_classes.h"
#include "plat/clock.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

TIndySendingClient::TIndySendingClient(TComponent* AOwner)
    : TIndyStreamingClient(AOwner),
      // The accumulator holds one byte less than its maximum length.
      sendQueue_("", INDY_SEND_CHUNK_SIZE + 1),
      transferBuffer_(newReceiveBufferForClientSocket(INDY_SEND_CHUNK_SIZE)),
      dataSignal_(nullptr, true, false, "") {
  OnBgStreaming = [this](TObject* Sender, const std::shared_ptr<TBlockingSocket>& http) {
    ourOnBgStreaming(Sender, http);
  };
}

// The drainer uses this class's members: its thread ends before they go.
TIndySendingClient::~TIndySendingClient() { stopAllThreads(); }

void TIndySendingClient::wakeThread() { dataSignal_.SetEvent(); }

void TIndySendingClient::startStreaming(const IPtr<ITinySocketEasyInterface>& requester) {
  // Bytes left from an earlier session are dropped here, before the new thread exists, so they
  // cannot go out on its connection.
  if (sendQueue_.lock(INFINITE)) {
    sendQueue_.clear();
    sendQueue_.unlock();
  }
  wakeThread();
  TIndyStreamingClient::startStreaming(requester);
}

bool TIndySendingClient::Send(const void* buffer, int32_t count) {
  if (!buffer) throw Exception("(TIndySendingClient.Send) The buffer pointer is unassigned.");
  if (count <= 0 || !runningThread()) return false;
  if (!sendQueue_.lock(INDY_SEND_QUEUE_LOCK_TIME_OUT_MS)) return false;
  try {
    // With 20000 bytes waiting, another 15000 would make 35000, above the 30000 that fit: the call
    // raises EBufferOverflow, and the answer is false.
    sendQueue_.addData(buffer, count);
  } catch (const EBufferOverflow&) {
    sendQueue_.unlock();
    const std::string text =
        "(TIndySendingClient.Send) The data did not fit in the send queue and was not queued; "
        "the queued data is kept.";
    OutputDebugString(text);
    postComponentErrorMessage(text, Name());
    return false;
  } catch (...) {
    sendQueue_.unlock();
    throw;
  }
  sendQueue_.unlock();
  dataSignal_.SetEvent();
  return true;
}

void TIndySendingClient::ourOnBgStreaming(TObject*,
                                          const std::shared_ptr<TBlockingSocket>& indyHTTP) {
  if (!sendQueue_.lock(INDY_SEND_QUEUE_LOCK_TIME_OUT_MS)) {
    OutputDebugString(Format(
        "(TIndySendingClient.ourOnBgStreaming) Lock time-out occurred while waiting for access to "
        "the send queue.  Time-out value (milliseconds): %d",
        {int32_t(INDY_SEND_QUEUE_LOCK_TIME_OUT_MS)}));
    Sleep(10);
    return;
  }
  int32_t taken = 0;
  try {
    if (sendQueue_.getDataLength() == 0) {
      // The reset happens under the queue lock. Send adds bytes under that lock and sets the
      // signal afterwards, so bytes added after this look at the queue set it again and the wait
      // below ends at once.
      dataSignal_.ResetEvent();
    } else {
      transferBuffer_->clear();
      transferBuffer_->addBuffer(sendQueue_.getBuffer(), sendQueue_.getDataLength());
      taken = transferBuffer_->getByteCount();
      sendQueue_.clear();
    }
  } catch (...) {
    sendQueue_.unlock();
    throw;
  }
  sendQueue_.unlock();
  if (taken > 0) {
    indyHTTP->Write(transferBuffer_->getBuffer(), size_t(taken));
    return;
  }
  // A stop closes the connection and then wakes the thread: when its wake-up came before the
  // reset above, the closed connection is what tells of it.
  if (indyHTTP->Connected()) dataSignal_.WaitFor(INDY_SEND_DATA_WAIT_MS);
}
