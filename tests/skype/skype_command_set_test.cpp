// The command set as one table: each operation with its arguments gives the text sent, the way
// of sending, the send result's label, the transaction's steps, whether the sent text is handed
// back, and which reply of the Skype client completes the transaction (and which does not).
#include "skype/skype_command_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/text/vocabulary.h"
#include "skype/support/parsed_text.h"

namespace {

using Plan = std::function<TSkypeCommandPlan()>;
using TSCS = TSkypeCommandSet;

// Shared by the stream rows of the big table. It stands at namespace scope, so lambdas that
// capture nothing can still use it. Its last two fields appear in commands joined by a colon, as
// in "READ Ren\xE9:3". The name holds one byte above 127, so a change of encoding on the way would
// show. Take care when editing such literals: a hex escape swallows each hex digit that follows
// it, so the next character must not be 0-9 or a-f.
const TSkypeApplicationStreamIDRec kStream{"voxhub", "Ren\xE9", 3};

// One row of the table, filled by position. Six of the fields are plain strings, so two swapped
// values still compile and show up only as a failed comparison. Keep the order of the fields when
// adding a row.
struct PlanCase {
  // A callable rather than a finished plan, so each plan is made in the loop when its row's turn
  // comes, not while the table is being set up.
  Plan plan;
  // The whole text, with the command ID in front as "#c1 ". An empty ID gives no prefix at all:
  // cmdEndCall(101, "") sends just "SET CALL 101 STATUS FINISHED".
  std::string sent;
  // The word skypeSendWayToString gives. In this table the "transaction" and "simple" rows have
  // steps and replies, while the "direct", "at once" and "nothing" rows have neither.
  std::string way;
  // Empty where no transaction is opened. It need not name the operation called: cmdAnswerCall and
  // cmdEndCall both carry the label of setCallStatus, and the "simple" rows all carry that of
  // doSimpleCommand.
  std::string label;
  // A "*" in a filter lets any value through at that place: [7,PARTNER_DISPNAME,*] accepts
  // whatever name follows but still insists on call 7 and on that property.
  std::string steps;  // "<parser>[filter,...]" per step, "=<value>" for a step value other than 1
  // This can't be worked out from the label or the way of sending. cmdAnswerCall and cmdEndCall
  // agree in both, yet the first expects false and the second true.
  bool returnsSent;
  std::vector<std::string> replies;  // in order; the last completes the transaction
  std::string parsed;                // parsedText of what the last reply gave
  // Offered before any of the replies, so it is the first step that judges it. Several rows use a
  // near miss: another call number, another letter case ("REN\xC9" for "Ren\xE9"), or a longer
  // text ("FOCUSED" for "FOCUS"). Others use the command itself, which must not pass for its own
  // answer.
  std::string notTaken;              // a text the first step must refuse ("" none)
};

// Turns a plan's steps into one line that a row can spell out. startSendingVideo has two steps and
// gives "TSKD_SimpleCommand[ALTER CALL 7 START_VIDEO_SEND] TSKD_CallVideoStatus[7]". A plan
// without steps gives an empty string, which is what the rows that open no transaction expect.
std::string stepsText(const TSkypeCommandPlan& plan) {
  std::string text;
  for (const TSkypeCommandStep& step : plan.steps) {
    std::string filter;
    // The comma goes in only once something is there, so the entries "101" and "INPROGRESS" become
    // "101,INPROGRESS" with no comma at either end. A step without a filter ends up as "[]".
    for (const std::string& entry : step.filter) filter += (filter.empty() ? "" : ",") + entry;
    // The class name is asked of a parser that the step has just made, so the text proves which
    // type the step really produces. The value 1 is left out to keep the common case short; the
    // step of createSkypeApplication has the value 3 and reads
    // "TSKD_SkypeApplicationCreated[voxhub]=3".
    text += (text.empty() ? "" : " ") + step.newPrototype()->ClassName() + "[" + filter + "]" +
            (step.stepValue == 1 ? "" : "=" + std::to_string(step.stepValue));
  }
  return text;
}

// Each row is checked in two halves: first the plan as plain data, then the transaction made from
// it, which is fed the replies by hand. No Skype client takes part, so a reply is right only as
// far as the table says so.
TEST(SkypeCommandSet, EveryOperationAsOneTable) {
  // Not named again, but it has to stay the first local: locals are destroyed in reverse order, so
  // it outlasts the table and all the transactions made in the loop.
  hubtest::VirtualTime time;
  const std::string doSimple = "TSkypeCommManager.doSimpleCommand";
  // The parser for commands that the client answers by repeating them. Its filter is the expected
  // echo without the command ID. For WRITE and DATAGRAM the filter stops after the stream, because
  // the answer leaves out the data: "WRITE Ren\xE9:3 hello w\xF6rld" is answered by "WRITE
  // Ren\xE9:3", and the full text is refused.
  const std::string echo = "TSKD_SimpleCommand";
  // Spaces around some arguments are there on purpose: " Ren\xE9 " must go out as "USER Ren\xE9",
  // so the name is trimmed before it is put into the command. Data read from a stream is treated
  // differently, and its trailing space must survive into the parsed text. A new operation needs a
  // row here with its command ID, and a second row with an empty ID if the prefix matters to it.
  const PlanCase cases[] = {
      // --- calls ---
      {[] { return TSCS::setCallStatus("c1", 5, "ONHOLD"); },
       "#c1 SET CALL 5 STATUS ONHOLD",
       "transaction",
       "TSkypeCommManager.setCallStatus",
       "TSKD_CallStatus[5,ONHOLD]",
       true,
       {"#c1 CALL 5 STATUS ONHOLD"},
       "TSKD_CallStatus #c1: call=5 status=ONHOLD",
       "CALL 5 STATUS INPROGRESS"},
      {[] { return TSCS::cmdCallSkypeUser("  Ren\xE9 ", "c2"); },
       "#c2 CALL Ren\xE9",
       "simple",
       doSimple,
       "TSKD_CallStatus[]",
       false,
       {"#c2 CALL 101 STATUS UNPLACED"},
       "TSKD_CallStatus #c2: call=101 status=UNPLACED",
       "CALL Ren\xE9"},
      {[] { return TSCS::cmdAnswerCall(101, "c3"); },
       "#c3 SET CALL 101 STATUS INPROGRESS",
       "transaction",
       "TSkypeCommManager.setCallStatus",
       "TSKD_CallStatus[101,INPROGRESS]",
       false,
       {"#c3 CALL 101 STATUS INPROGRESS"},
       "TSKD_CallStatus #c3: call=101 status=INPROGRESS",
       "CALL 102 STATUS INPROGRESS"},
      {[] { return TSCS::cmdEndCall(101, ""); },
       "SET CALL 101 STATUS FINISHED",
       "transaction",
       "TSkypeCommManager.setCallStatus",
       "TSKD_CallStatus[101,FINISHED]",
       true,
       {"CALL 101 STATUS FINISHED"},
       "TSKD_CallStatus: call=101 status=FINISHED",
       "CALL 101 STATUS REFUSED"},
      {[] { return TSCS::cmdGetCallProperty("c4", 7, "PARTNER_DISPNAME"); },
       "#c4 GET CALL 7 PARTNER_DISPNAME",
       "transaction",
       "TSkypeCommManager.cmdGetCallProperty",
       "TSKD_CallPropertyData[7,PARTNER_DISPNAME,*]",
       true,
       {"#c4 CALL 7 PARTNER_DISPNAME Ren\xE9 M\xFCller"},
       "TSKD_CallPropertyData #c4: call=7 property=PARTNER_DISPNAME value=Ren\xE9 M\xFCller",
       "CALL 7 PARTNER_HANDLE bob"},
      {[] { return TSCS::cmdGetCallPartnerHandle(7, "c5"); },
       "#c5 GET CALL 7 PARTNER_HANDLE",
       "transaction",
       "TSkypeCommManager.cmdGetCallProperty",
       "TSKD_CallPropertyData[7,PARTNER_HANDLE,*]",
       true,
       {"#c5 CALL 7 PARTNER_HANDLE Ren\xE9"},
       "TSKD_CallPropertyData #c5: call=7 property=PARTNER_HANDLE value=Ren\xE9",
       "CALL 8 PARTNER_HANDLE Ren\xE9"},
      {[] { return TSCS::cmdGetCallType(7, "c6"); },
       "#c6 GET CALL 7 TYPE",
       "transaction",
       "TSkypeCommManager.cmdGetCallProperty",
       "TSKD_CallPropertyData[7,TYPE,*]",
       true,
       {"#c6 CALL 7 TYPE INCOMING_P2P"},
       "TSKD_CallPropertyData #c6: call=7 property=TYPE value=INCOMING_P2P",
       ""},
      {[] { return TSCS::cmdGetCallVideoStatus(7, "c7"); },
       "#c7 GET CALL 7 VIDEO_STATUS",
       "transaction",
       "TSkypeCommManager.cmdGetCallProperty",
       "TSKD_CallPropertyData[7,VIDEO_STATUS,*]",
       true,
       {"#c7 CALL 7 VIDEO_STATUS VIDEO_BOTH_ENABLED"},
       "TSKD_CallPropertyData #c7: call=7 property=VIDEO_STATUS value=VIDEO_BOTH_ENABLED",
       ""},
      {[] { return TSCS::getActiveCallsList("c8"); },
       "#c8 SEARCH ACTIVECALLS",
       "transaction",
       "TSkypeCommManager.getActiveCallsList",
       "TSKD_ActiveCallsListUpdate[]",
       true,
       {"#c8 CALLS 101, 104"},
       "TSKD_ActiveCallsListUpdate #c8: calls=[101,104]",
       "SEARCH ACTIVECALLS"},
      {[] { return TSCS::startSendingVideo(7, "c9"); },
       "#c9 ALTER CALL 7 START_VIDEO_SEND",
       "transaction",
       "TSkypeCommManager.startSendingVideo",
       echo + "[ALTER CALL 7 START_VIDEO_SEND] TSKD_CallVideoStatus[7]",
       true,
       {"#c9 ALTER CALL 7 START_VIDEO_SEND", "CALL 7 VIDEO_SEND_STATUS STARTING"},
       "TSKD_CallVideoStatus: call=7 videoSend=STARTING",
       "CALL 7 VIDEO_SEND_STATUS STARTING"},
      {[] { return TSCS::stopSendingVideo(7, ""); },
       "ALTER CALL 7 STOP_VIDEO_SEND",
       "simple",
       doSimple,
       echo + "[ALTER CALL 7 STOP_VIDEO_SEND]",
       true,
       {"ALTER CALL 7 STOP_VIDEO_SEND"},
       "TSKD_SimpleCommand: text=ALTER CALL 7 STOP_VIDEO_SEND",
       "ALTER CALL 7 START_VIDEO_SEND"},
      // --- call sound ---
      {[] { return TSCS::connectSkypeToPort_incomingaudio(7, "c10", 40001); },
       "#c10 ALTER CALL 7 SET_OUTPUT PORT=\"40001\"",
       "simple",
       doSimple,
       echo + "[ALTER CALL 7 SET_OUTPUT PORT=\"40001\"]",
       true,
       {"#c10 ALTER CALL 7 SET_OUTPUT PORT=\"40001\""},
       "TSKD_SimpleCommand #c10: text=ALTER CALL 7 SET_OUTPUT PORT=\"40001\"",
       ""},
      {[] { return TSCS::connectSkypeToPort_outgoingaudio(7, "c11", 40002); },
       "#c11 ALTER CALL 7 SET_INPUT PORT=\"40002\"",
       "simple",
       doSimple,
       echo + "[ALTER CALL 7 SET_INPUT PORT=\"40002\"]",
       true,
       {"#c11 ALTER CALL 7 SET_INPUT PORT=\"40002\""},
       "TSKD_SimpleCommand #c11: text=ALTER CALL 7 SET_INPUT PORT=\"40002\"",
       ""},
      {[] { return TSCS::playWaveFileToRemote("/tmp/gr\xFC\xDF.wav", 7, "c12"); },
       "#c12 ALTER CALL 7 SET_INPUT file=\"/tmp/gr\xFC\xDF.wav\"",
       "simple",
       doSimple,
       echo + "[ALTER CALL 7 SET_INPUT file=\"/tmp/gr\xFC\xDF.wav\"]",
       true,
       {"#c12 ALTER CALL 7 SET_INPUT file=\"/tmp/gr\xFC\xDF.wav\""},
       "TSKD_SimpleCommand #c12: text=ALTER CALL 7 SET_INPUT file=\"/tmp/gr\xFC\xDF.wav\"",
       "ALTER CALL 7 SET_INPUT file=\"/tmp/GR\xDC\xDF.wav\""},
      {[] { return TSCS::setSkypeInputAudioToDefault(7, "c13"); },
       "#c13 ALTER CALL 7 SET_INPUT SOUNDCARD=\"default\"",
       "simple",
       doSimple,
       echo + "[ALTER CALL 7 SET_INPUT SOUNDCARD=\"default\"]",
       true,
       {"#c13 ALTER CALL 7 SET_INPUT SOUNDCARD=\"default\""},
       "TSKD_SimpleCommand #c13: text=ALTER CALL 7 SET_INPUT SOUNDCARD=\"default\"",
       ""},
      {[] { return TSCS::setSkypeOutputAudioToDefault(7, "c14"); },
       "#c14 ALTER CALL 7 SET_OUTPUT SOUNDCARD=\"default\"",
       "simple",
       doSimple,
       echo + "[ALTER CALL 7 SET_OUTPUT SOUNDCARD=\"default\"]",
       true,
       {"#c14 ALTER CALL 7 SET_OUTPUT SOUNDCARD=\"default\""},
       "TSKD_SimpleCommand #c14: text=ALTER CALL 7 SET_OUTPUT SOUNDCARD=\"default\"",
       ""},
      // --- application-to-application streams ---
      {[] { return TSCS::createSkypeApplication("voxhub", "c15"); },
       "#c15 CREATE APPLICATION voxhub",
       "transaction",
       "TSkypeCommManager.createSkypeApplication",
       "TSKD_SkypeApplicationCreated[voxhub]=3",
       true,
       {"#c15 CREATE APPLICATION voxhub"},
       "TSKD_SkypeApplicationCreated #c15: app=voxhub",
       "CREATE APPLICATION other"},
      {[] { return TSCS::getStreamsList("voxhub", "c16"); },
       "#c16 GET APPLICATION voxhub STREAMS",
       "transaction",
       "TSkypeCommManager.getStreamsList",
       "TSKD_StreamsListUpdate[voxhub]=3",
       true,
       {"#c16 APPLICATION voxhub STREAMS Ren\xE9:3"},
       "TSKD_StreamsListUpdate #c16: app=voxhub streams=[voxhub:Ren\xE9:3] count=1",
       "APPLICATION other STREAMS bob:1"},
      {[] { return TSCS::connectToRemoteApplication("voxhub", "Ren\xE9", "c17"); },
       "#c17 ALTER APPLICATION voxhub CONNECT Ren\xE9",
       "transaction",
       "TSkypeCommManager.connectToRemoteApplication",
       echo + "[ALTER APPLICATION voxhub CONNECT Ren\xE9]",
       true,
       {"#c17 ALTER APPLICATION voxhub CONNECT Ren\xE9"},
       "TSKD_SimpleCommand #c17: text=ALTER APPLICATION voxhub CONNECT Ren\xE9",
       "ALTER APPLICATION voxhub CONNECT REN\xC9"},
      {[] {
         // The caller's name becomes part of the command ID, joined to the given one by a colon:
         // "TSkypeConnectionCollection.close" and "c18" give
         // "#TSkypeConnectionCollection.close:c18". The reply in this row carries the same joined
         // ID, and the parsed text shows it whole.
         return TSCS::disconnectApplicationStream("TSkypeConnectionCollection.close", kStream,
                                                  "c18");
       },
       "#TSkypeConnectionCollection.close:c18 ALTER APPLICATION voxhub DISCONNECT Ren\xE9:3",
       "simple",
       doSimple,
       echo + "[ALTER APPLICATION voxhub DISCONNECT Ren\xE9:3]",
       true,
       {"#TSkypeConnectionCollection.close:c18 ALTER APPLICATION voxhub DISCONNECT Ren\xE9:3"},
       "TSKD_SimpleCommand #TSkypeConnectionCollection.close:c18: text=ALTER APPLICATION voxhub "
       "DISCONNECT Ren\xE9:3",
       ""},
      {[] { return TSCS::readApplicationStream(kStream, "c19"); },
       "#c19 ALTER APPLICATION voxhub READ Ren\xE9:3",
       "transaction",
       "TSkypeCommManager.readApplicationStream",
       "TSKD_NewStreamDataReceived[voxhub,Ren\xE9,3]",
       true,
       {"#c19 ALTER APPLICATION voxhub READ Ren\xE9:3 gr\xFC\xDF "},
       "TSKD_NewStreamDataReceived #c19: stream=voxhub:Ren\xE9:3 data=[gr\xFC\xDF ]",
       "ALTER APPLICATION voxhub READ Ren\xE9:4 data"},
      {[] { return TSCS::readMainApplicationStream(kStream); },
       "ALTER APPLICATION voxhub READ Ren\xE9:3",
       "transaction",
       "TSkypeCommManager.readApplicationStream",
       "TSKD_NewStreamDataReceived[voxhub,Ren\xE9,3]",
       false,
       {"ALTER APPLICATION voxhub READ Ren\xE9:3 x"},
       "TSKD_NewStreamDataReceived: stream=voxhub:Ren\xE9:3 data=[x]",
       ""},
      {[] { return TSCS::writeApplicationStream(kStream, "hello w\xF6rld", "c20"); },
       "#c20 ALTER APPLICATION voxhub WRITE Ren\xE9:3 hello w\xF6rld",
       "transaction",
       "TSkypeCommManager.writeApplicationStream",
       echo + "[ALTER APPLICATION voxhub WRITE Ren\xE9:3]",
       true,
       {"#c20 ALTER APPLICATION voxhub WRITE Ren\xE9:3"},
       "TSKD_SimpleCommand #c20: text=ALTER APPLICATION voxhub WRITE Ren\xE9:3",
       "ALTER APPLICATION voxhub WRITE Ren\xE9:3 hello w\xF6rld"},
      {[] { return TSCS::writeMainApplicationStream(kStream, "x", ""); },
       "ALTER APPLICATION voxhub WRITE Ren\xE9:3 x",
       "transaction",
       "TSkypeCommManager.writeApplicationStream",
       echo + "[ALTER APPLICATION voxhub WRITE Ren\xE9:3]",
       true,
       {"ALTER APPLICATION voxhub WRITE Ren\xE9:3"},
       "TSKD_SimpleCommand: text=ALTER APPLICATION voxhub WRITE Ren\xE9:3",
       ""},
      {[] { return TSCS::sendDatagram(kStream, "ping", "c21"); },
       "#c21 ALTER APPLICATION voxhub DATAGRAM Ren\xE9:3 ping",
       "transaction",
       "TSkypeCommManager.sendDatagram",
       echo + "[ALTER APPLICATION voxhub DATAGRAM Ren\xE9:3]",
       true,
       {"#c21 ALTER APPLICATION voxhub DATAGRAM Ren\xE9:3"},
       "TSKD_SimpleCommand #c21: text=ALTER APPLICATION voxhub DATAGRAM Ren\xE9:3",
       ""},
      {[] { return TSCS::sendMainDatagram(kStream, "ping", "c22"); },
       "#c22 ALTER APPLICATION voxhub DATAGRAM Ren\xE9:3 ping",
       "transaction",
       "TSkypeCommManager.sendDatagram",
       echo + "[ALTER APPLICATION voxhub DATAGRAM Ren\xE9:3]",
       true,
       {"#c22 ALTER APPLICATION voxhub DATAGRAM Ren\xE9:3"},
       "TSKD_SimpleCommand #c22: text=ALTER APPLICATION voxhub DATAGRAM Ren\xE9:3",
       ""},
      {[] { return TSCS::deleteSkypeApplication("voxhub", "c23"); },
       "#c23 DELETE APPLICATION voxhub",
       "transaction",
       "TSkypeCommManager.deleteSkypeApplication",
       "TSKD_SkypeApplicationDeleted[voxhub]=3",
       true,
       {"#c23 DELETE APPLICATION voxhub"},
       "TSKD_SkypeApplicationDeleted #c23: app=voxhub",
       "CREATE APPLICATION voxhub"},
      {[] { return TSCS::sendPingRequest(kStream); },
       "ALTER APPLICATION voxhub WRITE Ren\xE9:3 SKYPE_PING_REQUEST",
       "at once",
       "",
       "",
       false,
       {},
       "",
       ""},
      {[] { return TSCS::sendPingResult(kStream); },
       "ALTER APPLICATION voxhub WRITE Ren\xE9:3 SKYPE_PING_RESULT",
       "at once",
       "",
       "",
       false,
       {},
       "",
       ""},
      // --- users and contacts ---
      {[] { return TSCS::isRemoteUserVideoCapable(" Ren\xE9 ", "c24"); },
       "#c24 GET USER Ren\xE9 IS_VIDEO_CAPABLE",
       "transaction",
       "TSkypeCommManager.isRemoteUserVideoCapable",
       "TSKD_IsVideoCapable[Ren\xE9]",
       true,
       {"#c24 USER Ren\xE9 IS_VIDEO_CAPABLE TRUE"},
       "TSKD_IsVideoCapable #c24: user=Ren\xE9 videoCapable=True",
       "USER REN\xC9 IS_VIDEO_CAPABLE TRUE"},
      {[] { return TSCS::getAuthorizedContactsProfiles("c25"); },
       "#c25 GET AUTH_CONTACTS_PROFILES",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::cmdSearchForUsers(" Ren\xE9 ", "c26"); },
       "#c26 SEARCH USERS Ren\xE9",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::cmdSearchUsersWaitingMyAuthorization(""); },
       "SEARCH USERSWAITINGMYAUTHORIZATION",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::getUserPropertyValue(" Ren\xE9", " FULLNAME ", "c27"); },
       "#c27 GET USER Ren\xE9 FULLNAME",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::getUserIsAuthorized("bob", "c28"); },
       "#c28 GET USER bob ISAUTHORIZED",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::getUserOnlineStatus("bob", "c29"); },
       "#c29 GET USER bob ONLINESTATUS",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::authorizeSkypeUser("bob ", "c30"); },
       "#c30 SET USER bob ISAUTHORIZED true",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::unauthorizeSkypeUser("bob", "c31"); },
       "#c31 SET USER bob ISAUTHORIZED false",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::blockSkypeUser("bob", "c32"); },
       "#c32 SET USER bob ISBLOCKED true",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::unblockSkypeUser("bob", "c33"); },
       "#c33 SET USER bob ISBLOCKED false",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::removeSkypeUserFromContactList("bob", "c34"); },
       "#c34 SET USER bob BUDDYSTATUS 1",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::addSkypeUserToContactList("Ren\xE9", " Gr\xFC\xDF Gott ", "c35"); },
       "#c35 SET USER Ren\xE9 BUDDYSTATUS 2 Gr\xFC\xDF Gott",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      // --- chats ---
      {[] { return TSCS::createChat("Ren\xE9", "c36"); },
       "#c36 CHAT CREATE Ren\xE9",
       "transaction",
       "TSkypeCommManager.createChat",
       "TSKD_ChatData[]",
       true,
       {"#c36 CHAT #me/$Ren\xE9;0123456789abcdef STATUS DIALOG"},
       "TSKD_ChatData #c36: chat=#me/$Ren\xE9;0123456789abcdef status=DIALOG",
       "CHAT CREATE Ren\xE9"},
      {[] { return TSCS::sendChatMessageToChat("#me/$bob;01", "h\xE9llo", "c37"); },
       "#c37 CHATMESSAGE #me/$bob;01 h\xE9llo",
       "simple",
       doSimple,
       "TSKD_ChatMessagePropertyValue[*,STATUS,*,SENDING]",
       true,
       {"#c37 CHATMESSAGE 105 STATUS SENDING"},
       "TSKD_ChatMessagePropertyValue #c37: message=105 property=STATUS value=SENDING",
       "CHATMESSAGE 104 STATUS RECEIVED"},
      {[] { return TSCS::sendChatMessage("Ren\xE9", "access granted", "c38"); },
       "#c38 MESSAGE Ren\xE9 access granted",
       "simple",
       doSimple,
       "TSKD_ChatMessagePropertyValue[*,STATUS,*,SENDING]",
       true,
       {"#c38 MESSAGE 106 STATUS SENDING"},
       "TSKD_ChatMessagePropertyValue #c38: message=106 property=STATUS value=SENDING",
       "MESSAGE Ren\xE9 access granted"},
      {[] { return TSCS::cmdSearchChatMessagesByAuthor(" Ren\xE9 ", "c39"); },
       "#c39 SEARCH CHATMESSAGES Ren\xE9",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::cmdGetChatMessageProperty(" 105 ", " FROM_DISPNAME ", "c40"); },
       "#c40 GET CHATMESSAGE 105 FROM_DISPNAME",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::cmdGetChatMessageStatus("105", "c41"); },
       "#c41 GET CHATMESSAGE 105 STATUS",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::cmdGetChatMessageBody("105", "c42"); },
       "#c42 GET CHATMESSAGE 105 BODY",
       "direct",
       "",
       "",
       true,
       {},
       "",
       ""},
      // --- devices, client window and version ---
      {[] { return TSCS::getAudioIn("c43"); },
       "#c43 GET AUDIO_IN",
       "simple",
       doSimple,
       "TSKD_AudioIn[]",
       true,
       {"#c43 AUDIO_IN Stand-in Microphone"},
       "TSKD_AudioIn #c43: device=Stand-in Microphone",
       "GET AUDIO_IN"},
      {[] { return TSCS::getAudioOut("c44"); },
       "#c44 GET AUDIO_OUT",
       "simple",
       doSimple,
       "TSKD_AudioOut[]",
       true,
       {"#c44 AUDIO_OUT Stand-in Speakers"},
       "TSKD_AudioOut #c44: device=Stand-in Speakers",
       "AUDIO_IN Stand-in Microphone"},
      {[] { return TSCS::getVideoIn(""); },
       "GET VIDEO_IN",
       "simple",
       doSimple,
       "TSKD_VideoIn[]",
       true,
       {"VIDEO_IN Stand-in Camera"},
       "TSKD_VideoIn: device=Stand-in Camera",
       "GET VIDEO_IN"},
      {[] { return TSCS::setVideoIn("_ Kinetrove 5", "c45"); },
       "#c45 SET VIDEO_IN _ Kinetrove 5",
       "simple",
       doSimple,
       "TSKD_VideoIn[_ Kinetrove 5]",
       true,
       {"#c45 VIDEO_IN _ Kinetrove 5"},
       "TSKD_VideoIn #c45: device=_ Kinetrove 5",
       "VIDEO_IN Stand-in Camera"},
      {[] { return TSCS::openInstantMessageWindow_default_caller("Ren\xE9", "c46"); },
       "#c46 OPEN IM Ren\xE9",
       "simple",
       doSimple,
       echo + "[OPEN IM Ren\xE9]",
       true,
       {"#c46 OPEN IM Ren\xE9"},
       "TSKD_SimpleCommand #c46: text=OPEN IM Ren\xE9",
       "OPEN IM REN\xC9"},
      {[] { return TSCS::openInstantMessageWindow_default_caller("", "c47"); },
       "(no current call)",
       "nothing",
       "",
       "",
       true,
       {},
       "",
       ""},
      {[] { return TSCS::cmdGetSkypeVersion("c48"); },
       "#c48 GET SKYPEVERSION",
       "transaction",
       "TSkypeCommManager.cmdGetSkypeVersion",
       "TSKD_SkypeVersion[]",
       true,
       {"#c48 SKYPEVERSION 4.2.0.187"},
       "TSKD_SkypeVersion #c48: version=4.2.0.187",
       "GET SKYPEVERSION"},
      {[] { return TSCS::cmdGetSkypeVersion(""); },
       "GET SKYPEVERSION",
       "transaction",
       "TSkypeCommManager.cmdGetSkypeVersion",
       "TSKD_SkypeVersion[]",
       true,
       {"SKYPEVERSION 4.2.0.187"},
       "TSKD_SkypeVersion: version=4.2.0.187",
       ""},
      {[] { return TSCS::cmdOpenOptionsPage_general("c49"); },
       "#c49 OPEN OPTIONS general",
       "simple",
       doSimple,
       echo + "[OPEN OPTIONS general]",
       true,
       {"#c49 OPEN OPTIONS general"},
       "TSKD_SimpleCommand #c49: text=OPEN OPTIONS general",
       "OPEN OPTIONS privacy"},
      {[] { return TSCS::cmdFocus(""); },
       "FOCUS",
       "simple",
       doSimple,
       echo + "[FOCUS]",
       true,
       {"FOCUS"},
       "TSKD_SimpleCommand: text=FOCUS",
       "FOCUSED"},
  };

  // The ID for the next transaction. It goes up only for rows that open one, so these are numbered
  // 0, 1, 2 and so on without gaps, whatever rows lie between them.
  int32_t nextID = 0;
  for (const PlanCase& c : cases) {
    const TSkypeCommandPlan plan = c.plan();
    // All rows run through the same expectations, so a failure's line number alone would not tell
    // which row it belongs to. The trace adds the operation and the expected text to each failure
    // message in this pass.
    SCOPED_TRACE(plan.operation + ": " + c.sent);
    EXPECT_EQ(plan.sentText, c.sent);
    // The sent text must be exactly what the command ID and the bare command give when joined:
    // "c15" and "CREATE APPLICATION voxhub" make "#c15 CREATE APPLICATION voxhub". A plan that
    // sends nothing is left out, because its text, "(no current call)", is a notice and not a
    // command built that way.
    if (plan.way != sswNothing) {
      EXPECT_EQ(skypeCommandSentText(plan.commandID, plan.command), c.sent);
    }
    EXPECT_EQ(skypeSendWayToString(plan.way), c.way);
    EXPECT_EQ(plan.label, c.label);
    EXPECT_EQ(stepsText(plan), c.steps);
    EXPECT_EQ(plan.returnsSentText, c.returnsSent);
    // Checked before the branch below, so plans that never open a transaction must carry the
    // default time-out as well.
    EXPECT_EQ(plan.timeOutMs, SKYPE_TRANSACTION_TIMEOUT_MS);
    // Here the checks part. A row without a transaction ends inside this block, and all that
    // follows may rely on there being at least one step to offer texts to.
    if (!plan.opensTransaction()) {
      // Guards the table itself: replies entered for an operation that opens no transaction would
      // otherwise be passed over without a word.
      EXPECT_TRUE(c.replies.empty());
      // Asking such a plan for a transaction must raise an error that ends in the operation's
      // name, rather than hand back an empty transaction that no reply could ever complete.
      EXPECT_EQ(
          raisedMessage([&] { plan.newTransaction(0); }),
          "(TSkypeCommandPlan.newTransaction) The command opens no transaction: " + plan.operation);
      continue;
    }
    // Each plan's transaction is on its own, so that its own steps decide.
    TSkypeTransactions open;
    // release() gives up ownership, so from here on the collection has to own the transaction.
    // Without it the temporary smart pointer would delete the transaction at the end of this
    // statement while the collection still pointed to it.
    open.add(plan.newTransaction(nextID).release());
    // A borrowed pointer, good only while the transaction is open. It is used for the three checks
    // below and must not be touched after the replies, since the last of them ends the
    // transaction.
    TSkypeTransaction* transaction = open.findTransaction(nextID);
    // An ASSERT, because the next lines go through the pointer. It leaves the whole test and not
    // just this row, so the rows after a failure here stay unchecked.
    ASSERT_TRUE(transaction);
    // The ID, label and sent text must reach the transaction unchanged from the plan, since the
    // transaction is then followed without the plan at hand.
    EXPECT_EQ(transaction->getCommandID(), plan.commandID);
    EXPECT_EQ(transaction->getLabel(), plan.label);
    EXPECT_EQ(transaction->getSentText(), plan.sentText);
    // One result object serves the refused text and all replies in turn. After the loop it holds
    // what the last reply left there, which is what the final checks read.
    TSkypeTransactionMatch match;
    // A refusal must also leave the transaction open and still at its first step, or the replies
    // below would fail. startSendingVideo shows this best: "CALL 7 VIDEO_SEND_STATUS STARTING" is
    // refused here, while the echo is awaited, and the same text is taken later as the second
    // reply.
    if (!c.notTaken.empty()) {
      EXPECT_FALSE(open.offerText(c.notTaken, match)) << c.notTaken;
    }
    for (size_t i = 0; i < c.replies.size(); ++i) {
      // Stops the test at the first reply that is not taken, since a step that did not advance
      // would make each later check fail for the wrong reason.
      ASSERT_TRUE(open.offerText(c.replies[i], match)) << c.replies[i];
      EXPECT_EQ(match.transactionID, nextID);
      // Only the last reply may complete the transaction. With the two replies of
      // startSendingVideo the expected values are 1 == 2, false, for the echo and 2 == 2, true,
      // for the video status. With a single reply it is true at once.
      EXPECT_EQ(match.completed, i + 1 == c.replies.size()) << c.replies[i];
    }
    // The parsed data is read after the transaction has ended, so it has to outlive it. Only the
    // last reply's data is compared; an earlier one is checked just for being taken without
    // completing anything.
    ASSERT_TRUE(match.parsed);
    EXPECT_EQ(parsedText(*match.parsed), c.parsed);
    // Completion must also remove the transaction from the collection. One left behind would go on
    // being offered texts that are not meant for it.
    EXPECT_EQ(open.getCount(), 0) << "the last reply ends the transaction";
    ++nextID;
  }
}

