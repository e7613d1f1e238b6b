// The state machine component on the virtual clock: runs driven by posted results through a
// manager that acts like the request result manager, step changes through 1211, the timing of
// results around a step change, timers and time-outs, completion (1212), the refusals of
// execute, the trace file and the memo log, and many runs back to back.
#include "requests/vsi_state_machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/logs/data_logger.h"
#include "foundation/records/error_objects.h"
#include "plat/windows.h"
#include "requests/state_machine_completed.h"
#include "requests/support/component_fixture.h"
#include "requests/support/rqs_test_helpers.h"
#include "vcl/memo.h"

namespace {

using hubtest::pumpUntilIdle;

using Strings = std::vector<std::string>;
using Result = IPtr<IStateMachineStepResult>;

// A result whose instances are counted, to see that runs free what they were given.
class TCountedResult : public TPostMessageUserData {
 public:
  // One count for the whole test program, which nothing sets back: a check for 0 holds only when
  // the instances of earlier tests are gone too.
  static inline std::atomic<int> live{0};
  explicit TCountedResult(const std::string& name) : TPostMessageUserData(name) { ++live; }

 protected:
  ~TCountedResult() override { --live; }
};

// What vsi_OnCompleted was given, with the error reduced to its text. An empty error means there
// was no error object or it had no message.
struct Completion {
  bool errorOccurred;
  TStateMachineStepStatus status;
  IPtr<IPostMessageUserData> payload;
  std::string error;  // the error object's message
};

// Watches the end of a run on two channels: completions holds what the machine's event reported,
// notified what reached the client window as a posted message. Tests compare them because their
// payloads differ between a run ended by a step result and one ended by an error object.
class StateMachineTest : public comptest::ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    // Owns the machines, steps and memos that tests create with it, so they are raw pointers that
    // tests need not free.
    owner = new TComponent(nullptr);
    owner->SetName("frmRobot");
    notify = AllocateHWnd([this](TMessage& m) {
      IPtr<IPostMessageUserData> payload;
      parsePostedMessageData(m, WM_STATE_MACHINE_COMPLETED, payload);
      notified.push_back(payload);
      m.Result = 1;
    });
  }
  void TearDown() override {
    // Delivers what is still queued while the machine and the window exist; the owner and then the
    // window go only after that.
    pumpUntilIdle();
    owner->Free();
    DeallocateHWnd(notify);
    ComponentTest::TearDown();
  }

  // A machine with steps named as given, each with a description, loaded as from a form.
  TVSI_StateMachine* makeMachine(const Strings& stepNames, bool trace = false) {
    machine = new TVSI_StateMachine(owner);
    // Properties and steps are set between BeginLoading and EndLoading, as a form loader does. The
    // trace flag has to be set in here: turning it on after EndLoading creates no trace logger.
    machine->BeginLoading();
    machine->SetName("smDemo");
    machine->vsi_Description = "demo run";
    machine->vsi_Trace = trace;
    // Describes the newest machine only. Steps of an earlier one remain with their owner but are
    // no longer reachable from here.
    steps.clear();
    for (const std::string& name : stepNames) {
      auto* step = new TVSI_StateMachineStep(owner);
      step->SetName(name);
      step->description = "the " + name;
      step->SetParent(machine);
      // Returning null leaves the step active and waiting, so a test moves the run on with answer,
      // a timer or a handler of its own.
      step->OnExecute = [this, step](TObject*) -> Result {
        executed.push_back(step->Name());
        return nullptr;
      };
      steps.push_back(step);
    }
    machine->vsi_OnCompleted = [this](TObject*, bool bErrorOccurred, TStateMachineStepStatus status,
                                      const IPtr<IPostMessageUserData>& intf,
                                      const IPtr<IErrorObject>& errorObject) {
      std::string message;
      // A successful run brings no error object, and message then stays empty.
      if (errorObject) errorObject->getErrorMessage(message);
      completions.push_back({bErrorOccurred, status, intf, message});
    };
    machine->vsi_OnFinalization = [this](TObject*) { ++finalizations; };
    machine->EndLoading();
    return machine;
  }
  // Starts the run and pumps until the first step has executed. The false argument makes the call
  // raise if a run is still live; true would fail that run first and then start the new one.
  void run() {
    machine->executeRegular(manager, notify, false, resource);
    pumpUntilIdle();
  }
  // A result for the live run, as its peer answers.
  void answer(const std::string& name = "answer") {
    ComponentTest::answer(machine->getCurrentRequestID(), name);
  }
  // Moves the clock one second at a time and pumps in between, so each tick is handled at the
  // second it falls due and can change the run before the next. A single long jump would not give
  // the handlers that chance.
  void advanceSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      clock_->advance(1000);
      pumpUntilIdle();
    }
  }
  // Gives the step a handler that takes any result as the signal to move on. The status and the
  // other output arguments are left alone. seen may be null; otherwise it must live as long as
  // results can still reach the step.
  static void onResultsNextStep(TVSI_StateMachineStep* step, TVSI_StateMachine* m, Strings* seen) {
    step->OnProcessResults = [m, seen](TObject*, const IPtr<IPostMessageUserData>& intf,
                                       TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
                                       IPtr<IErrorObject>&) {
      if (seen) seen->push_back(intf ? intf->getName() : "(nil)");
      m->nextStep();
    };
  }
  std::string traceText() {
    // Reads the file afresh at each call, so lines written since the last one are included. Binary
    // mode keeps "\r\n" intact for tests that look for it.
    std::ifstream in(machine->traceLogger()->fileName(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool debugHas(const std::string& part) {
    for (const std::string& line : debug_.lines())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  static IPtr<IErrorObject> error(const std::string& message) {
    return IPtr<IErrorObject>(new TErrorObject(message));
  }

  TComponent* owner = nullptr;
  // The machine of the latest makeMachine call, or the one a test assigned; run and answer act on
  // this one.
  TVSI_StateMachine* machine = nullptr;
  std::vector<TVSI_StateMachineStep*> steps;
  HWND notify = 0;
  // Each entry keeps a reference to its payload, so the object stays alive until the vector is
  // cleared.
  std::vector<IPtr<IPostMessageUserData>> notified;
  std::vector<Completion> completions;
  Strings executed;
  int finalizations = 0;
};

// --- a whole run ---

TEST_F(StateMachineTest, ResultsDriveThreeStepsToOneCompletionThroughStepChangeMessages) {
  makeMachine({"stepConnect", "stepSetUp", "stepReport"});
  Strings seen;
  // Starts at -1 so that a handler that never ran cannot pass for one that saw 0 executions.
  int executedDuringHandler = -1;
  steps[0]->OnProcessResults = [&](TObject*, const IPtr<IPostMessageUserData>& intf,
                                   TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
                                   IPtr<IErrorObject>&) {
    seen.push_back(intf->getName());
    machine->nextStep();
    // Read directly after nextStep, while the handler is still on the stack: a count of 1 here
    // would mean that nextStep ran the new step itself.
    executedDuringHandler = steps[1]->executionCount();
  };
  steps[1]->OnExecute = [&](TObject* sender) -> Result {
    executed.push_back("stepSetUp");
    // A result returned from OnExecute decides the run at once. stepReport is therefore never
    // executed, although it comes next in the list.
    return static_cast<TVSI_StateMachineStep*>(sender)->buildStepResult(
        IPtr<IPostMessageUserData>(new TPostMessageUserData("set up done")));
  };
  std::vector<TVSI_StateMachineStep*> changedFrom;
  // One entry is expected for the whole run: the change from stepConnect to stepSetUp. Neither the
  // start of the first step nor the end of the run reports a change.
  machine->vsi_OnActiveStepChanged = [&](TObject*, TVSI_StateMachineStep* from) {
    changedFrom.push_back(from);
  };
  int initialized = 0;
  machine->vsi_OnInitialize = [&](TObject*) { ++initialized; };

  run();
  // Kept for the checks after the run has ended, when the request must be gone from the table and
  // listed as deleted by the manager.
  std::string requestID = machine->getCurrentRequestID();
  ASSERT_FALSE(requestID.empty());
  EXPECT_TRUE(machine->isBusy());
  EXPECT_EQ(executed, Strings{"stepConnect"});
  EXPECT_EQ(machine->activeStep(), steps[0]);

  answer("connected");
  EXPECT_EQ(seen, Strings{"connected"});
  EXPECT_EQ(executedDuringHandler, 0) << "the next step runs through 1211, never synchronously";
  EXPECT_EQ(executed, (Strings{"stepConnect", "stepSetUp"}));
  EXPECT_EQ(changedFrom, std::vector<TVSI_StateMachineStep*>{steps[0]});
  EXPECT_EQ(initialized, 1);
  EXPECT_EQ(steps[2]->executionCount(), 0);

  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].errorOccurred);
  EXPECT_EQ(completions[0].status, STEP_STATUS_SUCCEEDED);
  ASSERT_EQ(notified.size(), 1u);
  IPtr<IStateMachineCompleted> record;
  ASSERT_TRUE(Supports(notified[0], record));
  EXPECT_TRUE(record->isSuccess());
  EXPECT_EQ(record->getStateMachineName(), "smDemo");
  IPtr<IStateMachineStepResult> final;
  // The payload lies two layers down: the posted completion record holds the step result, and the
  // step result holds the object the step supplied.
  ASSERT_TRUE(Supports(record->getResult(), final));
  EXPECT_EQ(final->getExtraResultInfo()->getName(), "set up done");

  EXPECT_FALSE(listed(requestID));
  EXPECT_EQ(manager->deleted, Strings{requestID});
  EXPECT_EQ(finalizations, 1);
  EXPECT_FALSE(machine->isBusy());
  EXPECT_EQ(machine->activeStep(), nullptr);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(appErrors.empty()) << appErrors.front();
}

// A step that reports its own failure ends the run without raising anything. The window still
// receives a completion record, unlike a run ended from outside with an error object.
TEST_F(StateMachineTest, AFailedStepResultCompletesFailedWithItsError) {
  makeMachine({"stepConnect"});
  steps[0]->OnExecute = [&](TObject* sender) -> Result {
    return static_cast<TVSI_StateMachineStep*>(sender)->buildStepResult(error("no robot"));
  };
  run();
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_TRUE(completions[0].errorOccurred);
  EXPECT_EQ(completions[0].status, STEP_STATUS_FAILED);
  // rfind with position 0 tests for a prefix: the message has to begin with this text but may go
  // on after it.
  EXPECT_EQ(completions[0].error.rfind("no robot", 0), 0u) << completions[0].error;
  ASSERT_EQ(notified.size(), 1u);
  IPtr<IStateMachineCompleted> record;
  ASSERT_TRUE(Supports(notified[0], record));
  EXPECT_TRUE(record->isErrorOccurred());
  EXPECT_FALSE(machine->isBusy());
}

// --- timers and time-outs ---

TEST_F(StateMachineTest, AStepTimeOutOfTwoGivesTwoTicksThenETimeOut) {
  makeMachine({"stepWait"});
  // Ticks come at seconds 1 and 2, and the time-out takes the place of the third tick. After
  // advanceSeconds(2) the run is still open; one more second raises the error and leaves ticks at
  // 2.
  steps[0]->timeoutSeconds = 2;
  int ticks = 0;
  steps[0]->OnTimer = [&](TObject*) -> Result {
    ++ticks;
    return nullptr;
  };
  run();
  advanceSeconds(2);
  EXPECT_EQ(ticks, 2);
  EXPECT_TRUE(completions.empty());
  advanceSeconds(1);
  EXPECT_EQ(ticks, 2);
  // The time-out shows up twice: as an exception at application level and as a failed completion.
  ASSERT_EQ(appErrors.size(), 1u);
  EXPECT_NE(appErrors[0].find("(TVSI_StateMachineStep.OnTimeOut) Time out occurred while "
                              "processing a STATE MACHINE step.\r\nsmDemo.stepWait: the stepWait"),
            std::string::npos)
      << appErrors[0];
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_TRUE(completions[0].errorOccurred);
  EXPECT_FALSE(machine->isBusy());
}

// An OnTimer handler alone is enough to get ticks; the step needs no time-out of its own. The
// vanity timer fires along with them, once per second.
TEST_F(StateMachineTest, AStepWithOnTimerAndNoTimeOutTicksEverySecondForever) {
  makeMachine({"stepPoll"});
  int ticks = 0;
  steps[0]->OnTimer = [&](TObject*) -> Result {
    ++ticks;
    return nullptr;
  };
  std::vector<int32_t> remaining;
  machine->vsi_OnVanityTimer = [&](TObject*, bool countingDown, int32_t seconds) {
    EXPECT_TRUE(countingDown);
    remaining.push_back(seconds);
  };
  // Far beyond the five seconds played here, so the overall time-out cannot end the run.
  machine->vsi_TimeOutSeconds = 100;
  run();
  advanceSeconds(5);
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(remaining.size(), 5u);
  EXPECT_TRUE(completions.empty());
  EXPECT_TRUE(appErrors.empty());
  EXPECT_TRUE(machine->isBusy());
}

// Clearing bRaiseException suppresses the error, and the returned result then decides the run, so
// a time-out can end in success.
TEST_F(StateMachineTest, AStepTimeOutHandlerMayTakeOverWithAResult) {
  makeMachine({"stepWait"});
  steps[0]->timeoutSeconds = 1;
  steps[0]->OnTimeOut = [&](TObject* sender, bool& bRaiseException) -> Result {
    bRaiseException = false;
    // The typed null picks the payload overload of buildStepResult; there is another one that
    // takes an error object, and a bare nullptr would not choose between them.
    return static_cast<TVSI_StateMachineStep*>(sender)->buildStepResult(
        IPtr<IPostMessageUserData>(nullptr));
  };
  run();
  // With a time-out of 1, second 1 still belongs to the step and the time-out comes at second 2.
  advanceSeconds(2);
  EXPECT_TRUE(appErrors.empty());
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].status, STEP_STATUS_SUCCEEDED);
}

