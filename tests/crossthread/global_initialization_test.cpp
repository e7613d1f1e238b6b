// The start-up barrier: the poll over the application's showing forms, completion on the tick
// that finds everyone ready (handler and message 1216), the time-out with pending participants
// (a failure and a message box naming them), a time-out after everyone reported in (a success),
// a time-out handled by the owner, the refusals, the process-wide barrier and the component.
#include "crossthread/global_initialization.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "crossthread/global_initialization_component.h"
#include "foundation/system/global_initialization_poll.h"
#include "foundation/system/needs_global_initialization.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "requests/request_result_manager.h"
#include "requests/request_table.h"
#include "requests/support/rrm_manager_fixture.h"
#include "rtl/exception.h"
#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/support/scoped_dialog_script.h"

namespace {

using hubtest::pumpUntilIdle;

using Names = std::vector<std::string>;

const char* const kFailureText =
    "(TGlobalInitializationObject.waitForGlobalInitializationRR) Global initialization failed.  "
    "The following objects have not reported in yet: ";

// A participant: a windowed control that reports in when told to.
class TFakeParticipant : public TCustomControl, public virtual INeedsGlobalInitialization {
 public:
  explicit TFakeParticipant(TComponent* owner) : TCustomControl(owner) {}
  RTL_CLASS_NAME(TFakeParticipant, TCustomControl)
  bool isInitialized() override { return ready; }
  bool ready = false;
};

// The same interface on a component that is no windowed control.
class TFakeNonWindowedParticipant : public TComponent, public virtual INeedsGlobalInitialization {
 public:
  explicit TFakeNonWindowedParticipant(TComponent* owner) : TComponent(owner) {}
  bool isInitialized() override { return false; }
};

Names namesOf(const TDynamicWinControlsArray& controls) {
  Names names;
  for (const TWinControl* control : controls) names.push_back(control->Name());
  return names;
}

// The manager's fixture (virtual clock, request result manager, loop errors and the application's
// exceptions collected) with a window for 1216 and a showing and a hidden form.
class GlobalInitializationTest : public rrmtest::ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    window = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == WM_GLOBAL_INITIALIZATION_COMPLETE)
        events.push_back("1216(" + std::to_string(m.WParam) + "," + std::to_string(m.LParam) + ")");
    });
    Application->CreateForm(shown);
    shown->SetName("frmShown");
    shown->Show();
    Application->CreateForm(hidden);
    hidden->SetName("frmHidden");
  }
  void TearDown() override {
    pumpUntilIdle();
    finalizeGlobalInitializationObject();  // before the manager it may hold goes
    DeallocateHWnd(window);
    ManagerTest::TearDown();
  }

  TFakeParticipant* participant(TComponent* owner, TWinControl* parent, const std::string& name) {
    auto* p = new TFakeParticipant(owner);
    p->SetName(name);
    if (parent) p->SetParent(parent);
    return p;
  }
  IPtr<IManageRequestSteps> rrm() { return IPtr<IManageRequestSteps>(manager); }

  // Handlers that write what they were called with into events.
  TGlobalInitCompleteProc onComplete() {
    return [this](TObject*) { events.push_back("complete"); };
  }
  TGlobalInitTimerProc onTimer() {
    return [this](TObject*, int32_t timeOutSeconds, const TDynamicWinControlsArray& pending,
                  int32_t remainingSeconds) {
      events.push_back("timer(" + std::to_string(timeOutSeconds) + "," +
                       std::to_string(pending.size()) + "," + std::to_string(remainingSeconds) +
                       ")");
    };
  }

  void advanceSeconds(int seconds) {
    clock_->advance(plat::Ticks(seconds) * 1000);
    pumpUntilIdle();
  }
  // Request IDs of the barrier's steps still in the global table.
  Names barrierSteps() {
    Names ids;
    TDynamicChainletsIntfArray chainlets;
    table->getAllChainlets(chainlets);
    for (const auto& chainlet : chainlets) {
      TDynamicStringArray members;
      chainlet->getRequestIDs(members);
      for (const auto& id : members) {
        IPtr<IRequestStep> step;
        table->find(id, step);
        if (step && step->getRequestType() == "GLOBAL_INITIALIZATION") ids.push_back(id);
      }
    }
    return ids;
  }
  IPtr<IRequestStep> barrierStep() {
    Names ids = barrierSteps();
    EXPECT_EQ(ids.size(), 1u);
    IPtr<IRequestStep> step;
    if (!ids.empty()) table->find(ids[0], step);
    return step;
  }

  HWND window = 0;
  TForm* shown = nullptr;
  TForm* hidden = nullptr;
  Names events;
};

