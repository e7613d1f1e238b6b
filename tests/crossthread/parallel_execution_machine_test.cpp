// The parallel execution machine: its tasks run side by side as request steps in the machine's
// chainlet and report to the machine's step, whose handler decides when the run is finished; a
// task that never reports fails the run at its time-out; a worker thread's call waits for the
// end of the run; nothing stays behind. Also the task result record, the status names, the task
// list and the subscriber list.
#include "crossthread/parallel_execution_machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "crossthread/parallel_execution_task_result.h"
#include "crossthread/pcs_errors.h"
#include "crossthread/pem_task.h"
#include "crossthread/rqs2_parallel_execution_machine.h"
#include "crossthread/rqs2_pem_task.h"
#include "crossthread/subscriber_list.h"
#include "crossthread/support/procsim_fixture.h"
#include "foundation/records/identity_records.h"

namespace pcstest {

using hubtest::pumpUntilIdle;
namespace {

// Compared as the start of the caller's error text, or searched for within the loop's errors, so
// more text may follow it.
const char* const kNotMultiUse =
    "(TVSI_ParallelExecutionMachine.setIntfThreadSafeRequestStep) The request step to notify "
    "property is currently assigned. TVSI_ParallelExecutionMachine. is not currently a shareable "
    "object (not multi-use).";

// What the machine's task-results handler saw of one report.
struct Report {
  TPEMTaskStatus status;
  std::string taskName;
  std::string about;
  std::string errorMessage;
  bool machineStepDeleted;
};

// Goes from an interface to the implementing class, which offers sendSimpleResult. Gives a null
// pointer when the object is not a TRequestStep.
TRequestStep* stepOf(IInterface* step) { return dynamic_cast<TRequestStep*>(step); }

class ParallelExecutionMachineTest : public ProcSimTest {
 protected:
  void SetUp() override {
    ProcSimTest::SetUp();
    newLocalExtendedResourceID(resource);
  }
  // Messages still queued are handled while the machines exist. Then the machines are cleaned up
  // before the first one is freed, and they are freed here because they were made without an
  // owner. The steps come off the table next and their chainlets last.
  void TearDown() override {
    pumpUntilIdle();
    for (TVSI_ParallelExecutionMachine* machine : machines_) machine->cleanUp();
    for (TVSI_ParallelExecutionMachine* machine : machines_) machine->Free();
    ProcSimTest::TearDown();
    // The base takes the steps off the table; their chainlets go too.
    TDynamicChainletsIntfArray chainlets;
    table->getAllChainlets(chainlets);
    for (const auto& chainlet : chainlets) table->deleteChainlet(chainlet);
  }

  // A machine whose task-results handler keeps each report and finishes the run once every
  // task has succeeded; its failure and finalize handlers keep what they are told.
  TVSI_ParallelExecutionMachine* newMachine(const std::string& name) {
    auto* machine = new TVSI_ParallelExecutionMachine(nullptr);
    machine->SetName(name);
    // Takes the machine through the loading phase of a component read from a form, although its
    // properties are set in code.
    machine->BeginLoading();
    machine->EndLoading();
    machine->vsi_Description = "Run the tasks of " + name;
    // Leaving finished false keeps the run open for further reports: with two tasks the first
    // success gives false and the second true. A task that failed keeps the condition false for
    // good, so the tests that expect such a report put their own handler in place.
    machine->vsi_OnProcessTaskResults =
        [this](TVSI_ParallelExecutionMachine* pem, const IPtr<IRQS2_PEM_RequestStep>& step,
               const IPtr<IParallelExecutionTaskResult>& result, bool& finished) {
          std::string message;
          // A successful result carries no error object, and its message then stays empty.
          if (IPtr<IErrorObject> error = result->getErrorObject()) error->getErrorMessage(message);
          reports.push_back({result->getStatus(), result->getTaskName(), result->getAbout(),
                             message, step->getIsDeleted()});
          finished = pem->areAllTasksSucceeded();
        };
    machine->vsi_OnProcessFailure = [this](TVSI_ParallelExecutionMachine*,
                                           const IPtr<IRQS2_PEM_RequestStep>&,
                                           const IPtr<IErrorObject>& error) {
      error->getErrorMessage(failureMessage);
      failedAt = now();
    };
    // Counts the calls instead of setting a flag, so a test can demand exactly one. The counter is
    // atomic because a worker reads it too, right after its call of the machine returns.
    machine->vsi_OnFinalize = [this](TVSI_ParallelExecutionMachine*,
                                     const IPtr<IRQS2_PEM_RequestStep>&, bool bFailure) {
      finalized.fetch_add(1);
      finalizedWithFailure = bFailure;
    };
    machines_.push_back(machine);
    return machine;
  }

