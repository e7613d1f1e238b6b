// The robot stand-in as a process: its journal (every request in arrival order, as sent, with
// no secret), its log file, its command line, its ports, its ends and a restart.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/rovio_standin_process.h"
#include "common/temp_root.h"
#include "foundation/text/encodings.h"
#include "standins/support/rovio_client.h"
#include "transport/http_rtsp_response.h"

namespace {

using hubtest::RovioClient;
using hubtest::rovioCommand;
using hubtest::rovioCommandRequest;
using hubtest::RovioStandinProcess;

// Holds a byte above 0x7F, a percent sign and a space, which the option, the login and the search
// for leaks must all cope with. The literal is split because the hex escape would otherwise take
// in the "c" after it.
const std::string kPassword =
    "s\xE9"
    "cr%t pw";

// Returns the whole header line, name included, without a line end.
std::string auth() { return buildBasicAuthHeader("admin", kPassword); }

// Binary mode keeps bytes and line ends as written. A file that can't be opened gives an empty
// string, not an error.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RovioStandinJournal : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rovio.start()); }
  void TearDown() override { std::remove(log.c_str()); }
  // Must stay declared before the process, whose options use this path: members are initialized in
  // order of declaration.
  std::string log = hubtest::testTempPath("rovio-journal.log");
  RovioStandinProcess rovio{{"--password=" + kPassword, "--log=" + log}};
};

TEST_F(RovioStandinJournal, EveryRequestAsSentInArrivalOrder) {
  // The high byte, the "%25" and the CRLF check that the journal's escaping is undone exactly
  // once. Decoding twice would turn "%25" into "%".
  const std::string body = "Cmd=nav&action=18&drive=1&speed=3&note=caf\xE9%25\r\nx";
  const std::string sent = rovioCommandRequest("rev.cgi", body, auth());
  // Each reply is read before the next request goes out, so the arrival order across the two
  // connections is fixed.
  RovioClient a(rovio.httpPort()), b(rovio.httpPort());
  a.send(sent);
  a.reply();
  b.send(rovioCommandRequest("ChangeMicVolume.cgi", "MicVolume=4", auth()));
  b.reply();
  a.send(rovioCommandRequest("rev.cgi", "Cmd=nav&action=1", buildBasicAuthHeader("admin", "x")));
  a.reply();

  const auto requests = rovio.requests();
  ASSERT_EQ(requests.size(), 3u);
  std::string expected = sent;
  const size_t at = expected.find(auth());
  // The journal differs from the sent bytes in this header alone: the credentials give way to a
  // mark that says whether the login was right.
  expected.replace(at, auth().size(), "Authorization: Basic <hidden> ok");
  EXPECT_EQ(requests[0].text, expected);
  EXPECT_EQ(requests[0].requestLine, "POST /rev.cgi HTTP/1.0");
  ASSERT_EQ(requests[0].headers.size(), 9u);
  EXPECT_EQ(requests[0].headers[2], "Keep-Alive: timeout=30, max=3 header");
  EXPECT_EQ(requests[0].headers[7], "Authorization: Basic <hidden> ok");
  EXPECT_EQ(requests[0].headers[8], "Content-Length: " + std::to_string(body.size()));
  EXPECT_EQ(requests[0].body, body);
  EXPECT_EQ(requests[1].requestLine, "POST /ChangeMicVolume.cgi HTTP/1.0");
  EXPECT_EQ(requests[1].body, "MicVolume=4");
  EXPECT_EQ(requests[2].headers[7], "Authorization: Basic <hidden> bad");
  // The place names the connection, so both requests sent by the first client share it and the
  // second client's differs.
  EXPECT_EQ(requests[0].where, requests[2].where);
  EXPECT_NE(requests[0].where, requests[1].where);

  // Sequence numbers from 1 without gaps, time never going back; each request followed by
  // its answer on its connection.
  const auto lines = rovio.journal();
  long long lastMs = 0;
  std::vector<std::string> answers;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto j = hubtest::parseRovioJournalLine(lines[i]);
    EXPECT_EQ(j.seq, i + 1);
    EXPECT_GE(j.ms, lastMs);
    lastMs = j.ms;
    // Only answers on HTTP connections count; lines with another place or direction are passed
    // over.
    if (j.direction == "out" && j.where.rfind("http:", 0) == 0) answers.push_back(j.text);
  }
  ASSERT_EQ(answers.size(), 3u);
  // The 24 is the length of "Cmd = nav\nresponses = 0\n": 10 for the first line and 14 for the
  // second.
  EXPECT_EQ(answers[0], "HTTP/1.0 200 OK length=24");
  EXPECT_EQ(answers[1], "HTTP/1.0 200 OK length=0");
  EXPECT_EQ(answers[2].rfind("HTTP/1.0 401 Unauthorized length=", 0), 0u) << answers[2];
  // The argument is the first sequence number wanted. One past the end gives an empty list, and 3
  // leaves out the first two lines.
  EXPECT_EQ(rovio.journal(lines.size() + 1), std::vector<std::string>());
  EXPECT_EQ(rovio.journal(3), std::vector<std::string>(lines.begin() + 2, lines.end()));
}