// ---- the poll ----

TEST_F(GlobalInitializationTest, PollCountsPendingWindowedParticipantsOnShowingFormsOwnOnesFirst) {
  TFakeParticipant* outer = participant(shown, shown, "outerPart");
  participant(outer, outer, "innerPart");  // owned by outer: found before it
  participant(shown, shown, "readyPart")->ready = true;
  participant(hidden, hidden, "hiddenPart");
  new TFakeNonWindowedParticipant(shown);
  (new TCustomControl(shown))->SetName("notAParticipant");

  TDynamicWinControlsArray pending{outer};  // the poll empties the list first
  EXPECT_FALSE(areAllComponentsInitialized(pending));
  EXPECT_EQ(namesOf(pending), (Names{"innerPart", "outerPart"}));

  // A form that begins to show brings its participants in; one that hides takes them out.
  hidden->Show();
  shown->Hide();
  EXPECT_FALSE(areAllComponentsInitialized(pending));
  EXPECT_EQ(namesOf(pending), (Names{"hiddenPart"}));

  // The walk below one component only.
  shown->Show();
  TDynamicWinControlsArray below;
  findUninitializedComponents(outer, below);
  EXPECT_EQ(namesOf(below), (Names{"innerPart"}));
  findUninitializedComponents(nullptr, below);
  EXPECT_EQ(below.size(), 1u);

  hidden->Hide();
  outer->ready = true;
  dynamic_cast<TFakeParticipant*>(outer->FindComponent("innerPart"))->ready = true;
  EXPECT_TRUE(areAllComponentsInitialized(pending));
  EXPECT_TRUE(pending.empty());
}

// ---- completion ----

TEST_F(GlobalInitializationTest, ParticipantsReadyAfterTwoTicksCompleteWithHandlerAndMessage1216) {
  vcl::ScopedDialogScript dialogs;  // no dialog may come
  TFakeParticipant* a = participant(shown, shown, "partA");
  TFakeParticipant* b = participant(shown, shown, "partB");
  Names progress;
  IPtr<TGlobalInitializationObject> barrier(new TGlobalInitializationObject(
      rrm(), nullptr, onTimer(), [&](const std::string& msg) { progress.push_back(msg); }, 10,
      window, onComplete()));
  barrier->waitForGlobalInitialization();
  EXPECT_TRUE(barrier->getStarted());
  IPtr<IRequestStep> step = barrierStep();
  ASSERT_TRUE(step);
  EXPECT_EQ(step->getDescription(), "Waiting for global initialization");
  step->notifyWarning("still waiting");  // the step's warnings are the barrier's progress
  EXPECT_EQ(progress, (Names{"still waiting"}));
  step.reset();

  advanceSeconds(2);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(namesOf(barrier->getPendingWinControls()), (Names{"partA", "partB"}));
  EXPECT_FALSE(barrier->holdsRequestResultManager());  // released at the first tick

  a->ready = true;
  b->ready = true;
  advanceSeconds(1);
  // The timer handler once, on the completing tick, with nothing pending and 7 s left.
  EXPECT_EQ(events, (Names{"timer(10,0,7)", "complete", "1216(0,0)"}));
  EXPECT_TRUE(barrierSteps().empty());

  advanceSeconds(15);  // nothing follows: no second completion, no time-out
  EXPECT_EQ(events.size(), 3u);
  EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
}

