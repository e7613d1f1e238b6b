// The comm manager's command operations: each takes its plan from the command set, checks what
// needs the comm manager's state (the call collection, the main stream), and sends the plan by
// its way, opening its transaction before the command is queued. GUI thread.
#include "plat/messages.h"
#include "rtl/exception.h"
#include "skype/skype_call_objects.h"
#include "skype/skype_comm_manager.h"
#include "skype/skype_command_set.h"
#include "skype/skype_transactions.h"
#include "transport/port_records.h"

using CS = TSkypeCommandSet;

// Commands are sent from the GUI thread only: another thread's send stops the program.
void TSkypeCommManager::checkSendingThread() { HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_); }

// Carries out a plan built by the command set, and is the one route to the client for the
// operations below. A throw from the thread check, the transaction collection or the send leaves
// the caller's sentText as it was, because that string is assigned only in the last statement.
void TSkypeCommManager::runPlan(const TSkypeCommandPlan& plan, std::string* sentText) {
  // Comes first so that a call from the wrong thread stops before the log, the transaction counter
  // or the collection is touched.
  checkSendingThread();
  // Logged ahead of the send, so the diagnostic is on record even when the send then throws. An
  // empty diagnostic means the plan has nothing to log.
  if (!plan.diagnostic.empty()) postLogDiagnostic(plan.diagnostic);
  // The plan is const, so the send works with this copy. Whatever the copy holds after the switch
  // is what the caller gets back.
  std::string sent = plan.sentText;
  switch (plan.way) {
    // The direct way opens no transaction and posts no command result; the caller learns of the
    // send only through sentText.
    case sswDirect: SendSkypeCommand(plan.commandID, plan.command, sent); break;
    // Simple and transaction plans share one path here; what differs between them lies in the
    // transaction that the plan's own newTransaction builds.
    case sswSimple:
    case sswTransaction: {
      // Refused (too many open), the transaction is freed here and nothing is sent.
      std::unique_ptr<TSkypeTransaction> transaction = plan.newTransaction(nextTransactionID_++);
      // The number is used up before add can refuse. With nextTransactionID_ at 7, a refused
      // transaction takes 7 and the next attempt gets 8, so gaps in the numbers are normal and a
      // number is not reused after a refusal.
      transactions_->add(transaction.get());
      // Ownership passes to the collection only once add has returned. Releasing earlier would
      // leak the transaction when add throws, and leaving this out would delete an object the
      // collection still points to.
      transaction.release();
      SendSkypeCommand(plan.commandID, plan.command, sent);
      // Reached only when the send has not thrown, which is why success is posted as a plain true
      // with an empty text beside it.
      postSkypeSendCommandResult(plan.label, sent, "", true);
      break;
    }
    // Passes the plan's finished text straight on, without the command ID and command as separate
    // arguments. The local copy is not involved, so a returned text equals plan.sentText.
    case sswAtOnce: doSendQueuedCommand(plan.sentText); break;
    // Nothing goes to the client, yet the plan's diagnostic has been logged and its text can still
    // be returned below.
    case sswNothing: break;
  }
  // Both conditions count: callers with no use for the text pass a null pointer, and a plan can
  // withhold its text. In the second case the caller's string keeps its old contents and is not
  // cleared, so it should not be read as proof of a send.
  if (sentText && plan.returnsSentText) *sentText = sent;
}

// Looks a call up by ID for operations that must read or change its object. It never returns null:
// an unknown ID raises an exception whose text names the operation, so callers can use the result
// without a test.
IPtr<ISkypeCallObject> TSkypeCommManager::callObjectFor(const std::string& operation,
                                                        int32_t callID) {
  IPtr<ISkypeCallObject> call;
  // The collection reports a missing call by leaving the pointer null, so the test on the next
  // line is what turns an unknown ID into an error.
  activeCalls_->getCallObject(callID, call);
  if (!call) throw Exception(CS::invalidCallIDText(operation, callID));
  return call;
}