TEST_F(RovioStandinJournal, NoSecretInTheJournalOrTheLog) {
  rovioCommand(rovio.httpPort(), "rev.cgi", "Cmd=nav&action=33", auth());
  rovioCommand(rovio.httpPort(), "rev.cgi", "Cmd=nav&action=33",
               buildBasicAuthHeader("admin", "y"));
  // The camera request carries the login too, so its path through the journal is searched as well.
  // Waiting for the first picture makes sure that streaming has begun.
  RovioClient camera(rovio.httpPort());
  camera.send(hubtest::rovioCameraRequest(auth()));
  camera.reply();
  ASSERT_NE(rovio.waitForJournal("picture n=1"), "");
  const std::string encoded = auth().substr(std::string("Authorization: Basic ").size());
  // The journal must be read before the file. The log may then be longer, never shorter, which the
  // prefix comparison at the end depends on.
  const auto lines = rovio.journal();
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  const std::string file = readFile(log);
  for (const std::string& text : {all, file}) {
    // Looks for the password in several forms: raw, with its percent sign escaped as "%25", and
    // encoded with the user name as the header sends it.
    EXPECT_EQ(text.find(kPassword), std::string::npos);
    EXPECT_EQ(text.find("s\xE9"
                        "cr%25t"),
              std::string::npos);
    EXPECT_EQ(text.find(encoded), std::string::npos);
    EXPECT_EQ(text.find("YWRtaW46eQ=="), std::string::npos);  // admin:y
  }
  EXPECT_NE(all.find("Authorization: Basic <hidden> ok"), std::string::npos);
  EXPECT_NE(all.find("Authorization: Basic <hidden> bad"), std::string::npos);
  // The log holds the journal's lines (and the journal has grown meanwhile).
  EXPECT_EQ(file.substr(0, all.size()), all);
}

TEST_F(RovioStandinJournal, UnreadableRequestsGet400AndAClose) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The first head holds 17000 bytes against a limit of 16384 and has no blank line at its end, so
  // the 400 must come from its size. The last one has a length that isn't made of digits alone.
  const Case cases[] = {
      {"head over 16 KB", "POST /rev.cgi HTTP/1.0\r\nX: " + std::string(17000, '\xE4')},
      {"request line", "JUNK\r\n\r\n"},
      {"Content-Length", "POST /rev.cgi HTTP/1.0\r\nContent-Length: 1e3\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RovioClient client(rovio.httpPort());
    client.send(c.bytes);
    EXPECT_EQ(client.reply().status, 400);
    // The connection can't be kept: after an unreadable head there is no telling where the next
    // request starts.
    EXPECT_TRUE(client.closedByPeer());
  }
  EXPECT_NE(rovio.waitForJournal("unreadable"), "");
  EXPECT_EQ(rovioCommand(rovio.httpPort(), "rev.cgi", "Cmd=nav&action=33", auth()).status, 200);
}

