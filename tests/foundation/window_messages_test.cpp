// Frame start-up, registered messages, the hidden-window object and the safe main-thread waits.
#include "foundation/messaging/window_messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/virtual_time.h"
#include "foundation/messaging/allocated_win_handle.h"
#include "plat/clock.h"
#include "plat/critical_section.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/sync.h"
#include "plat/thread.h"
#include "rtl/exception.h"
#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/support/form_fixture.h"

namespace {

using hubtest::pumpUntilIdle;

// Stand-ins with the designed class names: only ClassName() matters to the walk.
class TJvWizardExtended : public TWinControl {
 public:
  using TWinControl::TWinControl;
  RTL_CLASS_NAME(TJvWizardExtended, TWinControl)
};
class TWiiMoteEventHandlerComponent : public TWinControl {
 public:
  using TWinControl::TWinControl;
  RTL_CLASS_NAME(TWiiMoteEventHandlerComponent, TWinControl)
};
class TVSI_EmotivComponent : public TWinControl {
 public:
  using TWinControl::TWinControl;
  RTL_CLASS_NAME(TVSI_EmotivComponent, TWinControl)
};
class TVSI_EmoExpressivComponent : public TWinControl {
 public:
  using TWinControl::TWinControl;
  RTL_CLASS_NAME(TVSI_EmoExpressivComponent, TWinControl)
};
class TVSI_StateMachineController : public TWinControl {
 public:
  using TWinControl::TWinControl;
  RTL_CLASS_NAME(TVSI_StateMachineController, TWinControl)
};
// Inherits from a listed class but reports its own name; the walk must skip it, because it
// compares names and not ancestry.
class TJvWizardExtendedDerived : public TJvWizardExtended {
 public:
  using TJvWizardExtended::TJvWizardExtended;
  RTL_CLASS_NAME(TJvWizardExtendedDerived, TJvWizardExtended)
};
// A class whose name differs from a listed one by case only.
class TJvWizardExtendedLower : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::string ClassName() const override { return "TJvWizardextended"; }
};

class TTestHandleObject : public THaveAllocatedWinHandle {
 public:
  RTL_CLASS_NAME(TTestHandleObject, THaveAllocatedWinHandle)
  explicit TTestHandleObject(bool allocate) {
    // Without allocation the object has no window handle, which is the case
    // postFrameStartUpMessage must refuse.
    if (allocate) allocateWindowHandle();
  }
  void onFrameStartUp(TMessage& m) override {
    ++startUps;
    lastWParam = m.WParam;
  }
  void doShutdown() override { ++shutdowns; }
  int startUps = 0;
  int shutdowns = 0;
  WPARAM lastWParam = 0;
};

// Adds to the form fixture a captured debug output and a list in which controls note the start-up
// messages they get.
class WindowMessagesTest : public vcltest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    sink_ = std::make_shared<plat::CapturingDebugSink>();
    previousSink_ = plat::setDebugSink(sink_);
  }
  void TearDown() override {
    // The debug sink is global, so the previous one is put back before the base fixture ends.
    plat::setDebugSink(previousSink_);
    FormTest::TearDown();
  }
  // Records each control's WM_FRAMESTARTUP by name.
  template <class T>
  T* named(const std::string& name, TWinControl* parent = nullptr) {
    T* c = make<T>(parent);
    c->SetName(name);
    c->SetMessageHandler(WM_FRAMESTARTUP, [this, c](TMessage& m) {
      received.push_back(c->Name());
      m.Result = 0;
    });
    return c;
  }

  std::vector<std::string> received;
  std::shared_ptr<plat::CapturingDebugSink> sink_;
  std::shared_ptr<plat::DebugSink> previousSink_;
};

TEST(WindowMessagesBasics, MessageNumbers) {
  // The numbers are fixed offsets from WM_USER, 0x400: 0x40B is WM_USER + 11.
  EXPECT_EQ(WM_FRAMESTARTUP, 0x40Bu);
  EXPECT_EQ(WM_ERROR_TO_MAIN_FORM, 0x40Eu);
  EXPECT_EQ(WM_COMPONENT_LOG_MESSAGE, 0x40Fu);
  EXPECT_EQ(WM_SUBSCRIBE_ALL_MESSAGES, 0x4A2u);
}

