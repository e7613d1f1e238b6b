// The state-machine controller in front of a real machine: standard todos queue and run one per
// completion, a priority todo flushes the queue (and with interrupt ends the current run), a
// batch runs back to back under its time-out on the virtual clock, failures are rescued or
// raised while the queue goes on, expired todos; plus the todo record and the active collection.
#include "requests/state_machine_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/threads/time_out_manager.h"
#include "requests/support/component_fixture.h"
#include "requests/vsi_state_machine.h"

namespace {

using hubtest::pumpUntilIdle;

using Strings = std::vector<std::string>;

IPtr<IPostMessageUserData> named(const std::string& name) {
  return IPtr<IPostMessageUserData>(new TPostMessageUserData(name));
}

// --- the todo record and the active collection ---

class TodoRecordTest : public comptest::ComponentTest {};

TEST_F(TodoRecordTest, ATodoNeedsPayloadAndManagerForEitherStyle) {
  // One case for the missing payload, one for the missing manager in each style, and a last one
  // where both are present and the constructor must succeed.
  struct Case {
    bool payload;
    bool manager;
    uint8_t style;
    std::string raised;
  } cases[] = {
      {false, true, SMC_EXECUTION_STYLE_REGULAR,
       "(TStateMachineTodo.Create) The TODO interface object is unassigned."},
      {true, false, SMC_EXECUTION_STYLE_REGULAR,
       "(TStateMachineTodo.Create) The request/result manager interface object is unassigned."},
      {true, false, SMC_EXECUTION_STYLE_SKYPE,
       "(TStateMachineTodo.Create) The request/result manager interface object is unassigned."},
      {true, true, SMC_EXECUTION_STYLE_SKYPE, "<no exception>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raised);
    IPtr<IStateMachineTodo> todo;
    IPtr<IPostMessageUserData> payload = c.payload ? named("job") : nullptr;
    IPtr<IManageRequestSteps> m = c.manager ? IPtr<IManageRequestSteps>(manager) : nullptr;
    EXPECT_EQ(raisedMessage([&] { todo = new TStateMachineTodo(payload, c.style, m); }), c.raised);
    if (!todo) continue;
    EXPECT_EQ(todo->getName(), "TStateMachineTodo");
    EXPECT_EQ(todo->getTodoObject(), payload);
    EXPECT_EQ(todo->getExecutionStyle(), c.style);
    EXPECT_EQ(todo->getRequestResultManager(), m);
    // Exact equality holds because the clock does not move between the construction and this line;
    // with a running clock the check would be unreliable.
    EXPECT_EQ(todo->getCreationTime(), Now());
  }
}

TEST_F(TodoRecordTest, TheCollectionKeepsOldestFirstWithoutDuplicates) {
  TSMC_CommandTodoCollection collection;
  IPtr<IStateMachineTodo> none, got;
  EXPECT_EQ(raisedMessage([&] { collection.addTodo(none); }),
            "(TSMC_CommandTodoCollection.addTodo) The todo interface object is unassigned.");
  // An empty collection is no error for either call: both hand back null instead of raising, so a
  // caller has to test what it got.
  collection.getOldestTodo(got);
  EXPECT_FALSE(got);
  collection.removeOldestTodo(got);
  EXPECT_FALSE(got);

  IPtr<IStateMachineTodo> a(new TStateMachineTodo(named("a"), 0, manager));
  IPtr<IStateMachineTodo> b(new TStateMachineTodo(named("b"), 0, manager));
  IPtr<IStateMachineTodo> twinOfA(new TStateMachineTodo(named("a"), 0, manager));
  collection.addTodo(a);
  collection.addTodo(b);
  EXPECT_EQ(raisedMessage([&] { collection.addTodo(a); }),
            "(TSMC_CommandTodoCollection.addTodo) The todo interface object is already a member "
            "of the collection.");
  EXPECT_TRUE(collection.isTodoMember(a));
  EXPECT_FALSE(collection.isTodoMember(twinOfA));  // identity, not equal contents
  EXPECT_EQ(collection.count(), 2);

  collection.getOldestTodo(got);
  EXPECT_EQ(got, a);
  collection.removeOldestTodo(got);
  EXPECT_EQ(got, a);
  collection.removeOldestTodo(got);
  EXPECT_EQ(got, b);
  EXPECT_EQ(collection.count(), 0);
  EXPECT_FALSE(collection.isTodoMember(a));
}

// --- the controller ---

// One machine of one step that waits for a result; the result ends the run with the status
// (and error) the test set. The machine records each run's payload name as it starts.
class ControllerTest : public comptest::ComponentTest {
 protected:
  // Builds the machine between BeginLoading and EndLoading, as if it were read from a form, and
  // then the controller on top of it. The controller is left uninitialized: tests call startUp
  // when they need it, so the refusals before start-up can be tested too.
  void SetUp() override {
    ComponentTest::SetUp();
    machine = new TVSI_StateMachine(nullptr);
    machine->BeginLoading();
    machine->SetName("smCommands");
    machine->vsi_Description = "robot commands";
    step = new TVSI_StateMachineStep(nullptr);
    step->SetName("stepWait");
    step->SetParent(machine);
    // A null result from the execute handler leaves the run waiting for an answer. Without that
    // wait the machine would not stay busy, and nothing could be queued behind a run.
    step->OnExecute = [](TObject*) -> IPtr<IStateMachineStepResult> { return nullptr; };
    // The status and the error are read when the answer arrives, not when the handler is
    // installed, so endRun can choose a new ending for each run. The answer itself is handed on as
    // the run's extra data.
    step->OnProcessResults =
        [this](TObject*, const IPtr<IPostMessageUserData>& intf, TStateMachineStepStatus& status,
               IPtr<IPostMessageUserData>& extra, IPtr<IErrorObject>& errorObject) {
          status = endStatus;
          extra = intf;
          errorObject = endError;
        };
    machine->vsi_OnInitialize = [this](TObject*) {
      IPtr<IPostMessageUserData> input = machine->getInputVarFromStateMachController();
      ran.push_back(input ? input->getName() : "(nil)");
    };
    machine->EndLoading();
    controller = new TVSI_StateMachineController(nullptr);
    controller->SetName("smcCommands");
    controller->vsi_StateMachine = machine;
    controller->vsi_OnAfterTodo = [this](TVSI_StateMachineController*, TVSI_StateMachine*,
                                         const IPtr<IStateMachineTodo>& todo,
                                         const IPtr<IStateMachineCompleted>& record,
                                         const IPtr<IErrorObject>& errorObject, bool rescued) {
      std::string text = todo->getTodoObject()->getName();
      if (record) text += record->isSuccess() ? " ok" : " failed";
      if (errorObject) {
        std::string message;
        errorObject->getErrorMessage(message);
        text += " error=" + message;
      }
      if (rescued) text += " rescued";
      after.push_back(text);
    };
    // Stores the number of runs started so far instead of a plain mark, so one entry shows both
    // that the queue reported empty and when. The value 4 means the report came after four runs
    // had started.
    controller->vsi_OnBatchJobFinished = [this](TVSI_StateMachineController*,
                                                TVSI_StateMachine* m) {
      EXPECT_EQ(m, machine);
      finished.push_back(ran.size());
    };
    // Delivers whatever the construction posted, so that the tests begin with an empty message
    // queue.
    pumpUntilIdle();
  }
  // Either pointer may be null here, because some tests free one of the two themselves. The
  // controller goes before the machine it is attached to, and both go before the base fixture is
  // taken down.
  void TearDown() override {
    if (controller) controller->Free();
    if (machine) machine->Free();  // and its step
    ComponentTest::TearDown();
  }

  // Start-up is posted and pumped, the asynchronous way; the test that expects an exception uses
  // Perform instead, since that brings the exception straight back to the caller.
  void startUp() {
    PostMessageChecked(controller->Handle(), WM_FRAMESTARTUP, 0, 0);
    pumpUntilIdle();
    ASSERT_TRUE(controller->isInitialized());
  }
  // Ends the machine's current run through a result of its request step.
  void endRun(TStateMachineStepStatus status = STEP_STATUS_SUCCEEDED,
              IPtr<IErrorObject> errorObject = nullptr) {
    ASSERT_TRUE(machine->isBusy());
    endStatus = status;
    endError = errorObject;
    answer(machine->getCurrentRequestID());
    pumpUntilIdle();
  }
  // A part of a line is enough, so the expected texts can stop at "at time: " and leave out the
  // time that follows.
  bool logged(const std::string& part) {
    Strings lines = debug_.lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  TDynamicPostMessageUserDataIntfArray payloads(const Strings& names) {
    TDynamicPostMessageUserDataIntfArray out;
    for (const auto& n : names) out.push_back(named(n));
    return out;
  }

  // Plain pointers that TearDown frees. A test that frees one of them early must set it to null,
  // or it would be freed twice.
  TVSI_StateMachine* machine = nullptr;
  TVSI_StateMachineStep* step = nullptr;
  TVSI_StateMachineController* controller = nullptr;
  // These two carry the ending from endRun to the step's result handler. A test that answers the
  // request without endRun gets whatever was set last, at first a success without error.
  TStateMachineStepStatus endStatus = STEP_STATUS_SUCCEEDED;
  IPtr<IErrorObject> endError;
  Strings ran;                   // payload names, in the order their runs started
  Strings after;                 // vsi_OnAfterTodo, one text per call
  std::vector<size_t> finished;  // vsi_OnBatchJobFinished: how many runs had started by then
};

TEST_F(ControllerTest, EveryAddBeforeFrameStartUpRaises) {
  // The same text is expected from all four ways of adding, standard, priority and batch, so the
  // initialization check comes before the checks of their own.
  const std::string notYet =
      "(TVSI_StateMachineController.isInitializedCheck) The state machine controller has not "
      "been initialized yet.";
  EXPECT_FALSE(controller->isInitialized());
  EXPECT_EQ(raisedMessage([&] { controller->addTodoRegular(manager, named("a")); }), notYet);
  EXPECT_EQ(raisedMessage([&] { controller->addTodoSkype(manager, named("a")); }), notYet);
  EXPECT_EQ(raisedMessage([&] { controller->addTodoRegular_priority(manager, named("a")); }),
            notYet);
  EXPECT_EQ(raisedMessage([&] { controller->addTodoSkype_batch(manager, payloads({"a"}), 0); }),
            notYet);
  // The refusals also leave no trace: no run was started and the machine has not been claimed by
  // the controller.
  EXPECT_FALSE(machine->isBusy());
  EXPECT_EQ(machine->stateMachineController(), nullptr);
}

TEST_F(ControllerTest, FrameStartUpClaimsTheMachineOnceAndNeedsOne) {
  // A start-up without a machine raises and leaves the controller uninitialized, but does not
  // spoil it: once a machine is assigned, the next start-up succeeds.
  controller->vsi_StateMachine = nullptr;
  EXPECT_EQ(raisedMessage([&] { controller->Perform(WM_FRAMESTARTUP); }),
            "(TVSI_StateMachineController.WMInitialize) A state machine is not assigned to us "
            "yet.");
  EXPECT_FALSE(controller->isInitialized());
  controller->vsi_StateMachine = machine;
  startUp();
  // Start-up writes both links into the machine, the controller and its window handle. The window
  // is where completion messages are posted, so both must be cleared again when the controller
  // goes.
  EXPECT_EQ(machine->stateMachineController(), controller);
  EXPECT_EQ(machine->stateMachineControllerWindow(), controller->Handle());
  controller->Perform(WM_FRAMESTARTUP);  // a second start-up changes nothing
  EXPECT_TRUE(controller->isInitialized());
  EXPECT_TRUE(appErrors.empty());

  // A controller that goes first releases its machine.
  controller->Free();
  controller = nullptr;
  EXPECT_EQ(machine->stateMachineController(), nullptr);
  EXPECT_EQ(machine->stateMachineControllerWindow(), HWND(0));
}

TEST_F(ControllerTest, AMachineThatGoesFirstLeavesTheControllerRefusingWork) {
  startUp();
  machine->Free();
  machine = nullptr;
  // The controller's pointer is cleared when its machine is destroyed, so a later add finds null
  // and not a dangling pointer. The message names the missing machine, because the controller
  // itself has been initialized.
  EXPECT_EQ(controller->vsi_StateMachine, nullptr);
  EXPECT_EQ(raisedMessage([&] { controller->addTodoRegular(manager, named("a")); }),
            "(TVSI_StateMachineController.isInitializedCheck) A state machine is not assigned to "
            "us yet.");
}

TEST_F(ControllerTest, StandardTodosRunInOrderOnePerCompletionThenTheQueueReportsEmpty) {
  startUp();
  controller->addTodoRegular(manager, named("first"));
  pumpUntilIdle();
  EXPECT_TRUE(
      logged("(TVSI_StateMachineController.doAddTodo_priority) Executing new standard "
             "todo item immediately at time: "));
  EXPECT_TRUE(logged(">User message: first"));
  for (const char* name : {"second", "third", "fourth"})
    controller->addTodoRegular(manager, named(name));
  EXPECT_TRUE(
      logged("(TVSI_StateMachineController.doAddTodo) The state machine named(smCommands) "
             "is busy, queuing new todo item at time: "));
  EXPECT_EQ(controller->getQueuedTodoCount(), 3);
  EXPECT_EQ(ran, Strings{"first"});

  for (int i = 0; i < 4; ++i) endRun();
  EXPECT_EQ(ran, (Strings{"first", "second", "third", "fourth"}));
  EXPECT_EQ(after, (Strings{"first ok", "second ok", "third ok", "fourth ok"}));
  EXPECT_EQ(finished, std::vector<size_t>{4});
  EXPECT_EQ(controller->getActiveTodos()->count(), 0);
  EXPECT_FALSE(machine->isBusy());
  EXPECT_TRUE(appErrors.empty());

  // Idle again: the next todo runs at once, and its end reports the empty queue again.
  controller->addTodoRegular(manager, named("fifth"));
  pumpUntilIdle();
  endRun();
  EXPECT_EQ(finished, (std::vector<size_t>{4, 5}));
}

TEST_F(ControllerTest, APriorityTodoFlushesTheQueueAndWithInterruptEndsTheCurrentRun) {
  startUp();
  // The second pass reuses the controller of the first, so it also shows that a flush and a
  // priority run leave the controller ready for ordinary work.
  for (bool interrupt : {false, true}) {
    SCOPED_TRACE(interrupt);
    ran.clear();
    after.clear();
    controller->addTodoRegular(manager, named("current"));
    pumpUntilIdle();
    controller->addTodoRegular(manager, named("waiting1"));
    controller->addTodoRegular(manager, named("waiting2"));
    controller->doAddTodo_priority(SMC_EXECUTION_STYLE_REGULAR, manager, interrupt,
                                   named("urgent"));
    EXPECT_TRUE(logged("Flushed 2 todo items from the todo list at: "));
    EXPECT_TRUE(
        logged("(TVSI_StateMachineController.doAddTodo_priority) The state machine "
               "named(smCommands) is busy, queuing new PRIORITY todo item at time: "));
    EXPECT_TRUE(logged(std::string("(Interrupt = ") + (interrupt ? "true" : "false") +
                       ") >User message: urgent"));
    EXPECT_EQ(controller->getQueuedTodoCount(), 1);
    pumpUntilIdle();
    if (interrupt) {
      // The current run was ended successfully without result; the priority todo runs.
      EXPECT_EQ(after, Strings{"current ok"});
      EXPECT_EQ(ran, (Strings{"current", "urgent"}));
    } else {
      EXPECT_TRUE(after.empty());
      endRun();
      EXPECT_EQ(after, Strings{"current ok"});
      EXPECT_EQ(ran, (Strings{"current", "urgent"}));
    }
    endRun();
    EXPECT_EQ(ran, (Strings{"current", "urgent"}));
    EXPECT_FALSE(machine->isBusy());
  }
  // On an idle machine a priority todo runs at once.
  ran.clear();
  controller->addTodoRegular_priority(manager, named("now"));
  EXPECT_TRUE(
      logged("(TVSI_StateMachineController.doAddTodo_priority) The state machine "
             "named(smCommands) is ready. Executing new PRIORITY todo item immediately "
             "at time: "));
  pumpUntilIdle();
  EXPECT_EQ(ran, Strings{"now"});
  endRun();
  EXPECT_TRUE(appErrors.empty());
}

TEST_F(ControllerTest, ABatchRunsBackToBackAndEndsTheBatchState) {
  startUp();
  // A batch of one is still a batch: it sets the batch state like the longer one. The expected log
  // text contains the count 3, so it must be absent for the single name; that case comes first,
  // before the longer batch can log the line.
  struct Case {
    Strings names;
    bool batchLine;
  } cases[] = {{{"only"}, false}, {{"b1", "b2", "b3"}, true}};
  // Points the global Skype manager at the same manager the batch is added with, so the two agree
  // whichever one a run looks up.
  setGlobalSkypeRequestStepManager(IPtr<IInterface>(manager));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.size());
    ran.clear();
    finished.clear();
    controller->addTodoSkype_batch(manager, payloads(c.names), 0);
    // The batch state is set by the call itself, before the first run has been pumped, so that
    // adds made in between are already refused.
    EXPECT_TRUE(controller->getIsBatchRunning());
    EXPECT_EQ(logged("(TVSI_StateMachineController.doAddTodo_batch) Setting up a batch of 3 new "
                     "todo items for the state machine named(smCommands) at time: "),
              c.batchLine);
    pumpUntilIdle();
    // One ending for each name brings the batch to its end. The empty-queue report comes once for
    // the whole batch, with the full number of runs, and the batch state is cleared with it.
    for (size_t i = 0; i < c.names.size(); ++i) endRun();
    EXPECT_EQ(ran, c.names);
    EXPECT_EQ(finished, std::vector<size_t>{c.names.size()});
    EXPECT_FALSE(controller->getIsBatchRunning());
  }
  EXPECT_TRUE(appErrors.empty());
}

TEST_F(ControllerTest, BatchRefusalsLeaveTheControllerUsable) {
  startUp();
  const std::string busyBatch =
      "(TVSI_StateMachineController.doAddTodo_batch) The state machine is busy processing a "
      "batch todo list and will not accept new jobs until it is finished.";

  // A batch while a standard todo runs.
  controller->addTodoRegular(manager, named("single"));
  pumpUntilIdle();
  EXPECT_EQ(raisedMessage([&] { controller->doAddTodo_batch(0, manager, 0, payloads({"x"})); }),
            "(TVSI_StateMachineController.doAddTodo_batch) The state machine is busy processing "
            "previous singular todo item and will not accept a batch operation until it is "
            "finished.");
  EXPECT_FALSE(controller->getIsBatchRunning());
  endRun();

  // Refused arrays leave no batch state and nothing queued.
  struct Case {
    TDynamicPostMessageUserDataIntfArray array;
    std::string raised;
  } cases[] = {
      {{},
       "(TVSI_StateMachineController.doAddTodo_batch) The array of interface objects is "
       "empty or unassigned."},
      {{nullptr, named("b")},
       "(TStateMachineTodo.Create) The TODO interface object is unassigned."},
      {{named("a"), named("b"), nullptr},
       "(TVSI_StateMachineController.doAddTodo_batch) The todo list item at index(2) is "
       "unassigned."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raised);
    // Gives the batch a time-out of 5 seconds, so that a timer left over from a refused batch
    // would show up in the check for a null time-out manager.
    EXPECT_EQ(raisedMessage([&] { controller->doAddTodo_batch(0, manager, 5, c.array); }),
              c.raised);
    EXPECT_FALSE(controller->getIsBatchRunning());
    EXPECT_EQ(controller->getQueuedTodoCount(), 0);
    EXPECT_EQ(controller->getBatchTimeOutManager(), nullptr);
    EXPECT_FALSE(machine->isBusy());
  }

  // During a batch: standard and batch adds are refused, a priority todo ends the batch.
  ran.clear();
  controller->doAddTodo_batch(0, manager, 0, payloads({"b1", "b2", "b3"}));
  pumpUntilIdle();
  EXPECT_EQ(raisedMessage([&] { controller->addTodoRegular(manager, named("late")); }),
            "(TVSI_StateMachineController.doAddTodo) The state machine is busy processing a batch "
            "todo list and will not accept new jobs until it is finished.");
  EXPECT_EQ(raisedMessage([&] { controller->doAddTodo_batch(0, manager, 0, payloads({"x"})); }),
            "(TVSI_StateMachineController.doAddTodo_batch) The state machine is busy processing "
            "previous singular todo item and will not accept a batch operation until it is "
            "finished.");
  endRun();  // b1 ends, b2 runs
  controller->addTodoRegular_priority(manager, named("urgent"));
  EXPECT_FALSE(controller->getIsBatchRunning());
  endRun();  // b2 ends, urgent runs
  endRun();
  EXPECT_EQ(ran, (Strings{"b1", "b2", "urgent"}));
  controller->addTodoRegular(manager, named("after"));
  pumpUntilIdle();
  endRun();
  EXPECT_EQ(ran.back(), "after");
  EXPECT_TRUE(appErrors.empty());

  // The batch flag alone (an idle machine) refuses a batch too.
  controller->setIsBatchRunning(true);
  EXPECT_EQ(raisedMessage([&] { controller->doAddTodo_batch(0, manager, 0, payloads({"x"})); }),
            busyBatch);
  EXPECT_EQ(controller->flushTodoList(), 0);
  EXPECT_FALSE(controller->getIsBatchRunning());
}

TEST_F(ControllerTest, AFailedRunIsRescuedOrRaisedAndTheQueueGoesOnEitherWay) {
  startUp();
  struct Case {
    const char* label;
    bool rescue;
    bool byStepResult;  // a Failed step result, else a failure notification of the machine
  } cases[] = {{"rescued, step result", true, true},
               {"rescued, notification", true, false},
               {"raised, step result", false, true},
               {"raised, notification", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ran.clear();
    after.clear();
    finished.clear();
    appErrors.clear();
    Strings failures;
    controller->vsi_OnStateMachFailure = [&](TVSI_StateMachineController*,
                                             const IPtr<IErrorObject>& errorObject, bool& bRaise) {
      std::string message;
      if (errorObject) errorObject->getErrorMessage(message);
      // Keeps the text before the first carriage return, so "robot said no\r\n" with its appended
      // details is compared as "robot said no".
      failures.push_back(message.substr(0, message.find('\r')));  // the run adds its details
      // The flag is changed only for a rescue. Left as it came, it lets the controller raise the
      // error, which is what the other two cases rely on.
      if (c.rescue) bRaise = false;
    };
    controller->addTodoRegular(manager, named("failing"));
    pumpUntilIdle();
    // Queued before the failure, so that something is waiting when the failing run completes;
    // otherwise the test could not show that the queue goes on.
    controller->addTodoRegular(manager, named("next"));
    IPtr<IErrorObject> errorObject(new TErrorObject("robot said no"));
    if (c.byStepResult) {
      endRun(STEP_STATUS_FAILED, errorObject);
    } else {
      machine->triggerFailureNotification(errorObject);
      pumpUntilIdle();
    }
    EXPECT_EQ(failures, Strings{"robot said no"});
    if (c.rescue) {
      ASSERT_EQ(after.size(), 1u);
      EXPECT_EQ(after[0].rfind("failing", 0), 0u);
      EXPECT_NE(after[0].find(" error=robot said no\r\n"), std::string::npos);
      EXPECT_TRUE(after[0].ends_with(" rescued"));
      EXPECT_TRUE(appErrors.empty());
    } else {
      EXPECT_TRUE(after.empty());       // no vsi_OnAfterTodo for a raised failure
      ASSERT_EQ(appErrors.size(), 1u);  // the raised error object, as its report
      EXPECT_NE(appErrors[0].find("Error Message: robot said no\r\n"), std::string::npos);
    }
    EXPECT_EQ(ran, (Strings{"failing", "next"}));
    endRun();
    EXPECT_EQ(finished, std::vector<size_t>{2});
    EXPECT_EQ(controller->getActiveTodos()->count(), 0);
    // The handler refers to failures and c, which end with this pass, so it must be removed before
    // they go.
    controller->vsi_OnStateMachFailure = nullptr;
  }
}

TEST_F(ControllerTest, AnExceptionOfTheAfterTodoHandlerIsRaisedAndTheQueueGoesOn) {
  startUp();
  controller->vsi_OnAfterTodo =
      [](TVSI_StateMachineController*, TVSI_StateMachine*, const IPtr<IStateMachineTodo>& todo,
         const IPtr<IStateMachineCompleted>&, const IPtr<IErrorObject>&, bool) {
        if (todo->getTodoObject()->getName() == "a") throw Exception("(form) after a went wrong");
      };
  controller->addTodoRegular(manager, named("a"));
  pumpUntilIdle();
  controller->addTodoRegular(manager, named("b"));
  endRun();
  EXPECT_EQ(appErrors, Strings{"(form) after a went wrong"});
  EXPECT_EQ(ran, (Strings{"a", "b"}));
  endRun();
  EXPECT_EQ(finished, std::vector<size_t>{2});
  EXPECT_EQ(controller->getActiveTodos()->count(), 0);
}

TEST_F(ControllerTest, AFailureWithoutErrorObjectRaisesItsOwnText) {
  startUp();
  controller->addTodoRegular(manager, named("a"));
  pumpUntilIdle();
  // A completion record that says it failed but carries no error.
  class TFailedWithoutError : public TStateMachineCompleted {
   public:
    // The base class gets no error object and the override still claims a failure, which gives the
    // contradictory record the controller has to cope with.
    TFailedWithoutError() : TStateMachineCompleted("smCommands", nullptr) {}
    bool isErrorOccurred() override { return true; }
  };
  PostMessageWithUserDataIntf(controller->Handle(), WM_STATE_MACHINE_COMPLETED,
                              POSTED_WPARAM_INTERFACE,
                              IPtr<IPostMessageUserData>(new TFailedWithoutError()));
  pumpUntilIdle();
  EXPECT_EQ(appErrors, Strings{"(TVSI_StateMachineController.WMStateMachineCompleted) The state "
                               "machine executing the todo item failed but left the error object "
                               "unassigned."});
  // The machine's own completion then finds no active todo.
  appErrors.clear();
  endRun();
  EXPECT_EQ(appErrors, Strings{"(TVSI_StateMachineController.WMStateMachineCompleted) A completed "
                               "message was received when there were no active TODO items."});
}

TEST_F(ControllerTest, ADisabledMachineCompletesFailedAndTheNextTodoRuns) {
  startUp();
  controller->addTodoRegular(manager, named("a"));
  pumpUntilIdle();
  controller->addTodoRegular(manager, named("b"));
  Strings failures;
  controller->vsi_OnStateMachFailure = [&](TVSI_StateMachineController*,
                                           const IPtr<IErrorObject>& errorObject, bool& bRaise) {
    failures.push_back(errorObject ? "error" : "nil");
    bRaise = false;
  };
  controller->vsi_OnBeforeTodo = [](TVSI_StateMachineController*, TVSI_StateMachine* m,
                                    const IPtr<IStateMachineTodo>& todo, bool&) {
    if (todo->getTodoObject()->getName() == "b") m->SetEnabled(false);
  };
  endRun();  // a ends; b meets a disabled machine
  pumpUntilIdle();
  EXPECT_EQ(failures, Strings{"error"});
  EXPECT_EQ(after.size(), 2u);
  EXPECT_EQ(finished, std::vector<size_t>{ran.size()});
  EXPECT_FALSE(machine->isBusy());
  EXPECT_EQ(controller->getActiveTodos()->count(), 0);
}

// The manager fails the run's chainlet from outside (a lost peer, a shut-down, a sibling's
// failure): the run completes once, failed, and the queue goes on.
TEST_F(ControllerTest, ARunFailedFromOutsideCompletesOnceAndTheQueueGoesOn) {
  startUp();
  // Listens on the machine itself, next to the controller's own handlers, so a run that completed
  // twice would show up as a second entry.
  std::vector<bool> completed;  // vsi_OnCompleted: bErrorOccurred
  machine->vsi_OnCompleted = [&](TObject*, bool bErrorOccurred, TStateMachineStepStatus,
                                 const IPtr<IPostMessageUserData>&, const IPtr<IErrorObject>&) {
    completed.push_back(bErrorOccurred);
  };
  Strings failures;
  controller->vsi_OnStateMachFailure = [&](TVSI_StateMachineController*,
                                           const IPtr<IErrorObject>& errorObject, bool& bRaise) {
    std::string message;
    if (errorObject) errorObject->getErrorMessage(message);
    failures.push_back(message);
    bRaise = false;
  };
  struct Case {
    const char* label;
    bool bySibling;  // a sibling of the chainlet fails, else the whole chainlet is failed
  } cases[] = {{"chainlet failed", false}, {"sibling failed", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ran.clear();
    after.clear();
    finished.clear();
    completed.clear();
    failures.clear();
    controller->addTodoRegular(manager, named("lost"));
    pumpUntilIdle();
    controller->addTodoRegular(manager, named("next"));
    ASSERT_TRUE(machine->isBusy());
    const std::string requestID = machine->getCurrentRequestID();
    IPtr<IRequestChainlet> chainlet = machine->getIntfRequestStep()->getChainlet();
    // The text ends in two bytes that do not form a complete UTF-8 character. The checks below
    // expect them unchanged, so the message must pass through the whole chain as plain bytes.
    IPtr<IErrorObject> errorObject(new TErrorObject("the peer went away \xe9\x80"));
    if (c.bySibling) {
      // A plain test step is put into the run's own chainlet. It alone is failed, and the failure
      // has to travel through the chainlet to the machine's step.
      rqstest::StepArgs args;
      args.resourceID = resource;
      args.table = table;
      args.chainlet = chainlet;
      args.manager = manager;
      IPtr<rqstest::TTestRequestStep> sibling = newRequestStep<rqstest::TTestRequestStep>(args);
      sibling->triggerFailureNotification(errorObject);
    } else {
      manager->failChainlet(chainlet, errorObject);
    }
    pumpUntilIdle();
    EXPECT_EQ(completed, std::vector<bool>{true});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("the peer went away \xe9\x80", 0), 0u) << failures[0];
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].rfind("lost error=the peer went away \xe9\x80", 0), 0u) << after[0];
    EXPECT_FALSE(listed(requestID));
    EXPECT_EQ(ran, (Strings{"lost", "next"}));
    endRun();
    EXPECT_EQ(completed, (std::vector<bool>{true, false}));
    EXPECT_EQ(finished, std::vector<size_t>{2});
    EXPECT_EQ(controller->getQueuedTodoCount(), 0);
    EXPECT_EQ(controller->getActiveTodos()->count(), 0);
    EXPECT_TRUE(appErrors.empty());
  }
}