TEST_F(GlobalInitializationTest, FirstTickCompletesWhenNoParticipantIsOnAShowingForm) {
  vcl::ScopedDialogScript dialogs;
  participant(hidden, hidden, "hiddenPart");
  struct Case {
    const char* what;
    bool withHandler;
    bool withWindow;
    Names expected;
  };
  const Case cases[] = {
      {"handler and window", true, true, {"timer(5,0,4)", "complete", "1216(0,0)"}},
      {"window only", false, true, {"timer(5,0,4)", "1216(0,0)"}},
      {"handler only", true, false, {"timer(5,0,4)", "complete"}},
  };
  for (const Case& c : cases) {
    events.clear();
    IPtr<IGlobalInitialization> barrier(new TGlobalInitializationObject(
        rrm(), nullptr, onTimer(), nullptr, 5, c.withWindow ? window : 0,
        c.withHandler ? onComplete() : nullptr));
    barrier->waitForGlobalInitialization();
    advanceSeconds(1);
    EXPECT_EQ(events, c.expected) << c.what;
    EXPECT_TRUE(barrierSteps().empty()) << c.what;
  }
  EXPECT_TRUE(loopErrors.empty());
}

// ---- time-out ----

TEST_F(GlobalInitializationTest, TimeOutWithPendingParticipantsFailsAndNamesThemToTheUser) {
  participant(shown, shown, "frameSkypeLink");
  TFakeParticipant* ready = participant(shown, shown, "frameRovio");
  participant(shown, shown, "wizardEmotiv");
  participant(hidden, hidden, "frameHidden");
  ready->ready = true;
  vcl::ScopedDialogScript dialogs;
  dialogs.expect(vcl::applicationTitle())
      .kind(vcl::DialogKind::ShowMessage)
      .withText(std::string(kFailureText) + "frameSkypeLink, wizardEmotiv");

  Names timedOut;
  IPtr<IGlobalInitialization> barrier(new TGlobalInitializationObject(
      rrm(),
      [&](TObject*, const TDynamicWinControlsArray& pending, bool& bDefaultErrorHandling) {
        timedOut = namesOf(pending);
        EXPECT_TRUE(bDefaultErrorHandling);
      },
      onTimer(), nullptr, 3, window, onComplete()));
  barrier->waitForGlobalInitialization();
  advanceSeconds(3);
  EXPECT_TRUE(dialogs.shown().empty());  // the countdown has not run out yet
  advanceSeconds(1);
  EXPECT_EQ(timedOut, (Names{"frameSkypeLink", "wizardEmotiv"}));
  EXPECT_EQ(dialogs.shown().size(), 1u);
  EXPECT_TRUE(events.empty());  // no timer handler, no completion, no 1216
  EXPECT_TRUE(barrierSteps().empty());
  // A real failure: the step's time-out reaches the application's handler.
  ASSERT_EQ(loopErrors.size(), 1u);
  EXPECT_NE(loopErrors[0].find("OnTimeOut"), std::string::npos) << loopErrors[0];
  EXPECT_NE(loopErrors[0].find("GLOBAL_INITIALIZATION"), std::string::npos) << loopErrors[0];

  advanceSeconds(10);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST_F(GlobalInitializationTest, ParticipantReportingInAfterTheTimeOutStillGetsItsFailureBox) {
  // It reports in between the time-out and the failure that the time-out sends: the failure
  // is real, and the box names those the wait timed out on.
  TFakeParticipant* slow = participant(shown, shown, "slowPart");
  vcl::ScopedDialogScript dialogs;
  dialogs.expect(vcl::applicationTitle()).withText(std::string(kFailureText) + "slowPart");
  IPtr<IGlobalInitialization> barrier(new TGlobalInitializationObject(
      rrm(), [&](TObject*, const TDynamicWinControlsArray&, bool&) { slow->ready = true; },
      onTimer(), nullptr, 1, window, onComplete()));
  barrier->waitForGlobalInitialization();
  advanceSeconds(2);
  EXPECT_EQ(dialogs.shown().size(), 1u);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(barrierSteps().empty());
}

TEST_F(GlobalInitializationTest, TimeOutAfterEveryoneReportedInCompletesAsSuccess) {
  vcl::ScopedDialogScript dialogs;  // no failure box
  TFakeParticipant* late = participant(shown, shown, "latePart");
  bool timeOutHandlerCalled = false;
  IPtr<IGlobalInitialization> barrier(new TGlobalInitializationObject(
      rrm(), [&](TObject*, const TDynamicWinControlsArray&, bool&) { timeOutHandlerCalled = true; },
      onTimer(), nullptr, 2, window, onComplete()));
  barrier->waitForGlobalInitialization();
  advanceSeconds(2);  // both ticks found it pending
  EXPECT_TRUE(events.empty());
  late->ready = true;  // after the last tick, before the time-out
  advanceSeconds(1);
  EXPECT_FALSE(timeOutHandlerCalled);
  EXPECT_EQ(events, (Names{"complete", "1216(0,0)"}));
  EXPECT_TRUE(barrierSteps().empty());
  EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
}

TEST_F(GlobalInitializationTest, TimeOutHandledByTheOwnerEndsTheWaitQuietly) {
  vcl::ScopedDialogScript dialogs;  // no failure box
  participant(shown, shown, "stuckPart");
  int handled = 0;
  IPtr<IGlobalInitialization> barrier(new TGlobalInitializationObject(
      rrm(),
      [&](TObject*, const TDynamicWinControlsArray&, bool& bDefaultErrorHandling) {
        ++handled;
        bDefaultErrorHandling = false;
      },
      onTimer(), nullptr, 1, window, onComplete()));
  barrier->waitForGlobalInitialization();
  advanceSeconds(2);
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
  // The step is gone too, so no later failure (a shut-down) can bring the box up.
  EXPECT_TRUE(barrierSteps().empty());
  manager->notifyShutdown();
  advanceSeconds(5);
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(events.empty());
}

// ---- refusals and the result handler ----

TEST_F(GlobalInitializationTest, RefusalsAtCreationAndOfAWaitWithoutManager) {
  const std::string noHandler =
      "(TGlobalInitializationObject.Create) The on-initialization-complete handler can not be "
      "unassigned if the main form window handle is not set.";
  const std::string tooShort =
      "(createGlobalInitializationObjectObject) Wait time is less than 1 second.";
  struct Case {
    bool withHandler;
    HWND window;
    int32_t seconds;
    std::string raised;
  };
  const Case cases[] = {
      {false, 0, 5, noHandler},       {false, 0, 0, noHandler},
      {true, 0, 0, tooShort},         {false, window, -1, tooShort},
      {true, 0, 1, "<no exception>"}, {false, window, 1, "<no exception>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raisedMessage([&] {
                IPtr<IGlobalInitialization> barrier(new TGlobalInitializationObject(
                    rrm(), nullptr, nullptr, nullptr, c.seconds, c.window,
                    c.withHandler ? onComplete() : nullptr));
              }),
              c.raised)
        << c.seconds;
  }

  // Once the manager is released (here by the shut-down notification) a wait is refused.
  IPtr<TGlobalInitializationObject> barrier(
      new TGlobalInitializationObject(rrm(), nullptr, nullptr, nullptr, 5, window, nullptr));
  barrier->notifyShutdown();
  EXPECT_FALSE(barrier->holdsRequestResultManager());
  EXPECT_EQ(raisedMessage([&] { barrier->waitForGlobalInitialization(); }),
            "(TRequestStep.Create) The request step manager interface object is unnassigned.");
  EXPECT_FALSE(barrier->getStarted());
  EXPECT_TRUE(barrierSteps().empty());

  // The result handler knows two kinds of notification.
  EXPECT_EQ(
      raisedMessage([&] { barrier->waitForGlobalInitializationRR(nullptr, nullptr, rrDoNothing); }),
      "(TGlobalInitializationObject.waitForGlobalInitializationRR) Unknown request/result "
      "notification type.");
  barrier->waitForGlobalInitializationRR(nullptr, nullptr, rrSendResult);
  pumpUntilIdle();
  EXPECT_EQ(events, (Names{"1216(0,0)"}));
}