TEST(WindowMessagesBasics, RegisteredMessagesAreDistinctAndMatchTheirNames) {
  UINT request = getRequestMessage();
  UINT reply = getReplyMessage();
  UINT gyro = getRecipientCalibrateGyroMessage();
  // Windows hands out registered messages from 0xC000 up, clear of the WM_USER range.
  EXPECT_GE(request, 0xC000u);
  EXPECT_NE(request, reply);
  EXPECT_NE(reply, gyro);
  EXPECT_NE(request, gyro);
  // Registering the same text again returns the same number, so this checks which text each getter
  // uses.
  EXPECT_EQ(RegisterWindowMessage("{ECBZ2Z9E-E48D-4B2Z-90C7-706A8A87923C}"), request);
  EXPECT_EQ(RegisterWindowMessage("{ECBZ2Z9E-E48D-4B2Z-90C7-706A8A87923D}"), reply);
  EXPECT_EQ(RegisterWindowMessage("{EDBZ2Z9E-EA8D-4B1Z-90C7-96A8A873333D}"), gyro);
  EXPECT_EQ(getRequestMessage(), request);  // once per process
}

TEST(WindowMessagesBasics, MainThreadChecks) {
  EXPECT_TRUE(isMainThread());
  EXPECT_FALSE(isNotMainThread());
  // Both start out opposite to the expected values, so a thread body that never ran would be
  // noticed.
  bool otherMain = true, otherNotMain = false;
  std::thread t([&] {
    otherMain = isMainThread();
    otherNotMain = isNotMainThread();
  });
  t.join();
  EXPECT_FALSE(otherMain);
  EXPECT_TRUE(otherNotMain);
}

TEST(WindowMessagesBasics, LibraryLockIsOneRecursiveLock) {
  TCriticalSection& a = libraryCriticalSection();
  EXPECT_EQ(&a, &libraryCriticalSection());
  a.Enter();
  // A second Enter by the owner must not block, and the owner is cleared only after as many Leaves
  // as Enters.
  a.Enter();
  EXPECT_EQ(a.OwningThread(), GetCurrentThreadId());
  a.Leave();
  a.Leave();
  EXPECT_EQ(a.OwningThread(), 0u);
}

// Names match in full and with their case. TFrame is refused here although frames do get the
// message: the walk recognises them apart from this list.
TEST(WindowMessagesBasics, FrameStartUpClassNamesAreExact) {
  for (const char* name :
       {"TJvWizardExtended", "TWiiMoteEventHandlerComponent", "TVSI_EmotivComponent",
        "TVSI_EmoExpressivComponent", "TVSI_StateMachineController"})
    EXPECT_TRUE(isFrameStartUpClassName(name)) << name;
  for (const char* name :
       {"TJvWizardextended", "TJvWizardExtendedDerived", "TFrame", "", "TVSI_Emotiv"})
    EXPECT_FALSE(isFrameStartUpClassName(name)) << name;
}

// The check of the issue: nested frames, the five class names, a subclass and a case variant
// skipped, in tree order.
TEST_F(WindowMessagesTest, FrameStartUpReachesNestedFramesAndListedClassesInTreeOrder) {
  auto* outer = named<TFrame>("outer");
  auto* inner = named<TFrame>("inner", outer);
  named<TJvWizardExtended>("wizard", inner);
  auto* innerPanel = named<TPanel>("innerPanel", outer);
  named<TWiiMoteEventHandlerComponent>("wii", innerPanel);
  auto* panel = named<TPanel>("panel");
  named<TJvWizardExtendedDerived>("derived", panel);
  named<TJvWizardExtendedLower>("lower", panel);
  named<TVSI_EmotivComponent>("emotiv", panel);
  // Made after panel, but nested in inner, so it is reached before wii: the order follows the tree
  // and not creation.
  auto* deepest = named<TFrame>("deepest", inner);
  named<TVSI_EmoExpressivComponent>("expressiv", deepest);
  named<TVSI_StateMachineController>("machine");
  // Would show up in the list if the walk also posted to the control it starts from.
  form->SetMessageHandler(WM_FRAMESTARTUP, [this](TMessage&) { received.push_back("form"); });

  postFrameStartUpMessage(form, 0, 0);
  EXPECT_TRUE(received.empty()) << "posted, not sent";
  pumpUntilIdle();
  // Each control comes before its children. The panels, derived and lower get nothing, yet the
  // walk goes on into the panels, which is how wii and emotiv are reached.
  EXPECT_EQ(received, (std::vector<std::string>{"outer", "inner", "wizard", "deepest", "expressiv",
                                                "wii", "emotiv", "machine"}));
  HWND outerHandle = outer->Handle();
  EXPECT_TRUE(sink_->contains("Posting WM_FRAMESTARTUP message to control/handle: outer/" +
                              std::to_string(outerHandle)));
  EXPECT_FALSE(sink_->contains("control/handle: derived/"));
  EXPECT_FALSE(sink_->contains("control/handle: panel/"));
}