// A long run of todos of which every tenth run is failed from outside: each todo completes
// once, and nothing is left queued, active or in the request table.
TEST_F(ControllerTest, AThousandTodosWithEveryTenthFailedFromOutsideAllCompleteOnce) {
  startUp();
  controller->vsi_OnStateMachFailure = [](TVSI_StateMachineController*, const IPtr<IErrorObject>&,
                                          bool& bRaise) { bRaise = false; };
  constexpr int kTodos = 1000;
  // Queued in chunks, as a robot's commands arrive while it works.
  int added = 0;
  int ended = 0;
  while (ended < kTodos) {
    while (added < kTodos && added - ended < 25)
      controller->addTodoRegular(manager, named("todo" + std::to_string(added++)));
    pumpUntilIdle();
    ASSERT_TRUE(machine->isBusy()) << ended;
    if (ended % 10 == 9)
      manager->failChainlet(machine->getIntfRequestStep()->getChainlet(),
                            IPtr<IErrorObject>(new TErrorObject("lost the robot")));
    else
      answer(machine->getCurrentRequestID());
    pumpUntilIdle();
    ++ended;
  }
  ASSERT_EQ(after.size(), size_t(kTodos));
  for (int i = 0; i < kTodos; ++i) {
    const std::string name = "todo" + std::to_string(i);
    const std::string expected = i % 10 == 9 ? name + " error=lost the robot" : name + " ok";
    EXPECT_EQ(after[i].rfind(expected, 0), 0u) << after[i];
  }
  EXPECT_EQ(ran.size(), size_t(kTodos));
  EXPECT_FALSE(machine->isBusy());
  EXPECT_EQ(controller->getQueuedTodoCount(), 0);
  EXPECT_EQ(controller->getActiveTodos()->count(), 0);
  EXPECT_EQ(finished.back(), size_t(kTodos));
  // Asks the request table for the chainlets it still knows. An entry left by one of the thousand
  // runs, failed or not, would show here.
  TDynamicChainletsIntfArray chainlets;
  table->getAllChainlets(chainlets);
  EXPECT_TRUE(chainlets.empty());
  EXPECT_TRUE(appErrors.empty());
}

