// The synchronizer registry: who may join, who is notified, in which order, and leaving.
#include "foundation/messaging/object_synchronizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rtl/exception.h"
#include "vcl/component.h"

namespace {

using Calls = std::vector<std::pair<std::string, TObjectSynchronizer*>>;

// Logs each notification under its own label into a vector shared with the other components, so
// one list shows the order across several owners. The vector is held by reference and must outlive
// the component.
class TSyncedComponent : public TComponent, public virtual INeedSyncNotifications {
 public:
  RTL_CLASS_NAME(TSyncedComponent, TComponent)
  TSyncedComponent(std::string label, Calls& calls)
      : TComponent(nullptr), label_(std::move(label)), calls_(calls) {}
  void syncNotification(TObjectSynchronizer* sender) override {
    calls_.emplace_back(label_, sender);
    // The hook runs after the call is logged, so the entry stands even when the hook deletes a
    // synchronizer.
    if (onSync) onSync();
  }
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    // The flag is read on each query, so an owner accepted at construction can be made to fail a
    // later sync. Other interface ids still go to TComponent.
    if (refuse && iid == INeedSyncNotifications::IID) {
      *obj = nullptr;
      return E_NOINTERFACE;
    }
    return TComponent::QueryInterface(iid, obj);
  }
  std::function<void()> onSync;
  bool refuse = false;

 private:
  std::string label_;
  Calls& calls_;
};

std::string syncErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "";
}

class ObjectSynchronizerTest : public ::testing::Test {
 protected:
  // Runs after the test body's locals are gone, so a synchronizer still registered here was left
  // behind by the test.
  void TearDown() override { EXPECT_EQ(foundation_detail::objectSynchronizerMemberCount(), 0); }
  Calls calls;
  TSyncedComponent a{"a", calls}, b{"b", calls}, c{"c", calls};
};

TEST_F(ObjectSynchronizerTest, OwnerMustBeAssignedAndSupportTheInterface) {
  TComponent plain(nullptr);
  EXPECT_EQ(syncErrorOf([] { TObjectSynchronizer s(nullptr); }),
            "(TObjectSynchronizer.Create) The owner object is unassigned.");
  EXPECT_EQ(syncErrorOf([&] { TObjectSynchronizer s(&plain); }),
            "(TObjectSynchronizer.Create) The owner object does not support the "
            "INeedSyncNotifications interface.");
  EXPECT_EQ(foundation_detail::objectSynchronizerMemberCount(), 0);
}

TEST_F(ObjectSynchronizerTest, SyncNotifiesEveryOwnerInRegistrationOrderIncludingItsOwn) {
  // b registers first, so it is called before a even though sa starts the sync. Leaving the inner
  // block removes sa and sc, and the second sync reaches b alone.
  TObjectSynchronizer sb(&b);
  {
    TObjectSynchronizer sa(&a);
    TObjectSynchronizer sc(&c);
    EXPECT_EQ(foundation_detail::objectSynchronizerMemberCount(), 3);
    sa.sync();
    EXPECT_EQ(calls, (Calls{{"b", &sa}, {"a", &sa}, {"c", &sa}}));
  }
  calls.clear();
  sb.sync();
  EXPECT_EQ(calls, (Calls{{"b", &sb}}));
}

TEST_F(ObjectSynchronizerTest, ASecondSynchronizerMakesSyncCallBothOwners) {
  TObjectSynchronizer sa(&a);
  sa.sync();
  EXPECT_EQ(calls, (Calls{{"a", &sa}}));
  calls.clear();
  TObjectSynchronizer sb(&b);
  sa.sync();
  sb.sync();
  EXPECT_EQ(calls, (Calls{{"a", &sa}, {"b", &sa}, {"a", &sb}, {"b", &sb}}));
}

TEST_F(ObjectSynchronizerTest, RegistryGoesWithItsLastMemberAndComesBack) {
  { TObjectSynchronizer sa(&a); }
  EXPECT_EQ(foundation_detail::objectSynchronizerMemberCount(), 0);
  TObjectSynchronizer sa(&a);
  sa.sync();
  EXPECT_EQ(calls, (Calls{{"a", &sa}}));
}

TEST_F(ObjectSynchronizerTest, AMemberThatLeavesDuringTheWalkIsSkipped) {
  TObjectSynchronizer sa(&a);
  // Created on the heap so that a's callback can delete it in mid-walk. b stands right after a, so
  // the walk must step past the vanished member and still reach c.
  auto* sb = new TObjectSynchronizer(&b);
  TObjectSynchronizer sc(&c);
  a.onSync = [&] {
    delete sb;
    sb = nullptr;
  };
  sa.sync();
  EXPECT_EQ(calls, (Calls{{"a", &sa}, {"c", &sa}}));
}

TEST_F(ObjectSynchronizerTest, AMemberThatNoLongerSupportsTheInterfaceRaises) {
  TObjectSynchronizer sa(&a);
  TObjectSynchronizer sb(&b);
  b.refuse = true;
  EXPECT_EQ(syncErrorOf([&] { sa.sync(); }),
            "(TObjectSynchronizer.sync) The member object does not support the "
            "INeedSyncNotifications interface.");
  // The walk had called a before b refused, and the exception does not undo that.
  EXPECT_EQ(calls, (Calls{{"a", &sa}}));
}

}  // namespace
