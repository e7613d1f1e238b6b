// The request step of a state-machine run, with a fake machine on the virtual clock: creation,
// the step changes (1211) its window takes or drops, the completion (1212) that a Succeeded or
// Failed step result, a trigger or a time-out posts once per run, the active step's timer and
// time-out, the overall time-out, exception texts, and the records the step builds.
#include "requests/rqs2_state_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/loop_errors.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/logs/component_log.h"
#include "foundation/records/error_objects.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "plat/windows.h"
#include "requests/procedural_call_parms_threadsafe.h"
#include "requests/request_table.h"
#include "requests/rqs_error_details.h"
#include "requests/state_machine_completed.h"
#include "requests/state_machine_error.h"
#include "requests/support/fake_step_manager.h"
#include "requests/support/parms_fakes.h"
#include "requests/support/rqs_test_helpers.h"
#include "requests/support/state_machine_fakes.h"
#include "requests/support/test_request_step.h"
#include "rtl/sysutils.h"
#include "vcl/application.h"

namespace {

using hubtest::pumpUntilIdle;

using Strings = std::vector<std::string>;
using parmstest::LogLine;
using rqstest::detailsOf;
using rqstest::TFakeStepManager;
using smtest::TFakeBookmark;

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// never scanned. An empty start matches every text.
bool startsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// What the step appends to every exception message it handles.
std::string debugTexts(const std::string& stepAux) {
  // Called with an empty argument, the result stops right after the last label, so it can serve as
  // a prefix when the step's own text is not known or differs between cases.
  return "\r\n--- --- --- --- --- --- --- --- --- --- --- --- --- --- --- --- \r\n"
         "State machine aux. debug info: machine aux\r\nSTEP aux. debug info: " +
         stepAux;
}

// Each test gets its own table, fake manager, fake machine and virtual clock. A test builds a step
// with make() or start(), pumps messages or advances the clock, and then reads what the machine,
// the manager, the logs and the raised list recorded.
class StateMachineStepTest : public msgtest::MessagingTest {
 protected:
  void SetUp() override {
    MessagingTest::SetUp();
    table = IPtr<IRequestTable>(new TRequestTable());
    manager = IPtr<TFakeStepManager>(new TFakeStepManager(table));
    // The tests need more from the fake than recording: a finished or failed step has to leave the
    // table, and a failure has to travel back through the step to the machine.
    manager->deliverResults = manager->deleteOnFinished = manager->propagateFailures = true;
    resource = rqstest::localResource("robot-link");
    // Exceptions that come out of a message handler or a timer tick land in this list, so tests
    // read them there after pumping instead of catching them.
    hubtest::collectLoopErrors(raised);
  }
  void TearDown() override {
    // listedIDs() returns its own list, so deleting from the table while looping does not disturb
    // the iteration. This also removes steps from earlier runs that the step member no longer
    // points to.
    for (const std::string& id : listedIDs()) table->delete_(id);
    step.reset();
    manager.reset();
    table.reset();
    hubtest::stopCollectingLoopErrors();
    MessagingTest::TearDown();
  }

  // Each call makes a new run with a new GUID and replaces the step member. The step gets a raw
  // pointer to the machine, which therefore has to outlive it.
  IPtr<TRQS2_StateMachine> make(int32_t overallSeconds = NO_TIME_OUT,
                                const IPtr<IRequestChainlet>& chainlet = nullptr) {
    step = newRequestStep<TRQS2_StateMachine>(resource, table, "run of smDemo", createGUID(),
                                              chainlet, overallSeconds, STATE_MACHINE_COMPONENT,
                                              manager, &machine);
    // The machine's bookmarks have to carry the ID of the current run; with the ID of an earlier
    // one the step's window would drop them.
    machine.requestID = step->getRequestID();
    return step;
  }
  // As the machine starts a run: the first step active and its bookmark posted.
  void start(int32_t overallSeconds = NO_TIME_OUT) {
    make(overallSeconds);
    machine.active = &machine.first;
    // This only posts the bookmark. Nothing executes until messages are pumped, so a test that
    // needs the state before the first execution uses make() alone.
    machine.triggerStepExecution();
    pumpUntilIdle();
  }
  Strings listedIDs() { return rqstest::listedIDs(table); }
  bool listed() {
    IPtr<IRequestStep> found;
    table->find(step->getRequestID(), found);
    return bool(found);
  }
  IPtr<IRRMRequestStep> rrm() { return IPtr<IRRMRequestStep>(step.get()); }
  // The machine's events after the first execution of a run.
  Strings eventsAfterStart() {
    return Strings(machine.events.begin() + std::min<size_t>(2, machine.events.size()),
                   machine.events.end());
  }