TEST_F(ControllerTest, ExpiredTodosRunUnlessTheHandlerRefusesThemAndTheQueueGoesOn) {
  startUp();
  controller->vsi_ExpiredTodoSeconds = 5;
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse);
    ran.clear();
    finished.clear();
    Strings expired;
    if (refuse)
      controller->vsi_OnExpiredTodo = [&](TVSI_StateMachineController*,
                                          const IPtr<IStateMachineTodo>& todo, bool& bDoTodo) {
        expired.push_back(todo->getTodoObject()->getName());
        bDoTodo = false;
      };
    controller->addTodoRegular(manager, named("running"));
    pumpUntilIdle();
    controller->addTodoRegular(manager, named("old1"));
    controller->addTodoRegular(manager, named("old2"));
    clock_->advance(6000);
    controller->addTodoRegular(manager, named("fresh"));
    endRun();
    EXPECT_TRUE(
        logged("(executeNewIntfObject) Expired task item found with user message: "
               "TStateMachineTodo"));
    if (refuse) {
      EXPECT_EQ(expired, (Strings{"old1", "old2"}));
      EXPECT_EQ(ran, (Strings{"running", "fresh"}));
    } else {
      endRun();
      endRun();
      EXPECT_EQ(ran, (Strings{"running", "old1", "old2", "fresh"}));
    }
    endRun();
    EXPECT_EQ(finished, std::vector<size_t>{ran.size()});
    // The handler writes to expired, a local of this pass, and must not remain installed after it.
    controller->vsi_OnExpiredTodo = nullptr;
  }
  // A handler that refuses every todo of a batch still ends the batch.
  ran.clear();
  finished.clear();
  clock_->advance(6000);
  controller->vsi_ExpiredTodoSeconds = 0;
  controller->vsi_OnBeforeTodo = [](TVSI_StateMachineController*, TVSI_StateMachine*,
                                    const IPtr<IStateMachineTodo>&,
                                    bool& bDoTodo) { bDoTodo = false; };
  controller->doAddTodo_batch(0, manager, 0, payloads({"x", "y"}));
  pumpUntilIdle();
  EXPECT_TRUE(ran.empty());
  // The report still comes, with a count of 0 because no run ever started. Without it the batch
  // state would stay set, since there is no completion to end the batch.
  EXPECT_EQ(finished, std::vector<size_t>{0});
  EXPECT_FALSE(controller->getIsBatchRunning());
  EXPECT_TRUE(appErrors.empty());
}