// Returns a copy of the current call's main stream ID, or raises when that stream is not ready.
// The caller passes the function that words the error, so the message fits the operation while the
// readiness test stays in one place.
TSkypeApplicationStreamIDRec TSkypeCommManager::mainStreamOrRaise(
    std::string (*notReadyText)(const std::string&)) {
  std::string reason;
  // The readiness test fills in reason, which the caller's function then works into the message.
  if (!isMainAP2APStreamReady(reason)) throw Exception(notReadyText(reason));
  return currentCall_.mainAppStreamID;
}

// --- calls ---

void TSkypeCommManager::cmdCallSkypeUser(const std::string& partnerHandle,
                                         const std::string& commandID) {
  // The null pointer means this operation gives no sent text back, even if the plan would allow
  // it.
  runPlan(CS::cmdCallSkypeUser(partnerHandle, commandID), nullptr);
}

void TSkypeCommManager::cmdAnswerCall(int32_t callID, const std::string& commandID) {
  // The call ID goes to the command set without a lookup in activeCalls_, so a call missing from
  // the collection is not refused at this point.
  runPlan(CS::cmdAnswerCall(callID, commandID), nullptr);
}

// Ends a call and then logs who asked for it. An ID missing from the collection does not hold the
// command back; membership only affects the wording of the diagnostic, and callerLabel is used
// there alone.
void TSkypeCommManager::cmdEndCall(const std::string& callerLabel, int32_t callID,
                                   const std::string& commandID, std::string& sentText) {
  runPlan(CS::cmdEndCall(callID, commandID), &sentText);
  // Membership is read after the plan has run, so the log shows the collection as it stands after
  // the send. If the plan throws, this diagnostic is not written.
  postLogDiagnostic(
      CS::cmdEndCallDiagnostic(callerLabel, callID, activeCalls_->isCallMember(callID)));
}

// Only asks the question. On return sentText holds the text of the request, when the plan returns
// it, and not the partner's handle; the same holds for the other query operations below.
void TSkypeCommManager::cmdGetCallPartnerHandle(int32_t callID, const std::string& commandID,
                                                std::string& sentText) {
  runPlan(CS::cmdGetCallPartnerHandle(callID, commandID), &sentText);
}

void TSkypeCommManager::cmdGetCallType(int32_t callID, const std::string& commandID,
                                       std::string& sentText) {
  runPlan(CS::cmdGetCallType(callID, commandID), &sentText);
}

void TSkypeCommManager::cmdGetCallVideoStatus(int32_t callID, const std::string& commandID,
                                              std::string& sentText) {
  runPlan(CS::cmdGetCallVideoStatus(callID, commandID), &sentText);
}

// Puts the question to the client and does not read activeCalls_, so the manager's own collection
// plays no part in the request.
void TSkypeCommManager::getActiveCallsList(const std::string& commandID, std::string& sentText) {
  runPlan(CS::getActiveCallsList(commandID), &sentText);
}

// The call object is neither looked up nor changed, so no video state is recorded here when the
// command goes out.
void TSkypeCommManager::startSendingVideo(int32_t callID, const std::string& commandID,
                                          std::string& sentText) {
  runPlan(CS::startSendingVideo(callID, commandID), &sentText);
}

void TSkypeCommManager::stopSendingVideo(int32_t callID, const std::string& commandID,
                                         std::string& sentText) {
  runPlan(CS::stopSendingVideo(callID, commandID), &sentText);
}

// Points the call's incoming audio at a local port. The order matters: the port is checked, then
// the call is found, and only then is the call object changed, so an unknown call ID raises before
// a port is searched for or a command sent.
void TSkypeCommManager::connectSkypeToPort_incomingaudio(int32_t callID,
                                                         const std::string& commandID, int32_t port,
                                                         std::string& sentText) {
  CS::checkPortNumber_incomingaudio(port);
  IPtr<ISkypeCallObject> call = callObjectFor("connectSkypeToPort_incomingaudio", callID);
  // A port of 0 asks for a free one. If the search finds 5000, the object stores 5000 and the
  // command names 5000; a given port of 6000 is stored as it is and no search is made.
  call->setPortNumber_incomingaudio(port == 0 ? findOpenPortForServerSocket() : port);
  // The port is read back from the call object and not taken from the parameter, which may still
  // be 0. This keeps the command and the stored number the same.
  runPlan(
      CS::connectSkypeToPort_incomingaudio(callID, commandID, call->getPortNumber_incomingaudio()),
      &sentText);
}