  IPtr<IRequestTable> table;
  IPtr<TFakeStepManager> manager;
  TExtendedResourceID resource;
  // Declared before the step so that it is destroyed after it, since the step keeps a pointer to
  // it.
  smtest::TFakeStateMachine machine;
  IPtr<TRQS2_StateMachine> step;
  Strings raised;
  hubtest::DebugCapture debug;
  parmstest::CapturedComponentLog log;
};

TEST_F(StateMachineStepTest, CreationChecksComeBeforeTheTableAndTheWindowGoesToTheMachine) {
  // A plain step that is already listed. Its chainlet is passed to the refused creations, so
  // anything they left in the table would show up beside this ID.
  auto member = rqstest::newTestStep([&] {
    rqstest::StepArgs a;
    a.resourceID = resource;
    a.table = table;
    a.manager = manager;
    return a;
  }());
  IPtr<IRequestChainlet> chainlet = member->getChainlet();
  struct Case {
    const char* description;
    bool machine;
    const char* raised;
  };
  // The first row has two things missing, the description and the machine, and the message shows
  // that the description is checked first.
  const Case cases[] = {
      {"", false, "(TRequestStep.Create) The request description can not be empty."},
      {"run of smDemo", false, "(TRQS2_StateMachine.Create) The state machine is unassigned."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raisedMessage([&] {
                newRequestStep<TRQS2_StateMachine>(resource, table, c.description, createGUID(),
                                                   chainlet, 5, STATE_MACHINE_COMPONENT, manager,
                                                   c.machine ? &machine : nullptr);
              }),
              c.raised);
  }
  // Neither refusal added a step, and the machine was never handed a window.
  EXPECT_EQ(listedIDs(), Strings{member->getRequestID()});
  EXPECT_EQ(machine.requestStepWindow, HWND(0));

  make(5, chainlet);
  // Both IDs are fresh GUIDs, so their order is not known in advance and has to be worked out
  // before comparing.
  Strings both{member->getRequestID(), step->getRequestID()};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(listedIDs(), both);
  EXPECT_TRUE(step->getKeepAlive());
  EXPECT_EQ(step->getRequestType(), "STATE_MACHINE_COMPONENT");
  EXPECT_EQ(step->getComponentName(), "smDemo");
  EXPECT_FALSE(step->isTimeOutCountingDown());  // the countdown starts at the first execution
  EXPECT_FALSE(step->getStepTimerActive());
  EXPECT_TRUE(step->getResetOnFirstExecute());
  EXPECT_EQ(machine.requestStepWindow, step->getWindowHandle());
  EXPECT_TRUE(IsWindow(step->getWindowHandle()));
  step->notifyWarning("careful");
  EXPECT_EQ(machine.warnings, Strings{"careful"});
  EXPECT_TRUE(Supports<IRQS2_StateMachine>(static_cast<IRequestStep*>(step.get())));
  EXPECT_TRUE(Supports<IRQS2_IHaveAProceduralCallParms>(static_cast<IRequestStep*>(step.get())));

  IPtr<ISimulateAProceduralCallParms> parms;
  step->getProceduralCallParms(parms);
  // The cast shows that the step hands out the thread-safe variant of the record, whose lock waits
  // at most 3000 ms.
  auto* threadSafe = dynamic_cast<TSimulateAProceduralCallParms_threadsafe*>(parms.get());
  ASSERT_NE(threadSafe, nullptr);
  EXPECT_EQ(threadSafe->getLockTimeOutMs(), 3000);
  IPtr<IManageRequestSteps> parmsManager;
  parms->getIntfManageRequestSteps(parmsManager);
  EXPECT_EQ(parmsManager.get(), static_cast<IManageRequestSteps*>(manager.get()));
  IPtr<IStateMachineBookmark> bookmark;
  step->getStateMachineBookmark(bookmark);
  ASSERT_TRUE(bookmark);
  EXPECT_EQ(bookmark->getActiveRequestID(), step->getRequestID());
  parms.reset();

  // Deletion finalizes the machine and lets go of the record; the last reference takes the
  // window with it.
  manager->deleteStep(step->getRequestID());
  EXPECT_EQ(machine.events, Strings{"finalize 0"});
  // The same call that returned a record before the deletion now gives null, although the step
  // object itself still exists through the test's reference.
  step->getProceduralCallParms(parms);
  EXPECT_FALSE(parms);
  const HWND window = step->getWindowHandle();
  EXPECT_TRUE(IsWindow(window));
  step.reset();
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(StateMachineStepTest, TheWindowTakesStepChangesAndAnswersEverythingElseByDefault) {
  make();
  machine.active = &machine.first;
  const HWND window = step->getWindowHandle();
  // Sent, not posted: the execution has finished when the call returns, so the events can be
  // checked without pumping. The answer 1 marks the message as handled.
  EXPECT_EQ(
      SendMessageWithUserDataIntf(window, WM_STATE_MACHINE_STEP_EXECUTION, machine.bookmark()), 1);
  EXPECT_EQ(machine.events, (Strings{"reset", "execute stepConnect"}));
  char text[] = "abc";
  // Text set and measured through the standard window messages shows that the default window
  // procedure answers them: "abc" gives a length of 3.
  EXPECT_EQ(SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)), TRUE);
  EXPECT_EQ(SendMessage(window, WM_GETTEXTLENGTH, 0, 0), 3);
  // The completion message is meant for the machine's window. Here it gets the default answer 0
  // and adds no event.
  EXPECT_EQ(SendMessage(window, WM_STATE_MACHINE_COMPLETED, 0, 0), 0);
  EXPECT_EQ(machine.events.size(), 2u);
}

TEST_F(StateMachineStepTest, TheFirstExecutionResetsAndEachExecutionRestartsTheOverallCountdown) {
  start(5);
  EXPECT_EQ(machine.warnings, Strings{"Resetting state machine"});
  EXPECT_EQ(machine.events, (Strings{"reset", "execute stepConnect"}));
  EXPECT_FALSE(step->getResetOnFirstExecute());
  // The countdown was created with 5 seconds but begins only with this first execution. Three
  // virtual seconds later it stands at 2.
  EXPECT_EQ(step->getRemainingSeconds(), 5);
  clock_->advance(3000);
  EXPECT_EQ(step->getRemainingSeconds(), 2);

  machine.active = &machine.second;
  machine.triggerStepExecution();
  pumpUntilIdle();
  EXPECT_EQ(machine.events, (Strings{"reset", "execute stepConnect", "execute stepSetUp"}));
  // Still one warning: the second execution does not reset the machine again.
  EXPECT_EQ(machine.warnings.size(), 1u);
  EXPECT_EQ(step->getRemainingSeconds(), 5);  // afresh for the new step
  // Five ticks take the countdown from 5 to 0 and no further. The overall time-out comes on the
  // tick after zero, so the run is still listed and nothing has been raised.
  clock_->advance(5000);
  EXPECT_TRUE(raised.empty());
  EXPECT_TRUE(machine.completions.empty());
  EXPECT_TRUE(listed());
}