  // A task that answers its step after answerMs (never when negative) and is finished by it.
  TVSI_PEM_Task* addTask(TVSI_ParallelExecutionMachine* machine, const std::string& name,
                         int answerMs, int32_t timeoutSeconds = 5) {
    auto* task = new TVSI_PEM_Task(nullptr);
    task->SetName(name);
    task->vsi_Description = "Work of " + name;
    task->vsi_TimeoutSeconds = timeoutSeconds;
    task->vsi_OnExecute = [this, answerMs](TVSI_PEM_Task*,
                                           const IPtr<IRQS2_PEMTask_RequestStep>& step,
                                           const IPtr<IPostMessageUserData>&) {
      // A silent task: its step is started but gets no answer, so it ends through its time-out, a
      // failure sent by the test or the end of the run.
      if (answerMs < 0) return;
      // A counted reference for the delayed answer: it keeps the step alive until the timer fires,
      // even if the run has ended by then.
      IPtr<IRQS2_PEMTask_RequestStep> keep = step;
      later.after(UINT(answerMs),
                  [keep] { stepOf(keep.get())->sendSimpleResult(simpleResult("answer", "done")); });
    };
    // The first answer finishes the task's step, which then reports success to the machine.
    task->vsi_OnProcessResults = [](TVSI_PEM_Task*, const IPtr<IRQS2_PEMTask_RequestStep>&,
                                    const IPtr<IPostMessageUserData>&,
                                    bool& finished) { finished = true; };
    // Joining appends the task to the machine's list, so the order of the addTask calls gives the
    // task indexes and the order of the lines in the status report.
    task->setParallelExecutionMachine(machine);
    return task;
  }

  // Keep-alive: the machine's step hears every report until a handler finishes it.
  void run(TVSI_ParallelExecutionMachine* machine, bool keepAlive = true) {
    machine->execute(IPtr<IManageRequestSteps>(manager), resource, keepAlive, false);
  }

  // Request steps and chainlets still in the table.
  int listedSteps() {
    TDynamicChainletsIntfArray chainlets;
    table->getAllChainlets(chainlets);
    int steps = 0;
    for (const auto& chainlet : chainlets) {
      TDynamicStringArray ids;
      chainlet->getRequestIDs(ids);
      steps += int(ids.size());
    }
    return steps;
  }
  int listedChainlets() {
    TDynamicChainletsIntfArray chainlets;
    table->getAllChainlets(chainlets);
    return int(chainlets.size());
  }
  // Nothing of a run stays behind: no step, no chainlet, no timer, no parameter object.
  void expectNothingLeft(TVSI_ParallelExecutionMachine* machine) {
    pumpUntilIdle();
    EXPECT_EQ(listedSteps(), 0);
    EXPECT_EQ(listedChainlets(), 0);
    EXPECT_TRUE(machine->getTaskRequestSteps().empty());
    // Kept for last because it is not a mere query: when a timer is pending, the clock moves on to
    // it. The pump at the top comes first for the opposite reason, so that queued clean-up is done
    // before the counts are taken.
    EXPECT_FALSE(clock_->advanceToNextDeadline()) << "a timer is still running";
  }

  // Starts a looping simulator whose one pass runs `work`.
  void runOnWorker(const std::string& name, std::function<void(TProceduralCallSimulator*)> work,
                   std::atomic<bool>& done) {
    // The callback keeps a reference to done, and work usually refers to locals of the test. A
    // test therefore has to wait for done before it leaves its scope.
    TProceduralCallSimulator* simulator =
        newSimulator(name, [work = std::move(work), &done](TProceduralCallSimulator* self) {
          // Asked for before the work, so the looping simulator ends after this pass whatever the
          // work does.
          self->terminateWorkerThread();
          work(self);
          // Stored last, so that results written by work are complete when the main thread sees
          // the flag.
          done.store(true);
        });
    simulator->start();
  }

  // The worker's call of the machine; the error it raised, "" when none.
  static std::string callMachine(TVSI_ParallelExecutionMachine* machine,
                                 TProceduralCallSimulator* self,
                                 const IPtr<ISimulateAProceduralCallParms>& parms) {
    try {
      // A failed run comes back to the worker as an EAsyncTaskError that carries the run's error
      // object. The 20 second limit of the call is far longer than the runs in these tests, so a
      // short elapsed time shows that the run's end woke the worker.
      machine->callFromForeignThread(self, parms, 20);
    } catch (const EAsyncTaskError& E) {
      std::string message;
      if (E.getErrorObject()) E.getErrorObject()->getErrorMessage(message);
      return message;
    }
    return "";
  }

  TExtendedResourceID resource;
  std::vector<Report> reports;
  std::string failureMessage;
  plat::Ticks failedAt = 0;
  std::atomic<int> finalized{0};
  bool finalizedWithFailure = false;

 private:
  std::vector<TVSI_ParallelExecutionMachine*> machines_;
};

TEST_F(ParallelExecutionMachineTest, TwoTasksReportAndTheRunEndsWhenAllHaveSucceeded) {
  TVSI_ParallelExecutionMachine* machine = newMachine("pemTwo");
  // The task added first answers last (300 ms against 100 ms), so the order of the reports can be
  // told from the order of adding.
  addTask(machine, "tskFirst", 300);
  addTask(machine, "tskSecond", 100);
  int executedSteps = 0;
  machine->vsi_OnExecuteStep = [&](TVSI_ParallelExecutionMachine*,
                                   const IPtr<IRQS2_PEM_RequestStep>& step,
                                   const IPtr<IPostMessageUserData>&) {
    // Runs once for the machine's own step, not for the tasks, and before a task has reported.
    ++executedSteps;
    EXPECT_EQ(step->getName(), "Request Step servicing PEM: pemTwo");
    EXPECT_TRUE(reports.empty());
  };
  run(machine);
  EXPECT_EQ(executedSteps, 1);
  ASSERT_EQ(machine->getTaskRequestSteps().size(), 2u);
  // Sharing the machine's chainlet is what ties the tasks to the run: they are listed together and
  // go together when it ends.
  for (const auto& step : machine->getTaskRequestSteps()) {
    EXPECT_EQ(step->getRequestType(), "PEM_TASK");
    EXPECT_EQ(step->getChainlet().get(), machine->getCurrentRequestStep()->getChainlet().get());
  }

  // The run goes on after execute has returned; pumping moves the virtual time on and delivers the
  // answers until the finalize handler is called.
  ASSERT_TRUE(hubtest::pumpUntil([&] { return finalized.load() > 0; }, kPumpLimitMs));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].taskName, "tskSecond");
  // The text is put together as machine name, dot, task name, colon and the task's description.
  EXPECT_EQ(reports[0].about, "pemTwo.tskSecond: Work of tskSecond");
  EXPECT_EQ(reports[1].taskName, "tskFirst");
  for (const Report& report : reports) EXPECT_EQ(report.status, PEM_TASK_STATUS_SUCCEEDED);
  EXPECT_FALSE(finalizedWithFailure);
  EXPECT_EQ(finalized.load(), 1);
  EXPECT_TRUE(machine->areAllTasksSucceeded());
  expectNothingLeft(machine);
  EXPECT_TRUE(loopErrors().empty()) << loopErrors().front();
}