// The limit belongs to the machine here, not to the step: stepConnect has neither a time-out nor
// an OnTimer handler, so no ticks occur and the limit of 3 passes unseen until the error is
// raised.
TEST_F(StateMachineTest, TheOverallTimeOutRaisesEStateMachineForTheActiveStep) {
  makeMachine({"stepConnect"});
  machine->vsi_TimeOutSeconds = 3;
  int vanity = 0;
  machine->vsi_OnVanityTimer = [&](TObject*, bool, int32_t) { ++vanity; };
  run();
  advanceSeconds(4);
  EXPECT_EQ(vanity, 0) << "an untimed step gets no ticks";
  ASSERT_EQ(appErrors.size(), 1u);
  EXPECT_NE(appErrors[0].find("(TRequestStep.OnTimeOut) Top level OVERALL time out occurred for "
                              "state machine: smDemo, active Step: stepConnect"),
            std::string::npos)
      << appErrors[0];
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_TRUE(completions[0].errorOccurred);
  EXPECT_EQ(completions[0].status, STEP_STATUS_FAILED);
}

// --- results around a step change ---

TEST_F(StateMachineTest, AResultInsideThePrematureWindowIsDroppedAndTraced) {
  makeMachine({"stepConnect", "stepSetUp"}, true);
  Strings seenBySecond;
  steps[0]->OnProcessResults = [&](TObject*, const IPtr<IPostMessageUserData>&,
                                   TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
                                   IPtr<IErrorObject>&) {
    // The step change comes first, so that the following result falls between the request for the
    // new step and its execution.
    machine->nextStep();
    // Queued before the 1211 of the step change: it arrives after it was posted.
    manager->processResults(machine->getCurrentRequestID(), resource,
                            IPtr<IPostMessageUserData>(new TPostMessageUserData("too early")));
  };
  onResultsNextStep(steps[1], machine, &seenBySecond);
  run();
  answer("connected");
  EXPECT_EQ(executed, (Strings{"stepConnect", "stepSetUp"}));
  EXPECT_TRUE(seenBySecond.empty());
  EXPECT_NE(traceText().find("Ignoring result with class name(TPostMessageUserData) posted by "),
            std::string::npos);
  EXPECT_NE(traceText().find("received during the PREMATURE RESULTS PROTECTION window.  User "
                             "message: too early"),
            std::string::npos);
  // The dropped result ends nothing: stepSetUp has executed and still waits for its first answer.
  EXPECT_TRUE(machine->isBusy());
}

