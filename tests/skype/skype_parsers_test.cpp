// Every parser class on texts of its kind: the class's own pattern, fields and conversions.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/raised.h"
#include "skype/skype_call_parsers.h"
#include "skype/skype_chat_parsers.h"
#include "skype/skype_device_parsers.h"
#include "skype/skype_error_parser.h"
#include "skype/skype_simple_parsers.h"
#include "skype/skype_stream_parsers.h"
#include "skype/skype_user_parsers.h"
#include "skype/support/parsed_text.h"

namespace {

using Factory = std::function<TSkypeData*()>;
// Wraps the construction of a T in a callable that returns it as the common base TSkypeData*.
// Classes of different types can therefore stand in one table, with nothing built while the table
// itself is being filled.
template <class T>
Factory make() {
  // Every call gives a new object, so a row never sees what an earlier text left in a parser.
  return [] { return new T(); };
}

// One row of the acceptance table: which class to build, the text to give it, and the whole
// rendering expected afterwards. The rendering shows every field it prints in one string, so a
// single comparison covers the match, the command ID and the converted values.
struct ParserCase {
  Factory factory;
  std::string text;
  std::string parsed;  // parsedText of the object, "" when the text is not of the class's kind
};

// Covers two of the three outcomes of parseNewData: true with the fields stored, and false for a
// text of another kind. The third, a raise, has its own table further down. A row often differs
// from its neighbour in one detail, such as "CALL 5 DURATION 10", which is accepted, and "CALL 5
// DURATION", which is refused because the value is missing.
TEST(SkypeParsers, EachClassOnTextsOfItsKind) {
  const ParserCase cases[] = {
      // errors, with and without a command ID
      {make<TSKD_SkypeError>(), "ERROR 68 Access denied",
       "TSKD_SkypeError: number=68 description=Access denied text=ERROR 68 Access denied"},
      {make<TSKD_SkypeError>(), "#7 ERROR 68 Access denied",
       "TSKD_SkypeError #7: number=68 description=Access denied text=ERROR 68 Access denied"},
      {make<TSKD_SkypeError>(), "ERROR 7", "TSKD_SkypeError: number=7 description= text=ERROR 7"},
      {make<TSKD_SkypeError>(), "ERROR 7x", ""},
      {make<TSKD_SkypeError>(), "CALL 5 FAILUREREASON 3",
       "TSKD_SkypeError: number=3 description= text=FAILUREREASON 3 failure"},
      {make<TSKD_SkypeError>(), "#2 FAILUREREASON 1 busy",
       "TSKD_SkypeError #2: number=1 description=busy text=FAILUREREASON 1 busy failure"},
      {make<TSKD_SkypeError>(), "CALL 5 STATUS ERROR 3", ""},
      // calls
      {make<TSKD_CallStatus>(), "CALL 5 STATUS FINISHED",
       "TSKD_CallStatus: call=5 status=FINISHED"},
      {make<TSKD_CallStatus>(), "#42 CALL 7 STATUS RINGING",
       "TSKD_CallStatus #42: call=7 status=RINGING"},
      {make<TSKD_CallVideoStatus>(), "CALL 5 VIDEO_SEND_STATUS STARTING",
       "TSKD_CallVideoStatus: call=5 videoSend=STARTING"},
      {make<TSKD_CallPropertyData>(), "CALL 5 PARTNER_HANDLE bob smith",
       "TSKD_CallPropertyData: call=5 property=PARTNER_HANDLE value=bob smith"},
      {make<TSKD_CallPropertyData>(), "CALL 5 DURATION 10",
       "TSKD_CallPropertyData: call=5 property=DURATION value=10"},
      {make<TSKD_CallPropertyData>(), "CALL 5 DURATION", ""},
      {make<TSKD_ActiveCallsListUpdate>(), "CALLS 12, 34",
       "TSKD_ActiveCallsListUpdate: calls=[12,34]"},
      {make<TSKD_ActiveCallsListUpdate>(), "ACTIVECALLS 12, 34",
       "TSKD_ActiveCallsListUpdate: calls=[12,34]"},
      {make<TSKD_ActiveCallsListUpdate>(), "CALLS", "TSKD_ActiveCallsListUpdate: calls=[]"},
      {make<TSKD_ActiveCallsListUpdate>(), "CALLS ", "TSKD_ActiveCallsListUpdate: calls=[]"},
      {make<TSKD_ActiveCallsListUpdate>(), "CALLS 7,,8,",
       "TSKD_ActiveCallsListUpdate: calls=[7,8]"},
      // application streams
      {make<TSKD_StreamsListUpdate>(), "APPLICATION voxhub STREAMS bob:1 alice:2",
       "TSKD_StreamsListUpdate: app=voxhub streams=[voxhub:bob:1 voxhub:alice:2] count=2"},
      {make<TSKD_StreamsListUpdate>(), "APPLICATION voxhub STREAMS",
       "TSKD_StreamsListUpdate: app=voxhub streams=[] count=0"},
      {make<TSKD_StreamsListUpdate>(), "#3 APPLICATION voxhub STREAMS  bob:1  ",
       "TSKD_StreamsListUpdate #3: app=voxhub streams=[voxhub:bob:1] count=1"},
      {make<TSKD_NewStreamDataAvailable>(), "APPLICATION voxhub RECEIVED bob:1=120",
       "TSKD_NewStreamDataAvailable: app=voxhub streams=[voxhub:bob:1] count=1"},
      {make<TSKD_NewStreamDataAvailable>(), "APPLICATION voxhub RECEIVED bob:12=7 alice:3=1",
       "TSKD_NewStreamDataAvailable: app=voxhub streams=[voxhub:bob:12 voxhub:alice:3] count=2"},
      {make<TSKD_NewStreamDataAvailable>(), "APPLICATION voxhub RECEIVED bob",  // no item match
       "TSKD_NewStreamDataAvailable: app=voxhub streams=[voxhub::0] count=1"},
      {make<TSKD_NewStreamDataAvailable>(), "APPLICATION voxhub RECEIVED",
       "TSKD_NewStreamDataAvailable: app=voxhub streams=[] count=0"},
      {make<TSKD_NewStreamDataReceived>(), "APPLICATION voxhub READ bob:3  hello ",
       "TSKD_NewStreamDataReceived: stream=voxhub:bob:3 data=[ hello ]"},
      {make<TSKD_NewStreamDataReceived>(),
       "#9 ALTER APPLICATION voxhub READ bob:3 a\r\nb\xE9\x80\xFF\n",
       "TSKD_NewStreamDataReceived #9: stream=voxhub:bob:3 data=[a\r\nb\xE9\x80\xFF\n]"},
      {make<TSKD_NewStreamDataReceived>(), "ALTER APPLICATION voxhub READ bob:3 x READ eve:4 y",
       "TSKD_NewStreamDataReceived: stream=voxhub:bob:3 data=[x READ eve:4 y]"},
      // A read that found nothing waiting: the command alone, empty data.
      {make<TSKD_NewStreamDataReceived>(), "#9 ALTER APPLICATION voxhub READ bob:3",
       "TSKD_NewStreamDataReceived #9: stream=voxhub:bob:3 data=[]"},
      {make<TSKD_NewDatagramReceived>(), "APPLICATION voxhub DATAGRAM bob:1 hello  world ",
       "TSKD_NewDatagramReceived: stream=voxhub:bob:1 data=[hello  world ]"},
      {make<TSKD_NewDatagramReceived>(), "APPLICATION voxhub DATAGRAM bob:1 ",
       "TSKD_NewDatagramReceived: stream=voxhub:bob:1 data=[]"},
      {make<TSKD_NewDatagramReceived>(), "APPLICATION voxhub DATAGRAM bob:1 \xC4:\x80\n2",
       "TSKD_NewDatagramReceived: stream=voxhub:bob:1 data=[\xC4:\x80\n2]"},
      {make<TSKD_NewDatagramReceived>(), "APPLICATION voxhub DATAGRAM bob:1", ""},
      {make<TSKD_SkypeApplicationCreated>(), "CREATE APPLICATION voxhub",
       "TSKD_SkypeApplicationCreated: app=voxhub"},
      {make<TSKD_SkypeApplicationDeleted>(), "#1 DELETE APPLICATION voxhub",
       "TSKD_SkypeApplicationDeleted #1: app=voxhub"},
      // users and contacts
      {make<TSKD_SkypeContactsList>(),
       "AUTH_CONTACTS_PROFILES bob;Bob Smith;1;2;3;ONLINE;Bobby;TRUE;happy,"
       "alice;Alice;;;;AWAY;Al;false;",
       "TSKD_SkypeContactsList: contacts=[bob|Bob Smith|1|2|3|ONLINE|Bobby|True|happy "
       "alice|Alice||||AWAY|Al|False|]"},
      {make<TSKD_SkypeContactsList>(), "AUTH_CONTACTS_PROFILES",
       "TSKD_SkypeContactsList: contacts=[]"},
      // what follows a "," that begins no whole profile is the mood's own
      {make<TSKD_SkypeContactsList>(),
       "AUTH_CONTACTS_PROFILES bob;B;1;2;3;ONLINE;Bobby;TRUE;m,al;A;;;;AWAY;Al;FALSE",
       "TSKD_SkypeContactsList: contacts=[bob|B|1|2|3|ONLINE|Bobby|True|m,al;A;;;;AWAY;Al;FALSE]"},
      {make<TSKD_SkypeContactsList>(),
       "AUTH_CONTACTS_PROFILES bob;B;1;2;3;ONLINE;Bobby;TRUE;m,rest",
       "TSKD_SkypeContactsList: contacts=[bob|B|1|2|3|ONLINE|Bobby|True|m,rest]"},
      {make<TSKD_SkypeContactsList>(), "AUTH_CONTACTS_PROFILES no profiles here",
       "TSKD_SkypeContactsList: contacts=[]"},
      {make<TSKD_SkypeUserSearchResults>(), "USERS anna, bob,carl",
       "TSKD_SkypeUserSearchResults: users=[anna,bob,carl]"},
      {make<TSKD_SkypeUserSearchResults>(), "USERS", "TSKD_SkypeUserSearchResults: users=[]"},
      {make<TSKD_SkypeUserSearchResults>(), "USERS ", "TSKD_SkypeUserSearchResults: users=[]"},
      {make<TSKD_SkypeUserSearchResults>(), "USER bob", ""},
      {make<TSKD_SkypeUserPropertyValue>(), "USER bob ONLINESTATUS ONLINE",
       "TSKD_SkypeUserPropertyValue: user=bob property=ONLINESTATUS value=ONLINE"},
      {make<TSKD_SkypeUserPropertyValue>(), "USER bob ONLINESTATUS",
       "TSKD_SkypeUserPropertyValue: user=bob property=ONLINESTATUS value="},
      {make<TSKD_SkypeUserPropertyValue>(), "USER bob MOOD_TEXT off to  the \xE9t\xE9 ",
       "TSKD_SkypeUserPropertyValue: user=bob property=MOOD_TEXT value=off to  the \xE9t\xE9"},
      {make<TSKD_IsVideoCapable>(), "USER bob IS_VIDEO_CAPABLE TRUE",
       "TSKD_IsVideoCapable: user=bob videoCapable=True"},
      {make<TSKD_IsVideoCapable>(), "USER bob IS_VIDEO_CAPABLE false",
       "TSKD_IsVideoCapable: user=bob videoCapable=False"},
      // chats
      {make<TSKD_ChatMessagePropertyValue>(), "CHATMESSAGE 7 BODY hello there",
       "TSKD_ChatMessagePropertyValue: message=7 property=BODY value=hello there"},
      {make<TSKD_ChatMessagePropertyValue>(), "MESSAGE 7 STATUS RECEIVED",
       "TSKD_ChatMessagePropertyValue: message=7 property=STATUS value=RECEIVED"},
      {make<TSKD_ChatMessagePropertyValue>(), "CHATMESSAGE 7 BODY",
       "TSKD_ChatMessagePropertyValue: message=7 property=BODY value="},
      {make<TSKD_ChatMessagePropertyValue>(), "CHATMESSAGES 1, 2", ""},
      {make<TSKD_ChatMsgsSearchResultsByAuthor>(), "CHATMESSAGES 1, 2",
       "TSKD_ChatMsgsSearchResultsByAuthor: ids=[1,2]"},
      {make<TSKD_ChatMsgsSearchResultsByAuthor>(), "MESSAGES 3",
       "TSKD_ChatMsgsSearchResultsByAuthor: ids=[3]"},
      {make<TSKD_ChatMessageNotify>(), "CHAT #anna/$bob;4f2a FRIENDLYNAME Anna | hi there",
       "TSKD_ChatMessageNotify: creator=anna partner=bob chat=4f2a name=Anna detail=hi there"},
      {make<TSKD_ChatMessageNotify>(), "CHAT #anna/$bob;4f2a TOPIC x FRIENDLYNAME y | z", ""},
      {make<TSKD_ChatData>(), "CHAT #anna/$bob;4f2a STATUS DIALOG",
       "TSKD_ChatData: chat=#anna/$bob;4f2a status=DIALOG"},
      {make<TSKD_ChatData>(), "CHAT #anna/$bob;4f2a TOPIC a STATUS b", ""},
      {make<TSKD_ChatMsgIDReceivedNotify>(), "CHATMESSAGE 7 STATUS RECEIVED",
       "TSKD_ChatMsgIDReceivedNotify: message=7"},
      {make<TSKD_ChatMsgIDReceivedNotify>(), "MESSAGE 8 STATUS SENT",
       "TSKD_ChatMsgIDReceivedNotify: message=8"},
      {make<TSKD_ChatMsgIDReceivedNotify>(), "CHATMESSAGE 7 STATUS READ", ""},
      {make<TSKD_ChatMsgIDReceivedNotify>(), "CHATMESSAGE 7 BODY x STATUS SENT", ""},
      // devices, version, anything
      {make<TSKD_AudioIn>(), "AUDIO_IN Mic (USB)", "TSKD_AudioIn: device=Mic (USB)"},
      {make<TSKD_AudioOut>(), "AUDIO_OUT Speakers", "TSKD_AudioOut: device=Speakers"},
      {make<TSKD_VideoIn>(), "VIDEO_IN _ Kinetrove 5", "TSKD_VideoIn: device=_ Kinetrove 5"},
      {make<TSKD_VideoInChanged>(), "VIDEO_IN Camera", "TSKD_VideoInChanged: device=Camera"},
      {make<TSKD_SkypeVersion>(), "SKYPEVERSION 3.8.0.188", "TSKD_SkypeVersion: version=3.8.0.188"},
      {make<TSKD_SimpleCommand>(), "#4  OPEN IM bob ", "TSKD_SimpleCommand #4: text=OPEN IM bob"},
      {make<TSKD_SimpleCommand>(), "", "TSKD_SimpleCommand: text="},
  };
  // EXPECT is used rather than ASSERT, so a row that does not match leaves the later rows to run.
  for (const ParserCase& c : cases) {
    IPtr<TSkypeData> parser(c.factory());
    const bool parsed = parser->parseNewData(c.text);
    // A refused text is turned into "" so that both outcomes fit the one expected field. The two
    // cannot be confused, because the rendering of an accepted text starts with the class name: an
    // empty command still gives "TSKD_SimpleCommand: text=". The rendering is asked for only after
    // a successful parse.
    EXPECT_EQ(parsed ? parsedText(*parser) : std::string(), c.parsed) << c.text;
  }
}

// One row of the raise table. The message is compared as a whole, so rewording a raise in a parser
// means changing its row here too.
struct RaiseCase {
  Factory factory;
  std::string text;
  std::string message;
};

// The third outcome: the text has the class's keyword and shape, but a part of it cannot be
// converted or stored. Such a text must raise and not return false, which would only say that it
// belongs to another class. "CALL 99999999999 STATUS RINGING" shows the difference: it is a call
// status, but its ID does not fit the integer.
TEST(SkypeParsers, ContentAClassCannotStoreRaises) {
  // The shared end of the conversion messages; a row puts the offending piece in quotes before it.
  // For "STREAMS bob" that piece is '' because no number follows the handle, and for "STREAMS
  // bob:x" it is 'x'.
  const std::string badInt = "is not a valid integer value";
  const RaiseCase cases[] = {
      {make<TSKD_StreamsListUpdate>(), "APPLICATION voxhub STREAMS bob", "'' " + badInt},
      {make<TSKD_StreamsListUpdate>(), "APPLICATION voxhub STREAMS bob:x", "'x' " + badInt},
      {make<TSKD_NewStreamDataAvailable>(), "APPLICATION voxhub RECEIVED bob:1",
       "(TSKD_NewStreamDataAvailable.doParseNewData) Invalid stream item field found in STREAMS "
       "list: bob:1"},
      {make<TSKD_ActiveCallsListUpdate>(), "CALLS 12, x",
       "(TSKD_ActiveCallsListUpdate.doParseNewData) Sub-string found is not a call ID (numeric): "
       "x"},
      {make<TSKD_ActiveCallsListUpdate>(), "CALLS 12, -3",
       "(TSKD_ActiveCallsListUpdate.doParseNewData) Sub-string found is not a call ID (numeric): "
       "-3"},
      {make<TSKD_CallStatus>(), "CALL 99999999999 STATUS RINGING", "'99999999999' " + badInt},
      {make<TSKD_SkypeContactsList>(), "AUTH_CONTACTS_PROFILES bob;B;1;2;3;ONLINE;Bobby;TRUE",
       "(TSKD_SkypeContactsList.doParseNewData) Invalid number of fields found."},
      {make<TSKD_SkypeContactsList>(), "AUTH_CONTACTS_PROFILES bob;B;1;2;3;ONLINE;Bobby;maybe;x",
       "(TSKD_SkypeContactsList.doParseNewData) Invalid number of fields found."},
      {make<TSKD_SkypeContactsList>(), "AUTH_CONTACTS_PROFILES bob;B;1;2;3;BUSY;Bobby;TRUE;x",
       "(TSKD_SkypeContactsList.doParseNewData) Invalid number of fields found."},
      {make<TSKD_IsVideoCapable>(), "USER bob IS_VIDEO_CAPABLE yes",
       "(stringToBoolean) The provided string does not contain a boolean value: yes"},
      {make<TSKD_SkypeVersion>(), "SKYPEVERSION 3..8", "'' " + badInt},
      {make<TSKD_SkypeVersion>(), "SKYPEVERSION 3.-1",
       "(TSKD_SkypeVersion.parseVersion) Negative numbers are not allowed in version strings."},
      {make<TSKD_Null>(), "anything",
       "(TSKD_Null.doParseNewData) The NULL skype data object should never be used to parse Skype "
       "client messages."},
  };
  for (const RaiseCase& c : cases) {
    IPtr<TSkypeData> parser(c.factory());
    // The lambda delays the parse until raisedMessage runs it, so the raise happens inside that
    // helper and comes back as text to compare.
    EXPECT_EQ(raisedMessage([&] { parser->parseNewData(c.text); }), c.message) << c.text;
  }
}

// n profiles "u<i>;Name;;;;ONLINE;D;TRUE;mood" joined by ",".
std::string profiles(int n) {
  // The keyword and its blank come first, so profiles(0) would be the keyword with an empty list
  // after it.
  std::string text = "AUTH_CONTACTS_PROFILES ";
  // The comma goes before every profile except the first, so the text has no separator left over
  // at its end. profiles(2) gives "u0;Name;;;;ONLINE;D;TRUE;mood,u1;Name;;;;ONLINE;D;TRUE;mood"
  // after the keyword, nine fields to a profile with the third to fifth empty. The brackets around
  // "u" and the number make a std::string first, which the separator can then be joined to.
  for (int i = 0; i < n; ++i)
    text += (i ? "," : "") + ("u" + std::to_string(i)) + ";Name;;;;ONLINE;D;TRUE;mood";
  return text;
}

// Tests both sides of the limit: 1000 profiles are stored and one more raises, so the list is not
// silently cut short.
TEST(SkypeContactsList, HoldsAtMostAThousandContacts) {
  IPtr<TSKD_SkypeContactsList> list(new TSKD_SkypeContactsList());
  ASSERT_TRUE(list->parseNewData(profiles(1000)));
  EXPECT_EQ(list->getContactCount(), 1000);
  // Indexes count from 0, so the last of 1000 contacts is at 999. Its name, u999, also shows that
  // contacts keep the order of the text.
  EXPECT_EQ(list->getSkypeContactByNdx(999)->getSkypeName(), "u999");
  // A second, unused list is taken here, so the raise comes from the 1001 profiles of one text and
  // not from adding to the thousand already held.
  IPtr<TSKD_SkypeContactsList> tooMany(new TSKD_SkypeContactsList());
  EXPECT_EQ(raisedMessage([&] { tooMany->parseNewData(profiles(1001)); }),
            "(TSKD_SkypeContactsList.doParseNewData) Too many contacts found in the contact list.");
}

TEST(SkypeContactsList, IndexAndMembership) {
  IPtr<TSKD_SkypeContactsList> list(new TSKD_SkypeContactsList());
  const std::string badIndex =
      "(TSKD_SkypeContactsList.getSkypeContactByNdx) Invalid contact list array index.";
  // Before the first parse the list is empty, so even index 0 is out of range.
  EXPECT_EQ(raisedMessage([&] { list->getSkypeContactByNdx(0); }), badIndex);
  ASSERT_TRUE(list->parseNewData(profiles(2)));
  // With two contacts the valid indexes are 0 and 1. The index just past the end and a negative
  // one must raise the same message.
  EXPECT_EQ(raisedMessage([&] { list->getSkypeContactByNdx(2); }), badIndex);
  EXPECT_EQ(raisedMessage([&] { list->getSkypeContactByNdx(-1); }), badIndex);
  EXPECT_TRUE(list->getIsMember("u1"));
  EXPECT_TRUE(list->getIsMember("U1")) << "Skype names compare without regard to case";
  // An empty name is treated as a caller's mistake and raises; it does not count as a name that is
  // merely absent from the list.
  EXPECT_EQ(raisedMessage([&] { list->getIsMember(""); }),
            "(TSKD_SkypeContactsList.getIsMember) The Skype name is empty.");
  // A new text replaces the contacts.
  ASSERT_TRUE(list->parseNewData("AUTH_CONTACTS_PROFILES"));
  // The keyword alone is a valid answer with no contacts, and it must drop the two held from the
  // text before.
  EXPECT_EQ(list->getContactCount(), 0);
}

// A contact's free texts are its own words: a mood holding ",", ";", a profile's text or 8-bit
// bytes never changes which contacts the list holds.
TEST(SkypeContactsList, FreeTextsNeverChangeWhichContactsTheListHolds) {
  // Each mood tries to look like list structure. A new contact begins only where a whole profile
  // follows a comma directly, so "see you, eve;..." fails by its blank and "x,eve;...;TRUE" by
  // having no ";" after its TRUE. The label is what a failure prints, since the moods themselves
  // are hard to read.
  const struct {
    const char* what;
    std::string mood;
  } moods[] = {
      {"a comma", "busy, call later"},
      {"a comma without a blank", "busy,call later"},
      {"semicolons", "in;a;meeting;"},
      {"a profile's text", "eve;Eve;;;;ONLINE;Eve;TRUE;hi"},
      {"a profile's text after a comma and a blank", "see you, eve;Eve;;;;ONLINE;Eve;TRUE;hi"},
      {"a profile's text after a comma and its end", "x,eve;Eve;;;;ONLINE;Eve;TRUE"},
      {"8-bit bytes", "caf\xE9 \x80\x9F\xFF;\xA0,"},
      {"an empty mood", ""},
  };
  for (const auto& m : moods) {
    // Adds the label to any failure in this pass of the loop, as the checks below are the same for
    // every mood.
    SCOPED_TRACE(m.what);
    // The mood is placed twice: in alice's profile, where the parser must still find the comma
    // that starts bob, and in bob's, where it runs to the end of the text. Alice's full name and
    // display name hold ";" as well, so counting semicolons from the left would put the wrong
    // pieces in the fields.
    const std::string text = "AUTH_CONTACTS_PROFILES alice;Alice; A.;;;;ONLINE;A;li;TRUE;" +
                             m.mood + ",bob;Bob;1;2;3;AWAY;Bobby;FALSE;" + m.mood;
    IPtr<TSKD_SkypeContactsList> list(new TSKD_SkypeContactsList());
    ASSERT_TRUE(list->parseNewData(text));
    // ASSERT stops here on a wrong count, because the getters below raise for an index the list
    // does not have.
    ASSERT_EQ(list->getContactCount(), 2);
    EXPECT_EQ(list->getSkypeContactByNdx(0)->getSkypeName(), "alice");
    EXPECT_EQ(list->getSkypeContactByNdx(0)->getFullName(), "Alice; A.");
    // The display name must end at the first TRUE after it. If it ran on to a later one, a mood
    // holding a profile's text would be swallowed into the name.
    EXPECT_EQ(list->getSkypeContactByNdx(0)->getDisplayName(), "A;li");
    // The mood is expected without outer blanks, hence Trim on the expected side. Commas,
    // semicolons and 8-bit bytes inside it must come back unchanged.
    EXPECT_EQ(list->getSkypeContactByNdx(0)->getMoodMessage(), Trim(m.mood));
    EXPECT_EQ(list->getSkypeContactByNdx(1)->getSkypeName(), "bob");
    EXPECT_EQ(list->getSkypeContactByNdx(1)->getOnlineStatus(), "AWAY");
    EXPECT_EQ(list->getSkypeContactByNdx(1)->getMoodMessage(), Trim(m.mood));
    // Several moods spell out a profile for eve, so finding her would mean that a mood had been
    // read as a contact.
    EXPECT_FALSE(list->getIsMember("eve"));
  }
}

// An item whose long run of digits ends in no size: refused as an item at once (the size was a
// repeated group of digits, which tried every split of the run before failing).
TEST(SkypeDataAvailable, ALongRunOfDigitsThatEndsNoItemIsPassedOverAtOnce) {
  // The first item is bob:1= with 200 zeros and then an "x", so its size is not a plain number.
  // The item after it is well formed and must still be read.
  IPtr<TSKD_NewStreamDataAvailable> available(new TSKD_NewStreamDataAvailable());
  ASSERT_TRUE(available->parseNewData("APPLICATION voxhub RECEIVED bob:1=" +
                                      std::string(200, '0') + "x alice:2=5"));
  // The refused item keeps its place as an empty entry, so the count is 2 and not 1. This agrees
  // with the table row for "RECEIVED bob", which gives one stream shown as "voxhub::0".
  ASSERT_EQ(available->getStreamCount(), 2);
  EXPECT_EQ(available->getStreams()[0].partnerHandle, "");
  EXPECT_EQ(available->getStreams()[1].partnerHandle, "alice");
  EXPECT_EQ(available->getStreams()[1].streamNumber, 2);
}

// The user list and the message list have the same contract: indexes from 0 up to the count less
// one, and a raise beyond that with the class's own message.
TEST(SkypeSearchResults, IndexGettersRaiseOutsideTheList) {
  IPtr<TSKD_SkypeUserSearchResults> users(new TSKD_SkypeUserSearchResults());
  ASSERT_TRUE(users->parseNewData("USERS a, b"));
  EXPECT_EQ(users->getUserCount(), 2);
  // The blank after the comma in "a, b" is not part of the name.
  EXPECT_EQ(users->getSkypeUserByNdx(1), "b");
  EXPECT_EQ(raisedMessage([&] { users->getSkypeUserByNdx(2); }),
            "(TSKD_SkypeUserSearchResults.getSkypeUserByNdx) Invalid skype user list array index.");
  IPtr<TSKD_ChatMsgsSearchResultsByAuthor> ids(new TSKD_ChatMsgsSearchResultsByAuthor());
  ASSERT_TRUE(ids->parseNewData("CHATMESSAGES 5"));
  EXPECT_EQ(ids->getChatIDCount(), 1);
  // Message IDs are handed out as text, so the expected value is "5" and not a number.
  EXPECT_EQ(ids->getChatIDByNdx(0), "5");
  EXPECT_EQ(raisedMessage([&] { ids->getChatIDByNdx(1); }),
            "(TSKD_ChatMsgsSearchResultsByAuthor.getChatIDByNdx) Invalid chat messages search "
            "results array index.");
}

TEST(SkypeError, GivesAnErrorObjectOfTypeSkypeError) {
  IPtr<TSKD_SkypeError> error(new TSKD_SkypeError());
  ASSERT_TRUE(error->parseNewData("#3 ERROR 68 Access denied"));
  // The text came as ERROR; the texts with FAILUREREASON are the other form this class accepts.
  EXPECT_FALSE(error->isFailureReason());
  // Runs the same checks on two ways of reaching the error object: the getter, and an interface
  // query that starts from an empty pointer. Both must describe the same error.
  for (IPtr<IErrorObject> object : {error->getErrorObject(), IPtr<IErrorObject>()}) {
    if (!object) {
      // The query starts from the ISKD_SkypeError interface, as it would for a caller that holds
      // only that interface and not the concrete class.
      ASSERT_TRUE(Supports<IErrorObject>(static_cast<ISKD_SkypeError*>(error.get()), object));
    }
    std::string text;
    object->getErrorMessage(text);
    // The message is the error text without the command ID, so "#3" does not appear in it.
    EXPECT_EQ(text, "ERROR 68 Access denied");
    object->getErrorType(text);
    EXPECT_EQ(text, "SKYPE_ERROR");
    // The string still holds "SKYPE_ERROR" from the call before, so the empty result shows that
    // the getter clears its argument and does not leave it untouched.
    object->getExceptionClassName(text);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(object->isException());
    EXPECT_FALSE(object->isTimeOut());
    EXPECT_EQ(object->getErrorDetailObject(), nullptr);
  }
  // The setters replace what was parsed, here 68 and "Access denied".
  error->setErrorNumber(5);
  error->setErrorDescription("other");
  EXPECT_EQ(error->getErrorNumber(), 5);
  EXPECT_EQ(error->getErrorDescription(), "other");
}

// Code that handles call properties in general can take a status object as well: the object
// presents itself as the property named STATUS, with the status as its value.
TEST(SkypeCallStatus, AnswersTheCallPropertyInterfaceWithTheStatusProperty) {
  IPtr<TSKD_CallStatus> status(new TSKD_CallStatus());
  ASSERT_TRUE(status->parseNewData("CALL 5 STATUS FINISHED"));
  IPtr<ISKD_CallPropertyData> property;
  ASSERT_TRUE(
      Supports<ISKD_CallPropertyData>(static_cast<ISKD_CallStatus*>(status.get()), property));
  // The record is filled from the status object's own fields: "CALL 5 STATUS FINISHED" gives call
  // 5, name "STATUS" and value "FINISHED".
  const TSKDRec_CallPropertyData record = property->getCallPropertyData();
  EXPECT_EQ(record.callID, 5);
  EXPECT_EQ(record.propertyName, "STATUS");
  EXPECT_EQ(record.value, "FINISHED");
}

// The question is whether the argument is newer than the stored version, not the reverse.
TEST(SkypeVersion, GreaterThanStoredComparesPositionByPosition) {
  IPtr<TSKD_SkypeVersion> version(new TSKD_SkypeVersion());
  // With nothing parsed there is no version to compare with, so the call raises and does not
  // answer false.
  EXPECT_EQ(
      raisedMessage([&] { version->greaterThanStored("1.0"); }),
      "(TSKD_SkypeVersion.greaterThanStored) The Skype Client version numbers array is empty.");
  ASSERT_TRUE(version->parseNewData("SKYPEVERSION 3.8.0.188"));
  const struct {
    const char* test;
    bool greater;
  } cases[] = {
      {"3.8.0.200", true},     {"3.8", false},       {"3.8.0.188.1", true}, {"3.8.0.188.0", false},
      {"3.8.0.188.0.1", true}, {"3.8.0.188", false}, {"3.7.9.999", false},  {"4", true},
      {" 3 . 9 ", true}};
  for (const auto& c : cases) EXPECT_EQ(version->greaterThanStored(c.test), c.greater) << c.test;
  EXPECT_EQ(raisedMessage([&] { version->greaterThanStored(""); }),
            "(TSKD_SkypeVersion.greaterThanStored) The \"test\" version string is empty.");
  // The empty piece between the two dots is no integer, so it raises the conversion error instead
  // of counting as 0.
  EXPECT_THROW(version->greaterThanStored("3..8"), EConvertError);
}

TEST(SkypeVersion, SetVersionTextParsesFirst) {
  IPtr<TSKD_SkypeVersion> version(new TSKD_SkypeVersion());
  // The setter takes the bare version, without the SKYPEVERSION keyword that parseNewData expects.
  version->setVersionText("2.5");
  EXPECT_EQ(version->getVersionText(), "2.5");
  // The first number of "2.x" is good and the second is not. The whole text has to be converted
  // before anything is stored, or a failed call would leave a half-changed version.
  EXPECT_THROW(version->setVersionText("2.x"), EConvertError);
  EXPECT_EQ(raisedMessage([&] { version->setVersionText(""); }),
            "(TSKD_SkypeVersion.parseVersion) The version did not parse.");
  EXPECT_EQ(version->getVersionText(), "2.5");
  // Checks the stored numbers as well as the text: after two failed calls they must still be 2.5,
  // which lies between 2.6 and 2.4.9.
  EXPECT_TRUE(version->greaterThanStored("2.6"));
  EXPECT_FALSE(version->greaterThanStored("2.4.9"));
}

TEST(SkypeSimpleCommand, HoldsItsCommandUntilAReplyIsParsed) {
  IPtr<TSKD_SimpleCommand> command(new TSKD_SimpleCommand("FOCUS"));
  EXPECT_EQ(command->getText(), "FOCUS");
  // The second argument is a filter naming the command the object waits for. Without one this
  // class takes any text, as the last rows of the first table show.
  ASSERT_TRUE(command->parseNewData("#1 FOCUS", {"FOCUS"}));
  EXPECT_EQ(command->getText(), "FOCUS");
  // The command ID is the same, but the text does not answer FOCUS, so the filter refuses it.
  EXPECT_FALSE(command->parseNewData("#1 CALL 5 STATUS RINGING", {"FOCUS"}));
}

TEST(SkypeStreamDataReceived, TheStreamReadFilterPicksItsOwnStream) {
  IPtr<TSKD_NewStreamDataReceived> read(new TSKD_NewStreamDataReceived());
  // The filter gives the application, the partner's handle and the stream number, in that order.
  // All the texts below carry the ID #8, so only these three decide which one is taken.
  const TDynamicStringArray filter = {"voxhub", "bob", "3"};
  EXPECT_FALSE(read->parseNewData("#8 ALTER APPLICATION voxhub READ bob:4 data", filter));
  // "bobby" begins with "bob" and has the right number, so this fails only if the handle is
  // compared as a whole.
  EXPECT_FALSE(read->parseNewData("#8 ALTER APPLICATION voxhub READ bobby:3 data", filter));
  ASSERT_TRUE(read->parseNewData("#8 ALTER APPLICATION voxhub READ bob:3 data", filter));
  EXPECT_EQ(read->getStreamData(), "data");
  // The empty answer of a read that found nothing ends that read too, and only that one.
  EXPECT_FALSE(read->parseNewData("#8 ALTER APPLICATION voxhub READ bob:4", filter));
  ASSERT_TRUE(read->parseNewData("#8 ALTER APPLICATION voxhub READ bob:3", filter));
  // The object still held "data" from the read before; the empty answer must replace it, or old
  // data would be taken for new.
  EXPECT_EQ(read->getStreamData(), "");
}

}  // namespace
