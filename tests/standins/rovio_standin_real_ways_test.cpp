// The robot stand-in gives the real robot's ways, run as its own process: the reply's version
// and the connection kept or closed as the request asks, the idle time-out of a kept
// connection, the realms of its 401s, the paths in any letter case, a POST's text split at each
// "&Cmd=", the nav answers the robot gives to values outside their range, the report's line
// ends, the camera's head and its idle CR LFs between parts, the SDP's video track; and the
// modes in which robots differ (old firmware, busy go-home, idle camera, no login), by option
// and by the control channel's MODE. The journal's file is capped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/real_time.h"
#include "common/rovio_standin_process.h"
#include "foundation/text/encodings.h"
#include "plat/blocking_socket.h"
#include "standins/support/rovio_client.h"
#include "transport/rovio_records.h"

namespace {

using hubtest::rovioAdminAuth;
using hubtest::RovioClient;
using hubtest::rovioCommand;
using hubtest::rovioCommandRequest;
using hubtest::RovioStandinProcess;

const std::string kOk = "Cmd = nav\nresponses = 0\n";

// A request of the given version and Connection header ("" for none).
std::string request(const std::string& version, const std::string& connection,
                    const std::string& body, const std::string& authorization = rovioAdminAuth(),
                    const std::string& path = "/rev.cgi") {
  std::string r = "POST " + path + " " + version + "\r\nHost: 127.0.0.1\r\n";
  if (!connection.empty()) r += "Connection: " + connection + "\r\n";
  if (!authorization.empty()) r += authorization + "\r\n";
  return r + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class RovioStandinRealWays : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rovio.start()); }
  std::string nav(const std::string& body, const std::string& cgi = "rev.cgi") {
    return rovioCommand(rovio.httpPort(), cgi, body).body;
  }
  RovioStandinProcess rovio;
};

// HTTP/1.1, or HTTP/1.0 with "Connection: keep-alive", keeps the connection and says so; any
// other request is answered in its own version and closed.
TEST_F(RovioStandinRealWays, TheReplyEchoesTheVersionAndKeepsTheConnectionAsAsked) {
  struct Case {
    const char* version;
    const char* connection;
    bool kept;
  };
  const Case cases[] = {
      {"HTTP/1.1", "", true},          {"HTTP/1.1", "Keep-Alive", true},
      {"HTTP/1.1", "close", false},    {"HTTP/1.0", "keep-alive", true},
      {"HTTP/1.0", "Keep-Alive", true}, {"HTTP/1.0", "", false},
      {"HTTP/1.0", "close", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " Connection: " + c.connection);
    RovioClient client(rovio.httpPort());
    client.send(request(c.version, c.connection, "Cmd=nav&action=33"));
    const auto r = client.reply();
    EXPECT_EQ(r.text.substr(0, 17), std::string(c.version) + " 200 OK\r\n");
    EXPECT_EQ(r.body, kOk);
    EXPECT_EQ(r.header("Connection"), c.kept ? "Keep-Alive" : "");
    EXPECT_EQ(r.header("Keep-Alive"), c.kept ? "timeout=10, max=100" : "");
    if (c.kept) {
      client.send(request(c.version, c.connection, "Cmd=nav&action=33"));
      EXPECT_EQ(client.reply().body, kOk);
    } else {
      EXPECT_TRUE(client.closedByPeer());
    }
  }
}

// A kept connection that stays idle is closed after its time-out of 10 s (real time: the
// stand-in's clock), as its journal shows.
TEST_F(RovioStandinRealWays, AnIdleKeptConnectionIsClosedAfterItsTimeOut) {
  RovioClient client(rovio.httpPort());
  client.send(rovioCommandRequest("rev.cgi", "Cmd=nav&action=33"));
  EXPECT_EQ(client.reply().body, kOk);
  client.socket().ReadTimeoutMs = 30000;
  EXPECT_TRUE(client.closedByPeer());
  long long answered = -1, closed = -1;
  for (const std::string& line : rovio.journal()) {
    const auto l = hubtest::parseRovioJournalLine(line);
    if (l.direction == "out" && l.text.rfind("HTTP/1.0 200 OK", 0) == 0) answered = l.ms;
    if (l.direction == "note" && l.text == "close" && l.fault == "idle") closed = l.ms;
  }
  ASSERT_GE(answered, 0);
  EXPECT_GE(closed - answered, 10000);
}

