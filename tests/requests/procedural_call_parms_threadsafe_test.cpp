// The thread-safe parameter record: it forwards every operation under its lock, refuses a
// negative lock time-out, releases the lock when an operation raises, lets the holder re-enter,
// times a second thread out after the lock time-out (virtual clock), and survives an owner that
// ended holding the lock.
#include "requests/procedural_call_parms_threadsafe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/fn_thread.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/records/identity_records.h"
#include "plat/clock.h"
#include "plat/thread.h"
#include "requests/support/parms_fakes.h"

namespace {

// Expected both after a full wait and for a time-out of zero, since the text does not say how long
// the thread waited. The double blank after "acquired." is part of it.
const char* const kTimeOut =
    "(TSimulateAProceduralCallParms_threadsafe.waitForMutex) TIME-OUT occurred. The mutex is owned "
    "by another thread and can not be acquired.  This occurred while attempting to acquire the "
    "Mutex.";

using hubtest::TFnThread;

TExtendedResourceID threadSafeLocalID() {
  TExtendedResourceID id;
  getLocalExtendedResourceID(id);
  return id;
}

class ThreadSafeParmsTest : public ::testing::Test {
 protected:
  // Runs fn on another thread to its end; the clock moves only if fn waits.
  std::string onOtherThread(std::function<void()> fn) {
    TFnThread thread(std::move(fn));
    thread.Start();
    // The thread has to end before its result is read. It also means that a lock fn took and did
    // not release is left without a living owner, which the abandoned-lock test uses on purpose.
    thread.WaitFor();
    // An error on the other thread comes back as text and is not thrown here, so a caller must
    // compare the result, with "<no exception>" meaning success.
    return thread.raised();
  }

