// A worker's thread-safe call: the step runs on the GUI thread and its end, result, failure or
// time-out reaches the worker; several simulators share one component; a worker's calls of a
// multi-use component each make their own step; shut-down lets a blocked worker go.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>

#include "common/virtual_time.h"
#include "crossthread/mutex_wait_errors.h"
#include "crossthread/pcs_errors.h"
#include "crossthread/support/procsim_fixture.h"
#include "requests/multi_use_request_step_component.h"
#include "requests/request_step_constants.h"
#include "requests/rqs2_multi_use_request_step.h"

namespace pcstest {

using hubtest::pumpUntilIdle;
namespace {

// What a worker saw of one call.
struct Outcome {
  // passBack and returnValue are filled only when the call returns normally, so after any
  // exception they stay "" and 0. A test can therefore take a non-empty passBack as proof that the
  // worker was released with a result.
  std::string passBack;
  int32_t returnValue = 0;
  // Stays empty when nothing was raised, and errorMessage with it, which is why tests compare
  // errorMessage with "" to assert success.
  std::string errorClass;
  std::string errorMessage;
  // This and the next two fields need an error object. An exception caught as a plain Exception,
  // such as a mutex time-out, leaves them at their defaults.
  std::string errorType;
  bool errorIsTimeOut = false;
  IErrorObject* errorObject = nullptr;  // identity only
  plat::Ticks elapsed = 0;
};

// One call through the component; exceptions become the outcome (the shut-down abort is raised
// on, to end the worker).
void callInto(Outcome& out, TThreadSafeRequestStepComponent* component,
              TProceduralCallSimulator* simulator, const IPtr<ISimulateAProceduralCallParms>& parms,
              int32_t overrideSeconds = 0, bool skype = false) {
  // Measured on the platform clock, the one the tests advance, so elapsed can be compared with the
  // handlers' delays in milliseconds.
  const plat::Ticks start = plat::clock().ticks();
  // Shared by the three catch blocks. The class name and message are copied for every exception,
  // but type, time-out flag and identity only where the exception brought an error object.
  auto keepError = [&](const Exception& E, const IPtr<IErrorObject>& errorObject) {
    out.errorClass = E.ClassName();
    out.errorMessage = E.Message;
    if (errorObject) {
      errorObject->getErrorType(out.errorType);
      out.errorIsTimeOut = errorObject->isTimeOut();
      out.errorObject = errorObject.get();
    }
  };
  // The handlers are tried in order, so the two specific classes must stand before the general
  // Exception, which would otherwise take them and lose their error objects.
  try {
    if (skype)
      component->executeSkype(simulator, parms, overrideSeconds);
    else
      component->executeRegular(simulator, parms, overrideSeconds);
    // Reached only after the component call has returned, when the results handler has already
    // written its outputs into parms on the GUI thread.
    Variant value;
    parms->getNVP2Output("pass_back", value);
    out.passBack = VarToStr(value);
    // The return value is optional in the record. Without this check a results handler that sets
    // none could not be told from one that does, so the default 0 is kept instead.
    if (parms->hasNVP2ReturnValue()) {
      parms->getNVP2ReturnValue(value);
      out.returnValue = value.AsInteger();
    }
  } catch (const EAsyncTaskError& E) {
    keepError(E, E.getErrorObject());
  } catch (const EPCSWorkerThreadAbort& E) {
    keepError(E, E.getErrorObject());
    // The elapsed time has to be stored here as well, because the rethrow skips the assignment at
    // the end of the function.
    out.elapsed = plat::clock().ticks() - start;
    throw;
  } catch (const Exception& E) {
    keepError(E, nullptr);
  }
  out.elapsed = plat::clock().ticks() - start;
}

// Handy form for calls that end in a result or an ordinary error. When the shut-down abort passes
// through, nothing is returned and the caller's Outcome keeps its old content, so a test of the
// abort must use callInto with its own Outcome.
Outcome callOnce(TThreadSafeRequestStepComponent* component, TProceduralCallSimulator* simulator,
                 const IPtr<ISimulateAProceduralCallParms>& parms, int32_t overrideSeconds = 0,
                 bool skype = false) {
  Outcome out;
  callInto(out, component, simulator, parms, overrideSeconds, skype);
  return out;
}

// Common ground of the tests: a component with scripted handlers on the GUI thread, and a
// simulator whose worker makes the call. The test body itself runs on the GUI thread and must
// pump, or neither the handlers nor the delayed answers would run while the worker waits.
class ThreadSafeCallTest : public ProcSimTest {
 protected:
  // A component whose execute handler answers "pass_me" + " back" after delayMs (a negative
  // delay never answers) and whose results handler writes the answer and return value 42.
  TThreadSafeRequestStepComponent* answeringComponent(const std::string& name, int32_t seconds,
                                                      int delayMs) {
    TThreadSafeRequestStepComponent* component = newComponent(name, seconds);
    component->vsi_OnExecuteStep_threadsafe = [this, delayMs](
                                                  const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                                  const IPtr<IPostMessageUserData>&) {
      // IDs go into a set, so its size is the number of distinct steps: one call gives 1, and two
      // simulators calling the same component give 2.
      requestIDs.insert(step->getRequestID());
      seenTimeOutSeconds = parmsOf(step)->getTimeOutSeconds();
      // Counted before the silent return below, so a call that never gets an answer still shows as
      // executed.
      executed.fetch_add(1);
      // Must come before the conversion to UINT, where a negative delay would turn into a huge
      // positive one.
      if (delayMs < 0) return;
      Variant input;
      if (parmsOf(step)->isNVP2InputPresent("pass_me"))
        parmsOf(step)->getNVP2Input("pass_me", input);
      // The answer is sent after this handler has returned, so the callback carries its own
      // counted reference to the step.
      IPtr<IRQS2_ThreadSafeRequestStep> keep = step;
      later.after(UINT(delayMs), [keep, text = VarToStr(input)] {
        asStep(keep)->sendSimpleResult(simpleResult("answer", text + " back"));
      });
    };
    component->vsi_OnProcessResults_threadsafe = passBackResults();
    return component;
  }