// A 401 names the realm of its CGI and carries a short HTML body; a request that sent no login
// has its connection closed, a wrong login keeps it.
TEST_F(RovioStandinRealWays, UnauthorizedAnswersNameTheirRealmAndCloseWhereNoLoginCame) {
  struct Case {
    const char* cgi;
    std::string authorization;
    const char* realm;
    bool closed;
  };
  const Case cases[] = {
      {"rev.cgi", "", "Rovio", true},
      {"rev.cgi", buildBasicAuthHeader("admin", "wrong"), "Rovio", false},
      {"ChangeResolution.cgi", "", "Administrator for Rovio", true},
      {"ChangeBrightness.cgi", buildBasicAuthHeader("admin", "wrong"), "Administrator for Rovio",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cgi) + (c.authorization.empty() ? " no login" : " wrong login"));
    RovioClient client(rovio.httpPort());
    client.send(rovioCommandRequest(c.cgi, "Cmd=nav&action=33", c.authorization));
    const auto r = client.reply();
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.header("WWW-Authenticate"), std::string("Basic realm=\"") + c.realm + "\"");
    EXPECT_EQ(r.header("Content-Type"), "text/html");
    EXPECT_EQ(r.body.rfind("<html>", 0), 0u) << r.body;
    if (c.closed) {
      EXPECT_TRUE(client.closedByPeer());
    } else {
      client.send(rovioCommandRequest(c.cgi, "Cmd=nav&action=33"));
      EXPECT_EQ(client.reply().status, 200);
    }
  }
}

// The CGI paths in any letter case, /Cmd.cgi as /rev.cgi; the text is split at each "&Cmd=":
// what stands before the first Cmd= is lost, an unencoded "&" splits a value, two sub-commands
// get two answers; a POST's parameters come from the first 10 KiB of its body.
TEST_F(RovioStandinRealWays, PathsAndTheSplitOfTheCommandText) {
  struct Case {
    const char* cgi;
    std::string body;
    std::string reply;
  };
  const std::string report = rovio.report();
  const Case cases[] = {
      {"REV.CGI", "Cmd=nav&action=33", kOk},
      {"Cmd.cgi", "Cmd=nav&action=33", kOk},
      {"cmd.CGI", "Cmd=nav&action=1", report},
      {"rev.cgi", "action=18&drive=1&speed=5&Cmd=nav", "Cmd = nav\nresponses = 23\n"},
      {"rev.cgi", "drive=1&Cmd=nav&action=18&drive=1&speed=5", kOk},
      {"rev.cgi", "Cmd=nav&action=33&Cmd=nav&action=1", kOk + report},
      {"rev.cgi", "Cmd=nav&action=18&drive=1&speed=5&Cmd=nav&action=77",
       kOk + "Cmd = nav\nresponses = 3\n"},
      {"rev.cgi", "Cmd=nav&action=19&LIGHT=1&0", kOk},
      {"rev.cgi", "Cmd=nav&action=33&p=" + std::string(10240 - 20, 'x') + "&Cmd=nav&action=77",
       kOk},
      {"changemicvolume.cgi", "MicVolume=9", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cgi) + " " + c.body.substr(0, 60));
    const auto r = rovioCommand(rovio.httpPort(), c.cgi, c.body);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, c.reply);
  }
  IPtr<IRovioReport> parsed(new TRovioReport(rovio.report()));
  EXPECT_EQ(parsed->getRovioReportObject()->getIntegerByPropertyNdx(ROVIO_NDX_MIC_VOLUME), 9);
}

// The robot answers 0 where it just does nothing: drive 0, a speed outside 1..10, action 17.
TEST_F(RovioStandinRealWays, NavAnswersOfTheRobotForValuesItDoesNotUse) {
  for (const char* body :
       {"Cmd=nav&action=18&drive=0&speed=5", "Cmd=nav&action=18&drive=1&speed=0",
        "Cmd=nav&action=18&drive=3&speed=11", "Cmd=nav&action=18&drive=17&speed=99",
        "Cmd=nav&action=17"}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(nav(body), kOk);
  }
  EXPECT_EQ(nav("Cmd=nav&action=18&drive=1"), "Cmd = nav\nresponses = 23\n");
}