TEST_F(StateMachineStepTest, AStepResultEndsTheRunOnlyWhenItSucceededOrFailed) {
  struct Case {
    TStateMachineStepStatus status;
    bool ends;
  };
  // Of the five statuses, only succeeded and failed end the run. The others leave it listed with
  // nothing posted, waiting for a later result, trigger or time-out.
  for (const Case c : {Case{STEP_STATUS_SUCCEEDED, true}, Case{STEP_STATUS_FAILED, true},
                       Case{STEP_STATUS_IN_PROGRESS, false}, Case{4, false},
                       Case{STEP_STATUS_DISCARD_RESULT, false}}) {
    SCOPED_TRACE(int(c.status));
    // One fixture serves five runs, so the records of the run before must go first;
    // eventsAfterStart() also counts from the beginning of the list.
    machine.events.clear();
    machine.completions.clear();
    manager->finished.clear();
    manager->failures.clear();
    IPtr<IErrorObject> error(new TErrorObject("the robot is gone"));
    // Kept outside the callback so that the very object the machine returned can be compared with
    // the posted one, and its references counted at the end.
    IPtr<IStateMachineStepResult> outcome;
    machine.onExecute = [&] {
      outcome = c.status == STEP_STATUS_FAILED ? machine.failed(error) : machine.result(c.status);
      return outcome;
    };
    start();
    if (!c.ends) {
      EXPECT_TRUE(machine.completions.empty());
      EXPECT_TRUE(manager->finished.empty());
      EXPECT_TRUE(manager->failures.empty());
      EXPECT_TRUE(listed());
      EXPECT_EQ(eventsAfterStart(), Strings{});
      // A run that did not end is still in the table and is removed by hand before the next one
      // starts.
      manager->deleteStep(step->getRequestID());
      continue;
    }
    // Exactly one completion, carrying the step result, queued before the thread-safe notice.
    ASSERT_EQ(machine.completions.size(), 1u);
    // The payload is the step result itself, compared by address, not a record built around it.
    EXPECT_EQ(machine.completions[0].get(), static_cast<IPostMessageUserData*>(outcome.get()));
    EXPECT_FALSE(listed());
    if (c.status == STEP_STATUS_SUCCEEDED) {
      EXPECT_EQ(manager->finished, Strings{step->getRequestID()});
      EXPECT_TRUE(manager->failures.empty());
      // On success the completion is queued, then the machine is notified, and only then is it
      // finalized. The failed case below has the failure between notice and finalizing, and
      // finalizes with 1 instead of 0.
      EXPECT_EQ(eventsAfterStart(), (Strings{"notify (completion queued)", "finalize 0"}));
    } else {
      EXPECT_TRUE(manager->finished.empty());
      ASSERT_EQ(manager->failures.size(), 1u);
      EXPECT_EQ(manager->failures[0].errorObject, error);
      // The chainlet's failure reaches the machine through this step.
      EXPECT_EQ(eventsAfterStart(),
                (Strings{"notify (completion queued)", "failure", "finalize 1"}));
      EXPECT_EQ(machine.failures, std::vector<IPtr<IErrorObject>>{error});
    }
    // These clears drop what the fakes still hold from this run, so that the reference count below
    // is not raised by the test's own records.
    machine.failures.clear();
    // The machine's window adopted the message's reference and let it go.
    machine.completions.clear();
    machine.onExecute = nullptr;
    EXPECT_EQ(outcome->getObjectInstance()->ClassName(), "TStateMachineStepResult");
    // One reference left means that only the local variable still holds the result: neither the
    // message nor the step kept one.
    EXPECT_EQ(dynamic_cast<TInterfacedObject*>(outcome.get())->RefCount(), 1);
  }
  EXPECT_TRUE(raised.empty());
}

TEST_F(StateMachineStepTest, ResultsGoToTheMachineAndBadStepResultsAreRefusedWithContext) {
  start();
  IPtr<IPostMessageUserData> answer(new TPostMessageUserData("answer"));
  EXPECT_TRUE(rrm()->processResults(answer));
  EXPECT_EQ(eventsAfterStart(), Strings{"results answer"});

  // The constructor for failed results refuses a null error object, so this record is made as
  // succeeded and switched to failed afterwards. That is the only way here to get a failed result
  // without an error.
  IPtr<IStateMachineStepResult> noError = machine.result(STEP_STATUS_SUCCEEDED);
  noError->setStatus(STEP_STATUS_FAILED);
  IPtr<IErrorObject> incomplete(new TErrorObject("half an error"));
  // Emptying the name and value pairs turns an otherwise usable error object into one that the
  // step rejects as invalid.
  incomplete->setNameVariantPairs({});
  struct Case {
    const char* what;
    IPtr<IStateMachineStepResult> outcome;
    std::string raised;
  };
  const Case cases[] = {
      {"nil", nullptr,
       "(TRQS2_StateMachine.doProcessResults) The state machine returned an unassigned step "
       "result.\r\n    State Machine info: smDemo\r\n    Step named: stepConnect\r\n    Step "
       "description: connect to the robot"},
      {"failed without error", noError,
       "(TRQS2_StateMachine.postStateMachineStepProcessing) The state machine step returned a "
       "\"failed\" status but the error object is unassigned."},
      {"failed with an incomplete error", machine.failed(incomplete),
       "(TRQS2_StateMachine.postStateMachineStepProcessing) The state machine step returned a "
       "\"failed\" status with an invalid error object."},
  };
  // Each outcome is returned from processResults, which has to raise before anything is posted.
  // The raised message is a packed record that detailsOf turns back into its fields, while the
  // machine sees the plain text with the debug lines.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make();  // a fresh run: a step that raised takes no further results
    machine.active = &machine.first;
    // This text has to come back at the end of the exception message, which shows that the debug
    // lines are taken from the active step at the moment of the exception.
    machine.first.aux = "waiting for the robot";
    machine.onResults = [&](const IPtr<IPostMessageUserData>&) { return c.outcome; };
    const std::string message = raisedMessage([&] { rrm()->processResults(answer); });
    IPtr<IRQSErrorDetails> details = detailsOf(message);
    EXPECT_EQ(details->getOrgExceptMsg(), c.raised + debugTexts("waiting for the robot"));
    EXPECT_EQ(details->getEventName(), "processResults");
    EXPECT_EQ(details->getComponentName(), "smDemo");
    EXPECT_EQ(details->getClassName(), "TRQS2_StateMachine");
    EXPECT_EQ(machine.bgMessages.back(), c.raised + debugTexts("waiting for the robot"));
    // Pumping first makes the next check meaningful: a completion that was only queued would be
    // delivered now.
    pumpUntilIdle();
    EXPECT_TRUE(machine.completions.empty());
    EXPECT_TRUE(manager->failures.empty());
  }

  // Without an active step the texts say so; a machine that keeps the exception from being
  // raised on (as under a controller) gets it with the texts all the same.
  make();
  machine.active = nullptr;
  machine.onResults = [&](const IPtr<IPostMessageUserData>&) { return nullptr; };
  // Clearing the flag keeps the exception inside the step, so processResults returns normally and
  // the helper reports that nothing was raised.
  machine.onBgException = [](const Exception&, bool& bRaise) { bRaise = false; };
  EXPECT_EQ(raisedMessage([&] { rrm()->processResults(answer); }), "<no exception>");
  EXPECT_EQ(machine.bgMessages.back(),
            "(TRQS2_StateMachine.doProcessResults) The state machine returned an unassigned step "
            "result.\r\n    State Machine info: smDemo\r\n    Step named: (none)\r\n    Step "
            "description: (none)" +
                debugTexts("(active step is unassigned)"));
}

