// The robot stand-in's CGI commands, run as its own process: logins, every command with its
// reply, the status report as the report parser reads it, and what the commands change.
#include <gtest/gtest.h>

#include "common/real_time.h"
#include "common/rovio_standin_process.h"
#include "foundation/text/encodings.h"
#include "rtl/variant.h"
#include "standins/support/rovio_client.h"
#include "transport/rovio_records.h"

namespace {

using hubtest::rovioAdminAuth;
using hubtest::RovioClient;
using hubtest::rovioCommand;
using hubtest::rovioCommandRequest;
using hubtest::RovioStandinProcess;

class RovioStandinCommands : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a process
  // that didn't come up.
  void SetUp() override { ASSERT_TRUE(rovio.start()); }

  // Asks over HTTP with the given login, because the privilege field depends on who asks. The
  // parser gets the whole response text, headers included, not just the body. The status check is
  // non-fatal, since a fatal assertion can't be used in a function that returns a value.
  IPtr<IRovioReport> report(const std::string& auth = rovioAdminAuth()) {
    const auto r = rovioCommand(rovio.httpPort(), "rev.cgi", "Cmd=nav&action=1", auth);
    EXPECT_EQ(r.status, 200);
    return IPtr<IRovioReport>(new TRovioReport(r.text));
  }
  // Reads a field by its index as an integer, so it suits numeric fields only. The room name is
  // read as a Variant through getVariable instead.
  static int32_t field(const IPtr<IRovioReport>& r, int32_t index) {
    return r->getRovioReportObject()->getIntegerByPropertyNdx(index);
  }

  // The guest option holds user and password split by a colon. The password has the single byte
  // 0xE4, which the credentials test compares with its two-byte UTF-8 form.
  RovioStandinProcess rovio{{"--guest=guest:g\xE4st", "--user=admin", "--password=admin"}};
};

// Shows that logins are compared byte for byte: "Admin" fails for "admin", and C3 A4 fails where
// the option gave E4. The Digest row differs in its scheme, which is enough for a 401.
TEST_F(RovioStandinCommands, CredentialsRightWrongAndMissing) {
  struct Case {
    const char* name;
    std::string authorization;
    int32_t status;
  };
  const Case cases[] = {
      {"admin", rovioAdminAuth(), 200},
      {"guest with a byte above 0x7F", buildBasicAuthHeader("guest", "g\xE4st"), 200},
      {"wrong password", buildBasicAuthHeader("admin", "admim"), 401},
      {"wrong user", buildBasicAuthHeader("Admin", "admin"), 401},
      {"guest password of another code page", buildBasicAuthHeader("guest", "g\xC3\xA4st"), 401},
      {"missing", "", 401},
      {"not Basic", "Authorization: Digest YWRtaW46YWRtaW4=", 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = rovioCommand(rovio.httpPort(), "rev.cgi", "Cmd=nav&action=33", c.authorization);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 401) {
      // The 26 characters are the 25 of the status line plus its CR, which proves that nothing
      // follows the reason phrase.
      EXPECT_EQ(r.text.substr(0, 26), "HTTP/1.0 401 Unauthorized\r");
      EXPECT_EQ(r.header("WWW-Authenticate"), "Basic realm=\"Rovio\"");
    }
  }
}

