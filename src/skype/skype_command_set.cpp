/*
 * Builds the commands for the Skype client as plain plan records: the command text, the way it is
 * to be sent and, where a reply matters, the steps that recognise that reply. Nothing is sent here
 * and no state is kept between calls; the caller takes the plan, sends its text and asks
 * newTransaction for a transaction when the plan opens one. Arguments that are checked are checked
 * while the plan is being built, so a refused one raises before there is anything to queue. Most
 * of the public methods are thin wrappers that choose between three local builders: direct expects
 * no reply, simple expects one reply (the echo by default) and transaction takes its own list of
 * steps.
 */
#include "skype/skype_command_set.h"

#include "foundation/records/identity_records.h"
#include "foundation/text/text_filters.h"
#include "foundation/text/vocabulary.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "skype/skype_call_parsers.h"
#include "skype/skype_chat_parsers.h"
#include "skype/skype_device_parsers.h"
#include "skype/skype_simple_parsers.h"
#include "skype/skype_stream_parsers.h"
#include "skype/skype_user_parsers.h"
#include "skype/skype_vocabulary.h"

namespace {

// Constructed during static initialisation, so code that runs before main in another source file
// must not build commands: it could meet this string before it exists.
const std::string kManager = "TSkypeCommManager.";

// Describes one expected reply of type T. The step holds a factory and not an object, so that a
// plan can be copied freely and each newTransaction call gets a fresh prototype. An empty filter
// sets no condition on the reply's fields; otherwise its entries go by position, with "*" in a
// place that is left open.
template <class T>
TSkypeCommandStep expect(TDynamicStringArray filter = {}, int32_t stepValue = 1) {
  return TSkypeCommandStep{[] { return IPtr<TSkypeData>(new T()); }, std::move(filter), stepValue};
}

// The Skype client's echo of a command: the whole reply equals it.
TSkypeCommandStep echo(const std::string& command) {
  // The command is captured by value because the factory runs later, in newTransaction, when the
  // caller's string may be gone. The filter holds the bare command, without the "#<command ID> "
  // that the sent text may carry.
  return TSkypeCommandStep{[command] { return IPtr<TSkypeData>(new TSKD_SimpleCommand(command)); },
                           {command}};
}

// The common base of the builders. The sent text is computed here once from the ID and the
// command, so changing either field of a finished plan does not update sentText; change them
// before calling this.
TSkypeCommandPlan plan(const std::string& operation, const std::string& commandID,
                       const std::string& command, TSkypeSendWay way) {
  // Label, steps and diagnostic keep their defaults here; the builders and the public methods fill
  // them in afterwards where they apply.
  TSkypeCommandPlan p;
  p.operation = operation;
  p.commandID = commandID;
  p.command = command;
  p.sentText = skypeCommandSentText(commandID, command);
  p.way = way;
  return p;
}

// For commands whose answer is not tied to the request: the plan has no label and no steps, and
// whatever the client replies has to be handled as an ordinary incoming text.
TSkypeCommandPlan direct(const std::string& operation, const std::string& commandID,
                         const std::string& command) {
  return plan(operation, commandID, command, sswDirect);
}

// The operation's own transaction under the label "TSkypeCommManager." + label operation.
TSkypeCommandPlan transaction(const std::string& operation, const std::string& labelOperation,
                              const std::string& commandID, const std::string& command,
                              std::vector<TSkypeCommandStep> steps) {
  // The operation and the label can differ on purpose. writeMainApplicationStream, for example,
  // keeps its own name as the operation, but its transaction is labelled
  // "TSkypeCommManager.writeApplicationStream", the same as for a write on any other stream.
  TSkypeCommandPlan p = plan(operation, commandID, command, sswTransaction);
  p.label = kManager + labelOperation;
  p.steps = std::move(steps);
  return p;
}

// Wraps doSimpleCommand and then puts the real operation name in place of "doSimpleCommand". The
// transaction's label is left alone, so all simple commands share one label and are told apart by
// operation, ID and sent text. The expected step is copied during the call, so callers may pass
// the address of a local variable.
TSkypeCommandPlan simple(const std::string& operation, const std::string& commandID,
                         const std::string& command, const TSkypeCommandStep* expected = nullptr) {
  TSkypeCommandPlan p =
      TSkypeCommandSet::doSimpleCommand(commandID, kManager + operation, command, expected);
  p.operation = operation;
  return p;
}

std::string callText(int32_t callID) { return IntToStr(callID); }

// Gives the client's form of a stream ID without the application name: partner "bob" and stream
// number 1 become "bob:1".
std::string streamText(const TSkypeApplicationStreamIDRec& stream) {
  return stream.partnerHandle + ":" + IntToStr(stream.streamNumber);
}

// "ALTER APPLICATION <application> <verb> <partner>:<stream number>".
std::string alterApplication(const TSkypeApplicationStreamIDRec& stream, const std::string& verb) {
  // Example: application "app", partner "bob", stream 1 and the verb "READ" give "ALTER
  // APPLICATION app READ bob:1". Data for a write or a datagram is appended by the caller after
  // one more space, because the echo is matched against this part alone.
  return "ALTER APPLICATION " + stream.applicationName + " " + verb + " " + streamText(stream);
}

// Trimmed; blank raises the message.
std::string required(const std::string& text, const std::string& message) {
  // Callers must go on with the returned text and not with their argument, or the outer blanks
  // would end up inside the command. Blanks within the text are kept.
  std::string trimmed = Trim(text);
  if (trimmed.empty()) throw Exception(message);
  return trimmed;
}

// The data may hold a zero in the middle, since std::string carries its own length; find looks
// through that whole length and not just up to the first zero. Empty data passes.
void refuseZeroCharacter(const std::string& data, const std::string& operation) {
  if (data.find('\0') != std::string::npos)
    throw Exception("(" + kManager + operation +
                    ") You can not have an ASCII 0 in a Skype stream message.");
}

// The page name serves twice: "privacy" gives the operation "cmdOpenOptionsPage_privacy" and the
// command "OPEN OPTIONS privacy". A page therefore has to be spelled as the client expects it.
TSkypeCommandPlan openOptionsPage(const std::string& page, const std::string& commandID) {
  return simple("cmdOpenOptionsPage_" + page, commandID, "OPEN OPTIONS " + page);
}

// Shared by the authorise and block pairs, which differ only in property and value. The blank
// message comes ready-made from the caller because it names an operation, and that name need not
// be the one passed as operation.
TSkypeCommandPlan setUserFlag(const std::string& operation, const std::string& blankMessage,
                              const std::string& handle, const std::string& property, bool value,
                              const std::string& commandID) {
  const std::string user = required(handle, blankMessage);
  return direct(operation, commandID,
                "SET USER " + user + " " + property + " " + booleanToString(value));
}

std::string blankUserText(const std::string& operation) {
  return "(" + kManager + operation + ") The Skype user name can not be blank.";
}

// The chat message status the client answers a sent message with.
TSkypeCommandStep chatMessageSending() {
  // The filter fixes only the property name and the sending status. The other two places stay
  // open: the message does not exist yet when the plan is built, so its ID cannot be known.
  return expect<TSKD_ChatMessagePropertyValue>(
      {"*", SKYPE_CHATMSG_PROPERTY_STATUS, "*", SKYPE_CHATMSG_STATUS_SENDING});
}

TSkypeCommandPlan chatMessageProperty(const std::string& operation,
                                      const std::string& chatMessageID, const std::string& property,
                                      const std::string& commandID) {
  // The ID is checked before the property, so when both are blank the error speaks of the ID. The
  // trimmed forms of both go into the command.
  const std::string id =
      required(chatMessageID,
               "(" + kManager + "cmdSearchChatMessagesByAuthor) The chat ID can not be blank.");
  const std::string name =
      required(property, "(" + kManager +
                             "cmdSearchChatMessagesByAuthor) The property name can not be blank.");
  return direct(operation, commandID, "GET CHATMESSAGE " + id + " " + name);
}

TSkypeCommandPlan writeOn(const std::string& operation, const TSkypeApplicationStreamIDRec& stream,
                          const std::string& data, const std::string& commandID) {
  // Checked before any text is built. Both public writes come through here, so the error names
  // writeApplicationStream for the main stream as well.
  refuseZeroCharacter(data, "writeApplicationStream");
  // The client's echo of a write leaves the data out, so the header is kept apart. Writing "hi" to
  // bob:1 of "app" sends "ALTER APPLICATION app WRITE bob:1 hi" and waits for "ALTER APPLICATION
  // app WRITE bob:1". The filter is thus the same for each write on one stream and does not tell
  // which data was confirmed.
  const std::string echoed = alterApplication(stream, "WRITE");
  TSkypeCommandPlan p = transaction(operation, "writeApplicationStream", commandID,
                                    echoed + " " + data, {echo(echoed)});
  // Only a note for the log: longer data is still sent whole. The length counts the data without
  // the command header, and data of exactly SKYPE_FAST_STREAM_WRITE_LENGTH bytes gives no note.
  // The cast keeps the comparison signed on both sides.
  if (int64_t(data.size()) > SKYPE_FAST_STREAM_WRITE_LENGTH)
    p.diagnostic =
        "(TSkypeCommManager.writeApplicationStream) The data length is greater than that needed "
        "for fast AP2AP stream transmission.  Data length = " +
        IntToStr(int64_t(data.size()));
  return p;
}

// Works like writeOn, with the verb DATAGRAM and without the speed note. The echo again lacks the
// data. The length is not looked at here; sendMainDatagram checks it before calling.
TSkypeCommandPlan datagramOn(const std::string& operation,
                             const TSkypeApplicationStreamIDRec& stream, const std::string& data,
                             const std::string& commandID) {
  refuseZeroCharacter(data, "sendDatagram");
  const std::string echoed = alterApplication(stream, "DATAGRAM");
  return transaction(operation, "sendDatagram", commandID, echoed + " " + data, {echo(echoed)});
}

TSkypeCommandPlan readOn(const std::string& operation, const TSkypeApplicationStreamIDRec& stream,
                         const std::string& commandID) {
  // The useful reply is the data itself and not an echo, so the step waits for new stream data
  // whose application, partner and stream number all match. The stream number is turned into text
  // because filters compare texts.
  return transaction(
      operation, "readApplicationStream", commandID, alterApplication(stream, "READ"),
      {expect<TSKD_NewStreamDataReceived>(
          {stream.applicationName, stream.partnerHandle, IntToStr(stream.streamNumber)})});
}

// Goes past the queue and opens no transaction, so the plan has neither label nor steps and
// nothing waits for the echo. The empty command ID keeps the "#" prefix away, and sentText is not
// handed back because the interface's ping methods have no parameter for it.
TSkypeCommandPlan ping(const std::string& operation, const TSkypeApplicationStreamIDRec& mainStream,
                       const std::string& word) {
  TSkypeCommandPlan p =
      plan(operation, "", alterApplication(mainStream, "WRITE") + " " + word, sswAtOnce);
  p.returnsSentText = false;
  return p;
}

// Makes a two-line text: the operation and what failed on the first line, then " --> " and the
// reason on the second. The reason is meant to be the one reported by the main stream's readiness
// check.
std::string notReadyText(const std::string& operation, const std::string& what,
                         const std::string& reason) {
  return "(" + kManager + operation + ") " + what + CRLF + " --> " + reason;
}

}  // namespace