  // Starts a looping simulator whose one pass runs `work` and ends the worker.
  TProceduralCallSimulator* runOnce(const std::string& name,
                                    std::function<void(TProceduralCallSimulator*)> work,
                                    std::atomic<bool>& done) {
    // work is moved into the simulator's handler, but done is captured by reference. The flag, and
    // whatever work captures by reference, must therefore outlive the worker's pass; the tests
    // ensure this by pumping until done is set.
    TProceduralCallSimulator* simulator =
        newSimulator(name, [work = std::move(work), &done](TProceduralCallSimulator* self) {
          // The destructor sets the flag on every way out of the pass, also when an exception
          // leaves work. It runs after work has written its outcome, so once the GUI thread reads
          // true it may read those plain, non-atomic variables.
          struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag.store(true); }
          } mark{done};
          // Asked for before the work, not after it, so that the worker starts no second pass even
          // if work throws. The current pass still runs to its end, calls into components
          // included.
          self->terminateWorkerThread();
          work(self);
        });
    simulator->start();
    return simulator;
  }

  std::set<std::string> requestIDs;  // GUI thread
  int32_t seenTimeOutSeconds = -1;   // GUI thread
  // Runs of the execute handler. A value of 0 after a call shows that the call was refused before
  // its step reached the handler.
  std::atomic<int> executed{0};
};

// The plain successful round trip. The worker blocks in the call, the GUI thread answers 200 ms
// later, and the input comes back with " back" added. The text holds 8-bit characters to show that
// they pass both ways unchanged.
TEST_F(ThreadSafeCallTest, WorkerWakesWithOutputsAndReturnValueOfTheGuiThreadAnswer) {
  TThreadSafeRequestStepComponent* component = answeringComponent("tscAnswer", 10, 200);
  Outcome out;
  std::atomic<bool> done{false};
  runOnce(
      "pcsCaller",
      [&](TProceduralCallSimulator* self) {
        IPtr<ISimulateAProceduralCallParms> parms = newParms(self);
        parms->setNVP2Input("pass_me", Variant("hello \xE9t\xE9"));
        out = callOnce(component, self, parms);
      },
      done);

  ASSERT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
  EXPECT_EQ(out.errorMessage, "");
  EXPECT_EQ(out.passBack, "hello \xE9t\xE9 back");
  EXPECT_EQ(out.returnValue, 42);
  // The lower bound shows that the worker really waited for the answer; the upper one, far under
  // the 10 second time-out, that the answer woke it.
  EXPECT_GE(out.elapsed, 200);
  EXPECT_LT(out.elapsed, 1000);
  EXPECT_EQ(seenTimeOutSeconds, 10);
  // The worker can be released before the GUI thread has finished with the step, so the remaining
  // work is pumped before the table and the count of live records are looked at.
  pumpUntilIdle();
  ASSERT_EQ(requestIDs.size(), 1u);
  IPtr<IRequestStep> listed;
  table->find(*requestIDs.begin(), listed);
  EXPECT_FALSE(listed) << "the answered step is deleted";
  // No parameter record is left: neither the worker's lambda nor the deleted step still holds a
  // reference.
  EXPECT_EQ(TCountedParms::live.load(), 0);
}