// Checks replies only; what the commands change is checked through the report in later tests. The
// setting CGIs answer with an empty body, while rev.cgi answers with a responses number: 0 for
// done, 22 for a value out of range, 23 for something missing and 3 for an unknown command or
// action.
TEST_F(RovioStandinCommands, EveryCommandGetsItsReply) {
  const std::string ok = "Cmd = nav\nresponses = 0\n";
  struct Case {
    const char* cgi;
    const char* body;
    std::string reply;
  };
  // The refused rows sit next to accepted ones to pin the limits: angle=15 passes and angle=16
  // gives 22, drive=13 passes and drive=14 gives 22. Drive 1 without a speed gives 23, but drives
  // 11 to 13 need none. Parameters without Cmd give 23 even though action and drive are there, and
  // a misspelt Cmd value still gets "Cmd = nav" in the reply.
  const Case cases[] = {
      {"rev.cgi", "Cmd=nav&action=18&drive=1&speed=3", ok},
      {"rev.cgi", "Cmd=nav&action=18&drive=2&speed=10", ok},
      {"rev.cgi", "Cmd=nav&action=18&drive=3&speed=1", ok},
      {"rev.cgi", "Cmd=nav&action=18&drive=4&speed=5", ok},
      {"rev.cgi", "Cmd=nav&action=18&drive=5&speed=5", ok},
      {"rev.cgi", "Cmd=nav&action=18&drive=6&speed=5", ok},
      {"rev.cgi", "Cmd=nav&action=18&drive=7&speed=5", ok},
      {"rev.cgi", "Cmd=nav&action=18&drive=8&speed=5", ok},
      {"rev.cgi", "Cmd=nav&action=18&drive=9&speed=5", ok},
      {"rev.cgi", "Cmd=nav&speed=5&drive=10&action=18", ok},  // any order after Cmd
      {"rev.cgi", "Cmd=nav&action=18&drive=17&speed=5", ok},
      {"rev.cgi", "Cmd=nav&action=18&drive=18&speed=5&angle=7", ok},
      {"rev.cgi", "Cmd=nav&action=18&drive=17&speed=5&angle=15", ok},
      {"rev.cgi", "Cmd=nav&action=18&drive=11", ok},
      {"rev.cgi", "Cmd=nav&action=18&drive=13", ok},
      {"rev.cgi", "Cmd=nav&action=18&drive=12", ok},
      {"rev.cgi", "Cmd=nav&action=33", ok},
      {"rev.cgi", "Cmd=nav&action=19&LIGHT=1", ok},
      {"rev.cgi", "Cmd=nav&action=19&LIGHT=0", ok},
      {"rev.cgi", "Cmd=nav&action=19&IR=1", ok},
      {"rev.cgi", "Cmd=nav&action=19&IR=0", ok},
      {"rev.cgi", "Cmd=nav&action=12", ok},
      {"rev.cgi", "Cmd=nav&action=13", ok},
      {"rev.cgi", "Cmd=nav&action=14", ok},
      {"ChangeMicVolume.cgi", "MicVolume=31", ""},
      {"ChangeSpeakerVolume.cgi", "SpeakerVolume=0", ""},
      {"ChangeResolution.cgi", "ResType=3", ""},
      {"ChangeFramerate.cgi", "Framerate=30", ""},
      {"ChangeCompressRatio.cgi", "Ratio=2", ""},
      {"ChangeBrightness.cgi", "Brightness=0", ""},
      // out of range, missing, unknown
      {"rev.cgi", "Cmd=nav&action=18&drive=14&speed=1", "Cmd = nav\nresponses = 22\n"},
      {"rev.cgi", "Cmd=nav&action=18&drive=17&speed=1&angle=16", "Cmd = nav\nresponses = 22\n"},
      {"rev.cgi", "Cmd=nav&action=19&IR=2", "Cmd = nav\nresponses = 22\n"},
      {"rev.cgi", "Cmd=nav&action=18&drive=1", "Cmd = nav\nresponses = 23\n"},
      {"rev.cgi", "Cmd=nav&action=18", "Cmd = nav\nresponses = 23\n"},
      {"rev.cgi", "Cmd=nav&action=19", "Cmd = nav\nresponses = 23\n"},
      {"rev.cgi", "Cmd=nav", "Cmd = nav\nresponses = 23\n"},
      {"rev.cgi", "speed=5&drive=10&action=18", "Cmd = nav\nresponses = 23\n"},
      {"rev.cgi", "Cmd=nav&action=77", "Cmd = nav\nresponses = 3\n"},
      {"rev.cgi", "Cmd=n\xE4v&action=1", "Cmd = nav\nresponses = 3\n"},
  };
  RovioClient c(rovio.httpPort());  // one connection for all: it stays open after each reply
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.cgi) + " " + k.body);
    c.send(rovioCommandRequest(k.cgi, k.body));
    const auto r = c.reply();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, k.reply);
    EXPECT_EQ(r.header("Content-Type"), "text/plain");
    EXPECT_EQ(r.header("Cache-Control"), "no-cache");
    EXPECT_EQ(r.text.substr(0, 17), "HTTP/1.0 200 OK\r\n");
  }
}

TEST_F(RovioStandinCommands, UnknownCgiIsNotFoundUnlessAnyIsAccepted) {
  const auto r = rovioCommand(rovio.httpPort(), "NoSuch.cgi", "a=1");
  EXPECT_EQ(r.status, 404);
  // The whole text is compared, so the 404 must also carry the keep-alive headers and a zero
  // length.
  EXPECT_EQ(r.text, "HTTP/1.0 404 Not Found\r\nConnection: Keep-Alive\r\nKeep-Alive: timeout=10, max=100\r\nContent-Length: 0\r\n\r\n");

  // A second process runs beside the fixture's, because the option is given at start and must not
  // affect the 404 checked above.
  RovioStandinProcess any({"--accept-any-cgi"});
  ASSERT_TRUE(any.start());
  const auto a = rovioCommand(any.httpPort(), "NoSuch.cgi", "a=1");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, "");
}

