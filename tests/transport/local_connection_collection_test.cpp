/*
 * Exercises a shared collection that files sockets under text keys and hands them back as
 * ITinySocketInterface. The fixture registers one socket, and the tests look it up either by plain
 * key or through the resourceID part of a TExtendedResourceID. Because entries go in as plain
 * IInterface references, a lookup can miss, succeed, or meet an object of the wrong kind, and
 * these outcomes are told apart. The last test repeats add, find and remove from several threads
 * against the same collection.
 */
#include "transport/local_connection_collection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/raised.h"
#include "foundation/messaging/posted_objects.h"
#include "rtl/sysutils.h"
#include "transport/support/recording_carrier.h"

namespace {

// A local tiny socket; it answers nothing of interest.
TExtendedResourceID resourceIDOf(const std::string& resourceID) {
  // The local identity is filled in first and resourceID is overwritten afterwards, so the lookup
  // uses the caller's key whatever the first call left there.
  TExtendedResourceID id;
  getLocalExtendedResourceID(id);
  id.resourceID = resourceID;
  return id;
}

constexpr const char* kWizard = "{5A1B2C3D-0000-4000-8000-00000000AB01}";

// Each test starts with exactly one entry, filed under kWizard. The fixture keeps its own
// reference in socket_, so results can be compared by pointer.
class LocalConnectionCollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    socket_ = IPtr<ITinySocketInterface>(new RecordingCarrier());
    collection_.Add(kWizard, IPtr<IInterface>(static_cast<IInterface*>(socket_.get())));
  }

  TLocalConnectionCollection collection_;
  IPtr<ITinySocketInterface> socket_;
};

TEST_F(LocalConnectionCollectionTest, FindsTheSocketByTheResourceIDPartOnly) {
  TExtendedResourceID id = resourceIDOf(kWizard);
  id.processID = 77;  // the identity part plays no role
  id.applicationTemporaryID = "{OTHER}";
  IPtr<ITinySocketInterface> found;
  collection_.findConnectionByResourceID(id, found);
  EXPECT_EQ(found.get(), socket_.get());
  EXPECT_TRUE(collection_.hasConnectionForResourceID(id));
}

TEST_F(LocalConnectionCollectionTest, KeysIgnoreLetterCaseAndSurroundingBlanks) {
  IPtr<ITinySocketInterface> found;
  collection_.findConnection("  {5a1b2c3d-0000-4000-8000-00000000ab01} ", found);
  EXPECT_EQ(found.get(), socket_.get());
}

TEST_F(LocalConnectionCollectionTest, AnUnknownResourceIDHasNoConnectionAndClearsTheOutValue) {
  for (const std::string& resourceID :
       {std::string("{NEVER-ADDED}"), std::string(""), std::string("  ")}) {
    SCOPED_TRACE(resourceID);
    // The out value starts non-null, so a null result proves that the failed lookup cleared it.
    IPtr<ITinySocketInterface> found = socket_;
    collection_.findConnectionByResourceID(resourceIDOf(resourceID), found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(collection_.hasConnectionForResourceID(resourceIDOf(resourceID)));
  }
  IPtr<ITinySocketInterface> found = socket_;
  collection_.findConnection("{NEVER-ADDED}", found);
  EXPECT_FALSE(found);
}

TEST_F(LocalConnectionCollectionTest, AnEntryThatIsNoTinySocketRaises) {
  IPtr<IPostMessageUserData> other(new TOnTimerIntfMessage("not a socket"));
  collection_.Add("{NOT-A-SOCKET}", IPtr<IInterface>(static_cast<IInterface*>(other.get())));
  IPtr<ITinySocketInterface> found = socket_;
  // An entry of the wrong kind raises instead of counting as a miss, and the out value is null
  // even after the exception.
  EXPECT_EQ(
      raisedMessage([&] { collection_.findConnection("{NOT-A-SOCKET}", found); }),
      "(TLocalConnectionCollection.findConnection) The interface object found does not support "
      "ITinySocketInterface.");
  EXPECT_FALSE(found);
  // The yes/no question raises as well rather than answering false, with findConnection's own
  // message.
  EXPECT_EQ(
      raisedMessage(
          [&] { collection_.hasConnectionForResourceID(resourceIDOf("{not-a-socket}")); }),
      "(TLocalConnectionCollection.findConnection) The interface object found does not support "
      "ITinySocketInterface.");
}

TEST_F(LocalConnectionCollectionTest, ARemovedSocketIsNoLongerFound) {
  ASSERT_TRUE(collection_.Remove(kWizard, false));
  EXPECT_FALSE(collection_.hasConnectionForResourceID(resourceIDOf(kWizard)));
}

}  // namespace

namespace {

// Threads add, find and remove their own sockets while others look up a socket that stays:
// the lookups never miss it and every thread's entries come and go whole.
TEST_F(LocalConnectionCollectionTest, ThreadsAddFindAndRemoveAtOnce) {
  constexpr int kThreads = 6, kRounds = 200;
  std::atomic<int> missed{0}, wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      IPtr<ITinySocketInterface> own(new RecordingCarrier());
      for (int r = 0; r < kRounds; ++r) {
        // The thread number keeps the threads' keys apart, while r % 7 makes each thread reuse
        // seven keys: round 7 adds again the key removed in round 0.
        const std::string key = "{THREAD-" + std::to_string(t) + "-" + std::to_string(r % 7) + "}";
        collection_.Add(key, IPtr<IInterface>(static_cast<IInterface*>(own.get())));
        IPtr<ITinySocketInterface> found;
        collection_.findConnection(LowerCase(key), found);  // another spelling of the same key
        if (found.get() != own.get()) ++wrong;
        IPtr<ITinySocketInterface> stays;
        collection_.findConnectionByResourceID(resourceIDOf(kWizard), stays);
        if (stays.get() != socket_.get()) ++missed;
        if (!collection_.Remove(key, false)) ++wrong;
      }
    });
  }
  // The threads use locals of this test by reference, so they must end before the counters are
  // read and the locals go away.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(missed.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  // Every Add was paired with a Remove, which leaves just the fixture's entry.
  EXPECT_EQ(collection_.getCount(), 1);
  EXPECT_TRUE(collection_.hasConnectionForResourceID(resourceIDOf(kWizard)));
}

}  // namespace
