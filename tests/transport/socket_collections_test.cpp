// Socket collections, the statistics collection and the one-connection-per-listen component's
// bookkeeping and hidden window.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "plat/messages.h"
#include "transport/sock_srv_one_conn_per_listen.h"
#include "transport/socket_collection.h"
#include "transport/socket_extended_control.h"
#include "transport/socket_statistics.h"
#include "transport/support/debug_lines.h"
#include "transport/support/loopback_fixture.h"

namespace {

using sockettest::debugHas;

// A socket that tells when it is freed.
class TTrackedSocket : public TWSocketComponent {
 public:
  // The flag belongs to the test and not to the socket, so it can still be read once the object is
  // gone. It must outlive the socket.
  explicit TTrackedSocket(bool* freed) : freed_(freed) {}
  ~TTrackedSocket() override { *freed_ = true; }

 private:
  bool* freed_;
};

// The collection is built with false and so does not own its sockets. That is required here,
// because a and b are stack objects and must not be deleted by the list.
TEST(SocketCollectionTest, AddFindAndRemove) {
  TSocketCollection list(false);
  TWSocketComponent a, b;
  a.Name = "alpha";
  EXPECT_EQ(raisedMessage([&] { list.add(nullptr); }),
            "(TSocketCollection.add) The socket is unassigned.");
  list.add(&a);
  list.add(&b);
  // The refused add must leave no second entry. This shows at the end, where taking out a and b
  // once each brings the count to 0.
  EXPECT_EQ(raisedMessage([&] { list.add(&a); }),
            "(TSocketCollection.add) Duplicate sockets are not allowed.  Attempt to re-add the "
            "socket named: alpha");
  EXPECT_TRUE(list.contains(&b));
  std::vector<TWSocketComponent*> found;
  list.findByID(b.uniqueID(), found);
  EXPECT_EQ(found, std::vector<TWSocketComponent*>{&b});
  // Exact comparison: another case is another ID.
  std::string lower = b.uniqueID();
  // The cast keeps tolower within its defined range, since a negative char would be undefined
  // behaviour. The check needs an ID with at least one upper-case letter, otherwise the lowered
  // copy would equal the original and be found.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  // The vector still holds b from the search above, so an empty result also shows that findByID
  // clears it when nothing matches.
  list.findByID(lower, found);
  EXPECT_TRUE(found.empty());
  // With two sockets in the list the valid indexes are 0 and 1, so 2 is the first one past the end
  // and -1 the first one below.
  EXPECT_EQ(raisedMessage([&] { list.closeAndFreeSocketByNdx(2); }),
            "(TSocketCollection.closeAndFreeSocketByNdx) Invalid index: 2");
  EXPECT_EQ(raisedMessage([&] { list.closeAndFreeSocketByNdx(-1); }),
            "(TSocketCollection.closeAndFreeSocketByNdx) Invalid index: -1");
  list.closeAndFreeSocketByNdx(0);  // not owning: a stays alive
  EXPECT_FALSE(list.contains(&a));
  EXPECT_TRUE(list.remove(&b));
  // Removing a socket that is no longer listed answers false and does not raise, unlike a bad
  // index.
  EXPECT_FALSE(list.remove(&b));
  EXPECT_EQ(list.count(), 0);
}

// Three sockets leave an owning collection in three ways: by pointer, by index and through the
// collection's destructor. Each has its own flag, so the test sees which one was freed at which
// step.
TEST(SocketCollectionTest, OwningCollectionFreesWhatItRemovesAndHoldsAtTheEnd) {
  bool freed1 = false, freed2 = false, freed3 = false;
  {
    TSocketCollection list(true);
    auto* s1 = new TTrackedSocket(&freed1);
    list.add(s1);
    list.add(new TTrackedSocket(&freed2));
    list.add(new TTrackedSocket(&freed3));
    // This call deletes the socket, so s1 must not be dereferenced afterwards.
    EXPECT_TRUE(list.remove(s1));
    EXPECT_TRUE(freed1);
    // The first socket has already left and the others moved down, so index 0 now means the second
    // one.
    list.closeAndFreeSocketByNdx(0);
    EXPECT_TRUE(freed2);
    EXPECT_FALSE(freed3);
  }
  // Checked outside the inner scope, because the third socket is freed only when the list itself
  // is destroyed.
  EXPECT_TRUE(freed3);
}

// Follows one entry from its first add through replacement to removal, with the empty-ID errors
// checked first. Adding, finding and replacing each refuse an empty ID by raising.
TEST(SocketStatisticsCollectionTest, AddFindReplaceRemove) {
  TSocketStatisticsCollection stats;
  TClientSocketDeluxeStatisticsRec rec;
  rec.socketID = "S1";
  rec.numSendOperations = 1;
  IPtr<ISocketStatistics> first(new TSocketStatistics(rec));
  EXPECT_EQ(raisedMessage([&] { stats.AddStatistics("", first); }),
            "(TSocketStatisticsCollection.AddStatistics) The socketID is empty");
  EXPECT_EQ(raisedMessage([&] {
              IPtr<ISocketStatistics> s;
              stats.findStatistics("", s);
            }),
            "(TSocketStatisticsCollection.findStatistics) The socket ID is empty");
  EXPECT_EQ(raisedMessage([&] { stats.ReplaceStatistics("", first); }),
            "(TSocketStatisticsCollection.ReplaceStatistics) The socketID is empty");
  EXPECT_FALSE(stats.ReplaceStatistics("S1", first));  // added
  rec.numSendOperations = 7;
  // The result true means an existing entry was updated. The key differs in case from the one
  // added above, so this lookup ignores case, while TSocketCollection compares IDs exactly.
  EXPECT_TRUE(stats.ReplaceStatistics("s1", IPtr<ISocketStatistics>(new TSocketStatistics(rec))));
  IPtr<ISocketStatistics> found;
  ASSERT_TRUE(stats.findStatistics("S1", found));
  EXPECT_EQ(found.get(), first.get());  // the record was copied into the entry
  TClientSocketDeluxeStatisticsRec out;
  found->getStatistics(out);
  // The first object was built with 1 send operation and now reports 7, because replacing writes
  // the new values into the stored object. Whoever holds that object sees the change.
  EXPECT_EQ(out.numSendOperations, 7);
  // An entry of another kind.
  stats.Add("OTHER", IPtr<IInterface>(new TPostMessageUserData("x")));
  // Add takes any interface, so the kind of an entry is checked only when it is looked up as
  // statistics. A wrong kind raises, whereas a missing ID just gives false.
  EXPECT_EQ(raisedMessage([&] { stats.findStatistics("OTHER", found); }),
            "(TSocketStatisticsCollection.findStatistics) The interfaced object found with socket "
            "ID (OTHER) is not a "
            "socket statistics object.");
  EXPECT_TRUE(stats.removeStatistics("S1"));
  EXPECT_FALSE(stats.removeStatistics("S1"));
  EXPECT_FALSE(stats.findStatistics("S1", found));
}

// Holds the component under test and a helper that feeds its hidden window. The statistics
// collection is filled by posted messages, so tests have to pump messages before they look at it.
class OneConnPerListenTest : public sockettest::LoopbackTest {
 protected:
  // The record only travels to the window here. Nothing is stored until the message is handled, so
  // callers wait with serveUntil. The queued message keeps its own reference, which lets the local
  // pointer go at once.
  void postStatistics(const std::string& id, int32_t sends) {
    TClientSocketDeluxeStatisticsRec rec;
    rec.socketID = id;
    rec.numSendOperations = sends;
    PostMessageWithUserDataIntf(srv.winHandle(), WM_SOCKET_STATISTICS, POSTED_WPARAM_INTERFACE,
                                IPtr<ISocketStatistics>(new TSocketStatistics(rec)));
  }

