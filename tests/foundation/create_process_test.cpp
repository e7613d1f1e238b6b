/*
 * Runs a real helper program through TJvCreateProcess and compares what it prints and how it ends
 * with what the component reports. HelperRun joins one component to the fields that its events
 * fill: a test sets options, calls startProcess, then pumps messages in waitEnd until OnTerminate
 * has been counted. Settings have to come before startProcess, and the collected results are
 * complete once waitEnd has returned true. The later tests start no child: they feed
 * TJvConsoleReader by hand and compare creation and start-up flags with fixed numbers.
 */
#include "foundation/system/create_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/build_folder.h"
#include "common/pumps.h"
#include "plat/clock.h"
#include "plat/messages.h"
#include "plat/sync.h"
#include "rtl/exception.h"

namespace {

// The tests rely on this program printing its argc and argv lines first, then whatever its
// arguments ask for (raw=, cwd, env=), and on its taking its exit code from HELPER_EXIT.
const std::string kHelper = hubtest::buildFile("foundation_create_process_helper");
// Has to match the token that startProcess puts before the command line; the child sees it as
// argv[0], so the expected argument lists begin with it.
const std::string kDummy = "SDGBPUCFZKWR=kscesgdfs";
// The quotes keep the blank inside one argument and are gone when the child sees it: job=/tmp/a
// b.jbx, followed by noexit= with an empty value.
const std::string kJobLine = R"(job="/tmp/a b.jbx" noexit=)";

// Pumps the main thread until cond holds; a real child is involved, so the bound is real time.
// A component on the helper program with its events collected.
struct HelperRun {
  // The handlers set below capture this, so a HelperRun has to stay where it was built; moving it
  // would leave them writing to the old object.
  std::unique_ptr<TJvCreateProcess> p = std::make_unique<TJvCreateProcess>(nullptr);
  std::vector<std::pair<std::string, bool>> lines;
  std::string raw;
  std::vector<size_t> rawSizes;
  int terminated = 0;
  uint32_t exitCode = 0;
  DWORD exitThread = 0;
  // Set when a line arrives after an end was counted. It is meaningful for a single run, since the
  // lines of a restarted program would set it too.
  bool linesAfterEnd = false;