  // Declared before the record, so virtual time is in place before the record is built and stays
  // until after it is destroyed.
  hubtest::VirtualTime clock_;
  // Held as the class and not as the parameter interface, so tests can call lock operations such
  // as waitForMutex and getLockCount directly.
  IPtr<TSimulateAProceduralCallParms_threadsafe> parms{
      new TSimulateAProceduralCallParms_threadsafe(threadSafeLocalID(), 3000, nullptr)};
};

TEST_F(ThreadSafeParmsTest, ForwardsToItsOwnInnerRecordAndEndsEachOperationUnlocked) {
  EXPECT_EQ(parms->getName(), "TSimulateAProceduralCallParms_threadsafe.Create");
  EXPECT_EQ(parms->getObjectInstance()->ClassName(), "TSimulateAProceduralCallParms_threadsafe");
  EXPECT_EQ(parms->getLockTimeOutMs(), 3000);
  IPtr<ISimulateAProceduralCallParms> asParms;
  EXPECT_TRUE(Supports<ISimulateAProceduralCallParms>(IPtr<IPostMessageUserData>(parms), asParms));

  parms->setNVP2Input(PARM_PASS_ME, 5);
  Variant v;
  parms->getNVP2Input("PASS_ME ", v);
  EXPECT_EQ(v.AsInteger(), 5);
  parms->appendToNVP2Output("log", "a", v);
  parms->appendToNVP2Output("log", "a", v);
  EXPECT_EQ(v.AsString(), "aa");
  parms->setRequestStepComponentName("rqsCall");
  parms->setExecutionType(1);
  EXPECT_NO_THROW(parms->validate());
  TExtendedResourceID id;
  parms->getExtendedResourceID(id);
  EXPECT_TRUE(isSameExtendedResourceID(id, threadSafeLocalID()));
  // Setters, getters, appends and validate have all run by now. One acquire without its release
  // would leave the count above 0.
  EXPECT_EQ(parms->getLockCount(), 0);
}

TEST(ThreadSafeParms, ANegativeLockTimeOutIsRefusedAndAnEmptyIDToo) {
  EXPECT_EQ(raisedMessage([] {
              IPtr<ISimulateAProceduralCallParms> p(
                  new TSimulateAProceduralCallParms_threadsafe(threadSafeLocalID(), -1, nullptr));
            }),
            "(TSimulateAProceduralCallParms_threadsafe.Create) The time-out value for locking "
            "parameters can not be negative.");
  // The message names TSimulateAProceduralCallParms, not the thread-safe class: the ID check is
  // the plain record's own, and its error passes through unchanged.
  EXPECT_EQ(raisedMessage([] {
              IPtr<ISimulateAProceduralCallParms> p(new TSimulateAProceduralCallParms_threadsafe(
                  TExtendedResourceID{}, 3000, nullptr));
            }),
            "(TSimulateAProceduralCallParms.Create) The extended resource ID is empty.");
}

TEST_F(ThreadSafeParmsTest, ARaisingOperationStillReleasesTheLock) {
  Variant v;
  EXPECT_EQ(raisedMessage([&] { parms->getObjectWork("x"); }),
            "(TNamedObjectCollection.getNamedObject) There is no object in the collection with the "
            "key: X");
  EXPECT_EQ(parms->getLockCount(), 0);
  const plat::Ticks before = plat::clock().ticks();
  EXPECT_EQ(onOtherThread([&] { parms->setNVP2Work("w", 1); }), "<no exception>");
  // Equal ticks mean the other thread did not have to wait. A lock left held by the failed
  // getObjectWork would have kept it waiting until the time-out.
  EXPECT_EQ(plat::clock().ticks(), before);  // acquired at once
  EXPECT_TRUE(parms->isNVP2WorkPresent("w"));
}

TEST_F(ThreadSafeParmsTest, TheHolderReEntersAndASecondThreadTimesOutAfterTheLockTimeOut) {
  parms->waitForMutex();
  parms->setNVP2Input(PARM_PASS_ME, 1);  // re-entered by the holder
  // The setter takes the count from 1 to 2 and back to 1, so its release gives up only its own
  // hold and the outer one stays.
  EXPECT_EQ(parms->getLockCount(), 1);

  const plat::Ticks start = plat::clock().ticks();
  plat::Ticks failedAt = 0;
  TFnThread second([&] {
    try {
      parms->setNVP2Input(PARM_PASS_ME, 2);
    } catch (...) {
      failedAt = plat::clock().ticks();
      // The error is thrown on so that the thread object can record it; without this, raised()
      // below would report no exception.
      throw;
    }
  });
  second.Start();
  // The time-out is 3000, so 2999 is the last moment at which the thread must still be waiting,
  // and one more millisecond must end the wait.
  clock_->advance(2999);
  EXPECT_FALSE(second.Finished()) << "gave up before the lock time-out";
  clock_->advance(1);
  second.WaitFor();
  EXPECT_EQ(second.raised(), kTimeOut);
  EXPECT_EQ(failedAt - start, 3000u);

  EXPECT_EQ(parms->getLockCount(), 1);  // the holder's count is untouched
  Variant v;
  parms->getNVP2Input(PARM_PASS_ME, v);
  EXPECT_EQ(v.AsInteger(), 1);  // and the second thread changed nothing
  // The holder has to let go first, or the last call, made on another thread, would wait and time
  // out.
  parms->releaseMutex();
  EXPECT_EQ(parms->getLockCount(), 0);
  EXPECT_EQ(onOtherThread([&] { parms->setNVP2Input(PARM_PASS_ME, 3); }), "<no exception>");
}

// Zero is a valid time-out, as only negative ones are refused, and means one try without waiting.
// The blocked call is a getter, which shows that reading needs the lock just as writing does.
TEST_F(ThreadSafeParmsTest, AZeroTimeOutFailsAtOnceWhileAnotherThreadHolds) {
  IPtr<TSimulateAProceduralCallParms_threadsafe> zero(
      new TSimulateAProceduralCallParms_threadsafe(threadSafeLocalID(), 0, nullptr));
  zero->waitForMutex();
  const plat::Ticks before = plat::clock().ticks();
  EXPECT_EQ(onOtherThread([&] { zero->getTimeOutSeconds(); }), kTimeOut);
  EXPECT_EQ(plat::clock().ticks(), before);
  zero->releaseMutex();
}

TEST_F(ThreadSafeParmsTest, ReleaseCompletelyGivesBackEveryHold) {
  parms->waitForMutex();
  parms->waitForMutex();
  EXPECT_EQ(parms->getLockCount(), 2);
  // One call undoes both holds, where releaseMutex would have to be called twice.
  parms->releaseCompletely();
  EXPECT_EQ(parms->getLockCount(), 0);
  const plat::Ticks before = plat::clock().ticks();
  EXPECT_EQ(onOtherThread([&] { parms->setTimeOutSeconds(20); }), "<no exception>");
  EXPECT_EQ(plat::clock().ticks(), before);
  EXPECT_EQ(parms->getTimeOutSeconds(), 20);
}

TEST_F(ThreadSafeParmsTest, ReleaseCompletelyByAThreadThatDoesNotOwnTheLockRaises) {
  parms->waitForMutex();
  EXPECT_EQ(onOtherThread([&] { parms->releaseCompletely(); }),
            "(TSimulateAProceduralCallParms_threadsafe.releaseCompletely) The release of the mutex "
            "failed with error code: 288");
  // The refused release on the other thread leaves the owner's single hold in place, so the owner
  // must still release it.
  EXPECT_EQ(parms->getLockCount(), 1);
  parms->releaseMutex();
}

TEST_F(ThreadSafeParmsTest, AnOwnerThatEndedHoldingTheLockIsReportedOnceAndTheRecordStaysUsable) {
  EXPECT_EQ(onOtherThread([&] { parms->waitForMutex(); }), "<no exception>");
  EXPECT_EQ(raisedMessage([&] { parms->setExecutionType(1); }),
            "(TSimulateAProceduralCallParms_threadsafe.waitForMutex) The mutex was abandoned while "
            "trying to acquire ownership of it.");
  // This getter takes the lock itself and succeeds, so the abandoned state was reported only to
  // the first caller. The value is still 0 because the raise came before the setter was forwarded.
  EXPECT_EQ(parms->getExecutionType(), 0);  // the failed operation never ran
  // The raising attempt must not keep the lock it was given. Otherwise the count would be 1 here
  // and the next thread would be shut out.
  EXPECT_EQ(parms->getLockCount(), 0);
  const plat::Ticks before = plat::clock().ticks();
  EXPECT_EQ(onOtherThread([&] { parms->setExecutionType(2); }), "<no exception>");
  EXPECT_EQ(plat::clock().ticks(), before);
  EXPECT_EQ(parms->getExecutionType(), 2);
}

TEST_F(ThreadSafeParmsTest, DroppingTheLastReferenceWhileHoldingReleasesTheLock) {
  // The bare pointer is needed only to reach the lock operations; it is valid no longer than held
  // keeps its reference.
  auto* raw = new TSimulateAProceduralCallParms_threadsafe(threadSafeLocalID(), 3000, nullptr);
  IPtr<ISimulateAProceduralCallParms> held(raw);
  raw->waitForMutex();
  raw->waitForMutex();
  EXPECT_NO_THROW(held.reset());  // the destructor releases both holds and frees the mutex
}

}  // namespace
