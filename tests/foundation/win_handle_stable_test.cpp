// The stable hidden window: when it is made, how its procedure forwards and answers, the end of
// forwarding at shut-down and the refusal off the main thread.
#include "foundation/messaging/win_handle_stable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/messaging/object_registry.h"
#include "plat/clock.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "rtl/exception.h"
#include "vcl/application.h"
#include "vcl/forms.h"

namespace {

// Lets a test put the component in design mode.
class TDesignableWinHandleStable : public TWinHandleStable {
 public:
  using TWinHandleStable::TWinHandleStable;
  void setDesigning(bool on) { SetComponentState(csDesigning, on); }
};

class WinHandleStableTest : public msgtest::MessagingTest {
 protected:
  // Tests that free the component themselves set the pointer to null, which makes this delete do
  // nothing. The component goes first, before the application and the message fixture it works
  // with are reset.
  void TearDown() override {
    delete stable;
    vcl::resetApplication();
    msgtest::MessagingTest::TearDown();
  }
  // Records every message the handler sees and answers with `answer` (left alone when < 0).
  void recordInto(std::vector<UINT>& seen, LRESULT answer) {
    // The vector is captured by reference and the answer by value, so the vector must live as long
    // as messages can reach the handler.
    stable->OnWndProc = [&seen, answer](TMessage& m) {
      seen.push_back(m.Msg);
      if (answer >= 0) m.Result = answer;
    };
  }
  TDesignableWinHandleStable* stable = new TDesignableWinHandleStable(nullptr);
};

TEST_F(WinHandleStableTest, RunTimeMakesTheWindowOnFirstUseAndKeepsIt) {
  HWND h = stable->winHandle_stable();
  ASSERT_NE(h, HWND(0));
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(stable->GetwinHandle_stable(), h);
  // Windows runs a window's procedure on the thread that made the window, so the first caller
  // decides where messages are handled.
  EXPECT_EQ(GetWindowThreadProcessId(h, nullptr), GetCurrentThreadId());
}

TEST_F(WinHandleStableTest, DesignTimeAnswersZeroAndLoadingMakesNoWindow) {
  stable->setDesigning(true);
  EXPECT_EQ(stable->winHandle_stable(), HWND(0));
  // Ending the load would make the window at run time; in design mode it must not, and the handle
  // stays 0.
  stable->BeginLoading();
  stable->EndLoading();
  EXPECT_EQ(stable->winHandle_stable(), HWND(0));
}

TEST_F(WinHandleStableTest, WhileLoadingAnswersZeroAndLoadedMakesTheWindow) {
  std::vector<UINT> seen;
  recordInto(seen, 1);
  stable->BeginLoading();
  EXPECT_EQ(stable->winHandle_stable(), HWND(0));
  stable->EndLoading();
  HWND h = stable->winHandle_stable();
  ASSERT_NE(h, HWND(0));
  ASSERT_TRUE(PostMessage(h, WM_USER + 7, 0, 0));
  plat::ProcessPendingMessages();
  EXPECT_EQ(seen, std::vector<UINT>{WM_USER + 7});
}

TEST_F(WinHandleStableTest, HandlerSeesPostedMessagesWithTheirParameters) {
  TMessage got;
  stable->OnWndProc = [&](TMessage& m) {
    got = m;
    m.Result = 1;
  };
  ASSERT_TRUE(PostMessage(stable->winHandle_stable(), WM_USER + 1, 7, 9));
  plat::ProcessPendingMessages();
  EXPECT_EQ(got.Msg, WM_USER + 1);
  EXPECT_EQ(got.WParam, WPARAM(7));
  EXPECT_EQ(got.LParam, LPARAM(9));
}

// WM_GETTEXTLENGTH's default answer is the title's length (5), which tells it from the handler's.
TEST_F(WinHandleStableTest, ResultOneKeepsTheDefaultOutAnyOtherGetsTheDefaultResult) {
  struct Case {
    LRESULT handlerResult;  // < 0: the handler leaves Result alone
    LRESULT expected;
  };
  // With the title hello, 1 is kept as it stands, while 42 is replaced by the default answer 5, as
  // are 0 and an untouched Result.
  const Case cases[] = {{1, 1}, {42, 5}, {0, 5}, {-1, 5}};
  HWND h = stable->winHandle_stable();
  ASSERT_TRUE(SetWindowTextPlat(h, "hello"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handlerResult);
    std::vector<UINT> seen;
    recordInto(seen, c.handlerResult);
    EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), c.expected);
    // The handler runs once even where its answer is dropped.
    EXPECT_EQ(seen.size(), 1u);
  }
}