  TSockSrvOneConnPerListen srv;
};

// The component takes ownership of each socket and files it by its class. The raw pointers
// returned serve only to look the sockets up again.
TEST_F(OneConnPerListenTest, OwnedSocketsAreSortedAndFoundByID) {
  auto* oneShot = srv.insertSocket(std::make_unique<TOneShotServerSocket>());
  auto* client = static_cast<TWSocketClientDeluxe*>(
      srv.insertSocket(std::make_unique<TWSocketClientDeluxe>()));
  auto* other = srv.insertSocket(std::make_unique<TWSocketExtendedControl>());
  EXPECT_TRUE(srv.oneShotServers().contains(oneShot));
  EXPECT_TRUE(srv.persistentClients().contains(client));
  // This socket is not a TWSocketClientDeluxe, yet it is filed with the persistent clients. That
  // makes the wrong-class error at the end of the test possible.
  EXPECT_TRUE(srv.persistentClients().contains(other));
  EXPECT_EQ(srv.getSocketWithUniqueID(client->uniqueID()), client);
  // An unknown ID is an ordinary outcome and gives null. An empty ID or a socket of the wrong
  // class raises instead.
  EXPECT_EQ(srv.getSocketWithUniqueID("{no such socket}"), nullptr);
  EXPECT_EQ(srv.getSocketWithUniqueID(oneShot->uniqueID()), nullptr);  // only persistent clients
  EXPECT_EQ(raisedMessage([&] { srv.getSocketWithUniqueID(""); }),
            "(TSockSrvOneConnPerListen.getSocketWithUniqueID) The ID is empty.");
  EXPECT_EQ(raisedMessage([&] { srv.getSocketWithUniqueID(other->uniqueID()); }),
            "(TSockSrvOneConnPerListen.getSocketWithUniqueID) The client socket with the ID(" +
                other->uniqueID() + ") is not a TWSocketClientDeluxe object or descendant.");
}

TEST_F(OneConnPerListenTest, PostedStatisticsFillTheCollectionAndLeaveWithTheirSocket) {
  hubtest::DebugCapture debug;
  srv.Name = "srv";
  auto* client = srv.insertSocket(std::make_unique<TWSocketClientDeluxe>());
  // The ID is copied because it is still needed for the debug text after the client has been
  // removed.
  const std::string id = client->uniqueID();
  TClientSocketDeluxeStatisticsRec rec;
  srv.getSocketStatistics(id, rec);
  EXPECT_EQ(rec.socketID, "");  // none yet: a cleared record
  postStatistics(id, 3);
  ASSERT_TRUE(hubtest::serveUntil([&] { return srv.statistics().getCount() == 1; }));
  EXPECT_TRUE(debugHas(
      debug, "(srv) Adding the following client socket to the Statistics collection: " + id));
  postStatistics(id, 9);
  // The record is read again on each poll, since the second message is handled at some later
  // moment. The value 9 replaces 3 under the same ID, so the count stays at 1.
  ASSERT_TRUE(hubtest::serveUntil([&] {
    srv.getSocketStatistics(id, rec);
    return rec.numSendOperations == 9;
  }));
  EXPECT_EQ(srv.statistics().getCount(), 1);
  // Removing the socket also removes its statistics entry. The second call gets a pointer that is
  // no longer held and answers false.
  EXPECT_TRUE(srv.removeSocket(client));
  EXPECT_FALSE(srv.removeSocket(client));
  EXPECT_EQ(srv.statistics().getCount(), 0);
  EXPECT_TRUE(debugHas(
      debug, "Removing the following client socket from the Statistics collection: " + id));
}

TEST_F(OneConnPerListenTest,
       WrongObjectsGoToTheBackgroundHandlingAndReleaseMessagesDropTheirReference) {
  std::vector<std::string> errors;
  srv.OnBgException = [&](TWSocket*, const Exception& e, bool& canClose) {
    errors.push_back(e.Message);
    canClose = false;
  };
  PostMessageWithUserDataIntf(
      srv.winHandle(), WM_SOCKET_STATISTICS, POSTED_WPARAM_INTERFACE,
      IPtr<IPostMessageUserData>(new TPostMessageUserData("not statistics")));
  // This message carries no interface at all, which leads to the "unassigned" error. The one
  // before carries an interface of the wrong kind.
  PostMessage(srv.winHandle(), WM_SOCKET_STATISTICS, POSTED_WPARAM_NOTIFICATION, 0);
  ASSERT_TRUE(hubtest::serveUntil([&] { return errors.size() == 2; }));
  EXPECT_EQ(errors[0],
            "(TCustomControlExtended.doWndProc) The interface object posted was not a socket "
            "statistics object.");
  EXPECT_EQ(errors[1],
            "(TCustomControlExtended.doWndProc) The socket statistics interface object posted was "
            "unassigned.");
  // 1231: the window takes over the message's reference and releases it.
  auto* raw = new TPostMessageUserData("released");
  // This reference keeps the object alive after the window has released its own, so raw can still
  // be asked for its count.
  IPtr<IPostMessageUserData> held(raw);
  PostMessageWithUserDataIntf(srv.winHandle(), WM_RELEASE_POSTED_OBJECT, POSTED_WPARAM_INTERFACE,
                              held);
  // One reference is held here and one by the queued message. No message has been pumped since the
  // post, so the count is exactly 2, and it falls to 1 once the window handles it.
  EXPECT_EQ(raw->RefCount(), 2);
  ASSERT_TRUE(hubtest::serveUntil([&] { return raw->RefCount() == 1; }));
  // Still the two earlier errors: handling the release message raised nothing.
  EXPECT_EQ(errors.size(), 2u);
}

}  // namespace
