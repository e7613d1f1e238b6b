// The Rovio command sender against a loopback robot: the request as the robot receives it, the
// kept connection, repeating commands, and what the sender does when the robot refuses,
// misbehaves, drops the connection or falls silent: the command fails to its requester, or is
// retried on a new connection, and the next command always goes through.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/debug_capture.h"
#include "common/pumps.h"
#include "common/raised.h"
#include "common/virtual_time.h"
#include "foundation/records/name_value_pairs.h"
#include "plat/clock.h"
#include "plat/messages.h"
#include "robot/bg_rovio_send_commands_indy.h"
#include "robot/client_thread_roviosendcmd.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"
#include "support/loopback_robot.h"
#include "transport/simple_results.h"
#include "transport/tiny_sockets.h"

namespace {

using rovtest::replyFor;
using rovtest::RobotAnswer;

// What reached the requester, on the test's thread.
struct Reply {
  std::string kind;  // "result" or "error"
  std::string text;
  bool isTimeOut = false;
  plat::Ticks at = 0;
};

const std::string kUser = "admin";
const std::string kPassword =
    "s\xE9"
    "cret:1";  // an 8-bit byte and a colon
const std::string kAuthorization = "Authorization: Basic YWRtaW46c+ljcmV0OjE=\r\n";

class RovioSenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    newTinySocketEasyInterface_direct(
        "requester", "TTestRequester", requester, [](std::string& id) { id.clear(); },
        [this](const IPtr<IErrorObject>& e, bool) {
          std::string text;
          e->getErrorMessage(text);
          replies.push_back({"error", text, e->isTimeOut(), plat::clock().ticks()});
        },
        [this](const std::string& m) {
          replies.push_back({"message", m});
        },
        [this](const IPtr<IAssociativeArray>& r) {
          Variant v;
          r->getVariable(SIMPLE_RESULT_USER_MESSAGE, v);
          replies.push_back({"result", v.AsString(), false, plat::clock().ticks()});
        },
        [](const IPtr<ICustomCommandJob>&) {});
    sender = new TBgRovioSendCommands_indy(nullptr);
    sender->SetName("BgRovioSendCommands_indy1");
    sender->OnCommandFinished = [this](const IPtr<IRovioCommandIsFinished>& f) {
      finished.push_back(f->getCommandName() + "/" + std::to_string(f->getResponseCode()));
    };
    sender->BeginLoading();
    sender->EndLoading();
  }
  void TearDown() override {
    delete sender;
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
  }

  void send(const std::string& name, const std::string& body, bool repeating = false) {
    sendTo(robot.url("rev.cgi"), name, body, repeating);
  }
  void sendTo(const std::string& url, const std::string& name, const std::string& body,
              bool repeating = false) {
    sender->sendCommandToRovio(name, url, body, repeating, requester, kUser, kPassword);
  }
  bool waitForReplies(size_t n) {
    return hubtest::serveUntil([&] { return replies.size() >= n && !sender->isBusy(); });
  }
  // Lets a second of virtual time pass with everything served.
  void quietSecond() { time_->advance(1000); }
  // The request body of request i as the robot received it.
  std::string bodyOf(size_t i) const {
    const std::string& bytes = robot.requests().at(i).bytes;
    return bytes.substr(bytes.find("\r\n\r\n") + 4);
  }
  static std::string replyText(int status) { return replyFor(status); }

  hubtest::VirtualTime time_{46000.0};
  hubtest::DebugCapture debug;
  rovtest::LoopbackRobot robot;
  IPtr<ITinySocketEasyInterface_direct> requester;
  TBgRovioSendCommands_indy* sender = nullptr;
  std::vector<Reply> replies;
  std::vector<std::string> finished;

  bool logged(const std::string& text) const {
    for (const auto& line : debug.lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

// Every byte of the request as the robot gets it; the values of the body arrive URL-encoded,
// so a remote value holding "&" or a substitution reference stays the data of its parameter.
TEST_F(RovioSenderTest, TheRobotReceivesTheDesignedRequestByteForByte) {
  TDynamicNameVariantPairArray pairs;
  pairs.push_back(TNameVariantPair{"action", Variant(18), ""});
  pairs.push_back(TNameVariantPair{"drive", Variant("5&action=18"), ""});
  pairs.push_back(TNameVariantPair{"speed", Variant("[$PASSWORD$]"), ""});
  pairs.push_back(TNameVariantPair{"name", Variant("caf\xE9 \x80"), ""});
  const std::string body = nameVariantPairArrayToCommandLineToUrlArguments(pairs, false);
  ASSERT_EQ(body, "action=18&drive=5%26action%3D18&speed=%5B%24PASSWORD%24%5D&name=caf%E9%20%80");

  send("move_forward", body);
  ASSERT_TRUE(waitForReplies(1));

  ASSERT_EQ(robot.requests().size(), 1u);
  EXPECT_EQ(robot.requests()[0].bytes,
            "POST /rev.cgi HTTP/1.0\r\n"
            "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
            "Connection: keep-alive\r\n"
            "Keep-Alive: timeout=30, max=3 header\r\n"
            "Content-Type: application/xml; charset=UTF-8\r\n"
            "User-Agent: Kinetrove\r\n"
            "Host: 127.0.0.1\r\n"
            "Cache-Control: no-cache\r\n" +
                kAuthorization + "Content-Length: " + std::to_string(body.size()) +
                "\r\n"
                "\r\n" +
                body);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].kind, "result");
  EXPECT_EQ(replies[0].text, Trim(replyText(200)));
  hubtest::serveUntil([&] { return !finished.empty(); });
  EXPECT_EQ(finished, std::vector<std::string>{"move_forward/200"});
}

