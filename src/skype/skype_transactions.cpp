/*
 * Matches texts received from the Skype client against the replies that earlier commands still
 * wait for. A transaction gets its steps and requester first and then goes into the container,
 * which notes the opening tick. offerText hands each text to the open transactions in ID order,
 * and a transaction leaves the container when its last step takes a text, when removeExpired finds
 * its time run out or when removeByCommandID ends it. The container owns what it holds: offerText
 * deletes a completed transaction, while both remove methods pass ownership to the caller.
 */
#include "skype/skype_transactions.h"

#include <algorithm>

#include "plat/clock.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

// --- TSkypeTransaction ---

TSkypeTransaction::TSkypeTransaction(int32_t id, int32_t timeOutMs)
    : id_(id), timeOutMs_(timeOutMs > 0 ? timeOutMs : SKYPE_TRANSACTION_TIMEOUT_MS) {}

void TSkypeTransaction::SaveToString(std::string&) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  throw Exception("(TSkypeTransaction.SaveToString) Not implemented yet.");
}

void TSkypeTransaction::loadFromString(const std::string&) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  throw Exception("(TSkypeTransaction.loadFromString) Not implemented yet.");
}

bool TSkypeTransaction::isSameAs(TObjectContained* other) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::string mine;
  std::string theirs;
  SaveToString(mine);
  if (other) other->SaveToString(theirs);
  return mine == theirs;
}

// SaveToString raises before anything is returned, and the unique_ptr then frees the new object,
// so the failed call leaks nothing.
TObjectContained* TSkypeTransaction::clone() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  auto copy = std::make_unique<TSkypeTransaction>(id_, timeOutMs_);
  std::string text;
  SaveToString(text);
  copy->loadFromString(text);
  return copy.release();
}

void TSkypeTransaction::addStep(const std::string& name, int32_t stepValue,
                                const TDynamicStringArray& filter,
                                const IPtr<ISkypeData>& prototype) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Refusing nil here lets stepCompleted call the prototype without a check of its own.
  if (!prototype)
    throw Exception("(TSkypeTransaction.addStep) the Skype Data interface object can not be nil.");
  steps_.push_back(TSkypeTransactionStep{name, stepValue, prototype, filter});
}

void TSkypeTransaction::stepCompleted(const std::string& text, bool& completed,
                                      IPtr<ISkypeData>& parsed) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Both results are cleared before anything can raise, so a caller that catches an exception does
  // not see values left from an earlier text.
  parsed.reset();
  completed = false;
  // A transaction without steps counts as completed (0 >= 0) and raises on the first text offered,
  // so steps must be added before it goes into a container.
  if (isCompleted())
    throw Exception(
        "(TSkypeTransaction.stepCompleted) Transaction has been completed and should have been "
        "deleted.");
  const TSkypeTransactionStep& step = steps_[size_t(currentStep_)];
  // The step advances only after the parser has taken the text. A refusal or an exception leaves
  // currentStep_ as it was, and the same step is offered the next text.
  if (!step.prototype->parseNewData(text, step.filter)) return;
  parsed = step.prototype;
  ++currentStep_;
  // With two steps, the first accepted text moves currentStep_ from 0 to 1 and gives false; the
  // second moves it to 2 and gives true.
  completed = isCompleted();
}

const TSkypeTransactionStep& TSkypeTransaction::getStep(int32_t index) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (index < 0 || index >= getStepCount())
    throw Exception("(TSkypeTransaction.getStep) Invalid step index: " + IntToStr(index) + ".");
  return steps_[size_t(index)];
}

void TSkypeTransaction::setRequester(const std::string& commandID, const std::string& label,
                                     const std::string& sentText) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  commandID_ = commandID;
  label_ = label;
  sentText_ = sentText;
}

std::string TSkypeTransaction::getTimeOutText() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return "(TSkypeTransactions.removeExpired) No reply from Skype within " + IntToStr(timeOutMs_) +
         " ms to the command: " + sentText_ + " (transaction ID " + IntToStr(id_) + ").";
}

// --- TSkypeTransactions ---

void TSkypeTransactions::getKey(TObjectContained* object, std::string& key) {
  // The key must have the same form as the texts that findTransaction, offerText and extract look
  // up, which is IntToStr of the ID.
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  key = IntToStr(static_cast<TSkypeTransaction*>(object)->getID());
}

