// Request steps on the virtual clock: creation checks, time-outs, results and keep-alive,
// failures, deferred deletion, exception reports and the calls a deleted step ignores.
#include "requests/request_step.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/debug_capture.h"
#include "common/raised.h"
#include "foundation/logs/errors_log.h"
#include "foundation/records/exception_classes.h"
#include "plat/files.h"
#include "plat/support/messaging.h"
#include "requests/request_table.h"
#include "requests/support/fake_step_manager.h"
#include "requests/support/rqs_test_helpers.h"
#include "requests/support/test_request_step.h"
#include "transport/custom_command_job.h"
#include "vcl/application.h"

namespace {

using Strings = std::vector<std::string>;
using rqstest::StepArgs;
using rqstest::TFakeStepManager;
using rqstest::TTestRequestStep;

using rqstest::detailsOf;

// Drives real steps and a real request table on the virtual clock, with a fake manager that
// records what the steps report to it. Exceptions raised inside a timer tick never reach the test
// body, so the fixture collects them through the application's handler.
class RequestStepTest : public msgtest::MessagingTest {
 protected:
  void SetUp() override {
    MessagingTest::SetUp();
    // Logged times are relative to this moment, which makes the first tick of a step executed at
    // once read as 1000.
    t0 = plat::clock().ticks();
    table = IPtr<IRequestTable>(new TRequestTable());
    manager = IPtr<TFakeStepManager>(new TFakeStepManager(table));
    // Notes how many failures the manager already had when the exception arrived. Entry i of
    // failuresWhenRaised belongs to entry i of raised, so a 1 there proves that the step failed
    // before it raised.
    Application->OnException = [this](TObject*, const Exception& e) {
      raised.push_back(e.Message);
      failuresWhenRaised.push_back(manager->failures.size());
    };
  }
  // The references form a ring, so nothing would be freed by dropping the fixture's own pointers
  // alone. Taking the steps out of the table breaks it. The loop also passes IDs of steps that a
  // test has already had deleted.
  void TearDown() override {
    // The table holds the steps, the steps their manager, the manager the table.
    for (const auto& step : steps) table->delete_(step->getRequestID());
    // Comes after the loop, because the loop reads the request IDs from these steps.
    steps.clear();
    manager.reset();
    table.reset();
    vcl::resetApplication();
    MessagingTest::TearDown();
  }

  // Gives a complete, valid set of arguments that creation accepts. Tests change single fields on
  // the copy before they pass it to make().
  StepArgs args(int32_t timeOutSeconds = NO_TIME_OUT, bool keepAlive = false) {
    StepArgs a;
    a.resourceID = rqstest::localResource("conn");
    a.table = table;
    a.manager = manager;
    a.timeOutSeconds = timeOutSeconds;
    a.keepAlive = keepAlive;
    return a;
  }
  // The extra reference in steps keeps the object alive after the table has let go of it, so a
  // test can still read its events and flags once it is deleted. It also gives TearDown() the ID
  // to remove.
  IPtr<TTestRequestStep> make(const StepArgs& a) {
    IPtr<TTestRequestStep> step = rqstest::newTestStep(a);
    steps.push_back(step);
    return step;
  }
  // Tests call processResults, processFailure and doDelete through this interface, standing in for
  // the manager.
  static IPtr<IRRMRequestStep> rrm(const IPtr<TTestRequestStep>& step) {
    return IPtr<IRRMRequestStep>(step.get());
  }
  // Relies on find() leaving the pointer unassigned when the ID is unknown.
  bool listed(const std::string& requestID) {
    IPtr<IRequestStep> step;
    table->find(requestID, step);
    return bool(step);
  }
  std::string at(const std::string& what) const {
    return std::to_string(plat::clock().ticks() - t0) + " " + what;
  }
  // Logs every tick as "<ms> <time-out seconds>/<remaining>".
  void logTicks(const IPtr<TTestRequestStep>& step) {
    // The handler leaves the result object and the notification type as they came in, so logging a
    // tick sends neither a result nor a failure.
    step->setOnTimerNotify([this](const IPtr<IRequestStep>&, int32_t timeOut, int32_t remaining,
                                  IPtr<IPostMessageUserData>&, TRR_NotificationType&) {
      ticks.push_back(at(std::to_string(timeOut) + "/" + std::to_string(remaining)));
    });
  }
  // Reads the file anew on each call, so call it after the step has done what should be logged.
  static std::string errorLog() {
    std::string text;
    plat::readWholeFile(errorsLogFileName("request-step-error-log"), text);
    return text;
  }