// There is no default branch, so a compiler that warns about unhandled enumerators can point here
// when a new way is added. The throw is reached by a number cast to the enum that matches none of
// the cases.
std::string skypeSendWayToString(TSkypeSendWay way) {
  switch (way) {
    case sswDirect: return "direct";
    case sswSimple: return "simple";
    case sswTransaction: return "transaction";
    case sswAtOnce: return "at once";
    case sswNothing: return "nothing";
  }
  throw Exception("(skypeSendWayToString) Invalid way of sending: " + IntToStr(int32_t(way)));
}

// With ID "7", "GET SKYPEVERSION" becomes "#7 GET SKYPEVERSION"; with an empty ID it stays as it
// is. The ID is not trimmed, so a single blank counts as an ID and still brings the "#" in front.
std::string skypeCommandSentText(const std::string& commandID, const std::string& command) {
  return commandID.empty() ? command : "#" + commandID + " " + command;
}

// The plan itself stays unchanged, so it can produce more than one transaction, each with its own
// ID and its own prototypes. The caller owns the result and has to register it where replies are
// matched.
std::unique_ptr<TSkypeTransaction> TSkypeCommandPlan::newTransaction(int32_t transactionID) const {
  // A plan that is sent directly, at once or not at all has no replies to wait for; asking it for
  // a transaction is a programming error and raises with the operation's name.
  if (!opensTransaction())
    throw Exception("(TSkypeCommandPlan.newTransaction) The command opens no transaction: " +
                    operation);
  auto result = std::make_unique<TSkypeTransaction>(transactionID, timeOutMs);
  // Steps are added in the order of the plan, which matters for commands with more than one, such
  // as startSendingVideo. The factory runs here, so the transaction gets prototypes that no other
  // transaction shares.
  for (const TSkypeCommandStep& step : steps)
    result->addStep("", step.stepValue, step.filter, IPtr<ISkypeData>(step.newPrototype()));
  // Records who asked and the exact text sent, including any "#" prefix, so that the transaction
  // can be traced back to its request.
  result->setRequester(commandID, label, sentText);
  return result;
}