TEST_F(RovioStandinCommands, AGetQueryWorksAsABody) {
  RovioClient c(rovio.httpPort());
  // Built by hand because rovioCommandRequest makes a POST. The authorization text has no line end
  // of its own, so the first CRLF ends that header and the second ends the head.
  c.send("GET /rev.cgi?Cmd=nav&action=18&drive=11 HTTP/1.0\r\n" + rovioAdminAuth() + "\r\n\r\n");
  EXPECT_EQ(c.reply().body, "Cmd = nav\nresponses = 0\n");
  // The head starts at 204, so reading 65 proves that the command was carried out and not merely
  // answered.
  EXPECT_EQ(field(report(), ROVIO_NDX_HEAD_POSITION), 65);
}

TEST_F(RovioStandinCommands, TheReportIsWhatTheParserReads) {
  const auto r = rovioCommand(rovio.httpPort(), "rev.cgi", "Cmd=nav&action=1");
  // Pins the default report to the byte, including the LF before the bar that starts each later
  // line. Other tests rely on these defaults, such as mic_volume=15 and head_position=204.
  EXPECT_EQ(r.body,
            "Cmd = nav\n"
            "responses = 0|x=0|y=0|theta=0.000|room=0|ss=15000\n"
            "|beacon=0|beacon_x=0|next_room=-1|next_room_ss=0\n"
            "|state=0|ui_status=0|resistance=0|sm=15|pp=0|flags=0001\n"
            "|brightness=6|resolution=1|video_compression=1|frame_rate=15\n"
            "|privilege=0|user_check=1|speaker_volume=15|mic_volume=15\n"
            "|wifi_ss=200|show_time=0|ddns_state=0|email_state=0\n"
            "|battery=120|charging=0|head_position=204|ac_freq=2\n");
  IPtr<IRovioReport> parsed(new TRovioReport(r.text));
  for (int32_t i = 0; i < ROVIO_REPORT_FIELD_COUNT; ++i) {
    SCOPED_TRACE(std::string(ROVIO_REPORT_FIELD_NAMES[size_t(i)]));
    Variant v;
    parsed->getVariable(ROVIO_REPORT_FIELD_NAMES[size_t(i)], v);
    EXPECT_FALSE(VarIsNull(v));
  }
  // These four follow from the defaults above: privilege=0 reads as administrator, flags=0001 as
  // home position set with IR off, and charging=0 as not docked.
  EXPECT_TRUE(rovioReportIsAdministrator(*parsed));
  EXPECT_TRUE(rovioReportIsHomePositionSet(*parsed));
  EXPECT_FALSE(rovioReportIsIRActive(*parsed));
  EXPECT_FALSE(rovioReportIsDocked(*parsed));
  EXPECT_EQ(rovio.report(), r.body);  // REPORT show answers the same body
}

TEST_F(RovioStandinCommands, TheReportShowsTheLastSettingsAndTheHeadAndFlags) {
  struct Step {
    const char* cgi;
    const char* body;
    int32_t index;
    int32_t value;
  };
  // The steps run in order against one process, and the order matters. The head leaves its default
  // 204 for 65 and 135 before drive 12 brings it back, so that step proves something too. IR=1
  // takes the flags from 1 to 5 and IR=0 takes them back to 1. The last row expects the 2 set by
  // the row before it, because 7 is refused.
  const Step steps[] = {
      {"rev.cgi", "Cmd=nav&action=18&drive=11", ROVIO_NDX_HEAD_POSITION, 65},
      {"rev.cgi", "Cmd=nav&action=18&drive=13", ROVIO_NDX_HEAD_POSITION, 135},
      {"rev.cgi", "Cmd=nav&action=18&drive=12", ROVIO_NDX_HEAD_POSITION, 204},
      {"rev.cgi", "Cmd=nav&action=19&IR=1", ROVIO_NDX_FLAGS, 5},
      {"rev.cgi", "Cmd=nav&action=19&IR=0", ROVIO_NDX_FLAGS, 1},
      {"ChangeMicVolume.cgi", "MicVolume=31", ROVIO_NDX_MIC_VOLUME, 31},
      {"ChangeSpeakerVolume.cgi", "SpeakerVolume=3", ROVIO_NDX_SPEAKER_VOLUME, 3},
      {"ChangeResolution.cgi", "ResType=3", ROVIO_NDX_RESOLUTION, 3},
      {"ChangeFramerate.cgi", "Framerate=25", ROVIO_NDX_FRAME_RATE, 25},
      {"ChangeCompressRatio.cgi", "Ratio=0", ROVIO_NDX_VIDEO_COMPRESSION, 0},
      {"ChangeBrightness.cgi", "Brightness=2", ROVIO_NDX_BRIGHTNESS, 2},
      {"ChangeBrightness.cgi", "Brightness=7", ROVIO_NDX_BRIGHTNESS, 2},  // out of range
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.cgi) + " " + s.body);
    rovioCommand(rovio.httpPort(), s.cgi, s.body);
    EXPECT_EQ(field(report(), s.index), s.value);
  }
  // The home flag is set from the start, so it is cleared first; otherwise action 14 could do
  // nothing and still pass.
  rovio.setReport("flags=0000");
  rovioCommand(rovio.httpPort(), "rev.cgi", "Cmd=nav&action=14");
  EXPECT_TRUE(rovioReportIsHomePositionSet(*report()));
  // Checks the written form as well: four digits, at the end of a line.
  EXPECT_NE(rovio.report().find("|flags=0001\n"), std::string::npos);
}