TEST_F(ControllerTest, TheBatchTimeOutCountsOnTheVirtualClockAndLeavesTheRunAlone) {
  startUp();
  // The handled pass comes first, so the last pass leaves the time-out handler null and nothing
  // installed refers to the timeOuts of an ended pass.
  for (bool handled : {true, false}) {
    SCOPED_TRACE(handled);
    appErrors.clear();
    std::vector<std::pair<uint32_t, uint32_t>> ticks;
    std::vector<uint32_t> timeOuts;
    controller->vsi_OnBatchJobTimer = [&](TVSI_StateMachineController*, uint32_t seconds,
                                          uint32_t remaining) {
      ticks.push_back({seconds, remaining});
    };
    controller->vsi_OnBatchJobTimeOut = nullptr;
    if (handled)
      controller->vsi_OnBatchJobTimeOut = [&](TVSI_StateMachineController*, uint32_t seconds) {
        timeOuts.push_back(seconds);
      };
    controller->vsi_TimeOutSecsForBatchJobs = 3;  // the batch gives none of its own
    controller->doAddTodo_batch(0, manager, 0, payloads({"b1", "b2"}));
    ASSERT_NE(controller->getBatchTimeOutManager(), nullptr);
    clock_->advance(3000);
    // With 3 seconds given, the ticks carry the remaining seconds 2, 1 and 0. The time-out does
    // not come with the tick that reaches 0 but one second later, so the list of time-outs is
    // still empty after 3000 ms.
    EXPECT_EQ(ticks, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 2}, {3, 1}, {3, 0}}));
    EXPECT_TRUE(timeOuts.empty());
    clock_->advance(1000);
    if (handled) {
      EXPECT_EQ(timeOuts, std::vector<uint32_t>{3});
    } else {
      // Without a time-out handler the expiry is raised as an error and lands in appErrors, with
      // the count of seconds and the controller's name in the text.
      EXPECT_EQ(appErrors, Strings{"(TVSI_StateMachineController.OnTimeOut_internal) Latest batch "
                                   "job expired using a time-out count of 3 seconds for the state "
                                   "machine controller named: smcCommands."});
    }
    // Neither the run nor the queue is touched; the end of the batch frees the timer.
    EXPECT_TRUE(machine->isBusy());
    EXPECT_TRUE(controller->getIsBatchRunning());
    // Two endings for b1 and b2. The time-out has removed neither, so the batch finishes in the
    // ordinary way, and its end is what clears the batch state.
    endRun();
    endRun();
    EXPECT_FALSE(controller->getIsBatchRunning());
    EXPECT_EQ(controller->getBatchTimeOutManager(), nullptr);
  }
  // A batch's own seconds win over the property; a flush from the tick ends the batch.
  controller->vsi_OnBatchJobTimer = [&](TVSI_StateMachineController* c, uint32_t seconds,
                                        uint32_t) {
    EXPECT_EQ(seconds, 2u);
    EXPECT_EQ(c->flushTodoList(), 1);
  };
  // Passes 2 seconds while the property still says 3; the tick handler checks that it is told 2.
  controller->doAddTodo_batch(0, manager, 2, payloads({"b1", "b2"}));
  clock_->advance(1000);
  EXPECT_EQ(controller->getBatchTimeOutManager(), nullptr);
  EXPECT_FALSE(controller->getIsBatchRunning());
  // Gives a surviving timer five more seconds to tick. A further tick would fail the test, because
  // the flush in the handler would then find an empty queue and return 0 instead of 1.
  clock_->advance(5000);
  EXPECT_TRUE(machine->isBusy());  // b1 still runs
  endRun();
  EXPECT_FALSE(machine->isBusy());
}