// --- the two ways with a transaction ---

TSkypeCommandPlan TSkypeCommandSet::doSimpleCommand(const std::string& commandID,
                                                    const std::string& callerLabel,
                                                    const std::string& command,
                                                    const TSkypeCommandStep* expected) {
  // The caller label is used only in this error text; it does not become the transaction's label.
  const std::string trimmed =
      required(command, "(TSkypeCommManager.doSimpleCommand) - CALLER[" + callerLabel +
                            "] The skype command can not be empty.");
  // The command goes out exactly as given, while the default echo below is built from the trimmed
  // form. Outer blanks therefore reach the client but are not expected back.
  TSkypeCommandPlan p = plan("doSimpleCommand", commandID, command, sswSimple);
  p.label = "TSkypeCommManager.doSimpleCommand";
  // Without an expected step the client's echo completes the command. Commands that are answered
  // with something else, such as a device name or a call status, must pass their own step, or the
  // transaction would wait for an echo that does not come.
  p.steps.push_back(expected ? *expected : echo(trimmed));
  return p;
}

// --- calls ---

TSkypeCommandPlan TSkypeCommandSet::setCallStatus(const std::string& commandID, int32_t callID,
                                                  const std::string& status) {
  // The confirmation is a status report for this very call with this very status, so another
  // call's change does not complete it. For call 12 the filter is "12" and the wanted status.
  return transaction("setCallStatus", "setCallStatus", commandID,
                     "SET CALL " + callText(callID) + " STATUS " + status,
                     {expect<TSKD_CallStatus>({callText(callID), status})});
}

TSkypeCommandPlan TSkypeCommandSet::cmdCallSkypeUser(const std::string& partnerHandle,
                                                     const std::string& commandID) {
  const std::string handle =
      required(partnerHandle,
               "(TSkypeCommManager.cmdCallSkypeUser) The destination partner handler is empty.");
  // The client answers with the new call's status (UNPLACED, or ROUTING at once), not an echo.
  const TSkypeCommandStep callStatus = expect<TSKD_CallStatus>();
  // The empty filter takes a status of any call, since the new call's ID is not known until the
  // client reports it.
  TSkypeCommandPlan p = simple("cmdCallSkypeUser", commandID, "CALL " + handle, &callStatus);
  // cmdCallSkypeUser has no sentText parameter in the interface, so the caller has nowhere to put
  // the text. The same holds for cmdAnswerCall and readMainApplicationStream.
  p.returnsSentText = false;
  return p;
}