TEST_F(WindowMessagesTest, FrameStartUpPassesWParamAndLParam) {
  auto* frame = make<TFrame>();
  WPARAM wp = 0;
  LPARAM lp = 0;
  frame->SetMessageHandler(WM_FRAMESTARTUP, [&](TMessage& m) {
    wp = m.WParam;
    lp = m.LParam;
  });
  postFrameStartUpToControlTree(form, 7, -9);
  pumpUntilIdle();
  EXPECT_EQ(wp, 7u);
  EXPECT_EQ(lp, -9);
}

TEST_F(WindowMessagesTest, FrameStartUpRefusesAnUnassignedForm) {
  try {
    postFrameStartUpMessage(nullptr, 0, 0);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "(postFrameStartUpMessage) The starting TWinControl is not assigned.");
  }
}

TEST_F(WindowMessagesTest, FrameStartUpReachesHandleObjectsAfterTheTree) {
  IPtr<TTestHandleObject> obj(new TTestHandleObject(true));
  named<TFrame>("frame");
  std::vector<std::string>* log = &received;
  // The object's start-up is recorded in the same list to show the order.
  struct Probe : TTestHandleObject {
    explicit Probe(std::vector<std::string>* l) : TTestHandleObject(true), log(l) {}
    void onFrameStartUp(TMessage& m) override {
      TTestHandleObject::onFrameStartUp(m);
      log->push_back("object");
    }
    std::vector<std::string>* log;
  };
  IPtr<Probe> probe(new Probe(log));
  // The objects are borrowed through get(); the IPtr variables keep them alive until the posted
  // messages have been served.
  postFrameStartUpMessage(form, {probe.get(), obj.get()}, 4, 0);
  pumpUntilIdle();
  EXPECT_EQ(received, (std::vector<std::string>{"frame", "object"}));
  EXPECT_EQ(obj->startUps, 1);
  EXPECT_EQ(obj->lastWParam, 4u);
}

TEST_F(WindowMessagesTest, FrameStartUpRefusesAHandleObjectWithoutWindow) {
  IPtr<TTestHandleObject> obj(new TTestHandleObject(false));
  try {
    postFrameStartUpMessage(form, {obj.get()}, 0, 0);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // The message carries the object's own class name, unlike getName(), which gives the base
    // class name for the same type.
    EXPECT_EQ(e.Message,
              "(postFrameStartUpMessages) Uninitialized window handle found for the custom "
              "allocated window "
              "handle object named: TTestHandleObject");
  }
}

TEST_F(WindowMessagesTest, HandleObjectAnswersEveryMessageWithOne) {
  IPtr<TTestHandleObject> obj(new TTestHandleObject(true));
  HWND h = obj->getWindowHandle();
  ASSERT_NE(h, 0u);
  EXPECT_EQ(obj->getName(), "THaveAllocatedWinHandle");
  // The casts give the braced list one element type. 0xC123 lies in the range of registered
  // messages.
  for (UINT msg : {UINT(WM_USER), UINT(WM_USER + 500), UINT(WM_FRAMESTARTUP), UINT(0xC123)})
    EXPECT_EQ(SendMessage(h, msg, 0, 0), 1) << msg;
  EXPECT_EQ(obj->startUps, 1);
  obj->notifyShutdown();
  obj->notifyShutdown();
  EXPECT_EQ(obj->shutdowns, 2);
  IPtr<IShutdownNotification> intf;
  EXPECT_TRUE(Supports<IShutdownNotification>(static_cast<IPostMessageUserData*>(obj.get()), intf));
  // Both pointers hold a reference, so this one has to be released first or the object, and its
  // window, would survive obj.reset().
  intf.reset();
  obj.reset();
  EXPECT_FALSE(IsWindow(h)) << "the window goes with the object";
}