TEST_F(RovioStandinJournal, ARestartKeepsThePortsAndStartsANewJournal) {
  const WORD http = rovio.httpPort(), rtsp = rovio.rtspPort(), control = rovio.controlPort();
  // Moves the volume off its default, so that the 15 read after the restart proves the old state
  // is gone.
  rovioCommand(rovio.httpPort(), "ChangeMicVolume.cgi", "MicVolume=3", auth());
  ASSERT_TRUE(rovio.restart());
  EXPECT_EQ(rovio.httpPort(), http);
  EXPECT_EQ(rovio.rtspPort(), rtsp);
  EXPECT_EQ(rovio.controlPort(), control);
  EXPECT_TRUE(rovio.requests().empty());
  EXPECT_NE(rovio.report().find("|mic_volume=15"), std::string::npos);  // a fresh robot
  EXPECT_EQ(rovioCommand(rovio.httpPort(), "rev.cgi", "Cmd=nav&action=33", auth()).status, 200);
  EXPECT_EQ(rovio.quit(), 0);
  EXPECT_EQ(rovio.output().back(), "exit quit");
}

TEST(RovioStandinProcessTest, ATakenPortEndsItWithExitTwo) {
  RovioStandinProcess first;
  ASSERT_TRUE(first.start());
  struct Case {
    std::string option;
    const char* line;
  };
  // The first process holds all three ports. Each case asks for one of them, and the last output
  // line must name the port that was taken.
  const Case cases[] = {
      {"--http-port=" + std::to_string(first.httpPort()), "exit http-port-unavailable"},
      {"--rtsp-port=" + std::to_string(first.rtspPort()), "exit rtsp-port-unavailable"},
      {"--control-port=" + std::to_string(first.controlPort()), "exit control-port-unavailable"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    RovioStandinProcess second({c.option});
    EXPECT_FALSE(second.start());
    EXPECT_EQ(second.waitExit(), 2);
    // Fatal, because calling back() on an empty list is undefined.
    ASSERT_FALSE(second.output().empty());
    EXPECT_EQ(second.output().back(), c.line);
  }
}

TEST(RovioStandinProcessTest, UsageAndBadOptions) {
  struct Case {
    std::vector<std::string> options;
    int code;
  };
  // The port is above 65535, the address isn't a loopback one, the guest has no colon and the
  // directory doesn't exist. Asking for help ends with 0, but start still returns false, since no
  // robot comes up.
  const Case cases[] = {{{"--help"}, 0},
                        {{"--no-such-option"}, 1},
                        {{"--http-port=70000"}, 1},
                        {{"--address=10.0.0.1"}, 1},
                        {{"--guest=nocolon"}, 1},
                        {{"--jpeg-dir=/nonexistent"}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0]);
    RovioStandinProcess p(c.options);
    EXPECT_FALSE(p.start());
    EXPECT_EQ(p.waitExit(), c.code);
  }
  RovioStandinProcess help({"--help"});
  help.start();
  help.waitExit();
  ASSERT_FALSE(help.output().empty());
  EXPECT_EQ(help.output()[0].rfind("usage: hub-rovio-standin", 0), 0u);
}

TEST(RovioStandinProcessTest, AnotherLoopbackAddress) {
  // A second robot on 127.0.0.2 (its port may be another program's on 127.0.0.1).
  RovioStandinProcess rovio({"--address=127.0.0.2"});
  ASSERT_TRUE(rovio.start());
  // A plain socket is used because RovioClient is given only a port, and this robot listens on
  // another address.
  TBlockingSocket s;
  s.Connect("127.0.0.2", rovio.httpPort(), 5000);
  s.ReadTimeoutMs = 10000;
  s.WriteStr(rovioCommandRequest("rev.cgi", "Cmd=nav&action=33", hubtest::rovioAdminAuth()));
  std::string text, body;
  int32_t status = 0;
  IPtr<IAssociativeArray> headers;
  getHttpRtspResponseAsString(&s, text, status, body, headers);
  EXPECT_EQ(status, 200);
  // The journal must show the connection as the first one, with the port this process reported.
  EXPECT_NE(rovio.waitForJournal("note http:1 - connect port=" + std::to_string(rovio.httpPort())),
            "");
}

}  // namespace
