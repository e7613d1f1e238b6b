// The robot stand-in's scripted faults, run as its own process: statuses, closes before and
// after a reply, held replies released through the control channel, delays, broken reports,
// and how a fault's match and count pick the requests it applies to.
#include <gtest/gtest.h>

#include "common/real_time.h"
#include "common/rovio_standin_process.h"
#include "plat/clock.h"
#include "standins/support/rovio_client.h"
#include "transport/rovio_records.h"

namespace {

using hubtest::RovioClient;
using hubtest::rovioCommand;
using hubtest::rovioCommandRequest;
using hubtest::RovioStandinProcess;

// Both go to rev.cgi, so a fault matching just that name hits either. The first gets the short
// fixed reply, the second the long report.
constexpr const char* kStop = "Cmd=nav&action=33";
constexpr const char* kReport = "Cmd=nav&action=1";

// Faults live in the process, so a new process for each test starts with none and numbers them
// from 1 again.
class RovioStandinFaults : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rovio.start()); }
  RovioStandinProcess rovio;
};

// A fault without a count applies to one request. Each round therefore sends two commands on the
// same connection: the first gets the scripted code, the second must get 200. That also shows that
// a status fault leaves the connection open.
TEST_F(RovioStandinFaults, StatusFaultsAnswerWithTheirCode) {
  struct Case {
    int code;
    const char* status;
  };
  const Case cases[] = {{401, "HTTP/1.0 401 Unauthorized"},
                        {404, "HTTP/1.0 404 Not Found"},
                        {407, "HTTP/1.0 407 Proxy Authentication Required"},
                        {500, "HTTP/1.0 500 Internal Server Error"}};
  RovioClient c(rovio.httpPort());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    const int id = rovio.fault("status match=rev.cgi code=" + std::to_string(k.code));
    c.send(rovioCommandRequest("rev.cgi", kStop));
    const auto r = c.reply();
    EXPECT_EQ(r.status, k.code);
    EXPECT_EQ(r.text, std::string(k.status) + "\r\nConnection: Keep-Alive\r\nKeep-Alive: timeout=10, max=100\r\nContent-Length: 0\r\n\r\n");
    // The journal names a used fault by kind and ID, for example "status#1", which ties the answer
    // to this round's fault.
    EXPECT_NE(rovio.waitForJournal("status#" + std::to_string(id)), "");
    // Used up: the next command goes through on the same connection.
    c.send(rovioCommandRequest("rev.cgi", kStop));
    EXPECT_EQ(c.reply().status, 200);
  }
}

TEST_F(RovioStandinFaults, CloseAfterReplyAnswersThenCloses) {
  rovio.fault("close-after-reply match=rev.cgi");
  RovioClient c(rovio.httpPort());
  c.send(rovioCommandRequest("rev.cgi", kStop));
  EXPECT_EQ(c.reply().body, "Cmd = nav\nresponses = 0\n");
  EXPECT_TRUE(c.closedByPeer());
  // The next command goes through on a new connection.
  EXPECT_EQ(rovioCommand(rovio.httpPort(), "rev.cgi", kStop).status, 200);
}

TEST_F(RovioStandinFaults, CloseBeforeReplyClosesWithoutOne) {
  rovio.fault("close-before-reply match=rev.cgi");
  RovioClient c(rovio.httpPort());
  c.send(rovioCommandRequest("rev.cgi", kStop));
  // An empty result means that the peer closed. A connection that is open but silent would throw
  // on timeout instead, as in the held reply test.
  EXPECT_EQ(c.socket().ReadAvailable(), "");  // the end, no byte before it
  EXPECT_EQ(rovioCommand(rovio.httpPort(), "rev.cgi", kStop).status, 200);
}

