// Two accounts on one desktop, "bob" and "bobby": calls, streams, datagrams and chats relayed
// between the stand-ins, each program attached to its own account's client.
#include <gtest/gtest.h>

#include "skype/skype_chat_parsers.h"
#include "skype/skype_stream_parsers.h"
#include "skype/support/parsed_text.h"
#include "standins/support/standin_fixture.h"

namespace standintest {
namespace {

class Relay : public StandinTest {
 protected:
  void startBoth(std::vector<std::string> bobbyOptions = {}) {
    bob_ = &startStandin("bob");
    bobby_ = &startStandin("bobby", std::move(bobbyOptions));
    a_ = &attachedProgram(*bob_);
    b_ = &attachedProgram(*bobby_);
    api_a_ = bob_->apiWindow();
    api_b_ = bobby_->apiWindow();
  }
  // The count of texts from api equal to text.
  int count(ProgramWindow& p, HWND api, const std::string& text) {
    int n = 0;
    // Whole texts are compared, so a direct reply, which starts with its id, is not counted with
    // the notifications.
    for (const std::string& t : p.texts(api)) n += t == text;
    return n;
  }
  // These point to what startStandin and attachedProgram return and are not deleted here.
  hubtest::SkypeStandinProcess* bob_ = nullptr;
  hubtest::SkypeStandinProcess* bobby_ = nullptr;
  ProgramWindow* a_ = nullptr;
  ProgramWindow* b_ = nullptr;
  HWND api_a_ = 0, api_b_ = 0;
};

// Follows a relayed call at both ends. Each client numbers its calls itself, so 100 is the first
// call on each side and not a shared number.
TEST_F(Relay, CallRingsAnswersAndEndsOnceOnEachSide) {
  startBoth();
  EXPECT_EQ(a_->ask(api_a_, "CALL bobby"), "CALL 100 STATUS UNPLACED");
  // ASSERT is used for the steps that the next commands depend on: a call that does not ring
  // cannot be answered.
  ASSERT_EQ(b_->waitTextStarting(api_b_, "CALL 100 STATUS RINGING"), "CALL 100 STATUS RINGING");
  ASSERT_NE(a_->waitTextStarting(api_a_, "CALL 100 STATUS RINGING"), "");
  EXPECT_EQ(b_->ask(api_b_, "GET CALL 100 PARTNER_HANDLE"), "CALL 100 PARTNER_HANDLE bob");
  EXPECT_EQ(b_->ask(api_b_, "GET CALL 100 TYPE"), "CALL 100 TYPE INCOMING_P2P");
  EXPECT_EQ(a_->ask(api_a_, "GET CALL 100 TYPE"), "CALL 100 TYPE OUTGOING_P2P");
  EXPECT_EQ(b_->ask(api_b_, "SET CALL 100 STATUS INPROGRESS"), "CALL 100 STATUS INPROGRESS");
  // The callee's answer has to reach the caller before the caller hangs up, or the order of
  // statuses checked below would not be certain.
  ASSERT_NE(a_->waitTextStarting(api_a_, "CALL 100 STATUS INPROGRESS"), "");
  EXPECT_EQ(a_->ask(api_a_, "SET CALL 100 STATUS FINISHED"), "CALL 100 STATUS FINISHED");
  ASSERT_NE(b_->waitTextStarting(api_b_, "CALL 100 STATUS FINISHED"), "");
  EXPECT_EQ(a_->ask(api_a_, "SEARCH ACTIVECALLS"), "ACTIVECALLS");
  EXPECT_EQ(b_->ask(api_b_, "SEARCH ACTIVECALLS"), "ACTIVECALLS");
  bob_->command("PING");
  bobby_->command("PING");
  EXPECT_EQ(count(*b_, api_b_, "CALL 100 STATUS RINGING"), 1);
  EXPECT_EQ(count(*b_, api_b_, "CALL 100 STATUS FINISHED"), 1);
  EXPECT_EQ(count(*a_, api_a_, "CALL 100 STATUS FINISHED"), 1);  // after its prefixed reply
  // The order the caller saw.
  std::vector<std::string> statuses;
  // "CALL 100 STATUS " is 16 characters long, so substr(16) leaves the status. UNPLACED is missing
  // from the list because it came in the prefixed reply, which this filter passes over.
  for (const std::string& t : a_->texts(api_a_))
    if (t.rfind("CALL 100 STATUS", 0) == 0) statuses.push_back(t.substr(16));
  EXPECT_EQ(statuses, (std::vector<std::string>{"ROUTING", "RINGING", "INPROGRESS", "FINISHED"}));
}

// An answer policy for the callee and the status with which the call must then end at the caller.
struct AnswerCase {
  const char* answer;
  const char* callerEnd;
};

// Goes through the ways a call can end before it is up. Each attempt takes the next id at the
// caller: 100 declined by hand, 101 busy, 102 refused by policy, 103 blocked.
TEST_F(Relay, CalleeDeclinesRefusesOrIsBusy) {
  startBoth();
  // Declined by the callee's program while it rang: REFUSED at the caller.
  EXPECT_EQ(a_->ask(api_a_, "CALL bobby"), "CALL 100 STATUS UNPLACED");
  ASSERT_NE(b_->waitTextStarting(api_b_, "CALL 100 STATUS RINGING"), "");
  EXPECT_EQ(b_->ask(api_b_, "SET CALL 100 STATUS FINISHED"), "CALL 100 STATUS FINISHED");
  EXPECT_NE(a_->waitTextStarting(api_a_, "CALL 100 STATUS REFUSED"), "");
  const AnswerCase cases[] = {{"busy", "BUSY"}, {"refuse", "REFUSED"}};
  int id = 101;
  for (const AnswerCase& c : cases) {
    ASSERT_EQ(bobby_->command(std::string("SET answer=") + c.answer), "OK");
    const std::string call = "CALL " + std::to_string(id++);
    EXPECT_EQ(a_->ask(api_a_, "CALL bobby"), call + " STATUS UNPLACED");
    EXPECT_EQ(a_->waitTextStarting(api_a_, call + " STATUS " + c.callerEnd),
              call + " STATUS " + c.callerEnd);
  }
  // A blocked caller is refused at once, whatever the answer policy.
  ASSERT_EQ(bobby_->command("SET answer=auto"), "OK");
  EXPECT_EQ(b_->ask(api_b_, "SET USER bob ISBLOCKED true"), "USER bob ISBLOCKED TRUE");
  EXPECT_EQ(a_->ask(api_a_, "CALL bobby"), "CALL 103 STATUS UNPLACED");
  EXPECT_NE(a_->waitTextStarting(api_a_, "CALL 103 STATUS REFUSED"), "");
}

TEST_F(Relay, AutoAnswerPutsTheCallUpWithoutTheProgram) {
  // Only bobby gets the policy. His program sends no command in this test, and the call still
  // reaches INPROGRESS at bob.
  startBoth({"--answer=auto"});
  EXPECT_EQ(a_->ask(api_a_, "CALL bobby"), "CALL 100 STATUS UNPLACED");
  EXPECT_NE(a_->waitTextStarting(api_a_, "CALL 100 STATUS INPROGRESS"), "");
  // The partner's client goes: its calls end FINISHED here, once.
  bobby_->kill();
  // The command is still answered in the usual way, although the partner's process has been
  // killed.
  EXPECT_EQ(a_->ask(api_a_, "ALTER CALL 100 START_VIDEO_SEND"), "ALTER CALL 100 START_VIDEO_SEND");
  EXPECT_NE(a_->waitTextStarting(api_a_, "CALL 100 STATUS FINISHED"), "");
  // Gives a second end status a chance to come before the count.
  bob_->command("PING");
  EXPECT_EQ(count(*a_, api_a_, "CALL 100 STATUS FINISHED"), 1);
}

TEST_F(Relay, CallToAnAccountNotRunningFails) {
  startBoth();
  // The name differs from the running account "bobby" in its ending alone, so the partner must be
  // found by the full name. The call still gets an id and is UNPLACED before it fails.
  EXPECT_EQ(a_->ask(api_a_, "CALL bobbie"), "CALL 100 STATUS UNPLACED");
  EXPECT_NE(a_->waitTextStarting(api_a_, "CALL 100 STATUS FAILED"), "");
}

// 951 bytes of every value but NUL, ending in blanks and a line end.
std::string streamData() {
  std::string data;
  // 1 + i % 255 runs from 1 to 255 and starts over: i = 254 gives 255, i = 255 gives 1. Zero
  // cannot occur, so no byte ends the text early. With the two characters added below, the size is
  // 951.
  for (int i = 0; i < 949; ++i) data += char(1 + i % 255);
  return data + " \n";
}

TEST_F(Relay, StreamDataArrivesByteForByte) {
  startBoth();
  // Each side creates the application for itself before the streams are connected under the same
  // name.
  for (auto [p, api] : {std::pair{a_, api_a_}, std::pair{b_, api_b_}})
    ASSERT_EQ(p->ask(api, "CREATE APPLICATION voxhub"), "CREATE APPLICATION voxhub");
  EXPECT_EQ(a_->ask(api_a_, "ALTER APPLICATION voxhub CONNECT bobby"),
            "ALTER APPLICATION voxhub CONNECT bobby");
  // Each side lists the stream under its partner's handle: bobby:1 at bob is bob:1 at bobby.
  EXPECT_NE(a_->waitTextStarting(api_a_, "APPLICATION voxhub STREAMS bobby:1"), "");
  EXPECT_NE(b_->waitTextStarting(api_b_, "APPLICATION voxhub STREAMS bob:1"), "");
  // A repeated CONNECT: the same one stream, listed again.
  const size_t listed = a_->texts(api_a_).size();
  a_->ask(api_a_, "ALTER APPLICATION voxhub CONNECT bobby");
  EXPECT_EQ(a_->waitTextStarting(api_a_, "APPLICATION voxhub STREAMS", listed),
            "APPLICATION voxhub STREAMS bobby:1");

  const std::string data = streamData();
  ASSERT_EQ(data.size(), 951u);
  // The reply to a WRITE repeats the command up to the stream and leaves out the data.
  EXPECT_EQ(a_->ask(api_a_, "ALTER APPLICATION voxhub WRITE bobby:1 " + data),
            "ALTER APPLICATION voxhub WRITE bobby:1");
  const std::string received = b_->waitTextStarting(api_b_, "APPLICATION voxhub RECEIVED");
  // The number after "=" is the count of bytes waiting, including the blank and the line end at
  // the tail.
  EXPECT_EQ(received, "APPLICATION voxhub RECEIVED bob:1=951");
  IPtr<TSKD_NewStreamDataAvailable> available(new TSKD_NewStreamDataAvailable());
  ASSERT_TRUE(available->parseNewData(received));
  EXPECT_EQ(parsedText(*available),
            "TSKD_NewStreamDataAvailable: app=voxhub streams=[voxhub:bob:1] count=1");
  const std::string read = b_->ask(api_b_, "ALTER APPLICATION voxhub READ bob:1");
  EXPECT_EQ(read, "ALTER APPLICATION voxhub READ bob:1 " + data);
  IPtr<TSKD_NewStreamDataReceived> parsed(new TSKD_NewStreamDataReceived());
  ASSERT_TRUE(parsed->parseNewData(read));
  // Reading takes the data out of the stream, so a second READ gets the command back with nothing
  // after it.
  EXPECT_EQ(b_->ask(api_b_, "ALTER APPLICATION voxhub READ bob:1"),
            "ALTER APPLICATION voxhub READ bob:1");

  // Under split-read: pieces of at most 400 bytes, each followed by the exact rest.
  bobby_->fault("split-read size=400 count=always");
  // The same 951 bytes are announced a second time with the same text, so the wait must begin
  // after the first announcement.
  const size_t written = b_->texts(api_b_).size();
  a_->ask(api_a_, "ALTER APPLICATION voxhub WRITE bobby:1 " + data);
  ASSERT_NE(b_->waitTextStarting(api_b_, "APPLICATION voxhub RECEIVED bob:1=951", written), "");
  const std::string head = "ALTER APPLICATION voxhub READ bob:1 ";
  std::string whole;
  // What is left after each piece of 400: 951 - 400 = 551, then 551 - 400 = 151.
  for (size_t rest : {551u, 151u}) {
    const size_t from = b_->texts(api_b_).size();
    const std::string piece = b_->ask(api_b_, "ALTER APPLICATION voxhub READ bob:1");
    // head ends with the blank before the data, so what exceeds it is the piece alone.
    EXPECT_EQ(piece.size(), head.size() + 400);
    whole += piece.substr(head.size());
    EXPECT_EQ(b_->waitTextStarting(api_b_, "APPLICATION voxhub RECEIVED", from),
              "APPLICATION voxhub RECEIVED bob:1=" + std::to_string(rest));
  }
  // The last 151 bytes fit into one piece, so this READ is outside the loop, where a further
  // announcement is expected each time.
  whole += b_->ask(api_b_, "ALTER APPLICATION voxhub READ bob:1").substr(head.size());
  // Joined in the order read, the three pieces must give the data back without loss or overlap.
  EXPECT_EQ(whole, data);

  // Datagrams, and the stream's end on both sides.
  EXPECT_EQ(b_->ask(api_b_, "ALTER APPLICATION voxhub DATAGRAM bob:1 hi \xE9\xFF"),
            "ALTER APPLICATION voxhub DATAGRAM bob:1");
  EXPECT_EQ(a_->waitTextStarting(api_a_, "APPLICATION voxhub DATAGRAM"),
            "APPLICATION voxhub DATAGRAM bobby:1 hi \xE9\xFF");
  const size_t beforeEnd = b_->texts(api_b_).size();
  EXPECT_EQ(a_->ask(api_a_, "ALTER APPLICATION voxhub DISCONNECT bobby:1"),
            "ALTER APPLICATION voxhub DISCONNECT bobby:1");
  // Compared as a whole, so a list that still names a stream fails.
  EXPECT_EQ(b_->waitTextStarting(api_b_, "APPLICATION voxhub STREAMS", beforeEnd),
            "APPLICATION voxhub STREAMS");
}

// A repeated CONNECT normally keeps the one stream, as the test above shows. The fault on the
// connecting side makes it open a second, which both programs must then see in their lists.
TEST_F(Relay, SecondStreamOnlyWhenArmed) {
  startBoth();
  for (auto [p, api] : {std::pair{a_, api_a_}, std::pair{b_, api_b_}})
    ASSERT_EQ(p->ask(api, "CREATE APPLICATION voxhub"), "CREATE APPLICATION voxhub");
  a_->ask(api_a_, "ALTER APPLICATION voxhub CONNECT bobby");
  ASSERT_NE(a_->waitTextStarting(api_a_, "APPLICATION voxhub STREAMS bobby:1"), "");
  bob_->fault("second-stream");
  a_->ask(api_a_, "ALTER APPLICATION voxhub CONNECT bobby");
  EXPECT_NE(a_->waitTextStarting(api_a_, "APPLICATION voxhub STREAMS bobby:1 bobby:2"), "");
  EXPECT_NE(b_->waitTextStarting(api_b_, "APPLICATION voxhub STREAMS bob:1 bob:2"), "");
  // The call's end closes the pair's streams on both sides.
  a_->ask(api_a_, "CALL bobby");
  // The call is brought up step by step on both sides, so that it is its end, and not a failed
  // attempt, that closes the streams.
  ASSERT_NE(b_->waitTextStarting(api_b_, "CALL 100 STATUS RINGING"), "");
  b_->ask(api_b_, "SET CALL 100 STATUS INPROGRESS");
  ASSERT_NE(a_->waitTextStarting(api_a_, "CALL 100 STATUS INPROGRESS"), "");
  // Taken before the hang-up, so the earlier lists with one and two streams are not matched.
  const size_t from = b_->texts(api_b_).size();
  a_->ask(api_a_, "SET CALL 100 STATUS FINISHED");
  EXPECT_EQ(b_->waitTextStarting(api_b_, "APPLICATION voxhub STREAMS", from),
            "APPLICATION voxhub STREAMS");
}

TEST_F(Relay, ChatsAndContactRequestsBetweenAccounts) {
  startBoth();
  const std::string chat = a_->ask(api_a_, "CHAT CREATE bobby");
  ASSERT_EQ(chat.rfind("CHAT #bob/$bobby;", 0), 0u) << chat;
  // Cuts the name out of the reply: it starts after "CHAT ", which is 5 characters, and ends
  // before " STATUS".
  const std::string name = chat.substr(5, chat.find(" STATUS") - 5);
  EXPECT_EQ(a_->ask(api_a_, "CHATMESSAGE " + name + " caf\xE9, ok"),
            "CHATMESSAGE 100 STATUS SENDING");
  EXPECT_EQ(b_->waitTextStarting(api_b_, "CHATMESSAGE "), "CHATMESSAGE 100 STATUS RECEIVED");
  EXPECT_EQ(b_->ask(api_b_, "GET CHATMESSAGE 100 BODY"), "CHATMESSAGE 100 BODY caf\xE9, ok");
  EXPECT_EQ(b_->ask(api_b_, "GET CHATMESSAGE 100 FROM_HANDLE"), "CHATMESSAGE 100 FROM_HANDLE bob");
  // Bobby's client authorizes at once (contact policy auto).
  EXPECT_EQ(a_->ask(api_a_, "SET USER bobby BUDDYSTATUS 2 hello"), "USER bobby BUDDYSTATUS 2");
  // The reply to the request says 2; the 3 comes afterwards as a notification, which has no id in
  // front.
  EXPECT_EQ(a_->waitTextStarting(api_a_, "USER bobby BUDDYSTATUS"), "USER bobby BUDDYSTATUS 3");
  // bobby reads as ONLINE while his client runs.
  EXPECT_EQ(a_->ask(api_a_, "GET USER bobby ONLINESTATUS"), "USER bobby ONLINESTATUS ONLINE");
  // bob's own account also matches the search but is not in the result.
  EXPECT_EQ(a_->ask(api_a_, "SEARCH USERS bob"), "USERS bobby");
}

// The person at bob's client types a line to bobby (SAY): bob's program learns of it only by the
// own message's SENT status (nothing was asked, so no reply and no prefix), bobby's program by
// RECEIVED, and each reads the message through its properties as the program's chat machine
// does: the body byte for byte, the sender, its status on that side, the pair's dialog chat.
TEST_F(Relay, APersonTypesAChatLineToThePartner) {
  startBoth();
  const std::string dialog = a_->ask(api_a_, "CHAT CREATE bobby");
  ASSERT_EQ(dialog.rfind("CHAT #bob/$bobby;", 0), 0u) << dialog;
  // The semicolon and the 16 characters after it. Both sides use the same tail for the chat, so it
  // is reused below to build each side's name.
  const std::string digits = dialog.substr(dialog.find(';'), 17);
  // Markup characters, percent signs, an equals sign and blanks at the end: characters that an
  // encoding on the control line or between the clients could change.
  const std::string body = "left & <right> %SKYPE_CHATS% = caf\xE9  ";
  const size_t before = a_->texts(api_a_).size();
  // The answer carries the id of the new message at bob's client.
  ASSERT_EQ(bob_->command("SAY to=bobby text=" + hubtest::controlValue(body)), "OK 100");
  const std::string sent = a_->waitTextStarting(api_a_, "CHATMESSAGE ", before);
  EXPECT_EQ(sent, "CHATMESSAGE 100 STATUS SENT");
  const std::vector<std::string> atBob = a_->texts(api_a_);
  // The slice must hold this one text, which also rules out a SENDING status.
  EXPECT_EQ(std::vector<std::string>(atBob.begin() + long(before), atBob.end()),
            std::vector<std::string>{sent});
  const std::string received = b_->waitTextStarting(api_b_, "CHATMESSAGE ");
  EXPECT_EQ(received, "CHATMESSAGE 100 STATUS RECEIVED");
  // Both statuses are read by the same parser and must give the same id, whichever side they come
  // from.
  for (const std::string& note : {sent, received}) {
    IPtr<TSKD_ChatMsgIDReceivedNotify> parser(new TSKD_ChatMsgIDReceivedNotify());
    ASSERT_TRUE(parser->parseNewData(note)) << note;
    EXPECT_EQ(parsedText(*parser), "TSKD_ChatMsgIDReceivedNotify: message=100");
  }
  // A message property with the value expected at each side, as some depend on the side that asks.
  struct Property {
    const char* name;
    std::string atBob;
    std::string atBobby;
  };
  // Body, sender and type are the same for both. The status differs, and the chat name puts the
  // asking side's own account first: "#bob/$bobby" at bob, "#bobby/$bob" at bobby, each with the
  // same tail.
  const Property properties[] = {
      {"BODY", body, body},
      {"FROM_HANDLE", "bob", "bob"},
      {"STATUS", "SENT", "RECEIVED"},
      {"TYPE", "SAID", "SAID"},
      {"CHATNAME", "#bob/$bobby" + digits, "#bobby/$bob" + digits},
  };
  for (const Property& p : properties) {
    const std::string get = std::string("GET CHATMESSAGE 100 ") + p.name;
    EXPECT_EQ(a_->ask(api_a_, get), std::string("CHATMESSAGE 100 ") + p.name + " " + p.atBob);
    EXPECT_EQ(b_->ask(api_b_, get), std::string("CHATMESSAGE 100 ") + p.name + " " + p.atBobby);
  }
  // The search goes by author, so bob finds his own message under his own name.
  EXPECT_EQ(a_->ask(api_a_, "SEARCH CHATMESSAGES bob"), "CHATMESSAGES 100");
  EXPECT_EQ(b_->ask(api_b_, "SEARCH CHATMESSAGES bob"), "CHATMESSAGES 100");
  // A SAY without a recipient is refused with an error on the control channel.
  EXPECT_EQ(bob_->command("SAY text=hi").rfind("ERR ", 0), 0u);
}

}  // namespace
}  // namespace standintest