// The page's word occurs twice, in the method's name and in the command sent, and both are held
// against one entry. A method copied from its neighbour with the word left unchanged would fail
// here.
TEST(SkypeCommandSet, EveryOptionsPageHasItsWord) {
  // Written out by hand, as each page has a method of its own; a new page needs an entry here. The
  // empty command ID keeps the sent text free of a prefix.
  const std::pair<std::function<TSkypeCommandPlan()>, std::string> pages[] = {
      {[] { return TSCS::cmdOpenOptionsPage_general(""); }, "general"},
      {[] { return TSCS::cmdOpenOptionsPage_privacy(""); }, "privacy"},
      {[] { return TSCS::cmdOpenOptionsPage_notifications(""); }, "notifications"},
      {[] { return TSCS::cmdOpenOptionsPage_soundalerts(""); }, "soundalerts"},
      {[] { return TSCS::cmdOpenOptionsPage_hotkeys(""); }, "hotkeys"},
      {[] { return TSCS::cmdOpenOptionsPage_connection(""); }, "connection"},
      {[] { return TSCS::cmdOpenOptionsPage_voicemail(""); }, "voicemail"},
      {[] { return TSCS::cmdOpenOptionsPage_callforward(""); }, "callforward"},
      {[] { return TSCS::cmdOpenOptionsPage_video(""); }, "video"},
      {[] { return TSCS::cmdOpenOptionsPage_advanced(""); }, "advanced"},
  };
  for (const auto& [make, word] : pages) {
    const TSkypeCommandPlan plan = make();
    EXPECT_EQ(plan.sentText, "OPEN OPTIONS " + word);
    // For "privacy" the operation has to be "cmdOpenOptionsPage_privacy" and the text "OPEN
    // OPTIONS privacy". The big table runs only the "general" page through a whole transaction;
    // the others are checked just up to their plan.
    EXPECT_EQ(plan.operation, "cmdOpenOptionsPage_" + word);
    EXPECT_EQ(plan.way, sswSimple);
  }
}