// The hold applies to the first request only, yet the second must wait as well, because replies on
// one connection come in the order of the requests.
TEST_F(RovioStandinFaults, AHeldReplyWaitsForRelease) {
  const int id = rovio.fault("hold match=rev.cgi");
  RovioClient c(rovio.httpPort());
  c.send(rovioCommandRequest("rev.cgi", kStop));
  c.send(rovioCommandRequest("rev.cgi", kReport));  // waits behind the held one
  // Waiting for this line first makes sure that the silence measured next comes from the hold and
  // not from a request still on its way.
  ASSERT_NE(rovio.waitForJournal("held"), "");
  // A short timeout keeps the wait for silence brief. It is raised again before the real replies
  // are read, or a slow one would fail the test.
  c.socket().ReadTimeoutMs = 300;
  EXPECT_THROW(c.socket().ReadAvailable(), ESocketException);  // it stops answering
  c.socket().ReadTimeoutMs = 10000;
  EXPECT_EQ(rovio.release(id + 1), 0);  // another ID releases nothing
  EXPECT_EQ(rovio.release(id), 1);
  EXPECT_EQ(c.reply().body, "Cmd = nav\nresponses = 0\n");
  // The bar after the 0 marks a report; the short reply has an LF there. So the replies came in
  // the order they were asked for.
  EXPECT_EQ(c.reply().body.substr(0, 24), "Cmd = nav\nresponses = 0|");
  EXPECT_EQ(rovio.release(), 0);
}

TEST_F(RovioStandinFaults, ReleaseWithoutAnIdReleasesEveryHeldReply) {
  rovio.fault("hold match=rev.cgi count=2");
  // Two connections are needed, since a second request on one connection would only queue behind
  // the held one and never be held itself.
  RovioClient a(rovio.httpPort()), b(rovio.httpPort());
  a.send(rovioCommandRequest("rev.cgi", kStop));
  b.send(rovioCommandRequest("rev.cgi", kStop));
  // Both replies must be held before the release, or it would return 1 and leave the later one
  // waiting. The journal is polled for two lines because a wait for one match would end at the
  // first.
  ASSERT_TRUE(hubtest::eventually([&] {
    int held = 0;
    for (const std::string& l : rovio.journal())
      if (l.find(" held") != std::string::npos) ++held;
    return held == 2;
  }));
  EXPECT_EQ(rovio.release(), 2);
  EXPECT_EQ(a.reply().status, 200);
  EXPECT_EQ(b.reply().status, 200);
}

TEST_F(RovioStandinFaults, ADelayedReplyComesNoSoonerThanItsDelay) {
  rovio.fault("delay match=rev.cgi ms=300");
  RovioClient c(rovio.httpPort());
  // Taken before the send, so the measured time covers the whole delay. Only the lower bound is
  // checked, which keeps a slow machine from failing the test.
  const plat::Ticks sent = plat::clock().ticks();
  c.send(rovioCommandRequest("rev.cgi", kStop));
  EXPECT_EQ(c.reply().status, 200);
  EXPECT_GE(plat::clock().ticks() - sent, 300);
}

