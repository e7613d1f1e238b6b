// The thread base: its loop, the display of its fatal exception on the GUI thread, the quiet end
// on an abort and its traces.
#include "foundation/threads/thread_extended.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/pumps.h"
#include "common/real_time.h"
#include "plat/clock.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/application.h"

namespace {

RTL_DECLARE_EXCEPTION(ETestAbort, EAbort)

// Runs `round` as doExecute and counts the rounds.
class TTestThread : public TThreadExtended {
 public:
  RTL_CLASS_NAME(TTestThread, TThreadExtended)
  explicit TTestThread(std::function<void(int)> round)
      : TThreadExtended(true, "TTestThread"), round_(std::move(round)) {}
  ~TTestThread() override { endThread(); }
  std::atomic<int> rounds{0};
  // Runs on the thread as its end begins (Finished() is true by then), before OnTerminate.
  std::function<void()> atEnd;

 protected:
  void doExecute() override { round_(++rounds); }
  void DoTerminate() override {
    if (atEnd) atEnd();
    TThreadExtended::DoTerminate();
  }

 private:
  std::function<void(int)> round_;
};

struct Shown {
  std::string className;
  std::string message;
  bool onMainThread = false;
  bool threadHadExited = true;
};

class ThreadExtendedTest : public msgtest::MessagingTest {
 protected:
  void SetUp() override {
    msgtest::MessagingTest::SetUp();
    previous_ = plat::setDebugSink(sink_);
    Application->OnShowException = [this](const Exception& e) {
      shown.push_back({e.ClassName(), e.Message, IsMainThread(), thread && thread->exited()});
    };
  }
  void TearDown() override {
    delete thread;
    vcl::resetApplication();
    plat::setDebugSink(previous_);
    msgtest::MessagingTest::TearDown();
  }
  void run(std::function<void(int)> round) {
    thread = new TTestThread(std::move(round));
    thread->Start();
    thread->WaitFor();  // serves the thread's synchronised calls
  }
  std::string idText() const { return IntToHex(int64_t(thread->ThreadID()), 8); }
  std::vector<std::string> executeTraces() const {
    return {"Calling EXECUTE method for thread of class name: TTestThread, thread ID: " + idText(),
            "Exiting ThreadExtended:Execute loop.",
            "Thread exiting.  Class name: TTestThread, thread ID: " + idText()};
  }
  bool traced(const std::vector<std::string>& expected) const {
    // `expected` appears in order among the lines.
    auto lines = sink_->lines();
    size_t at = 0;
    for (const auto& line : lines)
      if (at < expected.size() && line == expected[at]) ++at;
    return at == expected.size();
  }

  std::shared_ptr<plat::CapturingDebugSink> sink_ = std::make_shared<plat::CapturingDebugSink>();
  std::shared_ptr<plat::DebugSink> previous_;
  std::vector<Shown> shown;
  TTestThread* thread = nullptr;
};

TEST_F(ThreadExtendedTest, CreationSetsNameFlagAndTraces) {
  thread = new TTestThread([](int) {});
  EXPECT_EQ(thread->name(), "(Not set yet).");
  EXPECT_FALSE(thread->exited());
  EXPECT_EQ(sink_->lines(), std::vector<std::string>{"Creating thread of class name: TTestThread"});
  thread->setName("worker 1");
  EXPECT_EQ(thread->name(), "worker 1");
}

TEST_F(ThreadExtendedTest, NonAbortExceptionIsShownOnTheGuiThreadAndEndsTheLoop) {
  run([](int round) {
    if (round == 3) throw EConvertError("(TTestThread.doExecute) bad round");
  });
  EXPECT_EQ(thread->rounds.load(), 3);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].className, "EConvertError");
  EXPECT_EQ(shown[0].message, "(TTestThread.doExecute) bad round");
  EXPECT_TRUE(shown[0].onMainThread);
  EXPECT_FALSE(shown[0].threadHadExited);  // the thread waits for the display
  EXPECT_TRUE(thread->exited());
  EXPECT_EQ(thread->FatalException(), nullptr);  // handled, not escaped from Execute
  EXPECT_TRUE(traced(executeTraces()));
}

