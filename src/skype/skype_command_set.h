#pragma once
// The Skype command set as command plans: for each command operation of the comm manager, the
// command text built from its arguments, the way it is sent, the label of its send result, the
// steps of the transaction that recognises its replies (a parser per step and the sub-match
// values the reply must carry), the diagnostic it posts first, and its argument checks with
// their error texts. Every text the program sends to the Skype client is built here.
//
// How the comm manager's operations use a plan (GUI thread):
//   1. Checks that need the comm manager's state come first where the operation says so (the
//      call collection, the main stream's readiness): their texts are the *Text functions here.
//   2. plan := TSkypeCommandSet::<operation>(arguments); argument errors raise here, before
//      anything is queued.
//   3. A non-empty plan.diagnostic is posted with postLogDiagnostic.
//   4. By plan.way:
//      - sswDirect: SendSkypeCommand(plan.commandID, plan.command, sent text); nothing else.
//      - sswSimple, sswTransaction: transactions.add(plan.newTransaction(next transaction ID)
//        .release()), then SendSkypeCommand as above, then postSkypeSendCommandResult(plan.label,
//        plan.sentText, none, success). Adding first means a refused transaction (the limit of
//        open transactions) sends nothing; the queue still puts the reply after the add.
//      - sswAtOnce: doSendQueuedCommand(plan.sentText) (the pings: no queue, no transaction).
//      - sswNothing: nothing is sent.
//   5. When plan.returnsSentText, the operation's out parameter gets plan.sentText.
//
// Pure: any thread may build plans; nothing here sends, posts or reads the comm manager.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "skype/skype_data.h"
#include "skype/skype_transactions.h"

enum TSkypeSendWay : int32_t {
  sswDirect = 0,       // SendSkypeCommand only: no transaction, no immediate send result
  sswSimple = 1,       // doSimpleCommand: one step, label "TSkypeCommManager.doSimpleCommand"
  sswTransaction = 2,  // the operation's own steps and label
  sswAtOnce = 3,       // written at once, past the queue (pings)
  sswNothing = 4,      // nothing to send (no current partner)
};

// "direct", "simple", "transaction", "at once", "nothing".
std::string skypeSendWayToString(TSkypeSendWay way);

// "#" + command ID + " " + command with a command ID, else the command.
std::string skypeCommandSentText(const std::string& commandID, const std::string& command);

// One expected reply: a fresh parser for each transaction, and the values its sub-matches 1, 2,
// ... must have ("*" any; empty: no filter).
struct TSkypeCommandStep {
  std::function<IPtr<TSkypeData>()> newPrototype;
  TDynamicStringArray filter;
  int32_t stepValue = 1;
};

struct TSkypeCommandPlan {
  std::string operation;  // the comm manager's operation, e.g. "cmdGetSkypeVersion"
  std::string commandID;  // as it travels in front of the command ("" none)
  std::string command;    // the command text without the command ID
  std::string sentText;   // skypeCommandSentText(commandID, command); "(no current call)" for
                          // sswNothing
  TSkypeSendWay way = sswDirect;
  std::string label;  // of the immediate send result (sswSimple, sswTransaction)
  std::vector<TSkypeCommandStep> steps;
  int32_t timeOutMs = SKYPE_TRANSACTION_TIMEOUT_MS;
  bool returnsSentText = true;
  std::string diagnostic;  // posted before the command is sent; "" none

  bool opensTransaction() const { return way == sswSimple || way == sswTransaction; }
  // A transaction with fresh parsers for the steps, the requester (command ID, label, sent
  // text) and the time-out. A plan that opens none raises "(TSkypeCommandPlan.newTransaction)
  // The command opens no transaction: " + operation.
  std::unique_ptr<TSkypeTransaction> newTransaction(int32_t transactionID) const;
};

// The plans, one per command operation of the comm manager, with the designed arguments (the
// out parameter excepted); the operations that use the comm manager's state take what they
// need of it as arguments (the main stream, the port stored in the call object, the current
// partner handle).
struct TSkypeCommandSet {
  // --- the two ways with a transaction of their own making ---
  // callerLabel names the operation in the empty-command error: "(TSkypeCommManager.
  // doSimpleCommand) - CALLER[" + callerLabel + "] The skype command can not be empty.". The
  // command is sent as given; the step is its echo, trimmed, unless `expected` gives the reply
  // the client really sends.
  static TSkypeCommandPlan doSimpleCommand(const std::string& commandID,
                                           const std::string& callerLabel,
                                           const std::string& command,
                                           const TSkypeCommandStep* expected = nullptr);

