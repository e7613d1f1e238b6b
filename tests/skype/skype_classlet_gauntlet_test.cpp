/*
 * Tests the parser that turns one line of text from the client into a typed data object.
 * Prototypes stand in a fixed order, and the first one that accepts the text wins, so the order is
 * part of the behaviour and is pinned here along with the class chosen for each kind of text. The
 * winning prototype is itself handed out, and a fresh object of the same class takes its slot.
 * Texts that no earlier class takes end in the catch-all at the end of the row. Most checks
 * compare a one-line rendering of the winner, which shows its class, any command number and its
 * fields.
 */
#include "skype/skype_classlet_gauntlet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/virtual_time.h"
#include "rtl/datetime.h"
#include "skype/skype_device_parsers.h"
#include "skype/skype_events.h"
#include "skype/skype_simple_parsers.h"
#include "skype/skype_stream_parsers.h"
#include "skype/skype_user_parsers.h"
#include "skype/support/parsed_text.h"

namespace {

// One text to parse and the rendering expected for it.
struct GauntletCase {
  std::string text;
  std::string parsed;  // parsedText of the winner
};

// One gauntlet serves all the cases, so later texts also meet slots renewed by earlier wins. The
// source string must equal the complete input, including a "#12 " prefix that the parsed text no
// longer has. A missing winner ends this helper at once, because the lines after it dereference
// the result.
void expectWinners(const std::vector<GauntletCase>& cases) {
  TSkypeClassletGauntlet gauntlet;
  for (const GauntletCase& c : cases) {
    IPtr<TSkypeData> winner = gauntlet.parse(c.text);
    ASSERT_TRUE(winner) << c.text;
    EXPECT_EQ(parsedText(*winner), c.parsed) << c.text;
    EXPECT_EQ(winner->getSourceString(), c.text);
  }
}

TEST(SkypeClassletGauntlet, PrototypesStandInTheDesignedOrder) {
  TSkypeClassletGauntlet gauntlet;
  std::vector<std::string> names;
  for (int32_t i = 0; i < gauntlet.getCount(); ++i)
    names.push_back(gauntlet.getPrototype(i).ClassName());
  // Tests below address slots by number, counted from 0: 1 is TSKD_CallStatus, 4
  // TSKD_StreamsListUpdate, 15 TSKD_VideoInChanged and 18 the catch-all. Moving a class here means
  // changing those numbers as well.
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "TSKD_SkypeError", "TSKD_CallStatus", "TSKD_CallVideoStatus",
                "TSKD_CallPropertyData", "TSKD_StreamsListUpdate", "TSKD_NewStreamDataAvailable",
                "TSKD_SkypeContactsList", "TSKD_SkypeUserSearchResults",
                "TSKD_SkypeUserPropertyValue", "TSKD_ChatMessagePropertyValue",
                "TSKD_ChatMsgsSearchResultsByAuthor", "TSKD_ChatMessageNotify", "TSKD_AudioIn",
                "TSKD_AudioOut", "TSKD_VideoIn", "TSKD_VideoInChanged",
                "TSKD_ActiveCallsListUpdate", "TSKD_NewDatagramReceived", "TSKD_SimpleCommand"}));
}