// ---- the process-wide barrier ----

TEST_F(GlobalInitializationTest, ProcessWideBarrierIsMadeOnceWithTheFirstCallsValues) {
  IPtr<IGlobalInitialization> none;
  EXPECT_EQ(raisedMessage([&] {
              createGlobalInitializationObjectObject(rrm(), window, 0, none, nullptr, nullptr);
            }),
            "(createGlobalInitializationObjectObject) Wait time is less than 1 second.");
  EXPECT_FALSE(none);  // a refused first call makes nothing

  IPtr<IGlobalInitialization> first, second;
  createGlobalInitializationObjectObject(rrm(), window, 5, first, nullptr, nullptr);
  // Arguments that alone would be refused: ignored, the first object comes back.
  createGlobalInitializationObjectObject(nullptr, 0, 0, second, nullptr, nullptr);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), second.get());
  auto* object = dynamic_cast<TGlobalInitializationObject*>(first.get());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->getTimeOutSeconds(), 5);
  EXPECT_EQ(object->getWindowHandle(), window);

  first->waitForGlobalInitialization();
  advanceSeconds(1);
  EXPECT_EQ(events, (Names{"1216(0,0)"}));

  // After its finalization the next call makes a new one.
  finalizeGlobalInitializationObject();
  IPtr<IGlobalInitialization> third;
  createGlobalInitializationObjectObject(rrm(), window, 7, third, nullptr, nullptr);
  EXPECT_NE(third.get(), first.get());
}

