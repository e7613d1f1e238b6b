// The application's loops end when their condition is met, whatever met it: a handler run from a
// sent message (a worker's SendMessage, Synchronize, a thread's OnTerminate) as much as a posted
// one; and a loop whose queue fails ends instead of turning forever.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/virtual_clock.h"
#include "plat/clock.h"
#include "plat/messages.h"
#include "plat/thread.h"
#include "vcl/application.h"
#include "vcl/forms.h"

namespace {

constexpr UINT WM_ANSWER = WM_USER + 78;

class FnThread : public TThread {
 public:
  explicit FnThread(std::function<void(FnThread&)> fn) : TThread(true), fn_(std::move(fn)) {}

 protected:
  void Execute() override { fn_(*this); }

 private:
  std::function<void(FnThread&)> fn_;
};

class ModalLoopsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<hubtest::VirtualClock>();
    plat::setClock(clock_);
  }
  void TearDown() override {
    vcl::resetApplication();
    plat::setClock(nullptr);
  }
  std::shared_ptr<hubtest::VirtualClock> clock_;
};

TEST_F(ModalLoopsTest, ShowModalEndsWhenASentMessageSetsTheResult) {
  // How a worker thread reaches the dialog: each runs the handler inside the modal loop's wait.
  const std::vector<std::pair<std::string, std::function<void(TForm&, FnThread*&)>>> ways = {
      {"SendMessage",
       [](TForm& dialog, FnThread*& t) {
         HWND h = dialog.Handle();
         t = new FnThread([h](FnThread&) { SendMessage(h, WM_ANSWER, 0, 0); });
       }},
      {"Synchronize",
       [](TForm& dialog, FnThread*& t) {
         t = new FnThread(
             [&dialog](FnThread& self) { self.Synchronize([&] { dialog.SetModalResult(mrOk); }); });
       }},
      {"OnTerminate",
       [](TForm& dialog, FnThread*& t) {
         t = new FnThread([](FnThread&) {});
         t->SetOnTerminate([&dialog](TThread*) { dialog.SetModalResult(mrOk); });
       }},
  };
  for (const auto& way : ways) {
    const auto& name = way.first;
    const auto& start = way.second;
    TForm dialog(nullptr);
    FnThread* worker = nullptr;
    dialog.SetMessageHandler(WM_ANSWER, [&](TMessage&) { dialog.SetModalResult(mrOk); });
    // Should the loop miss the result, a far timer ends it with another one.
    dialog.SetMessageHandler(WM_TIMER, [&](TMessage&) {
      if (dialog.ModalResult() == mrNone) dialog.SetModalResult(mrAbort);
    });
    dialog.OnShow = [&](TObject*) {
      SetTimer(dialog.Handle(), 1, 60000);
      start(dialog, worker);
      worker->Start();
    };
    const plat::Ticks t0 = clock_->ticks();
    EXPECT_EQ(dialog.ShowModal(), mrOk) << name;
    EXPECT_EQ(clock_->ticks(), t0) << name;  // ended at once, not by the timer
    KillTimer(dialog.Handle(), 1);
    worker->WaitFor();
    delete worker;
  }
}

TEST_F(ModalLoopsTest, HandleMessageOnAFailedQueueTerminatesAndReports) {
  TApplication app(nullptr);
  std::string reported;
  app.OnException = [&](TObject*, const Exception& e) { reported = e.ClassName(); };
  bool terminated = false;
  // A window torn down at its thread's end: its queue is closed and gets nothing more.
  FnThread t([&](FnThread&) {
    CreateWindowPlat(WindowParams{"TEndingWindow", "", 0, [&](HWND, UINT msg, WPARAM, LPARAM) {
                                    if (msg == WM_DESTROY) {
                                      for (int i = 0; i < 3 && !app.Terminated(); ++i)
                                        app.HandleMessage();
                                      terminated = app.Terminated();
                                    }
                                    return LRESULT(0);
                                  }});
  });
  t.Start();
  t.WaitFor();
  EXPECT_TRUE(terminated);
  EXPECT_EQ(reported, "EOSError");
}

}  // namespace
