/*
 * Holds one thread's posted messages, sent messages, quit flag and timers. Posting and sending add
 * work and notify or wake the owner; the owner takes posted messages through a filter and serves
 * sent ones by calling the window procedure. Methods that consume or inspect the queue check that
 * they run on the owner thread. Closing refuses new work and fails waiting senders, while dropping
 * empties what was posted.
 */
#include "plat/detail/thread_queue.h"

#include <algorithm>

#include "plat/detail/message_queue.h"

namespace plat::detail {

MessageQueue::MessageQueue(ThreadData& owner, Ticks now)
    : timers(owner.tid), lastPump(now), owner_(&owner), ownerThread_(owner.tid) {}

MessageQueue::PostStatus MessageQueue::post(const MSG& m, bool carriesRef, bool withinQuota) {
  if (closed_) return PostStatus::Closed;
  // The quota binds only callers that ask for it; others may go past kPostedQuota.
  if (withinQuota && posted_.size() >= kPostedQuota) return PostStatus::Full;
  posted_.push_back(PostedMessage{m, carriesRef});
  publishInput();
  notifyThread(*owner_);  // its waits re-check their conditions
  return PostStatus::Posted;
}

void MessageQueue::postQuit(int exitCode) {
  quit_ = true;
  quitCode_ = exitCode;
  publishInput();
}

bool MessageQueue::queueSent(SentPtr send) {
  if (closed_) return false;
  sent_.push_back(std::move(send));
  publishInput();
  wakeThread(*owner_);
  return true;
}

bool MessageQueue::take(const MessageFilter& filter, bool remove, Ticks now, MSG* out) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // A peek leaves the record of the last removed message alone; each removal starts it afresh.
  if (remove) takenWithRef_.reset();
  for (auto it = posted_.begin(); it != posted_.end(); ++it) {
    if (!filter.admits(it->msg.hwnd, it->msg.message)) continue;
    *out = it->msg;
    if (remove) {
      if (it->carriesRef) takenWithRef_ = it->msg;
      posted_.erase(it);  // the handler owns a carried reference from here
      publishInput();
    }
    return true;
  }
  // WM_QUIT is made from the flag, so it comes after the posted messages the filter admits, but
  // before timers, and the filter does not hold it back.
  if (quit_) {
    *out = MSG{0, WM_QUIT, WPARAM(quitCode_), 0, DWORD(now)};
    if (remove) {
      quit_ = false;
      publishInput();
    }
    return true;
  }
  return timers.takeDue(filter, now, remove, out);
}

bool MessageQueue::hasPosted(const MessageFilter& filter) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return quit_ || std::any_of(posted_.begin(), posted_.end(), [&](const PostedMessage& p) {
           return filter.admits(p.msg.hwnd, p.msg.message);
         });
}

DWORD MessageQueue::inputKinds(Ticks now) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  DWORD kinds = 0;
  if (!posted_.empty() || quit_) kinds |= kPostedKinds;
  if (!sent_.empty()) kinds |= QS_SENDMESSAGE;
  // A time of 0 leaves timers out of the answer.
  if (now && timers.nextDue() <= now) kinds |= QS_TIMER;
  return kinds;
}

std::exception_ptr MessageQueue::serveOneSent(Lock& lk) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The caller must hold lk and have checked that sent_ is not empty. The record leaves the queue
  // before the unlock, so a nested serve during the window procedure takes the next one instead of
  // this one again.
  SentPtr rec = std::move(sent_.front());
  sent_.pop_front();
  publishInput();
  const MSG m = rec->msg;
  lk.unlock();
  LRESULT result = 0;
  std::exception_ptr error;
  try {
    result = callWindowProcOf(m.hwnd, m.message, m.wParam, m.lParam);
  } catch (...) {
    // The exception is kept until the record is completed; otherwise the sender would never see
    // done. It gets result 0, and the caller decides whether to rethrow.
    error = std::current_exception();
  }
  lk.lock();
  servedSinceWait = true;
  rec->result = error ? 0 : result;
  rec->done = true;
  if (!rec->abandoned && rec->sender) notifyThread(*rec->sender);
  if (rec->answered) rec->answered(true, rec->result);
  return error;
}

void MessageQueue::serveAllSent(Lock& lk) {
  // The queue is tested afresh each round, since sends may arrive while the lock is released. An
  // exception leaves the remaining records queued.
  while (!sent_.empty())
    if (auto e = serveOneSent(lk)) std::rethrow_exception(e);
}

void MessageQueue::purgePostedFor(HWND h, std::vector<IInterface*>& refs) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::erase_if(posted_, [&](const PostedMessage& p) {
    if (p.msg.hwnd != h) return false;
    // Carried references are handed to the caller, not released here.
    if (p.carriesRef && p.msg.lParam) refs.push_back(reinterpret_cast<IInterface*>(p.msg.lParam));
    return true;
  });
  publishInput();
}

void MessageQueue::close() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  closed_ = true;
  for (auto& s : sent_) {
    // The failed mark tells a sender that its 0 is not an answer from a window procedure.
    s->done = s->failed = true;
    s->result = 0;
    if (!s->abandoned && s->sender) notifyThread(*s->sender);
    if (s->answered) s->answered(false, 0);
  }
  sent_.clear();
  publishInput();
}

void MessageQueue::drop(std::vector<IInterface*>& refs) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  for (auto& p : posted_)
    if (p.carriesRef && p.msg.lParam) refs.push_back(reinterpret_cast<IInterface*>(p.msg.lParam));
  posted_.clear();
  publishInput();
  timers.clear();
}

bool MessageQueue::tookWithReference(const MSG& m) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const auto& t = takenWithRef_;
  // Matches only the message last removed, and only if it carried a reference; the time helps tell
  // apart otherwise equal messages.
  return t && t->hwnd == m.hwnd && t->message == m.message && t->wParam == m.wParam &&
         t->lParam == m.lParam && t->time == m.time;
}

}  // namespace plat::detail