// A task without time-out of its own counts the machine's.
struct TimeOutCase {
  int32_t taskSeconds;
  int32_t machineSeconds;
  plat::Ticks failsAfterMs;
};

class TaskTimeOutTest : public ParallelExecutionMachineTest,
                        public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(TaskTimeOutTest, ATaskThatNeverReportsFailsTheRunAtItsTimeOut) {
  const TimeOutCase c = GetParam();
  TVSI_ParallelExecutionMachine* machine = newMachine("pemSilent");
  machine->vsi_TimeOutSecs = c.machineSeconds;
  // A limit of 30 seconds of its own keeps the quick task out of the question: whatever times out
  // here is the silent task or the machine.
  addTask(machine, "tskQuick", 100, 30);
  addTask(machine, "tskSilent", -1, c.taskSeconds);
  const plat::Ticks start = now();
  run(machine);

  ASSERT_TRUE(hubtest::pumpUntil([&] { return finalized.load() > 0; }, kPumpLimitMs));
  // Not a moment early, and at most one second late.
  EXPECT_GE(failedAt - start, c.failsAfterMs);
  EXPECT_LE(failedAt - start, c.failsAfterMs + 1000);
  // The time-out is reported as the failure of the whole run, not as a task result; that is why
  // just the quick task's report is found below.
  EXPECT_NE(failureMessage.find("Time out occurred"), std::string::npos) << failureMessage;
  EXPECT_TRUE(finalizedWithFailure);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].taskName, "tskQuick");
  // With the machine's own countdown at the same second, either may fail the run first.
  if (c.taskSeconds > 0) {
    std::string status;
    machine->getTaskStatusReport(status);
    EXPECT_EQ(status, "Task (tskQuick) status: succeeded\r\nTask (tskSilent) status: failed\r\n");
  }
  expectNothingLeft(machine);
  EXPECT_TRUE(loopErrorContains("Time out occurred"));
}

INSTANTIATE_TEST_SUITE_P(Seconds, TaskTimeOutTest,
                         ::testing::Values(TimeOutCase{5, 0, 5000}, TimeOutCase{0, 3, 3000}));

TEST_F(ParallelExecutionMachineTest, AFailingTaskReportsFailedWithTheStepTextAndTheRunGoesOn) {
  TVSI_ParallelExecutionMachine* machine = newMachine("pemMixed");
  addTask(machine, "tskGood", 100);
  // The 2 second limit stays in force although the task reports its failure at 300 ms. It is there
  // to show that a countdown left over after the report does no harm.
  TVSI_PEM_Task* bad = addTask(machine, "tskBad", -1, 2);
  bad->vsi_OnExecute = [this](TVSI_PEM_Task*, const IPtr<IRQS2_PEMTask_RequestStep>& step,
                              const IPtr<IPostMessageUserData>&) {
    IPtr<IRQS2_PEMTask_RequestStep> keep = step;
    later.after(300, [keep] {
      // Reaches the machine as a task result with status failed. The run's own failure handler is
      // not called, so the machine's handler decides whether to go on.
      keep->triggerFailureNotification(IPtr<IErrorObject>(new TErrorObject("(tskBad) Disk full.")));
    });
  };
  int finalizedTasks = 0;
  for (TVSI_PEM_Task* task : {machine->tasks().get(0), bad})
    task->vsi_OnFinalize = [&](TVSI_PEM_Task*, const IPtr<IRQS2_PEMTask_RequestStep>&,
                               bool bFailure) {
      ++finalizedTasks;
      // Also false for the task that failed: its step is closed by the end of the run, and that
      // counts as a normal end.
      EXPECT_FALSE(bFailure);
    };
  // The handler ends the run once both have reported, whatever they report.
  auto keepReport = machine->vsi_OnProcessTaskResults;
  machine->vsi_OnProcessTaskResults =
      [&](TVSI_ParallelExecutionMachine* pem, const IPtr<IRQS2_PEM_RequestStep>& step,
          const IPtr<IParallelExecutionTaskResult>& result, bool& finished) {
        keepReport(pem, step, result, finished);
        // Overrides the standard answer, which would stay false here because one task has failed.
        // The first report gives a size of 1 and leaves the run open, the second ends it.
        finished = reports.size() == 2;
      };
  run(machine);

  ASSERT_TRUE(hubtest::pumpUntil([&] { return finalized.load() > 0; }, kPumpLimitMs));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].taskName, "tskBad");
  EXPECT_EQ(reports[1].status, PEM_TASK_STATUS_FAILED);
  EXPECT_FALSE(reports[1].machineStepDeleted);
  // The step adds its description and the additional information to the text given by the task, as
  // separate lines.
  EXPECT_EQ(reports[1].errorMessage,
            "(tskBad) Disk full.\r\nStep description: Work of tskBad\r\n"
            "Additional Error Information: (none)");
  EXPECT_FALSE(finalizedWithFailure);
  EXPECT_TRUE(failureMessage.empty()) << failureMessage;
  std::string status;
  machine->getTaskStatusReport(status);
  EXPECT_EQ(status, "Task (tskGood) status: succeeded\r\nTask (tskBad) status: failed\r\n");
  EXPECT_FALSE(machine->areAllTasksSucceeded());
  // The failed task's step ends with the run, and its countdown never fails it.
  expectNothingLeft(machine);
  EXPECT_EQ(finalizedTasks, 2);
  EXPECT_TRUE(loopErrors().empty()) << loopErrors().front();
}