TSkypeCommandPlan TSkypeCommandSet::cmdAnswerCall(int32_t callID, const std::string& commandID) {
  // Answering a call is asking for the in-progress status. Only the operation is renamed
  // afterwards; the label stays "TSkypeCommManager.setCallStatus", as it does for cmdEndCall.
  TSkypeCommandPlan p = setCallStatus(commandID, callID, SKYPE_CALL_STATUS_INPROGRESS);
  p.operation = "cmdAnswerCall";
  p.returnsSentText = false;
  return p;
}

TSkypeCommandPlan TSkypeCommandSet::cmdEndCall(int32_t callID, const std::string& commandID) {
  TSkypeCommandPlan p = setCallStatus(commandID, callID, SKYPE_CALL_STATUS_FINISHED);
  p.operation = "cmdEndCall";
  return p;
}

// Gives only the text for the log. Whether the call is in the collection changes the wording and
// not the plan: cmdEndCall builds the same command in both cases.
std::string TSkypeCommandSet::cmdEndCallDiagnostic(const std::string& callerLabel, int32_t callID,
                                                   bool callInCollection) {
  return callInCollection
             ? "(" + callerLabel + "::cmdEndCall) Hanging up Call ID: " + callText(callID) + "."
             : "(" + callerLabel + "::cmdEndCall) Call ID: " + callText(callID) +
                   " is not in the active call collection.";
}

// The reply must name the same call and property, and the "*" leaves the value open because it is
// what is being asked for. The three getters below only choose the property and rename the
// operation, so their transactions share this label.
TSkypeCommandPlan TSkypeCommandSet::cmdGetCallProperty(const std::string& commandID, int32_t callID,
                                                       const std::string& property) {
  return transaction("cmdGetCallProperty", "cmdGetCallProperty", commandID,
                     "GET CALL " + callText(callID) + " " + property,
                     {expect<TSKD_CallPropertyData>({callText(callID), property, "*"})});
}

TSkypeCommandPlan TSkypeCommandSet::cmdGetCallPartnerHandle(int32_t callID,
                                                            const std::string& commandID) {
  TSkypeCommandPlan p = cmdGetCallProperty(commandID, callID, SKYPE_CALL_PROPERTY_PARTNER_HANDLE);
  p.operation = "cmdGetCallPartnerHandle";
  return p;
}

TSkypeCommandPlan TSkypeCommandSet::cmdGetCallType(int32_t callID, const std::string& commandID) {
  TSkypeCommandPlan p = cmdGetCallProperty(commandID, callID, SKYPE_CALL_PROPERTY_TYPE);
  p.operation = "cmdGetCallType";
  return p;
}

TSkypeCommandPlan TSkypeCommandSet::cmdGetCallVideoStatus(int32_t callID,
                                                          const std::string& commandID) {
  TSkypeCommandPlan p = cmdGetCallProperty(commandID, callID, SKYPE_CALL_PROPERTY_VIDEO_STATUS);
  p.operation = "cmdGetCallVideoStatus";
  return p;
}

TSkypeCommandPlan TSkypeCommandSet::getActiveCallsList(const std::string& commandID) {
  // The list update has no field that could be matched in advance, so the next one of its type
  // completes the transaction, even when another request caused it.
  return transaction("getActiveCallsList", "getActiveCallsList", commandID, "SEARCH ACTIVECALLS",
                     {expect<TSKD_ActiveCallsListUpdate>()});
}

TSkypeCommandPlan TSkypeCommandSet::startSendingVideo(int32_t callID,
                                                      const std::string& commandID) {
  // Kept in a variable because the sent command and the expected echo have to be the same text.
  const std::string command = "ALTER CALL " + callText(callID) + " START_VIDEO_SEND";
  // Two replies are expected: the echo, then a video status of this call. The filter gives only
  // the call ID, so the status value is left open. stopSendingVideo, in contrast, is content with
  // the echo.
  return transaction("startSendingVideo", "startSendingVideo", commandID, command,
                     {echo(command), expect<TSKD_CallVideoStatus>({callText(callID)})});
}

TSkypeCommandPlan TSkypeCommandSet::stopSendingVideo(int32_t callID, const std::string& commandID) {
  return simple("stopSendingVideo", commandID,
                "ALTER CALL " + callText(callID) + " STOP_VIDEO_SEND");
}

// --- call sound ---

void TSkypeCommandSet::checkPortNumber_incomingaudio(int32_t port) {
  // Zero passes, because the interface uses it to ask for a free port. The comm manager can call
  // this check before it looks for one; the command builder repeats it.
  if (port < 0)
    throw Exception(
        "(TSkypeCommManager.connectSkypeToPort_incomingaudio) The port number is less than 0.");
}

void TSkypeCommandSet::checkPortNumber_outgoingaudio(int32_t port) {
  if (port < 0)
    throw Exception(
        "(TSkypeCommManager.connectSkypeToPort_outgoingaudio) The port number is less than 0.");
}

// Only builds the text. The sound commands below do not check the call ID themselves, so the
// caller has to find the call first and raise this when there is none.
std::string TSkypeCommandSet::invalidCallIDText(const std::string& operation, int32_t callID) {
  return "(" + kManager + operation + ") Invalid call ID: " + callText(callID);
}

// Directions are seen from the client: the partner's incoming sound is Skype's output, hence
// SET_OUTPUT here and SET_INPUT for the outgoing sound. The port must be the final one: a 0 would
// be written as PORT="0", so a free port has to be chosen before this call.
TSkypeCommandPlan TSkypeCommandSet::connectSkypeToPort_incomingaudio(int32_t callID,
                                                                     const std::string& commandID,
                                                                     int32_t port) {
  checkPortNumber_incomingaudio(port);
  return simple("connectSkypeToPort_incomingaudio", commandID,
                "ALTER CALL " + callText(callID) + " SET_OUTPUT PORT=\"" + IntToStr(port) + "\"");
}