// The step is failed from outside after 100 ms, without any result. The worker must get the type
// and text of that error at once and not sit out its 10 seconds.
TEST_F(ThreadSafeCallTest, FailureThroughTheManagerReachesTheWorkerAsACopyOfItsError) {
  TThreadSafeRequestStepComponent* component = newComponent("tscRefuse", 10);
  IErrorObject* given = nullptr;
  component->vsi_OnExecuteStep_threadsafe = [&](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                                const IPtr<IPostMessageUserData>&) {
    IPtr<IRQS2_ThreadSafeRequestStep> keep = step;
    later.after(100, [keep, &given] {
      IPtr<IErrorObject> error(new TErrorObject("(peer) The request was refused.", "PEER_REFUSED",
                                                false, false, "", nullptr));
      // Only the address is remembered, to be compared with the address of the object the worker
      // received.
      given = error.get();
      keep->triggerFailureNotification(error);
    });
  };
  Outcome out;
  std::atomic<bool> done{false};
  runOnce(
      "pcsRefused",
      [&](TProceduralCallSimulator* self) { out = callOnce(component, self, newParms(self)); },
      done);

  ASSERT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
  EXPECT_EQ(out.errorClass, "EAsyncTaskError");
  EXPECT_EQ(out.errorType, "PEER_REFUSED");
  // Searched for as a part of the message, so text put around the original wording does not matter
  // here.
  EXPECT_NE(out.errorMessage.find("(peer) The request was refused."), std::string::npos)
      << out.errorMessage;
  EXPECT_NE(out.errorObject, nullptr);
  EXPECT_NE(out.errorObject, given) << "the worker gets a copy of the error object";
  EXPECT_LT(out.elapsed, 1000);
}

// A call that times out must leave both the component and the caller's parameter record fit for
// another call. The worker makes the two calls in two passes of its loop, because the first pass
// is ended by the exception.
TEST_F(ThreadSafeCallTest, SilentCalleeEndsTheCallWithTheStepTimeOutAndTheNextCallRuns) {
  // The first call is never answered, the second at once.
  TThreadSafeRequestStepComponent* component = answeringComponent("tscSilent", 3, 0);
  TRequestStepExecuteProc_threadsafe answer = component->vsi_OnExecuteStep_threadsafe;
  component->vsi_OnExecuteStep_threadsafe = [&, answer](
                                                const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                                const IPtr<IPostMessageUserData>& intf) {
    // The first run finds 0 and does nothing, so the step times out. The second finds 1 and passes
    // the step to the saved handler, which adds one more itself; executed is therefore no call
    // count in this test.
    if (executed.fetch_add(1) > 0) answer(step, intf);
  };
  IPtr<ISimulateAProceduralCallParms> parms;  // worker only; kept over both passes
  std::atomic<int> passes{0};
  Outcome first, second;
  std::atomic<bool> done{false};
  TProceduralCallSimulator* simulator =
      newSimulator("pcsPatient", [&](TProceduralCallSimulator* self) {
        if (passes.fetch_add(1) == 0) {
          parms = newParms(self);
          parms->setNVP2Input("pass_me", Variant("again"));
          const plat::Ticks start = plat::clock().ticks();
          // callOnce would swallow the EAsyncTaskError. Here it has to leave the handler, since
          // the test also checks that the worker logs it and goes on to a second pass.
          try {
            component->executeRegular(self, parms, 0);
          } catch (const Exception& E) {
            first.errorClass = E.ClassName();
            first.errorMessage = E.Message;
            first.elapsed = plat::clock().ticks() - start;
            throw;  // leaves the pass; the worker goes on
          }
          return;
        }
        self->terminateWorkerThread();
        // The same record as in the failed pass is used on purpose: an error left in it would show
        // up in this call.
        second = callOnce(component, self, parms);
        // The record is released on the worker before done is set, so the test does not go on
        // while the worker's reference still exists.
        parms.reset();
        done.store(true);
      });
  simulator->start();

  ASSERT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
  EXPECT_EQ(first.errorClass, "EAsyncTaskError") << first.errorMessage;
  EXPECT_NE(first.errorMessage.find("(TRequestStep.OnTimeOut) Time out occurred"),
            std::string::npos)
      << first.errorMessage;
  // The step's limit is 3 seconds. The worker's own wait is longer by
  // PCS_WORKER_WAIT_MARGIN_SECONDS, so the step gets to report its time-out first and the worker
  // sees EAsyncTaskError, not EMutexWaitTimeout.
  EXPECT_GE(first.elapsed, 3000);
  EXPECT_LT(first.elapsed, 5000) << "the step's time-out comes before the worker's own";
  EXPECT_EQ(second.errorMessage, "") << "the failed call's error does not stay in the record";
  EXPECT_EQ(second.passBack, "again back");
  EXPECT_EQ(passes.load(), 2);
  bool passEnded = false;
  for (const std::string& line : debug_.lines())
    passEnded |= line.find(
                     "(TPCSWorkerThread.doExecute) A call of the procedural call simulator "
                     "named pcsPatient ended with EAsyncTaskError") == 0;
  EXPECT_TRUE(passEnded);
}