// Here the new step has already begun, so the result belongs to it and is held back, not dropped.
// It reaches OnProcessResults after OnExecute returns, although it was delivered in the middle of
// it.
TEST_F(StateMachineTest, AResultArrivingWhileTheNewStepExecutesIsReplayedAfterwards) {
  makeMachine({"stepConnect", "stepSetUp", "stepReport"});
  onResultsNextStep(steps[0], machine, nullptr);
  Strings order;
  steps[1]->OnExecute = [&](TObject*) -> Result {
    order.push_back("execute begins");
    manager->processResults(machine->getCurrentRequestID(), resource,
                            IPtr<IPostMessageUserData>(new TPostMessageUserData("meanwhile")));
    // Without this pump the result would stay queued until OnExecute had returned, and the overlap
    // under test would not occur.
    pumpUntilIdle();  // a handler that pumps messages
    order.push_back("execute ends");
    return nullptr;
  };
  steps[1]->OnProcessResults = [&](TObject*, const IPtr<IPostMessageUserData>& intf,
                                   TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
                                   IPtr<IErrorObject>&) {
    order.push_back("result " + intf->getName());
  };
  run();
  answer("connected");
  EXPECT_EQ(order, (Strings{"execute begins", "execute ends", "result meanwhile"}));
  EXPECT_TRUE(appErrors.empty());
}