TSkypeCommandPlan TSkypeCommandSet::connectSkypeToPort_outgoingaudio(int32_t callID,
                                                                     const std::string& commandID,
                                                                     int32_t port) {
  checkPortNumber_outgoingaudio(port);
  return simple("connectSkypeToPort_outgoingaudio", commandID,
                "ALTER CALL " + callText(callID) + " SET_INPUT PORT=\"" + IntToStr(port) + "\"");
}

// Uses the same SET_INPUT as the outgoing port, so the file takes the place of the microphone.
// setSkypeInputAudioToDefault names the default sound card as the input again. The path is put
// between quotes unchanged, which lets it contain blanks.
TSkypeCommandPlan TSkypeCommandSet::playWaveFileToRemote(const std::string& filePath,
                                                         int32_t callID,
                                                         const std::string& commandID) {
  return simple("playWaveFileToRemote", commandID,
                "ALTER CALL " + callText(callID) + " SET_INPUT file=\"" + filePath + "\"");
}

TSkypeCommandPlan TSkypeCommandSet::setSkypeInputAudioToDefault(int32_t callID,
                                                                const std::string& commandID) {
  return simple("setSkypeInputAudioToDefault", commandID,
                "ALTER CALL " + callText(callID) + " SET_INPUT SOUNDCARD=\"default\"");
}

TSkypeCommandPlan TSkypeCommandSet::setSkypeOutputAudioToDefault(int32_t callID,
                                                                 const std::string& commandID) {
  return simple("setSkypeOutputAudioToDefault", commandID,
                "ALTER CALL " + callText(callID) + " SET_OUTPUT SOUNDCARD=\"default\"");
}

// --- application-to-application streams ---

TSkypeCommandPlan TSkypeCommandSet::createSkypeApplication(const std::string& application,
                                                           const std::string& commandID) {
  // The reply must name this application. The step carries the value 3 instead of the default 1,
  // as do the stream list and the deletion; newTransaction passes it on to addStep.
  return transaction("createSkypeApplication", "createSkypeApplication", commandID,
                     "CREATE APPLICATION " + application,
                     {expect<TSKD_SkypeApplicationCreated>({application}, 3)});
}

TSkypeCommandPlan TSkypeCommandSet::getStreamsList(const std::string& application,
                                                   const std::string& commandID) {
  return transaction("getStreamsList", "getStreamsList", commandID,
                     "GET APPLICATION " + application + " STREAMS",
                     {expect<TSKD_StreamsListUpdate>({application}, 3)});
}

TSkypeCommandPlan TSkypeCommandSet::connectToRemoteApplication(const std::string& application,
                                                               const std::string& partnerHandle,
                                                               const std::string& commandID) {
  // The echo confirms only that the client took the command. It carries no stream number, so the
  // number of the new stream has to be learned elsewhere, for instance from a streams list.
  const std::string command = "ALTER APPLICATION " + application + " CONNECT " + partnerHandle;
  return transaction("connectToRemoteApplication", "connectToRemoteApplication", commandID, command,
                     {echo(command)});
}

TSkypeCommandPlan TSkypeCommandSet::disconnectApplicationStream(
    const std::string& callerLabel, const TSkypeApplicationStreamIDRec& stream,
    const std::string& commandID) {
  // The caller label becomes part of the command ID, so the prefix is there even when the ID is
  // empty. Label "Main" and ID "7" send "#Main:7 ALTER APPLICATION app DISCONNECT bob:1"; whoever
  // matches replies by ID must use the joined form.
  TSkypeCommandPlan p = simple("disconnectApplicationStream", callerLabel + ":" + commandID,
                               alterApplication(stream, "DISCONNECT"));
  p.diagnostic =
      "(" + callerLabel + ") DISCONNECTING application stream ID: " + skypeStreamIDToString(stream);
  return p;
}

TSkypeCommandPlan TSkypeCommandSet::readApplicationStream(
    const TSkypeApplicationStreamIDRec& stream, const std::string& commandID) {
  return readOn("readApplicationStream", stream, commandID);
}

TSkypeCommandPlan TSkypeCommandSet::readMainApplicationStream(
    const TSkypeApplicationStreamIDRec& mainStream) {
  // The main stream is passed in by the caller, which must have made sure it is ready;
  // readMainNotReadyText gives the text for when it is not.
  TSkypeCommandPlan p = readOn("readMainApplicationStream", mainStream, "");
  p.returnsSentText = false;
  return p;
}

TSkypeCommandPlan TSkypeCommandSet::writeApplicationStream(
    const TSkypeApplicationStreamIDRec& stream, const std::string& data,
    const std::string& commandID) {
  return writeOn("writeApplicationStream", stream, data, commandID);
}

TSkypeCommandPlan TSkypeCommandSet::writeMainApplicationStream(
    const TSkypeApplicationStreamIDRec& mainStream, const std::string& data,
    const std::string& commandID) {
  return writeOn("writeMainApplicationStream", mainStream, data, commandID);
}

TSkypeCommandPlan TSkypeCommandSet::sendDatagram(const TSkypeApplicationStreamIDRec& stream,
                                                 const std::string& data,
                                                 const std::string& commandID) {
  return datagramOn("sendDatagram", stream, data, commandID);
}