// Arguments are refused while the plan is being made, before there is anything to send. A text of
// blanks or tabs counts as empty, a port below 0 is refused, and so is a zero byte in stream data.
// The messages are compared whole, so rewording one means changing it here too. The name in
// brackets need not be the method called: getUserIsAuthorized and getUserOnlineStatus report under
// getUserPropertyValue.
TEST(SkypeCommandSet, ArgumentChecksRaiseTheirDesignedTexts) {
  // Some messages have a line break between the method's name and the " --> " that leads to the
  // reason. Others run on in one line, so the two forms can't be swapped.
  const std::string br = CRLF;
  // A local, so the lambdas that use it capture by reference. That holds because they all run
  // before this test returns.
  const TSkypeApplicationStreamIDRec stream{"voxhub", "bob", 1};
  // The strings with a zero byte are given their length. Built from the literal alone, "a\0b"
  // would end at the zero and become "a", and nothing would be refused. The main datagram of 1001
  // bytes is the first length over the limit; 1000 bytes pass in the diagnostics test below.
  const std::pair<std::function<void()>, std::string> refusals[] = {
      {[] { TSCS::doSimpleCommand("c", "TSkypeCommManager.cmdFocus", " \t "); },
       "(TSkypeCommManager.doSimpleCommand) - CALLER[TSkypeCommManager.cmdFocus] The skype command "
       "can not be empty."},
      {[] { TSCS::cmdCallSkypeUser("  ", "c"); },
       "(TSkypeCommManager.cmdCallSkypeUser) The destination partner handler is empty."},
      {[] { TSCS::checkPortNumber_incomingaudio(-1); },
       "(TSkypeCommManager.connectSkypeToPort_incomingaudio) The port number is less than 0."},
      {[] { TSCS::connectSkypeToPort_incomingaudio(7, "c", -5); },
       "(TSkypeCommManager.connectSkypeToPort_incomingaudio) The port number is less than 0."},
      {[] { TSCS::checkPortNumber_outgoingaudio(-1); },
       "(TSkypeCommManager.connectSkypeToPort_outgoingaudio) The port number is less than 0."},
      {[] { TSCS::connectSkypeToPort_outgoingaudio(7, "c", -1); },
       "(TSkypeCommManager.connectSkypeToPort_outgoingaudio) The port number is less than 0."},
      {[&] { TSCS::writeApplicationStream(stream, std::string("a\0b", 3), "c"); },
       "(TSkypeCommManager.writeApplicationStream) You can not have an ASCII 0 in a Skype stream "
       "message."},
      {[&] { TSCS::writeMainApplicationStream(stream, std::string(1, '\0'), "c"); },
       "(TSkypeCommManager.writeApplicationStream) You can not have an ASCII 0 in a Skype stream "
       "message."},
      {[&] { TSCS::sendDatagram(stream, std::string("x\0", 2), "c"); },
       "(TSkypeCommManager.sendDatagram) You can not have an ASCII 0 in a Skype stream message."},
      {[&] { TSCS::sendMainDatagram(stream, std::string(1001, 'x'), "c"); },
       "(TSkypeCommManager.sendDatagram) The data length is larger than the maximum "
       "allowed(1000).  Data length = 1001"},
      {[&] { TSCS::sendMainDatagram(stream, std::string("\0", 1), "c"); },
       "(TSkypeCommManager.sendDatagram) You can not have an ASCII 0 in a Skype stream message."},
      {[] { TSCS::cmdSearchForUsers(" ", "c"); },
       "(TSkypeCommManager.cmdSearchForUsers)" + br +
           " --> The user name to search for can not be empty."},
      {[] { TSCS::getUserPropertyValue("", "FULLNAME", "c"); },
       "(TSkypeCommManager.getUserPropertyValue)" + br + " --> The user name can not be empty."},
      {[] { TSCS::getUserPropertyValue("bob", " ", "c"); },
       "(TSkypeCommManager.getUserPropertyValue)" + br +
           " --> The property name can not be empty."},
      {[] { TSCS::getUserIsAuthorized("\t", "c"); },
       "(TSkypeCommManager.getUserPropertyValue)" + br + " --> The user name can not be empty."},
      {[] { TSCS::getUserOnlineStatus("", "c"); },
       "(TSkypeCommManager.getUserPropertyValue)" + br + " --> The user name can not be empty."},
      {[] { TSCS::authorizeSkypeUser(" ", "c"); },
       "(TSkypeCommManager.authorizeSkypeUser) The Skype user name can not be blank."},
      {[] { TSCS::unauthorizeSkypeUser("", "c"); },
       "(TSkypeCommManager.authorizeSkypeUser) The Skype user name can not be blank."},
      {[] { TSCS::blockSkypeUser("", "c"); },
       "(TSkypeCommManager.blockSkypeUser) The Skype user name can not be blank."},
      {[] { TSCS::unblockSkypeUser("", "c"); },
       "(TSkypeCommManager.unblockSkypeUser) The Skype user name can not be blank."},
      {[] { TSCS::removeSkypeUserFromContactList("", "c"); },
       "(TSkypeCommManager.removeSkypeUserFromContactList) The Skype user name can not be blank."},
      {[] { TSCS::addSkypeUserToContactList(" ", "hi", "c"); },
       "(TSkypeCommManager.removeSkypeUserFromContactList) The Skype user name can not be blank."},
      {[] { TSCS::addSkypeUserToContactList("bob", "  ", "c"); },
       "(TSkypeCommManager.removeSkypeUserFromContactList) The authorization message can not be "
       "blank."},
      {[] { TSCS::cmdSearchChatMessagesByAuthor(" ", "c"); },
       "(TSkypeCommManager.cmdSearchChatMessagesByAuthor) The Skype author name can not be "
       "blank."},
      {[] { TSCS::cmdGetChatMessageProperty(" ", "BODY", "c"); },
       "(TSkypeCommManager.cmdSearchChatMessagesByAuthor) The chat ID can not be blank."},
      {[] { TSCS::cmdGetChatMessageProperty("105", "", "c"); },
       "(TSkypeCommManager.cmdSearchChatMessagesByAuthor) The property name can not be blank."},
      {[] { TSCS::cmdGetChatMessageStatus("", "c"); },
       "(TSkypeCommManager.cmdSearchChatMessagesByAuthor) The chat ID can not be blank."},
      {[] { TSCS::cmdGetChatMessageBody("", "c"); },
       "(TSkypeCommManager.cmdSearchChatMessagesByAuthor) The chat ID can not be blank."},
  };
  for (const auto& [call, message] : refusals) EXPECT_EQ(raisedMessage(call), message);
}

