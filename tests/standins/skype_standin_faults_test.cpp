// Faults a test arms in the stand-in (slow, held, dropped and error replies, a window thread that
// does not pump, a restart) and the journal's order.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "common/real_time.h"
#include "common/virtual_time.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "plat/support/messaging.h"
#include "plat/windows.h"
#include "standins/support/standin_fixture.h"

namespace standintest {
namespace {

using Faults = StandinTest;

// Both commands are sent without waiting for an answer in between, so the reply that is held back
// by 300 ms has to be overtaken by the second one.
TEST_F(Faults, DelayedReplyComesAfterLaterOnes) {
  auto& s = startStandin("bob");
  ProgramWindow& p = attachedProgram(s);
  const HWND api = s.apiWindow();
  // The first fault armed gets number 1. The match writes its blank as %20, and "GET AUDIO_IN"
  // does not fit "GET AUDIO_OUT", so the second command is untouched.
  EXPECT_EQ(s.fault("delay-reply match=GET%20AUDIO_IN ms=300"), 1);
  const size_t from = p.texts(api).size();
  ASSERT_TRUE(p.send(api, "#1 GET AUDIO_IN"));
  ASSERT_TRUE(p.send(api, "#2 GET AUDIO_OUT"));
  // The delayed reply is the last to come, so once it is here the slice holds both.
  ASSERT_NE(p.waitTextStarting(api, "#1 ", from), "");
  const std::vector<std::string> t = p.texts(api);
  EXPECT_EQ(std::vector<std::string>(t.begin() + long(from), t.end()),
            (std::vector<std::string>{"#2 AUDIO_OUT Stand-in Speakers",
                                      "#1 AUDIO_IN Stand-in Microphone"}));
  // The journal marks the reply with the fault's kind and number, "delay-reply#1", before the text
  // itself.
  EXPECT_NE(s.waitForJournal("delay-reply#1 #1 AUDIO_IN"), "");
}

TEST_F(Faults, HeldReplyWaitsForRelease) {
  auto& s = startStandin("bob");
  ProgramWindow& p = attachedProgram(s);
  const HWND api = s.apiWindow();
  const int id = s.fault("hold-reply match=CALL");
  // A fault armed without a count is good for one use.
  EXPECT_EQ(s.lines("FAULTS"), (std::vector<std::string>{"1 hold-reply count=1 match=CALL"}));
  const size_t from = p.texts(api).size();
  ASSERT_TRUE(p.send(api, "#5 CALL nobody"));
  EXPECT_NE(s.waitForJournal("held"), "");
  EXPECT_EQ(p.ask(api, "GET VIDEO_IN"), "VIDEO_IN Stand-in Camera");  // others go on
  // A short wait of 300 ms that must find nothing.
  EXPECT_EQ(p.waitTextStarting(api, "#5 ", from, 300), "");
  EXPECT_TRUE(s.lines("FAULTS").empty());  // used up
  // The held reply is released by the fault's number, although the fault itself is used up and no
  // longer listed.
  s.release(id);
  EXPECT_EQ(p.waitTextStarting(api, "#5 ", from), "#5 CALL 100 STATUS UNPLACED");
  EXPECT_NE(p.waitTextStarting(api, "CALL 100 STATUS FAILED", from), "");
}

TEST_F(Faults, DroppedAndErrorReplies) {
  auto& s = startStandin("bob");
  ProgramWindow& p = attachedProgram(s);
  const HWND api = s.apiWindow();
  // An error fault answers once in place of the real reply; the second, equal command gets the
  // real one.
  s.fault("error match=GET%20AUDIO_IN text=" + hubtest::controlValue("7 GET: invalid WHAT"));
  EXPECT_EQ(p.ask(api, "GET AUDIO_IN"), "ERROR 7 GET: invalid WHAT");
  EXPECT_EQ(p.ask(api, "GET AUDIO_IN"), "AUDIO_IN Stand-in Microphone");
  // If the first CREATE had taken effect in spite of the error, the second would get a real 541.
  s.fault("error match=CREATE text=" + hubtest::controlValue("541 Application already exists"));
  EXPECT_EQ(p.ask(api, "CREATE APPLICATION voxhub"), "ERROR 541 Application already exists");
  EXPECT_EQ(p.ask(api, "CREATE APPLICATION voxhub"),
            "CREATE APPLICATION voxhub");  // no effect before

  // Only the direct reply dropped: the notifications still come.
  s.fault("drop-reply match=CALL");
  size_t from = p.texts(api).size();
  ASSERT_TRUE(p.send(api, "#9 CALL nobody"));
  EXPECT_NE(p.waitTextStarting(api, "CALL 100 STATUS FAILED", from), "");
  EXPECT_EQ(p.waitTextStarting(api, "#9 ", from, 200), "");
  // All it causes dropped.
  s.fault("drop-reply match=CALL what=all");
  // Counted anew, so that the texts of call 100 from the step before stay out of the slice.
  from = p.texts(api).size();
  ASSERT_TRUE(p.send(api, "#10 CALL nobody"));
  EXPECT_EQ(p.ask(api, "FOCUS"), "FOCUS");
  const std::vector<std::string> t = p.texts(api);
  // The FOCUS reply is the only text allowed: neither the reply to #10 nor any status of its call.
  // It has id 5 because it is the fifth ask of this window.
  EXPECT_EQ(std::vector<std::string>(t.begin() + long(from), t.end()),
            (std::vector<std::string>{"#5 FOCUS"}));
  // A fault that cannot be armed is refused with a reason on the control channel.
  EXPECT_EQ(s.command("FAULT nonsense"), "ERR unknown fault nonsense");
  EXPECT_EQ(s.command("FAULT delay-reply"), "ERR delay-reply needs ms=N");
}

TEST_F(Faults, HungWindowThreadTimesTheSendOut) {
  auto& s = startStandin("bob");
  ProgramWindow& p = attachedProgram(s);
  const HWND api = s.apiWindow();
  // The hang lasts 4000 ms and the send below waits 3000 ms, so the timeout ends first.
  s.fault("hang-receive ms=4000");
  hubtest::VirtualTime time;
  msgtest::Worker sender;
  std::atomic<LRESULT> result{-1};
  std::atomic<DWORD> error{0};
  const HWND mine = p.handle();
  // The send blocks until it times out, so it runs on a worker thread while this thread moves the
  // clock. The locals are captured by reference and must outlive the job, which waitIdle sees to.
  sender.post([&, mine] {
    COPYDATASTRUCT cds;
    const std::string text = "#1 GET AUDIO_IN";
    // The length includes the closing NUL.
    cds.cbData = DWORD(text.size() + 1);
    cds.lpData = text.c_str();
    DWORD_PTR r = 0;
    // Cleared first, so that the error read afterwards comes from this send.
    SetLastError(0);
    result = SendMessageTimeout(api, WM_COPYDATA, mine, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                                3000, &r);
    error = GetLastError();
  });
  // The stand-in's main thread does not pump now: its control channel waits as well.
  time->advance(3000);
  ASSERT_TRUE(sender.waitIdle());
  // The result started at -1, so 0 shows that the call returned and failed.
  EXPECT_EQ(result, 0);
  // 1460 is ERROR_TIMEOUT.
  EXPECT_EQ(error, 1460u);
  // After the hang it serves again and has journalled the send.
  EXPECT_NE(s.waitForJournal("hang-receive#1 not pumping"), "");
}

TEST_F(Faults, RestartGivesNewWindowsAndApiAvailable) {
  auto& s = startStandin("bob");
  ProgramWindow& p = attachedProgram(s);
  const HWND oldApi = s.apiWindow();
  s.fault("restart match=GET%20SKYPEVERSION gap-ms=100");
  const size_t from = p.texts(oldApi).size();
  ASSERT_TRUE(p.send(oldApi, "#1 GET SKYPEVERSION"));
  // The new window exists once this line is printed; asking for apiWindow earlier could give the
  // old one.
  ASSERT_TRUE(s.waitForOutput("restarted "));
  EXPECT_EQ(p.waitTextStarting(oldApi, "#1 ", from, 200), "");  // unanswered
  const HWND newApi = s.apiWindow();
  EXPECT_NE(newApi, oldApi);
  // 0x8001 is the attach status that says the API is available, which tells a program to attach
  // again.
  EXPECT_TRUE(p.waitAttach(newApi, 0x8001));
  EXPECT_FALSE(p.send(oldApi, "#2 FOCUS"));
  // 1400 is ERROR_INVALID_WINDOW_HANDLE. It is read straight after the send, before another call
  // can change it.
  EXPECT_EQ(GetLastError(), 1400u);
  // The new window knows nothing of the earlier attachment, so the program attaches again before
  // asking.
  ASSERT_TRUE(p.attachTo(newApi));
  EXPECT_EQ(p.ask(newApi, "GET SKYPEVERSION"), "SKYPEVERSION 4.2.0.187");
}

TEST_F(Faults, KilledAndStartedAgainAnswersAnew) {
  auto& s = startStandin("bob");
  ProgramWindow& p = attachedProgram(s);
  const HWND oldApi = s.apiWindow();
  // Unlike the restart above, here the whole process ends and a new one is started from the same
  // object.
  s.kill();
  ASSERT_TRUE(s.start());
  EXPECT_NE(s.apiWindow(), oldApi);
  ASSERT_TRUE(p.waitAttach(s.apiWindow(), 0x8001));
  ASSERT_TRUE(p.attachTo(s.apiWindow()));
  EXPECT_EQ(p.ask(s.apiWindow(), "FOCUS"), "FOCUS");
  EXPECT_EQ(s.quit(), 0);
  // An orderly end gives code 0 and prints its reason as the last line.
  EXPECT_EQ(s.output().back(), "exit quit");
}

TEST_F(Faults, JournalHoldsEveryTextInOrderWithoutGaps) {
  auto& s = startStandin("bob");
  ProgramWindow& p = attachedProgram(s);
  const HWND api = s.apiWindow();
  p.ask(api, "GET AUDIO_IN");
  // An unknown command with 8-bit bytes and a line end inside, to show how the journal writes
  // them.
  p.ask(api, "GET \xE9t\xE9\r\nx");
  const std::vector<std::string> j = s.journal();
  ASSERT_GT(j.size(), 6u);
  long long lastMs = 0;
  // -1 means not found. The indexes are compared after the loop.
  int in1 = -1, out1 = -1, in2 = -1, out2 = -1;
  for (size_t i = 0; i < j.size(); ++i) {
    std::istringstream line(j[i]);
    unsigned long long seq = 0;
    long long ms = 0;
    line >> seq >> ms;
    // Numbers start at 1 and rise by one per line, so a lost or repeated entry fails here. Times
    // may be equal but must not go back.
    EXPECT_EQ(seq, i + 1) << j[i];
    EXPECT_GE(ms, lastMs);
    lastMs = ms;
    if (j[i].find(" in program:") != std::string::npos &&
        j[i].find("#1 GET AUDIO_IN") != std::string::npos)
      in1 = int(i);
    if (j[i].find(" out program:") != std::string::npos &&
        j[i].find("#1 AUDIO_IN") != std::string::npos)
      out1 = int(i);
    // CR and LF are written %0D%0A, which keeps an entry on one line; the bytes above 0x7F are
    // left alone.
    if (j[i].find("#2 GET \xE9t\xE9%0D%0Ax") != std::string::npos) in2 = int(i);
    if (j[i].find("#2 ERROR 2 Unknown command") != std::string::npos) out2 = int(i);
  }
  // The chain of comparisons also proves that all four were found: a missing one is still -1 and
  // breaks it.
  EXPECT_LT(-1, in1);
  EXPECT_LT(in1, out1);
  EXPECT_LT(out1, in2);
  EXPECT_LT(in2, out2);
  // From a sequence number on.
  EXPECT_EQ(s.journal(3).front().rfind("3 ", 0), 0u);
}

}  // namespace
}  // namespace standintest