TEST(SkypeClassletGauntlet, EachTextLandsInItsDesignedClass) {
  // A leading "#42 " is split off as the command number and the rest is parsed as if it stood
  // alone; "#42" by itself leaves an empty text for the catch-all. A known first word is not
  // enough: CHAT with FRIENDLYNAME has its class, while CHAT with STATUS falls through. The last
  // case shows the catch-all trimming a control character in front and a tab at the end, but
  // keeping \xFF and \x80.
  expectWinners({
      {"ERROR 68 Access denied",
       "TSKD_SkypeError: number=68 description=Access denied text=ERROR 68 Access denied"},
      {"#12 ERROR 9 Invalid call",
       "TSKD_SkypeError #12: number=9 description=Invalid call text=ERROR 9 Invalid call"},
      {"CALL 7 STATUS RINGING", "TSKD_CallStatus: call=7 status=RINGING"},
      {"#42 CALL 7 STATUS RINGING", "TSKD_CallStatus #42: call=7 status=RINGING"},
      {"CALL 7 VIDEO_SEND_STATUS STARTING", "TSKD_CallVideoStatus: call=7 videoSend=STARTING"},
      {"CALL 7 PARTNER_HANDLE bob",
       "TSKD_CallPropertyData: call=7 property=PARTNER_HANDLE value=bob"},
      {"CALL 7 DURATION 10", "TSKD_CallPropertyData: call=7 property=DURATION value=10"},
      {"APPLICATION voxhub STREAMS bob:1 alice:2",
       "TSKD_StreamsListUpdate: app=voxhub streams=[voxhub:bob:1 voxhub:alice:2] count=2"},
      {"APPLICATION voxhub RECEIVED bob:1=120",
       "TSKD_NewStreamDataAvailable: app=voxhub streams=[voxhub:bob:1] count=1"},
      {"AUTH_CONTACTS_PROFILES bob;Bob;;;;ONLINE;Bob;TRUE;",
       "TSKD_SkypeContactsList: contacts=[bob|Bob||||ONLINE|Bob|True|]"},
      {"USERS anna, bob", "TSKD_SkypeUserSearchResults: users=[anna,bob]"},
      {"USER bob ONLINESTATUS ONLINE",
       "TSKD_SkypeUserPropertyValue: user=bob property=ONLINESTATUS value=ONLINE"},
      {"CHATMESSAGE 7 BODY hi", "TSKD_ChatMessagePropertyValue: message=7 property=BODY value=hi"},
      {"CHATMESSAGES 1, 2", "TSKD_ChatMsgsSearchResultsByAuthor: ids=[1,2]"},
      {"CHAT #anna/$bob;4f FRIENDLYNAME Anna | hi",
       "TSKD_ChatMessageNotify: creator=anna partner=bob chat=4f name=Anna detail=hi"},
      {"AUDIO_IN Mic", "TSKD_AudioIn: device=Mic"},
      {"AUDIO_OUT Speakers", "TSKD_AudioOut: device=Speakers"},
      {"VIDEO_IN Camera", "TSKD_VideoIn: device=Camera"},
      {"#3 VIDEO_IN _ Kinetrove 5", "TSKD_VideoIn #3: device=_ Kinetrove 5"},
      {"CALLS 12, 34", "TSKD_ActiveCallsListUpdate: calls=[12,34]"},
      {"APPLICATION voxhub DATAGRAM bob:1 hello",
       "TSKD_NewDatagramReceived: stream=voxhub:bob:1 data=[hello]"},
      // caught by the catch-all
      {"", "TSKD_SimpleCommand: text="},
      {"#42", "TSKD_SimpleCommand #42: text="},
      {"CONNSTATUS ONLINE", "TSKD_SimpleCommand: text=CONNSTATUS ONLINE"},
      {"SKYPEVERSION 3.8.0.188", "TSKD_SimpleCommand: text=SKYPEVERSION 3.8.0.188"},
      {"CREATE APPLICATION voxhub", "TSKD_SimpleCommand: text=CREATE APPLICATION voxhub"},
      {"CHAT #anna/$bob;4f STATUS DIALOG",
       "TSKD_SimpleCommand: text=CHAT #anna/$bob;4f STATUS DIALOG"},
      {"\x01\xFF garbage \x80\t", "TSKD_SimpleCommand: text=\xFF garbage \x80"},
  });
}

TEST(SkypeClassletGauntlet, TheSkypeClientsOwnFormsKeepTheirParsers) {
  // Two spellings can share a class, as CALLS and ACTIVECALLS do. CALL 5 FAILUREREASON 3 becomes
  // an error with number 3 and an empty description, because the error class in slot 0 is asked
  // before the call property class in slot 3. Texts beginning with ALTER reach the catch-all
  // although they contain CALL or APPLICATION further on, so those words count only at the start.
  expectWinners({
      {"CALLS 12, 34", "TSKD_ActiveCallsListUpdate: calls=[12,34]"},
      {"ACTIVECALLS 12, 34", "TSKD_ActiveCallsListUpdate: calls=[12,34]"},
      {"#5 ACTIVECALLS", "TSKD_ActiveCallsListUpdate #5: calls=[]"},
      {"CHATMESSAGES 1, 2", "TSKD_ChatMsgsSearchResultsByAuthor: ids=[1,2]"},
      {"CHATMESSAGE 7 STATUS RECEIVED",
       "TSKD_ChatMessagePropertyValue: message=7 property=STATUS value=RECEIVED"},
      {"MESSAGE 7 STATUS RECEIVED",
       "TSKD_ChatMessagePropertyValue: message=7 property=STATUS value=RECEIVED"},
      {"CALL 5 FAILUREREASON 3",
       "TSKD_SkypeError: number=3 description= text=FAILUREREASON 3 failure"},
      {"ALTER CALL 5 END HANGUP", "TSKD_SimpleCommand: text=ALTER CALL 5 END HANGUP"},
      {"#8 ALTER CALL 5 END HANGUP", "TSKD_SimpleCommand #8: text=ALTER CALL 5 END HANGUP"},
      {"ALTER APPLICATION voxhub DATAGRAM bob:1 x",
       "TSKD_SimpleCommand: text=ALTER APPLICATION voxhub DATAGRAM bob:1 x"},
      {"ALTER APPLICATION voxhub WRITE bob:1",
       "TSKD_SimpleCommand: text=ALTER APPLICATION voxhub WRITE bob:1"},
      {"ALTER CALL 5 SET_OUTPUT PORT=\"4000\"",
       "TSKD_SimpleCommand: text=ALTER CALL 5 SET_OUTPUT PORT=\"4000\""},
  });
}

