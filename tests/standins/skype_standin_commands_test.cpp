// The stand-in's replies, each read by the parser the program reads it with: the "#id " prefix
// rule, a table of commands, users and contacts, chats, and texts with bytes of 0x80 and above.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "skype/skype_call_parsers.h"
#include "skype/skype_chat_parsers.h"
#include "skype/skype_device_parsers.h"
#include "skype/skype_error_parser.h"
#include "skype/skype_simple_parsers.h"
#include "skype/skype_stream_parsers.h"
#include "skype/skype_user_parsers.h"
#include "skype/support/parsed_text.h"
#include "standins/support/standin_fixture.h"

namespace standintest {
namespace {

using Factory = std::function<TSkypeData*()>;
// Gives a function that makes a new T on every call, so no parser carries state from one text to
// the next. The lambda captures nothing, so the returned Factory can be kept in a table and called
// later.
template <class T>
Factory make() {
  return [] { return new T(); };
}

// The parsed form of a text ("" when the parser does not take it, the message when it raises).
std::string parsed(const Factory& factory, const std::string& text) {
  // A fresh parser for this one text, held by the IPtr while the text is parsed and written out.
  IPtr<TSkypeData> parser(factory());
  try {
    // A refusal becomes an empty string. No expected parse in this file is empty, so a refused
    // text shows up as a plain mismatch.
    return parser->parseNewData(text) ? parsedText(*parser) : std::string();
  } catch (const std::exception& e) {
    // The exception is turned into text, so the mismatch report shows its message and the
    // remaining rows of a table still run.
    return std::string("raised: ") + e.what();
  }
}

using Commands = StandinTest;

// Checks the whole exchange of one command: the direct reply with its id first, then the
// notifications without one. The slice of texts after the command is compared as a whole, so an
// extra text or another order fails too.
TEST_F(Commands, DirectReplyCarriesTheIdAndPrecedesItsNotifications) {
  auto& s = startStandin("bob");
  ProgramWindow& p = attachedProgram(s);
  const HWND api = s.apiWindow();
  // Texts received so far. Taken before the send, so that everything from this index on was caused
  // by the command below.
  const size_t from = p.texts(api).size();
  // The blanks before the id, after it and at the end are deliberate: the reply must still start
  // with exactly "#77 ". The test uses send because ask puts its own id in front.
  ASSERT_TRUE(p.send(api, "  #77   CALL nobody  "));
  // FAILED is the last text expected, so waiting for it ensures the slice below holds the earlier
  // two as well.
  ASSERT_NE(p.waitTextStarting(api, "CALL 100 STATUS FAILED", from), "");
  const std::vector<std::string> all = p.texts(api);
  // The index is made signed for the iterator arithmetic. Everything after it must be these three
  // texts and nothing else.
  EXPECT_EQ(std::vector<std::string>(all.begin() + long(from), all.end()),
            (std::vector<std::string>{"#77 CALL 100 STATUS UNPLACED", "CALL 100 STATUS ROUTING",
                                      "CALL 100 STATUS FAILED"}));
  // Without an ID the reply has none.
  const size_t next = p.texts(api).size();
  // Sent without "#", so the answer must begin with the word itself; a wait for a text starting
  // "AUDIO_IN" would miss a prefixed one.
  ASSERT_TRUE(p.send(api, "GET AUDIO_IN"));
  EXPECT_EQ(p.waitTextStarting(api, "AUDIO_IN", next), "AUDIO_IN Stand-in Microphone");
  // Parsed as the program parses it.
  EXPECT_EQ(parsed(make<TSKD_CallStatus>(), all[from]),
            "TSKD_CallStatus #77: call=100 status=UNPLACED");
}

// One row of a command table: the command without an id, the reply expected once ask has removed
// the id, the maker of the parser for that reply, and the text which that parser must give.
struct CommandCase {
  std::string command;
  std::string reply;
  Factory parser;
  std::string parsedReply;
};

// Runs one conversation row by row. The rows depend on each other: the camera set in row 4 is read
// in row 5, voxhub must exist before the second CREATE fails with 541, and it must be gone before
// the second DELETE fails with 542.
TEST_F(Commands, EachCommandGetsTheReplyItsParserReads) {
  // The directory feeds the user searches. "AL" must find alice and alfred whatever the case of
  // the letters, while carl does not contain it and stays out.
  auto& s = startStandin("bob", {"--directory=alice,alfred,carl", "--version=4.2.0.187"});
  ProgramWindow& p = attachedProgram(s);
  // Values on the control line write a blank as %20, since a blank separates the arguments. This
  // contact supplies the name, display name and mood that the user and contact rows read.
  ASSERT_EQ(s.command("CONTACT handle=alice fullname=Alice%20A displayname=Ali mood=happy"), "OK");
  // Just the start of a chat name, up to the semicolon. What follows it is not fixed, so the
  // checks after the loop compare beginnings.
  const std::string chat = "#bob/$alice;";
  // The number after "#" in each parsed text is the row's position. A row put in the middle shifts
  // the numbers of all rows after it. The empty lists differ too: USERS stands alone, while
  // CHATMESSAGES keeps a blank after it.
  const CommandCase cases[] = {
      {"GET AUDIO_IN", "AUDIO_IN Stand-in Microphone", make<TSKD_AudioIn>(),
       "TSKD_AudioIn #1: device=Stand-in Microphone"},
      {"GET AUDIO_OUT", "AUDIO_OUT Stand-in Speakers", make<TSKD_AudioOut>(),
       "TSKD_AudioOut #2: device=Stand-in Speakers"},
      {"GET VIDEO_IN", "VIDEO_IN Stand-in Camera", make<TSKD_VideoIn>(),
       "TSKD_VideoIn #3: device=Stand-in Camera"},
      {"SET VIDEO_IN _ Kinetrove 5", "VIDEO_IN _ Kinetrove 5", make<TSKD_VideoInChanged>(),
       "TSKD_VideoInChanged #4: device=_ Kinetrove 5"},
      {"GET VIDEO_IN", "VIDEO_IN _ Kinetrove 5", make<TSKD_VideoIn>(),
       "TSKD_VideoIn #5: device=_ Kinetrove 5"},
      {"GET SKYPEVERSION", "SKYPEVERSION 4.2.0.187", make<TSKD_SkypeVersion>(),
       "TSKD_SkypeVersion #6: version=4.2.0.187"},
      {"OPEN IM alice", "OPEN IM alice", make<TSKD_SimpleCommand>(),
       "TSKD_SimpleCommand #7: text=OPEN IM alice"},
      {"FOCUS", "FOCUS", make<TSKD_SimpleCommand>(), "TSKD_SimpleCommand #8: text=FOCUS"},
      {"CREATE APPLICATION voxhub", "CREATE APPLICATION voxhub",
       make<TSKD_SkypeApplicationCreated>(), "TSKD_SkypeApplicationCreated #9: app=voxhub"},
      {"CREATE APPLICATION voxhub", "ERROR 541 Application already exists", make<TSKD_SkypeError>(),
       "TSKD_SkypeError #10: number=541 description=Application already exists text=ERROR 541 "
       "Application already exists"},
      {"GET APPLICATION voxhub STREAMS", "APPLICATION voxhub STREAMS",
       make<TSKD_StreamsListUpdate>(), "TSKD_StreamsListUpdate #11: app=voxhub streams=[] count=0"},
      {"ALTER APPLICATION voxhub WRITE eve:3 x", "ERROR 543 Invalid stream",
       make<TSKD_SkypeError>(),
       "TSKD_SkypeError #12: number=543 description=Invalid stream text=ERROR 543 Invalid stream"},
      {"SEARCH ACTIVECALLS", "ACTIVECALLS", make<TSKD_ActiveCallsListUpdate>(),
       "TSKD_ActiveCallsListUpdate #13: calls=[]"},
      {"GET CALL 5 STATUS", "ERROR 11 Invalid call ID", make<TSKD_SkypeError>(),
       "TSKD_SkypeError #14: number=11 description=Invalid call ID text=ERROR 11 Invalid call ID"},
      {"GET USER alice FULLNAME", "USER alice FULLNAME Alice A",
       make<TSKD_SkypeUserPropertyValue>(),
       "TSKD_SkypeUserPropertyValue #15: user=alice property=FULLNAME value=Alice A"},
      {"GET USER alice ONLINESTATUS", "USER alice ONLINESTATUS OFFLINE",
       make<TSKD_SkypeUserPropertyValue>(),
       "TSKD_SkypeUserPropertyValue #16: user=alice property=ONLINESTATUS value=OFFLINE"},
      {"GET USER alice IS_VIDEO_CAPABLE", "USER alice IS_VIDEO_CAPABLE TRUE",
       make<TSKD_IsVideoCapable>(), "TSKD_IsVideoCapable #17: user=alice videoCapable=True"},
      {"GET USER stranger ISAUTHORIZED", "USER stranger ISAUTHORIZED FALSE",
       make<TSKD_SkypeUserPropertyValue>(),
       "TSKD_SkypeUserPropertyValue #18: user=stranger property=ISAUTHORIZED value=FALSE"},
      {"GET USER stranger BUDDYSTATUS", "USER stranger BUDDYSTATUS 0",
       make<TSKD_SkypeUserPropertyValue>(),
       "TSKD_SkypeUserPropertyValue #19: user=stranger property=BUDDYSTATUS value=0"},
      {"SEARCH USERS AL", "USERS alice, alfred", make<TSKD_SkypeUserSearchResults>(),
       "TSKD_SkypeUserSearchResults #20: users=[alice,alfred]"},
      {"SEARCH USERS zz", "USERS", make<TSKD_SkypeUserSearchResults>(),
       "TSKD_SkypeUserSearchResults #21: users=[]"},
      {"SEARCH USERSWAITINGMYAUTHORIZATION", "USERSWAITINGMYAUTHORIZATION",
       make<TSKD_SkypeUserSearchResults>(),
       "TSKD_SkypeUserSearchResults #22: users=[]"},
      {"GET AUTH_CONTACTS_PROFILES",
       "AUTH_CONTACTS_PROFILES alice;Alice A;;;;OFFLINE;Ali;TRUE;happy",
       make<TSKD_SkypeContactsList>(),
       "TSKD_SkypeContactsList #23: contacts=[alice|Alice A||||OFFLINE|Ali|True|happy]"},
      {"SET USER alice ISBLOCKED true", "USER alice ISBLOCKED TRUE",
       make<TSKD_SkypeUserPropertyValue>(),
       "TSKD_SkypeUserPropertyValue #24: user=alice property=ISBLOCKED value=TRUE"},
      {"SET USER alice ISBLOCKED false", "USER alice ISBLOCKED FALSE",
       make<TSKD_SkypeUserPropertyValue>(),
       "TSKD_SkypeUserPropertyValue #25: user=alice property=ISBLOCKED value=FALSE"},
      {"SEARCH CHATMESSAGES alice", "CHATMESSAGES ", make<TSKD_ChatMsgsSearchResultsByAuthor>(),
       "TSKD_ChatMsgsSearchResultsByAuthor #26: ids=[]"},
      {"GET CHATMESSAGE 999 BODY", "ERROR 14 Invalid message ID", make<TSKD_SkypeError>(),
       "TSKD_SkypeError #27: number=14 description=Invalid message ID text=ERROR 14 Invalid "
       "message ID"},
      {"CHATMESSAGE #nobody/$x;0 hi", "ERROR 105 Invalid chat name", make<TSKD_SkypeError>(),
       "TSKD_SkypeError #28: number=105 description=Invalid chat name text=ERROR 105 Invalid "
       "chat name"},
      {"DELETE APPLICATION voxhub", "DELETE APPLICATION voxhub",
       make<TSKD_SkypeApplicationDeleted>(), "TSKD_SkypeApplicationDeleted #29: app=voxhub"},
      {"DELETE APPLICATION voxhub", "ERROR 542 Unknown application", make<TSKD_SkypeError>(),
       "TSKD_SkypeError #30: number=542 description=Unknown application text=ERROR 542 Unknown "
       "application"},
      {"PING ME", "ERROR 2 Unknown command", make<TSKD_SkypeError>(),
       "TSKD_SkypeError #31: number=2 description=Unknown command text=ERROR 2 Unknown command"},
      {"GET CALL", "ERROR 2 Unknown command", make<TSKD_SkypeError>(),
       "TSKD_SkypeError #32: number=2 description=Unknown command text=ERROR 2 Unknown command"},
  };
  // ask numbers its commands from 1 for each program window, and this counter keeps step with it.
  // Another ask before the loop would put every row out by one.
  int id = 1;
  for (const CommandCase& c : cases) {
    const std::string reply = p.ask(s.apiWindow(), c.command);
    EXPECT_EQ(reply, c.reply) << c.command;
    EXPECT_EQ(parsed(c.parser, "#" + std::to_string(id) + " " + reply), c.parsedReply) << c.command;
    // Counted even when a row's checks fail, as EXPECT goes on; the later rows thus keep their
    // right numbers.
    ++id;
  }
  // The chat's name holds the partner as the program looks for it.
  const std::string created = p.ask(s.apiWindow(), "CHAT CREATE alice");
  // rfind with position 0 can match at the start alone, so a result of 0 means "begins with" and
  // any other start gives npos.
  EXPECT_EQ(created.rfind("CHAT " + chat, 0), 0u) << created;
  // The text is parsed without a prefix here, which is why the parsed form has no "#33" after the
  // parser's name.
  EXPECT_EQ(parsed(make<TSKD_ChatData>(), created).rfind("TSKD_ChatData: chat=" + chat, 0), 0u);
}

// The client answers a property whose value is empty with its word alone, no blank after it:
// the default devices, the default camera chosen, a user's empty name.
TEST_F(Commands, AnEmptyValueIsAnsweredWithTheWordAlone) {
  // Each row checks two things: that the reply has no blank at its end, and that the parser
  // accepts the bare word and reads an empty value instead of refusing the text.
  auto& s = startStandin("bob");
  ProgramWindow& p = attachedProgram(s);
  for (const char* device : {"audio-in", "audio-out", "video-in"})
    ASSERT_EQ(s.command(std::string("SET ") + device + "="), "OK") << device;
  // The order matters for the camera: it is empty at first, row 4 chooses Cam, row 5 sets it back
  // with nothing after the blank, and row 6 shows that the empty choice was kept. The stranger was
  // not added as a contact, so the name is empty.
  const CommandCase cases[] = {
      {"GET AUDIO_IN", "AUDIO_IN", make<TSKD_AudioIn>(), "TSKD_AudioIn #1: device="},
      {"GET AUDIO_OUT", "AUDIO_OUT", make<TSKD_AudioOut>(), "TSKD_AudioOut #2: device="},
      {"GET VIDEO_IN", "VIDEO_IN", make<TSKD_VideoIn>(), "TSKD_VideoIn #3: device="},
      {"SET VIDEO_IN Cam", "VIDEO_IN Cam", make<TSKD_VideoIn>(), "TSKD_VideoIn #4: device=Cam"},
      {"SET VIDEO_IN ", "VIDEO_IN", make<TSKD_VideoIn>(), "TSKD_VideoIn #5: device="},
      {"GET VIDEO_IN", "VIDEO_IN", make<TSKD_VideoIn>(), "TSKD_VideoIn #6: device="},
      {"GET USER stranger FULLNAME", "USER stranger FULLNAME", make<TSKD_SkypeUserPropertyValue>(),
       "TSKD_SkypeUserPropertyValue #7: user=stranger property=FULLNAME value="},
  };
  // In step with the ids that ask gives out, as in the table above.
  int id = 1;
  for (const CommandCase& c : cases) {
    const std::string reply = p.ask(s.apiWindow(), c.command);
    EXPECT_EQ(reply, c.reply) << c.command;
    EXPECT_EQ(parsed(c.parser, "#" + std::to_string(id) + " " + reply), c.parsedReply) << c.command;
    ++id;
  }
}

// Follows one incoming call from ringing to its end, reading its properties, answering it,
// starting video and then letting the partner hang up. Finally it counts the end statuses, because
// a second one would tell the program of an end that has already happened.
TEST_F(Commands, CallPropertiesAndVideo) {
  // Ids start at 200 here, so the call's number in the rows below comes from this option and not
  // from the default of 100.
  auto& s = startStandin("bob", {"--first-id=200"});
  ProgramWindow& p = attachedProgram(s);
  ASSERT_EQ(s.command("PEER name=alice"), "OK");
  // The control channel answers with the id given to the new call, which must be the first one.
  ASSERT_EQ(s.command("PEER-CALL from=alice"), "OK 200");
  const HWND api = s.apiWindow();
  // The rows below need the call to exist at the program's side, so its ringing is awaited first.
  EXPECT_EQ(p.waitTextStarting(api, "CALL 200 STATUS"), "CALL 200 STATUS RINGING");
  // The rows run in order on the one call: it is listed as active while still ringing, then
  // answered, and video is started after that. Call 999 does not exist and gives error 11, while
  // an unknown property of the existing call gives error 10.
  const CommandCase cases[] = {
      {"GET CALL 200 PARTNER_HANDLE", "CALL 200 PARTNER_HANDLE alice",
       make<TSKD_CallPropertyData>(),
       "TSKD_CallPropertyData: call=200 property=PARTNER_HANDLE value=alice"},
      {"GET CALL 200 TYPE", "CALL 200 TYPE INCOMING_P2P", make<TSKD_CallPropertyData>(),
       "TSKD_CallPropertyData: call=200 property=TYPE value=INCOMING_P2P"},
      {"GET CALL 200 VIDEO_STATUS", "CALL 200 VIDEO_STATUS VIDEO_BOTH_ENABLED",
       make<TSKD_CallPropertyData>(),
       "TSKD_CallPropertyData: call=200 property=VIDEO_STATUS value=VIDEO_BOTH_ENABLED"},
      {"GET CALL 200 FOO", "ERROR 10 Invalid property", make<TSKD_SkypeError>(),
       "TSKD_SkypeError: number=10 description=Invalid property text=ERROR 10 Invalid property"},
      {"SEARCH ACTIVECALLS", "ACTIVECALLS 200", make<TSKD_ActiveCallsListUpdate>(),
       "TSKD_ActiveCallsListUpdate: calls=[200]"},
      {"SET CALL 200 STATUS INPROGRESS", "CALL 200 STATUS INPROGRESS", make<TSKD_CallStatus>(),
       "TSKD_CallStatus: call=200 status=INPROGRESS"},
      {"SET CALL 999 STATUS INPROGRESS", "ERROR 11 Invalid call ID", make<TSKD_SkypeError>(),
       "TSKD_SkypeError: number=11 description=Invalid call ID text=ERROR 11 Invalid call ID"},
      {"ALTER CALL 200 START_VIDEO_SEND", "ALTER CALL 200 START_VIDEO_SEND",
       make<TSKD_SimpleCommand>(), "TSKD_SimpleCommand: text=ALTER CALL 200 START_VIDEO_SEND"},
      {"ALTER CALL 200 SET_OUTPUT PORT=\"4000\"", "ALTER CALL 200 SET_OUTPUT PORT=\"4000\"",
       make<TSKD_SimpleCommand>(),
       "TSKD_SimpleCommand: text=ALTER CALL 200 SET_OUTPUT PORT=\"4000\""},
  };
  for (const CommandCase& c : cases) {
    const std::string reply = p.ask(api, c.command);
    EXPECT_EQ(reply, c.reply) << c.command;
    // Parsed without putting an id back, so unlike the first table the expected texts have no "#n"
    // and rows can be added without renumbering.
    EXPECT_EQ(parsed(c.parser, reply), c.parsedReply) << c.command;
  }
  // The reply to START_VIDEO_SEND merely repeats the command. That video runs is told later by
  // this separate notification.
  EXPECT_EQ(p.waitTextStarting(api, "CALL 200 VIDEO_SEND_STATUS RUNNING"),
            "CALL 200 VIDEO_SEND_STATUS RUNNING");
  // A text written by hand, so this line checks the parser alone.
  EXPECT_EQ(parsed(make<TSKD_CallVideoStatus>(), "CALL 200 VIDEO_SEND_STATUS STARTING"),
            "TSKD_CallVideoStatus: call=200 videoSend=STARTING");
  // The partner hangs up: one end status.
  ASSERT_EQ(s.command("PEER-HANGUP call=200"), "OK");
  EXPECT_NE(p.waitTextStarting(api, "CALL 200 STATUS FINISHED"), "");
  // Ending a call that has already ended is still answered with FINISHED, but must not bring a
  // second notification.
  EXPECT_EQ(p.ask(api, "SET CALL 200 STATUS FINISHED"), "CALL 200 STATUS FINISHED");
  s.command("PING");
  int ends = 0;
  // The comparison adds 1 for each equal text. The reply to the SET above carries an id in the raw
  // texts, so it is not equal and only the notification counts.
  for (const std::string& t : p.texts(api)) ends += t == "CALL 200 STATUS FINISHED";
  EXPECT_EQ(ends, 1);
}

// The client writes a contact's free texts as they are, "," and ";" and 8-bit bytes kept; the
// program's parser reads back exactly the contacts there are.
TEST_F(Commands, ContactListWritesTheContactsOwnWords) {
  // The three contacts hold separators inside their own texts: a name with a comma, a display name
  // with a semicolon, and moods with both.
  auto& s = startStandin("bob");
  ProgramWindow& p = attachedProgram(s);
  ASSERT_EQ(s.command("CONTACT handle=alice fullname=" + hubtest::controlValue("Smith, Alice") +
                      " displayname=" + hubtest::controlValue("A;l") +
                      " mood=" + hubtest::controlValue("busy, call later; \xE9t\xE9")),
            "OK");
  // This mood contains what looks like a full record for a contact "eve", nine fields long like a
  // real one. A parser that split at every comma would report a fourth contact.
  ASSERT_EQ(s.command("CONTACT handle=carl mood=" +
                      hubtest::controlValue("see you, eve;Eve;;;;ONLINE;E;TRUE;m")),
            "OK");
  // The last mood ends in a comma, so the whole reply does as well. It must stay part of the mood
  // and not open another, empty contact.
  ASSERT_EQ(s.command("CONTACT handle=dora mood=" + hubtest::controlValue("in;a;meeting,")),
            "OK");
  const std::string reply = p.ask(s.apiWindow(), "GET AUTH_CONTACTS_PROFILES");
  // Records are joined by a comma with no blank after it, and nothing inside them is escaped.
  // Contacts without a full name or display name leave those fields empty, and their status is
  // OFFLINE.
  EXPECT_EQ(reply,
            "AUTH_CONTACTS_PROFILES alice;Smith, Alice;;;;OFFLINE;A;l;TRUE;busy, call later; "
            "\xE9t\xE9,carl;;;;;OFFLINE;;TRUE;see you, eve;Eve;;;;ONLINE;E;TRUE;m,"
            "dora;;;;;OFFLINE;;TRUE;in;a;meeting,");
  // The parsed form puts a blank between contacts and "|" between fields, so the separators that
  // are still commas and semicolons belong to the texts. There are three contacts: alice, carl and
  // dora.
  EXPECT_EQ(parsed(make<TSKD_SkypeContactsList>(), reply),
            "TSKD_SkypeContactsList: contacts=[alice|Smith, Alice||||OFFLINE|A;l|True|busy, call "
            "later; \xE9t\xE9 carl|||||OFFLINE||True|see you, eve;Eve;;;;ONLINE;E;TRUE;m "
            "dora|||||OFFLINE||True|in;a;meeting,]");
}

// Takes authorization through both directions: a request to us that the program grants, and our
// own request that the partner grants. Then it checks what blocking does to both requests and
// messages.
TEST_F(Commands, ContactRequestsAndAuthorization) {
  // With this policy a request waits for the program's decision, which the waiting list below
  // depends on.
  auto& s = startStandin("bob", {"--contact-policy=program"});
  ProgramWindow& p = attachedProgram(s);
  const HWND api = s.apiWindow();
  ASSERT_EQ(s.command("PEER-REQUEST from=alice text=" + hubtest::controlValue("let me in \xFC")),
            "OK");
  const std::string request = p.waitTextStarting(api, "USER alice RECEIVEDAUTHREQUEST");
  EXPECT_EQ(request, "USER alice RECEIVEDAUTHREQUEST let me in \xFC");
  EXPECT_EQ(parsed(make<TSKD_SkypeUserPropertyValue>(), request),
            "TSKD_SkypeUserPropertyValue: user=alice property=RECEIVEDAUTHREQUEST value=let me in "
            "\xFC");
  EXPECT_EQ(p.ask(api, "SEARCH USERSWAITINGMYAUTHORIZATION"),
            "USERSWAITINGMYAUTHORIZATION alice");
  EXPECT_EQ(p.ask(api, "SET USER alice ISAUTHORIZED true"), "USER alice ISAUTHORIZED TRUE");
  // The journal shows that the grant went out to the partner, which the reply to the program alone
  // would not prove.
  EXPECT_NE(s.waitForJournal("virtual:alice - AUTHORIZED from=bob"), "");
  // A granted request leaves the waiting list, and alice's status is then 3.
  EXPECT_EQ(p.ask(api, "SEARCH USERSWAITINGMYAUTHORIZATION"), "USERSWAITINGMYAUTHORIZATION");
  EXPECT_EQ(p.ask(api, "GET USER alice BUDDYSTATUS"), "USER alice BUDDYSTATUS 3");
  // Our own request: the virtual partner authorizes when told.
  EXPECT_EQ(p.ask(api, "SET USER carl BUDDYSTATUS 2 please"), "USER carl BUDDYSTATUS 2");
  ASSERT_EQ(s.command("PEER-AUTHORIZE from=carl"), "OK");
  // The reply just above begins with its id, so this wait cannot match it and finds the
  // notification.
  EXPECT_EQ(p.waitTextStarting(api, "USER carl BUDDYSTATUS"), "USER carl BUDDYSTATUS 3");
  // A further request to someone who has already authorized does not lower the status: the reply
  // says 3, not the 2 asked for.
  EXPECT_EQ(p.ask(api, "SET USER carl BUDDYSTATUS 2 again"), "USER carl BUDDYSTATUS 3");
  // The reply repeats the 1 that was set, but the next GET reads 0, so the two must not be taken
  // for the same value.
  EXPECT_EQ(p.ask(api, "SET USER carl BUDDYSTATUS 1"), "USER carl BUDDYSTATUS 1");
  EXPECT_EQ(p.ask(api, "GET USER carl BUDDYSTATUS"), "USER carl BUDDYSTATUS 0");
  // A blocked partner's requests and messages are dropped.
  EXPECT_EQ(p.ask(api, "SET USER eve ISBLOCKED true"), "USER eve ISBLOCKED TRUE");
  // The control channel still answers OK for a blocked sender. That the request and the message
  // were dropped shows only in the two empty searches.
  ASSERT_EQ(s.command("PEER-REQUEST from=eve text=hi"), "OK");
  ASSERT_EQ(s.command("PEER-CHAT from=eve text=hi"), "OK");
  EXPECT_EQ(p.ask(api, "SEARCH USERSWAITINGMYAUTHORIZATION"), "USERSWAITINGMYAUTHORIZATION");
  EXPECT_EQ(p.ask(api, "SEARCH CHATMESSAGES eve"), "CHATMESSAGES ");
}

TEST_F(Commands, ChatMessagesKeepBytesOfEightBits) {
  auto& s = startStandin("bob");
  ProgramWindow& p = attachedProgram(s);
  const HWND api = s.apiWindow();
  // The body has bytes at both ends of the upper range, 0x80 and 0xFF, and two blanks at its end,
  // so that a conversion or a trim on the way would change it.
  const std::string body = "\xE9t\xE9 \x80\xFF caf\xE9  ";
  ASSERT_EQ(s.command("PEER-CHAT from=alice text=" + hubtest::controlValue(body)), "OK");
  const std::string note = p.waitTextStarting(api, "CHATMESSAGE ");
  // An ASSERT, because the queries below name message 100.
  ASSERT_EQ(parsed(make<TSKD_ChatMsgIDReceivedNotify>(), note),
            "TSKD_ChatMsgIDReceivedNotify: message=100");
  // The raw reply must keep the two blanks at the end; they are lost later, in the parser.
  const std::string bodyReply = p.ask(api, "GET CHATMESSAGE 100 BODY");
  EXPECT_EQ(bodyReply, "CHATMESSAGE 100 BODY " + body);
  EXPECT_EQ(parsed(make<TSKD_ChatMessagePropertyValue>(), bodyReply),
            "TSKD_ChatMessagePropertyValue: message=100 property=BODY value=" +
                body.substr(0, body.size() - 2));  // the parser trims the value
  EXPECT_EQ(p.ask(api, "GET CHATMESSAGE 100 FROM_HANDLE"), "CHATMESSAGE 100 FROM_HANDLE alice");
  EXPECT_EQ(p.ask(api, "GET CHATMESSAGE 100 STATUS"), "CHATMESSAGE 100 STATUS RECEIVED");
  EXPECT_EQ(p.ask(api, "SEARCH CHATMESSAGES alice"), "CHATMESSAGES 100");
  // Our message to her: SENDING, then SENT; the partner receives the body as sent.
  const size_t from = p.texts(api).size();
  // Messages in both directions share one row of ids, so the one sent after message 100 is 101.
  const std::string sending = p.ask(api, "MESSAGE alice gr\xFC\xDF  ");
  EXPECT_EQ(sending, "MESSAGE 101 STATUS SENDING");
  EXPECT_EQ(parsed(make<TSKD_ChatMessagePropertyValue>(), sending),
            "TSKD_ChatMessagePropertyValue: message=101 property=STATUS value=SENDING");
  EXPECT_NE(p.waitTextStarting(api, "CHATMESSAGE 101 STATUS SENT", from), "");
  // The two blanks at the end are written %20 in the partner's line, and the journal then writes
  // each % as %25, which gives %2520 twice. The 8-bit bytes stay as they are.
  EXPECT_NE(s.waitForJournal("CHAT from=bob text=gr\xFC\xDF%2520%2520"), "");
  EXPECT_EQ(p.ask(api, "GET CHATMESSAGE 101 TYPE"), "CHATMESSAGE 101 TYPE SAID");
}

TEST_F(Commands, OptionsFromTheEnvironmentAndAContactsFile) {
  const std::string contacts = desktop_ + "/contacts.txt";
  {
    std::ofstream f(contacts, std::ios::binary);
    // The literal is split after \xC5 because "b" and "e" are hex digits and would be read as part
    // of the escape. The empty line after this one must not become a contact.
    f << "alice;Alice \xC5"
         "berg;Al;3;true;false;AWAY;out, back \xE0 5\r\n"
         "\n"
         "carl;Carl;;2;false;false;;\n";
  }
  ::setenv("SKYPE_STANDIN_OPTIONS", "--version=3.8.0.188 --first-id=7", 1);
  auto& s = startStandin("bob", {"--contacts=" + contacts, "--first-id=50"});
  ::unsetenv("SKYPE_STANDIN_OPTIONS");
  ProgramWindow& p = attachedProgram(s);
  const HWND api = s.apiWindow();
  EXPECT_EQ(p.ask(api, "GET SKYPEVERSION"), "SKYPEVERSION 3.8.0.188");
  EXPECT_EQ(p.ask(api, "CALL nobody"), "CALL 50 STATUS UNPLACED");  // the command line wins
  // alice's file line gives her name, display name, AWAY and mood here, without the CR of its line
  // end. carl stands at 2 and is left out of this list.
  EXPECT_EQ(p.ask(api, "GET AUTH_CONTACTS_PROFILES"),
            "AUTH_CONTACTS_PROFILES alice;Alice \xC5"
            "berg;;;;AWAY;Al;TRUE;out, back \xE0 5");
  EXPECT_EQ(p.ask(api, "GET USER carl BUDDYSTATUS"), "USER carl BUDDYSTATUS 2");
  // carl's status field is empty in the file and reads as OFFLINE.
  EXPECT_EQ(p.ask(api, "GET USER carl ONLINESTATUS"), "USER carl ONLINESTATUS OFFLINE");

  // A contacts file that does not exist must stop the start: start returns false and the process
  // ends with code 1 instead of running without contacts.
  hubtest::SkypeStandinProcess bad("eve", desktop_, {"--contacts=" + contacts + ".missing"});
  EXPECT_FALSE(bad.start());
  EXPECT_EQ(bad.waitExit(), 1);
}

}  // namespace
}  // namespace standintest
