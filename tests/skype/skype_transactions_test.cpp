/*
 * Checks how replies from Skype are matched to the commands that wait for them. A transaction
 * holds steps, each with a filter and a prototype parser, and a reply that fits the current step
 * moves it on by one. The container offers a text to its open transactions in ID order, gives it
 * to the first that takes it and drops that transaction once its last step is done. Transactions
 * also leave by key, by timeout or by the command ID of their requester. The container tests run
 * on virtual time, so timeouts are exact to the millisecond.
 */
#include "skype/skype_transactions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "skype/skype_call_parsers.h"
#include "skype/skype_simple_parsers.h"
#include "skype/support/parsed_text.h"

namespace {

// A transaction with one echo step: the whole reply must equal the command.
std::unique_ptr<TSkypeTransaction> echoTransaction(int32_t id, const std::string& command,
                                                   int32_t timeOutMs = 0) {
  // A timeOutMs of 0 stands for the default, which the timeout test below measures as 30000 ms.
  auto transaction = std::make_unique<TSkypeTransaction>(id, timeOutMs);
  transaction->addStep("", 1, {command}, IPtr<ISkypeData>(new TSKD_SimpleCommand(command)));
  transaction->setRequester("", "test", command);
  return transaction;
}

// A transaction that takes any status of the call.
std::unique_ptr<TSkypeTransaction> callStatusTransaction(int32_t id, const std::string& callID) {
  // The first filter entry pins the call and "*" lets any status through: with callID "5", both
  // ROUTING and FINISHED are taken, but nothing about call 6.
  auto transaction = std::make_unique<TSkypeTransaction>(id);
  transaction->addStep("", 1, {callID, "*"}, IPtr<ISkypeData>(new TSKD_CallStatus()));
  return transaction;
}

// release() hands each transaction over to the container, which owns it from then on.
void addAll(TSkypeTransactions& container, std::vector<std::unique_ptr<TSkypeTransaction>> list) {
  for (auto& transaction : list) container.add(transaction.release());
}

std::vector<int32_t> idsOf(const std::vector<TSkypeTransaction*>& transactions) {
  std::vector<int32_t> ids;
  for (const TSkypeTransaction* t : transactions) ids.push_back(t->getID());
  return ids;
}

TEST(SkypeTransaction, StepsAdvanceOnlyInOrder) {
  // Starting video: the echo first, then the video status of that call.
  TSkypeTransaction transaction(4);
  transaction.addStep("", 1, {"ALTER CALL 5 START_VIDEO_SEND"},
                      IPtr<ISkypeData>(new TSKD_SimpleCommand("ALTER CALL 5 START_VIDEO_SEND")));
  transaction.addStep("", 1, {"5"}, IPtr<ISkypeData>(new TSKD_CallVideoStatus()));
  // Starting from true makes the check for false after the first step meaningful: the call itself
  // has to clear the flag.
  bool completed = true;
  IPtr<ISkypeData> parsed;

  transaction.stepCompleted("CALL 5 VIDEO_SEND_STATUS STARTING", completed, parsed);
  EXPECT_FALSE(parsed) << "a later step is not tried before the earlier one matched";
  EXPECT_EQ(transaction.getCurrentStep(), 0);

  transaction.stepCompleted("#77 ALTER CALL 5 START_VIDEO_SEND", completed, parsed);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsedText(*parsed), "TSKD_SimpleCommand #77: text=ALTER CALL 5 START_VIDEO_SEND");
  EXPECT_FALSE(completed);
  // No copy is made, so whoever keeps the parsed object shares it with the step. The command ID 77
  // was read into that same object.
  EXPECT_EQ(parsed.get(), transaction.getStep(0).prototype.get()) << "the prototype itself";

  // The filter names only the call, so the video status is left free, but a reply about call 6
  // neither matches nor moves the step.
  transaction.stepCompleted("CALL 6 VIDEO_SEND_STATUS STARTING", completed, parsed);
  EXPECT_FALSE(parsed) << "another call's video status";
  transaction.stepCompleted("CALL 5 VIDEO_SEND_STATUS STARTING", completed, parsed);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsedText(*parsed), "TSKD_CallVideoStatus: call=5 videoSend=STARTING");
  EXPECT_TRUE(completed);
  EXPECT_TRUE(transaction.isCompleted());

  // A finished transaction raises on any further text, even one that could match nothing, so its
  // holder has to remove it as soon as completed is reported.
  EXPECT_EQ(raisedMessage([&] { transaction.stepCompleted("anything", completed, parsed); }),
            "(TSkypeTransaction.stepCompleted) Transaction has been completed and should have "
            "been deleted.");
}