TEST_F(RovioSenderTest, ThreeCommandsAreSentOnceEachInOrderAndAnsweredOnceEach) {
  send("first", "a=1");
  send("second", "a=2");
  send("third", "a=3");
  ASSERT_TRUE(waitForReplies(3));
  quietSecond();
  ASSERT_EQ(robot.requests().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bodyOf(i), "a=" + std::to_string(i + 1));
    EXPECT_EQ(robot.requests()[i].connection, 0u);  // one connection for all
  }
  ASSERT_EQ(replies.size(), 3u);
  for (const Reply& r : replies) EXPECT_EQ(r.kind, "result");
}

TEST_F(RovioSenderTest, ARepeatingCommandIsResentUntilANewerCommandReplacesIt) {
  send("move_forward", "action=18&drive=1&speed=3", true);
  ASSERT_TRUE(hubtest::serveUntil([&] { return robot.requests().size() >= 3; }));
  send("stop", "action=18&drive=0");
  ASSERT_TRUE(hubtest::serveUntil([&] { return replies.size() >= 2 && !sender->isBusy(); }));
  quietSecond();

  const auto& requests = robot.requests();
  ASSERT_GE(requests.size(), 4u);
  // Every request before the last repeats the drive command; the last is the stop, once.
  for (size_t i = 0; i + 1 < requests.size(); ++i)
    EXPECT_EQ(bodyOf(i), "action=18&drive=1&speed=3");
  EXPECT_EQ(bodyOf(requests.size() - 1), "action=18&drive=0");
  // One answer for the repeating command (its first sending) and one for the stop.
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].kind, "result");
  EXPECT_EQ(replies[1].kind, "result");
}