// The pre-processing handler sees a result before the active step does. Null passes it on to the
// step; Discard Result drops it and keeps the run and its active step as they are.
TEST_F(StateMachineTest, DiscardFromPreProcessingKeepsTheResultFromTheStepAndTheRunGoing) {
  makeMachine({"stepConnect", "stepSetUp"});
  Strings seen;
  onResultsNextStep(steps[0], machine, &seen);
  machine->vsi_OnPreProcessResults = [&](TObject*,
                                         const IPtr<IPostMessageUserData>& intf) -> Result {
    if (intf->getName() == "noise")
      return machine->buildPreProcessResults_stepresult(STEP_STATUS_DISCARD_RESULT);
    return nullptr;
  };
  run();
  answer("noise");
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(machine->isBusy());
  EXPECT_TRUE(completions.empty());
  answer("connected");
  EXPECT_EQ(seen, Strings{"connected"});
  EXPECT_EQ(executed, (Strings{"stepConnect", "stepSetUp"}));
}

// Any decision made in pre-processing counts as the outcome of the run. Here it carries an error,
// so the run fails and the step's own handler is not called.
TEST_F(StateMachineTest, PreProcessingThatDecidesEndsTheRunWithoutTheStep) {
  makeMachine({"stepConnect"});
  Strings seen;
  onResultsNextStep(steps[0], machine, &seen);
  machine->vsi_OnPreProcessResults = [&](TObject*, const IPtr<IPostMessageUserData>&) -> Result {
    return machine->buildPreProcessResults_stepresult(error("refused early"));
  };
  run();
  answer("connected");
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].error.rfind("refused early", 0), 0u) << completions[0].error;
}

// An error object can be posted as an ordinary result. The step's handler runs in both cases; the
// status it leaves behind decides whether the error is raised afterwards.
TEST_F(StateMachineTest, AnErrorObjectResultIsRaisedUnlessTheStepAcceptsIt) {
  struct Case {
    TStateMachineStepStatus setByHandler;
    bool raised;
  };
  for (const Case& c :
       {Case{STEP_STATUS_IN_PROGRESS, true}, Case{STEP_STATUS_ERROR_ACCEPTED, false}}) {
    SCOPED_TRACE(int(c.setByHandler));
    // Both lists gather over the whole test, so they are emptied for the counts of the second
    // round.
    appErrors.clear();
    completions.clear();
    makeMachine({"stepConnect"}, true);
    steps[0]->OnProcessResults = [&](TObject*, const IPtr<IPostMessageUserData>&,
                                     TStateMachineStepStatus& status, IPtr<IPostMessageUserData>&,
                                     IPtr<IErrorObject>&) { status = c.setByHandler; };
    run();
    manager->processResults(machine->getCurrentRequestID(), resource,
                            IPtr<IPostMessageUserData>(error("peer error")));
    pumpUntilIdle();
    EXPECT_EQ(appErrors.size(), c.raised ? 1u : 0u);
    if (c.raised) {
      EXPECT_NE(appErrors[0].find("peer error"), std::string::npos) << appErrors[0];
    } else {
      EXPECT_TRUE(machine->isBusy()) << "status 4: the run goes on";
      EXPECT_NE(traceText().find("   Status: Error Accepted"), std::string::npos);
    }
    // Ends the run that the accepted error leaves open, so that no live run is attached to the
    // machine when it is freed.
    machine->triggerSuccess(nullptr);
    pumpUntilIdle();
    // Both rounds name their machine smDemo, so the first has to be gone before the next is made.
    // The pointer is stale until makeMachine sets it again.
    machine->Free();
  }
}

