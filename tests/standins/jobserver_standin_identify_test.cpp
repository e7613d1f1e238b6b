// The job-server stand-in against the manager's job-server port: how it identifies itself (at
// once, late, never, without a temporary ID), the ready line, heartbeats both ways, a refused
// connection, an unreachable port, and a pipe key that is never written anywhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/text/pipe_cipher.h"
#include "plat/files.h"
#include "plat/known_folders.h"
#include "plat/port_tables.h"
#include "plat/socket_server.h"
#include "requests/support/other_user_port_tables.h"
#include "standins/support/jobserver_standin_fixture.h"

namespace {

using jstest::JobserverStandinTest;
using jstest::pump;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

TEST_F(JobserverStandinTest, IdentifiesAtOnceWithItsOwnIdentityAndSaysReady) {
  standIn.setOptions({"pipeLaunchRequestID={LAUNCH-7}"});
  startIdentified();
  TApplicationIdentityRec remote;
  client()->getProcessIDOfRemoteClient(remote);
  EXPECT_EQ(remote.exeFileName, "hub-jobserver-standin");
  EXPECT_EQ(remote.launchRequestID, "{LAUNCH-7}");
  EXPECT_FALSE(remote.applicationTemporaryID.empty());
  // The ready line names the program at the other end.
  TApplicationIdentityRec local;
  getLocalApplicationIdentity(local);
  EXPECT_EQ(standIn.peerExe(), local.exeFileName);
  EXPECT_EQ(standIn.peerPid(), local.processID);
  EXPECT_EQ(remote.processID, standIn.pid());
  EXPECT_TRUE(loopErrors.empty());
}

// Late within the program's countdown: identified; the countdown stands still on the virtual
// clock while the stand-in waits in real time.
TEST_F(JobserverStandinTest, LateIdentityWithinTheCountdownIsAccepted) {
  standIn.setIdentify("late:300");
  startIdentified();
  const auto j = standIn.journal();
  ASSERT_FALSE(j.empty());
  EXPECT_TRUE(contains(joined(j), "out program - DATA_LINK_RESULT type=APPLICATION_IDENTITY"));
}

// Silent or wrong: the program never takes it as identified and drops it at the fourth tick;
// the stand-in ends with "exit closed".
TEST_F(JobserverStandinTest, SilentOrWrongIdentityIsDroppedAtTheFourthTick) {
  struct Case {
    const char* mode;
    bool identitySent;
  };
  for (const Case c : {Case{"never", false}, Case{"bad", true}}) {
    SCOPED_TRACE(c.mode);
    standIn.setIdentify(c.mode);
    ASSERT_TRUE(standIn.start()) << output();
    ASSERT_FALSE(
        standIn.waitForJournal("DATA_LINK_REQUEST type=APPLICATION_IDENTITY", 10000, pump).empty());
    const std::string sent = standIn.waitForJournal("out program - DATA_LINK_RESULT",
                                                    c.identitySent ? 10000 : 300, pump);
    EXPECT_EQ(!sent.empty(), c.identitySent);
    pump();
    EXPECT_TRUE(client() && !client()->isIdentified());
    for (int i = 0; i < 4; ++i) {
      clock_->advance(1000);
      pump();
    }
    EXPECT_EQ(standIn.waitExit(10000, pump), 0);
    EXPECT_TRUE(standIn.waitForOutput("exit closed", 1000));
    EXPECT_FALSE(standIn.waitReady(0));
  }
}

TEST_F(JobserverStandinTest, HeartbeatsAreAnsweredBothWays) {
  standIn.setOptions({"--heartbeat-ms=50"});
  startIdentified();
  // Its own: the program echoes each one, and the echo is not answered again.
  const std::string echo = standIn.waitForJournal(
      "in program - DATA_LINK_RESULT type=HEARTBEAT_CHECK id={HEARTBEAT-1}", 10000, pump);
  ASSERT_FALSE(echo.empty());
  // The program's: answered on its request ID.
  auto header = IPtr<IPipeMessageHeaderHelper>(new TPipeMessageHeaderHelper(true, 10, false));
  header->setPipeMessageID(PIPE_MESSAGE_ID_DATA_LINK_REQUEST);
  header->setPipeRequestType(PIPE_REQUEST_TYPE_HEARTBEAT_CHECK);
  header->setPipeRequestID("{BEAT-P}");
  sendToStandIn(encodePipeMessage(cipher.get(), header, "", true));
  EXPECT_FALSE(
      standIn
          .waitForJournal("out program - DATA_LINK_RESULT type=HEARTBEAT_CHECK id={BEAT-P}", 10000,
                          pump)
          .empty());
  int answersToEchoes = 0;
  for (const auto& l : standIn.journal())
    if (contains(l, "out program - DATA_LINK_RESULT type=HEARTBEAT_CHECK id={HEARTBEAT-1}"))
      ++answersToEchoes;
  EXPECT_EQ(answersToEchoes, 1);  // the one it sent, no answer to the echo
}

TEST_F(JobserverStandinTest, ARefusedConnectionEndsWithExitThree) {
  plat::setPortTables(std::make_shared<rrmtest::OtherUserTables>());
  ASSERT_TRUE(standIn.start()) << output();
  EXPECT_EQ(standIn.waitExit(20000, pump), 3) << output();
  EXPECT_TRUE(standIn.waitForOutput("denied", 0));
  EXPECT_TRUE(standIn.waitForOutput("exit denied", 0));
  plat::setPortTables(nullptr);
}

TEST_F(JobserverStandinTest, AnUnreachablePortEndsWithExitTwo) {
  int freePort = 0;
  {
    TWSocketServer probe;  // a port just free: nobody listens there once it is closed
    probe.Addr = "127.0.0.1";
    probe.Port = "0";
    probe.Listen();
    freePort = probe.GetXPort();
  }
  standIn.setPort(freePort);
  ASSERT_TRUE(standIn.start()) << output();
  EXPECT_EQ(standIn.waitExit(10000), 2);
  EXPECT_TRUE(standIn.waitForOutput("exit unreachable", 0));
}

TEST_F(JobserverStandinTest, ThePipeKeyIsNeverWritten) {
  const std::string log =
      plat::tempFolder() + "/hub-jobserver-standin-key-test-" + std::to_string(::getpid()) + ".log";
  DeleteFile(log);
  standIn.setOptions(
      {std::string("--pipe-key=") + DEFAULT_PIPE_KEY, "--log=" + log, "--heartbeat-ms=20"});
  startIdentified();
  // A job, so that the journal holds job frames too.
  const std::string id = submit(programJob("/bin/echo", {{"a", "1"}}));
  ASSERT_TRUE(waitAnswer(id).job);
  TApplicationIdentityRec remote;
  client()->getProcessIDOfRemoteClient(remote);
  for (const auto& pair : remote.commandLineArguments)
    EXPECT_FALSE(contains(VarToStr(pair.value), DEFAULT_PIPE_KEY)) << pair.name;
  std::string logText;
  ASSERT_TRUE(plat::readWholeFile(log, logText));
  EXPECT_FALSE(logText.empty());
  EXPECT_FALSE(contains(logText, DEFAULT_PIPE_KEY));
  EXPECT_FALSE(contains(joined(standIn.journal()), DEFAULT_PIPE_KEY));
  EXPECT_EQ(standIn.quit(), 0);
  EXPECT_FALSE(contains(output(), DEFAULT_PIPE_KEY));
  DeleteFile(log);
}

TEST_F(JobserverStandinTest, ClosedByTheProgramItEndsWithExitZero) {
  startIdentified();
  manager->getSocketServer()->disconnectRemoteClient(standInResource());
  EXPECT_EQ(standIn.waitExit(10000, pump), 0);
  EXPECT_TRUE(standIn.waitForOutput("exit closed", 0));
}

}  // namespace