TEST_F(ParallelExecutionMachineTest, TasksStillRunningEndWithTheMachinesStep) {
  TVSI_ParallelExecutionMachine* machine = newMachine("pemEarly");
  addTask(machine, "tskQuick", 100);
  TVSI_PEM_Task* slow = addTask(machine, "tskSlow", -1, 5);
  std::vector<bool> slowFinalized;
  slow->vsi_OnFinalize = [&](TVSI_PEM_Task*, const IPtr<IRQS2_PEMTask_RequestStep>&,
                             bool bFailure) { slowFinalized.push_back(bFailure); };
  // The first report ends the run.
  machine->vsi_OnProcessTaskResults =
      [&](TVSI_ParallelExecutionMachine*, const IPtr<IRQS2_PEM_RequestStep>&,
          const IPtr<IParallelExecutionTaskResult>& result, bool& finished) {
        reports.push_back({result->getStatus(), result->getTaskName(), "", "", false});
        finished = true;
      };
  run(machine);

  ASSERT_TRUE(hubtest::pumpUntil([&] { return finalized.load() > 0; }, kPumpLimitMs));
  pumpUntilIdle();
  // Exactly one entry, and false: the slow task is finalized once and without failure, although it
  // did not answer.
  EXPECT_EQ(slowFinalized, std::vector<bool>{false});
  // Ending the step does not touch the task's status, which changes with a report. The slow task
  // made none, so it still reads as in progress.
  EXPECT_EQ(slow->getStatus(), PEM_TASK_STATUS_IN_PROGRESS);
  expectNothingLeft(machine);
  EXPECT_TRUE(failureMessage.empty()) << "the ended task's countdown fails nothing";
  EXPECT_TRUE(loopErrors().empty()) << loopErrors().front();
}

TEST_F(ParallelExecutionMachineTest, ATasksTimerAndTimeOutHandlersGovernItsStep) {
  TVSI_ParallelExecutionMachine* machine = newMachine("pemHandled");
  TVSI_PEM_Task* task = addTask(machine, "tskPatient", -1, 3);
  std::vector<int32_t> remaining;
  task->vsi_OnTimer = [&](TVSI_PEM_Task* self, const IPtr<IRQS2_PEMTask_RequestStep>&,
                          int32_t timeOutSeconds, int32_t remainingSeconds,
                          IPtr<IPostMessageUserData>&, TRR_NotificationType&) {
    EXPECT_EQ(self, task);
    // The handler gets the full limit and the seconds left as two values; the first stays at 3
    // while the second counts down.
    EXPECT_EQ(timeOutSeconds, 3);
    remaining.push_back(remainingSeconds);
  };
  // The task takes its time-out over and reports a failure of its own: the run goes on.
  task->vsi_OnTimeOut = [&](TVSI_PEM_Task*, const IPtr<IRQS2_PEMTask_RequestStep>& step,
                            bool& bDefaultErrorHandling) {
    // Turns off the standard handling, which would fail the whole run as in the time-out test
    // above. The failure sent next goes to the machine as an ordinary task report instead.
    bDefaultErrorHandling = false;
    step->triggerFailureNotification(IPtr<IErrorObject>(new TErrorObject("(tskPatient) Gave up.")));
  };
  auto keepReport = machine->vsi_OnProcessTaskResults;
  machine->vsi_OnProcessTaskResults =
      [&](TVSI_ParallelExecutionMachine* pem, const IPtr<IRQS2_PEM_RequestStep>& step,
          const IPtr<IParallelExecutionTaskResult>& result, bool& finished) {
        keepReport(pem, step, result, finished);
        // Needed because the only task has failed, so the standard handler would leave the run
        // open.
        finished = true;
      };
  run(machine);

  ASSERT_TRUE(hubtest::pumpUntil([&] { return finalized.load() > 0; }, kPumpLimitMs));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].status, PEM_TASK_STATUS_FAILED);
  EXPECT_EQ(reports[0].errorMessage.rfind("(tskPatient) Gave up.\r\nStep description: ", 0), 0u);
  EXPECT_FALSE(remaining.empty());
  EXPECT_FALSE(finalizedWithFailure);
  EXPECT_TRUE(failureMessage.empty()) << failureMessage;
  expectNothingLeft(machine);
}