// --- waits ---

class SafeWaitTest : public vcltest::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // The handler writes to this fixture, so TearDown frees the window before the fixture goes.
    timerWindow_ = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == WM_TIMER) ++ticks;
    });
  }
  void TearDown() override {
    DeallocateHWnd(timerWindow_);
    FormTest::TearDown();
  }
  HWND timerWindow_ = 0;
  int ticks = 0;
};

TEST_F(SafeWaitTest, ConditionTrueAfter300msReturnsTrueWithTimersFiring) {
  // Six ticks could fall due in 300 ms, but Windows merges pending ticks of one timer into a
  // single WM_TIMER, so late service loses some; the test asks for two.
  SetTimer(timerWindow_, 1, 50);
  DWORD start = GetTickCount();
  bool result = waitSafelyFromMainThread(
      5, 100, true, [&](void*) { return GetTickCount() - start >= 300; }, nullptr);
  DWORD elapsed = GetTickCount() - start;
  KillTimer(timerWindow_, 1);
  EXPECT_TRUE(result);
  EXPECT_GE(elapsed, 300u);
  EXPECT_LE(elapsed, 400u);
  // The wake mask leaves timers out: a due tick is served when the sleep ends.
  EXPECT_GE(ticks, 2) << "timers run during the wait";
}

TEST_F(SafeWaitTest, ConditionAlreadyTrueReturnsAtOnce) {
  DWORD start = GetTickCount();
  int calls = 0;
  int context = 5;
  void* seen = nullptr;
  EXPECT_TRUE(waitSafelyFromMainThread(
      1, 100, false,
      [&](void* c) {
        ++calls;
        seen = c;
        return true;
      },
      &context));
  // No time may pass, and the condition is asked just once, with the caller's context pointer
  // handed through.
  EXPECT_EQ(GetTickCount() - start, 0u);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, &context);
}

TEST_F(SafeWaitTest, ConditionNeverTrueReturnsFalseAfterTheRoundedSeconds) {
  DWORD start = GetTickCount();
  EXPECT_FALSE(waitSafelyFromMainThread(
      2, 100, false, [](void*) { return false; }, nullptr));
  DWORD elapsed = GetTickCount() - start;
  // Time is counted in rounded seconds, so 1.5 s can already pass for 2; the bounds allow for that
  // and for a late last check.
  EXPECT_GE(elapsed, 1500u);
  EXPECT_LE(elapsed, 3100u);
}

TEST_F(SafeWaitTest, StopsWhenTheApplicationTerminates) {
  UINT_PTR id = SetTimer(timerWindow_, 2, 200);
  (void)id;
  // Terminates the application from inside the wait: the timer message can only be served by the
  // wait's own message handling.
  HWND quitter = AllocateHWnd([](TMessage& m) {
    if (m.Msg == WM_TIMER) Application->Terminate();
  });
  SetTimer(quitter, 3, 200);
  DWORD start = GetTickCount();
  EXPECT_FALSE(waitSafelyFromMainThread(
      10, 100, true, [](void*) { return false; }, nullptr));
  // Far below the 10 s time-out, so the false result comes from the termination at about 200 ms.
  EXPECT_LE(GetTickCount() - start, 400u);
  KillTimer(quitter, 3);
  KillTimer(timerWindow_, 2);
  DeallocateHWnd(quitter);
}

TEST_F(SafeWaitTest, RefusesBadTimeOutsAndOtherThreads) {
  for (int seconds : {0, -1}) {
    try {
      // The condition is true at once, so the exception shows that the seconds are checked before
      // it is asked.
      waitSafelyFromMainThread(
          seconds, 100, false, [](void*) { return true; }, nullptr);
      FAIL() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message,
                "(waitSafelyFromMainThread) Number of seconds to wait must be at least 1.");
    }
  }
  std::string message;
  std::thread t([&] {
    // An exception leaving a std::thread's function ends the program, so it is caught here and the
    // text is read after the join.
    try {
      waitSafelyFromMainThread(
          1, 100, false, [](void*) { return true; }, nullptr);
    } catch (const Exception& e) {
      message = e.Message;
    }
  });
  t.join();
  EXPECT_EQ(message,
            "(waitSafelyFromMainThread) This function should only be called from the Main Thread.");
}