TEST_F(GlobalInitializationTest, ProcessWideBarrierTakesTheOwnersTimeOutHandler) {
  vcl::ScopedDialogScript dialogs;  // the owner handles it: no failure box
  participant(shown, shown, "stuckPart");
  Names pendingAtTimeOut;
  IPtr<IGlobalInitialization> barrier;
  createGlobalInitializationObjectObject(
      rrm(), window, 1, barrier, nullptr, onComplete(),
      [&](TObject*, const TDynamicWinControlsArray& pending, bool& bDefaultErrorHandling) {
        pendingAtTimeOut = namesOf(pending);
        bDefaultErrorHandling = false;
      });
  barrier->waitForGlobalInitialization();
  advanceSeconds(2);
  EXPECT_EQ(pendingAtTimeOut, (Names{"stuckPart"}));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(barrierSteps().empty());
  EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
}

// ---- the component ----

TEST_F(GlobalInitializationTest, ComponentRaisesItsEventsWithItselfAsSender) {
  vcl::ScopedDialogScript dialogs;
  TFakeParticipant* part = participant(shown, shown, "partA");
  auto* component = new TGlobalInitializationComponent(shown);
  component->SetName("GlobalInit1");
  component->vsi_TimeOutSeconds = 10;
  TObject* senders[2] = {nullptr, nullptr};
  component->vsi_OnTimer = [&](TObject* Sender, int32_t timeOutSeconds, int32_t remainingSeconds,
                               const TDynamicWinControlsArray& pending) {
    senders[0] = Sender;
    events.push_back("vsi_OnTimer(" + std::to_string(timeOutSeconds) + "," +
                     std::to_string(remainingSeconds) + "," + std::to_string(pending.size()) + ")");
  };
  component->vsi_OnGlobalInitComplete = [&](TObject* Sender) {
    senders[1] = Sender;
    events.push_back("vsi_OnGlobalInitComplete");
  };
  component->vsi_OnTimerOut = [&](TObject*, int32_t, const TDynamicWinControlsArray&, bool&) {
    events.push_back("vsi_OnTimerOut");
  };
  component->waitForGlobalInitialization(manager);
  ASSERT_TRUE(component->getGlobalInitialization());
  IPtr<IGlobalInitialization> processWide;
  createGlobalInitializationObjectObject(rrm(), window, 3, processWide, nullptr, nullptr);
  EXPECT_NE(processWide.get(), component->getGlobalInitialization().get());  // its own barrier

  advanceSeconds(3);
  part->ready = true;
  advanceSeconds(1);
  EXPECT_EQ(events, (Names{"vsi_OnTimer(10,6,0)", "vsi_OnGlobalInitComplete"}));  // no 1216
  EXPECT_EQ(senders[0], component);
  EXPECT_EQ(senders[1], component);
  EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
}

