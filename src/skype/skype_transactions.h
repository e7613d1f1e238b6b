#pragma once
// Skype transactions: the replies that one command sent to the Skype client is expected to
// produce, each as a parser object of its own and the sub-match values the reply must carry, so
// that the comm manager recognises the replies to its own commands before the general parsers
// see them. The container holds the open transactions of one comm manager under their IDs; it
// hands the received texts to them oldest first by number, ends each transaction by its last
// reply or by its time-out, and refuses more than SKYPE_MAX_OPEN_TRANSACTIONS open at once.
//
// GUI thread only (the comm manager's window thread): neither is locked. Nothing here sends,
// posts or tells anybody: the comm manager posts the replies and tells the requesters of the
// transactions that the container hands back expired.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/records/keyed_containers.h"
#include "plat/thread_checker.h"
#include "plat/ticks.h"
#include "transport/skype_interfaces.h"

// How long a transaction waits for its replies unless its command gives its own time-out.
inline constexpr int32_t SKYPE_TRANSACTION_TIMEOUT_MS = 30000;
// The most transactions open at once; the next one is refused.
inline constexpr int32_t SKYPE_MAX_OPEN_TRANSACTIONS = 200;

struct TSkypeTransactionStep {
  std::string name;       // empty in every use
  int32_t stepValue = 1;  // stored, not consulted by the matching
  IPtr<ISkypeData> prototype;
  TDynamicStringArray filter;  // sub-matches 1, 2, ...; "*" for any; may be empty
};

class TSkypeTransaction : public TObjectContained {
 public:
  RTL_CLASS_NAME(TSkypeTransaction, TObjectContained)
  // timeOutMs: how long it waits from being added to a container; 0 or less gives
  // SKYPE_TRANSACTION_TIMEOUT_MS.
  explicit TSkypeTransaction(int32_t id, int32_t timeOutMs = SKYPE_TRANSACTION_TIMEOUT_MS);

  // A transaction is never written, read or copied: these four raise their "Not implemented
  // yet." errors (isSameAs and clone through SaveToString).
  void SaveToString(std::string& text) override;
  void loadFromString(const std::string& text) override;
  bool isSameAs(TObjectContained* other) override;
  TObjectContained* clone() override;

  // Appends a step; a nil prototype raises "(TSkypeTransaction.addStep) the Skype Data interface
  // object can not be nil.".
  void addStep(const std::string& name, int32_t stepValue, const TDynamicStringArray& filter,
               const IPtr<ISkypeData>& prototype);
  // Offers a received text to the current step's prototype with the step's filter. When it
  // takes the text, parsed is that prototype itself and the transaction moves to its next step;
  // completed tells that it was the last. Otherwise parsed is nil and nothing changes. On a
  // completed transaction it raises "(TSkypeTransaction.stepCompleted) Transaction has been
  // completed and should have been deleted."; a parser's exception reaches the caller with the
  // step unchanged.
  void stepCompleted(const std::string& text, bool& completed, IPtr<ISkypeData>& parsed);

  int32_t getID() const { return id_; }
  int32_t getCurrentStep() const { return currentStep_; }
  int32_t getStepCount() const { return int32_t(steps_.size()); }
  // index outside 0..count-1 raises.
  const TSkypeTransactionStep& getStep(int32_t index) const;
  bool isCompleted() const { return currentStep_ >= getStepCount(); }

  // Who waits for it: the command ID the command was sent with (empty: nobody in particular),
  // the label of the operation that sent it and the text sent.
  void setRequester(const std::string& commandID, const std::string& label,
                    const std::string& sentText);
  const std::string& getCommandID() const { return commandID_; }
  const std::string& getLabel() const { return label_; }
  const std::string& getSentText() const { return sentText_; }

  int32_t getTimeOutMs() const { return timeOutMs_; }
  // The tick of the clock at which the container took it (0 before).
  plat::Ticks getOpenedAt() const { return openedAt_; }
  bool hasExpired(plat::Ticks now) const { return now - openedAt_ >= plat::Ticks(timeOutMs_); }
  // What its requester is told when it times out: "(TSkypeTransactions.removeExpired) No reply
  // from Skype within <ms> ms to the command: <sent text> (transaction ID <id>)."
  std::string getTimeOutText() const;

 private:
  friend class TSkypeTransactions;

  int32_t id_;
  int32_t timeOutMs_;
  std::vector<TSkypeTransactionStep> steps_;
  int32_t currentStep_ = 0;
  std::string commandID_;
  std::string label_;
  std::string sentText_;
  plat::Ticks openedAt_ = 0;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

// What a received text found among the open transactions.
struct TSkypeTransactionMatch {
  int32_t transactionID = -1;
  IPtr<ISkypeData> parsed;  // the prototype of the step that took the text
  bool completed = false;   // its last step: the transaction has left the container
  std::string commandID;
  std::string label;
};

class TSkypeTransactions : public TObjectContainer {
 public:
  RTL_CLASS_NAME(TSkypeTransactions, TObjectContainer)
  TSkypeTransactions() : TObjectContainer(nullptr) {}

  // The ID as decimal text.
  void getKey(TObjectContained* object, std::string& key) override;

  // Takes ownership and notes the clock's current tick as the transaction's opening. With
  // SKYPE_MAX_OPEN_TRANSACTIONS already open it raises "(TSkypeTransactions.add) There are
  // already 200 open Skype transactions.  The transaction for the command is refused: " + the
  // sent text; a present ID raises the container's duplicate error. Refused, the object stays
  // the caller's.
  void add(TSkypeTransaction* transaction);
  // nullptr when absent.
  TSkypeTransaction* findTransaction(int32_t id);
  // The open transactions oldest first by number (9 before 10).
  std::vector<TSkypeTransaction*> getTransactionsInIDOrder() const;

  // Offers the text to the open transactions oldest first by number; the first whose current
  // step takes it stops the search. A transaction whose last step took it is deleted before
  // this returns (the parsed object lives on in the match). False when none took it. A
  // parser's exception ends the search and reaches the caller.
  bool offerText(const std::string& text, TSkypeTransactionMatch& match);

  // Takes out of the container, oldest first by number, every transaction whose time-out has
  // run out by the clock's current tick; the caller tells their requesters and frees them.
  std::vector<std::unique_ptr<TSkypeTransaction>> removeExpired();
  // Takes out the transactions of the command ID (compared exactly; an empty ID takes none),
  // oldest first: the comm manager ends them when the client answers that command with an
  // error, which no step expects.
  std::vector<std::unique_ptr<TSkypeTransaction>> removeByCommandID(const std::string& commandID);

 private:
  std::unique_ptr<TSkypeTransaction> extract(TSkypeTransaction* transaction);
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