  explicit HelperRun(const std::string& commandLine, TJvConsoleOptions options = coRedirect) {
    p->SetApplicationName(kHelper);
    p->SetCommandLine(commandLine);
    p->SetConsoleOptions(options);
    p->OnRead = [this](TObject* sender, const std::string& s, bool startsOnNewLine) {
      EXPECT_EQ(sender, p.get());
      if (terminated) linesAfterEnd = true;
      lines.emplace_back(s, startsOnNewLine);
    };
    p->OnRawRead = [this](TObject*, const std::string& s) {
      raw += s;
      rawSizes.push_back(s.size());
    };
    p->OnTerminate = [this](TObject* sender, uint32_t code) {
      EXPECT_EQ(sender, p.get());
      ++terminated;
      exitCode = code;
      exitThread = GetCurrentThreadId();
    };
  }
  // Succeeds as soon as one end has been counted, so after a restart it would return at once; such
  // a test has to wait for a higher count itself.
  bool waitEnd() {
    return hubtest::pumpMessagesUntil([this] { return terminated > 0; }, 10000, 20);
  }
  std::vector<std::string> lineTexts() const {
    std::vector<std::string> out;
    for (auto& l : lines) out.push_back(l.first);
    return out;
  }
};

// Builds the lines the helper prints for a given argv, whose count includes the leading dummy
// token: {kDummy} gives "argc=1" and one "argv[0]=" line.
std::vector<std::string> argLines(const std::vector<std::string>& argv) {
  std::vector<std::string> out = {"argc=" + std::to_string(argv.size())};
  for (size_t i = 0; i < argv.size(); ++i)
    out.push_back("argv[" + std::to_string(i) + "]=" + argv[i]);
  return out;
}

// The movie maker's job argument arrives as the first real argument, behind the dummy token;
// the exit code reaches the GUI thread after every output line.
TEST(CreateProcess, JobArgumentIsTheFirstArgumentAndTheExitCodeReachesTheGuiThread) {
  for (uint32_t code : {0u, 3u}) {
    SCOPED_TRACE(code);
    HelperRun r(kJobLine);
    r.p->Environment().Add("HELPER_EXIT=" + std::to_string(code));
    r.p->startProcess();
    EXPECT_EQ(r.p->State(), psWaiting);
    EXPECT_NE(r.p->ProcessHandle(), HANDLE(0));
    EXPECT_EQ(r.p->StartedCommandLine(), kDummy + " " + kJobLine);
    ASSERT_TRUE(r.waitEnd());
    EXPECT_EQ(r.lineTexts(), argLines({kDummy, "job=/tmp/a b.jbx", "noexit="}));
    // Complete lines arrive as one event each, so every one of them is flagged as starting a new
    // line.
    for (auto& l : r.lines) EXPECT_TRUE(l.second) << l.first;
    EXPECT_EQ(r.terminated, 1);
    EXPECT_EQ(r.exitCode, code);
    EXPECT_EQ(r.exitThread, MainThreadID());
    EXPECT_EQ(r.p->ExitCode(), code);
    EXPECT_FALSE(r.linesAfterEnd);
    EXPECT_EQ(r.p->State(), psReady);
    EXPECT_EQ(r.p->ProcessHandle(), HANDLE(0));
  }
}

TEST(CreateProcess, EmptyCommandLineGivesTheDummyTokenAndOneBlank) {
  HelperRun r("");
  r.p->startProcess();
  EXPECT_EQ(r.p->StartedCommandLine(), kDummy + " ");
  ASSERT_TRUE(r.waitEnd());
  EXPECT_EQ(r.lineTexts(), argLines({kDummy}));
}

TEST(CreateProcess, ExitCodeWithoutRedirection) {
  // 200 does not fit in a signed byte, so a code that was sign-extended on its way would show
  // here, while 0 and 3 would pass.
  for (uint32_t code : {0u, 3u, 200u}) {
    HelperRun r("quiet", 0);
    r.p->Environment().Add("HELPER_EXIT=" + std::to_string(code));
    r.p->startProcess();
    ASSERT_TRUE(r.waitEnd()) << code;
    EXPECT_EQ(r.exitCode, code);
    EXPECT_EQ(r.exitThread, MainThreadID());
    EXPECT_TRUE(r.lines.empty());
  }
}

// Control characters of the output are applied to the line being built.
TEST(CreateProcess, OutputIsReadLineByLine) {
  // The escapes are in raw string literals, so they travel as a backslash and a letter and the
  // helper turns them into control characters. That is why the argv line is expected to show them
  // unchanged. In 12345\rab the carriage return moves back to column 0 and ab overwrites 12,
  // leaving ab345; a backspace at the start of a line has no effect.
  struct Case {
    std::string raw;
    std::vector<std::string> lines;
  } cases[] = {
      {R"(ab\bc\n)", {"ac"}},
      {R"(\r\n)", {""}},
      {R"(one\r\ntwo\n\nthree\n)", {"one", "two", "", "three"}},
      {R"(a\tb\n)", {"a        b"}},
      {R"(x\0y\az\n)", {"x y z"}},
      {R"(12345\rab\n)", {"ab345"}},
      {R"(\b\bq\n)", {"q"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.raw);
    HelperRun r("raw=" + c.raw);
    r.p->startProcess();
    ASSERT_TRUE(r.waitEnd());
    std::vector<std::string> expected = argLines({kDummy, "raw=" + c.raw});
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(r.lineTexts(), expected);
  }
}

TEST(CreateProcess, RawChunksHoldTheWholeOutputInPiecesOfAtMost1024Bytes) {
  // 5000 bytes cannot fit in four pieces of 1024, so the output has to arrive in at least five.
  std::string big(5000, 'x');
  HelperRun r("raw=" + big);
  r.p->startProcess();
  ASSERT_TRUE(r.waitEnd());
  std::string expected;
  // The raw stream still holds the line feeds that OnRead strips, so they are put back here.
  for (auto& l : argLines({kDummy, "raw=" + big})) expected += l + "\n";
  EXPECT_EQ(r.raw, expected + big);
  for (size_t n : r.rawSizes) EXPECT_LE(n, 1024u);
  // The unfinished last line was passed on as it grew; its last version is the whole of it.
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines.back().first, big);
}

TEST(CreateProcess, ConsoleOutputKeepsLinesWithoutOwnerData) {
  HelperRun r(R"(raw=half)", coRedirect);
  // Missing from the expected list below, because a new start drops the lines of earlier runs.
  r.p->ConsoleOutput().Add("old");
  r.p->startProcess();
  ASSERT_TRUE(r.waitEnd());
  std::vector<std::string> expected = argLines({kDummy, "raw=half"});
  expected.push_back("half");
  std::vector<std::string> kept;
  for (int i = 0; i < r.p->ConsoleOutput().GetCount(); ++i) kept.push_back(r.p->ConsoleOutput()[i]);
  EXPECT_EQ(kept, expected);

  // With coOwnerData the lines still reach OnRead, but the component stores none of them.
  HelperRun owner("", coRedirect | coOwnerData);
  owner.p->startProcess();
  ASSERT_TRUE(owner.waitEnd());
  EXPECT_FALSE(owner.lines.empty());
  EXPECT_EQ(owner.p->ConsoleOutput().GetCount(), 0);
}

TEST(CreateProcess, NamesAreTrimmedAndTheEnvironmentIsTheWholeOne) {
  std::string dir = std::getenv("HUB_TEST_TMP");
  // HOME is expected to be unset although nothing removes it: once Environment has entries, they
  // replace the inherited ones instead of being added to them.
  HelperRun r("cwd env=HELPER_X env=HOME");
  r.p->SetApplicationName("  " + kHelper + " ");
  r.p->SetCurrentDirectory(" " + dir + "  ");
  r.p->Environment().Add("HELPER_X=one two");
  r.p->startProcess();
  ASSERT_TRUE(r.waitEnd());
  auto lines = r.lineTexts();
  // Guards the end() - 3 below; the argument lines come first, so just the last three are
  // compared.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"cwd=" + dir, "HELPER_X=one two", "HOME unset"}));
}

TEST(CreateProcess, RefusesToStartOrChangeWaitingWhileWatched) {
  HelperRun r("");
  // No messages are pumped until waitEnd, so the component still counts as waiting during the
  // checks below, even if the child has already ended.
  r.p->startProcess();
  try {
    r.p->startProcess();
    ADD_FAILURE() << "no exception";
  } catch (const EJvProcessError& e) {
    EXPECT_EQ(e.Message, "Cannot perform this operation when process is running");
  }
  EXPECT_THROW(r.p->SetWaitForTerminate(false), EJvProcessError);
  EXPECT_TRUE(r.p->WaitForTerminate());
  ASSERT_TRUE(r.waitEnd());
  EXPECT_EQ(r.terminated, 1);
  r.p->SetWaitForTerminate(false);
  EXPECT_FALSE(r.p->WaitForTerminate());
}

TEST(CreateProcess, UnwatchedProgramReportsNoEndAndMayStartAgain) {
  HelperRun r("quiet", 0);
  r.p->SetWaitForTerminate(false);
  r.p->startProcess();
  EXPECT_EQ(r.p->State(), psRunning);
  // An unwatched child leaves no handle with the component, in contrast to the watched runs above.
  EXPECT_EQ(r.p->ProcessHandle(), HANDLE(0));
  r.p->startProcess();  // not watched: no refusal
  // A watched run started afterwards ends after the unwatched ones would have reported.
  HelperRun later("quiet", 0);
  later.p->startProcess();
  ASSERT_TRUE(later.waitEnd());
  EXPECT_EQ(r.terminated, 0);
}

TEST(CreateProcess, DestroyingTheComponentFirstReportsNothing) {
  HelperRun r("");
  r.p->startProcess();
  HANDLE h = r.p->ProcessHandle();
  // Waits on the handle without pumping, so the end has happened but has not been delivered when
  // the component is destroyed. The second run then pumps the same queue, which would bring out
  // any report left for the first.
  ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);  // ended; its report may be queued
  r.p.reset();
  HelperRun later("");
  later.p->startProcess();
  ASSERT_TRUE(later.waitEnd());
  EXPECT_EQ(r.terminated, 0);
  EXPECT_TRUE(r.lines.empty());
}