TEST(SkypeTransaction, FiltersCompareEveryByteExactly) {
  // Names with bytes of 0x80 and above: a filter entry that differs only in letter case
  // ("\xE9" and "\xC9" are one letter in two cases) rejects the reply.
  struct FilterCase {
    std::string text;
    bool taken;
  };
  // A leading command ID such as "#5 " is not part of the comparison. A trailing space or a
  // missing last byte is enough to refuse the reply.
  const FilterCase cases[] = {
      {"OPEN IM Ren\xE9", true},  {"#5 OPEN IM Ren\xE9", true}, {"OPEN IM REN\xC9", false},
      {"OPEN IM Ren\xC9", false}, {"OPEN IM Ren\xE9 ", false},  {"OPEN IM Ren", false},
  };
  for (const FilterCase& c : cases) {
    // Each case needs a fresh transaction, because one that took its reply is completed and would
    // raise on the next text.
    auto transaction = echoTransaction(1, "OPEN IM Ren\xE9");
    bool completed = false;
    IPtr<ISkypeData> parsed;
    transaction->stepCompleted(c.text, completed, parsed);
    EXPECT_EQ(bool(parsed), c.taken) << c.text;
    EXPECT_EQ(completed, c.taken) << c.text;
  }
}

// The step may advance only after its parser has succeeded. The bad version raises and leaves step
// 0 current, so the good version that follows still completes the transaction.
TEST(SkypeTransaction, AParserExceptionLeavesTheStepAsItWas) {
  TSkypeTransaction transaction(0);
  transaction.addStep("", 1, {}, IPtr<ISkypeData>(new TSKD_SkypeVersion()));
  bool completed = false;
  IPtr<ISkypeData> parsed;
  EXPECT_NE(
      raisedMessage([&] { transaction.stepCompleted("SKYPEVERSION x.y", completed, parsed); }),
      "<no exception>");
  EXPECT_EQ(transaction.getCurrentStep(), 0);
  transaction.stepCompleted("SKYPEVERSION 4.2.0.187", completed, parsed);
  EXPECT_TRUE(completed);
}

TEST(SkypeTransaction, RefusalsAndTheOperationsThatAreNotThere) {
  TSkypeTransaction transaction(3);
  // A step without a parser is refused when it is added, not later when a reply arrives.
  EXPECT_EQ(raisedMessage([&] { transaction.addStep("", 1, {}, nullptr); }),
            "(TSkypeTransaction.addStep) the Skype Data interface object can not be nil.");
  std::string text;
  EXPECT_EQ(raisedMessage([&] { transaction.SaveToString(text); }),
            "(TSkypeTransaction.SaveToString) Not implemented yet.");
  EXPECT_EQ(raisedMessage([&] { transaction.loadFromString("x"); }),
            "(TSkypeTransaction.loadFromString) Not implemented yet.");
  // isSameAs and clone raise the message that carries the name of SaveToString, and the comparison
  // is on the exact text.
  EXPECT_EQ(raisedMessage([&] { transaction.isSameAs(&transaction); }),
            "(TSkypeTransaction.SaveToString) Not implemented yet.");
  EXPECT_EQ(raisedMessage([&] { delete transaction.clone(); }),
            "(TSkypeTransaction.SaveToString) Not implemented yet.");
}