// The same steps for the other direction. Outgoing audio has its own port number in the call
// object, so connecting it leaves the incoming one alone and a call can hold both.
void TSkypeCommManager::connectSkypeToPort_outgoingaudio(int32_t callID,
                                                         const std::string& commandID, int32_t port,
                                                         std::string& sentText) {
  CS::checkPortNumber_outgoingaudio(port);
  IPtr<ISkypeCallObject> call = callObjectFor("connectSkypeToPort_outgoingaudio", callID);
  // Must come before the plan is built, because the plan takes its port from the object. With port
  // 0 the parameter stays 0 and only the object knows the number that was found.
  call->setPortNumber_outgoingaudio(port == 0 ? findOpenPortForServerSocket() : port);
  runPlan(
      CS::connectSkypeToPort_outgoingaudio(callID, commandID, call->getPortNumber_outgoingaudio()),
      &sentText);
}

// Needs no call object and leaves the call's stored port numbers as they are.
void TSkypeCommManager::playWaveFileToRemote(const std::string& filePath, int32_t callID,
                                             const std::string& commandID, std::string& sentText) {
  runPlan(CS::playWaveFileToRemote(filePath, callID, commandID), &sentText);
}

void TSkypeCommManager::setSkypeInputAudioToDefault(int32_t callID, const std::string& commandID,
                                                    std::string& sentText) {
  // Input and outgoing belong together: what the client takes as input is the audio going out to
  // the partner. Storing 0 drops the number that connectSkypeToPort_outgoingaudio recorded, and an
  // unknown call ID raises here before anything is sent.
  callObjectFor("setSkypeInputAudioToDefault", callID)->setPortNumber_outgoingaudio(0);
  runPlan(CS::setSkypeInputAudioToDefault(callID, commandID), &sentText);
}

void TSkypeCommManager::setSkypeOutputAudioToDefault(int32_t callID, const std::string& commandID,
                                                     std::string& sentText) {
  // The counterpart for sound from the partner: the client's output matches the incoming audio
  // port. Swapping the two setters would clear the number of the direction that is still
  // connected.
  callObjectFor("setSkypeOutputAudioToDefault", callID)->setPortNumber_incomingaudio(0);
  runPlan(CS::setSkypeOutputAudioToDefault(callID, commandID), &sentText);
}

// --- application-to-application streams ---

void TSkypeCommManager::createSkypeApplication(const std::string& application,
                                               const std::string& commandID,
                                               std::string& sentText) {
  runPlan(CS::createSkypeApplication(application, commandID), &sentText);
}

void TSkypeCommManager::getStreamsList(const std::string& application, const std::string& commandID,
                                       std::string& sentText) {
  runPlan(CS::getStreamsList(application, commandID), &sentText);
}

// The new stream's ID is not available on return, since only the request's text can come back
// through sentText.
void TSkypeCommManager::connectToRemoteApplication(const std::string& application,
                                                   const std::string& partnerHandle,
                                                   const std::string& commandID,
                                                   std::string& sentText) {
  runPlan(CS::connectToRemoteApplication(application, partnerHandle, commandID), &sentText);
}

void TSkypeCommManager::disconnectApplicationStream(const std::string& callerLabel,
                                                    const TSkypeApplicationStreamIDRec& stream,
                                                    const std::string& commandID,
                                                    std::string& sentText) {
  // Here callerLabel goes into the plan itself, unlike in cmdEndCall, where it serves a separate
  // diagnostic after the send.
  runPlan(CS::disconnectApplicationStream(callerLabel, stream, commandID), &sentText);
}

void TSkypeCommManager::readApplicationStream(const TSkypeApplicationStreamIDRec& stream,
                                              const std::string& commandID, std::string& sentText) {
  runPlan(CS::readApplicationStream(stream, commandID), &sentText);
  // Counts read requests, not data received. It follows the plan so that a request that throws is
  // not counted.
  ++streamReadCount_;
}