TEST_F(StateMachineStepTest, AnExecutionNeedsAnActiveStepAndAStepResult) {
  struct Case {
    // Decides what the machine's reset leaves as its active step: the first step, or none.
    bool resetLeavesAStep;
    const char* raised;
  };
  const Case cases[] = {
      {false,
       "(TRQS2_StateMachine.execute) The state machine's active step is currently unassigned."},
      {true,
       "(TRQS2_StateMachine.execute) The state machine returned an unassigned step result.\r\n    "
       "State Machine info: smDemo\r\n    Step named: stepConnect\r\n    Step description: connect "
       "to the robot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raised);
    raised.clear();
    make();
    // An active step is needed when the bookmark is made and when the window compares names. In
    // the first case it disappears only during the reset that the first execution performs, so the
    // missing step is noticed after the reset.
    machine.active = &machine.first;
    machine.resetTo = c.resetLeavesAStep ? &machine.first : nullptr;
    // The second case gets as far as running the step, which then returns nothing.
    machine.onExecute = [] { return nullptr; };
    machine.triggerStepExecution();
    pumpUntilIdle();
    ASSERT_EQ(raised.size(), 1u);
    IPtr<IRQSErrorDetails> details = detailsOf(raised[0]);
    EXPECT_EQ(details->getEventName(), "execute");
    // Only the beginning is compared, because the step's own debug text differs: one case has an
    // active step and the other has none.
    EXPECT_TRUE(startsWith(details->getOrgExceptMsg(), std::string(c.raised) + debugTexts("")))
        << details->getOrgExceptMsg();
    // The step change writes what it raises on to the machine's log, as diagnostic and error.
    const std::vector<LogLine>& lines = log.lines();
    for (uint8_t kind : {COMPONENT_LOG_KIND_DIAGNOSTIC, COMPONENT_LOG_KIND_ERROR})
      EXPECT_NE(std::find(lines.begin(), lines.end(), LogLine{"smDemo", kind, raised[0]}),
                lines.end());
    EXPECT_TRUE(step->getResetOnFirstExecute());  // the next execution resets again
    EXPECT_TRUE(machine.completions.empty());
    // A raised execution does not end the run, so the step is still listed and has to be deleted
    // before the next case.
    manager->deleteStep(step->getRequestID());
  }
}

TEST_F(StateMachineStepTest, StepChangesThatAreNotForThisRunAreDroppedOrRefused) {
  start();
  // Removes the reset and execution of start(), so that the empty list at the end proves that none
  // of these messages ran a step.
  machine.events.clear();
  const std::string id = step->getRequestID();
  // Builds a bookmark with a freely chosen request ID, machine name and step name, so each case
  // can be wrong in a single respect.
  auto bookmark = [&](const std::string& requestID, const std::string& name,
                      const std::string& stepName) {
    return IPtr<IPostMessageUserData>(new TFakeBookmark(requestID, name, stepName, "d"));
  };
  // Dropped with a diagnostic line of the machine.
  struct Dropped {
    const char* what;
    std::string requestID;
    bool pendingDeletion;
    // The two drops answer differently: a bookmark of another run counts as handled and gives 1,
    // while one that arrives during deletion gives 0.
    LRESULT answer;
    std::string line;
  };
  // The second row uses the right request ID, machine and step, so only the pending deletion can
  // be the reason for dropping it.
  const Dropped dropped[] = {
      {"another request ID", createGUID(), false, 1,
       "\r\nLATE DELIVERY FROM ZIREDU: \r\n(TRQS2_StateMachine.WndProc) Bookmark request ID does "
       "not match ours(" +
           id +
           ". IGNORING and not triggering a step execution.\r\n[bookmark "
           "smDemo.stepConnect]\r\n"},
      {"pending deletion", id, true, 0,
       "Step change received while the request step was deleted(false) or pending "
       "deletion(true).\r\nState machine name: smDemo\r\nCurrent request step ID: " +
           id +
           "\r\nCurrently active step: stepConnect\r\nBookmark details: [bookmark "
           "smDemo.stepConnect]"},
  };
  for (const Dropped& c : dropped) {
    SCOPED_TRACE(c.what);
    step->setPendingDeletion(c.pendingDeletion);
    EXPECT_EQ(SendMessageWithUserDataIntf(step->getWindowHandle(), WM_STATE_MACHINE_STEP_EXECUTION,
                                          bookmark(c.requestID, "smDemo", "stepConnect")),
              c.answer);
    const std::vector<LogLine>& lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        LogLine{"smDemo", COMPONENT_LOG_KIND_DIAGNOSTIC, c.line}),
              lines.end());
  }
  // Left set, the flag would make the window drop the next bookmarks before it came to the checks
  // that refuse them.
  step->setPendingDeletion(false);

  // Refused: raised on to the application, after the machine's log has the text.
  struct Refused {
    IPtr<IPostMessageUserData> object;
    std::string raised;
  };
  // Each row passes the checks that the rows before it fail: first the object's type, then the
  // machine name, then the active step's name. The expected messages therefore also fix the order
  // of the checks.
  const Refused refused[] = {
      {IPtr<IPostMessageUserData>(new TPostMessageUserData("not a bookmark")),
       "(TRQS2_StateMachine.WndProc) The interface object recieve was not a state machine "
       "bookmark."},
      {bookmark(id, "smOther", "stepConnect"),
       "(TRQS2_StateMachine.WndProc) The state machine's name is now (smDemo) which does not "
       "match the one received with the state machine bookmark: smOther"},
      {bookmark(id, "smDemo", "stepOld"),
       "(TRQS2_StateMachine.WndProc) The state machine active step's name is now (stepConnect) "
       "which does not match the one received with the state machine bookmark: stepOldCurrent "
       "request step ID for the state machine is: " +
           id + "[bookmark smDemo.stepOld]"},
  };
  for (const Refused& c : refused) {
    raised.clear();
    // Posted this time, so the exception comes out in the message loop and is collected in raised.
    machine.postBookmark(c.object);
    pumpUntilIdle();
    EXPECT_EQ(raised, Strings{c.raised});
    const std::vector<LogLine>& lines = log.lines();
    for (uint8_t kind : {COMPONENT_LOG_KIND_DIAGNOSTIC, COMPONENT_LOG_KIND_ERROR})
      EXPECT_NE(std::find(lines.begin(), lines.end(), LogLine{"smDemo", kind, c.raised}),
                lines.end());
  }
  EXPECT_EQ(machine.events, Strings{});  // nothing executed
  // The nesting count is back at zero even though three of the calls ended in an exception. A
  // count left above zero would make the next step change look nested.
  EXPECT_EQ(step->getWndProcNesting(), 0);
}