  // --- calls ---
  static TSkypeCommandPlan setCallStatus(const std::string& commandID, int32_t callID,
                                         const std::string& status);
  // Handle trimmed; blank raises "(TSkypeCommManager.cmdCallSkypeUser) The destination partner
  // handler is empty.". Expects the call status the client answers with.
  static TSkypeCommandPlan cmdCallSkypeUser(const std::string& partnerHandle,
                                            const std::string& commandID);
  static TSkypeCommandPlan cmdAnswerCall(int32_t callID, const std::string& commandID);
  static TSkypeCommandPlan cmdEndCall(int32_t callID, const std::string& commandID);
  // The diagnostic posted after cmdEndCall's command: whether the call collection holds it.
  static std::string cmdEndCallDiagnostic(const std::string& callerLabel, int32_t callID,
                                          bool callInCollection);
  static TSkypeCommandPlan cmdGetCallProperty(const std::string& commandID, int32_t callID,
                                              const std::string& property);
  static TSkypeCommandPlan cmdGetCallPartnerHandle(int32_t callID, const std::string& commandID);
  static TSkypeCommandPlan cmdGetCallType(int32_t callID, const std::string& commandID);
  static TSkypeCommandPlan cmdGetCallVideoStatus(int32_t callID, const std::string& commandID);
  static TSkypeCommandPlan getActiveCallsList(const std::string& commandID);
  static TSkypeCommandPlan startSendingVideo(int32_t callID, const std::string& commandID);
  static TSkypeCommandPlan stopSendingVideo(int32_t callID, const std::string& commandID);

  // --- call sound ---
  // The port check that comes first; below 0 raises "(TSkypeCommManager.connectSkypeToPort_
  // incomingaudio) The port number is less than 0." (and the same for outgoing audio).
  static void checkPortNumber_incomingaudio(int32_t port);
  static void checkPortNumber_outgoingaudio(int32_t port);
  // "(TSkypeCommManager.<operation>) Invalid call ID: " + id, for a call not in the collection
  // (the connect and default-sound operations).
  static std::string invalidCallIDText(const std::string& operation, int32_t callID);
  // port: the one stored in the call object (a given one, or the first free port for 0).
  static TSkypeCommandPlan connectSkypeToPort_incomingaudio(int32_t callID,
                                                            const std::string& commandID,
                                                            int32_t port);
  static TSkypeCommandPlan connectSkypeToPort_outgoingaudio(int32_t callID,
                                                            const std::string& commandID,
                                                            int32_t port);
  static TSkypeCommandPlan playWaveFileToRemote(const std::string& filePath, int32_t callID,
                                                const std::string& commandID);
  static TSkypeCommandPlan setSkypeInputAudioToDefault(int32_t callID,
                                                       const std::string& commandID);
  static TSkypeCommandPlan setSkypeOutputAudioToDefault(int32_t callID,
                                                        const std::string& commandID);

  // --- application-to-application streams ---
  static TSkypeCommandPlan createSkypeApplication(const std::string& application,
                                                  const std::string& commandID);
  static TSkypeCommandPlan getStreamsList(const std::string& application,
                                          const std::string& commandID);
  static TSkypeCommandPlan connectToRemoteApplication(const std::string& application,
                                                      const std::string& partnerHandle,
                                                      const std::string& commandID);
  // Sent with the command ID callerLabel + ":" + commandID, after the DISCONNECTING diagnostic.
  static TSkypeCommandPlan disconnectApplicationStream(const std::string& callerLabel,
                                                       const TSkypeApplicationStreamIDRec& stream,
                                                       const std::string& commandID);
  static TSkypeCommandPlan readApplicationStream(const TSkypeApplicationStreamIDRec& stream,
                                                 const std::string& commandID);
  // As readApplicationStream on the main stream, without command ID.
  static TSkypeCommandPlan readMainApplicationStream(
      const TSkypeApplicationStreamIDRec& mainStream);
  // A zero character raises "(TSkypeCommManager.writeApplicationStream) You can not have an
  // ASCII 0 in a Skype stream message."; more than 950 characters only add the
  // fast-transmission diagnostic.
  static TSkypeCommandPlan writeApplicationStream(const TSkypeApplicationStreamIDRec& stream,
                                                  const std::string& data,
                                                  const std::string& commandID);
  static TSkypeCommandPlan writeMainApplicationStream(
      const TSkypeApplicationStreamIDRec& mainStream, const std::string& data,
      const std::string& commandID);
  // A zero character raises "(TSkypeCommManager.sendDatagram) You can not have an ASCII 0 in a
  // Skype stream message."; the length is not checked.
  static TSkypeCommandPlan sendDatagram(const TSkypeApplicationStreamIDRec& stream,
                                        const std::string& data, const std::string& commandID);
  // The length check that comes before the main stream's readiness: more than 1000 characters
  // raise "(TSkypeCommManager.sendDatagram) The data length is larger than the maximum
  // allowed(1000).  Data length = " + length.
  static void checkMainDatagramLength(const std::string& data);
  static TSkypeCommandPlan sendMainDatagram(const TSkypeApplicationStreamIDRec& mainStream,
                                            const std::string& data, const std::string& commandID);
  static TSkypeCommandPlan deleteSkypeApplication(const std::string& application,
                                                  const std::string& commandID);
  // Written at once on the main stream; no command ID.
  static TSkypeCommandPlan sendPingRequest(const TSkypeApplicationStreamIDRec& mainStream);
  static TSkypeCommandPlan sendPingResult(const TSkypeApplicationStreamIDRec& mainStream);
  // The refusals while the main stream is not ready (reason: isMainAP2APStreamReady's).
  static std::string readMainNotReadyText(const std::string& reason);
  static std::string writeMainNotReadyText(const std::string& reason);
  static std::string sendMainDatagramNotReadyText(const std::string& reason);
  static std::string pingNotReadyText(const std::string& reason);