struct RefusalCase {
  const char* label;
  std::function<void(TVSI_PEM_Task*)> spoil;  // nullptr: no tasks at all
  std::string expected;
};

TEST_F(ParallelExecutionMachineTest, ARefusedRunLeavesNoStepBehind) {
  const std::string prefix =
      "(TVSI_ParallelExecutionMachine.doExecute) The following parallel execution machine task ";
  const std::vector<RefusalCase> cases = {
      {"no tasks", nullptr, "(TVSI_ParallelExecutionMachine.doExecute) No tasks are defined."},
      {"no execute handler", [](TVSI_PEM_Task* t) { t->vsi_OnExecute = nullptr; },
       prefix + "does not have an OnExecute event handler: tskLater"},
      {"blank description", [](TVSI_PEM_Task* t) { t->vsi_Description = " \t "; },
       prefix + "does not have a valid description: tskLater"},
      {"negative time-out", [](TVSI_PEM_Task* t) { t->vsi_TimeoutSeconds = -1; },
       prefix + "has a negative time-out: tskLater"},
  };
  int n = 0;
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    TVSI_ParallelExecutionMachine* machine = newMachine("pemRefused" + std::to_string(++n));
    if (c.spoil) {
      addTask(machine, "tskFirst", 100);
      // The spoiled task is the second one, with a valid task before it. A check made while
      // starting the tasks one by one would already have started the first.
      c.spoil(addTask(machine, "tskLater", 100));
    }
    EXPECT_EQ(raisedMessage([&] { run(machine); }), c.expected);
    // A refused run must leave the machine without a current step. Otherwise it would look busy.
    EXPECT_FALSE(machine->getCurrentRequestStep());
    EXPECT_EQ(listedSteps(), 0);
    EXPECT_EQ(listedChainlets(), 0);
    if (c.spoil) {
      // The status is still none, so the tasks were checked as a whole before the first was
      // started.
      EXPECT_EQ(machine->tasks().get(0)->getStatus(), PEM_TASK_STATUS_NONE);
    }
  }
}

TEST_F(ParallelExecutionMachineTest, ATaskThatRaisesOnStartFailsTheRunWithItsTasks) {
  TVSI_ParallelExecutionMachine* machine = newMachine("pemRaises");
  // Already running, and silent, when the second task raises. It has to be ended along with the
  // run, including its countdown.
  addTask(machine, "tskFirst", -1);
  TVSI_PEM_Task* second = addTask(machine, "tskSecond", 100);
  second->vsi_OnExecute = [](TVSI_PEM_Task*, const IPtr<IRQS2_PEMTask_RequestStep>&,
                             const IPtr<IPostMessageUserData>&) {
    throw Exception("(tskSecond) No device.");
  };
  // The error goes two ways: out of execute to the caller, and to the failure handler with the
  // finalize call. The second may need pumping, hence the wait below.
  EXPECT_NE(raisedMessage([&] { run(machine); }).find("No device."), std::string::npos);
  ASSERT_TRUE(hubtest::pumpUntil([&] { return finalized.load() > 0; }, kPumpLimitMs));
  EXPECT_TRUE(finalizedWithFailure);
  EXPECT_NE(failureMessage.find("(tskSecond) No device."), std::string::npos) << failureMessage;
  expectNothingLeft(machine);
}

TEST_F(ParallelExecutionMachineTest, AWorkerThreadsCallWaitsUntilTheMachineHasFinished) {
  TVSI_ParallelExecutionMachine* machine = newMachine("pemCalled");
  addTask(machine, "tskA", 300);
  addTask(machine, "tskB", 700);
  EXPECT_EQ(machine->getThreadSafeComponent()->Name(), "pemCalled_tsreqstep");
  // Preset to a text that is not empty, since "" means success: a call that was not made cannot
  // pass for one that worked.
  std::string error = "<not called>";
  plat::Ticks elapsed = 0;
  int finalizedBeforeReturn = -1;
  std::atomic<bool> done{false};
  runOnWorker(
      "pcsPemCaller",
      [&](TProceduralCallSimulator* self) {
        const plat::Ticks start = plat::clock().ticks();
        error = callMachine(machine, self, newParms(self));
        elapsed = plat::clock().ticks() - start;
        // Read by the worker straight after its call returns, so a 1 shows that the run was
        // finalized before the worker was woken.
        finalizedBeforeReturn = finalized.load();
      },
      done);

  ASSERT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
  EXPECT_EQ(error, "");
  EXPECT_EQ(finalizedBeforeReturn, 1);
  // The call lasts at least as long as the slower task, 700 ms. The upper bound leaves room for
  // pumping but is far below the 20 second limit of the call.
  EXPECT_GE(elapsed, 700);
  EXPECT_LT(elapsed, 2000);
  EXPECT_EQ(reports.size(), 2u);
  EXPECT_FALSE(finalizedWithFailure);
  expectNothingLeft(machine);
  // The parameter object made for the call has been let go by the worker, the machine and the
  // steps alike.
  EXPECT_EQ(TCountedParms::live.load(), 0);
  EXPECT_TRUE(loopErrors().empty()) << loopErrors().front();
}