TEST_F(ControllerTest, SucceedAndFlushEndsTheRunWithItsResultAndEmptiesTheQueue) {
  startUp();
  // Keeps the data the machine completes with, to show that the payload given to succeedAndFlush
  // becomes the result of the interrupted run.
  IPtr<IPostMessageUserData> finalResult;
  machine->vsi_OnCompleted = [&](TObject*, bool, TStateMachineStepStatus,
                                 const IPtr<IPostMessageUserData>& intf,
                                 const IPtr<IErrorObject>&) { finalResult = intf; };
  controller->addTodoRegular(manager, named("a"));
  pumpUntilIdle();
  controller->addTodoRegular(manager, named("b"));
  controller->addTodoRegular(manager, named("c"));
  // The queue is emptied inside the call, as the count right after it shows. The end of the run is
  // seen after the pump, and with nothing left to start, the empty-queue report follows with one
  // run.
  controller->succeedAndFlush(named("stopped"));
  EXPECT_EQ(controller->getQueuedTodoCount(), 0);
  EXPECT_TRUE(logged("Flushed 2 todo items from the todo list at: "));
  pumpUntilIdle();
  ASSERT_TRUE(finalResult);
  EXPECT_EQ(finalResult->getName(), "stopped");
  EXPECT_EQ(ran, Strings{"a"});
  EXPECT_EQ(finished, std::vector<size_t>{1});
  EXPECT_FALSE(machine->isBusy());
}

