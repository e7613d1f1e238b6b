#pragma once
// MessageQueue: one thread's queue of the message layer: messages posted to it, sends waiting to
// be served on it, its quit request and its timers. Posts and sends come from any thread; only
// the owner takes, serves, purges, closes and drops (checked: on another thread the program ends);
// any thread may ask closed(), hasSent() and sentCount(). Everything here runs under kernelMutex();
// serveOneSent releases it while the window procedure runs and never calls out otherwise. Internal
// to plat.
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/detail/kernel.h"
#include "plat/detail/message_filter.h"
#include "plat/detail/timer_set.h"
#include "plat/messages.h"
#include "plat/thread_checker.h"

namespace plat::detail {

using Lock = std::unique_lock<std::mutex>;

// A cross-thread send: queued in the target's queue, answered there, waited for by the sender.
struct SentMessage {
  MSG msg;
  LRESULT result = 0;
  bool done = false;
  bool failed = false;           // the target thread ended before serving it
  bool abandoned = false;        // the sender gave up (time-out); its late result is dropped
  ThreadData* sender = nullptr;  // valid while !abandoned && !done
  // A send from another process (no local sender): called under the lock once the procedure
  // returned (served, its result) or the target thread ended first (not served, 0).
  std::function<void(bool served, LRESULT result)> answered;
  // WM_COPYDATA from another thread of this process: the receiver's own copy of the structure
  // and its bytes (msg.lParam points at it), so that a send abandoned at its time-out leaves the
  // late receiver nothing dangling.
  COPYDATASTRUCT copyData;
  std::string copyBytes;
  // What the target's procedure raises stays with the target (its pump rethrows it); the sender
  // gets 0. The exception object is never shared between the two threads.
};
using SentPtr = std::shared_ptr<SentMessage>;

inline constexpr size_t kPostedQuota = 10000;
// The input kinds (QS_*) of posted messages and quit requests.
inline constexpr DWORD kPostedKinds = QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;

class MessageQueue {
 public:
  enum class PostStatus { Posted, Closed, Full };

  MessageQueue(ThreadData& owner, Ticks now);
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  ThreadData& owner() const { return *owner_; }
  DWORD tid() const { return owner_->tid; }
  // The thread is ending: no more posts or sends.
  bool closed() const { return closed_; }

  // `carriesRef`: lParam is an IInterface* holding one reference that belongs to the message
  // until a take hands it out. A refused post leaves the reference with the caller.
  // `withinQuota` false: the quota does not apply (coalesced notices).
  PostStatus post(const MSG& m, bool carriesRef, bool withinQuota = true);
  void postQuit(int exitCode);
  // Queues a send and wakes the owner; false when the queue is closed.
  bool queueSent(SentPtr send);

  // Owner thread only from here on.
  // The next message through the filter, in the order posted, quit, due timers (sends are
  // served before any take). With `remove` it leaves the queue.
  bool take(const MessageFilter& filter, bool remove, Ticks now, MSG* out);
  bool hasPosted(const MessageFilter& filter) const;  // a quit request counts
  bool hasSent() const { return !sent_.empty(); }
  // Whether a posted or sent message waits (timers and a quit request aside: a pump runs nothing
  // for those), readable by any thread without the lock: the virtual clock asks it.
  const std::atomic<bool>& inputWaiting() const { return inputWaiting_; }
  size_t sentCount() const { return sent_.size(); }
  // The kinds of input waiting (QS_*); due timers only when `now` is given.
  DWORD inputKinds(Ticks now = 0) const;
  // Serves the first waiting send: unlocks while the procedure runs. Returns what the procedure
  // raised (the reply is complete either way).
  std::exception_ptr serveOneSent(Lock& lk);
  // Serves every waiting send; rethrows the first exception a procedure raises.
  void serveAllSent(Lock& lk);
  // Removes the posted messages of window `h`, handing their references to `refs`.
  void purgePostedFor(HWND h, std::vector<IInterface*>& refs);
  // Closes the queue: waiting sends fail (their senders wake with no answer).
  void close();
  // After close: drops every posted message (references to `refs`) and every timer.
  void drop(std::vector<IInterface*>& refs);
  // Is `m` the last message a take removed, and did it carry a reference? (A generic loop that
  // dispatches it with no window to adopt the reference gives it back.)
  bool tookWithReference(const MSG& m) const;
  void forgetTakenReference() { takenWithRef_.reset(); }

  TimerSet timers;
  int pumpWaiters = 0;  // waits in progress that serve sent messages
  // Clock ticks of the last pump call; written under the lock by the owner, and by the virtual
  // clock for an owner that would have pumped while time moved without it (any thread reads).
  std::atomic<Ticks> lastPump{0};
  // A sent message was served since the last WaitMessage: the next one returns at once, so a
  // loop re-checks its end whichever pump ran the handler.
  bool servedSinceWait = false;

 private:
  struct PostedMessage {
    MSG msg;
    bool carriesRef = false;
  };

  // After every change of posted_, quit_ or sent_.
  void publishInput() { inputWaiting_.store(!posted_.empty() || !sent_.empty()); }

  ThreadData* owner_;
  ThreadChecker ownerThread_;  // owner_->tid: the queue may be made by a thread posting to it
  std::deque<SentPtr> sent_;
  std::deque<PostedMessage> posted_;
  bool quit_ = false;
  int quitCode_ = 0;
  bool closed_ = false;
  std::optional<MSG> takenWithRef_;
  std::atomic<bool> inputWaiting_{false};
};

}  // namespace plat::detail