TEST_F(ParallelExecutionMachineTest, AFailedRunWakesTheCallingWorkerWithItsFailure) {
  TVSI_ParallelExecutionMachine* machine = newMachine("pemCalledSilent");
  addTask(machine, "tskSilent", -1, 2);
  std::string error;
  plat::Ticks elapsed = 0;
  std::atomic<bool> done{false};
  runOnWorker(
      "pcsPemSilent",
      [&](TProceduralCallSimulator* self) {
        const plat::Ticks start = plat::clock().ticks();
        error = callMachine(machine, self, newParms(self));
        elapsed = plat::clock().ticks() - start;
      },
      done);

  ASSERT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
  // The worker gets the task's time-out text together with the description of the step that caused
  // it, not a general message about a failed call.
  EXPECT_NE(error.find("Time out occurred"), std::string::npos) << error;
  EXPECT_NE(error.find("Step description: Work of tskSilent"), std::string::npos) << error;
  EXPECT_GE(elapsed, 2000);
  EXPECT_LT(elapsed, 4000) << "the worker waits for the run, not for its own time-out";
  expectNothingLeft(machine);
}

TEST_F(ParallelExecutionMachineTest, ASecondCallerWhileOneIsServedIsRefusedAtOnce) {
  TVSI_ParallelExecutionMachine* machine = newMachine("pemShared");
  addTask(machine, "tskSlow", 1000);
  std::string first = "<not called>", second = "<not called>";
  plat::Ticks secondElapsed = 0;
  std::atomic<bool> firstDone{false}, secondDone{false};
  runOnWorker(
      "pcsFirst",
      [&](TProceduralCallSimulator* self) { first = callMachine(machine, self, newParms(self)); },
      firstDone);
  // The second caller starts only once the machine has a current step. Without this wait either
  // caller could come first, and the test would not know which one is refused.
  ASSERT_TRUE(hubtest::pumpUntil([&] { return bool(machine->getCurrentRequestStep()); }, kPumpLimitMs));
  runOnWorker(
      "pcsSecond",
      [&](TProceduralCallSimulator* self) {
        const plat::Ticks start = plat::clock().ticks();
        second = callMachine(machine, self, newParms(self));
        secondElapsed = plat::clock().ticks() - start;
      },
      secondDone);

  ASSERT_TRUE(hubtest::pumpUntil([&] { return firstDone.load() && secondDone.load(); }, kPumpLimitMs));
  EXPECT_EQ(first, "");
  EXPECT_EQ(second.rfind(kNotMultiUse, 0), 0u) << second;
  // Less than the 1000 ms of the running task, so the refusal did not wait for the first caller's
  // run to end.
  EXPECT_LT(secondElapsed, 1000);
  EXPECT_TRUE(loopErrorContains(kNotMultiUse));
  expectNothingLeft(machine);
}

TEST_F(ParallelExecutionMachineTest, TheCallIsForWorkerThreadsOnly) {
  TVSI_ParallelExecutionMachine* machine = newMachine("pemGui");
  addTask(machine, "tskA", 100);
  // Serves as an argument and is not started: the call is refused for its thread before a step is
  // made, as the count below shows.
  TProceduralCallSimulator* simulator = newSimulator("pcsGui", nullptr);
  EXPECT_EQ(
      raisedMessage([&] { machine->callFromForeignThread(simulator, newParms(simulator), 5); }),
      "(TVSI_ParallelExecutionMachine.callFromForeignThread) This method must only be called "
      "from threads that are not the main thread.");
  EXPECT_EQ(listedSteps(), 0);
}

// An object that is a Skype event and a task result at once.
class TSkypeTaskResult : public TParallelExecutionTaskResult, public virtual ISkypeEvent {
 public:
  // The machine name given here belongs to neither machine of the test below, and the report still
  // arrives: it goes to the step it is sent to.
  TSkypeTaskResult()
      : TParallelExecutionTaskResult("pemSkype", PEM_TASK_STATUS_SUCCEEDED, "tskA", "about",
                                     nullptr) {}
  IPtr<ISkypeData> getSkypeData() override { return nullptr; }
  TSkypeCall getSkypeCall() override { return {}; }
  std::string getDescription() override { return "both"; }
};

TEST_F(ParallelExecutionMachineTest, ASkypeEventThatIsATaskResultRaisesOnlyWithASkypeHandler) {
  for (bool withSkypeHandler : {false, true}) {
    SCOPED_TRACE(withSkypeHandler);
    // The list belongs to the fixture and would otherwise still hold a report from the previous
    // pass.
    reports.clear();
    TVSI_ParallelExecutionMachine* machine =
        newMachine(withSkypeHandler ? "pemSkypeHandler" : "pemNoSkypeHandler");
    // The task stays silent, so the one result the machine's step hears is the object sent by
    // hand.
    addTask(machine, "tskA", -1);
    int skypeCalls = 0;
    if (withSkypeHandler)
      machine->vsi_OnProcessSkypeResults = [&](TVSI_ParallelExecutionMachine*,
                                               const IPtr<IRQS2_PEM_RequestStep>&,
                                               const IPtr<ISkypeEvent>&, bool&) { ++skypeCalls; };
    run(machine);
    IPtr<IRQS2_PEM_RequestStep> step = machine->getIntfPEMRequestStep();
    step->sendResult(IPtr<IPostMessageUserData>(new TSkypeTaskResult()));
    pumpUntilIdle();
    if (withSkypeHandler) {
      // The Skype handler is called first and the conflict raises afterwards, before the
      // task-results handler, so there is one call and no report.
      EXPECT_EQ(skypeCalls, 1);
      EXPECT_TRUE(reports.empty());
      EXPECT_TRUE(loopErrorContains(
          "(TRQS2_ParallelExecutionMachine.doProcessResults) Object received supports both "
          "ISkypeEvent and IParallelExecutionTaskResult.  No handling logic for that case "
          "available."));
    } else {
      // Without a Skype handler there is no conflict: the object is treated as a task result and
      // nothing else.
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].taskName, "tskA");
    }
  }
}