// --- completion payloads ---

TEST_F(StateMachineTest, ARunEndedWithAnErrorObjectIsReportedFailed) {
  makeMachine({"stepConnect"});
  run();
  machine->triggerFailureNotification(error("operator cancelled"));
  pumpUntilIdle();
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_TRUE(completions[0].errorOccurred);
  EXPECT_EQ(completions[0].status, STEP_STATUS_FAILED);
  EXPECT_EQ(completions[0].error.rfind("operator cancelled", 0), 0u) << completions[0].error;
  ASSERT_EQ(notified.size(), 1u);
  // A run ended from outside posts the error object itself, not a completion record around it.
  EXPECT_TRUE(isErrorObjectInstance(notified[0]));
  EXPECT_FALSE(machine->isBusy());
}

// Even without a step result the window gets a completion record, so a client need not handle a
// null payload for this kind of success.
TEST_F(StateMachineTest, TriggerSuccessWithoutResultIsReportedSucceeded) {
  makeMachine({"stepConnect"});
  run();
  machine->triggerSuccess(nullptr);
  pumpUntilIdle();
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_FALSE(completions[0].errorOccurred);
  EXPECT_EQ(completions[0].status, STEP_STATUS_SUCCEEDED);
  ASSERT_EQ(notified.size(), 1u);
  EXPECT_TRUE(Supports<IStateMachineCompleted>(notified[0].get()));
}

// Being disabled is not a refusal: executeRegular does not raise, but logs the call and reports a
// failed completion through both channels, with the error object itself as the posted payload. No
// step is executed.
TEST_F(StateMachineTest, ADisabledMachineLogsAndCompletesFailed) {
  makeMachine({"stepConnect"});
  machine->SetEnabled(false);
  run();
  EXPECT_TRUE(executed.empty());
  EXPECT_FALSE(machine->isBusy());
  EXPECT_TRUE(debugHas(
      "(TVSI_StateMachine.doExecute) Execute call made to State Machine while it was DISABLED."));
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_TRUE(completions[0].errorOccurred);
  EXPECT_NE(completions[0].error.find("DISABLED"), std::string::npos);
  ASSERT_EQ(notified.size(), 1u);
  EXPECT_TRUE(isErrorObjectInstance(notified[0]));
}

// --- refusals ---

TEST_F(StateMachineTest, ExecuteRefusals) {
  makeMachine({"stepConnect"});
  EXPECT_EQ(raisedMessage([&] { machine->executeRegular(nullptr, notify, false, resource); }),
            "(TVSI_StateMachine.execute) The Request Result Manager is unassigned.");
  // Blanks alone count as an empty description.
  machine->vsi_Description = "  ";
  EXPECT_EQ(raisedMessage([&] { machine->executeRegular(manager, notify, false, resource); }),
            "(TVSI_StateMachine.execute) The state machine description is empty.");
  machine->vsi_Description = "demo run";
  EXPECT_EQ(raisedMessage(
                [&] { machine->executeRegular(manager, notify, false, TExtendedResourceID{}); }),
            "(TVSI_StateMachine.execute) The Extended Resource ID is empty.");
  // A controller with another window handle is enough for the refusal, since 12345 does not match
  // notify. The cast pointer is no real controller, so nothing may be called through it.
  machine->setStateMachineController(reinterpret_cast<TVSI_StateMachineController*>(owner),
                                     HWND(12345));
  EXPECT_EQ(raisedMessage([&] { machine->executeRegular(manager, notify, false, resource); }),
            "(TVSI_StateMachine.doExecute) The notification client handle does not match our "
            "Controller's.  Only our assigned Controller is allowed to call us.");
  // Takes the controller away again, so the next call is refused for the missing manager and not
  // for the handle.
  machine->setStateMachineController(nullptr, 0);
  EXPECT_EQ(raisedMessage([&] { machine->executeSkype(resource, false, notify); }),
            "(TVSI_StateMachine.validateSkypeRequestStepManager:: executeSkype) The global Skype "
            "Request Step Manager has not been set.");
  // None of the refused calls may leave a trace: the machine is idle and no request was entered in
  // the table.
  EXPECT_FALSE(machine->isBusy());
  EXPECT_EQ(rqstest::listedIDs(table), Strings{});

  auto* empty = new TVSI_StateMachine(owner);
  empty->SetName("smEmpty");
  // With a description given, the missing steps are the only reason left to refuse.
  empty->vsi_Description = "x";
  EXPECT_EQ(raisedMessage([&] { empty->executeRegular(manager, notify, false, resource); }),
            "(TVSI_StateMachine.execute) The state machine has no steps.");
  EXPECT_EQ(raisedMessage([&] { empty->reset(); }),
            "(TVSI_StateMachine.reset) The state machine has no steps.");
}