TEST_F(ControllerTest, TodosThatCannotStartLeaveNothingBehind) {
  startUp();
  EXPECT_EQ(raisedMessage([&] { controller->doAddTodo(7, manager, named("odd")); }),
            "(TVSI_StateMachineController.executeNewIntfObject) Invalid execution style.");
  EXPECT_EQ(raisedMessage([&] { controller->doAddTodo(0, manager, nullptr); }),
            "(TVSI_StateMachineController.doAddTodo) The interface object is unassigned.");
  EXPECT_EQ(raisedMessage([&] { controller->addTodoRegular_priority(manager, nullptr); }),
            "(TVSI_StateMachineController.doAddTodo_priority) The interface object is "
            "unassigned.");
  EXPECT_EQ(raisedMessage([&] { controller->executeNewIntfObject(nullptr); }),
            "(TVSI_StateMachineController.executeNewIntfObject) The TODO interface object is "
            "unassigned.");
  EXPECT_EQ(controller->getActiveTodos()->count(), 0);

  // A machine error at the start of a queued todo is reported; the queue goes on.
  controller->addTodoRegular(manager, named("a"));
  pumpUntilIdle();
  controller->doAddTodo(7, manager, named("odd"));
  controller->addTodoRegular(manager, named("b"));
  endRun();
  EXPECT_EQ(appErrors,
            Strings{"(TVSI_StateMachineController.executeNewIntfObject) Invalid execution style."});
  EXPECT_EQ(ran, (Strings{"a", "b"}));
  endRun();
  EXPECT_EQ(controller->getActiveTodos()->count(), 0);
  EXPECT_EQ(finished, std::vector<size_t>{2});
}

}  // namespace