TEST_F(ParallelExecutionMachineTest, TheStepsRefuseToBeMadeWithoutTheirOwner) {
  TVSI_ParallelExecutionMachine* machine = newMachine("pemSteps");
  IPtr<ISimulateAProceduralCallParms> parms(new TSimulateAProceduralCallParms_threadsafe(
      resource, 3000, IPtr<IManageRequestSteps>(manager)));
  auto machineStep = [&](TVSI_ParallelExecutionMachine* owner,
                         const IPtr<ISimulateAProceduralCallParms>& p) {
    newRequestStep<TRQS2_ParallelExecutionMachine>(resource, table, "d", createGUID(), nullptr,
                                                   "COMPONENT", false,
                                                   IPtr<IManageRequestSteps>(manager), p, owner);
  };
  auto taskStep = [&](TVSI_PEM_Task* owner, const IPtr<ISimulateAProceduralCallParms>& p) {
    newRequestStep<TRQS2_PEM_Task>(resource, table, "d", createGUID(), nullptr, "PEM_TASK", true,
                                   IPtr<IManageRequestSteps>(manager), p, owner, 5);
  };
  TVSI_PEM_Task* task = addTask(machine, "tskA", -1);
  // With both arguments missing the owner is named, so it is checked before the parameter object.
  // The task's step keeps the same order.
  EXPECT_EQ(raisedMessage([&] { machineStep(nullptr, nullptr); }),
            "(TRQS2_ParallelExecutionMachine.Create) The parallel execution machine object can "
            "not be unassigned.");
  EXPECT_EQ(raisedMessage([&] { machineStep(machine, nullptr); }),
            "(TRQS2_ParallelExecutionMachine.Create) The procedural call simulator parameter "
            "object can not be unassigned.");
  EXPECT_EQ(raisedMessage([&] { taskStep(nullptr, nullptr); }),
            "(TRQS2_PEM_Task.Create) The parallel execution machine Task object can not be "
            "unassigned.");
  EXPECT_EQ(raisedMessage([&] { taskStep(task, nullptr); }),
            "(TRQS2_PEM_Task.Create) The procedural call simulator parameter object can not be "
            "unassigned.");
  // Raises when no run is active instead of giving back an empty pointer, so callers need not test
  // the result.
  EXPECT_EQ(raisedMessage([&] { machine->getIntfPEMRequestStep(); }),
            "(TVSI_ParallelExecutionMachine.getIntfPEMRequestStep) The Request Step 2 interface "
            "object is unassigned.");
  EXPECT_EQ(listedSteps(), 0);
}

// ---------------- records, names and lists ----------------

TEST(ParallelExecutionTaskResult, ConstructionRefusesInvalidInputInOrder) {
  const std::string common = "(TParallelExecutionTaskResult.doCommonConstructorTasks) ";
  IPtr<IErrorObject> error(new TErrorObject("(x) failed."));
  struct Case {
    std::function<void()> make;
    std::string expected;
  };
  // Each of the first four cases mends the fault of the one before it, which shows the order of
  // the checks: machine name, status, task name, about text. The fifth has no valid argument, yet
  // the error object is named: the failure form checks it before the common ones.
  const std::vector<Case> cases = {
      {[] { new TParallelExecutionTaskResult("", 0, "", "", nullptr); },
       common + "The parallel machine name is empty."},
      {[] { new TParallelExecutionTaskResult("pem", 0, "", "", nullptr); },
       common + "The status is set to \"none\"."},
      {[] { new TParallelExecutionTaskResult("pem", 2, "", "", nullptr); },
       common + "The task name is empty."},
      {[] { new TParallelExecutionTaskResult("pem", 2, "tsk", "", nullptr); },
       common + "The task \"about\" string is empty."},
      {[] { new TParallelExecutionTaskResult("", "", "", IPtr<IErrorObject>()); },
       "(TParallelExecutionTaskResult.Create - 2) the error object is unassigned."},
      {[&] { new TParallelExecutionTaskResult("", "tsk", "about", error); },
       common + "The parallel machine name is empty."},
  };
  for (const Case& c : cases) EXPECT_EQ(raisedMessage(c.make), c.expected);
}

TEST(ParallelExecutionTaskResult, TheTwoFormsCarryTheirNamesAndStatus) {
  IPtr<IPostMessageUserData> extra(new TPostMessageUserData("extra"));
  IPtr<IParallelExecutionTaskResult> done(new TParallelExecutionTaskResult(
      "pem", PEM_TASK_STATUS_SUCCEEDED, "tsk", "pem.tsk: w", extra));
  // The two forms name themselves differently: a result with a status uses its about text, a
  // failure result its task name.
  EXPECT_EQ(done->getName(), "pem.tsk: w");
  EXPECT_EQ(done->getStatus(), PEM_TASK_STATUS_SUCCEEDED);
  EXPECT_EQ(done->getExtraResultInformation().get(), extra.get());
  EXPECT_FALSE(done->getErrorObject());

  IPtr<IErrorObject> error(new TErrorObject("(x) failed."));
  IPtr<IParallelExecutionTaskResult> failed(
      new TParallelExecutionTaskResult("pem", "tsk", "pem.tsk: w", error));
  EXPECT_EQ(failed->getName(), "tsk");
  // The failure form takes no status argument; having an error object makes it failed.
  EXPECT_EQ(failed->getStatus(), PEM_TASK_STATUS_FAILED);
  EXPECT_EQ(failed->getErrorObject().get(), error.get());
  EXPECT_FALSE(failed->getExtraResultInformation());
  EXPECT_EQ(failed->getParallelMachineName(), "pem");
  EXPECT_EQ(failed->getTaskName(), "tsk");
  EXPECT_EQ(failed->getAbout(), "pem.tsk: w");
}