// A live run blocks a second one unless the caller asks for it to be failed first. The old run
// then completes with an error of its own while the new one starts under a fresh request ID.
TEST_F(StateMachineTest, ReExecutingALiveRunRaisesOrFailsItFirst) {
  makeMachine({"stepConnect"});
  run();
  std::string first = machine->getCurrentRequestID();
  EXPECT_EQ(raisedMessage([&] { machine->executeRegular(manager, notify, false, resource); }),
            "(TVSI_StateMachine.execute) You can not re-execute a Request Step belonging to a "
            "State Machine component until it is deleted. State machine name: smDemo");
  machine->executeRegular(manager, notify, true, resource);
  pumpUntilIdle();
  std::string second = machine->getCurrentRequestID();
  EXPECT_NE(second, first);
  EXPECT_FALSE(listed(first));
  ASSERT_FALSE(completions.empty());
  // The first completion belongs to the replaced run; the new one has not ended yet.
  EXPECT_NE(completions[0].error.find("User requested failure notification to make way for a "
                                      "new request.  State machine name: smDemo"),
            std::string::npos);
  // The replaced run's end leaves the new run alone.
  EXPECT_TRUE(machine->isBusy());
  EXPECT_EQ(machine->activeStep(), steps[0]);
  EXPECT_EQ(executed, (Strings{"stepConnect", "stepConnect"}));
  machine->triggerSuccess(nullptr);
  pumpUntilIdle();
  EXPECT_FALSE(machine->isBusy());
}

// nextStep passes over stepB, which is disabled, and goes from stepA to stepC. There is no
// wrapping round after the last step: the call raises.
TEST_F(StateMachineTest, NextStepSkipsDisabledStepsAndRaisesAfterTheLast) {
  makeMachine({"stepA", "stepB", "stepC"});
  steps[1]->SetEnabled(false);
  onResultsNextStep(steps[0], machine, nullptr);
  std::string lastError;
  steps[2]->OnProcessResults = [&](TObject*, const IPtr<IPostMessageUserData>&,
                                   TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
                                   IPtr<IErrorObject>&) {
    // Caught inside the handler, so the text can be compared and the exception does not travel on
    // into the machine.
    lastError = raisedMessage([&] { machine->nextStep(); });
  };
  run();
  answer();
  EXPECT_EQ(executed, (Strings{"stepA", "stepC"}));
  answer();
  EXPECT_EQ(lastError,
            "(TVSI_StateMachine.doChangeActiveStep_runtime) The step object is unassigned..");
}

// Takes one step through three states: no handler, a time-out handler without seconds, and the
// same handler with 5 seconds, which is enough to be valid.
TEST_F(StateMachineTest, StepValidationRefusesStepsWithoutUsableHandlers) {
  makeMachine({"stepA"});
  TVSI_StateMachineStep* step = steps[0];
  // makeMachine gave the step this handler; without it the step has none left.
  step->OnExecute = nullptr;
  EXPECT_EQ(raisedMessage([&] { step->validate(); }),
            "(TVSI_StateMachineStep.validate) The state machine is invalid.  All event handlers "
            "are unassigned or there is only a time-out handler with an invalid time-out seconds "
            "value.\r\n -> State Machine name: smDemo");
  step->OnTimeOut = [](TObject*, bool&) -> Result { return nullptr; };
  EXPECT_EQ(raisedMessage([&] { step->validate(); }),
            "(TVSI_StateMachineStep.validate) The state machine is invalid.  A time-out handler "
            "is assigned but the timeout seconds is less than or equal to 0.");
  step->timeoutSeconds = 5;
  // raisedMessage answers "<no exception>" when nothing was thrown, so this line checks that
  // validation passes.
  EXPECT_EQ(raisedMessage([&] { step->validate(); }), "<no exception>");
}

// --- records, variables, properties ---

TEST(StateMachineStatusNames, EveryValueUpToFiveHasANameAndHigherOnesRaise) {
  const std::pair<int, const char*> cases[] = {{0, "(none)"},         {1, "Succeeded"},
                                               {2, "Failed"},         {3, "In Progress"},
                                               {4, "Error Accepted"}, {5, "Discard Result"}};
  for (const auto& [value, name] : cases)
    EXPECT_EQ(stateMachineStepStatusToString(TStateMachineStepStatus(value)), name);
  // 6 is the first value after the last named one, so it checks the edge of the range.
  for (int value : {6, 255})
    EXPECT_EQ(
        raisedMessage([&] { stateMachineStepStatusToString(TStateMachineStepStatus(value)); }),
        "(stateMachineStepStatusToString) Invalid status.");
}

// A bookmark ties a request ID to a step name, so it cannot be made before a run exists. A null
// machine is refused separately, with a message of its own.
TEST_F(StateMachineTest, BookmarksNeedARunAndAnActiveStep) {
  makeMachine({"stepConnect"});
  EXPECT_EQ(raisedMessage([&] { machine->newStateMachineBookmark(); }),
            "(TStateMachineBookmark.Create) There is no request step currently managing the state "
            "machine unassigned.");
  EXPECT_EQ(raisedMessage(
                [&] { IPtr<TStateMachineBookmark> bookmark(new TStateMachineBookmark(nullptr)); }),
            "(TStateMachineBookmark.Create)  The state machine name is unassigned.");
  run();
  IPtr<IStateMachineBookmark> bookmark = machine->newStateMachineBookmark();
  EXPECT_EQ(bookmark->getActiveRequestID(), machine->getCurrentRequestID());
  EXPECT_EQ(bookmark->getActiveStepName(), "stepConnect");
  EXPECT_NE(bookmark->toString().find("\r\nState Machine Name: smDemo\r\nActive Step Name: "
                                      "stepConnect\r\nActive Step Description: the stepConnect"),
            std::string::npos);
}