TEST_F(WinHandleStableTest, WithoutHandlerEveryMessageGetsTheDefault) {
  HWND h = stable->winHandle_stable();
  ASSERT_TRUE(SetWindowTextPlat(h, "abc"));
  EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 3);
}

TEST_F(WinHandleStableTest, AfterShutdownNotificationMessagesReachTheWindowButNotTheHandler) {
  std::vector<UINT> seen;
  recordInto(seen, 1);
  HWND h = stable->winHandle_stable();
  // The final list holds only WM_GETTEXTLENGTH although the handler is already set, so setting the
  // title must not reach the handler as a message.
  ASSERT_TRUE(SetWindowTextPlat(h, "hello"));
  EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 1);
  IPtr<IShutdownNotification> notify;
  ASSERT_TRUE(Supports<IShutdownNotification>(static_cast<TComponent*>(stable), notify));
  notify->notifyShutdown();
  EXPECT_TRUE(stable->cleanedUp());
  // The answer moves from the handler's 1 to the default 5: the window lives on, but forwarding
  // has stopped.
  EXPECT_EQ(SendMessage(h, WM_GETTEXTLENGTH, 0, 0), 5);
  ASSERT_TRUE(PostMessage(h, WM_USER + 2, 0, 0));
  plat::ProcessPendingMessages();
  notify->notifyShutdown();  // a second notification is harmless
  EXPECT_EQ(seen, std::vector<UINT>{WM_GETTEXTLENGTH});
  EXPECT_TRUE(IsWindow(h));
}

TEST_F(WinHandleStableTest, ProgramCleanUpReachesAComponentOfAForm) {
  TForm* form = nullptr;
  Application->CreateForm(form);
  auto* owned = new TWinHandleStable(form);
  int calls = 0;
  owned->OnWndProc = [&](TMessage& m) {
    ++calls;
    m.Result = 1;
  };
  HWND h = owned->winHandle_stable();
  SendMessage(h, WM_USER, 0, 0);
  ASSERT_EQ(calls, 1);
  // The array of registered objects is empty, so the clean-up can find the component only through
  // the application's form and what that form owns.
  cleanUpApplication(TDynamicRegObjHolderArray{});
  EXPECT_TRUE(owned->cleanedUp());
  SendMessage(h, WM_USER, 0, 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(WinHandleStableTest, RefusesToRunOffTheMainThread) {
  int calls = 0;
  stable->OnWndProc = [&](TMessage& m) {
    ++calls;
    m.Result = 1;
  };
  std::string error;
  HWND h = 0;
  {
    msgtest::Worker worker;
    // A window made on the worker belongs to it: its procedure runs there.
    worker.call([&] {
      // First use happens here, so the worker owns the window. SendMessage to a window of the
      // calling thread runs the procedure directly, which lets its exception reach this catch.
      h = stable->winHandle_stable();
      try {
        SendMessage(h, WM_USER, 0, 0);
      } catch (const Exception& e) {
        error = e.Message;
      }
    });
    // Freed on the main thread while the worker still lives: the window no longer calls in.
    delete stable;
    stable = nullptr;
    // The handle still belongs to the worker, but the component behind it is gone; this send must
    // not reach the freed object.
    worker.call([&] { SendMessage(h, WM_USER, 0, 0); });
  }
  EXPECT_EQ(
      error,
      "(TWinHandleStable.myWndProc) The current execution context is not the main VCL thread.");
  // The thread check comes before the handler, so the handler never ran.
  EXPECT_EQ(calls, 0);
}

TEST_F(WinHandleStableTest, DestroyReleasesTheWindow) {
  HWND h = stable->winHandle_stable();
  ASSERT_TRUE(IsWindow(h));
  delete stable;
  stable = nullptr;
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
}

TEST_F(WinHandleStableTest, FreedWithItsOwner) {
  TForm* form = Construct<TForm>(nullptr);
  auto* owned = new TWinHandleStable(form);
  HWND h = owned->winHandle_stable();
  // Freeing the form frees the components it owns, and the window has to go with them.
  form->Free();
  EXPECT_FALSE(IsWindow(h));
}

}  // namespace