// Reads from the current call's main stream. The stream is looked up while the plan's argument is
// being evaluated, so when it is not ready the exception comes before any logging or sending, and
// the read count stays put.
void TSkypeCommManager::readMainApplicationStream() {
  runPlan(CS::readMainApplicationStream(mainStreamOrRaise(&CS::readMainNotReadyText)), nullptr);
  ++streamReadCount_;
}

void TSkypeCommManager::writeApplicationStream(const TSkypeApplicationStreamIDRec& stream,
                                               const std::string& data,
                                               const std::string& commandID,
                                               std::string& sentText) {
  runPlan(CS::writeApplicationStream(stream, data, commandID), &sentText);
  // One step for each write that got through runPlan, whatever the length of the data. Writes to
  // the main stream add to the same counter.
  ++streamWriteCount_;
}

void TSkypeCommManager::writeMainApplicationStream(const std::string& data,
                                                   const std::string& commandID,
                                                   std::string& sentText) {
  // The stream ID is fetched anew for each write, so the data follows currentCall_ if the main
  // stream has changed since the last one.
  runPlan(CS::writeMainApplicationStream(mainStreamOrRaise(&CS::writeMainNotReadyText), data,
                                         commandID),
          &sentText);
  ++streamWriteCount_;
}

void TSkypeCommManager::sendDatagram(const TSkypeApplicationStreamIDRec& stream,
                                     const std::string& data, const std::string& commandID,
                                     std::string& sentText) {
  runPlan(CS::sendDatagram(stream, data, commandID), &sentText);
  // Datagrams have a counter of their own, shared with sendMainDatagram; streamWriteCount_ does
  // not include them.
  ++datagramCount_;
}

void TSkypeCommManager::sendMainDatagram(const std::string& data, const std::string& commandID,
                                         std::string& sentText) {
  // The length is checked before the stream, so data refused for its length is refused whether or
  // not the main stream is ready. sendDatagram makes no such check at this level.
  CS::checkMainDatagramLength(data);
  runPlan(
      CS::sendMainDatagram(mainStreamOrRaise(&CS::sendMainDatagramNotReadyText), data, commandID),
      &sentText);
  ++datagramCount_;
}

void TSkypeCommManager::deleteSkypeApplication(const std::string& application,
                                               const std::string& commandID,
                                               std::string& sentText) {
  runPlan(CS::deleteSkypeApplication(application, commandID), &sentText);
}

// A ping travels over the main stream but leaves the stream and datagram counters alone, so those
// reflect the other operations only. It takes no command ID from the caller.
void TSkypeCommManager::sendPingRequest() {
  runPlan(CS::sendPingRequest(mainStreamOrRaise(&CS::pingNotReadyText)), nullptr);
}

// The answering side of the ping. It shares its not-ready text with sendPingRequest, so the error
// message alone does not tell which of the two failed.
void TSkypeCommManager::sendPingResult() {
  runPlan(CS::sendPingResult(mainStreamOrRaise(&CS::pingNotReadyText)), nullptr);
}

// --- users and contacts ---

void TSkypeCommManager::isRemoteUserVideoCapable(const std::string& handle,
                                                 const std::string& commandID,
                                                 std::string& sentText) {
  runPlan(CS::isRemoteUserVideoCapable(handle, commandID), &sentText);
}

void TSkypeCommManager::getAuthorizedContactsProfiles(const std::string& commandID,
                                                      std::string& sentText) {
  runPlan(CS::getAuthorizedContactsProfiles(commandID), &sentText);
}

void TSkypeCommManager::cmdSearchForUsers(const std::string& text, const std::string& commandID,
                                          std::string& sentText) {
  runPlan(CS::cmdSearchForUsers(text, commandID), &sentText);
}

void TSkypeCommManager::cmdSearchUsersWaitingMyAuthorization(const std::string& commandID,
                                                             std::string& sentText) {
  runPlan(CS::cmdSearchUsersWaitingMyAuthorization(commandID), &sentText);
}