TEST_F(ThreadExtendedTest, ExceptionOutsideTheRuntimeIsShownWithItsText) {
  run([](int) { throw std::runtime_error("disk on fire"); });
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message, "disk on fire");
  EXPECT_TRUE(thread->exited());
}

TEST_F(ThreadExtendedTest, AbortFamilyEndsTheThreadQuietly) {
  const std::vector<std::function<void()>> aborts = {
      [] { Abort(); },
      [] { throw ETestAbort("(TTestThread.doExecute) stop"); },
  };
  for (size_t i = 0; i < aborts.size(); ++i) {
    SCOPED_TRACE(i);
    sink_->clear();
    delete thread;
    thread = nullptr;
    run([&](int round) {
      if (round == 2) aborts[i]();
    });
    EXPECT_EQ(thread->rounds.load(), 2);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(thread->exited());
    EXPECT_EQ(thread->FatalException(), nullptr);
    EXPECT_TRUE(traced(executeTraces()));
  }
}

TEST_F(ThreadExtendedTest, TerminateEndsTheLoopBetweenRounds) {
  thread = new TTestThread([](int) { std::this_thread::yield(); });
  thread->Start();
  ASSERT_TRUE(hubtest::eventually([&] { return thread->rounds.load() >= 5; }));
  EXPECT_FALSE(thread->exited());
  thread->Terminate();
  thread->WaitFor();
  EXPECT_TRUE(thread->exited());
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(traced(executeTraces()));
}

TEST_F(ThreadExtendedTest, TerminatedBeforeStartRunsNoRound) {
  thread = new TTestThread([](int) { throw Exception("never"); });
  thread->Terminate();
  thread->Start();
  thread->WaitFor();
  EXPECT_EQ(thread->rounds.load(), 0);
  EXPECT_TRUE(shown.empty());
}

TEST_F(ThreadExtendedTest, DestructionTraces) {
  run([](int) { Abort(); });
  sink_->clear();
  delete thread;
  thread = nullptr;
  EXPECT_EQ(sink_->lines(),
            (std::vector<std::string>{"Destroying thread of class name: TTestThread",
                                      "(ThreadExtended:Destroy) in handler."}));
}

// The thread's end (DoTerminate, which runs OnTerminate on the GUI thread) comes after Finished()
// has turned true. A thread destroyed in between, on the GUI thread or on another, is waited for
// until that end is over: its OnTerminate sees the whole thread, not what is left of it halfway
// through its destruction.
TEST_F(ThreadExtendedTest, DestroyedWhileItsEndRunsWaitsForThatEnd) {
  for (bool onGuiThread : {true, false}) {
    SCOPED_TRACE(onGuiThread ? "destroyed on the GUI thread" : "destroyed on another thread");
    thread = new TTestThread([](int) { Abort(); });
    std::promise<void> ending;
    thread->atEnd = [&] { ending.set_value(); };
    std::string seenClass;
    thread->SetOnTerminate([&](TThread* sender) { seenClass = sender->ClassName(); });
    thread->Start();
    // The thread now waits in its end for the GUI thread, which serves nothing yet.
    ending.get_future().wait();
    ASSERT_TRUE(thread->Finished());
    if (onGuiThread) {
      delete thread;
    } else {
      std::atomic<bool> destroyed{false};
      std::thread destroyer([&] {
        delete thread;
        destroyed.store(true);
        PostThreadMessage(MainThreadID(), WM_NULL, 0, 0);
      });
      EXPECT_TRUE(hubtest::serveUntil([&] { return destroyed.load(); }));
      destroyer.join();
    }
    thread = nullptr;
    EXPECT_EQ(seenClass, "TTestThread");
  }
}

TEST_F(ThreadExtendedTest, DisplayFailureStillEndsTheThreadInOrder) {
  Application->OnShowException = [](const Exception&) { throw Exception("display broken"); };
  run([](int) { throw Exception("first"); });
  EXPECT_TRUE(thread->exited());
  ASSERT_NE(thread->FatalException(), nullptr);
  EXPECT_EQ(thread->FatalException()->Message, "display broken");
  EXPECT_TRUE(traced(executeTraces()));
}

}  // namespace