// Texts other people wrote, inside the properties that carry them.
TEST(SkypeClassletGauntlet, RelayedTextsAreOnlyTheValueOfTheirProperty) {
  // Each text would be taken by another class if it stood alone. "ERROR 12 x" matters most, since
  // the error class is asked first and must not find its keyword inside a value.
  const std::vector<std::string> spoofs = {"ERROR 12 x", "CALL 5 STATUS FINISHED",
                                           "APPLICATION voxhub STREAMS bob:1",
                                           "USER x BUDDYSTATUS 3"};
  std::vector<GauntletCase> cases;
  // Five carriers for each of the four texts give 20 cases, and the three added after the loop
  // make 23.
  for (const std::string& s : spoofs) {
    cases.push_back({"CHATMESSAGE 7 BODY " + s,
                     "TSKD_ChatMessagePropertyValue: message=7 property=BODY value=" + s});
    cases.push_back({"#4 CHATMESSAGE 7 BODY " + s,
                     "TSKD_ChatMessagePropertyValue #4: message=7 property=BODY value=" + s});
    cases.push_back({"USER bob MOOD_TEXT " + s,
                     "TSKD_SkypeUserPropertyValue: user=bob property=MOOD_TEXT value=" + s});
    cases.push_back({"USER bob FULLNAME " + s,
                     "TSKD_SkypeUserPropertyValue: user=bob property=FULLNAME value=" + s});
    // The datagram class stands in slot 17, so nearly all the others see this text before it. An
    // embedded "APPLICATION voxhub STREAMS bob:1" must not draw the streams class in slot 4.
    cases.push_back({"APPLICATION voxhub DATAGRAM bob:1 " + s,
                     "TSKD_NewDatagramReceived: stream=voxhub:bob:1 data=[" + s + "]"});
  }
  // A spoof that looks like a failure reason, and a property name that looks like one.
  cases.push_back(
      {"CHATMESSAGE 7 BODY CALL 5 FAILUREREASON 3",
       "TSKD_ChatMessagePropertyValue: message=7 property=BODY value=CALL 5 FAILUREREASON 3"});
  cases.push_back({"USER bob MOOD_TEXT CALLS 1, 2",
                   "TSKD_SkypeUserPropertyValue: user=bob property=MOOD_TEXT value=CALLS 1, 2"});
  // The property class and the search result class begin with nearly the same word, CHATMESSAGE
  // and CHATMESSAGES, so this nests one in the other.
  cases.push_back(
      {"CHATMESSAGE 7 BODY CHATMESSAGES 1, 2",
       "TSKD_ChatMessagePropertyValue: message=7 property=BODY value=CHATMESSAGES 1, 2"});
  expectWinners(cases);
}

TEST(SkypeClassletGauntlet, VideoInAlwaysWinsOverVideoInChanged) {
  TSkypeClassletGauntlet gauntlet;
  // The second text has no device name after the keyword and still belongs to TSKD_VideoIn.
  for (const char* text : {"VIDEO_IN Camera", "VIDEO_IN ", "#1 VIDEO_IN x y"}) {
    IPtr<TSkypeData> winner = gauntlet.parse(text);
    EXPECT_EQ(winner->ClassName(), "TSKD_VideoIn") << text;
  }
  // The later prototype would take the same text if asked.
  EXPECT_TRUE(gauntlet.getPrototype(15).parseNewData("VIDEO_IN Camera"));
}