TEST_F(StateMachineStepTest, AStepChangeThatArrivesDuringAnExecutionRunsAfterIt) {
  make();
  machine.active = &machine.first;
  int executions = 0;
  // The first execution triggers a second step change and pumps messages itself, so the window
  // receives that change while it is still inside the first. The marker event shows where the
  // first execution ends.
  machine.onExecute = [&] {
    if (++executions == 1) {
      machine.triggerStepExecution();
      pumpUntilIdle();  // a handler that pumps messages, as a modal loop does
      machine.events.push_back("first execution returns");
    }
    // Staying in progress keeps the run alive so that the postponed step change can still be
    // executed.
    return machine.result(STEP_STATUS_IN_PROGRESS);
  };
  machine.triggerStepExecution();
  pumpUntilIdle();
  // The second execution comes after the marker, so the nested step change was held back and not
  // run inside the first. It does not reset again either.
  EXPECT_EQ(machine.events, (Strings{"reset", "execute stepConnect", "first execution returns",
                                     "execute stepConnect"}));
  const Strings lines = debug.lines();
  // The count of 2 is the outer call plus the nested one, which proves that the second change did
  // arrive during the first execution.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "(TRQS2_StateMachine.WndProc) Nested WndProc() call.  Nesting count is: 2"),
            lines.end());
  EXPECT_EQ(step->getWndProcNesting(), 0);
  EXPECT_TRUE(raised.empty());
}

TEST_F(StateMachineStepTest, TheActiveStepsTimerAndOwnTimeOutRunOnTheTicks) {
  struct Case {
    const char* what;
    bool onTimer;
    int32_t timeoutSeconds;
    // The number after "timer" is the step's own countdown at that tick; 0 is also what a step
    // without a time-out shows.
    Strings events;  // in 4 ticks
    bool countingDownAfter;
  };
  // With a time-out of 2, the ticks go 1, 0, time-out, and the fourth does nothing. A time-out
  // alone is enough to get timer events. A negative value times out on the first tick, before any
  // timer event.
  const Case cases[] = {
      {"time-out 2 and a timer", true, 2, {"timer 1", "timer 0", "timeout"}, false},
      {"time-out 2 only", false, 2, {"timer 1", "timer 0", "timeout"}, false},
      {"a timer only", true, 0, {"timer 0", "timer 0", "timer 0", "timer 0"}, true},
      {"neither", false, 0, {}, true},
      {"a timer and a negative time-out", true, -1, {"timeout"}, false},
  };
  machine.onTimer = [&] {
    // Adds the countdown to the "timer" entry that the fake machine has just written for this
    // tick.
    machine.events.back() += " " + IntToStr(step->getStepCountdown());
    return machine.result(STEP_STATUS_IN_PROGRESS);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine.events.clear();
    machine.first.onTimer = c.onTimer;
    machine.first.timeoutSeconds = c.timeoutSeconds;
    // The overall limit of 10 seconds is well beyond the 4 ticks, so a time-out seen here can only
    // be the step's own.
    start(10);
    clock_->advance(4000);
    EXPECT_EQ(eventsAfterStart(), c.events);
    EXPECT_EQ(step->isTimeOutCountingDown(), c.countingDownAfter);  // a step time-out stops it
    EXPECT_TRUE(machine.completions.empty());
    manager->deleteStep(step->getRequestID());
  }
  EXPECT_TRUE(raised.empty());
}