TEST(CreateProcess, OnTerminateMayStartTheProgramAgain) {
  HelperRun r("");
  int starts = 1;
  // Keeps the counting handler from HelperRun, which the replacement calls first; without it
  // terminated would stay 0 and the wait below would time out.
  auto report = r.p->OnTerminate;
  r.p->OnTerminate = [&](TObject* sender, uint32_t code) {
    report(sender, code);
    if (starts < 2) {
      ++starts;
      // Starting from inside the event works only if the component has already left its waiting
      // state when it calls OnTerminate; otherwise this would raise EJvProcessError.
      r.p->startProcess();
    }
  };
  r.p->startProcess();
  ASSERT_TRUE(hubtest::pumpMessagesUntil([&] { return r.terminated == 2; }, 10000, 20));
  EXPECT_EQ(r.lineTexts(), [] {
    auto once = argLines({kDummy});
    auto twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    return twice;
  }());
}

TEST(CreateProcess, FailedStartRaisesTheSystemErrorAndStaysReady) {
  HelperRun r("");
  r.p->SetApplicationName(std::string(std::getenv("HUB_TEST_TMP")) + "/no-such-program");
  try {
    r.p->startProcess();
    ADD_FAILURE() << "no exception";
  } catch (const EOSError& e) {
    // System error 2 means that the file was not found.
    EXPECT_EQ(e.ErrorCode, 2u);
  }
  EXPECT_EQ(r.p->State(), psReady);
  EXPECT_EQ(r.p->ProcessHandle(), HANDLE(0));
  // The same component is used again with a valid program, so this failure can come only from the
  // missing folder.
  r.p->SetApplicationName(kHelper);
  r.p->SetCurrentDirectory(std::string(std::getenv("HUB_TEST_TMP")) + "/no-such-folder");
  EXPECT_THROW(r.p->startProcess(), EOSError);
  EXPECT_EQ(r.p->State(), psReady);
}

