#pragma once
// Helpers of the message-layer tests: a fixture on the virtual clock, a real-time wait that
// pumps, a worker thread that runs jobs on request (and pumps only when a job does), a
// thread-safe log, and a counted object.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/real_time.h"
#include "common/virtual_time.h"
#include "plat/clock.h"
#include "plat/messages.h"
#include "rtl/interfaces.h"

namespace msgtest {

// Installs a virtual clock made on the test thread (the driving thread) and drops whatever the
// test left in the test thread's queue.
class MessagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    time_.emplace();
    clock_ = time_->shared();
  }
  void TearDown() override {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    time_.reset();
  }
  std::optional<hubtest::VirtualTime> time_;
  std::shared_ptr<hubtest::VirtualClock> clock_;
};


// Lines appended from any thread.
class Log {
 public:
  void add(const std::string& s) {
    std::lock_guard lk(m_);
    lines_.push_back(s);
  }
  std::vector<std::string> lines() const {
    std::lock_guard lk(m_);
    return lines_;
  }
  size_t size() const {
    std::lock_guard lk(m_);
    return lines_.size();
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> lines_;
};

// A thread that runs jobs in order. Between jobs it blocks in a clock wait that is not a pump,
// so its queue is served only by what a job does.
class Worker {
 public:
  Worker() : thread_([this] { loop(); }) {
    std::unique_lock lk(m_);
    started_.wait(lk, [&] { return tid_ != 0; });
  }
  ~Worker() { join(); }
  DWORD tid() const { return tid_; }

  // Queues a job and returns at once.
  void post(std::function<void()> job) {
    {
      std::lock_guard lk(m_);
      jobs_.push_back(std::move(job));
      ++queued_;
    }
    plat::wakeWaiters(cv_);
  }
  // Waits (real time) until every queued job has run.
  bool waitIdle(int ms = 10000) {
    return hubtest::eventually(
        [&] {
          std::lock_guard lk(m_);
          return done_ == queued_;
        },
        ms);
  }
  // Runs a job on the worker and waits for it.
  void call(std::function<void()> job) {
    post(std::move(job));
    ASSERT_TRUE(waitIdle());
  }
  // Makes the thread end after its queued jobs (its exit handlers run); the destructor joins.
  void finish() {
    {
      std::lock_guard lk(m_);
      stop_ = true;
    }
    plat::wakeWaiters(cv_);
  }
  void join() {
    finish();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void loop() {
    // Known to plat (and given its queue) before its id is out: a post to that id succeeds at
    // once, and the clock sees this thread from the start.
    MSG m;
    PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);
    {
      std::lock_guard lk(m_);
      tid_ = GetCurrentThreadId();
    }
    started_.notify_all();
    std::unique_lock lk(m_);
    for (;;) {
      plat::clock().waitUntil(lk, cv_, plat::kNever, [&] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lk.unlock();
      job();
      lk.lock();
      ++done_;
    }
  }

  std::mutex m_;
  std::condition_variable_any cv_;
  std::condition_variable_any started_;
  std::deque<std::function<void()>> jobs_;
  size_t queued_ = 0, done_ = 0;
  bool stop_ = false;
  DWORD tid_ = 0;
  std::thread thread_;
};

// Counts live instances, so a test sees exactly when the last reference went.
class Counted : public TInterfacedObject {
 public:
  explicit Counted(std::atomic<int>& live) : live_(live) { ++live_; }
  ~Counted() override { --live_; }

 private:
  std::atomic<int>& live_;
};

// The reference count of a Counted behind an interface (-1 for anything else).
inline int refCount(IInterface* p) {
  auto* c = dynamic_cast<Counted*>(p);
  return c ? c->RefCount() : -1;
}

// Takes over the reference a posted message carries.
inline IPtr<IInterface> adoptPosted(LPARAM lp) {
  return IPtr<IInterface>::adopt(AdoptMessageReference(lp));
}

}  // namespace msgtest
