/*
 * Runs one epoll loop on a detached thread and routes each event to a sink through a numeric id.
 * The id, not the descriptor or a pointer, travels in the epoll data, so an event that outlives
 * its watch finds no entry and is skipped. One mutex guards the sink table and the id of the sink
 * now running, but is released during the sink's call.
 */
#include "plat/detail/socket_poller.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "plat/detail/activity.h"
#include "plat/detail/kernel.h"

namespace plat::detail {

namespace {

constexpr uint32_t kWatched = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;

class Poller {
 public:
  Poller() {
    epfd_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epfd_ < 0) {
      std::perror("socket poller: epoll_create1");
      std::abort();
    }
    std::thread t([this] { run(); });
    std::lock_guard lk(mutex_);
    pollerThread_ = t.get_id();
    t.detach();
  }

  uint64_t watch(int fd, std::shared_ptr<PollSink> sink) {
    uint64_t id;
    {
      std::lock_guard lk(mutex_);
      id = ++lastId_;
      // The sink is stored before epoll knows the descriptor: an edge may arrive at once, and
      // without an entry run() would discard it.
      sinks_[id] = std::move(sink);
    }
    epoll_event ev{kWatched, {}};
    ev.data.u64 = id;
    if (::epoll_ctl(epfd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
      std::lock_guard lk(mutex_);
      sinks_.erase(id);
      // Ids start at 1, which leaves 0 to mean a failed watch here and no running sink in
      // running_.
      return 0;
    }
    return id;
  }

  void rearm(int fd, uint64_t id) {
    epoll_event ev{kWatched, {}};
    // EPOLL_CTL_MOD replaces the stored data too, so the id must be given again.
    ev.data.u64 = id;
    ::epoll_ctl(epfd_, EPOLL_CTL_MOD, fd, &ev);
  }

  void unwatch(int fd, uint64_t id) {
    ::epoll_ctl(epfd_, EPOLL_CTL_DEL, fd, nullptr);
    std::unique_lock lk(mutex_);
    sinks_.erase(id);
    // The poller may be inside this sink's onPoll: wait for it to leave (unless we are it).
    if (std::this_thread::get_id() != pollerThread_) idle_.wait(lk, [&] { return running_ != id; });
  }

 private:
  void run() {
    currentThread();  // known to plat: the virtual clock sees it waiting in epoll
    epoll_event events[64];
    for (;;) {
      int n;
      {
        IoWaitScope waiting(&epfd_, 1);
        n = ::epoll_wait(epfd_, events, 64, -1);
      }
      if (n < 0) {
        if (errno == EINTR) continue;
        std::perror("socket poller: epoll_wait");
        std::abort();
      }
      for (int i = 0; i < n; ++i) {
        // epoll_event is packed: its 64-bit field is copied out, never bound by reference.
        const uint64_t id = events[i].data.u64;
        // This copy keeps the sink alive if it unwatches itself inside onPoll and the table drops
        // its reference.
        std::shared_ptr<PollSink> sink;
        {
          std::lock_guard lk(mutex_);
          auto it = sinks_.find(id);
          if (it == sinks_.end()) continue;
          sink = it->second;
          running_ = id;
        }
        sink->onPoll(events[i].events);
        std::lock_guard lk(mutex_);
        running_ = 0;
        // Waiters may be waiting for different ids, so all of them must re-check.
        idle_.notify_all();
      }
    }
  }

  int epfd_ = -1;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::unordered_map<uint64_t, std::shared_ptr<PollSink>> sinks_;
  uint64_t lastId_ = 0;
  uint64_t running_ = 0;
  std::thread::id pollerThread_;
};

Poller& poller() {
  static Poller* p = new Poller;  // lives to the end of the process
  return *p;
}

}  // namespace

uint64_t pollWatch(int fd, std::shared_ptr<PollSink> sink) {
  return poller().watch(fd, std::move(sink));
}

void pollRearm(int fd, uint64_t id) { poller().rearm(fd, id); }

void pollUnwatch(int fd, uint64_t id) {
  if (id) poller().unwatch(fd, id);
}

}  // namespace plat::detail