// ---- The line builder, fed in pieces ----

struct Event {
  std::string text;
  bool startsOnNewLine;
  bool operator==(const Event&) const = default;
};

// Feeds the pieces to one reader, so the line and cursor left by one piece carry over into the
// next, and returns the line events in order.
std::vector<Event> feedPieces(const std::vector<std::string>& pieces) {
  std::vector<Event> events;
  TJvConsoleReader reader(nullptr, [&](const std::string& s, bool starts) {
    events.push_back({s, starts});
  });
  for (auto& p : pieces) reader.feed(p);
  return events;
}

// A piece that leaves a line unfinished reports the text so far, and the flag is true just for the
// first report of a line. With "ab", "\bX", "\n" the backspace moves onto b and X replaces it,
// giving ab (true), aX (false), and aX (false) again when the line feed ends it. A lone "\r" or
// "\b" on an empty line reports nothing.
TEST(ConsoleReader, PiecesThatContinueALineRepeatItsWholeTextSoFar) {
  struct Case {
    std::vector<std::string> pieces;
    std::vector<Event> events;
  } cases[] = {
      {{"ab", "cd\n"}, {{"ab", true}, {"abcd", false}}},
      {{"ab", "\bX", "\n", "next"}, {{"ab", true}, {"aX", false}, {"aX", false}, {"next", true}}},
      {{"one\ntw", "o\nthree"}, {{"one", true}, {"tw", true}, {"two", false}, {"three", true}}},
      {{"50%\r", "60%\r", "done\n"}, {{"50%", true}, {"60%", false}, {"done", false}}},
      {{"\n", "\n"}, {{"", true}, {"", true}}},
      {{"a\n", "\r", "\b"}, {{"a", true}}},
  };
  for (auto& c : cases) {
    std::string trace;
    for (auto& p : c.pieces) trace += "[" + p + "]";
    SCOPED_TRACE(trace);
    EXPECT_EQ(feedPieces(c.pieces), c.events);
  }
}