// A held drive is paced: each pass begins a repeat interval (100 ms unless set) after the one
// before it began, so 10 s of holding sends about a hundred; the command that replaces it goes
// out at once, never held back by the pause.
TEST_F(RovioSenderTest, AHeldCommandRepeatsOncePerRepeatIntervalAndItsSuccessorIsNotHeldBack) {
  EXPECT_EQ(sender->repeatIntervalMs(), 100);
  const std::string drive = "action=18&drive=1&speed=3";
  send("move_forward", drive, true);
  ASSERT_TRUE(hubtest::serveUntil([&] { return robot.requests().size() >= 1; }));
  const plat::Ticks pressed = robot.requests()[0].at;
  time_->advance(10000 - (plat::clock().ticks() - pressed) - 50);  // mid-pause
  const plat::Ticks released = plat::clock().ticks();
  send("stop", "action=18&drive=0");
  ASSERT_TRUE(hubtest::serveUntil([&] { return replies.size() >= 2 && !sender->isBusy(); }));
  quietSecond();

  const auto& requests = robot.requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(bodyOf(requests.size() - 1), "action=18&drive=0");
  EXPECT_EQ(requests.back().at, released);
  const size_t drives = requests.size() - 1;
  EXPECT_GE(drives, 90u);
  EXPECT_LE(drives, 110u);
  for (size_t i = 1; i < drives; ++i) {
    EXPECT_EQ(bodyOf(i), drive);
    EXPECT_GE(requests[i].at - requests[i - 1].at, 100) << "pass " << i;
  }
}

// An interval of 0 gives the designed back-to-back repeats: pass after pass without a pause.
TEST_F(RovioSenderTest, ARepeatIntervalOfZeroRepeatsBackToBack) {
  sender->setRepeatIntervalMs(0);
  send("move_forward", "action=18&drive=1&speed=3", true);
  ASSERT_TRUE(hubtest::serveUntil([&] { return robot.requests().size() >= 30; }));
  EXPECT_LT(plat::clock().ticks() - robot.requests()[0].at, 100);
  sender->clear();
  ASSERT_TRUE(hubtest::serveUntil([&] { return !sender->isBusy(); }));
  EXPECT_EQ(raisedMessage([&] { sender->setRepeatIntervalMs(-1); }),
            "(TBgRovioSendCommands_indy.setRepeatIntervalMs) The repeat interval can not be "
            "negative: -1");
}

TEST_F(RovioSenderTest, ClearEndsARepeatingCommand) {
  send("rotate_left", "action=18&drive=17&speed=5", true);
  ASSERT_TRUE(hubtest::serveUntil([&] { return robot.requests().size() >= 2; }));
  sender->clear();
  ASSERT_TRUE(hubtest::serveUntil([&] { return !sender->isBusy(); }));
  const size_t sent = robot.requests().size();
  quietSecond();
  EXPECT_EQ(robot.requests().size(), sent);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].kind, "result");
}

// A refusal or a broken reply fails that command to its requester; the connection goes, and
// the next command reaches the robot on a new one.
struct FaultCase {
  const char* name;
  RobotAnswer answer;
  int status;
  const char* kind;
  std::string text;  // what the requester gets, from its start
};

TEST_F(RovioSenderTest, AFailedCommandIsReportedAndTheNextGoesOutOnANewConnection) {
  const FaultCase cases[] = {
      {"401", RobotAnswer::Reply, 401, "result", "HTTP/1.0 401 Unauthorized\r\n"},
      {"500", RobotAnswer::Reply, 500, "result", "HTTP/1.0 500 Internal Server Error\r\n"},
      {"malformed", RobotAnswer::Garbage, 200, "error", "(getHttpRtspResponse"},
  };
  size_t connection = 0;
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    replies.clear();
    robot.then(c.answer, c.status);
    send("move_forward", "action=18&drive=1&speed=3");
    send("get_report", "action=1");
    ASSERT_TRUE(waitForReplies(2));
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].kind, c.kind);
    EXPECT_EQ(replies[0].text.rfind(c.text, 0), 0u) << replies[0].text;
    EXPECT_EQ(replies[1].kind, "result");
    EXPECT_EQ(replies[1].text, Trim(replyText(200)));
    const auto& requests = robot.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2].connection, connection);
    EXPECT_EQ(requests.back().connection, connection + 1);
    connection += 1;
  }
  EXPECT_TRUE(logged("Response code(401), URL: " + robot.url("rev.cgi")));
  EXPECT_TRUE(logged("Response code(500), URL: " + robot.url("rev.cgi")));
}