TEST_F(StateMachineTest, VariablesAndTheControllersInput) {
  makeMachine({"stepConnect"});
  EXPECT_EQ(raisedMessage([&] { machine->getVariable(""); }),
            "(TVSI_StateMachine.getVariable) Variable name is empty.");
  EXPECT_EQ(raisedMessage([&] { machine->variableExists(""); }),
            "(TVSI_StateMachine.setInitializeVariable) Variable name is empty.");
  // An input variable that was not set gives null and does not raise, unlike one that holds the
  // wrong type.
  EXPECT_EQ(machine->getInputVarFromStateMachController(), nullptr);
  machine->setInitializeVariable("COUNT", Variant(3));
  // Setting a variable again replaces its value; no error is raised for the duplicate name.
  machine->setInitializeVariable("COUNT", Variant(4));
  EXPECT_EQ(machine->getVariable("COUNT").AsInteger(), 4);
  IPtr<IPostMessageUserData> payload(new TPostMessageUserData("job"));
  machine->setInitializeVariable(STATEMACHCONT_INPUT_VARNAME, Variant(payload));
  // Compares pointers: the variable hands back the same object that was put in, not a copy.
  EXPECT_EQ(machine->getInputVarFromStateMachController().get(), payload.get());
  // A text under the reserved name must raise when it is read as an object, and the message names
  // the machine.
  machine->setInitializeVariable(STATEMACHCONT_INPUT_VARNAME, Variant("text"));
  EXPECT_NE(raisedMessage([&] {
              machine->getInputVarFromStateMachController();
            }).find("is not an IPostMessageUserData interface object.  Our name is: smDemo"),
            std::string::npos);
}

// The steps are created in the order C, A, B with form positions 2, 0, 1, and come out as A, B, C
// once loading ends.
TEST_F(StateMachineTest, StepsAreSortedByTheirFormOrderWhenLoadingEnds) {
  machine = new TVSI_StateMachine(owner);
  machine->BeginLoading();
  machine->SetName("smSorted");
  const std::pair<const char*, int> formOrder[] = {{"stepC", 2}, {"stepA", 0}, {"stepB", 1}};
  for (const auto& [name, index] : formOrder) {
    auto* step = new TVSI_StateMachineStep(owner);
    step->SetName(name);
    step->SetParent(machine);
    step->setStepIndex(index);
  }
  machine->EndLoading();
  Strings names;
  for (int i = 0; i < machine->getStepCount(); ++i) names.push_back(machine->getStep(i)->Name());
  EXPECT_EQ(names, (Strings{"stepA", "stepB", "stepC"}));
  EXPECT_EQ(machine->getStep(2)->stepIndex(), 2);
  // After loading a new index takes effect at once: stepC moves from place 2 to place 0 without
  // another EndLoading.
  machine->getStep(2)->setStepIndex(0);
  EXPECT_EQ(machine->getStep(0)->Name(), "stepC");
  EXPECT_TRUE(debugHas("Sorted the steps for the state machine named: smSorted"));
}

// --- trace and memo ---

TEST_F(StateMachineTest, TheTraceFileIsNamedAfterOwnerClassAndMachine) {
  makeMachine({"stepConnect"}, true);
  // Built from the owner's name set in SetUp, the class name and the machine's name, so two
  // machines of one form write to different files.
  EXPECT_EQ(machine->traceFileName(), "frmRobot-TVSI_StateMachine-smDemo-trace.log");
  ASSERT_NE(machine->traceLogger(), nullptr);
  EXPECT_NE(machine->traceLogger()->fileName().find("frmRobot-TVSI_StateMachine-smDemo-trace.log"),
            std::string::npos);
}

// The words come from the name found in the line, not from the machine's steps, since the name in
// the first case is no step of this machine. The "step" prefix and the handler suffix are cut off
// and the rest is split at its capitals. A line without such a name is written unchanged.
TEST_F(StateMachineTest, TraceLinesNamingAStepGetItsWords) {
  makeMachine({"stepConnect"}, true);
  struct Case {
    const char* line;
    const char* written;
  };
  const Case cases[] = {
      {"Handler: stepConnectToRovio_OnExecute",
       "Handler: stepConnectToRovio_OnExecute | >>>>> Connect To Rovio<<<<<\r\n"},
      {"no step named here", "no step named here\r\n"},
  };
  for (const Case& c : cases) {
    machine->traceOutput(c.line);
    EXPECT_NE(traceText().find(c.written), std::string::npos) << c.line;
  }
}