TEST(ConsoleReader, LongPiecesAreHandledInChunksOf1024Bytes) {
  std::vector<size_t> raw;
  std::vector<Event> events;
  TJvConsoleReader reader([&](const std::string& s) { raw.push_back(s.size()); },
                          [&](const std::string& s, bool starts) {
                            events.push_back({s, starts});
                          });
  reader.feed(std::string(2500, 'a') + "\n");
  // 2501 bytes with the line feed: 1024 + 1024 + 453. The last chunk brings 452 letters, so the
  // line grows from 1024 to 2048 to 2500, and its line feed ends it within that same event.
  EXPECT_EQ(raw, (std::vector<size_t>{1024, 1024, 453}));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], (Event{std::string(1024, 'a'), true}));
  EXPECT_EQ(events[1], (Event{std::string(2048, 'a'), false}));
  EXPECT_EQ(events[2], (Event{std::string(2500, 'a'), false}));
  // The line feed has reset the reader, so later text would start a fresh line at column 0.
  EXPECT_EQ(reader.cursor(), 0u);
  EXPECT_EQ(reader.currentLine(), "");
}

// ---- Creation and start-up flags ----

TEST(CreateProcessFlags, PriorityClassPlusOneFlagPerMember) {
  struct Case {
    TJvProcessPriority priority;
    TJvCPSFlags flags;
    DWORD value;
  } cases[] = {
      {ppNormal, 0, 0x20},
      {ppIdle, 0, 0x40},
      {ppHigh, 0, 0x80},
      {ppRealTime, 0, 0x100},
      {ppNormal, cfDefaultErrorMode, 0x20 | 0x04000000},
      {ppNormal, cfNewConsole | cfNewProcGroup, 0x20 | 0x10 | 0x200},
      {ppIdle, cfSeparateWdm | cfSharedWdm, 0x40 | 0x800 | 0x1000},
      {ppHigh, cfSuspended | cfUnicode | cfDetached, 0x80 | 0x4 | 0x400 | 0x8},
  };
  for (auto& c : cases) EXPECT_EQ(CreationFlagsValue(c.priority, c.flags), c.value) << c.flags;
}

TEST(CreateProcessFlags, StartupSettings) {
  TJvCPSStartupInfo info;
  EXPECT_EQ(StartupFlagsValue(info), 0u);
  // The Default settings work in reverse: they start out true and add no bit, and switching one
  // off adds its flag. The Force settings add theirs when switched on, and both may be set
  // together, which makes the full sum below 0xC7.
  info.DefaultPosition = false;
  EXPECT_EQ(StartupFlagsValue(info), STARTF_USEPOSITION);
  info.DefaultSize = false;
  info.DefaultWindowState = false;
  info.ForceOnFeedback = true;
  info.ForceOffFeedback = true;
  EXPECT_EQ(StartupFlagsValue(info), 0x4u | 0x2 | 0x1 | 0x40 | 0x80);
  EXPECT_EQ(ShowWindowValue(swHide), 0);
  EXPECT_EQ(ShowWindowValue(swMinimize), 2);
  EXPECT_EQ(ShowWindowValue(swMaximize), 3);
  EXPECT_EQ(ShowWindowValue(swNormal), 1);
}

}  // namespace