TEST_F(RovioSenderTest, ARefusedConnectFailsThatCommandOnly) {
  WORD closedPort;
  {
    rovtest::LoopbackRobot gone;
    closedPort = gone.port();
  }
  sendTo("http://127.0.0.1:" + std::to_string(closedPort) + "/rev.cgi", "move_forward", "a=1");
  send("get_report", "action=1");
  ASSERT_TRUE(waitForReplies(2));
  EXPECT_EQ(replies[0].kind, "error");
  EXPECT_NE(replies[0].text.find("#10061"), std::string::npos) << replies[0].text;
  EXPECT_FALSE(replies[0].isTimeOut);
  EXPECT_EQ(replies[1].kind, "result");
  EXPECT_EQ(robot.requests().size(), 1u);
  EXPECT_TRUE(
      logged("ERROR in client thread for socket(BgRovioSendCommands_indy1_idhttpcli), the "
             "command failed and the next command goes out on a new connection.  Current "
             "command is (move_forward).  Details: ESocketException/"));
}

TEST_F(RovioSenderTest, AUrlWithoutAPortFailsThatCommandOnly) {
  sendTo("http://127.0.0.1/rev.cgi", "move_forward", "a=1");
  send("get_report", "action=1");
  ASSERT_TRUE(waitForReplies(2));
  EXPECT_EQ(replies[0].kind, "error");
  EXPECT_EQ(replies[0].text,
            "(TClientThread_roviosendcmd_.Execute::doPost) Unable to parse the URL: "
            "http://127.0.0.1/rev.cgi");
  EXPECT_EQ(replies[1].kind, "result");
}

// The robot closed the kept connection after its last reply: the next command finds the
// connection gone, is sent again on a new one after the first pause, and is answered once.
TEST_F(RovioSenderTest, AConnectionClosedAfterAReplyIsReplacedForTheNextCommand) {
  robot.then(RobotAnswer::ReplyThenClose);
  send("camera_up", "action=18&drive=11");
  ASSERT_TRUE(waitForReplies(1));
  ASSERT_TRUE(hubtest::serveUntil([&] { return robot.disconnects() == 1; }));
  send("camera_down", "action=18&drive=12");
  ASSERT_TRUE(waitForReplies(2));
  quietSecond();

  ASSERT_EQ(robot.requests().size(), 2u);
  EXPECT_EQ(robot.requests()[1].connection, 1u);
  EXPECT_EQ(bodyOf(1), "action=18&drive=12");
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1].kind, "result");
  EXPECT_TRUE(logged(
      "Non-fatal ERROR in client thread for socket(BgRovioSendCommands_indy1_idhttpcli), will "
      "continue and retry the command(camera_down).  Details: ESocketException/"));
  EXPECT_TRUE(logged("Retrying command originally named(camera_down) after originally failing."));
}

// A robot that drops every connection: five retries, each after a pause twice the one before,
// then the command fails; the next command goes through once the robot answers again.
TEST_F(RovioSenderTest, ADroppedConnectionIsRetriedFiveTimesWithGrowingPausesThenFails) {
  for (int i = 0; i < 6; ++i) robot.then(RobotAnswer::Close);
  send("go_home", "action=12");
  ASSERT_TRUE(waitForReplies(1));
  const auto& requests = robot.requests();
  ASSERT_EQ(requests.size(), 6u);
  const plat::Ticks pauses[] = {100, 200, 400, 800, 1600};
  for (size_t i = 1; i < 6; ++i) {
    EXPECT_EQ(requests[i].connection, i);
    EXPECT_EQ(requests[i].at - requests[i - 1].at, pauses[i - 1]) << i;
  }
  EXPECT_EQ(replies[0].kind, "error");
  EXPECT_EQ(replies[0].text.rfind("(TClientThread_roviosendcmd_.Execute) The command(go_home) "
                                  "failed after 5 retries",
                                  0),
            0u)
      << replies[0].text;

  send("get_report", "action=1");
  ASSERT_TRUE(waitForReplies(2));
  EXPECT_EQ(replies[1].kind, "result");
  EXPECT_EQ(robot.requests().back().connection, 6u);
}