TEST_F(StateMachineStepTest, AUserTimerCallbackMayNotHandBackAnObject) {
  machine.first.onTimer = true;
  start(10);
  Strings calls;
  step->setOnTimerNotify([&](const IPtr<IRequestStep>& s, int32_t timeOut, int32_t remaining,
                             IPtr<IPostMessageUserData>&, TRR_NotificationType& notification) {
    EXPECT_EQ(s.get(), static_cast<IRequestStep*>(step.get()));
    calls.push_back(IntToStr(timeOut) + "/" + IntToStr(remaining));
    // Only the kind of notification is changed and the object stays null; asking for a result to
    // be sent is already enough to be refused.
    if (calls.size() == 2) notification = rrSendResult;
  });
  clock_->advance(4000);
  // Each entry is the overall limit and the seconds left. The second call, at 8, is refused and
  // stops the countdown, so the remaining two of the four ticks make no call.
  EXPECT_EQ(calls, (Strings{"10/9", "10/8"}));
  ASSERT_EQ(raised.size(), 1u);
  IPtr<IRQSErrorDetails> details = detailsOf(raised[0]);
  EXPECT_EQ(details->getEventName(), "onTimer_internal");
  EXPECT_FALSE(details->getIsTimeOut());
  EXPECT_TRUE(startsWith(details->getOrgExceptMsg(),
                         "(TRQS2_StateMachine.onTimer_internal) State machine request steps do not "
                         "permit the return of result or error objects by user defined on-timer "
                         "handlers."));
  EXPECT_FALSE(step->isTimeOutCountingDown());  // stopped before it propagated
  EXPECT_TRUE(manager->failures.empty());       // not a time-out: the run is not failed here
  EXPECT_TRUE(machine.completions.empty());
}

TEST_F(StateMachineStepTest, AStepTimeOutThatRaisesFailsTheRunBeforeItIsRaisedOn) {
  const std::string text =
      "(TVSI_StateMachineStep.OnTimeOut) Time out occurred while processing a STATE MACHINE "
      "step.\r\nabout stepConnect";
  // With a limit of 1, the first tick is a timer event and the second is the time-out. The third
  // finds the run already ended.
  machine.first.timeoutSeconds = 1;
  // The return type is spelled out because a body that only throws would be deduced as void.
  machine.onTimeOut = [&]() -> IPtr<IStateMachineStepResult> { throw ETimeOut(text); };
  start(10);
  clock_->advance(3000);
  ASSERT_EQ(raised.size(), 1u);
  IPtr<IRQSErrorDetails> details = detailsOf(raised[0]);
  EXPECT_EQ(details->getEventName(), "onTimer_internal");
  EXPECT_TRUE(startsWith(details->getOrgExceptMsg(), text));
  ASSERT_EQ(manager->failures.size(), 1u);
  EXPECT_TRUE(manager->failures[0].isTimeOut);
  EXPECT_TRUE(startsWith(manager->failures[0].message, text));
  ASSERT_EQ(machine.completions.size(), 1u);
  // When a time-out raises, the completion carries the error object given to the manager, not a
  // step result.
  EXPECT_EQ(machine.completions[0].get(),
            static_cast<IPostMessageUserData*>(manager->failures[0].errorObject.get()));
  EXPECT_FALSE(listed());
  // The order matters: the machine sees the exception first, then the completion is queued, and
  // only after that do the failure and the finalizing reach it.
  EXPECT_EQ(eventsAfterStart(), (Strings{"timer", "timeout", "bg ETimeOut",
                                         "notify (completion queued)", "failure", "finalize 1"}));
}

TEST_F(StateMachineStepTest, TheOverallTimeOutRaisesAStateMachineTimeOutAndEndsTheRunOnce) {
  const std::string text =
      "(TRequestStep.OnTimeOut) Top level OVERALL time out occurred for state machine: smDemo, "
      "active Step: stepConnect";
  {
    SCOPED_TRACE("raised on");
    start(2);
    // Two ticks bring the countdown from 2 to 0 without an error; the third one raises.
    clock_->advance(2000);
    EXPECT_TRUE(raised.empty());
    clock_->advance(1000);
    ASSERT_EQ(raised.size(), 1u);
    IPtr<IRQSErrorDetails> details = detailsOf(raised[0]);
    EXPECT_EQ(details->getEventName(), "onTimeOut");
    EXPECT_TRUE(details->getIsTimeOut());
    EXPECT_EQ(details->getComponentName(), "smDemo");
    // The debug line reads "(none)" because the active step was given no text of its own in this
    // test.
    EXPECT_EQ(details->getOrgExceptMsg(), text + debugTexts("(none)"));
    ASSERT_EQ(manager->failures.size(), 1u);
    IPtr<IErrorObject> error = manager->failures[0].errorObject;
    EXPECT_TRUE(error->isTimeOut());
    std::string type, className;
    error->getErrorType(type);
    error->getExceptionClassName(className);
    EXPECT_EQ(type, "STATEM_ERROR");
    EXPECT_EQ(className, "EStateMachine");
    // The error detail leads back to the machine itself and carries the time-out flag, so a
    // receiver can tell which machine ran out of time without parsing the message.
    auto* detail = dynamic_cast<TStateMachineErrorDetail*>(error->getErrorDetailObject());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->getStateMachine(), &machine);
    EXPECT_TRUE(detail->getIsTimeOut());
    ASSERT_EQ(machine.completions.size(), 1u);
    EXPECT_EQ(machine.completions[0].get(), static_cast<IPostMessageUserData*>(error.get()));
    EXPECT_FALSE(listed());
    // Five more seconds pass without a second exception, so the countdown does not go on after it
    // has ended the run.
    clock_->advance(5000);
    EXPECT_EQ(raised.size(), 1u);
  }
  {
    SCOPED_TRACE("kept back by the machine, which fails the run itself");
    raised.clear();
    manager->failures.clear();
    machine.completions.clear();
    // The machine holds the exception back and fails the run from inside the handler, using the
    // error object carried by the exception. One failure and one completion below show that the
    // step does not add its own on top.
    machine.onBgException = [&](const Exception& E, bool& bRaise) {
      bRaise = false;
      step->triggerFailureNotification(dynamic_cast<const EHasErrorObject&>(E).ErrorObject);
    };
    start(2);
    clock_->advance(5000);
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(manager->failures.size(), 1u);
    EXPECT_EQ(machine.completions.size(), 1u);
    machine.onBgException = nullptr;
  }
  {
    SCOPED_TRACE("no active step");
    manager->failures.clear();
    machine.completions.clear();
    start(2);
    // Cleared only after start(), which sets the first step as active. The overall time-out then
    // does nothing at all: no exception, no completion, and the run stays listed.
    machine.active = nullptr;
    clock_->advance(5000);
    EXPECT_TRUE(raised.empty());
    EXPECT_TRUE(manager->failures.empty());
    EXPECT_TRUE(machine.completions.empty());
    EXPECT_TRUE(listed());
  }
}