// With keep-alive set and a handler that never answers, the call must still end after the
// component's 2 seconds, with an error object marked as a time-out.
TEST_F(ThreadSafeCallTest, KeptAliveStepIsStillEndedByItsOwnTimeOut) {
  TThreadSafeRequestStepComponent* component = answeringComponent("tscKeepAlive", 2, -1);
  component->vsi_KeepAliveForExecuteRegular = true;
  Outcome out;
  std::atomic<bool> done{false};
  runOnce(
      "pcsKeepAlive",
      [&](TProceduralCallSimulator* self) { out = callOnce(component, self, newParms(self)); },
      done);
  ASSERT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
  EXPECT_EQ(out.errorClass, "EAsyncTaskError") << out.errorMessage;
  EXPECT_TRUE(out.errorIsTimeOut);
  EXPECT_GE(out.elapsed, 2000);
  EXPECT_LT(out.elapsed, 4000);
}

// Both calls are open together on one component. Each answer must reach the simulator that asked,
// although the answers come in the reverse order when alpha starts first.
TEST_F(ThreadSafeCallTest, TwoSimulatorsShareOneComponentEachWithItsOwnStepAndAnswer) {
  // The first caller's answer comes later than the second's.
  TThreadSafeRequestStepComponent* component = newComponent("tscShared", 10);
  component->vsi_OnProcessResults_threadsafe = passBackResults();
  component->vsi_OnExecuteStep_threadsafe = [this](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                                   const IPtr<IPostMessageUserData>&) {
    requestIDs.insert(step->getRequestID());
    Variant input;
    parmsOf(step)->getNVP2Input("pass_me", input);
    const std::string text = VarToStr(input);
    IPtr<IRQS2_ThreadSafeRequestStep> keep = step;
    // Alpha waits 400 ms and beta 100 ms. If the component took one call at a time, beta could be
    // held up behind alpha and miss its limit of 400 ms below.
    later.after(text == "alpha" ? 400 : 100, [keep, text] {
      asStep(keep)->sendSimpleResult(simpleResult("answer", text + " back"));
    });
  };
  Outcome alpha, beta;
  std::atomic<bool> alphaDone{false}, betaDone{false};
  runOnce(
      "pcsAlpha",
      [&](TProceduralCallSimulator* self) {
        IPtr<ISimulateAProceduralCallParms> parms = newParms(self);
        parms->setNVP2Input("pass_me", Variant("alpha"));
        alpha = callOnce(component, self, parms);
      },
      alphaDone);
  runOnce(
      "pcsBeta",
      [&](TProceduralCallSimulator* self) {
        IPtr<ISimulateAProceduralCallParms> parms = newParms(self);
        parms->setNVP2Input("pass_me", Variant("beta"));
        beta = callOnce(component, self, parms);
      },
      betaDone);

  ASSERT_TRUE(hubtest::pumpUntil([&] { return alphaDone.load() && betaDone.load(); }, kPumpLimitMs));
  EXPECT_EQ(alpha.passBack, "alpha back") << alpha.errorMessage;
  EXPECT_EQ(beta.passBack, "beta back") << beta.errorMessage;
  EXPECT_GE(alpha.elapsed, 400);
  EXPECT_LT(beta.elapsed, 400) << "the two steps run side by side";
  EXPECT_EQ(requestIDs.size(), 2u);
  // The component keeps one entry for each simulator name, and the entries remain after the calls
  // have ended.
  EXPECT_EQ(component->perInstanceData().count(), 2);
}