// The report's items "|key=value" without blanks, LF line ends and a trailing LF; the old
// firmware gives no ui_status item, by option or by MODE.
TEST_F(RovioStandinRealWays, TheReportEndsInALineFeedAndTheOldFirmwareHasNoUiStatus) {
  const std::string full = nav("Cmd=nav&action=1");
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(full.back(), '\n');
  EXPECT_EQ(full.find('\r'), std::string::npos);
  EXPECT_NE(full.find("|state=0|ui_status=0|resistance=0"), std::string::npos);

  RovioStandinProcess old({"--old-firmware"});
  ASSERT_TRUE(old.start());
  const std::string first = rovioCommand(old.httpPort(), "rev.cgi", "Cmd=nav&action=1").body;
  EXPECT_EQ(first.find("ui_status"), std::string::npos);
  EXPECT_NE(first.find("|state=0|resistance=0"), std::string::npos);
  EXPECT_EQ(first.back(), '\n');
  IPtr<IRovioReport> parsed(new TRovioReport(first));
  Variant battery, ui;
  parsed->getVariable("battery", battery);
  parsed->getVariable("ui_status", ui);
  EXPECT_EQ(battery.AsString(), "120");  // the fields after it are all there
  EXPECT_TRUE(VarIsNull(ui));

  EXPECT_EQ(rovio.command("MODE old-firmware=1"), "OK");
  EXPECT_EQ(nav("Cmd=nav&action=1"), first);
  EXPECT_EQ(rovio.command("MODE old-firmware=0"), "OK");
  EXPECT_EQ(nav("Cmd=nav&action=1"), full);
  EXPECT_EQ(rovio.command("MODE no-such=1").rfind("ERR", 0), 0u);
}

// Busy mode: a go-home runs its time and meanwhile the robot answers 2 to moves and to another
// go-home; the report and stop still answer 0; once home, moves answer 0 again.
TEST_F(RovioStandinRealWays, ABusyRobotAnswersTwoToMovesWhileItGoesHome) {
  EXPECT_EQ(rovio.command("MODE busy=1500"), "OK");
  const std::string busy = "Cmd = nav\nresponses = 2\n";
  EXPECT_EQ(nav("Cmd=nav&action=18&drive=1&speed=5"), kOk);  // no go-home yet
  EXPECT_EQ(nav("Cmd=nav&action=12"), kOk);
  EXPECT_EQ(nav("Cmd=nav&action=18&drive=1&speed=5"), busy);
  EXPECT_EQ(nav("Cmd=nav&action=13"), busy);
  EXPECT_EQ(nav("Cmd=nav&action=33"), kOk);
  EXPECT_NE(nav("Cmd=nav&action=1").find("|state=1|"), std::string::npos);
  // Home after its time (the stand-in's own clock).
  EXPECT_TRUE(hubtest::eventually(
      [&] { return nav("Cmd=nav&action=18&drive=1&speed=5") == kOk; }, 20000));
}

// Without a login (the factory default) everyone is the administrator.
TEST(RovioStandinNoLogin, EveryoneIsTheAdministrator) {
  RovioStandinProcess open({"--no-login"});
  ASSERT_TRUE(open.start());
  const auto r = rovioCommand(open.httpPort(), "rev.cgi", "Cmd=nav&action=1", "");
  EXPECT_EQ(r.status, 200);
  IPtr<IRovioReport> parsed(new TRovioReport(r.text));
  EXPECT_TRUE(rovioReportIsAdministrator(*parsed));
}