TEST_F(StateMachineStepTest, TriggersForAStepCheckTheirTextsAndEndTheRun) {
  start();
  IPtr<IErrorObject> error(new TErrorObject("the robot is gone"));
  struct Case {
    bool failure;
    const char* stepName;
    const char* about;
    const char* raised;
  };
  // Spaces, tabs and line breaks count as blank. The name is tested before the about text, and
  // both kinds of trigger apply the same rules under their own names.
  const Case cases[] = {
      {false, " \t ", "about",
       "(TRQS2_StateMachine.triggerSuccessForStep) The STEP name is blank."},
      {false, "stepConnect", "  ",
       "(TRQS2_StateMachine.triggerSuccessForStep) The STEP about is blank."},
      {true, "", "about",
       "(TRQS2_StateMachine.triggerFailureNotificationForStep) The STEP name is blank."},
      {true, "stepConnect", "\r\n",
       "(TRQS2_StateMachine.triggerFailureNotificationForStep) The STEP about is blank."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(raisedMessage([&] {
                if (c.failure)
                  step->triggerFailureNotificationForStep(c.stepName, c.about, error);
                else
                  step->triggerSuccessForStep(c.stepName, c.about, nullptr);
              }),
              c.raised);
  // A null error object is refused by the result record's constructor, so the trigger raises
  // before anything is posted.
  EXPECT_EQ(raisedMessage(
                [&] { step->triggerFailureNotificationForStep("stepConnect", "about", nullptr); }),
            "(TStateMachineStepResult.Create - 2) the error object is unassigned.");
  pumpUntilIdle();
  // None of the five refused calls used up the run's single completion, which is why the same run
  // can still be ended successfully below.
  EXPECT_TRUE(machine.completions.empty());

  IPtr<IPostMessageUserData> answer(new TPostMessageUserData("answer"));
  // The surrounding spaces are trimmed from both texts, as the record checked below shows. The
  // answer travels along as the result's extra information.
  step->triggerSuccessForStep("  stepConnect ", " connected ", answer);
  pumpUntilIdle();
  ASSERT_EQ(machine.completions.size(), 1u);
  IPtr<IStateMachineStepResult> result;
  ASSERT_TRUE(Supports<IStateMachineStepResult>(machine.completions[0], result));
  EXPECT_EQ(result->getStatus(), STEP_STATUS_SUCCEEDED);
  EXPECT_EQ(result->getStateMachineName(), "smDemo");
  EXPECT_EQ(result->getStepName(), "stepConnect");
  EXPECT_EQ(result->getAbout(), "connected");
  EXPECT_EQ(result->getExtraResultInfo(), answer);
  EXPECT_EQ(manager->finished, Strings{step->getRequestID()});

  machine.completions.clear();
  start();
  // The step named here is not the active one, stepConnect. The trigger takes the name as given
  // and puts it into the result.
  step->triggerFailureNotificationForStep("stepSetUp", "set-up failed", error);
  pumpUntilIdle();
  ASSERT_EQ(machine.completions.size(), 1u);
  ASSERT_TRUE(Supports<IStateMachineStepResult>(machine.completions[0], result));
  EXPECT_EQ(result->getStatus(), STEP_STATUS_FAILED);
  EXPECT_EQ(result->getErrorObject(), error);
  EXPECT_EQ(result->getName(), "stepSetUp");
  ASSERT_EQ(manager->failures.size(), 1u);
  EXPECT_EQ(manager->failures[0].errorObject, error);
  EXPECT_FALSE(listed());
}

TEST_F(StateMachineStepTest, TriggerSuccessAndFailurePostOneCompletionPerRun) {
  // A bare completion record, then nothing more for the same run, deleted or not.
  start();
  step->triggerSuccess(nullptr);
  // The run has already ended with success, so this failure posts no completion. The manager is
  // still told about it, and it is the first of the two failures counted further down.
  step->triggerFailureNotification(IPtr<IErrorObject>(new TErrorObject("too late")));
  pumpUntilIdle();
  ASSERT_EQ(machine.completions.size(), 1u);
  // With no result to hand on, the step posts a completion record of its own, which carries only
  // the machine name and the success state.
  IPtr<IStateMachineCompleted> completed;
  ASSERT_TRUE(Supports<IStateMachineCompleted>(machine.completions[0], completed));
  EXPECT_EQ(completed->getStateMachineName(), "smDemo");
  EXPECT_TRUE(completed->isSuccess());
  EXPECT_FALSE(completed->isErrorOccurred());
  EXPECT_FALSE(completed->getResult());
  EXPECT_FALSE(completed->getErrorObject());
  EXPECT_EQ(completed->getName(), "TStateMachineCompleted - success");
  EXPECT_FALSE(listed());
  // The step is out of the table but still alive through the test's reference, and even then it
  // posts nothing more.
  step->triggerSuccess(nullptr);
  pumpUntilIdle();
  EXPECT_EQ(machine.completions.size(), 1u);

  // A given result, or the error object itself.
  IPtr<IPostMessageUserData> answer(new TPostMessageUserData("answer"));
  IPtr<IErrorObject> error(new TErrorObject("the robot is gone"));
  struct Case {
    bool failure;
    IPtr<IPostMessageUserData> posted;
  };
  for (const Case& c : {Case{false, answer}, Case{true, error}}) {
    machine.completions.clear();
    start();
    if (c.failure)
      step->triggerFailureNotification(error);
    else
      step->triggerSuccess(answer);
    pumpUntilIdle();
    ASSERT_EQ(machine.completions.size(), 1u);
    // When an object is given, it is posted as it is, without a completion record around it.
    EXPECT_EQ(machine.completions[0], c.posted);
    EXPECT_FALSE(listed());
  }
  EXPECT_EQ(manager->failures.size(), 2u);  // "too late" (after the first run's end) and this one

  // A failure without error object is refused before anything is posted.
  machine.completions.clear();
  start();
  EXPECT_EQ(raisedMessage([&] { step->triggerFailureNotification(nullptr); }),
            "(TRequestStep.triggerFailureNotification) The error object is unassigned.");
  pumpUntilIdle();
  EXPECT_TRUE(machine.completions.empty());
  // The refused call does not end the run, so the step is still listed.
  EXPECT_TRUE(listed());
}

TEST_F(StateMachineStepTest, TheRecordsRefuseWhatTheyCannotCarry) {
  struct Case {
    std::string machineName;
    TStateMachineStepStatus status;
    std::string stepName;
    std::string about;
    const char* raised;
  };
  // Each row fills in what the row before it lacked, so the messages also give the order of the
  // checks: machine name, status, step name, about text.
  const Case cases[] = {
      {"", 0, "", "",
       "(TStateMachineStepResult.doCommonConstructorTasks) The state machine name is empty."},
      {"smDemo", 0, "", "",
       "(TStateMachineStepResult.doCommonConstructorTasks) The status is set to \"none\"."},
      {"smDemo", 1, "", "",
       "(TStateMachineStepResult.doCommonConstructorTasks) The step name is empty."},
      {"smDemo", 1, "stepConnect", "",
       "(TStateMachineStepResult.doCommonConstructorTasks) The step \"about\" string is empty."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(raisedMessage([&] {
                IPtr<IStateMachineStepResult>(new TStateMachineStepResult(
                    c.machineName, c.status, c.stepName, c.about, nullptr));
              }),
              c.raised);
  EXPECT_EQ(
      raisedMessage([] {
        // This constructor, for failures, is given an empty step name and a null error together.
        // The shared text checks run first, so the step name is what gets reported.
        IPtr<IStateMachineStepResult>(new TStateMachineStepResult("smDemo", "", "about", nullptr));
      }),
      "(TStateMachineStepResult.doCommonConstructorTasks) The step name is empty.");
  EXPECT_EQ(
      raisedMessage([] {
        IPtr<IStateMachineStepResult>(new TStateMachineStepResult("smDemo", "s", "about", nullptr));
      }),
      "(TStateMachineStepResult.Create - 2) the error object is unassigned.");
  IPtr<IStateMachineStepResult> going(
      new TStateMachineStepResult("smDemo", 4, "s", "about s", nullptr));
  // A record built with a status takes its name from the about text, whereas the failed result in
  // the trigger test above reports its step name.
  EXPECT_EQ(going->getName(), "about s");
  EXPECT_FALSE(going->getErrorObject());

  // A name made up only of a space and a tab counts as missing.
  EXPECT_EQ(raisedMessage(
                [] { IPtr<IStateMachineCompleted>(new TStateMachineCompleted(" \t", nullptr)); }),
            "(TStateMachineCompleted.vvalidateAndStoreStateMachineName) The state machine name is "
            "unassigned");
  IPtr<IErrorObject> error(new TErrorObject("x"));
  // Given both a result and an error, the record keeps the two, and the error alone decides that
  // the run was not a success. The machine name is trimmed on the way in.
  IPtr<IStateMachineCompleted> failedRun(new TStateMachineCompleted(" smDemo ", going, error));
  EXPECT_EQ(failedRun->getStateMachineName(), "smDemo");
  EXPECT_FALSE(failedRun->isSuccess());
  EXPECT_TRUE(failedRun->isErrorOccurred());
  EXPECT_EQ(failedRun->getErrorObject(), error);
  EXPECT_EQ(failedRun->getResult(), IPtr<IPostMessageUserData>(going));

  EXPECT_EQ(raisedMessage([] {
              IPtr<TStateMachineErrorDetail>(new TStateMachineErrorDetail(nullptr, false));
            }),
            "(TStateMachineErrorDetail.Create) The state machine object is unassigned");
  IPtr<TStateMachineErrorDetail> detail(new TStateMachineErrorDetail(&machine, false));
  // Two spaces count as an empty message. The detail passed here is valid, so the text is the only
  // reason for the refusal.
  EXPECT_EQ(raisedMessage([&] { throw EStateMachine("  ", detail); }),
            "(EStateMachine.Create::1) The error message is empty.");
  EXPECT_EQ(raisedMessage([&] { throw EStateMachine("lost", nullptr); }),
            "(EStateMachine.Create::1) The error detail object is unassigned.");
  try {
    throw EStateMachine("lost the robot", detail);
  } catch (const EComponentWithErrorObject& E) {
    EXPECT_EQ(E.ClassName(), "EStateMachine");
    EXPECT_EQ(E.Message, "lost the robot");
    // Never passed to the exception directly: the component name comes from the machine held by
    // the detail object.
    EXPECT_EQ(E.ComponentName, "smDemo");
    ASSERT_TRUE(E.ErrorObject);
    EXPECT_FALSE(E.ErrorObject->isTimeOut());
    EXPECT_TRUE(E.ErrorObject->isException());
    // The error object holds the same detail object that was passed in, not a copy of it.
    EXPECT_EQ(E.ErrorObject->getErrorDetailObject(), static_cast<TObject*>(detail.get()));
  }
}

}  // namespace