TEST(PemTaskStatus, NamesAndTheInvalidValue) {
  // Written as numbers to fix the values as well as the names; 4, tried below, is the first one
  // past the end.
  const std::vector<std::pair<TPEMTaskStatus, std::string>> names = {
      {0, "none"}, {1, "in progress"}, {2, "succeeded"}, {3, "failed"}};
  for (const auto& [status, name] : names) EXPECT_EQ(pemTaskStatusToString(status), name);
  EXPECT_EQ(raisedMessage([] { pemTaskStatusToString(4); }),
            "(pemTaskStatusToString) Invalid parallel execution machine status.");
}

TEST_F(ParallelExecutionMachineTest, TasksJoinMoveAndLeaveTheirMachine) {
  TVSI_ParallelExecutionMachine* one = newMachine("pemOne");
  TVSI_ParallelExecutionMachine* other = newMachine("pemOther");
  std::string report = "<unset>";
  one->getTaskStatusReport(report);
  EXPECT_EQ(report, "");
  // True for an empty list, as no task stands against it. Running such a machine is refused all
  // the same.
  EXPECT_TRUE(one->areAllTasksSucceeded());

  TVSI_PEM_Task* a = addTask(one, "tskA", -1);
  TVSI_PEM_Task* b = addTask(one, "tskB", -1);
  TVSI_PEM_Task* c = addTask(one, "tskC", -1);
  EXPECT_EQ(a->Parent(), one);
  EXPECT_EQ(c->taskIndex(), 2);
  // Moves the last task to the front: A, B, C becomes C, A, B, so tskA goes from index 0 to 1.
  c->setTaskIndex(0);
  EXPECT_EQ(c->taskIndex(), 0);
  EXPECT_EQ(a->taskIndex(), 1);
  // With three tasks the valid indexes are 0 to 2.
  c->setTaskIndex(3);  // out of range: stays
  EXPECT_EQ(c->taskIndex(), 0);
  // Forward means towards higher indexes, and no task at all counts as lying before the first.
  // From C (0) to B (2) is forward, from B (2) to A (1) is not.
  EXPECT_TRUE(one->IsForward(nullptr, a));
  EXPECT_TRUE(one->IsForward(c, b));
  EXPECT_FALSE(one->IsForward(b, a));
  EXPECT_FALSE(one->areAllTasksSucceeded());

  // Joining another machine takes the task off its old list as well: the first machine is left
  // with C and A, and B becomes index 0 of the other.
  b->setParallelExecutionMachine(other);
  EXPECT_EQ(b->getParallelExecutionMachine(), other);
  EXPECT_EQ(one->tasks().count(), 2);
  EXPECT_EQ(b->taskIndex(), 0);
  EXPECT_EQ(raisedMessage([&] { one->IsForward(a, b); }),
            "(TVSI_ParallelExecutionMachine.IsForward) The task collection belongs to another "
            "parallel execution machine");

  // A freed task takes itself off the machine's list, so no dangling pointer stays there.
  a->Free();
  EXPECT_EQ(one->tasks().count(), 1);
  EXPECT_EQ(one->tasks().get(0), c);

  // A task read from the form joins the machine that is its parent.
  auto* loaded = new TVSI_PEM_Task(nullptr);
  loaded->SetName("tskLoaded");
  loaded->BeginLoading();
  // No call of setParallelExecutionMachine is made here: the parent set during loading is enough,
  // and the task is appended after tskB, at index 1.
  loaded->SetParent(other);
  loaded->EndLoading();
  EXPECT_EQ(loaded->getParallelExecutionMachine(), other);
  EXPECT_EQ(loaded->taskIndex(), 1);
  EXPECT_EQ(raisedMessage([&] { one->findNextTask(0, 0, false); }),
            "(TVSI_ParallelExecutionMachine.findNextTask) The direction can not be 0.");
  // Steps from the given index in the given direction: from 0 by +1 to index 1. From 1 the next
  // would be index 2, past the end, which gives a null pointer.
  EXPECT_EQ(other->findNextTask(0, 1, false), loaded);
  EXPECT_EQ(other->findNextTask(1, 1, false), nullptr) << "no wrap at run time";
}

TEST(SubscriberList, KeepsEachNameOnceAndCopiesThemSorted) {
  TSubscriberList list;
  for (const char* name : {"zeta", "alpha", "\xE9mile", "alpha", "mid"}) list.addSubscriber(name);
  // Filled beforehand to show that the copy replaces what the array held and does not append to
  // it.
  TDynamicStringArray names = {"stale"};
  list.copySubscribers(names);
  // The accented name sorts with the letter e. By byte value it would come last, since 0xE9 is
  // greater than the code of "z".
  EXPECT_EQ(names, (TDynamicStringArray{"alpha", "\xE9mile", "mid", "zeta"}));
}

}  // namespace
}  // namespace pcstest