TEST_F(RovioSenderTest, ANewCommandSupersedesACommandWaitingForItsRetry) {
  robot.then(RobotAnswer::Close);
  send("move_left", "action=18&drive=3");
  ASSERT_TRUE(hubtest::serveUntil([&] { return robot.requests().size() == 1; }));
  send("stop", "action=18&drive=0");
  ASSERT_TRUE(waitForReplies(1));
  quietSecond();
  ASSERT_EQ(robot.requests().size(), 2u);
  EXPECT_EQ(bodyOf(1), "action=18&drive=0");
  ASSERT_EQ(replies.size(), 1u);  // the superseded command has no answer
  EXPECT_TRUE(
      logged("Command to be retried (move_left) was superseded by new command named: stop"));
}

// A robot that never answers: after 15 s of (virtual) time the connection is dropped and the
// command fails as timed out; the next command goes through on a new connection.
TEST_F(RovioSenderTest, ASilentRobotTimesTheCommandOutAfterFifteenSeconds) {
  robot.then(RobotAnswer::Silent);
  send("move_forward", "a=1");
  ASSERT_TRUE(waitForReplies(1));
  ASSERT_EQ(robot.requests().size(), 1u);
  EXPECT_EQ(replies[0].kind, "error");
  EXPECT_TRUE(replies[0].isTimeOut);
  EXPECT_EQ(replies[0].at - robot.requests()[0].at, 15000);
  EXPECT_NE(replies[0].text.find("did not answer within 15 seconds"), std::string::npos)
      << replies[0].text;

  send("get_report", "action=1");
  ASSERT_TRUE(waitForReplies(2));
  EXPECT_EQ(replies[1].kind, "result");
  EXPECT_EQ(robot.requests().back().connection, 1u);
}

// The component ends its thread when it goes, without waiting for the robot's answer.
TEST_F(RovioSenderTest, FreeingTheComponentDoesNotWaitForASilentRobot) {
  robot.then(RobotAnswer::Silent);
  send("move_forward", "a=1");
  ASSERT_TRUE(hubtest::serveUntil([&] { return robot.requests().size() == 1; }));
  const plat::Ticks before = plat::clock().ticks();
  delete sender;
  sender = nullptr;
  EXPECT_EQ(plat::clock().ticks(), before);
}

TEST_F(RovioSenderTest, AnUnsoundCommandIsRefusedAndTheSenderGoesOn) {
  // The command string is empty once trimmed: the thread refuses it when it takes it.
  send("move_forward", "  ");
  send("get_report", "action=1");
  ASSERT_TRUE(waitForReplies(1));
  EXPECT_TRUE(
      logged("(TClientThread_roviosendcmd_.Execute::getCommandToDo) The command string "
             "is empty and it is not the CLEAR command."));
  ASSERT_EQ(robot.requests().size(), 1u);
  EXPECT_EQ(bodyOf(0), "action=1");
}

TEST_F(RovioSenderTest, ArgumentsAreCheckedBeforeACommandIsPosted) {
  const std::string where = "(TClientThread_roviosendcmd_.sendCommandToRovio) ";
  EXPECT_EQ(
      raisedMessage([&] { sender->sendCommandToRovio(" ", "u", "a=1", false, requester, "", ""); }),
      where + "The command name is empty.");
  EXPECT_EQ(
      raisedMessage([&] { sender->sendCommandToRovio("c", " ", "a=1", false, requester, "", ""); }),
      where + "The URL is empty.");
  EXPECT_EQ(
      raisedMessage([&] { sender->sendCommandToRovio("c", "u", "a=1", false, nullptr, "", ""); }),
      where + "The tiny socket interface is unassigned.");
}