// The general form, with the property named by the caller. The two operations after it take only a
// handle and leave the choice of what to ask to the command set.
void TSkypeCommManager::getUserPropertyValue(const std::string& handle, const std::string& property,
                                             const std::string& commandID, std::string& sentText) {
  runPlan(CS::getUserPropertyValue(handle, property, commandID), &sentText);
}

void TSkypeCommManager::getUserIsAuthorized(const std::string& handle, const std::string& commandID,
                                            std::string& sentText) {
  runPlan(CS::getUserIsAuthorized(handle, commandID), &sentText);
}

void TSkypeCommManager::getUserOnlineStatus(const std::string& handle, const std::string& commandID,
                                            std::string& sentText) {
  runPlan(CS::getUserOnlineStatus(handle, commandID), &sentText);
}

// This and the other changes to a user's standing below go out as asked; the manager does not
// first look at the user's present state.
void TSkypeCommManager::authorizeSkypeUser(const std::string& handle, const std::string& commandID,
                                           std::string& sentText) {
  runPlan(CS::authorizeSkypeUser(handle, commandID), &sentText);
}

void TSkypeCommManager::unauthorizeSkypeUser(const std::string& handle,
                                             const std::string& commandID, std::string& sentText) {
  runPlan(CS::unauthorizeSkypeUser(handle, commandID), &sentText);
}

void TSkypeCommManager::blockSkypeUser(const std::string& handle, const std::string& commandID,
                                       std::string& sentText) {
  runPlan(CS::blockSkypeUser(handle, commandID), &sentText);
}

void TSkypeCommManager::unblockSkypeUser(const std::string& handle, const std::string& commandID,
                                         std::string& sentText) {
  runPlan(CS::unblockSkypeUser(handle, commandID), &sentText);
}

void TSkypeCommManager::removeSkypeUserFromContactList(const std::string& handle,
                                                       const std::string& commandID,
                                                       std::string& sentText) {
  runPlan(CS::removeSkypeUserFromContactList(handle, commandID), &sentText);
}

// The authorization message travels in the same plan as the handle, so adding the user and asking
// for authorization are one operation for the caller.
void TSkypeCommManager::addSkypeUserToContactList(const std::string& handle,
                                                  const std::string& authorizationMessage,
                                                  const std::string& commandID,
                                                  std::string& sentText) {
  runPlan(CS::addSkypeUserToContactList(handle, authorizationMessage, commandID), &sentText);
}

// --- chats ---

void TSkypeCommManager::createChat(const std::string& members, const std::string& commandID,
                                   std::string& sentText) {
  runPlan(CS::createChat(members, commandID), &sentText);
}

// Addresses an existing chat by its name, while sendChatMessage below addresses a person by
// handle. Both are plain strings, so the compiler will not catch one passed for the other.
void TSkypeCommManager::sendChatMessageToChat(const std::string& chatName, const std::string& text,
                                              const std::string& commandID, std::string& sentText) {
  runPlan(CS::sendChatMessageToChat(chatName, text, commandID), &sentText);
}

void TSkypeCommManager::sendChatMessage(const std::string& userHandle, const std::string& text,
                                        const std::string& commandID, std::string& sentText) {
  runPlan(CS::sendChatMessage(userHandle, text, commandID), &sentText);
}

void TSkypeCommManager::cmdSearchChatMessagesByAuthor(const std::string& author,
                                                      const std::string& commandID,
                                                      std::string& sentText) {
  runPlan(CS::cmdSearchChatMessagesByAuthor(author, commandID), &sentText);
}

// The caller names the property here; the status and body operations below need only the message
// ID.
void TSkypeCommManager::cmdGetChatMessageProperty(const std::string& chatMessageID,
                                                  const std::string& property,
                                                  const std::string& commandID,
                                                  std::string& sentText) {
  runPlan(CS::cmdGetChatMessageProperty(chatMessageID, property, commandID), &sentText);
}

void TSkypeCommManager::cmdGetChatMessageStatus(const std::string& chatMessageID,
                                                const std::string& commandID,
                                                std::string& sentText) {
  runPlan(CS::cmdGetChatMessageStatus(chatMessageID, commandID), &sentText);
}