// These functions only put texts together. What decides between them, such as whether a call is
// active or why a stream is not ready, comes in as an argument, so the wording can be checked
// without any live call.
TEST(SkypeCommandSet, TextsForTheChecksThatNeedTheCommManager) {
  const std::string br = CRLF;
  // The last argument picks the message: true announces the hang-up, false says that the call is
  // not in the active collection. In both cases the caller's name stands before "::cmdEndCall", so
  // the text tells where the request came from.
  EXPECT_EQ(TSCS::cmdEndCallDiagnostic("TfrmMiniNav.cmdHangUpClick", 101, true),
            "(TfrmMiniNav.cmdHangUpClick::cmdEndCall) Hanging up Call ID: 101.");
  EXPECT_EQ(TSCS::cmdEndCallDiagnostic("TfrmMiniNav.cmdHangUpClick", 101, false),
            "(TfrmMiniNav.cmdHangUpClick::cmdEndCall) Call ID: 101 is not in the active call "
            "collection.");
  // Two different method names and call IDs show that both are filled in from the arguments.
  EXPECT_EQ(TSCS::invalidCallIDText("connectSkypeToPort_incomingaudio", 7),
            "(TSkypeCommManager.connectSkypeToPort_incomingaudio) Invalid call ID: 7");
  EXPECT_EQ(TSCS::invalidCallIDText("setSkypeInputAudioToDefault", 8),
            "(TSkypeCommManager.setSkypeInputAudioToDefault) Invalid call ID: 8");
  // The reason is passed through as given and follows " --> " on a new line. The texts for writing
  // and for the main datagram are built alike, but the one for the ping keeps its reason on the
  // same line.
  EXPECT_EQ(TSCS::readMainNotReadyText("There is no current call."),
            "(TSkypeCommManager.readApplicationStream) Unable to read Skype application data." +
                br + " --> There is no current call.");
  EXPECT_EQ(TSCS::writeMainNotReadyText("x"),
            "(TSkypeCommManager.writeApplicationStream) Unable to write Skype application data." +
                br + " --> x");
  EXPECT_EQ(TSCS::sendMainDatagramNotReadyText("x"),
            "TSkypeCommManager.sendDatagram) Unable to send a datagram via Skype." + br + " --> x");
  EXPECT_EQ(TSCS::pingNotReadyText("There is no current call."),
            "(TSkypeCommManager.cmdSendSkypePingDirect) The main AP2AP stream is not ready.  "
            "Reason for failure: There is no current call.");
}