// The worker is blocked on a step with a 30 second limit that nobody answers. cleanUp must free it
// through an abort that leaves the pass, and no further pass may start.
TEST_F(ThreadSafeCallTest, ShutDownLetsABlockedWorkerLeaveWithTheShuttingDownAbort) {
  TThreadSafeRequestStepComponent* component = answeringComponent("tscNever", 30, -1);
  Outcome out;
  std::atomic<bool> done{false};
  std::atomic<bool> nextCalled{false};
  TProceduralCallSimulator* simulator =
      newSimulator("pcsStuck", [&](TProceduralCallSimulator* self) {
        // Unlike runOnce, this handler does not ask the worker to stop, so a pass started after
        // the abort would come here and be recorded.
        if (done.load()) {
          nextCalled.store(true);
          return;
        }
        struct Done {
          std::atomic<bool>& flag;
          ~Done() { flag.store(true); }
        } mark{done};
        // callInto fills out before it raises the abort again; with callOnce the assignment would
        // be skipped and the checks below would see an empty outcome.
        callInto(out, component, self, newParms(self));
      });
  simulator->start();
  // Once the execute handler has run, the step exists and its worker is in the middle of the call,
  // which is the state the shut-down has to deal with.
  ASSERT_TRUE(hubtest::pumpUntil([&] { return executed.load() == 1; }, kPumpLimitMs));
  clock_->advance(1000);

  const plat::Ticks start = now();
  simulator->cleanUp();
  // Far less than the 29 seconds left of the step's time-out, so cleanUp did not simply wait for
  // that to pass.
  EXPECT_LT(now() - start, 5000);
  // Nothing is pumped after cleanUp, so the worker must have left its pass by the time cleanUp
  // returned.
  EXPECT_TRUE(done.load());
  EXPECT_EQ(out.errorClass, "EPCSWorkerThreadAbort");
  EXPECT_EQ(out.errorType, PROCSIM_SHUTTING_DOWN);
  EXPECT_EQ(out.errorMessage, "The procedural call simulator is shutting down: \"pcsStuck\"");
  EXPECT_TRUE(simulator->getWorkerThread()->exited());
  EXPECT_FALSE(nextCalled.load());
  bool aborted = false;
  for (const std::string& line : debug_.lines())
    aborted |= line ==
               "(TPCSWorkerThread.doExecute) Procedural call simulator worker thread aborted for "
               "component named: pcsStuck";
  EXPECT_TRUE(aborted);
}

TEST_F(ThreadSafeCallTest, TimeOutSecondsComeFromTheOverrideElseTheComponent) {
  struct Case {
    int32_t componentSeconds;
    int32_t overrideSeconds;
    int32_t expected;  // 0: refused before anything is locked
  };
  // A non-zero override wins, 30/20 giving 20; a zero override falls back to the component, 30/0
  // giving 30. With 0/0 there is no limit to use and the call is refused.
  const Case cases[] = {{30, 0, 30}, {30, 20, 20}, {0, 20, 20}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.componentSeconds << "/" << c.overrideSeconds);
    TThreadSafeRequestStepComponent* component = answeringComponent(
        "tscSeconds" + std::to_string(executed.load()) + "_" + std::to_string(c.componentSeconds) +
            "_" + std::to_string(c.overrideSeconds),
        c.componentSeconds, 0);
    // Cleared for each case, so that a value left by the previous one cannot pass for this one's.
    seenTimeOutSeconds = -1;
    Outcome out;
    // Starts as true so that the refused case passes only if the worker really looked and found no
    // mutex holder under its resource ID.
    bool locked = true;
    std::atomic<bool> done{false};
    runOnce(
        "pcsSeconds" + std::to_string(c.componentSeconds) + "_" + std::to_string(c.overrideSeconds),
        [&](TProceduralCallSimulator* self) {
          out = callOnce(component, self, newParms(self), c.overrideSeconds);
          IPtr<IMutexHolderForRepository> holder;
          repository->intfMutexRepositoryForMainThread()->getMutexHolder(
              self->getExtendedResourceID().resourceID, holder);
          locked = bool(holder);
        },
        done);
    ASSERT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
    if (c.expected == 0) {
      EXPECT_EQ(
          out.errorMessage,
          "(TThreadSafeRequestStepComponent.executeWithParms) The time-out value found in the "
          "thread-safe request step component named (" +
              component->Name() + ") was zero and so was the override time-out seconds value.");
      EXPECT_FALSE(locked);
      EXPECT_EQ(seenTimeOutSeconds, -1);
    } else {
      EXPECT_EQ(out.errorMessage, "");
      EXPECT_EQ(seenTimeOutSeconds, c.expected);
    }
  }
}

