// The queue of received-chat-message reports: taken in the order they arrived ("12" before
// "9" only when "12" came first), an ID refused while it is queued whatever its letter case,
// the holder's checks, and adding and taking from two threads at once.
#include "client/chat_msg_received_notify_collection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/raised.h"
#include "skype/skype_chat_parsers.h"

namespace {

// Builds real report objects and runs them through the queue, so each test sees what callers of
// the queue would get back. Every fixture test starts with an empty queue of its own, fills it
// with add, and compares what takeFirst, contains and count say afterwards, also after a refused
// call. Two tests look at the holder that pairs an ID with its report, and the last one at the
// global queue, which the others leave alone.
IPtr<ISKD_ChatMsgIDReceivedNotify> report(const std::string& id) {
  IPtr<ISKD_ChatMsgIDReceivedNotify> notification(new TSKD_ChatMsgIDReceivedNotify());
  notification->setChatMessageID(id);
  return notification;
}

class ChatMsgQueue : public ::testing::Test {
 protected:
  IPtr<TSkypeChatMsgReceivedNotifyCollection> queue{new TSkypeChatMsgReceivedNotifyCollection()};

  // The IDs of every report taken until the queue is empty.
  std::vector<std::string> takeAll() {
    std::vector<std::string> ids;
    // An empty queue gives a null pointer, which ends the loop.
    while (IPtr<ISKD_ChatMsgIDReceivedNotify> n = queue->takeFirst())
      ids.push_back(n->getChatMessageID());
    return ids;
  }
};

TEST_F(ChatMsgQueue, ReportsAreTakenInTheOrderTheyArrived) {
  struct Case {
    std::vector<std::string> arrived;
  };
  // No sorted queue passes all rows: by number 9 would come out before 12, by text "12" before
  // "9", and "A" before "b" either way.
  const Case cases[] = {
      {{"12", "9"}},
      {{"9", "12"}},
      {{"b", "A", "c", "\xC9t\xE9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arrived.front());
    // The rows share one queue and repeat IDs, so takeAll must have emptied it, or the second
    // row's "9" would be refused as a duplicate.
    for (const std::string& id : c.arrived) queue->add(id, report(id));
    EXPECT_EQ(takeAll(), c.arrived);
    EXPECT_EQ(queue->count(), 0);
  }
}

TEST_F(ChatMsgQueue, TakingFromAnEmptyQueueGivesNothingAndChangesNothing) {
  EXPECT_EQ(queue->takeFirst().get(), nullptr);
  EXPECT_EQ(queue->count(), 0);
  queue->add("5", report("5"));
  EXPECT_NE(queue->takeFirst().get(), nullptr);
  EXPECT_EQ(queue->takeFirst().get(), nullptr);
}

TEST_F(ChatMsgQueue, TakingGivesTheQueuedReportEvenWhenItsOwnIDIsSpelledOtherwise) {
  const IPtr<ISKD_ChatMsgIDReceivedNotify> notification = report(" 77 ");
  queue->add(" 77 ", notification);
  // The queue files the entry under the trimmed ID, so "77" finds what was added as " 77 ".
  EXPECT_TRUE(queue->contains("77"));
  EXPECT_EQ(queue->takeFirst().get(), notification.get());
  EXPECT_FALSE(queue->contains("77"));
}

TEST_F(ChatMsgQueue, AnIDAlreadyQueuedIsRefusedWhateverItsLetterCase) {
  queue->add("AbC", report("AbC"));
  queue->add("\xC9t\xE9", report("\xC9t\xE9"));
  // Bytes C9 and E9 are the capital and small form of one letter in Windows-1252, so the last ID
  // matches only if case folding reaches beyond ASCII. " ABC " must be trimmed as well.
  for (const char* id : {"AbC", "abc", " ABC ", "\xE9T\xC9"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(raisedMessage<EStringListError>([&] { queue->add(id, report(id)); }),
              "String list does not allow duplicates");
  }
  EXPECT_EQ(queue->count(), 2) << "a refused add leaves the queue unchanged";
  EXPECT_TRUE(queue->contains("ABC"));
  EXPECT_TRUE(queue->contains("\xE9t\xE9"));
  // Only a whole ID matches, not the beginning of "AbC".
  EXPECT_FALSE(queue->contains("AB"));
  EXPECT_EQ(takeAll(), (std::vector<std::string>{"AbC", "\xC9t\xE9"}));
  queue->add("abc", report("abc"));
  EXPECT_TRUE(queue->contains("ABC")) << "a taken ID may come again";
}

TEST_F(ChatMsgQueue, RemoveTakesOneEntryOutAndRefusesAnUnknownID) {
  for (const char* id : {"1", "2", "3"}) queue->add(id, report(id));
  queue->remove("2");
  // The first remove already took "2" out, so the second finds nothing; the failure must leave "1"
  // and "3" in place.
  EXPECT_EQ(raisedMessage([&] { queue->remove("2"); }),
            "(TSkypeChatMsgReceivedNotifyCollection.remove) Unable to find a record with the chat "
            "ID: 2");
  EXPECT_EQ(takeAll(), (std::vector<std::string>{"1", "3"}));
}

TEST_F(ChatMsgQueue, TheHoldersChecksRefuseTheEntry) {
  struct Case {
    const char* id;
    bool withReport;
    const char* error;
  };
  // Two blanks count as empty because the ID is trimmed first. The second row has a good ID, so
  // only the missing report can cause its error.
  const Case cases[] = {
      {"  ", true, "(TSkypeChatMessageNotifyHolder.Create) The chat ID is empty."},
      {"8", false,
       "(TSkypeChatMessageNotifyHolder.Create) The chat message notification interface is "
       "unassigned."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(raisedMessage([&] { queue->add(c.id, c.withReport ? report(c.id) : nullptr); }),
              c.error);
  }
  EXPECT_EQ(queue->count(), 0);
  IPtr<TSkypeChatMessageNotifyHolder> holder(new TSkypeChatMessageNotifyHolder(" 8 ", report("8")));
  EXPECT_EQ(holder->getChatMessageID(), "8");
  EXPECT_EQ(holder->getName(), "TSkypeChatMessageNotifyHolder");
}

TEST_F(ChatMsgQueue, AHolderKeepsItsReportAliveUntilItIsTaken) {
  IPtr<ISKD_ChatMsgIDReceivedNotify> notification = report("31");
  ISKD_ChatMsgIDReceivedNotify* raw = notification.get();
  queue->add("31", notification);
  // From here the queue's holder has the only counted reference; raw does not count and serves
  // just to compare addresses.
  notification.reset();
  IPtr<ISKD_ChatMsgIDReceivedNotify> taken = queue->takeFirst();
  EXPECT_EQ(taken.get(), raw);
  EXPECT_EQ(taken->getChatMessageID(), "31");
}

TEST_F(ChatMsgQueue, OneThreadAddsWhileAnotherTakesAndEveryReportComesOutOnceInOrder) {
  constexpr int kReports = 500;
  std::atomic<bool> adding{true};
  // Needs no lock: only the taker writes it, and the test reads it after join.
  std::vector<std::string> taken;
  std::thread taker([&] {
    // The flag must be read before the count. Once it is false no add can follow, so a count of 0
    // is final; read the other way round, a last report could arrive between the two reads and be
    // left behind.
    while (adding.load() || queue->count() > 0)
      if (IPtr<ISKD_ChatMsgIDReceivedNotify> n = queue->takeFirst())
        taken.push_back(n->getChatMessageID());
  });
  for (int i = 0; i < kReports; ++i) queue->add(std::to_string(i), report(std::to_string(i)));
  adding.store(false);
  taker.join();
  ASSERT_EQ(taken.size(), size_t(kReports));
  // With the size already checked, a match at each index rules out lost, doubled and swapped
  // reports.
  for (int i = 0; i < kReports; ++i) EXPECT_EQ(taken[size_t(i)], std::to_string(i));
}

TEST(GlobalChatMsgQueue, IsMadeOnceAndNamedAsDesigned) {
  IPtr<ISkypeChatMsgReceivedNotifyCollection> first = getGlobalChatMsgReceivedNotifyCollection();
  ASSERT_NE(first.get(), nullptr);
  // Comparing addresses while first is still held shows that the second call made no new queue.
  EXPECT_EQ(getGlobalChatMsgReceivedNotifyCollection().get(), first.get());
  EXPECT_EQ(first->getName(), "TSkypeChatMsgReceivedNotifyCollection");
  EXPECT_EQ(ISkypeChatMsgReceivedNotifyCollection::IID,
            TGUID::Literal("{7DD635ED-37F5-432D-A44A-5C42E2CA5FC4}"));
}

}  // namespace