TEST_F(StateMachineTest, FilteredTracingTracesOnlyTheFirstResultAfterEachExecution) {
  makeMachine({"stepConnect"}, true);
  machine->vsi_TraceFiltered = true;
  // Does nothing on purpose of the status: the step stays in progress, so a second result reaches
  // the same execution.
  steps[0]->OnProcessResults = [](TObject*, const IPtr<IPostMessageUserData>&,
                                  TStateMachineStepStatus&, IPtr<IPostMessageUserData>&,
                                  IPtr<IErrorObject>&) {};
  run();
  answer("first");
  answer("second");
  const std::string text = traceText();
  const std::string filtered =
      ">>> Filtered trace.  No further processResults() trace messages will be shown.";
  EXPECT_NE(text.find(filtered), std::string::npos);
  // Searching again from one character past the first match must find nothing, which shows that
  // the notice was written once for two results.
  EXPECT_EQ(text.find(filtered, text.find(filtered) + 1), std::string::npos);
  // The first and the last match are at the same place, so the second result added no entry of its
  // own.
  EXPECT_EQ(text.find("TYPE         : PROCESS_RESULTS"),
            text.rfind("TYPE         : PROCESS_RESULTS"));
}

TEST_F(StateMachineTest, TracingSwitchedOffIsSilentAndAMachineLoadedWithoutItWritesNone) {
  makeMachine({"stepConnect"}, true);
  machine->traceOutput("before");
  // The logger still exists at this point; the flag alone must keep the line out of the file.
  machine->vsi_Trace = false;
  EXPECT_EQ(raisedMessage([&] { machine->traceOutput("after"); }), "<no exception>");
  EXPECT_EQ(traceText().find("after"), std::string::npos);
  // traceOutput must also be harmless after clean-up, since handlers may still call it while a
  // machine is being taken down.
  machine->cleanUp();
  EXPECT_EQ(raisedMessage([&] { machine->traceOutput("after clean-up"); }), "<no exception>");

  auto* quiet = new TVSI_StateMachine(owner);
  quiet->BeginLoading();
  quiet->SetName("smQuiet");
  quiet->EndLoading();
  // Comes after EndLoading, so it creates no logger, and the call below has nothing to write to.
  quiet->vsi_Trace = true;
  quiet->traceOutput("never written");
  EXPECT_EQ(quiet->traceLogger(), nullptr);
}

// The memo holds one line more than the limit: 3 keeps 4 lines. A limit of 0 does not mean
// unlimited; it keeps 1001, as a limit of 1000 would.
TEST_F(StateMachineTest, TheMemoLogKeepsItsLimitAndShowsStepExecutions) {
  makeMachine({"stepConnect"});
  auto* memo = new TMemo(owner);
  machine->setMemoLog(memo);
  struct Case {
    int32_t limit;
    int kept;
  };
  for (const Case& c : {Case{3, 4}, Case{0, 1001}}) {
    memo->Lines()->Clear();
    machine->maxMemoLogLines = c.limit;
    // 1200 lines exceed both limits, so lines are dropped in either case, and the newest one must
    // survive.
    for (int i = 0; i < 1200; ++i) machine->addMemoLogLine("line " + std::to_string(i));
    EXPECT_EQ(memo->Lines()->Count(), c.kept) << c.limit;
    EXPECT_EQ(memo->Lines()->Strings(memo->Lines()->Count() - 1), "line 1199");
  }
  memo->Lines()->Clear();
  run();
  EXPECT_EQ(memo->Lines()->Strings(0),
            "Executing state machine step: smDemo.stepConnect: the stepConnect");
}

// --- many runs ---

TEST_F(StateMachineTest, TenThousandRunsOfFiveStepsLeaveNothingBehind) {
  makeMachine({"stepOne", "stepTwo", "stepThree", "stepFour", "stepFive"});
  // The first four steps move on from within OnExecute, so a run needs no posted answers and goes
  // from start to end in one pump.
  for (int i = 0; i < 4; ++i)
    steps[size_t(i)]->OnExecute = [this](TObject*) -> Result {
      machine->nextStep();
      return nullptr;
    };
  steps[4]->OnExecute = [](TObject* sender) -> Result {
    // A fresh counted payload for each run, so a reference kept anywhere shows up in the live
    // count at the end.
    return static_cast<TVSI_StateMachineStep*>(sender)->buildStepResult(
        IPtr<IPostMessageUserData>(new TCountedResult("done")));
  };
  constexpr int kRuns = 10000;
  for (int i = 0; i < kRuns; ++i) {
    machine->executeRegular(manager, notify, false, resource);
    plat::ProcessPendingMessages();
    ASSERT_FALSE(machine->isBusy()) << "run " << i;
    // Both vectors hold references to the run's payloads. Clearing them here leaves the final
    // count to show what the component itself kept.
    notified.clear();
    completions.clear();
  }
  EXPECT_EQ(manager->deleted.size(), size_t(kRuns));
  EXPECT_EQ(finalizations, kRuns);
  EXPECT_TRUE(rqstest::listedIDs(table).empty());
  TDynamicChainletsIntfArray chainlets;
  table->getAllChainlets(chainlets);
  EXPECT_TRUE(chainlets.empty());
  EXPECT_EQ(machine->getIntfRequestStep(), nullptr);
  // The manager keeps the results it was given, so they are released before the count is read.
  manager->results.clear();
  EXPECT_EQ(TCountedResult::live.load(), 0);
  // Makes a timer that was left running fall due, so that it would show up in the queue checked
  // next.
  clock_->advance(5000);
  MSG m;
  // No window and no message range are given, so a message of any kind left for this thread fails
  // the check.
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE)) << "a timer or posted object is left";
  EXPECT_TRUE(appErrors.empty());
}

}  // namespace