void TSkypeCommManager::cmdGetChatMessageBody(const std::string& chatMessageID,
                                              const std::string& commandID, std::string& sentText) {
  runPlan(CS::cmdGetChatMessageBody(chatMessageID, commandID), &sentText);
}

// --- devices, the client's window and version ---

void TSkypeCommManager::getAudioIn(const std::string& commandID, std::string& sentText) {
  runPlan(CS::getAudioIn(commandID), &sentText);
}

void TSkypeCommManager::getAudioOut(const std::string& commandID, std::string& sentText) {
  runPlan(CS::getAudioOut(commandID), &sentText);
}

void TSkypeCommManager::getVideoIn(const std::string& commandID, std::string& sentText) {
  runPlan(CS::getVideoIn(commandID), &sentText);
}

// The name is not compared with what getVideoIn asks about, so choosing a device the client knows
// is up to the caller.
void TSkypeCommManager::setVideoIn(const std::string& deviceName, const std::string& commandID,
                                   std::string& sentText) {
  runPlan(CS::setVideoIn(deviceName, commandID), &sentText);
}

// The partner is not a parameter: the handle is the one currentCall_ holds at the moment of the
// call, so the window follows the current call.
void TSkypeCommManager::openInstantMessageWindow_default_caller(const std::string& commandID,
                                                                std::string& sentText) {
  runPlan(CS::openInstantMessageWindow_default_caller(currentCall_.partnerHandle, commandID),
          &sentText);
}

void TSkypeCommManager::cmdGetSkypeVersion(const std::string& commandID, std::string& sentText) {
  runPlan(CS::cmdGetSkypeVersion(commandID), &sentText);
}

// Each options page has its own operation and its own plan builder, so a page cannot be picked by
// a string at run time. A new page needs a builder in the command set and a matching operation
// here.
void TSkypeCommManager::cmdOpenOptionsPage_general(const std::string& commandID,
                                                   std::string& sentText) {
  runPlan(CS::cmdOpenOptionsPage_general(commandID), &sentText);
}

void TSkypeCommManager::cmdOpenOptionsPage_privacy(const std::string& commandID,
                                                   std::string& sentText) {
  runPlan(CS::cmdOpenOptionsPage_privacy(commandID), &sentText);
}

void TSkypeCommManager::cmdOpenOptionsPage_notifications(const std::string& commandID,
                                                         std::string& sentText) {
  runPlan(CS::cmdOpenOptionsPage_notifications(commandID), &sentText);
}

void TSkypeCommManager::cmdOpenOptionsPage_soundalerts(const std::string& commandID,
                                                       std::string& sentText) {
  runPlan(CS::cmdOpenOptionsPage_soundalerts(commandID), &sentText);
}

void TSkypeCommManager::cmdOpenOptionsPage_hotkeys(const std::string& commandID,
                                                   std::string& sentText) {
  runPlan(CS::cmdOpenOptionsPage_hotkeys(commandID), &sentText);
}

void TSkypeCommManager::cmdOpenOptionsPage_connection(const std::string& commandID,
                                                      std::string& sentText) {
  runPlan(CS::cmdOpenOptionsPage_connection(commandID), &sentText);
}

void TSkypeCommManager::cmdOpenOptionsPage_voicemail(const std::string& commandID,
                                                     std::string& sentText) {
  runPlan(CS::cmdOpenOptionsPage_voicemail(commandID), &sentText);
}

void TSkypeCommManager::cmdOpenOptionsPage_callforward(const std::string& commandID,
                                                       std::string& sentText) {
  runPlan(CS::cmdOpenOptionsPage_callforward(commandID), &sentText);
}

void TSkypeCommManager::cmdOpenOptionsPage_video(const std::string& commandID,
                                                 std::string& sentText) {
  runPlan(CS::cmdOpenOptionsPage_video(commandID), &sentText);
}

void TSkypeCommManager::cmdOpenOptionsPage_advanced(const std::string& commandID,
                                                    std::string& sentText) {
  runPlan(CS::cmdOpenOptionsPage_advanced(commandID), &sentText);
}

void TSkypeCommManager::cmdFocus(const std::string& commandID, std::string& sentText) {
  runPlan(CS::cmdFocus(commandID), &sentText);
}