// The limit is inclusive: data of exactly SKYPE_MAX_DATAGRAM_LENGTH bytes passes. It counts the
// data alone, without the command header. Being separate, the check can also run before the main
// stream is looked up.
void TSkypeCommandSet::checkMainDatagramLength(const std::string& data) {
  if (int64_t(data.size()) > SKYPE_MAX_DATAGRAM_LENGTH)
    throw Exception(
        "(TSkypeCommManager.sendDatagram) The data length is larger than the maximum allowed(" +
        IntToStr(SKYPE_MAX_DATAGRAM_LENGTH) +
        ").  Data length = " + IntToStr(int64_t(data.size())));
}

TSkypeCommandPlan TSkypeCommandSet::sendMainDatagram(const TSkypeApplicationStreamIDRec& mainStream,
                                                     const std::string& data,
                                                     const std::string& commandID) {
  // Runs before the check for zero characters, so data that breaks both rules is reported for its
  // length.
  checkMainDatagramLength(data);
  return datagramOn("sendMainDatagram", mainStream, data, commandID);
}

TSkypeCommandPlan TSkypeCommandSet::deleteSkypeApplication(const std::string& application,
                                                           const std::string& commandID) {
  return transaction("deleteSkypeApplication", "deleteSkypeApplication", commandID,
                     "DELETE APPLICATION " + application,
                     {expect<TSKD_SkypeApplicationDeleted>({application}, 3)});
}

TSkypeCommandPlan TSkypeCommandSet::sendPingRequest(
    const TSkypeApplicationStreamIDRec& mainStream) {
  // The word is written out here and also stands as SKYPE_PING_REQUEST in the comm manager's
  // interface. Change both together, and the result word below likewise, or the two ends of the
  // link no longer recognise each other's pings.
  return ping("sendPingRequest", mainStream, "SKYPE_PING_REQUEST");
}

TSkypeCommandPlan TSkypeCommandSet::sendPingResult(const TSkypeApplicationStreamIDRec& mainStream) {
  return ping("sendPingResult", mainStream, "SKYPE_PING_RESULT");
}

std::string TSkypeCommandSet::readMainNotReadyText(const std::string& reason) {
  return notReadyText("readApplicationStream", "Unable to read Skype application data.", reason);
}

std::string TSkypeCommandSet::writeMainNotReadyText(const std::string& reason) {
  return notReadyText("writeApplicationStream", "Unable to write Skype application data.", reason);
}

std::string TSkypeCommandSet::sendMainDatagramNotReadyText(const std::string& reason) {
  // As designed, without the opening parenthesis.
  return "TSkypeCommManager.sendDatagram) Unable to send a datagram via Skype." +
         std::string(CRLF) + " --> " + reason;
}

std::string TSkypeCommandSet::pingNotReadyText(const std::string& reason) {
  return "(TSkypeCommManager.cmdSendSkypePingDirect) The main AP2AP stream is not ready.  Reason "
         "for failure: " +
         reason;
}

// --- users and contacts ---

TSkypeCommandPlan TSkypeCommandSet::isRemoteUserVideoCapable(const std::string& handle,
                                                             const std::string& commandID) {
  // The trimmed name goes into both the command and the filter. With the outer blanks kept, the
  // filter would look for a name that the client's reply does not contain.
  const std::string user = Trim(handle);
  return transaction("isRemoteUserVideoCapable", "isRemoteUserVideoCapable", commandID,
                     "GET USER " + user + " IS_VIDEO_CAPABLE",
                     {expect<TSKD_IsVideoCapable>({user})});
}

TSkypeCommandPlan TSkypeCommandSet::getAuthorizedContactsProfiles(const std::string& commandID) {
  return direct("getAuthorizedContactsProfiles", commandID, "GET AUTH_CONTACTS_PROFILES");
}

TSkypeCommandPlan TSkypeCommandSet::cmdSearchForUsers(const std::string& text,
                                                      const std::string& commandID) {
  // Only the outer blanks go; a search text of several words stays whole, as the last part of the
  // command.
  const std::string wanted =
      required(text, std::string("(TSkypeCommManager.cmdSearchForUsers)") + CRLF +
                         " --> The user name to search for can not be empty.");
  return direct("cmdSearchForUsers", commandID, "SEARCH USERS " + wanted);
}

TSkypeCommandPlan TSkypeCommandSet::cmdSearchUsersWaitingMyAuthorization(
    const std::string& commandID) {
  return direct("cmdSearchUsersWaitingMyAuthorization", commandID,
                "SEARCH USERSWAITINGMYAUTHORIZATION");
}

TSkypeCommandPlan TSkypeCommandSet::getUserPropertyValue(const std::string& handle,
                                                         const std::string& property,
                                                         const std::string& commandID) {
  // The name is checked before the property. getUserIsAuthorized and getUserOnlineStatus come
  // through here too, so their blank-name error carries this method's name.
  const std::string user =
      required(handle, std::string("(TSkypeCommManager.getUserPropertyValue)") + CRLF +
                           " --> The user name can not be empty.");
  const std::string name =
      required(property, std::string("(TSkypeCommManager.getUserPropertyValue)") + CRLF +
                             " --> The property name can not be empty.");
  return direct("getUserPropertyValue", commandID, "GET USER " + user + " " + name);
}