TEST_F(RovioStandinCommands, AGuestSeesPrivilegeOneAndChangesNothing) {
  const std::string guest = buildBasicAuthHeader("guest", "g\xE4st");
  rovioCommand(rovio.httpPort(), "ChangeMicVolume.cgi", "MicVolume=2", guest);
  const auto r = report(guest);
  EXPECT_EQ(field(r, ROVIO_NDX_PRIVILEGE), 1);
  EXPECT_FALSE(rovioReportIsAdministrator(*r));
  // The guest asked for 2, but the default 15 is still there.
  EXPECT_EQ(field(r, ROVIO_NDX_MIC_VOLUME), 15);
  // The same process answers 0 to the administrator, so privilege belongs to the login and not to
  // the robot's state.
  EXPECT_EQ(field(report(), ROVIO_NDX_PRIVILEGE), 0);
}

TEST_F(RovioStandinCommands, ReportFieldsSetThroughTheControlChannel) {
  // One command takes several name=value pairs split by spaces. A value with a space of its own,
  // such as the room name below, has to go through rovioControlValue.
  rovio.setReport("privilege=6 battery=99 charging=72");
  rovio.setReport("room=" + hubtest::rovioControlValue("K\xFC"
                                                       "che 2"));
  const auto r = report();
  // A privilege set this way wins over the one from the login: the administrator would otherwise
  // read 0.
  EXPECT_EQ(field(r, ROVIO_NDX_PRIVILEGE), 6);
  EXPECT_EQ(field(r, ROVIO_NDX_BATTERY), 99);
  EXPECT_TRUE(rovioReportIsDocked(*r));
  Variant room;
  r->getVariable("room", room);
  EXPECT_EQ(VarToStr(room),
            "K\xFC"
            "che 2");
  EXPECT_EQ(rovio.command("REPORT set nosuch=1"), "ERR unknown field nosuch");
}

TEST_F(RovioStandinCommands, GoHomeAndDockStepThroughTheirStates) {
  // The control channel's view: polling it writes no journal lines.
  const auto state = [&] {
    return field(IPtr<IRovioReport>(new TRovioReport(rovio.report())), ROVIO_NDX_STATE);
  };
  rovioCommand(rovio.httpPort(), "rev.cgi", "Cmd=nav&action=13");
  EXPECT_EQ(state(), 1);
  // Waits for the state to leave 1 and then checks where it went, so a jump from 1 straight to 0
  // fails instead of being waited out. Action 13 goes 1, 2, 0 and ends with charging=80.
  ASSERT_TRUE(hubtest::eventually([&] { return state() != 1; }, 10000));
  EXPECT_EQ(state(), 2);
  ASSERT_TRUE(hubtest::eventually([&] { return state() != 2; }, 10000));
  const auto docked = report();
  EXPECT_EQ(field(docked, ROVIO_NDX_STATE), 0);
  EXPECT_EQ(field(docked, ROVIO_NDX_CHARGING), 80);

  // Action 12 starts from the docked robot and skips state 2: it goes 1, 0.
  rovioCommand(rovio.httpPort(), "rev.cgi", "Cmd=nav&action=12");
  EXPECT_EQ(state(), 1);
  ASSERT_TRUE(hubtest::eventually([&] { return state() != 1; }, 10000));
  EXPECT_EQ(state(), 0);
}

}  // namespace
