// The procedural-call simulator: starting its worker, passes without spinning, calls to a called
// simulator, the step to notify, and shut-down.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "crossthread/pcs_errors.h"
#include "crossthread/support/procsim_fixture.h"
#include "foundation/messaging/application_closing.h"
#include "plat/sync.h"
#include "requests/finished_procedural_call.h"
#include "requests/request_step_constants.h"
#include "requests/rqs2_call_anonymously.h"

namespace pcstest {

using hubtest::pumpUntilIdle;
namespace {

// Each test body plays the GUI thread: workers and their messages advance while it pumps, so the
// tests wait through pumpUntil or runFor and not through real sleeps.
class SimulatorTest : public ProcSimTest {
 protected:
  // Installs the fixture's manager as the global step manager, for tests that give a called
  // simulator real steps. The cast fixes the interface base from which the IInterface pointer is
  // taken.
  void useSkypeManager() {
    setGlobalSkypeRequestStepManager(IPtr<IInterface>(static_cast<IManageRequestSteps*>(manager)));
  }
  // Lets virtual time run for ms while the GUI thread pumps.
  void runFor(plat::Ticks ms) {
    const plat::Ticks end = now() + ms;
    // The limit exceeds the span by 1000 ms so that the condition, not the limit, ends the pump:
    // runFor(500) stops at now + 500 with a limit of 1500.
    hubtest::pumpUntil([&] { return now() >= end; }, ms + 1000);
  }
};

// Both refusals must leave getWorkerThread() null, which shows that the form is validated before a
// worker is created.
TEST_F(SimulatorTest, StartNeedsTheGlobalCURQSFormBeforeAnyWorkerExists) {
  TProceduralCallSimulator* simulator = newSimulator("pcsNoForm", [](TProceduralCallSimulator*) {});
  setGlobalCURQSForm(nullptr);
  EXPECT_EQ(raisedMessage([&] { simulator->start(); }),
            "(TProceduralCallSimulator.validateCURQSForm) The global CURQS form has not been set.");
  EXPECT_EQ(simulator->getWorkerThread(), nullptr);
  // A plain component passes the null check but lacks the form interface, so start() gets as far
  // as its second message.
  TComponent plain(nullptr);
  setGlobalCURQSForm(&plain);
  EXPECT_EQ(raisedMessage([&] { simulator->start(); }),
            "(TProceduralCallSimulator.validateCURQSForm) The global CURQS form does not support "
            "the CURQS form interface.");
  EXPECT_EQ(simulator->getWorkerThread(), nullptr);
  // Puts the fixture's form back before plain, a local, is destroyed; otherwise the global would
  // keep pointing at a dead object.
  setGlobalCURQSForm(curqs.get());
}

TEST_F(SimulatorTest, WorkerRunsPassesWithoutSpinningAndOnlyOnce) {
  // Atomic because the worker counts while the test thread reads.
  std::atomic<int> passes{0};
  TProceduralCallSimulator* simulator =
      newSimulator("pcsLoop", [&](TProceduralCallSimulator*) { passes.fetch_add(1); });
  simulator->start();
  TPCSWorkerThread* worker = simulator->getWorkerThread();
  ASSERT_NE(worker, nullptr);
  // While the worker lives, a second start is accepted silently; once it has exited, the same call
  // raises, as the end of this test shows.
  simulator->start();
  EXPECT_EQ(simulator->getWorkerThread(), worker) << "a second start makes no second worker";
  runFor(1000);
  // An idle pass waits on the queue, so a second of virtual time holds about 100 passes.
  EXPECT_GE(passes.load(), 50);
  // The upper bound catches a loop that spins, the lower one a loop that stalls; 50 to 150 leaves
  // room around the expected 100.
  EXPECT_LE(passes.load(), 150);

  simulator->terminateWorkerThread();
  // terminateWorkerThread only asks for the end, so the test pumps until the worker has really
  // left its loop before it tries start() again.
  ASSERT_TRUE(hubtest::pumpUntil([&] { return worker->exited(); }, kPumpLimitMs));
  EXPECT_EQ(raisedMessage([&] { simulator->start(); }),
            "(TProceduralCallSimulator.start) The worker thread has exited it's execute loop.");
}

TEST_F(SimulatorTest, WhileTheApplicationClosesTheWorkerPumpsButDoesNoWork) {
  std::atomic<int> passes{0};
  TProceduralCallSimulator* simulator =
      newSimulator("pcsClosing", [&](TProceduralCallSimulator*) { passes.fetch_add(1); });
  // Set before start() so that not even the first pass can slip through and count.
  applicationClosing.store(true);
  simulator->start();
  runFor(500);
  EXPECT_EQ(passes.load(), 0);
  // A count of zero would also result from a worker that had ended; this check rules that out.
  EXPECT_FALSE(simulator->getWorkerThread()->exited());
  applicationClosing.store(false);
  // The same worker takes up its work once the flag is cleared, without another start().
  EXPECT_TRUE(hubtest::pumpUntil([&] { return passes.load() > 0; }, kPumpLimitMs));
  simulator->cleanUp();  // the work procedure counts into this frame
}

// The caller's worker fills a record and blocks in callFromForeignThread; the callee's worker
// finds it as its pending call, writes the results and signals, and the caller then reads them
// from the same record.
TEST_F(SimulatorTest, CalledSimulatorAnswersItsCallerThroughTheRecord) {
  // The callee reads "pass_me" through its pending call and writes "pass_back". Its first pending
  // call is the placeholder it made itself at start, whose record it notes.
  std::string placeholderDescription;
  // -1 means never written, and -2 below means the record was not the thread-safe class, so
  // neither can pass for the expected 0 or 3000.
  int32_t placeholderSeconds = -1, placeholderLockMs = -1;
  std::atomic<bool> placeholderSeen{false};
  TProceduralCallSimulator* callee = newSimulator(
      "pcsCallee",
      [&](TProceduralCallSimulator* self) {
        IPtr<IRQS2_IHaveAProceduralCallParms> call;
        self->getPendingCall(call);
        // A pass may find no call pending, and then there is nothing to answer or signal.
        if (!call) return;
        IPtr<ISimulateAProceduralCallParms> parms;
        call->getProceduralCallParms(parms);
        // A missing "pass_me" tells the placeholder from a real call, since the caller below sets
        // that input each time.
        if (!parms->isNVP2InputPresent("pass_me")) {
          placeholderDescription = call->getDescription();
          placeholderSeconds = parms->getTimeOutSeconds();
          auto* threadSafe = dynamic_cast<TSimulateAProceduralCallParms_threadsafe*>(parms.get());
          placeholderLockMs = threadSafe ? threadSafe->getLockTimeOutMs() : -2;
          // Stored after the plain variables above, so a test thread that sees true also sees
          // their final values.
          placeholderSeen.store(true);
          // Frees the slot; without it the placeholder would stay pending and the wait before
          // caller->start() would run out.
          self->signalCallFinished();
          return;
        }
        Variant input;
        parms->getNVP2Input("pass_me", input);
        // Both results must be in the record before signalCallFinished, because the caller reads
        // them as soon as its call returns.
        parms->setNVP2Output("pass_back", Variant(VarToStr(input) + " from the callee"));
        parms->setNVP2ReturnValue(Variant(7));
        self->signalCallFinished();
      },
      true);
  std::string passBack, error;
  int32_t returnValue = 0;
  std::atomic<int> calls{0};
  TProceduralCallSimulator* caller = newSimulator("pcsCaller", [&](TProceduralCallSimulator* self) {
    IPtr<ISimulateAProceduralCallParms> parms = newParms(self);
    parms->setObjectInput(TARGET_PROCSIM_OBJ, callee);
    // calls is still the number of finished passes here, so the inputs are "call 0" and then "call
    // 1".
    parms->setNVP2Input("pass_me", Variant(std::string("call ") + std::to_string(calls.load())));
    try {
      callee->callFromForeignThread(self, parms, 20);
      Variant value;
      parms->getNVP2Output("pass_back", value);
      passBack = VarToStr(value);
      parms->getNVP2ReturnValue(value);
      returnValue = value.AsInteger();
    } catch (const Exception& E) {
      // Keeps a failure as text for the test thread to check, and lets the pass go on to the
      // counter so that the caller still ends.
      error = E.Message;
    }
    // fetch_add returns the old value: 0 in the first pass, 1 in the second, which therefore asks
    // for the end and leaves calls at 2.
    if (calls.fetch_add(1) == 1) self->terminateWorkerThread();
  });
  useSkypeManager();
  callee->start();  // a called simulator without a step makes itself a placeholder
  ASSERT_TRUE(hubtest::pumpUntil([&] {
    IPtr<IRQS2_IHaveAProceduralCallParms> pending;
    callee->getPendingCall(pending);
    // placeholderSeen is set just before the callee signals, so the slot may still be occupied at
    // that moment; both conditions together mean the callee is free.
    return placeholderSeen.load() && !pending;
  }, kPumpLimitMs));
  EXPECT_EQ(placeholderDescription,
            "Self created procedural call simulator parameters object for : pcsCallee");
  EXPECT_EQ(placeholderSeconds, 0);
  EXPECT_EQ(placeholderLockMs, 3000);

  caller->start();
  // Waiting for the exit, not just for the count, ensures that the worker no longer writes the
  // plain strings and returnValue read below.
  ASSERT_TRUE(hubtest::pumpUntil([&] { return caller->getWorkerThread()->exited(); }, kPumpLimitMs));
  EXPECT_EQ(error, "");
  EXPECT_EQ(calls.load(), 2) << "the callee serves one call after the other";
  EXPECT_EQ(passBack, "call 1 from the callee");
  EXPECT_EQ(returnValue, 7);
  callee->cleanUp();  // its work procedure writes into this frame
}

TEST_F(SimulatorTest, CallFromForeignThreadChecksCallabilityAndThreads) {
  TProceduralCallSimulator* looping = newSimulator("pcsLooping", [](TProceduralCallSimulator*) {});
  TProceduralCallSimulator* called = newSimulator(
      "pcsCalled", [](TProceduralCallSimulator*) {}, true);
  IPtr<ISimulateAProceduralCallParms> parms = newParms(looping);
  // This runs on the main thread, which the three-argument form also refuses, so the message shows
  // that callability is checked before the thread.
  EXPECT_EQ(raisedMessage([&] { looping->callFromForeignThread(called, parms, 20); }),
            "(TProceduralCallSimulator.validateCallability) This procedural call simulator is "
            "actually a looping thread.  Call and return behavior is not supported.");
  EXPECT_EQ(raisedMessage([&] { called->callFromForeignThread(looping, parms, 20); }),
            "(TProceduralCallSimulator.callFromForeignThread) This method must only be called from "
            "threads that are not the main thread.");

  std::string fromWorker;
  std::string noManager;
  std::atomic<bool> done{false};
  TProceduralCallSimulator* worker = newSimulator("pcsWorker", [&](TProceduralCallSimulator* self) {
    // Makes this the only pass; the rest of it still runs to the end.
    self->terminateWorkerThread();
    // The one-argument form is the reverse case, for the main thread only. The empty step draws no
    // complaint because the thread check comes first.
    fromWorker = raisedMessage(
        [&] { called->callFromForeignThread(IPtr<IRQS2_IHaveAProceduralCallParms>()); });
    // A record with an empty step manager, so the call passes the callability and thread checks
    // and stops at the manager check.
    IPtr<ISimulateAProceduralCallParms> bare(
        new TCountedParms(self->getExtendedResourceID(), IPtr<IManageRequestSteps>()));
    noManager = raisedMessage([&] { called->callFromForeignThread(self, bare, 20); });
    done.store(true);
  });
  worker->start();
  ASSERT_TRUE(hubtest::pumpUntil([&] { return done.load(); }, kPumpLimitMs));
  EXPECT_EQ(fromWorker,
            "(TProceduralCallSimulator.callFromForeignThread) This method must only be called from "
            "the Main VCL thread.");
  EXPECT_EQ(noManager,
            "(TProceduralCallSimulator.callFromForeignThread) The procedural call parameter "
            "object's request step manager property is unassigned.");
}

TEST_F(SimulatorTest, StepToNotifyServesOneCallAtATime) {
  useSkypeManager();
  TProceduralCallSimulator* simulator = newSimulator(
      "pcsSingle", [](TProceduralCallSimulator*) {}, true);
  auto makeStep = [&] {
    IPtr<ISimulateAProceduralCallParms> parms = newParms(simulator);
    return IPtr<IRQS2_IHaveAProceduralCallParms>(newRequestStep<TRQS2_DoNotCallMe>(
        simulator->getExtendedResourceID(), table, "a call", createGUID(), IPtr<IRequestChainlet>(),
        "GENERIC", true, IPtr<IManageRequestSteps>(manager), parms, simulator->Name()));
  };
  IPtr<IRQS2_IHaveAProceduralCallParms> first = makeStep();
  // The simulator is never started, so no worker takes the step and it stays pending until the
  // test signals by hand.
  simulator->setIntfRequestStepToNotify(first);
  EXPECT_EQ(raisedMessage([&] { simulator->setIntfRequestStepToNotify(makeStep()); }),
            "(TProceduralCallSimulator.setIntfRequestStepToNotify) The request step to notify "
            "property is currently assigned. TProceduralCallSimulator is not currently a shareable "
            "object (not multi-use).");
  // An empty step gets the same message while the slot is taken, so occupancy is checked before
  // the argument; after the signal below, the same call reports the unassigned parameter.
  EXPECT_EQ(raisedMessage([&] {
              simulator->setIntfRequestStepToNotify(IPtr<IRQS2_IHaveAProceduralCallParms>());
            }),
            "(TProceduralCallSimulator.setIntfRequestStepToNotify) The request step to notify "
            "property is currently assigned. TProceduralCallSimulator is not currently a shareable "
            "object (not multi-use).");
  simulator->signalCallFinished();
  IPtr<IRQS2_IHaveAProceduralCallParms> pending;
  simulator->getPendingCall(pending);
  EXPECT_FALSE(pending);
  EXPECT_EQ(raisedMessage([&] {
              simulator->setIntfRequestStepToNotify(IPtr<IRQS2_IHaveAProceduralCallParms>());
            }),
            "(TProceduralCallSimulator.setIntfRequestStepToNotify) The request step to notify "
            "parameter is unassigned.");
  // The released slot takes a new step, and the refused attempts have left nothing behind in it.
  simulator->setIntfRequestStepToNotify(makeStep());
  pumpUntilIdle();
}

TEST_F(SimulatorTest, OwnComponentTakesOnlyAFinishedCallAsResult) {
  TProceduralCallSimulator* simulator =
      newSimulator("pcsResults", [](TProceduralCallSimulator*) {});
  EXPECT_EQ(simulator->getOwnThreadSafeComponent()->Name(), "pcsResults_tsreqstep");
  EXPECT_EQ(simulator->getOwnThreadSafeComponent()->vsi_Description,
            "Call another procedural call simulator object");
  for (TControl* control : {static_cast<TControl*>(simulator),
                            static_cast<TControl*>(simulator->getOwnThreadSafeComponent())}) {
    // Made visible first, so that a false Visible() afterwards can only come from the paint
    // message.
    control->SetVisible(true);
    control->Perform(WM_PAINT);
    EXPECT_FALSE(control->Visible()) << control->ClassName() << " hides when first painted";
  }
  bool finished = false;
  EXPECT_EQ(raisedMessage([&] {
              simulator->OnProcessResults_threadsafe(nullptr, IPtr<IPostMessageUserData>(),
                                                     finished);
            }),
            "(TProceduralCallSimulator.OnProcessResults_threadsafe) The received interface object "
            "was unassigned.");
  // This object is valid user data but not a finished call, so it passes the null check and fails
  // the interface check.
  EXPECT_EQ(raisedMessage([&] {
              simulator->OnProcessResults_threadsafe(
                  nullptr, IPtr<IPostMessageUserData>(simpleResult("x", Variant(1))), finished);
            }),
            "(TProceduralCallSimulator.OnProcessResults_threadsafe) The received interface object "
            "did not support IFinishedMySimulatedProceduralCall.");
  // Neither refusal may touch the flag, so the true below comes from the accepted call alone.
  EXPECT_FALSE(finished);
  simulator->OnProcessResults_threadsafe(
      nullptr, IPtr<IPostMessageUserData>(new TFinishedMySimulatedProceduralCall(simulator)),
      finished);
  EXPECT_TRUE(finished);
}

TEST_F(SimulatorTest, CleanUpOfANeverStartedSimulatorOnlySetsTheFlag) {
  TProceduralCallSimulator* simulator = newSimulator("pcsIdle", [](TProceduralCallSimulator*) {});
  const plat::Ticks start = now();
  simulator->cleanUp();
  EXPECT_TRUE(simulator->isShuttingDown());
  // Unchanged virtual time proves that cleanUp() did not wait, there being no worker to wait for.
  EXPECT_EQ(now(), start);
  std::vector<std::string> mine;
  // Keeps only lines that begin with the cleanUp prefix, since the log may hold others; the
  // comparison then fixes their number and order.
  for (const std::string& line : debug_.lines())
    if (line.find("(TProceduralCallSimulator.cleanUp)") == 0) mine.push_back(line);
  EXPECT_EQ(mine, (std::vector<std::string>{
                      "(TProceduralCallSimulator.cleanUp) called for component named: pcsIdle",
                      "(TProceduralCallSimulator.cleanUp) MAIN CLEAN-UP CALL DISABLED: pcsIdle"}));
}

TEST_F(SimulatorTest, CleanUpRaisesWhenTheWorkerDoesNotEndInFiveSeconds) {
  std::atomic<bool> inside{false};
  TProceduralCallSimulator* simulator = newSimulator("pcsDeaf", [&](TProceduralCallSimulator*) {
    // exchange returns the old value, so only the first pass blocks and later ones return at once.
    if (inside.exchange(true)) return;
    TEvent never;
    // Nobody sets the event, so the wait lasts its full 7000 ms, longer than the five seconds
    // cleanUp() allows.
    never.WaitFor(7000);  // deaf to the end request for 7 s
  });
  simulator->start();
  // cleanUp() must not begin until the worker is inside its long wait, or the worker could notice
  // the end request and leave in time.
  ASSERT_TRUE(hubtest::pumpUntil([&] { return inside.load(); }, kPumpLimitMs));
  const plat::Ticks start = now();
  EXPECT_EQ(raisedMessage([&] { simulator->cleanUp(); }),
            "(TProceduralCallSimulator.Destroy) Waited for worker thread to quit without success.");
  EXPECT_GE(now() - start, 4000);  // the safe wait counts in whole seconds of its sleeps
  // The fixture's clean-up waits again and the worker ends at its 7th second.
}

}  // namespace
}  // namespace pcstest