TSkypeCommandPlan TSkypeCommandSet::getUserIsAuthorized(const std::string& handle,
                                                        const std::string& commandID) {
  // Only the operation changes. A direct plan has no label or steps, so nothing else in it still
  // bears the name of getUserPropertyValue.
  TSkypeCommandPlan p = getUserPropertyValue(handle, SKYPE_USER_PROPERTY_ISAUTHORIZED, commandID);
  p.operation = "getUserIsAuthorized";
  return p;
}

TSkypeCommandPlan TSkypeCommandSet::getUserOnlineStatus(const std::string& handle,
                                                        const std::string& commandID) {
  TSkypeCommandPlan p = getUserPropertyValue(handle, SKYPE_USER_PROPERTY_ONLINESTATUS, commandID);
  p.operation = "getUserOnlineStatus";
  return p;
}

TSkypeCommandPlan TSkypeCommandSet::authorizeSkypeUser(const std::string& handle,
                                                       const std::string& commandID) {
  return setUserFlag("authorizeSkypeUser", blankUserText("authorizeSkypeUser"), handle,
                     SKYPE_USER_PROPERTY_ISAUTHORIZED, true, commandID);
}

TSkypeCommandPlan TSkypeCommandSet::unauthorizeSkypeUser(const std::string& handle,
                                                         const std::string& commandID) {
  // As designed, the refusal names authorizeSkypeUser.
  return setUserFlag("unauthorizeSkypeUser", blankUserText("authorizeSkypeUser"), handle,
                     SKYPE_USER_PROPERTY_ISAUTHORIZED, false, commandID);
}

TSkypeCommandPlan TSkypeCommandSet::blockSkypeUser(const std::string& handle,
                                                   const std::string& commandID) {
  return setUserFlag("blockSkypeUser", blankUserText("blockSkypeUser"), handle,
                     SKYPE_USER_PROPERTY_ISBLOCKED, true, commandID);
}

TSkypeCommandPlan TSkypeCommandSet::unblockSkypeUser(const std::string& handle,
                                                     const std::string& commandID) {
  return setUserFlag("unblockSkypeUser", blankUserText("unblockSkypeUser"), handle,
                     SKYPE_USER_PROPERTY_ISBLOCKED, false, commandID);
}

TSkypeCommandPlan TSkypeCommandSet::removeSkypeUserFromContactList(const std::string& handle,
                                                                   const std::string& commandID) {
  // Removing and adding are the same SET USER command with a different BUDDYSTATUS: 1 here, and 2
  // followed by the message in addSkypeUserToContactList.
  const std::string user = required(handle, blankUserText("removeSkypeUserFromContactList"));
  return direct("removeSkypeUserFromContactList", commandID, "SET USER " + user + " BUDDYSTATUS 1");
}

TSkypeCommandPlan TSkypeCommandSet::addSkypeUserToContactList(
    const std::string& handle, const std::string& authorizationMessage,
    const std::string& commandID) {
  // As designed, both refusals name removeSkypeUserFromContactList.
  const std::string user = required(handle, blankUserText("removeSkypeUserFromContactList"));
  // The message is required as well as the name. It comes last in the command, so it may contain
  // blanks without being mistaken for another argument.
  const std::string message =
      required(authorizationMessage,
               "(TSkypeCommManager.removeSkypeUserFromContactList) The authorization message can "
               "not be blank.");
  return direct("addSkypeUserToContactList", commandID,
                "SET USER " + user + " BUDDYSTATUS 2 " + message);
}

// --- chats ---

TSkypeCommandPlan TSkypeCommandSet::createChat(const std::string& members,
                                               const std::string& commandID) {
  // The filter is empty because the client chooses the new chat's name; the first chat data to
  // arrive completes the transaction.
  return transaction("createChat", "createChat", commandID, "CHAT CREATE " + members,
                     {expect<TSKD_ChatData>()});
}

TSkypeCommandPlan TSkypeCommandSet::sendChatMessageToChat(const std::string& chatName,
                                                          const std::string& text,
                                                          const std::string& commandID) {
  // A named local is needed because simple takes a pointer to the step; the step is copied before
  // the call returns.
  const TSkypeCommandStep sending = chatMessageSending();
  return simple("sendChatMessageToChat", commandID, "CHATMESSAGE " + chatName + " " + text,
                &sending);
}

TSkypeCommandPlan TSkypeCommandSet::sendChatMessage(const std::string& userHandle,
                                                    const std::string& text,
                                                    const std::string& commandID) {
  const TSkypeCommandStep sending = chatMessageSending();
  // Addresses a user by handle, where sendChatMessageToChat addresses an existing chat by name.
  // Both wait for the same sending status, which does not say that the message was delivered.
  return simple("sendChatMessage", commandID, "MESSAGE " + userHandle + " " + text, &sending);
}

TSkypeCommandPlan TSkypeCommandSet::cmdSearchChatMessagesByAuthor(const std::string& author,
                                                                  const std::string& commandID) {
  // Sent directly, so the list of found messages arrives without a transaction to claim it.
  const std::string name = required(
      author,
      "(TSkypeCommManager.cmdSearchChatMessagesByAuthor) The Skype author name can not be blank.");
  return direct("cmdSearchChatMessagesByAuthor", commandID, "SEARCH CHATMESSAGES " + name);
}

TSkypeCommandPlan TSkypeCommandSet::cmdGetChatMessageProperty(const std::string& chatMessageID,
                                                              const std::string& property,
                                                              const std::string& commandID) {
  return chatMessageProperty("cmdGetChatMessageProperty", chatMessageID, property, commandID);
}