TEST(SkypeClassletGauntlet, TheWinnersSlotIsRenewedAndTheOthersStay) {
  hubtest::VirtualTime clock;
  TSkypeClassletGauntlet gauntlet;
  // Plain addresses, taken to tell later which slots were renewed. They own nothing.
  std::vector<TSkypeData*> before;
  for (int32_t i = 0; i < gauntlet.getCount(); ++i) before.push_back(&gauntlet.getPrototype(i));
  const TDateTime built = Now();
  // Puts a gap between building the prototypes and parsing, so the creation time checked below can
  // come only from the parse and not from the building of the prototype.
  clock->advance(5000);
  const TDateTime parsedAt = Now();
  IPtr<TSkypeData> winner = gauntlet.parse("CALL 7 STATUS RINGING");
  // The very object that stood in slot 1 is handed out, not a copy of it.
  EXPECT_EQ(winner.get(), before[1]);
  EXPECT_GT(parsedAt, built);
  EXPECT_EQ(winner->getCreationTime(), parsedAt);
  for (int32_t i = 0; i < gauntlet.getCount(); ++i) {
    if (i == 1) {
      // The winner is still held here, so the new object cannot have been given the same address,
      // and different pointers do prove a renewal.
      EXPECT_NE(&gauntlet.getPrototype(i), before[1]);
      EXPECT_EQ(gauntlet.getPrototype(i).ClassName(), "TSKD_CallStatus");
    } else {
      EXPECT_EQ(&gauntlet.getPrototype(i), before[size_t(i)]) << i;
    }
  }
  // The winner is handed out and no longer parsed into.
  IPtr<TSkypeData> second = gauntlet.parse("CALL 8 STATUS FINISHED");
  EXPECT_EQ(parsedText(*winner), "TSKD_CallStatus: call=7 status=RINGING");
  EXPECT_EQ(parsedText(*second), "TSKD_CallStatus: call=8 status=FINISHED");
  // The fresh catch-all starts with an empty command text.
  IPtr<TSkypeData> any = gauntlet.parse("FOCUS");
  IPtr<ISKD_SimpleCommand> fresh;
  // Slot 18 was renewed when "FOCUS" won, so this looks at the replacement. The text of the winner
  // must not have been carried over to it.
  ASSERT_TRUE(
      Supports<ISKD_SimpleCommand>(static_cast<ISkypeData*>(&gauntlet.getPrototype(18)), fresh));
  EXPECT_EQ(fresh->getText(), "");
}

TEST(SkypeClassletGauntlet, APrototypesExceptionEndsThePass) {
  TSkypeClassletGauntlet gauntlet;
  TSkypeData* streams = &gauntlet.getPrototype(4);
  // "bob" lacks the ":1" part of a stream name. The conversion error leaves parse at slot 4, so
  // neither the later classes nor the catch-all gets the text.
  EXPECT_THROW(gauntlet.parse("APPLICATION voxhub STREAMS bob"), EConvertError);
  EXPECT_EQ(&gauntlet.getPrototype(4), streams);  // nothing renewed
  // The gauntlet stays usable after the exception: the same prototype accepts the next well-formed
  // text.
  EXPECT_EQ(gauntlet.parse("APPLICATION voxhub STREAMS bob:2")->ClassName(),
            "TSKD_StreamsListUpdate");
}

TEST(SkypeClassletGauntlet, RenewalMakesTheSameClassAndRefusesOthers) {
  // Apart from TSKD_SimpleCommand these classes have no slot in the gauntlet, so renewal covers
  // more classes than the row of prototypes does.
  for (TSkypeData* existing : std::initializer_list<TSkypeData*>{
           new TSKD_NewStreamDataReceived(), new TSKD_SkypeVersion(), new TSKD_Null(),
           new TSKD_IsVideoCapable(), new TSKD_SimpleCommand("FOCUS")}) {
    // Takes over the object made in the list above, so it is released at the end of each pass.
    IPtr<TSkypeData> held(existing);
    IPtr<TSkypeData> fresh = createNewSkypeDataObjFromExisting(*held);
    EXPECT_NE(fresh.get(), held.get());
    EXPECT_EQ(fresh->ClassName(), held->ClassName());
  }
  const std::string prefix =
      "(createNewSkypeDataObjFromExisting) Unexpected Skype Data object found of class name: ";
  // This class does have a slot, yet renewal refuses it. That fits the order of the row:
  // TSKD_VideoIn stands just before it and wins the VIDEO_IN texts, so slot 15 is not renewed for
  // them.
  IPtr<TSkypeData> changed(new TSKD_VideoInChanged());
  EXPECT_EQ(raisedMessage([&] { createNewSkypeDataObjFromExisting(*changed); }),
            prefix + "TSKD_VideoInChanged");
  // An attach message is also a TSkypeData, so it can be passed in, but it is refused with its own
  // class name at the end of the text.
  IPtr<TSkypeData> attach(new TSkypeAPIAttachMessage(1));
  EXPECT_EQ(raisedMessage([&] { createNewSkypeDataObjFromExisting(*attach); }),
            prefix + "TSkypeAPIAttachMessage");
}

}  // namespace