TEST_F(GlobalInitializationTest, ComponentTimeOutPassesItsSecondsAndShowsTheBox) {
  participant(shown, shown, "wizardSkype");
  vcl::ScopedDialogScript dialogs;
  dialogs.expect(vcl::applicationTitle()).withText(std::string(kFailureText) + "wizardSkype");
  auto* component = new TGlobalInitializationComponent(shown);
  component->vsi_TimeOutSeconds = 2;
  component->vsi_OnTimerOut = [&](TObject* Sender, int32_t timeOutSeconds,
                                  const TDynamicWinControlsArray& pending, bool&) {
    EXPECT_EQ(Sender, component);
    events.push_back("vsi_OnTimerOut(" + std::to_string(timeOutSeconds) + "," +
                     namesOf(pending).at(0) + ")");
  };
  component->waitForGlobalInitialization(manager);
  advanceSeconds(3);
  EXPECT_EQ(events, (Names{"vsi_OnTimerOut(2,wizardSkype)"}));
  EXPECT_EQ(dialogs.shown().size(), 1u);
}

TEST_F(GlobalInitializationTest, ComponentRefusesWithoutFrameOrWaitTime) {
  auto* component = new TGlobalInitializationComponent(shown);
  EXPECT_EQ(raisedMessage([&] { component->waitForGlobalInitialization(nullptr); }),
            "(TGlobalInitializationComponent.waitForGlobalInitialization) The request-result "
            "manager frame has not been assigned.");
  // vsi_TimeOutSeconds has no default: a new component cannot start.
  EXPECT_EQ(raisedMessage([&] { component->waitForGlobalInitialization(manager); }),
            "(createGlobalInitializationObjectObject) Wait time is less than 1 second.");
  EXPECT_FALSE(component->getGlobalInitialization());
  EXPECT_TRUE(barrierSteps().empty());
}

// A form frees the component and then the manager it waited with (the driving screen closing
// within its start-up): the wait ends with the component, so nothing reaches the freed manager
// or the component's events afterwards. Both waits of the component end, the second started
// before the first's first tick.
TEST_F(GlobalInitializationTest, ComponentFreedDuringTheWaitEndsItBeforeItsManagerGoes) {
  vcl::ScopedDialogScript dialogs;
  TFakeParticipant* part = participant(shown, shown, "partA");
  auto* local = new TframeRequestResultManager(nullptr, "frameLocal");
  auto* component = new TGlobalInitializationComponent(nullptr);
  component->vsi_TimeOutSeconds = 5;
  component->vsi_OnGlobalInitComplete = [&](TObject*) { events.push_back("complete"); };
  component->waitForGlobalInitialization(local);
  component->waitForGlobalInitialization(local);
  EXPECT_EQ(barrierSteps().size(), 2u);
  component->Free();
  EXPECT_TRUE(barrierSteps().empty());
  local->Free();
  part->ready = true;
  advanceSeconds(6);  // past the time-out: no completion, no failure, no message box
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_TRUE(loopErrors.empty()) << loopErrors.front();
}

}  // namespace
