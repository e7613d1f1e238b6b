#include "transport/local_connection_collection.h"

#include <gtest/gtest.h>

#include "transport/support/stub_carrier.h"

#include <string>

#include "common/raised.h"
#include "foundation/posted_objects.h"

namespace {

// A local tiny socket; it answers nothing of interest.
TExtendedResourceID resourceIDOf(const std::string& resourceID) {
  TExtendedResourceID id;
  getLocalExtendedResourceID(id);
  id.resourceID = resourceID;
  return id;
}

constexpr const char* kWizard = "{5A1B2C3D-0000-4000-8000-00000000AB01}";

class LocalConnectionCollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    socket_ = IPtr<ITinySocketInterface>(new StubCarrier());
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
  for (const std::string& resourceID : {std::string("{NEVER-ADDED}"), std::string(""), std::string("  ")}) {
    SCOPED_TRACE(resourceID);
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
  EXPECT_EQ(raisedMessage([&] { collection_.findConnection("{NOT-A-SOCKET}", found); }),
            "(TLocalConnectionCollection.findConnection) The interface object found does not support "
            "ITinySocketInterface.");
  EXPECT_FALSE(found);
  EXPECT_EQ(raisedMessage([&] { collection_.hasConnectionForResourceID(resourceIDOf("{not-a-socket}")); }),
            "(TLocalConnectionCollection.findConnection) The interface object found does not support "
            "ITinySocketInterface.");
}

TEST_F(LocalConnectionCollectionTest, ARemovedSocketIsNoLongerFound) {
  ASSERT_TRUE(collection_.Remove(kWizard, false));
  EXPECT_FALSE(collection_.hasConnectionForResourceID(resourceIDOf(kWizard)));
}

}  // namespace
