#pragma once
// The process's one socket poller: a thread (started on first use, living to the end of the
// process) that waits in epoll for the sockets of the layer, edge-triggered, and tells each
// socket's sink what happened. Internal to plat; pollWatch/pollUnwatch from any thread.
// A sink runs on the poller thread: it only records and posts or wakes, never calls user code,
// never blocks and never takes a lock that is held while user code runs.
#include <cstdint>
#include <memory>

namespace plat::detail {

class PollSink {
 public:
  virtual ~PollSink() = default;
  // epoll event bits (EPOLLIN, EPOLLOUT, EPOLLRDHUP, EPOLLHUP, EPOLLERR).
  virtual void onPoll(uint32_t events) = 0;
};

// Watches fd for input, output, peer hang-up and errors (edge-triggered) and returns the watch's
// id. The current readiness is reported at once.
uint64_t pollWatch(int fd, std::shared_ptr<PollSink> sink);
// Reports the current readiness again (as if new): for a socket whose handler needs a fresh edge.
void pollRearm(int fd, uint64_t id);
// Ends a watch. The sink may still be running one last onPoll on the poller thread as this
// returns; it is never called after that. Call before closing fd.
void pollUnwatch(int fd, uint64_t id);

}  // namespace plat::detail