TEST(SkypeTransactions, TwelveOpenTransactionsAreVisitedInNumberOrder) {
  hubtest::VirtualTime time;
  TSkypeTransactions container;
  std::vector<std::unique_ptr<TSkypeTransaction>> list;
  // The IDs go in shuffled and reach two digits on purpose: sorted as text, 10 and 11 would come
  // before 2.
  for (int32_t id : {11, 3, 10, 0, 9, 1, 2, 8, 4, 7, 5, 6})
    list.push_back(callStatusTransaction(id, "5"));
  addAll(container, std::move(list));
  EXPECT_EQ(idsOf(container.getTransactionsInIDOrder()),
            (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

  // Every one of them takes the text: each text goes to the oldest still open.
  std::vector<int32_t> takers;
  TSkypeTransactionMatch match;
  // Each accepted offer completes one transaction and removes it, so the thirteenth offer finds
  // the container empty and ends the loop.
  while (container.offerText("CALL 5 STATUS ROUTING", match)) {
    EXPECT_TRUE(match.completed);
    takers.push_back(match.transactionID);
  }
  EXPECT_EQ(takers, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(container.getCount(), 0);
}

// Transaction 2 has the lowest ID but waits for call 6, so it is passed over. Of the two that wait
// for call 5, number 9 goes before 10, although "10" sorts first as text.
TEST(SkypeTransactions, AReplyMatchingTwoOpenTransactionsGoesToTheOlder) {
  hubtest::VirtualTime time;
  TSkypeTransactions container;
  std::vector<std::unique_ptr<TSkypeTransaction>> list;
  list.push_back(callStatusTransaction(10, "5"));
  list.push_back(callStatusTransaction(2, "6"));
  list.push_back(callStatusTransaction(9, "5"));
  list.back()->setRequester("req-9", "TSkypeCommManager.setCallStatus", "SET CALL 5 STATUS X");
  addAll(container, std::move(list));

  TSkypeTransactionMatch match;
  ASSERT_TRUE(container.offerText("#req-9 CALL 5 STATUS FINISHED", match));
  EXPECT_EQ(match.transactionID, 9);
  EXPECT_TRUE(match.completed);
  EXPECT_EQ(match.commandID, "req-9");
  EXPECT_EQ(match.label, "TSkypeCommManager.setCallStatus");
  ASSERT_TRUE(match.parsed);
  EXPECT_EQ(parsedText(*match.parsed), "TSKD_CallStatus #req-9: call=5 status=FINISHED");
  EXPECT_EQ(idsOf(container.getTransactionsInIDOrder()), (std::vector<int32_t>{2, 10}));

  ASSERT_TRUE(container.offerText("CALL 5 STATUS FINISHED", match));
  EXPECT_EQ(match.transactionID, 10);
  // A refused offer also resets the match, to ID -1 and no parsed object, so a match that is used
  // again never shows the previous taker.
  EXPECT_FALSE(container.offerText("CALL 5 STATUS FINISHED", match));
  EXPECT_EQ(match.transactionID, -1);
  EXPECT_FALSE(match.parsed);
  EXPECT_EQ(idsOf(container.getTransactionsInIDOrder()), (std::vector<int32_t>{2}));
}

TEST(SkypeTransactions, AnUnfinishedTransactionStaysOpenAfterItsFirstStep) {
  hubtest::VirtualTime time;
  TSkypeTransactions container;
  auto transaction = echoTransaction(0, "ALTER CALL 5 START_VIDEO_SEND");
  transaction->addStep("", 1, {"5"}, IPtr<ISkypeData>(new TSKD_CallVideoStatus()));
  container.add(transaction.release());
  TSkypeTransactionMatch match;
  // The return value says only that some transaction took the text. Whether that transaction is
  // finished and gone is told by match.completed.
  ASSERT_TRUE(container.offerText("ALTER CALL 5 START_VIDEO_SEND", match));
  EXPECT_FALSE(match.completed);
  EXPECT_EQ(container.getCount(), 1);
  ASSERT_TRUE(container.offerText("CALL 5 VIDEO_SEND_STATUS STARTING", match));
  EXPECT_TRUE(match.completed);
  EXPECT_EQ(container.getCount(), 0);
  // The parsed object outlives its transaction.
  EXPECT_EQ(parsedText(*match.parsed), "TSKD_CallVideoStatus: call=5 videoSend=STARTING");
}

TEST(SkypeTransactions, KeysAreTheIDsAsDecimalText) {
  hubtest::VirtualTime time;
  TSkypeTransactions container;
  // The list is filled by push_back because an initializer list can only be copied from, and a
  // unique_ptr cannot be copied.
  addAll(container, [] {
    std::vector<std::unique_ptr<TSkypeTransaction>> list;
    list.push_back(echoTransaction(9, "FOCUS"));
    list.push_back(echoTransaction(10, "FOCUS"));
    return list;
  }());
  EXPECT_TRUE(container.findTransaction(9));
  EXPECT_FALSE(container.findTransaction(8));
  container.Delete("9");
  EXPECT_EQ(idsOf(container.getTransactionsInIDOrder()), (std::vector<int32_t>{10}));
  EXPECT_EQ(raisedMessage([&] { container.Delete("9"); }),
            "(TObjectContainer.delete) There is no object with the ID: 9.");
  auto duplicate = echoTransaction(10, "FOCUS");
  // get() instead of release(): a refused add takes no ownership, so the test still has to free
  // the duplicate.
  EXPECT_EQ(raisedMessage([&] { container.add(duplicate.get()); }),
            "String list does not allow duplicates");
  EXPECT_EQ(container.getCount(), 1);
}

TEST(SkypeTransactions, HoldsAtMostTwoHundredOpen) {
  hubtest::VirtualTime time;
  TSkypeTransactions container;
  // IDs 0 to 199 fill the container to its limit, all waiting for the same text.
  for (int32_t id = 0; id < SKYPE_MAX_OPEN_TRANSACTIONS; ++id)
    container.add(echoTransaction(id, "GET AUDIO_IN").release());
  auto refused = echoTransaction(200, "FOCUS");
  EXPECT_EQ(raisedMessage([&] { container.add(refused.get()); }),
            "(TSkypeTransactions.add) There are already 200 open Skype transactions.  The "
            "transaction for the command is refused: FOCUS");
  EXPECT_EQ(container.getCount(), 200);
  EXPECT_FALSE(container.findTransaction(200));

  TSkypeTransactionMatch match;
  // All 200 would take this reply. It goes to ID 0, which completes and frees the one place that
  // the refused transaction then gets.
  ASSERT_TRUE(container.offerText("GET AUDIO_IN", match));
  EXPECT_EQ(match.transactionID, 0);
  container.add(refused.release());  // room again
  EXPECT_EQ(container.getCount(), 200);
}

TEST(SkypeTransactions, TimedOutTransactionsLeaveTheContainerOldestFirst) {
  hubtest::VirtualTime time;
  TSkypeTransactions container;
  container.add(echoTransaction(10, "GET AUDIO_OUT").release());  // the default 30 s
  container.add(echoTransaction(9, "FOCUS", 5000).release());
  time->advance(1000);
  auto late = echoTransaction(11, "GET VIDEO_IN", 4000);
  late->setRequester("req-11", "TSkypeCommManager.doSimpleCommand", "#req-11 GET VIDEO_IN");
  container.add(late.release());

  // Number 9 started at 0 with 5000 ms and number 11 at 1000 with 4000 ms, so both fall due at
  // 5000. The clock now stands at 4999, where nothing may expire yet.
  time->advance(3999);
  EXPECT_TRUE(container.removeExpired().empty());
  time->advance(1);
  {
    auto expired = container.removeExpired();  // 9 at 5000 ms and 11 at 4000 ms
    ASSERT_EQ(expired.size(), 2u);
    EXPECT_EQ(expired[0]->getID(), 9);
    EXPECT_EQ(expired[1]->getID(), 11);
    EXPECT_EQ(expired[1]->getCommandID(), "req-11");
    EXPECT_EQ(expired[1]->getTimeOutText(),
              "(TSkypeTransactions.removeExpired) No reply from Skype within 4000 ms to the "
              "command: #req-11 GET VIDEO_IN (transaction ID 11).");
  }
  EXPECT_EQ(idsOf(container.getTransactionsInIDOrder()), (std::vector<int32_t>{10}));
  TSkypeTransactionMatch match;
  EXPECT_FALSE(container.offerText("FOCUS", match)) << "an expired transaction takes no reply";

  // This brings the clock to 29999, one millisecond short of the default timeout of number 10.
  time->advance(30000 - 5000 - 1);
  EXPECT_TRUE(container.removeExpired().empty());
  time->advance(1);
  EXPECT_EQ(container.removeExpired().size(), 1u);
  EXPECT_EQ(container.getCount(), 0);
}

// Several transactions may share one command ID, and an error reply ends them all, returned in ID
// order. An empty ID selects nothing.
TEST(SkypeTransactions, AnErrorReplyEndsTheTransactionsOfItsCommandID) {
  hubtest::VirtualTime time;
  TSkypeTransactions container;
  for (int32_t id : {4, 5, 6}) {
    auto transaction = echoTransaction(id, "GET AUDIO_IN");
    transaction->setRequester(id == 6 ? "req-b" : "req-a", "l", "#x GET AUDIO_IN");
    container.add(transaction.release());
  }
  EXPECT_TRUE(container.removeByCommandID("").empty());
  EXPECT_TRUE(container.removeByCommandID("REQ-A").empty()) << "compared exactly";
  const auto removed = container.removeByCommandID("req-a");
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[0]->getID(), 4);
  EXPECT_EQ(removed[1]->getID(), 5);
  EXPECT_EQ(idsOf(container.getTransactionsInIDOrder()), (std::vector<int32_t>{6}));
}

// The container belongs to the comm manager's thread: another thread's call stops the program.
TEST(SkypeTransactionsThreadRule, AnOperationOffItsThreadStopsTheProgram) {
  // The threadsafe style runs the test binary afresh for the child process instead of going on
  // from a bare fork, which is unreliable once threads are involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The container is made inside the statement, so it belongs to the child's main thread. No call
  // comes before the add, so the owner must already be known from construction.
  EXPECT_DEATH(
      {
        TSkypeTransactions container;
        std::thread other([&] { container.add(echoTransaction(1, "FOCUS").release()); });
        other.join();
      },
      "add called on thread [0-9]+, not on its owner thread");
}

}  // namespace