TEST_F(RovioStandinFaults, BrokenReportsAreWhatTheParserRefusesOrCuts) {
  // The Cmd line counts as a field: Cmd, responses, x, y and theta make five. The cut comes right
  // after the last value, with no LF.
  rovio.fault("partial-report fields=5");
  const auto partial = rovioCommand(rovio.httpPort(), "rev.cgi", kReport);
  EXPECT_EQ(partial.body, "Cmd = nav\nresponses = 0|x=0|y=0|theta=0.000");
  IPtr<IRovioReport> cut(new TRovioReport(partial.text));
  // The cut report still parses; the error comes only when the absent field is read.
  EXPECT_THROW(rovioReportIsIRActive(*cut), Exception);  // no flags field

  struct Case {
    std::string text;
    bool parses;
  };
  // The first two texts are refused on construction. The other two parse, and only reading the
  // flags throws, even in the row with flags=0004 after an unknown first field.
  const Case cases[] = {{"", false},
                        {"Cmd = nav responses = 0", false},  // no LF
                        {"Cmd = nav\nunknown=1|flags=0004", true},
                        {"Cmd = nav\n|flags=\xA7\xA7", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // The text may be empty or hold spaces and an LF, so it is encoded to fit into a one-line
    // command.
    rovio.fault("report-garbage text=" + hubtest::rovioControlValue(k.text));
    const auto r = rovioCommand(rovio.httpPort(), "rev.cgi", kReport);
    EXPECT_EQ(r.body, k.text);
    if (k.parses) {
      IPtr<IRovioReport> parsed(new TRovioReport(r.text));
      EXPECT_THROW(rovioReportIsIRActive(*parsed), Exception);  // no flags number
    } else {
      EXPECT_THROW(IPtr<IRovioReport>(new TRovioReport(r.text)), Exception);
    }
  }
  // Used up: the whole report again.
  EXPECT_NE(rovioCommand(rovio.httpPort(), "rev.cgi", kReport).body.find("ac_freq=2"),
            std::string::npos);
}

TEST_F(RovioStandinFaults, MatchAndCountPickTheRequests) {
  // The match is compared with the CGI name, a "?" and the start of the body, even for a POST.
  // Action 33 gets through, while action 18 matches with drive and speed after it.
  rovio.fault("status match=rev.cgi?Cmd=nav&action=18 code=500 count=always");
  rovio.fault("status match=ChangeMicVolume.cgi code=401 count=2");
  EXPECT_EQ(rovioCommand(rovio.httpPort(), "rev.cgi", kStop).status, 200);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(rovioCommand(rovio.httpPort(), "rev.cgi", "Cmd=nav&action=18&drive=1&speed=1").status,
              500);
  EXPECT_EQ(rovioCommand(rovio.httpPort(), "ChangeMicVolume.cgi", "MicVolume=1").status, 401);
  // The list shows the uses left, not those asked for: one of two is spent, so it says count=1.
  // The fault with count=always doesn't change after three uses.
  const auto listed = rovio.lines("FAULTS");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].substr(0, 24), "1 status count=always ma");
  EXPECT_EQ(listed[1].substr(0, 17), "2 status count=1 ");
  EXPECT_EQ(rovioCommand(rovio.httpPort(), "ChangeMicVolume.cgi", "MicVolume=1").status, 401);
  EXPECT_EQ(rovioCommand(rovio.httpPort(), "ChangeMicVolume.cgi", "MicVolume=1").status, 200);
  // Clearing is the one step here that ends a count=always fault.
  EXPECT_EQ(rovio.command("CLEAR-FAULTS"), "OK");
  EXPECT_TRUE(rovio.lines("FAULTS").empty());
  EXPECT_EQ(rovioCommand(rovio.httpPort(), "rev.cgi", "Cmd=nav&action=18&drive=1&speed=1").status,
            200);
}

TEST_F(RovioStandinFaults, BadFaultsAreRefused) {
  // Several rows lack a parameter their kind needs: delay has no ms, status no code and
  // partial-report no fields. A count of 0 is refused as well, since the fault could never apply.
  const char* bad[] = {"",
                       "no-such-kind",
                       "delay",
                       "status match=rev.cgi",
                       "hold count=0",
                       "partial-report",
                       "camera-stall after=1",
                       "camera-stall after=1 bytes=2 then=later"};
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    EXPECT_EQ(rovio.command(std::string("FAULT ") + b).substr(0, 4), "ERR ");
  }
  EXPECT_EQ(rovio.command("NO-SUCH-VERB"), "ERR unknown verb NO-SUCH-VERB");
  EXPECT_EQ(rovio.command("PING"), "OK");
}

// The login is checked before faults are looked up. The 401 must leave the single use of the fault
// in place, which the 500 for the next request proves.
TEST_F(RovioStandinFaults, UnauthorizedRequestsUseNoFault) {
  rovio.fault("status match=rev.cgi code=500");
  EXPECT_EQ(rovioCommand(rovio.httpPort(), "rev.cgi", kStop, "").status, 401);
  EXPECT_EQ(rovioCommand(rovio.httpPort(), "rev.cgi", kStop).status, 500);
}

}  // namespace