void TSkypeTransactions::add(TSkypeTransaction* transaction) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!transaction) throw Exception("(TSkypeTransactions.add) The transaction is unassigned.");
  // Both this check and the container's duplicate error come before ownership passes, so after an
  // exception the caller still has to free the transaction.
  if (getCount() >= SKYPE_MAX_OPEN_TRANSACTIONS)
    throw Exception("(TSkypeTransactions.add) There are already " +
                    IntToStr(SKYPE_MAX_OPEN_TRANSACTIONS) +
                    " open Skype transactions.  The transaction for the command is refused: " +
                    transaction->getSentText());
  TObjectContainer::add(transaction);
  // The waiting time starts here and not at construction. Opened at tick 1000 with 30000 ms, the
  // transaction expires once the clock reaches 31000. A refused transaction keeps its earlier
  // value.
  transaction->openedAt_ = plat::clock().ticks();
}

TSkypeTransaction* TSkypeTransactions::findTransaction(int32_t id) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return static_cast<TSkypeTransaction*>(findObject(IntToStr(id)));
}

// Builds a separate list of pointers, so the callers can take transactions out of the container
// while they walk it. The pointers are not owned and go stale once their transaction is deleted.
std::vector<TSkypeTransaction*> TSkypeTransactions::getTransactionsInIDOrder() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::vector<TSkypeTransaction*> open;
  open.reserve(size_t(getCount()));
  for (int i = 0; i < getCount(); ++i)
    open.push_back(static_cast<TSkypeTransaction*>(getObjectByNdx(i)));
  // The keys are text, and as text "10" sorts before "9", so the order is made from the numeric
  // IDs.
  std::sort(open.begin(), open.end(), [](const TSkypeTransaction* a, const TSkypeTransaction* b) {
    return a->getID() < b->getID();
  });
  return open;
}

bool TSkypeTransactions::offerText(const std::string& text, TSkypeTransactionMatch& match) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // An unmatched text leaves the caller with an empty match, whose ID is -1, and not with the
  // result of an earlier call.
  match = TSkypeTransactionMatch{};
  for (TSkypeTransaction* transaction : getTransactionsInIDOrder()) {
    bool completed = false;
    IPtr<ISkypeData> parsed;
    transaction->stepCompleted(text, completed, parsed);
    // A set parsed object is the sign of acceptance. completed cannot serve for that, as it is
    // also false when a step other than the last took the text.
    if (!parsed) continue;
    match.transactionID = transaction->getID();
    match.parsed = parsed;
    match.completed = completed;
    // The command ID and label are copied into the match before Delete, because the getters return
    // references into the transaction that Delete destroys.
    match.commandID = transaction->getCommandID();
    match.label = transaction->getLabel();
    if (completed) Delete(IntToStr(transaction->getID()));
    return true;
  }
  return false;
}

std::vector<std::unique_ptr<TSkypeTransaction>> TSkypeTransactions::removeExpired() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The clock is read once, so all transactions are judged against the same tick.
  const plat::Ticks now = plat::clock().ticks();
  std::vector<std::unique_ptr<TSkypeTransaction>> expired;
  for (TSkypeTransaction* transaction : getTransactionsInIDOrder())
    if (transaction->hasExpired(now)) expired.push_back(extract(transaction));
  return expired;
}

std::vector<std::unique_ptr<TSkypeTransaction>> TSkypeTransactions::removeByCommandID(
    const std::string& commandID) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::vector<std::unique_ptr<TSkypeTransaction>> removed;
  // Transactions that nobody in particular waits for have an empty command ID, and without this
  // return an empty argument would take all of them out.
  if (commandID.empty()) return removed;
  for (TSkypeTransaction* transaction : getTransactionsInIDOrder())
    if (transaction->getCommandID() == commandID) removed.push_back(extract(transaction));
  return removed;
}

// Turns the container's ownership into the returned unique_ptr. The entry is looked up by key each
// time, since earlier removals shift the indexes.
std::unique_ptr<TSkypeTransaction> TSkypeTransactions::extract(TSkypeTransaction* transaction) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  int index = 0;
  if (!entries().Find(IntToStr(transaction->getID()), index))
    throw Exception("(TSkypeTransactions.extract) There is no transaction with the ID: " +
                    IntToStr(transaction->getID()) + ".");
  entries().PutObject(index, nullptr);  // the list owns its objects: take this one out first
  entries().Delete(index);
  return std::unique_ptr<TSkypeTransaction>(transaction);
}