TEST(RovioSenderComponent, WithoutItsThreadTheComponentRefusesWithItsTexts) {
  hubtest::VirtualTime time;
  TBgRovioSendCommands_indy sender(nullptr);  // never loaded: no thread
  EXPECT_EQ(raisedMessage([&] { sender.clear(); }),
            "(TBgRovioSendCommands_indy.clear) The background thread is unassigned.");
  EXPECT_EQ(raisedMessage([&] { sender.stopThread(); }),
            "(TBgRovioSendCommands_indy.stopThread) The background thread is unassigned.");
  EXPECT_EQ(raisedMessage([&] { TClientThread_roviosendcmd_ thread(&sender); }),
            "(TClientThread_roviosendcmd_.Create) The owner name is empty");
  EXPECT_EQ(raisedMessage([&] { sender.disconnect(); }),
            "(TBgRovioSendCommands_indy) Not implemented.");
}

TEST_F(RovioSenderTest, AStoppedThreadTakesNoMoreCommands) {
  sender->stopThread();
  sender->thread()->WaitFor();
  EXPECT_TRUE(
      logged("Send commands thread is exiting now, Class name(TClientThread_roviosendcmd_), "
             "Owner name(BgRovioSendCommands_indy1)"));
  EXPECT_NE(raisedMessage([&] { send("stop", "a=1"); }), "<no exception>");
}

}  // namespace

namespace {

// The component's own faults on the main thread: a queued item or a completion message that is
// not what the sender thread makes is refused with its text.
TEST(RovioSenderComponent, TheQueueAndTheCompletionMessageRefuseWhatTheThreadNeverSends) {
  hubtest::VirtualTime time;
  TBgRovioSendCommands_indy sender(nullptr);
  IPtr<IPostMessageUserData> text(new TPostMessageUserData("reply"));
  IPtr<IRovioSendCommandsTodo_indy> withoutRequester(new TRovioSendCommandsTodo_indy(
      "stop", "http://h:80/rev.cgi", "", "", "a=1", false, nullptr));
  const std::pair<IPtr<IInterface>, std::string> items[] = {
      {text,
       "(TBgRovioSendCommands_indy.ProcessQueue) The interface retrieved from the queue does not "
       "support the IRovioSendCommandsMsgDispatcher_indy interface."},
      {IPtr<IInterface>(new TRovioSendCommandsMsgDispatcher_indy(text, nullptr)),
       "(TBgRovioSendCommands_indy.WMProcessQueue) The command to-do interface is unassigned."},
      {IPtr<IInterface>(new TRovioSendCommandsMsgDispatcher_indy(text, withoutRequester)),
       "(TBgRovioSendCommands_indy.WMProcessQueue) The (direct) easy tiny socket interface is "
       "unassigned."},
  };
  for (const auto& [item, message] : items) {
    sender.addToWorkQueue(item);
    EXPECT_EQ(raisedMessage([&] { sender.ProcessQueue(); }), message);
  }
  EXPECT_EQ(raisedMessage([&] {
              IPtr<IInterface>(new TRovioSendCommandsMsgDispatcher_indy(nullptr, nullptr));
            }),
            "(TBgRovioSendCommands_indy.buildMsgToSend) The message to embed interface is "
            "unassigned.");

  TMessage none{WM_ROVIO_COMMAND_FINISHED, POSTED_WPARAM_NOTIFICATION, 0, 0};
  EXPECT_EQ(raisedMessage([&] { sender.doWndProc(none); }),
            "(TBgRovioSendCommands_indy.doWndProc) Unable to parse the received windows message "
            "to recover the command-finished object. ");
  IInterface* carried = static_cast<IInterface*>(text.get());
  carried->_AddRef();  // the message's reference, which the handler adopts
  TMessage other{WM_ROVIO_COMMAND_FINISHED, POSTED_WPARAM_INTERFACE,
                 reinterpret_cast<LPARAM>(carried), 0};
  EXPECT_EQ(raisedMessage([&] { sender.doWndProc(other); }),
            "(TBgRovioSendCommands_indy.doWndProc) The IPostMessageUserData object passed to us "
            "does not support IRovioCommandIsFinished.");
}

}  // namespace
