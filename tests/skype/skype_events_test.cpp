/*
 * Checks three layers of the Skype event code: the objects that get posted, the accessor functions
 * that test an event for one kind of content and copy its fields out, and the name{value} fields
 * carried inside chat text. Most accessor tests turn a raw protocol text into an event through one
 * shared gauntlet, call the accessor, then check both its verdict and what it left in the output
 * arguments. Error cases compare the full text of the raised exception, so a reworded message or a
 * renamed function breaks them. The output arguments are often reused from one call to the next on
 * purpose, which shows that a failed call clears the earlier result.
 */
#include "skype/skype_events.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"
#include "foundation/text/skype_data_fields.h"
#include "skype/skype_chat_parsers.h"
#include "skype/skype_classlet_gauntlet.h"
#include "skype/skype_event_accessors.h"
#include "skype/skype_simple_parsers.h"
#include "skype/skype_stream_parsers.h"
#include "skype/skype_user_parsers.h"

namespace {

using Event = IPtr<ISkypeEvent>;

// The event of one text as the comm manager makes it: the gauntlet's winner and a call record.
Event eventOf(const std::string& text, const TSkypeCall& call = TSkypeCall{}) {
  // Built on the first call and kept until the process ends, so the tests here share one gauntlet,
  // along with any state it holds between texts.
  static TSkypeClassletGauntlet* gauntlet = new TSkypeClassletGauntlet();
  // The holder returned by parse lives until the end of this full expression, so the data still
  // exists when the event's own pointer is made from it.
  return Event(new TSkypeEvent(IPtr<ISkypeData>(gauntlet->parse(text).get()), call));
}

// The data of a transaction's prototype on its reply.
template <class T>
Event replyEvent(const std::string& text) {
  // The text goes straight to the parser class T, without the gauntlet choosing one. This suits
  // data that is matched by the prototype of an open transaction.
  IPtr<T> data(new T());
  // A fatal ASSERT needs a void function, so a refused text is recorded as a failure here and the
  // event is still built and returned.
  EXPECT_TRUE(data->parseNewData(text)) << text;
  return Event(
      new TSkypeEvent(IPtr<ISkypeData>(static_cast<ISkypeData*>(data.get())), TSkypeCall{}));
}

// ---------------- posted objects ----------------

TEST(SkypeEvent, KeepsItsDataAndACopyOfTheCallRecord) {
  // The constructor refuses missing data, so an event that exists has a data object to ask. An
  // event with nothing to report carries a TSKD_Null instead.
  EXPECT_EQ(raisedMessage([] { Event e(new TSkypeEvent(nullptr, TSkypeCall{})); }),
            "(TSkypeEvent.Create) The Skype Data object is unassigned.");
  TSkypeCall call;
  call.callType = sctOutgoingP2P;
  call.callID = 5;
  call.partnerHandle = "bob";
  IPtr<ISkypeData> data(new TSKD_Null());
  Event event(new TSkypeEvent(data, call));
  call.callID = 6;  // later changes do not reach the event
  // The data is shared, not copied: the event returns the very pointer it was given. The call
  // record is the opposite case, since callID is 6 in the local record by now and still 5 in the
  // event.
  EXPECT_EQ(event->getSkypeData(), data);
  EXPECT_EQ(event->getSkypeCall().callID, 5);
  EXPECT_EQ(event->getSkypeCall().partnerHandle, "bob");
  EXPECT_EQ(event->getName(), "TSkypeEvent");
  // TSKD_Null was constructed directly and parsed no text, which is why sourceString is empty. The
  // stream ID was left at its default and prints as an empty pair with number -1.
  EXPECT_EQ(
      event->getDescription(),
      "skypeData( sourceString(), objectClass(TSKD_Null), userMessage(TSKD_Null)), "
      "skypeCall(skypeCall(skypeUser(no fields yet),  callType: OUTGOING_P2P,  callID: 5,  "
      "partnerHandle: bob, skypeVideoStatus(callerCanSendVideo: false, callerCanReceiveVideo: "
      "false),  mainAppStreamID: {::-1}))");
  // A default call record stands for no call: the ID is -1 and the type prints as "(no call)",
  // even though the data itself speaks of call 7. The event does not fill the record from its
  // text.
  Event empty = eventOf("CALL 7 STATUS RINGING");
  EXPECT_EQ(
      empty->getDescription(),
      "skypeData( sourceString(CALL 7 STATUS RINGING), objectClass(TSKD_CallStatus), "
      "userMessage(TSKD_CallStatus)), skypeCall(skypeCall(skypeUser(no fields yet),  callType: "
      "(no call),  callID: -1,  partnerHandle: , skypeVideoStatus(callerCanSendVideo: false, "
      "callerCanReceiveVideo: false),  mainAppStreamID: {::-1}))");
}

// Both classes take just the call record, and handlers tell them apart by the interface they
// support.
TEST(SkypeEvent, TheReadyEventsCarryANullDataObject) {
  TSkypeCall call;
  call.callID = 9;
  Event incoming(new TSkypeIncomingCallIsReady(call));
  Event environment(new TSkypeCallEnvironmentIsReady(call));
  EXPECT_TRUE(Supports<ISkypeIncomingCallIsReady>(incoming.get()));
  EXPECT_FALSE(Supports<ISkypeCallEnvironmentIsReady>(incoming.get()));
  EXPECT_TRUE(Supports<ISkypeCallEnvironmentIsReady>(environment.get()));
  for (const Event& e : {incoming, environment}) {
    // Because the data is a null object and not a null pointer, code that handles events in
    // general can call getSkypeData() on these two without a special case.
    EXPECT_EQ(e->getSkypeData()->getObjectInstance()->ClassName(), "TSKD_Null");
    EXPECT_EQ(e->getSkypeCall().callID, 9);
  }
}

TEST(SkypeEvent, PostedRecords) {
  IPtr<ISkypeCommManagerMessage> message(
      new TSkypeSkypeCommManagerMessage("[10:00:00:000] - up", true));
  EXPECT_EQ(message->getName(), "TSkypeSkypeCommManagerMessage");
  EXPECT_EQ(message->getMessageText(), "[10:00:00:000] - up");
  EXPECT_TRUE(message->getMessageFlag());

  IPtr<TSkypeAPIAttachMessage> attach(new TSkypeAPIAttachMessage(2));
  EXPECT_EQ(attach->getAttachStatus(), 2);
  attach->setAttachStatus(0);
  EXPECT_EQ(attach->getAttachStatus(), 0);
  // The expression is the class's own name, plain letters that match themselves, so the parse on
  // the next line accepts exactly that name as its text.
  EXPECT_EQ(attach->getRegularExpression(), "TSkypeAPIAttachMessage");
  EXPECT_TRUE(attach->parseNewData("TSkypeAPIAttachMessage"));

  // The empty text is refused even though the success flag is true: a result must have a message
  // whichever way the command went.
  EXPECT_EQ(raisedMessage([] { IPtr<ISkypeData> r(new TSkypeAPISendCommandResult("", true)); }),
            "(TSkypeAPISendCommandResult.Create) The result message is empty.");
  IPtr<TSkypeAPISendCommandResult> result(
      new TSkypeAPISendCommandResult("(x) SUCCEEDED: ...", true));
  EXPECT_EQ(result->getResultText(), "(x) SUCCEEDED: ...");
  EXPECT_TRUE(result->getSucceeded());
  result->setSucceeded(false);
  result->setResultText("other");
  EXPECT_FALSE(result->getSucceeded());
  EXPECT_EQ(result->getResultText(), "other");

  TSKDRec_ChatMessageBody empty;
  EXPECT_EQ(empty.timestamp, 0);
  EXPECT_EQ(empty.status, cmsNone);
  TSKDRec_ChatMessageBody record;
  record.body = "hello";
  record.status = cmsReceived;
  IPtr<TSKD_ChatMessageBody> body(new TSKD_ChatMessageBody(record));
  // The object holds its own copy of the record, so a state machine may go on reusing its working
  // record after handing the body out.
  record.body = "changed";
  EXPECT_EQ(body->getChatMessageBody().body, "hello");
  EXPECT_EQ(body->getChatMessageBody().status, cmsReceived);
  // Parsing raises here where other data classes report a text that is not theirs by returning
  // false.
  EXPECT_EQ(raisedMessage([&] { body->parseNewData("no regular expression required"); }),
            "(TSKD_ChatMessageBody.doParseNewData) Object is built by a state machine, not from an "
            "incoming Skype SendMessage() string.");
}

// ---------------- accessors ----------------

TEST(SkypeEventAccessors, CallStatusAccessors) {
  IPtr<ISKD_CallStatus> status;
  // The return value and the output argument answer different questions: the first says whether
  // the call is ringing, the second is filled for a call status of another kind too. Callers must
  // not take a filled status as a yes.
  EXPECT_TRUE(isSkypeCallStatusRinging(eventOf("CALL 5 STATUS RINGING")->getSkypeData(), status));
  EXPECT_FALSE(
      isSkypeCallStatusRinging(eventOf("CALL 5 STATUS INPROGRESS")->getSkypeData(), status));
  EXPECT_TRUE(status);  // given whenever the data is a call status
  // DURATION is a call property but no call status, so the pointer left by the previous call is
  // cleared.
  EXPECT_FALSE(isSkypeCallStatusRinging(eventOf("CALL 5 DURATION 3")->getSkypeData(), status));
  EXPECT_FALSE(status);
  // The overload that takes data treats null as a plain no, while isSkypeCallStatusConnected below
  // raises on an unassigned event.
  EXPECT_FALSE(isSkypeCallStatusRinging(nullptr, status));

  // "Connected" is true when the call has ended.
  EXPECT_FALSE(isSkypeCallStatusConnected(eventOf("CALL 5 STATUS INPROGRESS")));
  EXPECT_TRUE(isSkypeCallStatusConnected(eventOf("CALL 5 STATUS FINISHED"), status));
  EXPECT_EQ(status->getCallStatus().callID, 5);
  EXPECT_EQ(raisedMessage([] { isSkypeCallStatusConnected(Event()); }),
            "(isSkypeCallStatusConnected) The skype event interface object is unassigned.");

  // Starting from values that no result would have shows that both outputs are written. A match
  // gives 5 and RINGING; a miss resets them to 0 and an empty string, so the old values do not
  // survive a false return.
  int32_t callID = -7;
  std::string text = "old";
  EXPECT_TRUE(isSkypeCallStatusChange(eventOf("CALL 5 STATUS RINGING"), callID, text));
  EXPECT_EQ(callID, 5);
  EXPECT_EQ(text, "RINGING");
  EXPECT_FALSE(isSkypeCallStatusChange(eventOf("CALL 5 DURATION 10"), callID, text));
  EXPECT_EQ(callID, 0);
  EXPECT_EQ(text, "");
  // Unlike isSkypeCallStatusConnected, this accessor answers false for an unassigned event and
  // does not raise.
  EXPECT_FALSE(isSkypeCallStatusChange(Event(), callID, text));

  // The four failure words also count as ended. FINISHED is ended without being a failure, which
  // is the whole difference between the two functions for the words tried here.
  for (const char* s : {"FAILED", "REFUSED", "BUSY", "CANCELLED"}) {
    EXPECT_TRUE(isSkypeCallStatusFailure(s)) << s;
    EXPECT_TRUE(isSkypeCallStatusEnded(s)) << s;
  }
  EXPECT_FALSE(isSkypeCallStatusFailure("FINISHED"));
  EXPECT_TRUE(isSkypeCallStatusEnded("FINISHED"));
  // Status words are compared with case, and a word outside the known set, such as MISSED, does
  // not count as an ended call.
  EXPECT_FALSE(isSkypeCallStatusEnded("finished"));
  EXPECT_FALSE(isSkypeCallStatusEnded("MISSED"));
}

TEST(SkypeEventAccessors, CallPropertyAccessors) {
  std::string value;
  EXPECT_TRUE(isSkypeCallPartnerHandle(eventOf("CALL 5 PARTNER_HANDLE bob"), value));
  EXPECT_EQ(value, "bob");
  EXPECT_FALSE(isSkypeCallPartnerHandle(eventOf("CALL 5 TYPE INCOMING_P2P"), value));
  EXPECT_EQ(raisedMessage([&] { isSkypeCallPartnerHandle(Event(), value); }),
            "(isSkypeCallPartnerHandle) The skype event interface object is unassigned.");
  // The wanted command ID is trimmed before it is compared, so " 12 " finds the reply prefixed
  // #12. The reply prefixed #13 holds the same property and is still refused.
  EXPECT_TRUE(isSkypeCallPartnerHandle(eventOf("#12 CALL 5 PARTNER_HANDLE bob"), " 12 ", value));
  EXPECT_FALSE(isSkypeCallPartnerHandle(eventOf("#13 CALL 5 PARTNER_HANDLE bob"), "12", value));
  // The event is not a partner handle either, yet the call raises and does not return false: the
  // ID is checked before the event's content gets a verdict.
  EXPECT_EQ(raisedMessage([&] { isSkypeCallPartnerHandle(eventOf("CALL 5 TYPE x"), "  ", value); }),
            "(isSkypeCallPartnerHandle) The desired command id is blank.");

  IPtr<ISKD_CallPropertyData> property;
  // A call status also counts as a call property, so this general interface is available for
  // STATUS texts as well as for properties such as TYPE.
  EXPECT_TRUE(getSkypeCallPropertyDataIntf(eventOf("CALL 5 STATUS RINGING"), property));
  EXPECT_FALSE(getSkypeCallPropertyDataIntf(eventOf("USERS a"), property));
  EXPECT_FALSE(property);

  Event type = eventOf("CALL 5 TYPE INCOMING_P2P");
  // The last argument decides whether the call ID has to match. The event is about call 5: asking
  // for 6 fails with true and succeeds with false, where the ID is ignored.
  EXPECT_TRUE(doGetSkypeCallPropertyValue(type.get(), "TYPE", 5, value, true));
  EXPECT_EQ(value, "INCOMING_P2P");
  EXPECT_FALSE(doGetSkypeCallPropertyValue(type.get(), "TYPE", 6, value, true));
  EXPECT_TRUE(doGetSkypeCallPropertyValue(type.get(), "TYPE", 6, value, false));
  // The parameter accepts a general interface pointer, so passing the event's data in place of the
  // event compiles. It is answered with false, even for the right property.
  EXPECT_FALSE(doGetSkypeCallPropertyValue(type->getSkypeData().get(), "TYPE", 5, value, false));
  EXPECT_EQ(raisedMessage([&] { doGetSkypeCallPropertyValue(nullptr, "TYPE", 5, value, false); }),
            "(doGetSkypeCallPropertyValue) The interface object is unassigned.");
  EXPECT_EQ(raisedMessage([&] { doGetSkypeCallPropertyValue(type.get(), "", 5, value, false); }),
            "(doGetSkypeCallPropertyValue) The property name can not be empty.");
  EXPECT_TRUE(
      getSkypeCallPropertyValue(eventOf("CALL 9 VIDEO_STATUS VIDEO_NONE"), "VIDEO_STATUS", value));
  EXPECT_EQ(value, "VIDEO_NONE");
  // Property names are compared with case: the event holds TYPE, so "type" does not find it.
  EXPECT_FALSE(getSkypeCallPropertyValue(type, "type", value));
}

TEST(SkypeEventAccessors, ListAndVideoAccessors) {
  IPtr<ISKD_StreamsListUpdate> streams;
  EXPECT_TRUE(isSkypeStreamsListUpdate(eventOf("APPLICATION voxhub STREAMS bob:1"), streams));
  EXPECT_EQ(streams->getStreamCount(), 1);
  EXPECT_FALSE(isSkypeStreamsListUpdate(eventOf("CALLS 1"), streams));
  EXPECT_EQ(raisedMessage([&] { isSkypeStreamsListUpdate(Event(), streams); }),
            "(isSkypeStreamsListUpdate) The skype event interface object is unassigned.");
  IPtr<ISKD_ActiveCallsListUpdate> calls;
  EXPECT_TRUE(isSkypeActiveCallsListUpdate(eventOf("ACTIVECALLS 1, 2"), calls));
  EXPECT_EQ(calls->getCallCount(), 2);
  EXPECT_EQ(raisedMessage([&] { isSkypeActiveCallsListUpdate(Event(), calls); }),
            "(isSkypeActiveCallsListUpdate) The skype event interface object is unassigned.");

  IPtr<ISKD_CallVideoStatus> video;
  // Two things must hold, the right call and the word STARTING. The next two lines break one each:
  // call 5 in place of 4, then RUNNING in place of STARTING.
  EXPECT_TRUE(isSkypeVideoStatus_started(eventOf("CALL 4 VIDEO_SEND_STATUS STARTING"), 4, video));
  EXPECT_FALSE(isSkypeVideoStatus_started(eventOf("CALL 4 VIDEO_SEND_STATUS STARTING"), 5, video));
  EXPECT_FALSE(isSkypeVideoStatus_started(eventOf("CALL 4 VIDEO_SEND_STATUS RUNNING"), 4, video));
  EXPECT_EQ(raisedMessage([&] { isSkypeVideoStatus_started(Event(), 4, video); }),
            "(isSkypeVideoStatus_started) The skype event interface object is unassigned.");

  IPtr<ISKD_VideoIn> videoIn;
  EXPECT_TRUE(isSkypeVideoInChanged(eventOf("VIDEO_IN Camera"), videoIn));
  EXPECT_TRUE(isSkypeVideoIn(eventOf("VIDEO_IN Camera"), videoIn));
  EXPECT_EQ(videoIn->getDeviceName(), "Camera");
  // These accessors come in two overloads. Given data, a null pointer means no; given an event, an
  // unassigned one raises, as the loop below checks.
  EXPECT_FALSE(isSkypeVideoIn(IPtr<ISkypeData>(), videoIn));
  IPtr<ISKD_AudioIn> audioIn;
  EXPECT_TRUE(isSkypeAudioIn(eventOf("AUDIO_IN Mic")->getSkypeData(), audioIn));
  EXPECT_FALSE(isSkypeAudioIn(eventOf("AUDIO_OUT Mic"), audioIn));
  IPtr<ISKD_AudioOut> audioOut;
  EXPECT_TRUE(isSkypeAudioOut(eventOf("AUDIO_OUT Speakers"), audioOut));
  for (const char* name :
       {"isSkypeAudioIn", "isSkypeAudioOut", "isSkypeVideoIn", "isSkypeVideoInChanged"}) {
    // The name both selects the call and forms the expected message. A name that matched no branch
    // would raise nothing, so the comparison after it would fail and not pass unnoticed.
    const std::string message = raisedMessage([&] {
      const std::string n = name;
      if (n == "isSkypeAudioIn") isSkypeAudioIn(Event(), audioIn);
      if (n == "isSkypeAudioOut") isSkypeAudioOut(Event(), audioOut);
      if (n == "isSkypeVideoIn") isSkypeVideoIn(Event(), videoIn);
      if (n == "isSkypeVideoInChanged") isSkypeVideoInChanged(Event(), videoIn);
    });
    EXPECT_EQ(message,
              "(" + std::string(name) + ") The skype event interface object is unassigned.");
  }
}

TEST(SkypeEventAccessors, UserAccessors) {
  std::string user;
  Variant value;
  EXPECT_TRUE(getSkypeUserPropertyValue(eventOf("USER bob ONLINESTATUS AWAY"), "ONLINESTATUS", user,
                                        value));
  EXPECT_EQ(user, "bob");
  EXPECT_EQ(value.AsString(), "AWAY");
  // User handles are compared with case, so the event about bob is no answer for Bob.
  EXPECT_FALSE(isSkypeUserPropertyValue(eventOf("USER bob ONLINESTATUS AWAY"), "ONLINESTATUS",
                                        "Bob", value));
  bool authorized = false;
  EXPECT_TRUE(doGetSkypeUserIsAuthorized(eventOf("USER bob ISAUTHORIZED TRUE"), "bob", authorized));
  EXPECT_TRUE(authorized);
  // A different property gives false, while the right property with a value that cannot be
  // converted, such as "maybe", raises. Callers can thus tell "not my event" from "my event, but
  // malformed".
  EXPECT_FALSE(doGetSkypeUserIsAuthorized(eventOf("USER bob ISBLOCKED TRUE"), "bob", authorized));
  EXPECT_THROW(
      doGetSkypeUserIsAuthorized(eventOf("USER bob ISAUTHORIZED maybe"), "bob", authorized),
      Exception);
  int32_t buddy = -1;
  EXPECT_TRUE(doGetSkypeUserBuddyStatus(eventOf("USER bob BUDDYSTATUS 3"), "bob", buddy));
  EXPECT_EQ(buddy, 3);
  EXPECT_THROW(doGetSkypeUserBuddyStatus(eventOf("USER bob BUDDYSTATUS x"), "bob", buddy),
               Exception);
  // Set to a status other than the expected one, so that suosDND afterwards proves the accessor
  // wrote it.
  TSkypeUserOnlineStatus online = suosAway;
  EXPECT_TRUE(doGetSkypeUserOnlineStatus(eventOf("USER anna ONLINESTATUS DND"), user, online));
  EXPECT_EQ(user, "anna");
  EXPECT_EQ(online, suosDND);
  // The message names the conversion function, not the accessor: its exception passes through
  // unchanged.
  EXPECT_EQ(raisedMessage([&] {
              doGetSkypeUserOnlineStatus(eventOf("USER anna ONLINESTATUS busy"), user, online);
            }),
            "(stringToSkypeUserOnlineStatus) Invalid Skype user status: busy");

  // A reply to a search has three outcomes. The own ID with a user list gives true, another
  // command's ID gives false, and the own ID on anything but a user list raises, because the
  // search was answered but without results.
  IPtr<ISKD_SkypeUserSearchResults> results;
  EXPECT_TRUE(isSkypeUserSearchResultsMine(eventOf("#21 USERS anna, bob"), "21", results));
  EXPECT_EQ(results->getUserCount(), 2);
  EXPECT_FALSE(isSkypeUserSearchResultsMine(eventOf("#22 USERS anna"), "21", results));
  EXPECT_EQ(
      raisedMessage([&] { isSkypeUserSearchResultsMine(eventOf("#21 ERROR 5 x"), "21", results); }),
      "(isSkypeUserSearchResults) The object returned by the Skype request bearing command ID (21) "
      "is not a user search results object.");
  EXPECT_EQ(raisedMessage([&] { isSkypeUserSearchResultsMine(Event(), "21", results); }),
            "(isSkypeUserSearchResultsMine) The skype event interface object is unassigned.");
  // An ID of blanks counts as empty. Without that check, a list that came without a command ID
  // could be confused with the caller's own.
  EXPECT_EQ(raisedMessage([&] { isSkypeUserSearchResultsMine(eventOf("USERS a"), " ", results); }),
            "(isSkypeUserSearchResultsMine) The desired command ID is empty.");
}

TEST(SkypeEventAccessors, ChatMessageAccessors) {
  std::string id, name, value;
  EXPECT_TRUE(
      getChatMessagePropertyValue(eventOf("CHATMESSAGE 7 BODY hi authkey{1}"), id, name, value));
  // The value is the whole rest of the text after the property name, with its spaces and braces,
  // so data fields in a body reach parseSkypeDataFields intact.
  EXPECT_EQ(id + "|" + name + "|" + value, "7|BODY|hi authkey{1}");
  EXPECT_TRUE(
      isChatMessagePropertyValue("7", eventOf("CHATMESSAGE 7 STATUS SENT"), "STATUS", value));
  EXPECT_EQ(value, "SENT");
  EXPECT_FALSE(
      isChatMessagePropertyValue("8", eventOf("CHATMESSAGE 7 STATUS SENT"), "STATUS", value));
  EXPECT_EQ(value, "");
  // The first argument is the command ID and the second the chat message ID. Both are strings, so
  // the compiler does not notice them swapped.
  EXPECT_TRUE(
      isChatMessagePropertyReply("3", "7", eventOf("#3 CHATMESSAGE 7 BODY x"), value, "BODY"));
  EXPECT_FALSE(
      isChatMessagePropertyReply("4", "7", eventOf("#3 CHATMESSAGE 7 BODY x"), value, "BODY"));
  EXPECT_FALSE(isChatMessagePropertyReply("3", "7", Event(), value, "BODY"));
  EXPECT_TRUE(
      isChatMessageProperty(eventOf("CHATMESSAGE 9 FROM_HANDLE bob"), "FROM_HANDLE", id, value));
  EXPECT_EQ(id + "|" + value, "9|bob");
  EXPECT_TRUE(isChatMessageStatusReply(eventOf("CHATMESSAGE 9 STATUS READ"), id, value));
  EXPECT_EQ(value, "READ");
  // The word READ inside a body is text written by a user, not a status; the property name
  // decides.
  EXPECT_FALSE(isChatMessageStatusReply(eventOf("CHATMESSAGE 9 BODY READ"), id, value));
  // The list is replaced, not appended to: "stale" is gone after a match, and a text that is no
  // search result leaves the list empty.
  TDynamicStringArray ids = {"stale"};
  EXPECT_TRUE(getChatMsgsSearchResults(eventOf("CHATMESSAGES 1, 2"), ids));
  EXPECT_EQ(ids, (TDynamicStringArray{"1", "2"}));
  EXPECT_FALSE(getChatMsgsSearchResults(eventOf("MESSAGE 1 BODY x"), ids));
  EXPECT_TRUE(ids.empty());
}

// Skype's unasked announcement of a chat message is read as the report of its ID; a reply to a
// command, another status or another property is not one.
TEST(SkypeEventAccessors, ChatMessageAnnouncements) {
  const struct {
    const char* text;
    const char* id;  // nullptr: not an announcement
  } cases[] = {
      {"CHATMESSAGE 12 STATUS RECEIVED", "12"},
      {"CHATMESSAGE 9 STATUS SENT", "9"},
      {"#3 CHATMESSAGE 12 STATUS RECEIVED", nullptr},
      {"CHATMESSAGE 12 STATUS READ", nullptr},
      {"CHATMESSAGE 12 BODY RECEIVED", nullptr},
      {"CHATMESSAGES 1, 2", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The pointer starts out holding an object, so finding it empty after a refused text shows
    // that the accessor cleared it.
    IPtr<ISKD_ChatMsgIDReceivedNotify> report(new TSKD_ChatMsgIDReceivedNotify());
    EXPECT_EQ(getChatMsgIDReceivedNotify(eventOf(c.text), "(here)", report), c.id != nullptr);
    if (c.id)
      EXPECT_EQ(report->getChatMessageID(), c.id);
    else
      EXPECT_FALSE(report);
  }
  IPtr<ISKD_ChatMsgIDReceivedNotify> none;
  EXPECT_FALSE(getChatMsgIDReceivedNotify(Event(), "(here)", none));
}

TEST(SkypeEventAccessors, QueryAndConversion) {
  IPtr<ISkypeData> null(new TSKD_Null());
  // Held through the base interface, as a receiver of posted objects would have it, so
  // toSkypeEvent has to find out at run time whether there is an event behind it. Data alone, or
  // null, gives an empty pointer.
  IPtr<IInterface> asInterface(static_cast<IInterface*>(new TSkypeEvent(null, TSkypeCall{})));
  EXPECT_TRUE(toSkypeEvent(asInterface.get()));
  EXPECT_FALSE(toSkypeEvent(null.get()));
  EXPECT_FALSE(toSkypeEvent(nullptr));
  IPtr<ISKD_NewStreamDataReceived> read;
  EXPECT_TRUE(querySkypeEventData(
      replyEvent<TSKD_NewStreamDataReceived>("APPLICATION voxhub READ bob:1 x"), read));
  EXPECT_EQ(read->getStreamData(), "x");
  EXPECT_FALSE(querySkypeEventData(Event(), read));
  EXPECT_NO_THROW(checkCommandIDAssigned("x", "f"));
  // A tab is as blank as no ID at all. The second argument is the caller's name, which becomes the
  // prefix of the message.
  EXPECT_EQ(raisedMessage([] { checkCommandIDAssigned("\t", "f"); }),
            "(f) The desired command ID is empty.");
}

// ---------------- chat data fields ----------------

TEST(SkypeDataFields, MakeAndParse) {
  // The format is the name directly followed by the value in braces, with no escaping. That is why
  // a value containing either brace is refused below: the parser ends a value at the first closing
  // brace.
  EXPECT_EQ(makeSkypeDataFieldForSharing("authkey", "123"), "authkey{123}");
  EXPECT_EQ(makeSkypeDataFieldForSharing("my key", "1 2"), "my key{1 2}");
  for (const char* bad : {"a}b", "{", "x{y}"})
    EXPECT_EQ(raisedMessage([&] { makeSkypeDataFieldForSharing("authkey", bad); }),
              "(makeSkypeDataFieldForSharing) Data field value contains an illegal character "
              "(delimiter character used).");

  // A name reaches back from its opening brace to the nearest space or the end of the previous
  // field: "hello authresponse{ok}" gives authresponse, and "a{1}b{2}" gives a and b. It may be
  // empty, as in "{v}". A value runs to the first closing brace, so "name{a{b}" gives "a{b", and
  // it keeps line breaks, outer spaces and non-ASCII bytes.
  const struct {
    const char* text;
    const char* pairs;
  } cases[] = {
      {"hello authresponse{ok} x{1}", "authresponse=ok;x=1;"},
      {"{v}", "=v;"},
      {"name{a{b}", "name=a{b;"},
      {"no fields", ""},
      {"k{line1\nline2}", "k=line1\nline2;"},
      {"key{ \xE9t\xE9 } tail", "key= \xE9t\xE9 ;"},
      {"a{1}b{2}", "a=1;b=2;"},
  };
  for (const auto& c : cases) {
    // The list starts with a leftover pair, so each case also proves that parsing empties it
    // first, including the case without fields.
    TDynamicNameValuePairArray pairs = {{"stale", "x"}};
    parseSkypeDataFields(c.text, pairs);
    std::string text;
    for (const TNameValuePair& p : pairs) text += p.name + "=" + p.value + ";";
    EXPECT_EQ(text, c.pairs) << c.text;
  }

  TDynamicNameValuePairArray pairs;
  parseSkypeDataFields("Please let me in " + makeSkypeDataFieldForSharing("authkey", "s3cr\xE9t"),
                       pairs);
  // Fatal on purpose: indexing pairs[0] in an empty list would be undefined behaviour.
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].name, "authkey");
  EXPECT_EQ(pairs[0].value, "s3cr\xE9t");
}

}  // namespace