// The camera's head says the connection closes; an idle camera (pauses of a given length)
// sends a bare CR LF once a second between a picture's end and the next part head.
TEST_F(RovioStandinRealWays, AnIdleCameraSendsBareLineEndsBetweenParts) {
  EXPECT_EQ(rovio.command("MODE camera-idle=2300"), "OK");
  RovioClient camera(rovio.httpPort());
  camera.send(hubtest::rovioCameraRequest());
  std::string bytes;
  const std::string part = "--hubframe\r\nContent-Type: image/jpeg\r\n\r\n";
  // Two pictures and the idle bytes between them.
  while (bytes.find(part, bytes.find(part, bytes.find("\r\n\r\n")) + 1) == std::string::npos)
    bytes += camera.socket().ReadAvailable();
  const size_t head = bytes.find("\r\n\r\n") + 4;
  EXPECT_NE(bytes.substr(0, head).find("\r\nConnection: close\r\n"), std::string::npos);
  const size_t first = bytes.find(part, head);
  const size_t second = bytes.find(part, first + 1);
  const std::string picture = bytes.substr(first + part.size(), second - first - part.size());
  const size_t end = picture.rfind("\xFF\xD9");
  ASSERT_NE(end, std::string::npos);
  // At 1 s and 2 s of the pause (the stand-in's own clock: one at least).
  const std::string idle = picture.substr(end + 2);
  EXPECT_FALSE(idle.empty());
  EXPECT_EQ(idle.size() % 2, 0u);
  for (size_t i = 0; i < idle.size(); i += 2) EXPECT_EQ(idle.substr(i, 2), "\r\n");
}

// The SDP lists the video track first, then the audio track the microphone sets up.
TEST_F(RovioStandinRealWays, TheSdpListsTheVideoTrackThenTheAudioTrack) {
  TBlockingSocket s;
  s.Connect("127.0.0.1", rovio.rtspPort(), 5000);
  s.ReadTimeoutMs = 10000;
  s.WriteStr("DESCRIBE rtsp://127.0.0.1/webcam RTSP/1.0\r\nCSeq : 1\r\n" + rovioAdminAuth() +
             "\r\n\r\n");
  std::string reply;
  while (reply.find("a=control:track1\r\n") == std::string::npos) reply += s.ReadAvailable();
  const size_t video = reply.find("m=video ");
  const size_t audio = reply.find("m=audio 0 RTP/AVP 8\r\n");
  ASSERT_NE(video, std::string::npos);
  ASSERT_NE(audio, std::string::npos);
  EXPECT_LT(video, audio);
}

// The journal's file is capped: past its size it moves to <log>.1 (older ones further up to the
// count kept) and a new file begins; the journal read through the control channel is whole.
TEST(RovioStandinJournalFile, TheFileIsCappedBySizeAndCount) {
  const char* t = std::getenv("HUB_TEST_TMP");
  const std::string dir = (t ? std::string(t) : std::string("/tmp")) + "/capped-journal/";
  std::filesystem::create_directories(dir);
  const std::string log = dir + "rovio.log";
  RovioStandinProcess rovio({"--log=" + log, "--log-max-bytes=4000", "--log-keep=2"});
  ASSERT_TRUE(rovio.start());
  RovioClient c(rovio.httpPort());
  for (int i = 0; i < 40; ++i) {
    c.send(rovioCommandRequest("rev.cgi", "Cmd=nav&action=33"));
    c.reply();
  }
  const auto size = [](const std::string& p) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(p, ec);
    return ec ? uintmax_t(0) : n;
  };
  EXPECT_GT(size(log), 0u);
  EXPECT_LE(size(log), 4000u);
  EXPECT_GT(size(log + ".1"), 0u);
  EXPECT_LE(size(log + ".1"), 4000u);
  EXPECT_GT(size(log + ".2"), 0u);
  EXPECT_FALSE(std::filesystem::exists(log + ".3"));
  // The lines in the files are the journal's newest, in order, without a gap. (The journal is
  // read first: a line is in the file before the journal shows it.)
  const std::vector<std::string> journal = rovio.journal();
  std::vector<std::string> kept;
  for (const std::string& p : {log + ".2", log + ".1", log}) {
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) kept.push_back(line);
  }
  ASSERT_LE(kept.size(), journal.size());
  const std::vector<std::string> newest(journal.end() - long(kept.size()), journal.end());
  EXPECT_EQ(kept, newest);
}

}  // namespace