  // --- users and contacts (handles and texts trimmed first) ---
  static TSkypeCommandPlan isRemoteUserVideoCapable(const std::string& handle,
                                                    const std::string& commandID);
  static TSkypeCommandPlan getAuthorizedContactsProfiles(const std::string& commandID);
  static TSkypeCommandPlan cmdSearchForUsers(const std::string& text, const std::string& commandID);
  static TSkypeCommandPlan cmdSearchUsersWaitingMyAuthorization(const std::string& commandID);
  // A blank handle and a blank property are refused, both under getUserPropertyValue's name.
  static TSkypeCommandPlan getUserPropertyValue(const std::string& handle,
                                                const std::string& property,
                                                const std::string& commandID);
  static TSkypeCommandPlan getUserIsAuthorized(const std::string& handle,
                                               const std::string& commandID);
  static TSkypeCommandPlan getUserOnlineStatus(const std::string& handle,
                                               const std::string& commandID);
  static TSkypeCommandPlan authorizeSkypeUser(const std::string& handle,
                                              const std::string& commandID);
  static TSkypeCommandPlan unauthorizeSkypeUser(const std::string& handle,
                                                const std::string& commandID);
  static TSkypeCommandPlan blockSkypeUser(const std::string& handle, const std::string& commandID);
  static TSkypeCommandPlan unblockSkypeUser(const std::string& handle,
                                            const std::string& commandID);
  static TSkypeCommandPlan removeSkypeUserFromContactList(const std::string& handle,
                                                          const std::string& commandID);
  static TSkypeCommandPlan addSkypeUserToContactList(const std::string& handle,
                                                     const std::string& authorizationMessage,
                                                     const std::string& commandID);

  // --- chats (not trimmed unless said) ---
  static TSkypeCommandPlan createChat(const std::string& members, const std::string& commandID);
  // Both expect the chat message status the client answers with (SENDING).
  static TSkypeCommandPlan sendChatMessageToChat(const std::string& chatName,
                                                 const std::string& text,
                                                 const std::string& commandID);
  static TSkypeCommandPlan sendChatMessage(const std::string& userHandle, const std::string& text,
                                           const std::string& commandID);
  static TSkypeCommandPlan cmdSearchChatMessagesByAuthor(const std::string& author,
                                                         const std::string& commandID);
  static TSkypeCommandPlan cmdGetChatMessageProperty(const std::string& chatMessageID,
                                                     const std::string& property,
                                                     const std::string& commandID);
  static TSkypeCommandPlan cmdGetChatMessageStatus(const std::string& chatMessageID,
                                                   const std::string& commandID);
  static TSkypeCommandPlan cmdGetChatMessageBody(const std::string& chatMessageID,
                                                 const std::string& commandID);

  // --- devices, client window and version ---
  // Each expects the device reply the client answers with.
  static TSkypeCommandPlan getAudioIn(const std::string& commandID);
  static TSkypeCommandPlan getAudioOut(const std::string& commandID);
  static TSkypeCommandPlan getVideoIn(const std::string& commandID);
  static TSkypeCommandPlan setVideoIn(const std::string& deviceName, const std::string& commandID);
  // partnerHandle: the current call's; empty gives sswNothing with "(no current call)".
  static TSkypeCommandPlan openInstantMessageWindow_default_caller(const std::string& partnerHandle,
                                                                   const std::string& commandID);
  static TSkypeCommandPlan cmdGetSkypeVersion(const std::string& commandID);
  static TSkypeCommandPlan cmdOpenOptionsPage_general(const std::string& commandID);
  static TSkypeCommandPlan cmdOpenOptionsPage_privacy(const std::string& commandID);
  static TSkypeCommandPlan cmdOpenOptionsPage_notifications(const std::string& commandID);
  static TSkypeCommandPlan cmdOpenOptionsPage_soundalerts(const std::string& commandID);
  static TSkypeCommandPlan cmdOpenOptionsPage_hotkeys(const std::string& commandID);
  static TSkypeCommandPlan cmdOpenOptionsPage_connection(const std::string& commandID);
  static TSkypeCommandPlan cmdOpenOptionsPage_voicemail(const std::string& commandID);
  static TSkypeCommandPlan cmdOpenOptionsPage_callforward(const std::string& commandID);
  static TSkypeCommandPlan cmdOpenOptionsPage_video(const std::string& commandID);
  static TSkypeCommandPlan cmdOpenOptionsPage_advanced(const std::string& commandID);
  static TSkypeCommandPlan cmdFocus(const std::string& commandID);
};

// The most data a datagram on the main stream may carry, and the stream write above which the
// fast-transmission diagnostic is posted.
inline constexpr int32_t SKYPE_MAX_DATAGRAM_LENGTH = 1000;
inline constexpr int32_t SKYPE_FAST_STREAM_WRITE_LENGTH = 950;