// A diagnostic is a remark that travels with the plan and does not stop the command, unlike the
// refusals above. An empty string means there is nothing to post.
TEST(SkypeCommandSet, DiagnosticsPostedBeforeTheCommand) {
  const TSkypeApplicationStreamIDRec stream{"voxhub", "bob", 1};
  // Holds finished plans instead of callables as PlanCase does. They are all made while the array
  // is being filled, so none of these calls may raise an error.
  struct DiagnosticCase {
    TSkypeCommandPlan plan;
    std::string diagnostic;
  };
  // The lengths sit on the edge of the limit for writes: 950 bytes pass in silence and 951 are
  // reported. The main datagram is silent at 1000, its largest allowed length. Keep the 951-byte
  // write in second place, because the check after the loop picks it out as cases[1] to show that
  // its data is not cut short.
  const DiagnosticCase cases[] = {
      {TSCS::writeApplicationStream(stream, std::string(950, 'x'), "c"), ""},
      {TSCS::writeApplicationStream(stream, std::string(951, 'x'), "c"),
       "(TSkypeCommManager.writeApplicationStream) The data length is greater than that needed "
       "for fast AP2AP stream transmission.  Data length = 951"},
      {TSCS::writeMainApplicationStream(stream, std::string(2000, '\xFF'), ""),
       "(TSkypeCommManager.writeApplicationStream) The data length is greater than that needed "
       "for fast AP2AP stream transmission.  Data length = 2000"},
      {TSCS::sendMainDatagram(stream, std::string(1000, 'x'), ""), ""},
      {TSCS::sendDatagram(stream, std::string(5000, 'x'), ""), ""},  // no check of the length
      {TSCS::disconnectApplicationStream("TSkypeConnectionCollection.close", stream, "7"),
       "(TSkypeConnectionCollection.close) DISCONNECTING application stream ID: {voxhub:bob:1}"},
      {TSCS::cmdFocus(""), ""},
  };
  // The operation's name is added to a failure since the loop has no trace; entries with the same
  // operation can still be told apart by the data length in the expected text.
  for (const DiagnosticCase& c : cases)
    EXPECT_EQ(c.plan.diagnostic, c.diagnostic) << c.plan.operation;
  // The long write is still sent whole.
  EXPECT_EQ(cases[1].plan.sentText,
            "#c ALTER APPLICATION voxhub WRITE bob:1 " + std::string(951, 'x'));
}

// One plan can be turned into a transaction more than once, and making the first must neither use
// it up nor tie it to the second.
TEST(SkypeCommandSet, EachTransactionGetsParsersOfItsOwn) {
  const TSkypeCommandPlan plan = TSCS::getAudioIn("");
  auto first = plan.newTransaction(0);
  auto second = plan.newTransaction(1);
  // Both transactions are alive here, so different addresses prove that there are two parsers.
  // With a shared one, whatever one transaction did to its parser would show in the other.
  EXPECT_NE(first->getStep(0).prototype.get(), second->getStep(0).prototype.get());
  // The time-out has to be handed on from the plan to the transaction; the big table checks it on
  // the plan only.
  EXPECT_EQ(first->getTimeOutMs(), SKYPE_TRANSACTION_TIMEOUT_MS);
}

}  // namespace