TSkypeCommandPlan TSkypeCommandSet::cmdGetChatMessageStatus(const std::string& chatMessageID,
                                                            const std::string& commandID) {
  return chatMessageProperty("cmdGetChatMessageStatus", chatMessageID,
                             SKYPE_CHATMSG_PROPERTY_STATUS, commandID);
}

TSkypeCommandPlan TSkypeCommandSet::cmdGetChatMessageBody(const std::string& chatMessageID,
                                                          const std::string& commandID) {
  return chatMessageProperty("cmdGetChatMessageBody", chatMessageID, SKYPE_CHATMSG_PROPERTY_BODY,
                             commandID);
}

// --- devices, client window and version ---

TSkypeCommandPlan TSkypeCommandSet::getAudioIn(const std::string& commandID) {
  // The client answers a device query with the device and not with an echo, so each of the three
  // getters passes its own reply type. The empty filter accepts whatever device is named.
  const TSkypeCommandStep reply = expect<TSKD_AudioIn>();
  return simple("getAudioIn", commandID, "GET AUDIO_IN", &reply);
}

TSkypeCommandPlan TSkypeCommandSet::getAudioOut(const std::string& commandID) {
  const TSkypeCommandStep reply = expect<TSKD_AudioOut>();
  return simple("getAudioOut", commandID, "GET AUDIO_OUT", &reply);
}

TSkypeCommandPlan TSkypeCommandSet::getVideoIn(const std::string& commandID) {
  const TSkypeCommandStep reply = expect<TSKD_VideoIn>();
  return simple("getVideoIn", commandID, "GET VIDEO_IN", &reply);
}

TSkypeCommandPlan TSkypeCommandSet::setVideoIn(const std::string& deviceName,
                                               const std::string& commandID) {
  // The client answers with the device now selected.
  const TSkypeCommandStep reply = expect<TSKD_VideoIn>({deviceName});
  // The device name is used unchanged in both command and filter, so it must be spelled as the
  // client reports it; otherwise the reply does not match and the step stays open.
  return simple("setVideoIn", commandID, "SET VIDEO_IN " + deviceName, &reply);
}

TSkypeCommandPlan TSkypeCommandSet::openInstantMessageWindow_default_caller(
    const std::string& partnerHandle, const std::string& commandID) {
  // An empty handle stands for no current call and is not an error: the plan says that nothing is
  // to be sent, and the caller has to respect that way of sending.
  if (partnerHandle.empty()) {
    TSkypeCommandPlan p =
        plan("openInstantMessageWindow_default_caller", commandID, "", sswNothing);
    // Replaces the text computed from the empty command, which for ID "7" would have been "#7 "
    // and would look like something that was sent.
    p.sentText = "(no current call)";
    return p;
  }
  return simple("openInstantMessageWindow_default_caller", commandID, "OPEN IM " + partnerHandle);
}

TSkypeCommandPlan TSkypeCommandSet::cmdGetSkypeVersion(const std::string& commandID) {
  // The answer is the version itself, which cannot be known beforehand, so the filter is empty and
  // any version reply completes the request.
  return transaction("cmdGetSkypeVersion", "cmdGetSkypeVersion", commandID, "GET SKYPEVERSION",
                     {expect<TSKD_SkypeVersion>()});
}

// This and the nine methods after it differ only in the page name; each waits for the echo of its
// OPEN OPTIONS command.
TSkypeCommandPlan TSkypeCommandSet::cmdOpenOptionsPage_general(const std::string& commandID) {
  return openOptionsPage("general", commandID);
}
TSkypeCommandPlan TSkypeCommandSet::cmdOpenOptionsPage_privacy(const std::string& commandID) {
  return openOptionsPage("privacy", commandID);
}
TSkypeCommandPlan TSkypeCommandSet::cmdOpenOptionsPage_notifications(const std::string& commandID) {
  return openOptionsPage("notifications", commandID);
}
TSkypeCommandPlan TSkypeCommandSet::cmdOpenOptionsPage_soundalerts(const std::string& commandID) {
  return openOptionsPage("soundalerts", commandID);
}
TSkypeCommandPlan TSkypeCommandSet::cmdOpenOptionsPage_hotkeys(const std::string& commandID) {
  return openOptionsPage("hotkeys", commandID);
}
TSkypeCommandPlan TSkypeCommandSet::cmdOpenOptionsPage_connection(const std::string& commandID) {
  return openOptionsPage("connection", commandID);
}
TSkypeCommandPlan TSkypeCommandSet::cmdOpenOptionsPage_voicemail(const std::string& commandID) {
  return openOptionsPage("voicemail", commandID);
}
TSkypeCommandPlan TSkypeCommandSet::cmdOpenOptionsPage_callforward(const std::string& commandID) {
  return openOptionsPage("callforward", commandID);
}
TSkypeCommandPlan TSkypeCommandSet::cmdOpenOptionsPage_video(const std::string& commandID) {
  return openOptionsPage("video", commandID);
}
TSkypeCommandPlan TSkypeCommandSet::cmdOpenOptionsPage_advanced(const std::string& commandID) {
  return openOptionsPage("advanced", commandID);
}

// Brings the client's window to the front; the echo "FOCUS" completes it.
TSkypeCommandPlan TSkypeCommandSet::cmdFocus(const std::string& commandID) {
  return simple("cmdFocus", commandID, "FOCUS");
}
