#pragma once
// The descriptor side of a TWSocket: the socket, what the poller reports for it (as messages
// posted to the owner's window, at most one of a kind pending), the send buffer and the counts
// the in-flight accounting needs. Internal to plat. The poller thread calls onPoll; everything
// else is the owner thread's. onPoll never calls user code.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "plat/detail/socket_flight.h"
#include "plat/detail/socket_poller.h"
#include "plat/types.h"

namespace plat::detail {

// The message the core posts to its owner's window; wParam is the event.
inline constexpr UINT kSocketEventMessage = 0x8000 + 0x5E1;  // WM_APP range, private window
enum SocketEvent : WPARAM {
  seAccept = 1,
  seConnect,
  seRead,
  seWrite,
  seClose,        // the peer closed or reset, or a send failed
  seSent,         // the send buffer drained inside Send
  seLocalClosed,  // Close() finished: OnSessionClosed(0)
  seCloseDelayed,
  seDns,
  seAborted,
};

struct AsyncSocketCore final : PollSink {
  enum Phase { kNone, kListening, kConnecting, kConnected, kClosed };

  ~AsyncSocketCore() override;

  void onPoll(uint32_t events) override;

  // Owner thread.
  void attach(HWND owner);     // starts watching; events go to owner
  void post(SocketEvent e);    // posts once while one of its kind is pending
  void posted(SocketEvent e);  // the event is being handled: the next one may be posted
  void detach();               // no more events; stops watching
  void closeDescriptor(bool reset);
  // Writes what the buffer holds; false on a hard error (error set).
  bool flush();
  // Connected now: posts what came with the connection (input, the peer's close) before the
  // owner's handler ends, because the poller marked it delivered while it only posted the connect.
  void postWhatCameWithTheConnection();
  // Listening: the next connection the poller accepted (-1 none; then *error may give why).
  int takeAccepted(int* error);

  AsyncSocketCore();
  const uint64_t generation;  // posted with every event: a reused TWSocket drops stale ones
  std::mutex mutex;           // hwnd, phase for the poller
  int fd = -1;
  uint64_t watch = 0;
  HWND hwnd = 0;
  std::atomic<int> phase{kNone};
  std::atomic<uint32_t> pending{0};  // bit per SocketEvent posted and not yet handled

  Endpoint local, peer;               // set before the watch starts
  std::atomic<bool> counted{false};   // known to the in-flight accounting
  std::atomic<uint64_t> received{0};  // bytes read so far
  std::string out;                    // bytes taken by Send, not yet written
  size_t outOffset = 0;
  int hardError = 0;  // a failed receive or send (Winsock number)
  bool eof = false;

  // Listening: the poller accepts as connections come (so a connect here is settled on its
  // thread) and queues them for the owner, at most kAcceptQueue; under mutex.
  static constexpr size_t kAcceptQueue = 256;
  std::deque<int> accepted;
  int acceptError = 0;      // a failed accept (Winsock), told once
  bool acceptFull = false;  // accepting stopped at a full queue: rearmed as the owner takes

 private:
  void acceptPending();  // poller, under mutex
  void closeAccepted();
};

}  // namespace plat::detail