  plat::Ticks t0 = 0;
  IPtr<IRequestTable> table;
  IPtr<TFakeStepManager> manager;
  // Steps made through make(); those created directly with newTestStep() are not in here and are
  // not removed by TearDown().
  std::vector<IPtr<TTestRequestStep>> steps;
  Strings ticks;
  Strings raised;
  // Runs parallel to raised: both get one entry per exception.
  std::vector<size_t> failuresWhenRaised;
  hubtest::DebugCapture quiet;  // the component log has no window here
};

// Each case breaks one check and all later ones, so the message that comes out shows which check
// runs first. With breakFrom 6 the texts and IDs are good, but manager, table and time-out are all
// bad; the manager message proves that it is tested before the other two.
TEST_F(RequestStepTest, CreationChecksRunInOrderAndARefusalLeavesNoTrace) {
  struct Case {
    int breakFrom;  // this check and every later one fail
    const char* raised;
  };
  const Case cases[] = {
      {1, "(TRequestStep.Create) The request description can not be empty."},
      {2, "(TRequestStep.Create) The request ID can not be empty."},
      {3, "(TRequestStep.Create) Invalid request type (empty)."},
      {4, "(TRequestStep.Create) Invalid application identity."},
      {5, "(TRequestStep.Create) Invalid extended resource ID."},
      {6, "(TRequestStep.Create) The request step manager interface object is unnassigned."},
      {7, "(TRequestStep.Create) The request table interface object is unassigned."},
      {8, "(TTimeOutManager.Create) Time-out seconds can not be negative."},
  };
  for (const Case& c : cases) {
    StepArgs a = args();
    // A fixed ID lets the end of the test look for traces of the refused steps.
    a.requestID = "{X}";
    // The comparisons are cumulative: for breakFrom 3 the first two are false and the rest true,
    // so the description and the request ID stay valid.
    if (c.breakFrom <= 1) a.description.clear();
    if (c.breakFrom <= 2) a.requestID.clear();
    if (c.breakFrom <= 3) a.requestType.clear();
    if (c.breakFrom <= 4) a.resourceID.applicationTemporaryID.clear();
    if (c.breakFrom <= 5) a.resourceID.resourceID.clear();
    if (c.breakFrom <= 6) a.manager.reset();
    if (c.breakFrom <= 7) a.table.reset();
    if (c.breakFrom <= 8) a.timeOutSeconds = -1;
    EXPECT_EQ(raisedMessage([&] { rqstest::newTestStep(a); }), c.raised);
  }
  // Case 8 matters most here: its table is valid and the refusal comes from the time-out manager,
  // yet neither a chainlet nor a listed step may remain.
  TDynamicChainletsIntfArray chainlets;
  table->getAllChainlets(chainlets);
  EXPECT_TRUE(chainlets.empty());
  EXPECT_FALSE(listed("{X}"));
}

// Covers the state right after creation, before execute(): listed, pending, and with the countdown
// at rest although a time-out of 5 seconds was given.
TEST_F(RequestStepTest, ANewStepIsListedPendingAndInANewChainlet) {
  StepArgs a = args(5, true);
  a.description = "fetch";
  auto step = make(a);
  EXPECT_EQ(step->getName(), "TRequestStep");
  EXPECT_EQ(step->ClassName(), "TTestRequestStep");
  EXPECT_TRUE(listed(a.requestID));
  EXPECT_TRUE(step->getChainlet()->isMember(a.requestID));
  EXPECT_TRUE(step->getOperationState()->isPending());
  EXPECT_TRUE(step->getKeepAlive());
  EXPECT_EQ(step->getAdditionalErrorInfo(), "(none)");
  EXPECT_EQ(step->getExtraText(), "");
  EXPECT_FALSE(step->isTimeOutCountingDown());  // not started at creation
  EXPECT_EQ(step->getRemainingSeconds(), 0);
  EXPECT_EQ(step->getEasyTinySocketInterface()->getRequestStepID(), a.requestID);
  for (const char* text : {"{3B2CB1D5-F4D8-4858-B1A0-BD52AC0933A9}",     // IRequestStep
                           "{7C4FF2D2-17C7-4C96-B00B-6ECB7E57005C}",     // IRRMRequestStep
                           "{742EACEB-E29F-46AA-A8EE-5BACBD2BCF54}"}) {  // IRequestStep2
    // Asks by literal GUID rather than by type, so a changed interface ID makes the test fail.
    void* p = nullptr;
    ASSERT_EQ(step->QueryInterface(StringToGUID(text), &p), S_OK) << text;
    step->_Release();  // the reference the query added
  }
  // A step heads a local job's pipe message.
  EXPECT_EQ(newHeaderFieldsArray_localrqs(IPtr<IRequestStepID>(step.get()))->getPipeRequestID(),
            a.requestID);

  a = args(5);
  // With this flag the countdown runs from creation, without a call to execute().
  a.startTimeOutNow = true;
  auto started = make(a);
  EXPECT_TRUE(started->isTimeOutCountingDown());
  EXPECT_EQ(started->getRemainingSeconds(), 5);
}

// The countdown is lowered first and reported afterwards: 3 seconds give 2, 1 and 0 at 1000, 2000
// and 3000 ms. The tick at 4000 ms finds 0 and times out instead of reporting, so the failure
// comes one second after the nominal limit.
TEST_F(RequestStepTest, AThreeSecondStepReportsTwoOneZeroAndTimesOutOnTheFourthTick) {
  // These two switches make the fake manager pass a failure on to the whole chainlet and delete
  // steps when their finished message arrives. Without them it would just record the calls.
  manager->propagateFailures = true;
  manager->deleteOnFinished = true;
  StepArgs a = args(3);
  a.description = "wait for the robot";
  auto step = make(a);
  StepArgs b = args(NO_TIME_OUT, true);
  // Joining the first step's chainlet is what exposes the requester to a failure that is not its
  // own.
  b.chainlet = step->getChainlet();
  auto requester = make(b);  // waits in the same chainlet
  bool requesterSawTimeOut = false;
  requester->onProcessFailure = [&](const IPtr<IErrorObject>& e) {
    requesterSawTimeOut = e->isTimeOut();
  };
  logTicks(step);

  step->execute(nullptr);
  EXPECT_TRUE(step->isTimeOutCountingDown());
  EXPECT_EQ(step->getRemainingSeconds(), 3);
  clock_->advance(3000);
  EXPECT_EQ(ticks, (Strings{"1000 3/2", "2000 3/1", "3000 3/0"}));
  EXPECT_TRUE(manager->failures.empty());
  // The fourth tick. Failure, exception and deletion of both steps all happen within this advance.
  clock_->advance(1000);

  const std::string text =
      "(TRequestStep.OnTimeOut) Time out occurred while processing the step for Request ID: " +
      a.requestID + "\r\nRequest type: COMPONENT\r\nStep class name: TTestRequestStep\r\n" +
      "Step description: wait for the robot\r\nAdditional Error Information: (none)";
  // Failed first, then raised to the application's handler with the step's error details.
  ASSERT_EQ(manager->failures.size(), 1u);
  EXPECT_TRUE(manager->failures[0].isTimeOut);
  EXPECT_EQ(manager->failures[0].requestID, a.requestID);
  // A result of 0 from rfind(text, 0) means that the message starts with the text; whatever
  // follows it is not compared.
  EXPECT_EQ(manager->failures[0].message.rfind(text, 0), 0u);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(failuresWhenRaised[0], 1u);
  // The raised message carries the step's details in encoded form; detailsOf() turns it back into
  // an object with the original text and the fields of the step.
  auto details = detailsOf(raised[0]);
  EXPECT_EQ(details->getEventName(), "OnTimeOut");
  EXPECT_TRUE(details->getIsTimeOut());
  EXPECT_EQ(details->getOrgExceptMsg(), text);
  EXPECT_EQ(details->getClassName(), "TTestRequestStep");
  EXPECT_EQ(details->getRequestID(), a.requestID);
  EXPECT_EQ(details->getRequestType(), "COMPONENT");
  EXPECT_EQ(details->getDescription(), "wait for the robot");
  EXPECT_EQ(details->getAdditionalErrorInfo(), "(none)");
  EXPECT_TRUE(step->getOperationState()->isFailed());

  // The chainlet failed: both members got the time-out error and are gone.
  EXPECT_EQ(step->events.front(), "execute");
  // Looks at the last two events, since the first step has an execute before them and the
  // requester has not. The size check guards the access two places from the end.
  for (const auto& s : {step, requester}) {
    ASSERT_GE(s->events.size(), 2u);
    EXPECT_EQ(s->events.end()[-2].rfind("failure " + text, 0), 0u) << s->events.end()[-2];
    EXPECT_EQ(s->events.back(), "finalize 1");
    EXPECT_TRUE(s->getIsDeleted());
  }
  // The requester was never executed, so the failure and the finalize are all it sees.
  EXPECT_EQ(requester->events.size(), 2u);
  EXPECT_TRUE(requesterSawTimeOut);
  EXPECT_FALSE(listed(a.requestID));
  EXPECT_FALSE(listed(b.requestID));
  // Five more seconds show that the timer is gone: no further tick is logged and nothing is raised
  // again.
  clock_->advance(5000);
  EXPECT_EQ(ticks.size(), 3u);
  EXPECT_EQ(raised.size(), 1u);
}

// expireTimeOut() sets the remaining time to 0 but does not fail the step itself. From 28 left at
// 2000 ms it drops to 0, and the tick at 3000 ms does the time-out without calling the timer
// handler, so just two ticks are logged.
TEST_F(RequestStepTest, AnExpiredCountdownTimesOutOnTheNextTick) {
  auto step = make(args(30));
  logTicks(step);
  step->execute(nullptr);
  clock_->advance(2000);
  step->expireTimeOut();
  EXPECT_EQ(step->getRemainingSeconds(), 0);
  EXPECT_TRUE(manager->failures.empty());
  clock_->advance(1000);
  EXPECT_EQ(ticks, (Strings{"1000 30/29", "2000 30/28"}));
  ASSERT_EQ(manager->failures.size(), 1u);
  EXPECT_TRUE(manager->failures[0].isTimeOut);
  EXPECT_EQ(raised.size(), 1u);
  EXPECT_FALSE(step->isTimeOutCountingDown());
}

// With 1 second the tick at 1000 ms leaves 0 and the one at 2000 ms times out. Clearing bDefault
// suppresses both the failure and the exception, but the countdown stops all the same, so the
// handler is called once in 5 seconds.
TEST_F(RequestStepTest, ATimeOutHandlerThatTakesOverStopsTheDefault) {
  auto step = make(args(1));
  int calls = 0;
  step->setOnTimeOutNotify([&](const IPtr<IRequestStep>& s, bool& bDefault) {
    ++calls;
    // The cast picks the IRequestStep part of the object; an object with several interfaces can
    // have a different address for each.
    EXPECT_EQ(s.get(), static_cast<IRequestStep*>(step.get()));
    bDefault = false;
  });
  step->execute(nullptr);
  clock_->advance(5000);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(manager->failures.empty());
  EXPECT_TRUE(raised.empty());
  EXPECT_FALSE(step->isTimeOutCountingDown());
}

// The timer runs even without a limit, so a handler can do periodic work. A remaining value of 0
// means "no limit" here and must not be taken for an expired countdown.
TEST_F(RequestStepTest, WithoutTimeOutItTicksWithRemainingZeroAndNeverTimesOut) {
  auto step = make(args(NO_TIME_OUT));
  logTicks(step);
  EXPECT_FALSE(step->isTimeOutCountingDown());
  EXPECT_EQ(step->getRemainingSeconds(), 0);
  step->execute(nullptr);
  EXPECT_FALSE(step->isTimeOutCountingDown());
  clock_->advance(4000);
  EXPECT_EQ(ticks, (Strings{"1000 0/0", "2000 0/0", "3000 0/0", "4000 0/0"}));
  clock_->advance(60000);
  // One tick per second: 4 from the first advance and 60 from the second.
  EXPECT_EQ(ticks.size(), 64u);
  EXPECT_TRUE(manager->failures.empty());
  EXPECT_TRUE(raised.empty());
}

TEST_F(RequestStepTest, APlainStepEndsAfterAHandledResultAKeepAliveStepUntilItClearsTheFlag) {
  // Makes the fake manager hand a sent result back to the step's processResults; otherwise it
  // would just be recorded.
  manager->deliverResults = true;
  manager->deleteOnFinished = true;
  auto plain = make(args(10));
  auto kept = make(args(10, true));
  plain->execute(nullptr);
  kept->execute(nullptr);
  IPtr<IPostMessageUserData> result(new TPostMessageUserData("answer"));

  plain->sendResult(result);
  kept->sendResult(result);
  // Handles the posted messages. Until then neither the results nor the finished message of the
  // plain step need have arrived.
  clock_->settle();
  // "finalize 0" marks an end without failure; failed steps get "finalize 1".
  EXPECT_EQ(plain->events, (Strings{"execute", "result answer", "finalize 0"}));
  EXPECT_TRUE(plain->getIsDeleted());
  EXPECT_EQ(kept->events, (Strings{"execute", "result answer"}));
  EXPECT_TRUE(listed(kept->getRequestID()));
  EXPECT_TRUE(kept->isTimeOutCountingDown());
  // Still the full 10, since no second has passed on the virtual clock.
  EXPECT_EQ(kept->getRemainingSeconds(), 10);

  // The flag has to be cleared from inside the result handler, because clearKeepAliveFlag() raises
  // elsewhere. The step then ends after this result as a plain one does.
  kept->onProcessResults = [](TTestRequestStep& s, const IPtr<IPostMessageUserData>&) {
    s.clearKeepAliveFlag();
  };
  kept->sendResult(result);
  clock_->settle();
  EXPECT_EQ(kept->events, (Strings{"execute", "result answer", "result answer", "finalize 0"}));
  EXPECT_FALSE(listed(kept->getRequestID()));
  EXPECT_FALSE(kept->isTimeOutCountingDown());
  // Twice the 10 second limit passes, so a countdown left running would show up as a failure.
  clock_->advance(20000);
  EXPECT_TRUE(manager->failures.empty());
  EXPECT_TRUE(raised.empty());
}

// A step must not be deleted while one of its own handlers is on the stack. Failure, nested result
// and explicit delete all happen inside the timer handler here, and the deletion waits until that
// handler has returned.
TEST_F(RequestStepTest, AStepFailedUnderItsOwnTimerHandlerIsDeletedAfterItWithOneFinishedMessage) {
  manager->deleteOnFinished = true;
  auto step = make(args(NO_TIME_OUT));
  IPtr<IErrorObject> error(new TErrorObject("connection lost"));
  int tick = 0;
  step->setOnTimerNotify([&](const IPtr<IRequestStep>& s, int32_t, int32_t,
                             IPtr<IPostMessageUserData>&, TRR_NotificationType&) {
    // Later ticks would be counted but do nothing, so the final value of tick shows whether the
    // timer outlived the step.
    if (++tick != 1) return;
    manager->failChainlet(s->getChainlet(), error);  // as the manager spreads a failure
    EXPECT_TRUE(s->getPendingDeletion());
    EXPECT_FALSE(s->getIsDeleted());
    // A nested handler returning does not post yet.
    EXPECT_TRUE(
        rrm(step)->processResults(IPtr<IPostMessageUserData>(new TPostMessageUserData("late"))));
    // The nested processResults() has returned, but the timer handler is still running, so the
    // finished message must wait for the outermost handler.
    EXPECT_TRUE(manager->finished.empty());
    manager->deleteStep(s->getRequestID());  // asked again: still deferred
  });
  step->execute(nullptr);
  clock_->advance(1000);
  // Two reasons to delete, the failure and the direct request, end in a single finished message
  // and a single deletion.
  EXPECT_EQ(manager->finished, (Strings{step->getRequestID()}));
  EXPECT_EQ(manager->deleted, (Strings{step->getRequestID()}));
  // The late result is still handled, since the step is pending deletion but not yet deleted;
  // finalize comes last.
  EXPECT_EQ(step->events,
            (Strings{"execute", "failure connection lost", "result late", "finalize 1"}));
  EXPECT_TRUE(step->getIsDeleted());
  clock_->advance(5000);
  EXPECT_EQ(tick, 1);  // its time-out manager went with it
  EXPECT_EQ(manager->finished.size(), 1u);
  EXPECT_TRUE(raised.empty());
}

// The handler copies toSend and what into its output parameters, so each block sets these two and
// advances one second to try another answer.
TEST_F(RequestStepTest, TimerCallbackResultsAndFailures) {
  auto step = make(args(NO_TIME_OUT));
  IPtr<IPostMessageUserData> toSend;
  TRR_NotificationType what = rrDoNothing;
  step->setOnTimerNotify([&](const IPtr<IRequestStep>&, int32_t, int32_t,
                             IPtr<IPostMessageUserData>& object, TRR_NotificationType& type) {
    // The type is reset before each tick; an answer from the previous tick does not carry over.
    EXPECT_EQ(type, rrDoNothing);
    object = toSend;
    type = what;
  });
  step->execute(nullptr);

  toSend = IPtr<IPostMessageUserData>(new TPostMessageUserData("progress"));
  what = rrSendResult;
  clock_->advance(1000);
  ASSERT_EQ(manager->results.size(), 1u);
  // The manager gets the same object that the handler returned.
  EXPECT_EQ(manager->results[0].result, toSend);
  EXPECT_EQ(manager->results[0].requestID, step->getRequestID());

  // toSend still holds the "progress" object from the last tick. It is no error object, so the
  // step raises an exception.
  what = rrSendFailure;  // without an error object
  clock_->advance(1000);
  ASSERT_EQ(raised.size(), 1u);
  auto details = detailsOf(raised[0]);
  EXPECT_EQ(details->getEventName(), "OnTimer_internal");
  EXPECT_FALSE(details->getIsTimeOut());
  EXPECT_EQ(
      details->getOrgExceptMsg(),
      "(TRequestStep.OnTimer_internal) The event handler signaled a failure but did not return "
      "an Error Object. Request Step name: test step");
  // A wrong answer from the handler is raised to the application, but does not count as a failure
  // of the step.
  EXPECT_TRUE(manager->failures.empty());

  // Built as a time-out error, so the raised details must report a time-out although the step's
  // own countdown never ran.
  IPtr<IErrorObject> error(new TErrorObject("too slow", ERROR_TIME_OUT, true, false, "", nullptr));
  toSend = error;
  clock_->advance(1000);
  ASSERT_EQ(manager->failures.size(), 1u);  // the step fails with it, then it is raised
  EXPECT_EQ(manager->failures[0].errorObject, error);
  ASSERT_EQ(raised.size(), 2u);
  // The failure was already recorded when the exception arrived; the count is 1 because the
  // previous tick raised without failing.
  EXPECT_EQ(failuresWhenRaised[1], 1u);
  details = detailsOf(raised[1]);
  EXPECT_TRUE(details->getIsTimeOut());
  EXPECT_NE(details->getOrgExceptMsg().find("too slow"), std::string::npos);

  // A value outside the known types raises instead of being ignored.
  what = TRR_NotificationType(9);
  clock_->advance(1000);
  ASSERT_EQ(raised.size(), 3u);
  EXPECT_EQ(detailsOf(raised[2])->getOrgExceptMsg(),
            "(TRequestStep.OnTimer_internal) Unknown request/result notification type.");
}

// An exception in the result handler marks the step as failed, stops its countdown and resets the
// in-progress flags, even though it leaves processResults() by the exception path.
TEST_F(RequestStepTest, AnExceptionInTheResultHandlerCarriesTheDetailsAndEndsResultHandling) {
  hubtest::DebugCapture debug;
  StepArgs a = args(10, true);
  a.description = "ask";
  auto step = make(a);
  // The log line expected below shows the class name as component name, not this value.
  step->componentName = "rqsAsk";
  step->execute(nullptr);
  step->onProcessResults = [](TTestRequestStep&, const IPtr<IPostMessageUserData>&) {
    throw EConvertError("bad number");
  };
  IPtr<IPostMessageUserData> result(new TPostMessageUserData("r"));
  std::string message;
  try {
    // Called directly rather than through the manager, so the exception reaches this test and not
    // the application's handler.
    rrm(step)->processResults(result);
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {  // the class is kept, the message rewritten
    message = e.Message;
  }
  auto details = detailsOf(message);
  EXPECT_EQ(details->getEventName(), "processResults");
  EXPECT_EQ(details->getOrgExceptMsg(), "bad number");
  EXPECT_EQ(details->getDescription(), "ask");
  EXPECT_FALSE(details->getIsTimeOut());
  EXPECT_TRUE(step->getExceptionOccurred());
  EXPECT_TRUE(step->getHasFailed());
  EXPECT_FALSE(step->isTimeOutCountingDown());
  EXPECT_FALSE(step->getIsProcessingResults());
  EXPECT_FALSE(step->isInEventHandler());

  // Later results are ignored.
  EXPECT_FALSE(rrm(step)->processResults(result));
  // The first call logs its event before the handler throws; the second is refused before it
  // reaches the handler, so "result r" appears once.
  EXPECT_EQ(step->events, (Strings{"execute", "result r"}));

  bool logged = false;
  for (const std::string& line : debug.lines())
    logged |= line.find(
                  "(Component name: TTestRequestStep) message: A EConvertError exception "
                  "occurred with the message: bad number\r\nRequest step description: ask") !=
              std::string::npos;
  EXPECT_TRUE(logged);
}

// The details name the operation in which the exception arose, which tells failures of different
// entry points apart.
TEST_F(RequestStepTest, ExceptionsOfExecuteAndFailureHandlingNameTheirEvent) {
  auto step = make(args());
  step->onExecute = [](const IPtr<IPostMessageUserData>&) { throw Exception("no route"); };
  auto details = detailsOf(raisedMessage([&] { step->execute(nullptr); }));
  EXPECT_EQ(details->getEventName(), "execute");
  EXPECT_EQ(details->getOrgExceptMsg(), "no route");

  // The exception in execute() does not block failure handling: the same step still runs its
  // failure handler afterwards.
  step->onProcessFailure = [](const IPtr<IErrorObject>&) { throw Exception("cleanup failed"); };
  details = detailsOf(raisedMessage(
      [&] { rrm(step)->processFailure(IPtr<IErrorObject>(new TErrorObject("down"))); }));
  EXPECT_EQ(details->getEventName(), "processFailure");
  EXPECT_EQ(details->getOrgExceptMsg(), "cleanup failed");
}

// With reRaise off, processResults() returns true as if all went well, so getExceptionOccurred()
// is the way to tell that the handler threw.
TEST_F(RequestStepTest, ADoOnExceptionThatTurnsReRaisingOffKeepsTheExceptionIn) {
  auto step = make(args());
  step->onException = [](const Exception&, bool& reRaise) { reRaise = false; };
  step->onProcessResults = [](TTestRequestStep&, const IPtr<IPostMessageUserData>&) {
    throw Exception("swallowed");
  };
  EXPECT_TRUE(rrm(step)->processResults(IPtr<IPostMessageUserData>(new TPostMessageUserData("r"))));
  EXPECT_TRUE(step->getExceptionOccurred());
}

// An error object that arrives as a result is not a failure of the step: processResults() accepts
// it and writes its report to the debug log.
TEST_F(RequestStepTest, AnErrorObjectResultIsLoggedWithTheStepFlags) {
  hubtest::DebugCapture debug;
  auto step = make(args(NO_TIME_OUT, true));
  IPtr<IErrorObject> error(new TErrorObject("refused"));
  std::string report;
  // The expected line is built from the object's own report, so the test does not depend on how
  // that is worded.
  error->getErrorReportText(report);
  EXPECT_TRUE(rrm(step)->processResults(error));
  const std::string expected = "(Component name: RQS_ProcessResults) message: " + report +
                               "\r\nDeleted: falseException Occurred: falseKeep-Alive: true";
  bool logged = false;
  for (const std::string& line : debug.lines()) logged |= line.find(expected) != std::string::npos;
  EXPECT_TRUE(logged);
}

// Outside result handling the flag is changed with setKeepAlive(); clearKeepAliveFlag() raises
// there and leaves the flag as it was.
TEST_F(RequestStepTest, KeepAliveRules) {
  auto step = make(args(NO_TIME_OUT, true));
  EXPECT_EQ(raisedMessage([&] { step->clearKeepAliveFlag(); }),
            "(TRequestStep.clearKeepAliveFlag) This call must only be called during a process "
            "results call.  Did you mean to call triggerResult()?");
  EXPECT_TRUE(step->getKeepAlive());
  step->setKeepAlive(false);
  EXPECT_FALSE(step->getKeepAlive());
  step->setKeepAlive(true);

  Strings warnings;
  step->setOnWarning([&](const std::string& text) { warnings.push_back(text); });
  // The failure clears the flag by itself, and from then on setKeepAlive() is refused with a
  // warning rather than an exception.
  rrm(step)->processFailure(IPtr<IErrorObject>(new TErrorObject("down")));
  EXPECT_FALSE(step->getKeepAlive());  // a failed step is deleted with its chainlet
  step->setKeepAlive(true);
  EXPECT_FALSE(step->getKeepAlive());
  EXPECT_EQ(
      warnings,
      (Strings{
          "Attempt to change the keep alive flag rejected since the Request Step has failed."}));
}

// Both triggers report to the manager and set the operation state. The manager does not delete on
// finished here, so the step survives its success and can then be failed.
TEST_F(RequestStepTest, TriggeringSuccessAndFailure) {
  StepArgs a = args(10);
  a.description = "upload";
  auto step = make(a);
  step->triggerSuccess(IPtr<IPostMessageUserData>(new TPostMessageUserData("ignored")));
  EXPECT_TRUE(step->getOperationState()->isSucceeded());
  EXPECT_TRUE(manager->results.empty());  // the base delivers the result nowhere
  // The finished message is posted, not sent directly, so it shows up after the queue has been
  // handled.
  clock_->settle();
  EXPECT_EQ(manager->finished, (Strings{a.requestID}));

  EXPECT_EQ(raisedMessage([&] { step->triggerFailureNotification(nullptr); }),
            "(TRequestStep.triggerFailureNotification) The error object is unassigned.");
  IPtr<IErrorObject> error(new TErrorObject("disk full"));
  step->triggerFailureNotification(error);
  ASSERT_EQ(manager->failures.size(), 1u);
  EXPECT_FALSE(manager->failures[0].deleteKeepAliveSteps);
  // The manager receives the error text extended by the description and the additional
  // information, while the operation state keeps the original error object.
  EXPECT_EQ(manager->failures[0].message,
            "disk full\r\nStep description: upload\r\nAdditional Error Information: (none)");
  IPtr<IErrorObject> stateError;
  step->getOperationState()->getErrorObject(stateError);
  EXPECT_EQ(stateError, error);
  EXPECT_TRUE(step->getOperationState()->isFailed());
  EXPECT_TRUE(step->events.empty());  // processFailure comes from the manager
}

// A machine whose step reports success twice (two answers that each end it, before the first
// finished message is handled) finishes its step once: a second finished message would find the
// step deleted by the first and raise.
TEST_F(RequestStepTest, ASecondSuccessPostsNoSecondFinishedMessage) {
  StepArgs a = args(10, true);
  a.requestID = "{S}";
  a.description = "streams";
  auto step = make(a);
  // No settle() between the two calls: the second comes while the finished message of the first is
  // still waiting.
  step->triggerSuccess(nullptr);
  step->triggerSuccess(nullptr);
  clock_->settle();
  EXPECT_EQ(manager->finished, (Strings{"{S}"}));
  EXPECT_TRUE(step->getOperationState()->isSucceeded());
  EXPECT_NE(errorLog().find("(TRequestStep.triggerSuccess) Call ignored for a request step whose "
                            "success was already triggered, with ID: {S}\r\nStep description: "
                            "streams\r\n"),
            std::string::npos)
      << errorLog();
}

// Deletion ends the countdown at once. Later calls must not reach the handlers, the manager or the
// message queue.
TEST_F(RequestStepTest, ADeletedStepIgnoresCallsWithAnErrorLogLine) {
  StepArgs a = args(10, true);
  a.requestID = "{D}";
  a.description = "gone";
  auto step = make(a);
  step->execute(nullptr);
  // Taken before the deletion, because the point is what happens to a reply channel that somebody
  // still holds.
  IPtr<ITinySocketEasyInterface_direct> reply = step->getEasyTinySocketInterface();
  // No handler of the step is running, so this deletes at once instead of deferring.
  manager->deleteStep("{D}");
  EXPECT_TRUE(step->getIsDeleted());
  EXPECT_FALSE(step->isTimeOutCountingDown());
  // Both calls must return quietly on a step whose countdown has ended with it.
  step->stopTimeOut();
  step->expireTimeOut();

  EXPECT_FALSE(
      rrm(step)->processResults(IPtr<IPostMessageUserData>(new TPostMessageUserData("r"))));
  rrm(step)->processFailure(IPtr<IErrorObject>(new TErrorObject("late")));
  step->triggerSuccess(nullptr);
  step->triggerFailureNotification(IPtr<IErrorObject>(new TErrorObject("late")));
  EXPECT_EQ(step->events, (Strings{"execute", "finalize 0"}));
  EXPECT_TRUE(manager->failures.empty());
  clock_->settle();
  EXPECT_TRUE(manager->finished.empty());
  // The reply channel raises instead of logging, so its holder learns that the answer cannot be
  // delivered.
  EXPECT_THROW(reply->sendMessageToRemoteClient("hello"), ETinySockIntfInvalidated_direct);
  EXPECT_TRUE(manager->results.empty());

  const std::string log = errorLog();
  for (const std::string& line :
       {std::string(
            "(TRequestStep.processFailure) Call ignored for deleted request step with ID: {D}"),
        std::string("(TRequestStep.triggerSuccess) Call ignored for deleted request step with ID: "
                    "{D}\r\nStep description: gone\r\n"),
        std::string(
            "(TRequestStep.triggerFailureNotification) Call ignored for deleted request step "
            "with ID: {D}\r\nStep description: gone\r\n")})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

// The step has failed but is not deleted, which gives a different log line from that of a deleted
// step. The first failure stays the one that was handled.
TEST_F(RequestStepTest, ASecondFailureIsIgnoredWithAnErrorLogLine) {
  StepArgs a = args();
  a.requestID = "{F}";
  auto step = make(a);
  rrm(step)->processFailure(IPtr<IErrorObject>(new TErrorObject("first")));
  rrm(step)->processFailure(IPtr<IErrorObject>(new TErrorObject("second")));
  EXPECT_EQ(step->events, (Strings{"failure first"}));
  EXPECT_NE(errorLog().find("(TRequestStep.processFailure) Multiple processFailure() calls are not "
                            "allowed.  processFailure() call ignored for failed request step with "
                            "ID: {F}"),
            std::string::npos);
}

// Everything sent over the reply channel, errors included, reaches the manager as a result under
// the step's request ID.
TEST_F(RequestStepTest, TheReplyChannelAnswersThroughTheStepsManager) {
  auto step = make(args());
  IPtr<ITinySocketEasyInterface_direct> reply = step->getEasyTinySocketInterface();
  // The blanks around the text are there to show that it is trimmed.
  reply->sendMessageToRemoteClient("  half way  ");
  IPtr<IAssociativeArray> plain(new TAssociativeArray(true, 10, false));
  plain->addOrReplaceVariable("x", Variant(int32_t(1)));
  // A plain array is no ISimpleResult, so its variables are copied into a new one; the value of x
  // is read back below.
  reply->sendSimpleResult(plain);
  IPtr<ISimpleResult> simple = newSimpleResult({});
  reply->sendSimpleResult(simple);
  reply->sendErrorToRemoteClient(IPtr<IErrorObject>(new TErrorObject("no")), true);
  ASSERT_EQ(manager->results.size(), 4u);
  for (const auto& call : manager->results) EXPECT_EQ(call.requestID, step->getRequestID());
  IPtr<IProgressOrNotificationMessage> progress;
  ASSERT_TRUE(Supports<IProgressOrNotificationMessage>(manager->results[0].result.get(), progress));
  EXPECT_EQ(progress->getUserMessage(), "half way");
  IPtr<ISimpleResult> copied;
  ASSERT_TRUE(Supports<ISimpleResult>(manager->results[1].result.get(), copied));
  Variant x;
  copied->getVariable("x", x);
  EXPECT_EQ(x, Variant(int32_t(1)));
  // An object that already is an ISimpleResult is passed on as it is, without a copy.
  EXPECT_EQ(manager->results[2].result.get(), static_cast<IPostMessageUserData*>(simple.get()));
  EXPECT_TRUE(Supports<IErrorObject>(manager->results[3].result.get()));

  EXPECT_EQ(raisedMessage([&] { step->sendSimpleResult(nullptr); }),
            "(TRequestStep.sendSimpleResult) The associative array is unassigned.");
  EXPECT_EQ(raisedMessage([&] { step->sendCCJResult(plain); }),
            "(TRequestStep.sendCCJResult) The interface object passed is not a custom command job "
            "interfaced object");
}

// A step is made, ticks and is called on the GUI thread: its operations on another thread end
// the program, naming the operation.
using RequestStepDeathTest = RequestStepTest;

TEST_F(RequestStepDeathTest, OperationsOnAnotherThreadEndTheProgram) {
  // In this style the child process starts the test program afresh and runs this test up to the
  // death statement, instead of forking in the middle. That suits statements that start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(IsMainThread());
  // Made on the main thread, which thereby becomes the owner thread that the messages mention.
  IPtr<TTestRequestStep> step = make(args(5));
  struct Case {
    const char* operation;
    std::function<void()> call;
  };
  const std::vector<Case> cases = {
      {"processResults",
       [&] {
         rrm(step)->processResults(IPtr<IPostMessageUserData>(new TPostMessageUserData("r")));
       }},
      {"processFailure",
       [&] { rrm(step)->processFailure(IPtr<IErrorObject>(new TErrorObject("down"))); }},
      {"doDelete", [&] { rrm(step)->doDelete(false); }},
      {"triggerSuccess", [&] { step->triggerSuccess(nullptr); }},
      {"setKeepAlive", [&] { step->setKeepAlive(true); }},
      {"stopTimeOut", [&] { step->stopTimeOut(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // The call runs in a child process, so ending the program there leaves the step here as it
    // was. join() keeps the child waiting until the thread has reached the check. The thread
    // numbers vary and are matched by pattern.
    EXPECT_DEATH(std::thread(c.call).join(),
                 std::string(": ") + c.operation +
                     " called on thread [0-9]+, not on its owner thread [0-9]+");
  }
  // Nothing of it happened here.
  EXPECT_FALSE(step->getKeepAlive());
  EXPECT_FALSE(step->getHasFailed());
  EXPECT_TRUE(listed(step->getRequestID()));
  // Creation is checked too; the message then names the class instead of an operation.
  EXPECT_DEATH(std::thread([&] { rqstest::newTestStep(args()); }).join(),
               ": TRequestStep called on thread");
}

}  // namespace