// Both refusals happen on the GUI thread, where the message goes to the loop's error record. The
// worker is not told and leaves only when its own wait runs out.
TEST_F(ThreadSafeCallTest, CallRefusedOnTheGuiThreadEndsWithTheWorkersMutexTimeOut) {
  setGlobalSkypeRequestStepManager(IPtr<IInterface>(static_cast<IManageRequestSteps*>(manager)));
  struct Case {
    bool skypeHandler;
    bool skypeCall;
    const char* guiError;
  };
  // The order matters: the second message contains the component name tscRefused1, which is built
  // from the case's index.
  const Case cases[] = {
      {true, false, "Use executeSkype() instead."},
      {false, true,
       "(TThreadSafeRequestStepComponent.executeSkype_internal) The Skype process results handler "
       "is unassigned for the Request Step component named: tscRefused1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guiError);
    TThreadSafeRequestStepComponent* component =
        answeringComponent("tscRefused" + std::to_string(n), 4, 0);
    // The handler does nothing; that it is assigned is enough for the component to insist on
    // executeSkype.
    if (c.skypeHandler)
      component->vsi_OnProcessSkypeResults_threadsafe = [](const IPtr<IRQS2_ThreadSafeRequestStep>&,
                                                           const IPtr<ISkypeEvent>&, bool&) {};
    Outcome out;
    std::atomic<bool> done{false};
    runOnce(
        "pcsRefused" + std::to_string(n++),
        [&](TProceduralCallSimulator* self) {
          out = callOnce(component, self, newParms(self), 0, c.skypeCall);
        },
        done);
    ASSERT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
    EXPECT_TRUE(loopErrorContains(c.guiError));
    EXPECT_EQ(out.errorClass, "EMutexWaitTimeout") << out.errorMessage;
    // The whole wait is the component's 4 seconds plus the margin, since no step exists that could
    // time out earlier.
    EXPECT_GE(out.elapsed, (4 + PCS_WORKER_WAIT_MARGIN_SECONDS) * 1000);
    EXPECT_EQ(executed.load(), 0);
  }
}

TEST_F(ThreadSafeCallTest, StepKeptAfterTheWorkerGaveUpRefusesTheNextCallOfThatSimulator) {
  // The time-out handler takes over the step's time-out and keeps the step.
  TThreadSafeRequestStepComponent* component = answeringComponent("tscKept", 2, -1);
  // Clearing defaultErrorHandling stops the step's time-out from ending the step. Nothing then
  // wakes the worker, so it runs into its own longer wait.
  component->vsi_OnTimeOutExtended_threadsafe =
      [](const IPtr<IRQS2_ThreadSafeRequestStep>&, const IPtr<IRequestStep>&,
         bool& defaultErrorHandling) { defaultErrorHandling = false; };
  Outcome first, second;
  std::atomic<bool> done{false};
  runOnce(
      "pcsKept",
      [&](TProceduralCallSimulator* self) {
        IPtr<ISimulateAProceduralCallParms> parms = newParms(self);
        first = callOnce(component, self, parms);
        second = callOnce(component, self, parms);
      },
      done);
  ASSERT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
  EXPECT_EQ(first.errorClass, "EMutexWaitTimeout") << first.errorMessage;
  EXPECT_EQ(second.errorClass, "EMutexWaitTimeout") << second.errorMessage;
  // The second call belongs to the same simulator and finds the first step still in the entry, so
  // it is turned away before the execute handler.
  EXPECT_EQ(executed.load(), 1);
  EXPECT_TRUE(loopErrorContains(
      "(TThreadSafeRequestStepComponent.doExecute) You can not re-execute a Request Step belonging "
      "to a component until it is deleted."));
}

// The kept step of a call whose worker gave up ends while the next, refused, call of that
// simulator waits: the refused call still runs into its own time-out (the stale step's end
// releases only its own call), and the call after it runs normally.
TEST_F(ThreadSafeCallTest, AStaleStepsEndDoesNotReleaseTheRefusedCallAfterIt) {
  TThreadSafeRequestStepComponent* component = answeringComponent("tscStale", 2, -1);
  component->vsi_OnTimeOutExtended_threadsafe =
      [](const IPtr<IRQS2_ThreadSafeRequestStep>&, const IPtr<IRequestStep>&,
         bool& defaultErrorHandling) { defaultErrorHandling = false; };
  // How long a worker waits before it gives up, which also sets the timetable: the first call ends
  // at about waitMs and the refused second one at about twice waitMs.
  const int32_t waitMs = (2 + PCS_WORKER_WAIT_MARGIN_SECONDS) * 1000;
  TRequestStepExecuteProc_threadsafe silent = component->vsi_OnExecuteStep_threadsafe;
  component->vsi_OnExecuteStep_threadsafe = [&, silent](
                                                const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                                                const IPtr<IPostMessageUserData>& intf) {
    silent(step, intf);
    // The first step ends halfway through the refused second call's wait; the third call's
    // step answers at once.
    IPtr<IRQS2_ThreadSafeRequestStep> keep = step;
    // silent has already raised the count, so it is 1 in the first step's run. The second call
    // never gets here, and the third sees 2.
    const bool first = executed.load() == 1;
    // One and a half waitMs after the first step started is half a waitMs into the second call. By
    // the third call the old step has ended, so the entry accepts a new one.
    later.after(first ? UINT(waitMs + waitMs / 2) : 0, [keep, first] {
      asStep(keep)->sendSimpleResult(simpleResult("answer", first ? "stale" : "third back"));
    });
  };
  Outcome first, second, third;
  std::atomic<bool> done{false};
  runOnce(
      "pcsStale",
      [&](TProceduralCallSimulator* self) {
        first = callOnce(component, self, newParms(self));
        second = callOnce(component, self, newParms(self));
        third = callOnce(component, self, newParms(self));
      },
      done);
  ASSERT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
  EXPECT_EQ(first.errorClass, "EMutexWaitTimeout") << first.errorMessage;
  EXPECT_EQ(second.errorClass, "EMutexWaitTimeout") << second.errorMessage;
  EXPECT_GE(second.elapsed, waitMs);
  // If the stale answer had released the second call, callInto would have gone on to read an
  // output; the empty text and the full wait together show that it did not.
  EXPECT_EQ(second.passBack, "");
  EXPECT_EQ(third.errorMessage, "");
  EXPECT_EQ(third.passBack, "third back");
  EXPECT_EQ(third.returnValue, 42);
  // The first and third calls only.
  EXPECT_EQ(executed.load(), 2);
  EXPECT_TRUE(loopErrorContains(
      "(TThreadSafeRequestStepComponent.doExecute) You can not re-execute a Request Step belonging "
      "to a component until it is deleted."));
}

TEST_F(ThreadSafeCallTest, SimulatorNamesDifferingInCaseShareOneEntry) {
  TThreadSafeRequestStepComponent* component = answeringComponent("tscCase", 5, 10);
  Outcome lower, upper;
  std::atomic<bool> lowerDone{false}, upperDone{false};
  runOnce(
      "pcsCase",
      [&](TProceduralCallSimulator* self) { lower = callOnce(component, self, newParms(self)); },
      lowerDone);
  // The two calls run one after the other, because both names lead to the same entry and an entry
  // refuses a new step while its old one exists.
  ASSERT_TRUE(hubtest::pumpUntil([&] { return lowerDone.load(); }, kPumpLimitMs));
  runOnce(
      "PCSCASE",
      [&](TProceduralCallSimulator* self) { upper = callOnce(component, self, newParms(self)); },
      upperDone);
  ASSERT_TRUE(hubtest::pumpUntil([&] { return upperDone.load(); }, kPumpLimitMs));
  EXPECT_EQ(lower.errorMessage, "");
  EXPECT_EQ(upper.errorMessage, "");
  EXPECT_EQ(component->perInstanceData().count(), 1);
  // The lookup ignores surrounding blanks as well as case.
  EXPECT_NE(component->perInstanceData().find(" pcscase "), nullptr);
}

TEST_F(ThreadSafeCallTest, TracesGoToTheSkypeFocusLogOrElseToTheComponentLog) {
  TThreadSafeRequestStepComponent* component = answeringComponent("tscTraced", 5, 10);
  // The pass without a manager has to come first, as the test does not take the global manager
  // away again once it is set.
  for (bool withSkypeManager : {false, true}) {
    SCOPED_TRACE(withSkypeManager);
    if (withSkypeManager)
      setGlobalSkypeRequestStepManager(
          IPtr<IInterface>(static_cast<IManageRequestSteps*>(manager)));
    Outcome out;
    std::atomic<bool> done{false};
    runOnce(
        withSkypeManager ? "pcsTracedSkype" : "pcsTracedLog",
        [&](TProceduralCallSimulator* self) { out = callOnce(component, self, newParms(self)); },
        done);
    ASSERT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
    pumpUntilIdle();
    EXPECT_EQ(out.errorMessage, "");
    const std::string line =
        "(tscTraced::TThreadSafeRequestStepComponent.executeWithParms) Mutex acquired and "
        "released.";
    const std::string focusLog = manager->memoFocusLog->Lines()->Text();
    bool inDebug = false;
    for (const std::string& text : debug_.lines()) inDebug |= text.find(line) != std::string::npos;
    EXPECT_EQ(focusLog.find(line) != std::string::npos, withSkypeManager);
    // The debug lines are checked only in the first pass; in the second they may still hold the
    // line the first pass wrote.
    if (!withSkypeManager) {
      EXPECT_TRUE(inDebug);
    }
  }
}

// Here one worker has two calls open at once, which the thread-safe component would refuse. The
// second is answered after 100 ms and the first after 300, so mixed-up records would show as
// swapped texts.
TEST_F(ThreadSafeCallTest, MultiUseComponentMakesAnIndependentStepForEachCallOfAWorker) {
  // Each call's step answers into its own record after its own delay; the worker waits for both.
  auto* multiUse = new TMultiUseRequestStepComponent(nullptr);
  multiUse->SetName("mursShared");
  multiUse->vsi_Description = "Multi-use test call";
  multiUse->vsi_TimeOutSeconds = 10;
  std::vector<std::string> multiUseIDs;  // GUI thread
  multiUse->vsi_OnExecuteStep_multiuse = [&](const IPtr<IRQS2_MultiUseRequestStep>& step,
                                             const IPtr<IPostMessageUserData>&) {
    multiUseIDs.push_back(step->getRequestID());
    IPtr<ISimulateAProceduralCallParms> parms;
    step->getProceduralCallParms(parms);
    Variant input;
    parms->getNVP2Input("pass_me", input);
    const std::string text = VarToStr(input);
    IPtr<IRQS2_MultiUseRequestStep> keep = step;
    later.after(text == "first" ? 300 : 100, [keep, text] {
      dynamic_cast<TRequestStep*>(static_cast<IRequestStep*>(keep.get()))
          ->sendSimpleResult(simpleResult("answer", text + " back"));
    });
  };
  multiUse->vsi_OnProcessResults_multiuse = [](const IPtr<IRQS2_MultiUseRequestStep>& step,
                                               const IPtr<IPostMessageUserData>& result,
                                               bool& finished) {
    IPtr<IAssociativeArray> answer;
    // On failure the assertion leaves only this lambda, before the record is marked and before
    // finished is set.
    ASSERT_TRUE(Supports<IAssociativeArray>(result.get(), answer));
    Variant value;
    answer->getVariable("answer", value);
    IPtr<ISimulateAProceduralCallParms> parms;
    step->getProceduralCallParms(parms);
    // The output must be written before the "answered" mark, because the worker reads pass_back as
    // soon as it sees the mark.
    parms->setNVP2Output("pass_back", value);
    parms->setNVP2Work("answered", Variant(true));
    finished = true;
  };
  std::string first, second;
  std::atomic<bool> done{false};
  runOnce(
      "pcsMultiUse",
      [&](TProceduralCallSimulator* self) {
        IPtr<ISimulateAProceduralCallParms> a = newParms(self), b = newParms(self);
        a->setNVP2Input("pass_me", Variant("first"));
        b->setNVP2Input("pass_me", Variant("second"));
        // The override of 0 leaves the component's 10 seconds in force. The call returns without
        // waiting, so b is started while a is still open.
        multiUse->executeRegular(IPtr<IManageRequestSteps>(manager), a, 0);
        multiUse->executeRegular(IPtr<IManageRequestSteps>(manager), b, 0);
        // The multi-use component does not block: the worker looks at its records until both are
        // answered.
        while (!a->isNVP2WorkPresent("answered") || !b->isNVP2WorkPresent("answered")) Sleep(10);
        Variant value;
        a->getNVP2Output("pass_back", value);
        first = VarToStr(value);
        b->getNVP2Output("pass_back", value);
        second = VarToStr(value);
      },
      done);
  ASSERT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
  EXPECT_EQ(first, "first back");
  EXPECT_EQ(second, "second back");
  ASSERT_EQ(multiUseIDs.size(), 2u);
  EXPECT_NE(multiUseIDs[0], multiUseIDs[1]);
  // The component was created with nullptr and is freed here by the test, after both steps have
  // answered.
  multiUse->Free();
}

}  // namespace
}  // namespace pcstest