// A thread that runs until it is terminated, or, when gated, until its gate opens.
class TLoopingThread : public TThread {
 public:
  // The base is always created suspended, because Execute reads gate_, which is set only after the
  // base constructor returns; the thread starts, if wanted, in the body.
  explicit TLoopingThread(HANDLE gate, bool suspended) : TThread(true), gate_(gate) {
    if (!suspended) Start();
  }
  // Waits here, while gate_ and running still exist, since Execute uses them.
  ~TLoopingThread() override { WaitForEnd(); }
  // Finished() turns true before OnTerminate has run: WaitFor serves it.
  void WaitForEnd() {
    // A thread that is still suspended would never end, so it is not waited for. A running one
    // must already have been told to terminate, or have its gate opened, or this blocks.
    if (!Suspended()) WaitFor();
  }

 protected:
  void Execute() override {
    if (gate_) {
      running = true;
      // A gated thread does not look at Terminated(), so it outlasts a request to end and can
      // force a time-out.
      WaitForSingleObject(gate_, INFINITE);
      return;
    }
    while (!Terminated()) Sleep(20);
  }

 public:
  std::atomic<bool> running{false};

 private:
  HANDLE gate_;
};

TEST_F(SafeWaitTest, WaitForThreadToTerminateEndsTheThreadAndKeepsItsHandler) {
  for (bool suspended : {false, true}) {
    SCOPED_TRACE(suspended ? "suspended" : "running");
    TLoopingThread thread(0, suspended);
    int savedCalls = 0;
    bool onMain = false;
    thread.SetOnTerminate([&](TThread*) {
      ++savedCalls;
      onMain = isMainThread();
    });
    // Nothing else starts the suspended thread, so the call itself has to bring it to its end in
    // both cases.
    EXPECT_TRUE(waitForThreadToTerminate(&thread, 5, 100));
    EXPECT_EQ(savedCalls, 1);
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(thread.Terminated());
    // The captured locals were declared after thread and die before it, so no OnTerminate may
    // still be pending when the block ends.
    thread.WaitForEnd();
  }
}

TEST_F(SafeWaitTest, WaitForThreadToTerminateWithoutHandler) {
  TLoopingThread thread(0, false);
  EXPECT_TRUE(waitForThreadToTerminate(&thread, 5, 100));
  thread.WaitForEnd();
}

// The decision of the issue: after a time-out the late end of the thread touches nothing
// freed, and the thread's own handler still runs once.
TEST_F(SafeWaitTest, WaitForThreadToTerminateTimeOutLeavesNoDanglingHandler) {
  HANDLE gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  {
    // The inner block ends the thread before the gate handle is closed.
    TLoopingThread thread(gate, false);
    int savedCalls = 0;
    thread.SetOnTerminate([&](TThread*) { ++savedCalls; });
    // Terminated before it starts, a thread never runs Execute: let it reach the gate first.
    while (!thread.running) std::this_thread::yield();
    DWORD start = GetTickCount();
    EXPECT_FALSE(waitForThreadToTerminate(&thread, 1, 100));
    // One second, again counted with rounding, may end after 500 ms.
    EXPECT_GE(GetTickCount() - start, 500u);
    // The thread is still at the gate, so its handler cannot have run.
    EXPECT_EQ(savedCalls, 0);
    SetEvent(gate);
    thread.WaitForEnd();  // serves the late OnTerminate
    EXPECT_EQ(savedCalls, 1);
  }
  CloseHandle(gate);
}

TEST_F(SafeWaitTest, WaitForThreadToTerminateRefusesAnUnassignedThread) {
  try {
    waitForThreadToTerminate(nullptr, 5, 100);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "(waitForThreadToTerminate) The thread given was unassigned.");
  }
  try {
    // The class checks for null by itself, with its own message, so it refuses a missing thread
    // also when made directly.
    IPtr<TWaitForThreadsToTerminate> w(new TWaitForThreadsToTerminate(nullptr));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "(TWaitForThreadsToTerminate.Create) The thread given to wait for is unassigned.");
  }
}

}  // namespace
